// Text helpers that prepare or inspect formula text before it is compiled.
#include "engine/modparser.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/formitem.h"
#include "engine/keywordargs.h"

#include "platform/core/keystate.h"

#include <algorithm>
#include <vector>

namespace {

const QString fieldSep = QStringLiteral("_#\u00A7&_");
const QString numberChars = QStringLiteral("1234567890,.");
const QString exponentFollowers = QStringLiteral("1234567890,.+-");
const QString nameLetters = QStringLiteral("qwertzuiop\u00FC\u00E4\u00F6lkjhgfdsayxcvbnm\u00B5\u00DF_");

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameChar(QChar c)
{
    return isAsciiDigit(c) || nameLetters.contains(c.toLower());
}

bool isExponentE(QChar c)
{
    return c == QLatin1Char('e') || c == QLatin1Char('E');
}

// Repeated signs and blanks, until a pass changes nothing; a blank between two signs changes
// nothing ("3 + - + -2" is "3+-+-2").
QString collapseSigns(QString text)
{
    static const std::pair<QString, QString> rules[] = {
        {QStringLiteral("  "), QStringLiteral(" ")}, {QStringLiteral("^ "), QStringLiteral("^")},
        {QStringLiteral("++"), QStringLiteral("+")}, {QStringLiteral("--"), QStringLiteral("+")},
        {QStringLiteral("+-"), QStringLiteral("-")}, {QStringLiteral("-+"), QStringLiteral("-")},
        {QStringLiteral("+ +"), QStringLiteral("+")}, {QStringLiteral("- -"), QStringLiteral("+")},
        {QStringLiteral("+ -"), QStringLiteral("-")}, {QStringLiteral("- +"), QStringLiteral("-")}};
    qsizetype before = -1;
    while (before != text.size()) {
        before = text.size();
        for (const auto& [from, to] : rules)
            text.replace(from, to);
    }
    return text;
}

bool isExponentMark(QChar c)
{
    return c == OperatorText::exponent[0] || c == OperatorText::capitalExponent[0];
}

bool isExponentPlace(const QString& text, qsizetype p)
{
    return p > 0 && p + 1 < text.size() && numberChars.contains(text[p - 1]) &&
           exponentFollowers.contains(text[p + 1]);
}

// An exponent "[+-]digit" starts at p.
bool isExponentStart(const QString& text, qsizetype p)
{
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-')))
        ++p;
    return p < text.size() && isAsciiDigit(text[p]);
}

// "2e3" becomes "2ª3" where an e stands between a number and an exponent ("2E3" gets the mark
// of the capital letter).
QString joinExponents(QString text)
{
    text += QLatin1Char(' ');
    const QString source = text;
    for (qsizetype p = 1; p + 1 < source.size(); ++p) {
        keystate::pollTextPass(p);
        if (isExponentE(source[p]) && isExponentPlace(source, p))
            text[p] = source[p] == QLatin1Char('E') ? OperatorText::capitalExponent[0]
                                                    : OperatorText::exponent[0];
    }
    return text.trimmed();
}

// "2x" becomes "2*x": a name directly after a digit gets a "*" in front.
QString insertImplicitProducts(const QString& text)
{
    const QString source = text + QLatin1Char(' ');
    QString out;
    out.reserve(source.size() + 8);
    bool inName = false;
    for (qsizetype p = 0; p < source.size(); ++p) {
        keystate::pollTextPass(p);
        const QChar c = source[p];
        if (inName && isExponentMark(c)) {
            // "run2e5x" stays one name: a file name or word, never a product
        } else if (!isNameChar(c)) {
            inName = false;
        } else if (!inName && !isAsciiDigit(c)) {
            inName = true;
            if (p > 0 && isAsciiDigit(source[p - 1])) {
                // "1.6E -19" stays as typed too: the compile refuses the blank in it.
                qsizetype after = p + 1;
                while (after < source.size() && source[after] == QLatin1Char(' '))
                    ++after;
                const bool exponent = isExponentE(c) && after < source.size() &&
                                      exponentFollowers.contains(source[after]) &&
                                      (after == p + 1 || isExponentStart(source, after));
                if (!exponent)
                    out += QLatin1Char('*');
            }
        }
        out += c;
    }
    return out.trimmed();
}

// A character of a text argument below U+0100 is held at U+F000 + its code while the line is
// normalised and compiled: no rule of the normaliser or the compile reads that range.
constexpr char16_t kHeldBase = 0xF000;

bool isHeld(QChar c)
{
    return c.unicode() >= kHeldBase && c.unicode() < kHeldBase + 0x100;
}

// Holds [from, to) of text; mask, where given, marks every place of it, also those of
// characters that need no holding.
void hold(QString& text, qsizetype from, qsizetype to, std::vector<bool>* mask)
{
    for (qsizetype p = from; p < to; ++p) {
        if (text[p].unicode() < 0x100)
            text[p] = QChar(char16_t(kHeldBase + text[p].unicode()));
        if (mask)
            (*mask)[size_t(p)] = true;
    }
}

// A quote that stands alone with no closing one before the end of its argument, as the inch
// sign of conv: conv(2; "; m).
bool isInchSign(const QString& text, qsizetype p)
{
    if (text.indexOf(QLatin1Char('"'), p + 1) >= 0)
        return false;
    qsizetype next = p + 1;
    while (next < text.size() && text[next] == QLatin1Char(' '))
        ++next;
    return next < text.size() && (text[next] == QLatin1Char(';') || text[next] == QLatin1Char(')'));
}

// The end of the argument that starts at from: the ";" or ")" at its bracket depth, or the
// end of the text. In a typed text, a part in double quotes is the text's own, its ";" and ")"
// too: "/home/me/semi;colon.txt"; a lone quote that is the whole argument is a character.
qsizetype argumentEnd(const QString& text, qsizetype from, bool typed)
{
    int depth = 0;
    for (qsizetype p = from; p < text.size(); ++p) {
        const QChar c = text[p];
        if (typed && c == QLatin1Char('"') && !isInchSign(text, p)) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), p + 1);
            if (close < 0)
                return text.size();
            p = close;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth == 0)
                return p;
            --depth;
        } else if (c == QLatin1Char(';') && depth == 0) {
            return p;
        }
    }
    return text.size();
}

