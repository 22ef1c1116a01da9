#pragma once

#include <QHash>
#include <QString>

struct EvalState;

// A table of texts under names whose letter case does not matter; the first entry under a
// key stays.
class KeywordTable {
public:
    // False (and nothing changes) when the key is present already.
    bool add(const QString& key, const QString& item);
    bool contains(const QString& key) const { return items_.contains(key.toCaseFolded()); }
    // The item, or an empty text when the key is absent.
    QString value(const QString& key) const { return items_.value(key.toCaseFolded()); }
    int size() const { return int(items_.size()); }
    void clear() { items_.clear(); }

private:
    QHash<QString, QString> items_;
};

// The names the insert menus describe: function names and captions, constant symbols and
// colour names.
struct KeywordTables {
    KeywordTable keywordCaptions; // function name -> caption; caption -> inserted text
    KeywordTable keywordSyntax;   // function name -> syntax; constant -> value; colour -> rgb(...)
    KeywordTable constantCaptions; // constant symbol or colour name -> caption
};

// The program's tables, rebuilt whenever the insert menus are built.
KeywordTables& keywordTables();

// Fills the tables anew from the text table's insert-menu ranges in the current language.
// Constant values are evaluated with state and shown in the constant value format.
void buildKeywordTables(EvalState& state, KeywordTables& tables);

// "0.0################", followed by "E" and the exponent part of numberFormat when it has one.
QString constantValueFormat(const QString& numberFormat);
