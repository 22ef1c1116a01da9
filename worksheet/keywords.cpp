/*
 * Reads numbered texts of the current language and turns them into lookup tables, engine variables
 * and menu entries in one pass. buildKeywordTables() empties the tables and sends a Walk through
 * constants, colours, operators and functions in that order. Constants and colours are evaluated
 * by the engine on the way, so the pass also changes the EvalState: it adds user variables and
 * replaces the plot palette. Since the first entry under a key stays, the order of the walk
 * decides which text wins when two entries share a name. getItemDescription() later joins two of
 * the tables to describe a menu item.
 */
#include "worksheet/keywords.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "services/numberformat.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Text ids of the constants submenus (caption and symbol pairs) and of the colour lines.
constexpr std::pair<int, int> constantRanges[] = {{2210, 2228}, {2248, 2264}, {2230, 2246},
                                                  {2266, 2320}, {2322, 2336}, {2360, 2374},
                                                  {2338, 2358}, {2376, 2378}};
// One text per id here, in the form "caption|name=expression"; the constants and operators instead
// take two ids per entry, so their loops step by 2.
constexpr std::pair<int, int> colourRange{2450, 2479};
// Range texts of the function submenus, in build order.
constexpr int functionRangeTexts[] = {2394, 2396, 2397, 2400, 2398, 2401, 2402, 2404, 2406,
                                      2409, 2411, 2412, 2416, 2418, 2422, 2424, 2425, 2429};

constexpr std::pair<int, int> operatorRange{2108, 2144};
constexpr int kWhite = 2451, kColourWord = 1345, kSyntaxEnd = 1999, kDensity = 1997,
              kDistribution = 1998;
// Colours beyond this count still become variables, table entries and swatches; only the plot
// palette stops growing.
constexpr std::size_t kMaxPalette = 101;

// An empty text or one that starts with "#" fills no menu position, so the entries behind it move
// up. A "-" is an item: it takes a position as a separator.
bool noItem(const QString& caption)
{
    const QString t = caption.trimmed();
    return t.isEmpty() || t.startsWith(u'#');
}

// The real part of a formula, or nothing when it does not evaluate; imaginary receives the
// imaginary part.
std::optional<double> evaluate(EvalState& state, const QString& formula,
                               double* imaginary = nullptr)
{
    // The imaginary part goes to a local first, so the caller's variable keeps its value when the
    // formula fails.
    double im = 0.0;
    const QString real =
        modParser::evalWithVars(state, formula.trimmed(), QString(), 0, 0, false, 0, im, false);
    // A text that does not evaluate is an ordinary case in this walk; its error must not stay in
    // the state for whoever reads evalErrorText next.
    state.evalErrorText.clear();
    bool ok = false;
    const double value = QString(real).replace(u',', u'.').toDouble(&ok);
    if (real.isEmpty() || !ok)
        return std::nullopt;
    if (imaginary)
        *imaginary = im;
    return value;
}

constexpr int kMostWholeDigits = 15;

// Whether the pattern shows x with all of its significant digits and at most 15 whole digits.
bool showsWhole(double x, const QString& pattern)
{
    // The number is written with the pattern, read back and compared as text with x itself. With
    // at most 16 decimals, a value such as 1.5E-20 in a pattern without exponent would come back
    // as 0 and fail the comparison. The digit limit applies only to a text without "E":
    // 1234567890123456 has 16 whole digits and is refused.
    const QString text = rt::format(x, pattern, u'.');
    if (!text.contains(u'E', Qt::CaseInsensitive)) {
        const qsizetype point = text.indexOf(u'.');
        const QStringView whole = QStringView(text).left(point < 0 ? text.size() : point);
        if (std::count_if(whole.begin(), whole.end(), [](QChar c) { return c.isDigit(); }) >
            kMostWholeDigits)
            return false;
    }
    try {
        return rt::cstr(rt::val(text)) == rt::cstr(x);
    } catch (const checked::ArithmeticError&) {
        // A text that cannot be read back as a number counts as not shown whole, which sends the
        // caller to its other form.
        return false;
    }
}

// A constant's value in the constant value format where that shows it whole, else (a complex
// value, lost digits, more than 15 whole digits) as the constants manager shows it.
QString shownConstant(EvalState& state, const QString& symbol, double value, double imaginary)
{
    const QString pattern = constantValueFormat(ComBas::numberDisplay().numberFormat);
    if (imaginary == 0.0 && showsWhole(value, pattern))
        return ComBas::formatNumber(value, pattern);
    return constantValueText(state, symbol);
}