// Holds the text arguments of the call whose "(" stands at open.
void holdCallArguments(QString& text, qsizetype open, const TypedPositions& typed,
                       std::vector<bool>* mask)
{
    std::vector<std::pair<qsizetype, qsizetype>> args;
    for (qsizetype from = open + 1;;) {
        const qsizetype end = argumentEnd(text, from, typed.holds(qsizetype(args.size())));
        args.emplace_back(from, end);
        if (end >= text.size() || text[end] != QLatin1Char(';'))
            break;
        from = end + 1;
    }
    if (typed.whole) {
        hold(text, open + 1, args.back().second, mask);
        return;
    }
    for (qsizetype k = 0; k < qsizetype(args.size()); ++k)
        if (typed.holds(k))
            hold(text, args[size_t(k)].first, args[size_t(k)].second, mask);
}

// The decimal comma becomes the point. A comma in a number with a second mark ("1,2,3" typed
// for a list) or a blank that parts no digit group ("1, 2") stays, so that the compile refuses
// the number as typed and names the separator.
int superscriptDigit(QChar c)
{
    switch (c.unicode()) {
    case 0x2070: return 0;
    case 0x00B9: return 1;
    case 0x00B2: return 2;
    case 0x00B3: return 3;
    default:
        return c.unicode() >= 0x2074 && c.unicode() <= 0x2079 ? c.unicode() - 0x2070 : -1;
    }
}

constexpr char16_t kSuperscriptMinus = 0x207B;
constexpr char16_t kSuperscriptPlus = 0x207A;

bool isSuperscriptSign(QChar c)
{
    return c == QChar(kSuperscriptMinus) || c == QChar(kSuperscriptPlus);
}

// The run of superscript digits that starts at p, a superscript sign in front: its length,
// 0 when none starts there.
qsizetype superscriptRun(const QString& text, qsizetype p)
{
    qsizetype end = p;
    if (end < text.size() && isSuperscriptSign(text[end]))
        ++end;
    const qsizetype digits = end;
    while (end < text.size() && superscriptDigit(text[end]) >= 0)
        ++end;
    return end > digits ? end - p : 0;
}

