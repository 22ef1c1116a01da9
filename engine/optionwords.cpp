/*
 * Checks the argument texts of a built-in call and turns one it cannot accept into an error
 * message. A table built on first use pairs function names and an argument position with a test
 * and the list of known values; refuseUnknownValue walks that table, while the other two checks
 * need none. An empty argument passes the table walk and is reported by refuseEmptyArgument
 * instead. A refusal writes evalErrorText, notes a fault of kind Function under the call's name
 * and returns true; with false no message is set.
 */
#include "engine/optionwords.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/keywordargs.h"
#include "engine/textargs.h"

#include "platform/core/runtime.h"
#include "services/numberformat.h"

#include <cmath>
#include <functional>
#include <optional>
#include <initializer_list>

namespace {

constexpr int kUnknownValueText = 3517;
constexpr int kEmptyArgumentText = 3518;
constexpr int kDataTypesText = 3519;
constexpr int kLoadDataTypesText = 3520;
constexpr int kHeaderLinesText = 3521;
constexpr int kColorTablesText = 3522;
constexpr int kColorRangesText = 3523;
constexpr int kRestartText = 3525;
constexpr int kYRangesText = 3526;
constexpr int kNothingTakenText = 3527;

// Compares the whole word, ignoring case but not surrounding blanks, so the caller trims first.
bool isOneOf(const QString& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One letter per column: x the abscissa, y an ordinate, n a column not used.
bool isDataType(const QString& word)
{
    // The loop below finds no wrong letter in an empty word and would accept it.
    if (word.isEmpty())
        return false;
    for (const QChar c : word)
        if (!QStringView(u"xynXYN").contains(c))
            return false;
    return true;
}

// A flag typed as a number must be one of the values; a term is left to the evaluation.
std::function<bool(const QString&)> flagOf(std::initializer_list<int> values)
{
    // The lambda outlives the call, and the array behind an initializer_list does not, so the
    // values are copied into a list that the lambda holds itself.
    QList<int> allowed(values);
    return [allowed](const QString& word) {
        // No number here means the word is a term. With the values 0, 1 and 2, a typed 1 passes
        // and a typed 3 is refused.
        const std::optional<double> v = callargs::numberOf(word);
        if (!v)
            return true;
        for (const int a : allowed)
            if (*v == a)
                return true;
        return false;
    };
}

// One function and one argument position with its test. A function with several checked arguments
// has one rule for each, as load has for positions 1 and 2. A nonzero listText takes precedence
// over listed.
struct Rule {
    QStringList names;
    int position; // 0-based, as typed
    std::function<bool(const QString&)> accepts;
    int listText;    // the known values as a text of the table, or 0
    QString listed;  // the known values written out
};

const QList<Rule>& rules()
{
    // Built once, on the first call, and kept. The interval list is therefore fixed from then on,
    // while a list given by listText is looked up anew at each refusal.
    static const QList<Rule> table = [] {
        const QString positions = QStringLiteral(
            "north, south, east, west, northeast, northwest, southeast, southwest, center, "
            "lower center, manual, hide");
        const QStringList plots{QStringLiteral("plot"), QStringLiteral("hist"),
                                QStringLiteral("plotlogy"), QStringLiteral("plotlogx"),
                                QStringLiteral("plotlogxy")};
        const auto isInterval = [](const QString& w) {
            return callargs::isInterval(callargs::intervalWord(w));
        };
        // Each code with its type number: s (0), n (1), ... y (9).
        QStringList codes;
        for (qsizetype k = 0; k < rt::intervalCodes().size(); ++k)
            codes.append(QStringLiteral("%1 (%2)").arg(rt::intervalCodes()[k]).arg(k));
        const QString intervals = codes.join(QStringLiteral(", "));
        // A colon is enough to count as a range; the bounds on either side are not examined here.
        const auto hasRange = [](const QString& w) { return w.contains(QLatin1Char(':')); };
        return QList<Rule>{
            {{QStringLiteral("setdatatype")}, 1, isDataType, kDataTypesText, {}},
            {{QStringLiteral("create")}, 5, isDataType, kDataTypesText, {}},
            {{QStringLiteral("load")},
             1,
             [](const QString& w) { return isOneOf(w, {"all"}) || isDataType(w); },
             kLoadDataTypesText,
             {}},
            {{QStringLiteral("load")},
             2,
             [](const QString& w) {
                 // A count of lines: 0 and 2 pass, -1 fails the first test, and 2.5 fails the
                 // second because its floor is 2. A term passes.
                 const std::optional<double> v = callargs::numberOf(w);
                 return !v || (*v >= 0 && *v == std::floor(*v));
             },
             kHeaderLinesText,
             {}},
            {{QStringLiteral("ChooseColorTable")},
             0,
             [hasRange](const QString& w) {
                 return hasRange(w) || isOneOf(w, {"rainbow", "standard", "copper", "gray"});
             },
             kColorTablesText,
             {}},
            {{QStringLiteral("ChooseColorTable")},
             2,
             [hasRange](const QString& w) { return hasRange(w) || isOneOf(w, {"auto", "0"}); },
             kColorRangesText,
             {}},
            {{QStringLiteral("viewCurveLegend")},
             0,
             [](const QString& w) {
                 return isOneOf(w, {"north", "south", "east", "west", "northeast", "northwest",
                                    "southeast", "southwest", "center", "lower center", "manual",
                                    "hide"});
             },
             0,
             positions},
            {{QStringLiteral("viewColorLegend")},
             0,
             [](const QString& w) { return isOneOf(w, {"right", "hide"}); },
             0,
             QStringLiteral("right, hide")},
            {plots,
             4,
             [hasRange](const QString& w) { return hasRange(w) || isOneOf(w, {"m", "m~"}); },
             kYRangesText,
             {}},
            {{QStringLiteral("animate")}, 6, flagOf({0, 1, 2}), kRestartText, {}},
            {{QStringLiteral("DateAdd"), QStringLiteral("DateDiff")},
             2,
             isInterval,
             0,
             intervals},
            {{QStringLiteral("DatePart")}, 1, isInterval, 0, intervals},
        };
    }();
    return table;
}

// A word the line holds as typed stands as typed; a term shows the decimal sign of the display.
QString shownArgument(const QString& name, int position, QString word)
{
    if (typedPositions(name).holds(position))
        return shownTypedText(word);
    // Decimal mode 1 shows a comma, so 0.5 in a term is quoted as 0,5.
    if (ComBas::numberDisplay().decimalMode == 1)
        word.replace(QLatin1Char('.'), QLatin1Char(','));
    return shownFormulaText(word);
}

// Expects the 0-based position and reports it counted from 1, so position 4 of plot is named as
// argument 5.
void refuse(EvalState& state, const QString& name, int position, const QString& typed,
            const QString& known)
{
    state.evalErrorText = engineText(kUnknownValueText,
                                     {shownFormulaText(name), shownArgument(name, position, typed),
                                      QString::number(position + 1), known});
    state.noteFault(EvalFault::Kind::Function, name);
}

} // namespace

bool refuseUnknownValue(EvalState& state, const QString& name, const QStringList& args)
{
    for (const Rule& rule : rules()) {
        const int position = rule.position;
        // A call with fewer arguments than the rule's position is not judged by that rule.
        if (position >= args.size() || !rule.names.contains(name, Qt::CaseInsensitive))
            continue;
        const QString word = args[position].trimmed();
        // Rules are tried in table order and the first refusal ends the walk: a load call with
        // both a bad type word and a bad line count reports the type word.
        if (word.isEmpty() || rule.accepts(word))
            continue;
        refuse(state, name, position, word,
               rule.listText ? engineText(rule.listText) : rule.listed);
        return true;
    }
    return false;
}

bool refuseEmptyArgument(EvalState& state, const QString& name, const QStringList& args)
{
    // Only the first empty argument is reported: with the second and third empty, the message
    // names number 2.
    for (qsizetype k = 0; k < args.size(); ++k) {
        if (!callargs::isBlank(args[k]))
            continue;
        state.evalErrorText = engineText(kEmptyArgumentText,
                                         {shownFormulaText(name), QString::number(k + 1)});
        state.noteFault(EvalFault::Kind::Function, name);
        return true;
    }
    return false;
}

bool refuseIgnoredArgument(EvalState& state, const QString& name, const QString& typed)
{
    // For every other function this returns false, whatever was typed. The text is not split at
    // separators, so the message quotes all of it.
    if (!isOneOf(name, {"cld", "newdiag"}) || callargs::isBlank(typed))
        return false;
    state.evalErrorText =
        engineText(kNothingTakenText, {shownFormulaText(name), shownFormulaText(typed.trimmed())});
    state.noteFault(EvalFault::Kind::Function, name);
    return true;
}
