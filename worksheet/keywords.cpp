#include "worksheet/keywords.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <QStringList>

#include <utility>

namespace {

// Text ids of the constants submenus (caption and symbol pairs) and of the colour lines.
constexpr std::pair<int, int> constantRanges[] = {{2210, 2228}, {2248, 2264}, {2230, 2246},
                                                  {2266, 2320}, {2322, 2336}, {2360, 2374},
                                                  {2338, 2358}, {2376, 2378}};
constexpr std::pair<int, int> colourRange{2450, 2479};
// Range texts of the function submenus, in build order.
constexpr int functionRangeTexts[] = {2394, 2396, 2397, 2400, 2398, 2401, 2402, 2404, 2406,
                                      2409, 2411, 2412, 2416, 2418, 2422, 2424, 2425, 2429};

bool noItem(const QString& caption)
{
    const QString t = caption.trimmed();
    return t.isEmpty() || t.startsWith(u'#');
}

// The real value of a formula as display text, or empty when it does not evaluate.
QString constantValue(EvalState& state, const QString& formula)
{
    double im = 0.0;
    const QString real =
        modParser::evalWithVars(state, formula.trimmed(), QString(), 0, 0, false, 0, im, false);
    state.evalErrorText.clear();
    if (real.isEmpty())
        return {};
    bool ok = false;
    const double value = QString(real).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        return {};
    return ComBas::formatNumber(value, constantValueFormat(ComBas::numberDisplay().numberFormat));
}

void addConstants(EvalState& state, KeywordTables& tables, int first, int last)
{
    for (int i = first; i <= last; i += 2) {
        const QString caption = ComBas::resText(i);
        if (noItem(caption) || caption.trimmed() == u"-")
            continue;
        const QString tag = ComBas::resText(i + 1);
        const qsizetype bar = tag.indexOf(u'|');
        const QString symbol = tag.left(bar).trimmed();
        const QString formula = bar < 0 ? symbol : tag.mid(bar + 1);
        tables.keywordCaptions.add(caption, tag);
        const QString value = constantValue(state, formula);
        if (!value.isEmpty())
            tables.keywordSyntax.add(symbol, value);
        tables.constantCaptions.add(symbol, caption);
    }
}

void addColours(KeywordTables& tables)
{
    for (int i = colourRange.first; i <= colourRange.second; ++i) {
        const QString line = ComBas::resText(i);
        if (noItem(line) || line.trimmed() == u"-")
            continue;
        const QString caption = line.section(u'|', 0, 0);
        const QString definition = line.section(u'|', 1, 1);
        const qsizetype eq = definition.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = definition.left(eq).trimmed();
        tables.keywordCaptions.add(caption, definition);
        tables.keywordSyntax.add(name, definition.mid(eq + 1));
        tables.constantCaptions.add(name, caption);
    }
}

void addFunctions(KeywordTables& tables, int rangeTextId)
{
    const QStringList pieces = ComBas::resText(rangeTextId).split(u'|');
    for (qsizetype p = 0; p + 1 < pieces.size(); ++p) {
        for (const QString& range : pieces[p].split(u';', Qt::SkipEmptyParts)) {
            const int from = range.section(u':', 0, 0).trimmed().toInt();
            const int to = range.section(u':', 1, 1).trimmed().toInt();
            for (int k = from; k > 0 && k <= to; k += 2) {
                const QString caption = ComBas::resText(k).trimmed();
                if (noItem(caption) || caption == u"-")
                    continue;
                QString syntax = ComBas::resText(k + 1).trimmed();
                if (syntax.endsWith(u'('))
                    syntax += ComBas::resText(1999);
                tables.keywordCaptions.add(caption, syntax);
                const qsizetype paren = syntax.indexOf(u'(');
                if (paren < 0)
                    continue;
                const QString name = syntax.left(paren).trimmed();
                QString described = caption;
                if (name.contains(u"dens_", Qt::CaseInsensitive))
                    described += ComBas::resText(1997);
                else if (name.contains(u"dist_", Qt::CaseInsensitive))
                    described += ComBas::resText(1998);
                tables.keywordCaptions.add(name, described);
                tables.keywordSyntax.add(name, syntax);
            }
        }
    }
}

} // namespace

bool KeywordTable::add(const QString& key, const QString& item)
{
    const QString folded = key.toCaseFolded();
    if (items_.contains(folded))
        return false;
    items_.insert(folded, item);
    return true;
}

KeywordTables& keywordTables()
{
    static KeywordTables tables;
    return tables;
}

QString constantValueFormat(const QString& numberFormat)
{
    QString format = QStringLiteral("0.0################");
    const QStringList parts = QString(numberFormat).replace(u'E', u'e').split(u'e');
    if (parts.size() > 1)
        format += u'E' + parts[1];
    return format;
}

void buildKeywordTables(EvalState& state, KeywordTables& tables)
{
    tables = {};
    for (const auto& [first, last] : constantRanges)
        addConstants(state, tables, first, last);
    addColours(tables);
    for (const int id : functionRangeTexts)
        addFunctions(tables, id);
}