// Whether a run at p stands right behind an operand ("2²³", "x⁻¹", "(a+b)²").
bool followsOperand(const QString& text, qsizetype p)
{
    if (p == 0)
        return false;
    const QChar c = text[p - 1];
    return isIdentifierChar(c) || c == QLatin1Char(')') || c == QLatin1Char('!') ||
           c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Whether the run [p, end) reads as an exponent that holds "¹": behind an operand and with no
// digit right after it ("1¹3" is refused: its "¹" is no exponent that can be read).
bool readsAsExponent(const QString& text, qsizetype p, qsizetype end)
{
    return followsOperand(text, p) && !(end < text.size() && isDigitOrMark(text[end]));
}

// Pasted superscripts as one exponent each: "2²³" is 2^23, "10⁻³" is 10^(-3). A run holding
// "¹" counts only where it reads as an exponent: elsewhere that character is refused as typed.
QString writePastedExponents(const QString& held, const std::vector<bool>& inText)
{
    QString out;
    qsizetype p = 0;
    while (p < held.size()) {
        const bool start = p == 0 || superscriptDigit(held[p - 1]) < 0;
        const qsizetype run = start ? superscriptRun(held, p) : 0;
        const QStringView digits = QStringView(held).mid(p, run);
        if (run == 0 || (digits.contains(QChar(0x00B9)) && !readsAsExponent(held, p, p + run)) ||
            inText[size_t(p)]) {
            out += held[p++];
            continue;
        }
        QString exponent;
        for (QChar c : digits)
            exponent += c == QChar(kSuperscriptMinus)  ? QLatin1Char('-')
                        : c == QChar(kSuperscriptPlus) ? QLatin1Char('+')
                                                       : QChar(u'0' + superscriptDigit(c));
        // Brackets where the exponent needs them: a sign, or a digit typed right after it.
        const bool digitAfter = p + run < held.size() && isDigitOrMark(held[p + run]);
        out += exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+')) ||
                       digitAfter
                   ? QStringLiteral("^(") + exponent + QLatin1Char(')')
                   : QLatin1Char('^') + exponent;
        p += run;
    }
    return out;
}

// The superscript equals sign and brackets: the dead key ^ types them with "=", "(" and ")".
bool isSuperscriptMark(QChar c)
{
    return c.unicode() >= 0x207C && c.unicode() <= 0x207E;
}

bool isSuperscriptChar(QChar c)
{
    return superscriptDigit(c) >= 0 || isSuperscriptSign(c) || isSuperscriptMark(c);
}

// A superscript character as its key types it: "⁻" is "-".
QChar plainOfSuperscript(QChar c)
{
    static const QString marks = QStringLiteral("+-=()");
    if (const int digit = superscriptDigit(c); digit >= 0)
        return QChar(u'0' + digit);
    if (c.unicode() >= kSuperscriptPlus && c.unicode() <= 0x207E)
        return marks[c.unicode() - kSuperscriptPlus];
    return c;
}

bool hasSuperscript(const QString& text)
{
    for (QChar c : text)
        if (superscriptDigit(c) >= 0 || isSuperscriptSign(c))
            return true;
    return false;
}

void decimalCommasToPoints(QString& s)
{
    for (qsizetype p = 0; p < s.size();) {
        keystate::pollTextPass(p);
        if (!isDigitOrMark(s[p])) {
            ++p;
            continue;
        }
        const qsizetype start = p;
        const DigitRun run = digitRunAt(s, start);
        p = run.end;
        // The compile quotes such a number as typed: "2,5 e-3".
        if (run.comma && (run.refused() || partedExponentEnd(s, p) >= 0))
            continue;
        for (qsizetype k = start; k < p; ++k)
            if (s[k] == QLatin1Char(','))
                s[k] = QLatin1Char('.');
    }
}

} // namespace

