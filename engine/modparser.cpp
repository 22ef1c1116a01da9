#include "engine/modparser.h"

#include "engine/nesting.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/literalargs.h"
#include "engine/evalstate.h"
#include "engine/parser.h"
#include "engine/textargs.h"
#include "matrixstore/singlevalue.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kLocalValueText = 3380;

// "a=2; b=3,5" gives a = 2 and b = 3.5. A value that is no plain number is a constant or a term,
// evaluated with the locals before it; it must give a real number. A name without a value and
// blank names are skipped.
QStringList addVariables(EvalState& state, CParser& parser, const QString& list)
{
    QStringList names;
    if (list.trimmed().isEmpty())
        return names;
    // Each local hides its name in the values of the locals after it; the caller's scope takes
    // over from this one.
    struct Scoped {
        QStringList& scoped;
        qsizetype before = scoped.size();
        ~Scoped() { scoped.resize(before); }
    } scope{state.scopedNames};
    for (const modParser::LocalDefinition& local : modParser::splitLocalList(list)) {
        const QString name = local.name.trimmed();
        if (name.isEmpty() || !local.hasTerm)
            continue;
        const QString typed = modParser::typedText(local.term).trimmed();
        double value = 0.0;
        if (const std::optional<double> number = callargs::numberOf(typed)) {
            value = *number;
        } else {
            const int type = state.resultType;
            state.resultType = 0;
            double im = 0.0;
            bool matrix = false;
            value = modParser::evalToValue(state, modParser::normalizeFormula(local.term, true),
                                           parser.Variables(), im, matrix);
            state.resultType = type;
            if (!state.evalErrorText.isEmpty())
                return names;
            if (matrix) { // a 1 x 1 matrix is its value
                if (const auto n = matrixvalue::numberOf(state.matrices, value, true, im)) {
                    value = n->re;
                    im = n->im;
                    matrix = false;
                }
            }
            if (matrix || im != 0.0 || typed.isEmpty()) {
                state.evalErrorText = engineText(
                    kLocalValueText, {shownFormulaText(name), shownFormulaText(typed)});
                return names;
            }
        }
        parser.Variables().Add(name, value);
        names.append(name);
        state.scopedNames.append(name);
    }
    return names;
}

// Whether each held character stands in the argument of a numeral or date call (hex2num,
// date2num, ...): the call's "(" is the nearest one at or before it that is not held. Asked
// for positions that never go back, the text is walked once.
class LiteralArgumentScan {
public:
    explicit LiteralArgumentScan(const QString& held) : held_(held) {}

    bool at(qsizetype p)
    {
        for (; next_ <= p && next_ < held_.size(); ++next_)
            if (held_[next_] == QLatin1Char('('))
                inLiteral_ = opensLiteralCall(next_);
        return inLiteral_;
    }

private:
    bool opensLiteralCall(qsizetype open) const
    {
        qsizetype start = open;
        while (start > 0 && isIdentifierChar(held_[start - 1]))
            --start;
        const QString name = held_.mid(start, open - start);
        return isLiteralCall(name) && needsLiteralArgument(name);
    }

    const QString& held_;
    qsizetype next_ = 0;
    bool inLiteral_ = false;
};

// The elapsed seconds of a timing run, to single precision.
QString elapsedText(qint64 ms)
{
    return rt::cstr(QString::number(double(ms) / 1000.0, 'g', 7).toDouble());
}

} // namespace