// The walk of one build: the tables, the user variables and the menu entries.
class Walk {
public:
    Walk(EvalState& state, KeywordTables& tables, InsertMenuSink* sink)
        : state_(state), tables_(tables), sink_(sink)
    {
    }

    void constants(int group, int first, int last)
    {
        // Counts only what reaches the menu, separators included, so it can lag behind the text
        // ids.
        int position = 0;
        for (int i = first; i <= last; i += 2) {
            const QString caption = ComBas::resText(i);
            if (noItem(caption))
                continue;
            QString tag = ComBas::resText(i + 1);
            const qsizetype bar = tag.indexOf(u'|');
            // A tag "symbol|formula" defines its constant. The variable has to be added before the
            // symbol is evaluated further down, because that evaluation looks the symbol up in the
            // state. A tag without a bar names something the engine is expected to know already.
            if (bar >= 0) {
                const QString symbol = tag.left(bar).trimmed();
                if (const auto value = evaluate(state_, tag.mid(bar + 1)))
                    state_.userVars.Add(symbol, rt::cstr(*value), 0, caption.trimmed());
                tag = tag.left(bar);
            }
            if (sink_)
                sink_->constantItem(group, ++position, caption, tag);
            if (caption.trimmed() == u"-")
                continue;
            const QString symbol = tag.trimmed();
            tables_.keywordCaptions.add(caption, ComBas::resText(i + 1));
            double imaginary = 0.0;
            // A symbol that does not evaluate gets no value entry but keeps its captions.
            if (const auto value = evaluate(state_, symbol, &imaginary))
                tables_.keywordSyntax.add(symbol,
                                          shownConstant(state_, symbol, *value, imaginary));
            tables_.constantCaptions.add(symbol, caption);
        }
    }

    void colours(int group)
    {
        std::vector<qint32> palette;
        int position = 0;
        for (int i = colourRange.first; i <= colourRange.second; ++i) {
            const QString line = ComBas::resText(i);
            if (noItem(line))
                continue;
            const QString caption = line.section(u'|', 0, 0);
            const QString definition = line.section(u'|', 1);
            const qsizetype eq = definition.indexOf(u'=');
            const bool separator = caption.trimmed() == u"-";
            if (!separator && eq < 0)
                continue; // a colour line without its definition yields nothing
            // The item is handed over before its swatch, so a sink can attach the colour to an
            // entry it has already received.
            if (sink_)
                sink_->constantItem(group, ++position, caption,
                                    separator ? QString() : definition.left(eq));
            if (separator)
                continue;
            const QString name = definition.left(eq).trimmed();
            const QString expression = definition.mid(eq + 1);
            tables_.keywordCaptions.add(caption, definition);
            tables_.keywordSyntax.add(name, expression);
            tables_.constantCaptions.add(name, caption);
            const auto value = evaluate(state_, expression);
            // Without a value the colour stays in the menu and the tables, but gets no variable,
            // palette entry or swatch.
            if (!value)
                continue;
            // Converting a double outside the range of qint32 is undefined, hence the clamp. The
            // variable below keeps the unclamped value.
            const auto colour = qint32(std::clamp(*value, double(INT32_MIN), double(INT32_MAX)));
            state_.userVars.Add(name, rt::cstr(*value), 0,
                                ComBas::resText(kColourWord) + u": "_qs + caption);
            // White is left out of the palette only; it remains a named colour.
            if (i != kWhite && palette.size() < kMaxPalette)
                palette.push_back(colour);
            if (sink_)
                sink_->colourSwatch(caption, colour);
        }
        state_.plotPalette = std::move(palette);
    }

    void operators()
    {
        // Operators enter no table, so without a sink there is nothing to do.
        if (!sink_)
            return;
        for (int i = operatorRange.first; i <= operatorRange.second; i += 2) {
            const QString caption = ComBas::resText(i);
            if (!caption.trimmed().isEmpty())
                sink_->operatorItem(i, caption, ComBas::resText(i + 1));
        }
    }