namespace modParser {

QString holdTextArguments(const QString& line)
{
    return holdTextArguments(line, nullptr);
}

QString holdTextArguments(const QString& line, std::vector<bool>* mask)
{
    QString text = line;
    if (mask)
        mask->assign(size_t(line.size()), false);
    qsizetype start = -1;
    for (qsizetype k = 0; k < text.size(); ++k) {
        keystate::pollTextPass(k);
        const QChar c = text[k];
        if (isIdentifierChar(c)) {
            if (start < 0 && !isAsciiDigit(c))
                start = k;
            continue;
        }
        if (start >= 0 && c == QLatin1Char('(')) {
            const TypedPositions typed = typedPositions(text.mid(start, k - start));
            if (typed.any())
                holdCallArguments(text, k, typed, mask);
        }
        start = -1;
    }
    return text;
}

bool isTextArgumentAt(const QString& line, qsizetype position)
{
    const QString probe = line.left(position) + QLatin1Char('x');
    return isHeld(holdTextArguments(probe)[position]);
}

SuperscriptRun deadKeySuperscript(const QString& typed)
{
    SuperscriptRun found;
    if (!hasSuperscript(typed) && std::none_of(typed.begin(), typed.end(), isSuperscriptMark))
        return found;
    std::vector<bool> inText;
    holdTextArguments(typed, &inText);
    for (qsizetype p = 0; p < typed.size(); ++p) {
        keystate::pollTextPass(p);
        if (!isSuperscriptChar(typed[p]) || inText[size_t(p)])
            continue;
        qsizetype end = p;
        bool digits = false, marks = false;
        for (; end < typed.size() && isSuperscriptChar(typed[end]); ++end) {
            digits = digits || superscriptDigit(typed[end]) >= 0;
            marks = marks || isSuperscriptMark(typed[end]);
        }
        // A whole exponent behind an operand with nothing that continues a number or a name
        // after it; anything else is what the dead key ^ typed in place of "^".
        const QChar next = end < typed.size() ? typed[end] : QChar();
        const bool continued = end < typed.size() && (isDigitOrMark(next) ||
                                                      isIdentifierChar(next) ||
                                                      next == QLatin1Char('('));
        if (marks || !digits || continued || !followsOperand(typed, p)) {
            found.begin = p;
            found.end = end;
            for (qsizetype k = p; k < end; ++k)
                found.plain += plainOfSuperscript(typed[k]);
            return found;
        }
        p = end - 1;
    }
    return found;
}

QString tabsAsBlanks(QString text)
{
    const auto operandEnd = [](QChar c) {
        return isIdentifierChar(c) || isDigitOrMark(c) || c == QLatin1Char(')');
    };
    const auto operandStart = [](QChar c) {
        return isIdentifierChar(c) || isDigitOrMark(c) || c == QLatin1Char('(');
    };
    for (qsizetype p = 0; p < text.size();) {
        if (text[p] != QLatin1Char('\t') && !isGroupBlank(text[p])) {
            ++p;
            continue;
        }
        qsizetype end = p;
        bool tab = false;
        for (; end < text.size() && (text[end] == QLatin1Char('\t') || isGroupBlank(text[end])); ++end)
            tab = tab || text[end] == QLatin1Char('\t');
        // Between two operands a tab parts the cells of a row copied from a table.
        const bool cells = p > 0 && end < text.size() && operandEnd(text[p - 1]) &&
                           operandStart(text[end]);
        if (tab && !cells)
            for (qsizetype k = p; k < end; ++k)
                if (text[k] == QLatin1Char('\t'))
                    text[k] = QLatin1Char(' ');
        p = end;
    }
    return text;
}

bool isPastedExponentOne(const QString& typed, qsizetype p)
{
    if (p >= typed.size() || typed[p] != QChar(0x00B9))
        return false;
    qsizetype start = p;
    while (start > 0 && (superscriptDigit(typed[start - 1]) >= 0))
        --start;
    if (start > 0 && isSuperscriptSign(typed[start - 1]))
        --start;
    qsizetype end = p + 1;
    while (end < typed.size() && superscriptDigit(typed[end]) >= 0)
        ++end;
    return readsAsExponent(typed, start, end);
}

QString releaseTextArguments(QString text)
{
    for (QChar& c : text)
        if (isHeld(c))
            c = QChar(char16_t(c.unicode() - kHeldBase));
    return text;
}

QString normalizeFormula(const QString& text, bool joinExponent)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("0");
    std::vector<bool> inText;
    QString s = tabsAsBlanks(holdTextArguments(text, &inText));
    if (hasSuperscript(s))
        s = writePastedExponents(s, inText);
    // The minus sign of typeset text is the minus it looks like, also in a run of signs.
    s.replace(QChar(0x2212), QLatin1Char('-'));
    s = collapseSigns(std::move(s));
    decimalCommasToPoints(s);
    s.replace(QChar(0x00B7), QLatin1Char('*'));
    static const QString leadingOperators = QStringLiteral("*/\\%^!?&|\u00B0");
    qsizetype first = 0; // blanks before a leading operator change nothing
    while (first < s.size() && s[first] == QLatin1Char(' '))
        ++first;
    if (first < s.size() && leadingOperators.contains(s[first]))
        s.remove(first, 1);
    if (joinExponent)
        s = joinExponents(s);
    return insertImplicitProducts(s);
}