namespace modParser {

void initParser(EvalState& state, int key)
{
    if (key != 8)
        return;
    buildEngineTables(state.tables);
    state.unitTable().buildUnitTable();
    state.matrices.initMatrixStore();
    state.userVars.Clear();
    state.userVars.Add(QStringLiteral("True"), QStringLiteral("1"), 0, QStringLiteral("True"));
    state.userVars.Add(QStringLiteral("False"), QStringLiteral("0"), 0, QStringLiteral("False"));
}

QString evalFormula(EvalState& state, const QString& formula, QString& varList, bool showError,
                    double& complexPart)
{
    ++state.evalCount;
    CParser parser(state);
    state.clearError();
    const NameScope locals(state, addVariables(state, parser, varList));
    if (state.evalErrorText.isEmpty())
        parser.ParseInfix(formula, varList, 0, 0, QString(), false);
    QString result;
    if (state.evalErrorText.isEmpty()) {
        const double re = parser.Execute(complexPart);
        if (state.evalErrorText.isEmpty()) {
            result = rt::cstr(re);
            state.resultValue = re;
        }
    }
    if (state.evalErrorText.isEmpty())
        return result;
    if (showError) {
        const QString heading = engineText(3930);
        state.messageDisplay().showMessage(heading + QStringLiteral(" \\par\\par ") +
                                               state.evalErrorText,
                                           QStringLiteral("OO"), heading, QStringLiteral("0"), 103);
    }
    return QString();
}

QStringList splitOutsideBrackets(const QString& text, QChar separator)
{
    QStringList pieces;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QChar c = text[p];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(depth - 1, 0);
        else if (c == separator && depth == 0) {
            pieces.append(text.mid(start, p - start));
            start = p + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

QList<LocalDefinition> splitLocalList(const QString& list)
{
    QList<LocalDefinition> locals;
    for (const QString& piece : splitOutsideBrackets(list, QLatin1Char(';'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            locals.append({piece, QString(), false});
        else
            locals.append({piece.left(equals), piece.mid(equals + 1), true});
    }
    return locals;
}

qsizetype firstReservedMark(const QString& typed)
{
    static const QString marks = QStringLiteral("\u00AA\u00AC\u00AE\u00B0\u00B9\u00B8");
    const QString held = holdTextArguments(typed); // a held character differs from the typed one
    LiteralArgumentScan literal(held);
    for (qsizetype p = 0; p < typed.size(); ++p) {
        keystate::pollTextPass(p);
        const QChar c = typed[p];
        const bool privateUse = c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
        // A label or file name may hold any character; a numeral or date (hex2num(F¬F)) not.
        const bool inText = held[p] != c && !literal.at(p);
        if (privateUse || (!inText && marks.contains(c) && !isPastedExponentOne(typed, p)))
            return p;
    }
    return -1;
}

namespace {

constexpr int kTabText = 3880;          // a tab: a row copied from a table
constexpr int kCurrencyText = 3881;     // a currency sign
constexpr int kApostropheText = 3882;   // a typographic apostrophe
constexpr int kOperatorSignText = 3883; // a typeset times or division sign
constexpr int kSignInRunText = 3884;    // a superscript sign inside a superscript number
constexpr int kDegreeText = 3746;       // the degree sign behind an angle
constexpr int kDeadKeyText = 3180;      // superscripts the dead key ^ typed in place of a power
constexpr qsizetype kWholeExample = 40; // a longer line's example is the run's own neighbourhood

// The line as the user meant it where the dead key ^ typed a superscript run: the run written
// as "^" and the keys typed after it ("2²0" is "2^20").
QString deadKeyExample(const QString& typed, const SuperscriptRun& run)
{
    const QString meant = typed.left(run.begin) + QLatin1Char('^') + run.plain +
                          typed.mid(run.end);
    const qsizetype caret = run.begin;
    const QString trimmed = meant.trimmed();
    if (trimmed.size() <= kWholeExample)
        return trimmed;
    const auto joins = [](QChar c) {
        return isIdentifierChar(c) || isDigitOrMark(c) || c == QLatin1Char(')') ||
               c == QLatin1Char('(') || c == QLatin1Char('^');
    };
    qsizetype from = caret, to = caret + 1 + run.plain.size();
    while (from > 0 && caret - from < kWholeExample / 2 && joins(meant[from - 1]))
        --from;
    while (to < meant.size() && to - caret < kWholeExample / 2 && joins(meant[to]))
        ++to;
    return meant.mid(from, to - from);
}

bool isSuperscriptDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2070 || u == 0x00B9 || u == 0x00B2 || u == 0x00B3 || (u >= 0x2074 && u <= 0x2079);
}

// The text for a character that text pasted from elsewhere brings along and a formula does not
// know, or 0: a tab, a currency sign, a typographic apostrophe, a typeset operator, a
// superscript sign behind superscript digits ("2²⁻¹").
int pastedMarkText(const QString& typed, const QString& tabsRead, qsizetype p)
{
    const QChar c = typed[p];
    if (c == QLatin1Char('\t'))
        return tabsRead[p] == c ? kTabText : 0;
    // "_$" parts the locals from a formula.
    if (c.category() == QChar::Symbol_Currency && !(c == QLatin1Char('$') && p > 0 &&
                                                   typed[p - 1] == QLatin1Char('_')))
        return kCurrencyText;
    if (c == QChar(0x2019) || c == QChar(0x2018) || c == QChar(0x201B))
        return kApostropheText;
    if (c == QChar(0x00D7) || c == QChar(0x00F7))
        return kOperatorSignText;
    if (c == QChar(0x00B0))
        return kDegreeText;
    if ((c == QChar(0x207B) || c == QChar(0x207A)) && p > 0 && isSuperscriptDigit(typed[p - 1]))
        return kSignInRunText;
    return 0;
}

} // namespace

bool refuseReservedMark(EvalState& state, const QString& typed)
{
    qsizetype p = firstReservedMark(typed);
    int text = 3942;
    {
        // What was pasted along is named where it stands before a reserved mark ("2²⁻¹"), and a
        // reserved mark that has a text of its own (the degree sign) by that text.
        const QString held = holdTextArguments(typed);
        const qsizetype end = p < 0 ? typed.size() : p;
        LiteralArgumentScan literal(held);
        const QString tabsRead = tabsAsBlanks(typed);
        for (qsizetype k = 0; k <= end && k < typed.size(); ++k) {
            keystate::pollTextPass(k);
            if (held[k] != typed[k] && !literal.at(k))
                continue; // a label, a file name, a word in quotes
            if (const int pasted = pastedMarkText(typed, tabsRead, k)) {
                p = k;
                text = pasted;
                break;
            }
        }
    }
    if (const SuperscriptRun run = deadKeySuperscript(typed);
        run.begin >= 0 && (p < 0 || run.begin <= p)) {
        state.clearError();
        // The run with the number or name it runs into: "²0", "³60"; else with the next key.
        qsizetype end = run.end;
        while (end < typed.size() && end - run.end < kWholeExample / 2 &&
               (isIdentifierChar(typed[end]) || isDigitOrMark(typed[end])))
            ++end;
        const QString shown =
            typed.mid(run.begin, std::max(end, std::min(run.end + 1, typed.size())) - run.begin)
                .trimmed();
        state.evalErrorText = engineText(kDeadKeyText, {shownTypedText(shown),
                                                        shownTypedText(deadKeyExample(typed, run))});
        while (end > run.end && !isIdentifierChar(typed[end - 1]))
            --end;
        state.noteFault(EvalFault::Kind::Name, typed.mid(run.begin, end - run.begin));
        return true;
    }
    if (p < 0)
        return false;
    const QChar c = typed[p];
    state.clearError();
    const QString shown = c == QLatin1Char('\t') ? QStringLiteral("\u21E5") : QString(c);
    // The examples of the texts for pasted marks write the sheet's decimal sign.
    const QString decimal = ComBas::numberDisplay().decimalMode == 1 ? QStringLiteral(",")
                                                                     : QStringLiteral(".");
    state.evalErrorText = engineText(text, {shownTypedText(shown), decimal});
    state.noteFault(EvalFault::Kind::Name, QString(c));
    return true;
}

QString evalWithVars(EvalState& state, const QString& formula, const QString& varList, int iForm,
                     int limit, bool showError, int iFormType, double& complexPart,
                     bool subParsing)
{
    CParser parser(state);
    state.clearError();
    QString list = varList;
    const NameScope locals(state, addVariables(state, parser, list));
    if (state.evalErrorText.isEmpty() && !refuseReservedMark(state, formula))
        parser.ParseInfix(normalizeFormula(formula, true), list, iForm, iFormType, QString(),
                          subParsing);
    QString result;
    if (state.evalErrorText.isEmpty()) {
        if (limit <= 0) {
            result = rt::cstr(parser.Execute(complexPart));
        } else {
            CVariables& vars = parser.Variables();
            vars.Add(QStringLiteral("t"), 0.0);
            vars.Add(QStringLiteral("s"), 0.0);
            const int t = vars.slotOf(QStringLiteral("t"));
            const qint64 start = keystate::clock().nowMs();
            for (int k = 0; k <= limit; ++k) {
                vars.setValueAt(t, k / 1000.0);
                parser.Execute();
            }
            result = elapsedText(keystate::clock().nowMs() - start);
        }
    }
    if (state.evalErrorText.isEmpty())
        return result;
    if (showError) {
        state.messageDisplay().showMessage(QStringLiteral("\\b ") + engineText(3931) +
                                               QStringLiteral(" \\b0\\par\\par ") +
                                               state.evalErrorText,
                                           QStringLiteral("OO"), engineText(3930),
                                           QStringLiteral("0"), 103);
    }
    return QString();
}

double evalToDouble(EvalState& state, const QString& formula, CVariables& vars,
                    double& complexPart)
{
    bool isMatrix = false;
    return evalToValue(state, formula, vars, complexPart, isMatrix);
}

double evalToNumber(EvalState& state, const QString& formula, CVariables& vars,
                    double& complexPart)
{
    const int resultType = state.resultType;
    const QString caption = state.resultCaption;
    bool isMatrix = false;
    const double value = evalToValue(state, formula, vars, complexPart, isMatrix);
    state.resultType = resultType;
    state.resultCaption = caption;
    if (!isMatrix)
        return value;
    if (const auto n = matrixvalue::numberOf(state.matrices, value, true, complexPart)) {
        complexPart = n->im;
        return n->re;
    }
    state.evalErrorText = matrixvalue::notANumberText(state.matrices, value,
                                                      shownFormulaText(typedText(formula)));
    complexPart = 0.0;
    return 0.0;
}

double evalToValue(EvalState& state, const QString& formula, CVariables& vars,
                   double& complexPart, bool& isMatrix)
{
    isMatrix = false;
    const QString kept = state.evalErrorText;
    if (NestingGuard::full(state)) {
        state.evalErrorText = engineText(3941);
        return 0.0;
    }
    NestingGuard guard(state);
    CParser parser(state);
    parser.setVariables(vars);
    state.evalErrorText.clear();
    parser.ParseInfix(formula, QString(), 0, 0, QString(), true);
    if (!state.evalErrorText.isEmpty())
        return 0.0;
    const double re = parser.Execute(complexPart);
    if (!state.evalErrorText.isEmpty())
        return 0.0;
    state.evalErrorText = kept;
    isMatrix = parser.ResultIsMatrix();
    return re;
}

QString complexToText(double re, double im, bool isMatrix)
{
    if (isMatrix)
        return engineText(im > 0 ? 1375 : 1372);
    QString text = rt::cstr(re);
    if (im != 0.0)
        text += (im > 0 ? QStringLiteral(" + ") : QStringLiteral(" - ")) + QStringLiteral("i\u00B7") +
                rt::cstr(std::abs(im));
    return text;
}

} // namespace modParser
