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

// The entries of the insert menus as the walk of the text table meets them. A caption "-" is a
// separator; positions count from 1 within their submenu.
class InsertMenuSink {
public:
    virtual ~InsertMenuSink() = default;
    // group: the constants submenus in build order, 8 the colours. A colour separator has a
    // null tag, which leaves the item's tag as it was.
    virtual void constantItem(int group, int position, const QString& caption,
                              const QString& tag) = 0;
    virtual void colourSwatch(const QString& caption, qint32 colour) = 0;
    // The operator entries by text id.
    virtual void operatorItem(int id, const QString& caption, const QString& tag) = 0;
    // menu: the function submenus in build order (0 to 17).
    virtual void functionMenu(int menu, const QString& caption) = 0;
    virtual void functionItem(int menu, int position, const QString& caption,
                              const QString& syntax) = 0;
};

// Walks the text table's insert-menu ranges in the current language once: fills the tables
// anew, registers the constants defined by a value ("c_em", "c_phi") and the colour constants
// as user variables of state, rebuilds state.plotPalette, and hands every entry to sink.
// Constant values are shown in the constant value format, or by constantValueText() where
// that format would not show them whole (a complex value, lost significant digits, more than
// 15 whole digits).
void buildKeywordTables(EvalState& state, KeywordTables& tables, InsertMenuSink* sink = nullptr);

// One line of plain text describing an insert-menu item by its caption (without "&"): the
// text the caption stands for, and " = " with its syntax or value when there is one.
QString getItemDescription(const KeywordTables& tables, const QString& caption);

// "0.0################", followed by "E" and the exponent part of numberFormat when it has one.
QString constantValueFormat(const QString& numberFormat);

// A constant's value as the constants manager shows it: the engine's result text; a complex
// one in the worksheet's form. Empty when the symbol does not evaluate.
QString constantValueText(EvalState& state, const QString& symbol);