QString typedText(QString text)
{
    text = releaseTextArguments(std::move(text));
    for (qsizetype p = 0; p < text.size(); ++p) {
        if (text[p] == OperatorText::capitalExponent[0])
            text[p] = QLatin1Char('E');
        else if (text[p] == OperatorText::exponent[0] && isExponentPlace(text, p))
            text[p] = QLatin1Char('e');
    }
    return text;
}

QString typedTerm(const QString& term)
{
    QString text = typedText(term);
    for (qsizetype p = text.size() - 1; p >= 0; --p) {
        const QChar c = text[p];
        if (c == OperatorText::greaterEqual[0] || c == OperatorText::lessEqual[0] ||
            c == OperatorText::exclusiveOr[0])
            text.replace(p, 1, typedOperator(c));
    }
    return text;
}

bool checkBrackets(const QString& formula, QString& msg, QString* missingBracket)
{
    if (missingBracket)
        missingBracket->clear();
    const auto open = formula.count(QLatin1Char('(')), close = formula.count(QLatin1Char(')'));
    const auto openSq = formula.count(QLatin1Char('[')), closeSq = formula.count(QLatin1Char(']'));
    // A ")" before its "(" counts as a missing "(" even where the counts agree: ")+(".
    qsizetype depth = 0;
    for (const QChar c : formula) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            break;
    }
    if (open != close || openSq != closeSq || depth < 0) {
        QString missing;
        if (open > close && depth >= 0)
            missing = QStringLiteral(")");
        else if (open < close || depth < 0)
            missing = QStringLiteral("(");
        else
            missing = openSq > closeSq ? QStringLiteral("]") : QStringLiteral("[");
        msg = engineText(3932, {missing});
        if (missingBracket)
            *missingBracket = missing;
        return false;
    }
    const QStringList pieces = formula.split(QLatin1Char('^'));
    for (qsizetype k = 1; k < pieces.size(); ++k) {
        const QString piece = pieces[k].trimmed();
        if (piece.startsWith(QLatin1Char('-')) || piece.startsWith(QLatin1Char('+'))) {
            if (piece.size() < 2 || !isAsciiDigit(piece[1])) {
                msg = engineText(3933);
                return false;
            }
        }
    }
    return true;
}

QString getBracketArgs(const QString& text, int start, QChar openChar, QChar closeChar,
                       QString& pieces, int mode)
{
    pieces.clear();
    int depth = 0;
    const qsizetype first = qMax(start, 0);
    qsizetype argStart = first;
    for (qsizetype p = argStart; p < text.size(); ++p) {
        const QChar c = text[p];
        if (c == openChar) {
            ++depth;
        } else if (c == closeChar) {
            if (depth == 0) {
                pieces += text.mid(argStart, p - argStart);
                return text.mid(first, p - first);
            }
            --depth;
        } else if (c == QLatin1Char(';') && depth == 0) {
            pieces += text.mid(argStart, p - argStart) + fieldSep;
            argStart = p + 1;
        }
    }
    if (mode == 2)
        pieces += text.mid(argStart);
    return QString();
}

} // namespace modParser