    void functions(int menu, int rangeTextId)
    {
        // The last piece is the submenu's caption, those before it are lists of id ranges.
        // "100:104;200:202|Name" visits 100, 102, 104, 200 and 202 at positions 1 to 5. A range
        // without ":" or with unreadable numbers gives 0 for the missing bound and yields no
        // entry.
        const QStringList pieces = ComBas::resText(rangeTextId).split(u'|');
        if (sink_)
            sink_->functionMenu(menu, pieces.last());
        int position = 0;
        for (qsizetype p = 0; p + 1 < pieces.size(); ++p) {
            for (const QString& range : pieces[p].split(u';', Qt::SkipEmptyParts)) {
                const int from = range.section(u':', 0, 0).trimmed().toInt();
                const int to = range.section(u':', 1, 1).trimmed().toInt();
                for (int k = from; k > 0 && k <= to; k += 2)
                    if (!noItem(ComBas::resText(k)))
                        function(menu, ++position, k);
            }
        }
    }

private:
    void function(int menu, int position, int k)
    {
        const QString caption = ComBas::resText(k).trimmed();
        QString syntax = ComBas::resText(k + 1).trimmed();
        // A syntax text that stops at its opening parenthesis shares a common ending, stored once
        // under its own id.
        if (syntax.endsWith(u'('))
            syntax += ComBas::resText(kSyntaxEnd);
        if (sink_)
            sink_->functionItem(menu, position, caption, syntax);
        if (caption == u"-")
            return;
        tables_.keywordCaptions.add(caption, syntax);
        // The function's name is what stands before the parenthesis. An entry without one is known
        // by its caption alone.
        const qsizetype paren = syntax.indexOf(u'(');
        if (paren < 0)
            return;
        const QString name = syntax.left(paren).trimmed();
        QString described = caption;
        if (name.contains(u"dens_", Qt::CaseInsensitive))
            described += ComBas::resText(kDensity);
        else if (name.contains(u"dist_", Qt::CaseInsensitive))
            described += ComBas::resText(kDistribution);
        // When caption and name differ only in letter case, this second add changes nothing and
        // the key keeps the syntax stored above.
        tables_.keywordCaptions.add(name, described);
        tables_.keywordSyntax.add(name, syntax);
    }

    EvalState& state_;
    KeywordTables& tables_;
    // Null when only the tables and the state are to be filled.
    InsertMenuSink* sink_;
};

} // namespace

bool KeywordTable::add(const QString& key, const QString& item)
{
    // Keys are stored case-folded; contains() and value() fold in the same way, so a lookup must
    // go through them.
    const QString folded = key.toCaseFolded();
    if (items_.contains(folded))
        return false;
    items_.insert(folded, item);
    return true;
}

KeywordTables& keywordTables()
{
    // Created at the first call and refilled in place by later builds, so a reference to it stays
    // valid while its contents change.
    static KeywordTables tables;
    return tables;
}

QString constantValueFormat(const QString& numberFormat)
{
    // With "0.00E+00" the result is "0.0################E+00"; a format without an exponent leaves
    // the pattern as it is.
    QString format = QStringLiteral("0.0################");
    const QStringList parts = QString(numberFormat).replace(u'E', u'e').split(u'e');
    if (parts.size() > 1)
        format += u'E' + parts[1];
    return format;
}

QString constantValueText(EvalState& state, const QString& symbol)
{
    double imaginary = 0;
    const QString real =
        modParser::evalWithVars(state, symbol, QString(), -1, 0, false, -1, imaginary, false);
    // Unlike evaluate(), this leaves the error text in the state for the caller.
    if (!state.evalErrorText.isEmpty())
        return {};
    if (imaginary == 0)
        return real;
    const QString format = ComBas::numberDisplay().numberFormat;
    QString text = ComBas::formatComplex(rt::cdbl(real), imaginary, format, true).trimmed();
    if (text.startsWith(u'+'))
        text = text.mid(1).trimmed(); // no real part: "i·1", not "+ i·1"
    return text;
}

void buildKeywordTables(EvalState& state, KeywordTables& tables, InsertMenuSink* sink)
{
    tables = {};
    Walk walk(state, tables, sink);
    int group = 0;
    for (const auto& [first, last] : constantRanges)
        walk.constants(group++, first, last);
    // After the loop group is 8, the number the sink expects for colours.
    walk.colours(group);
    walk.operators();
    for (int menu = 0; menu < int(std::size(functionRangeTexts)); ++menu)
        walk.functions(menu, functionRangeTexts[menu]);
}

QString getItemDescription(const KeywordTables& tables, const QString& caption)
{
    // The first lookup gives the inserted text, the second uses that text as a key. For a constant
    // it is the symbol, which has a value: "symbol = value". For a function it is the whole
    // syntax, while the key is the bare name, so the syntax stands alone. Trimming is needed
    // because symbols are stored trimmed.
    QString d = tables.keywordCaptions.value(caption).trimmed();
    const QString s = tables.keywordSyntax.value(d);
    if (!s.isEmpty())
        d += u" = "_qs + s;
    return ComBas::rtfToPlain(d).simplified();
}
