#include "worksheet/faultplace.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/formitem.h"
#include "engine/modparser.h"

#include <algorithm>

namespace {

using Kind = EvalFault::Kind;

// Operators that need an operand on both sides; "+" and "-" may stand as signs.
const QString kBinaryOnly = QStringLiteral("*/\\%^&|<>=\u00B7");
const QString kOperators = QStringLiteral("+-*/\\%^&|<>=\u00B7");

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == u'.' || c == u',';
}

// The formula of a typed statement (behind ":=", before "_$") and the searches in it. Text
// arguments (file names, labels) are never taken for formula pieces.
class TypedFormula {
public:
    explicit TypedFormula(const QString& statement)
        : text(statement), held(modParser::holdTextArguments(statement))
    {
        const qsizetype assign = text.indexOf(u":=");
        from = assign < 0 ? 0 : assign + 2;
        const qsizetype locals = text.indexOf(u"_$", 1);
        to = locals < from ? text.size() : locals;
        while (from < to && text[from].isSpace())
            ++from;
        while (to > from && text[to - 1].isSpace())
            --to;
    }

    std::optional<FaultPlace> locate(const EvalFault& fault) const
    {
        switch (fault.kind) {
        case Kind::MissingBracket:
            return unmatchedBracket(fault.token);
        case Kind::SignedExponent:
            return signedExponent();
        case Kind::MissingOperand:
            return operatorWithoutOperand(fault.token);
        case Kind::Operator:
            return failedOperator(fault.token, fault.operand);
        case Kind::Name:
        case Kind::Function:
            return name(fault.token, fault.kind == Kind::Function);
        }
        return std::nullopt;
    }

private:
    bool inFormula(qsizetype p) const
    {
        return p >= from && p < to && held.size() == text.size() && held[p] == text[p];
    }

    // The first non-blank character at or after p, or to.
    qsizetype nextFilled(qsizetype p) const
    {
        while (p < to && text[p].isSpace())
            ++p;
        return p;
    }

    // The last non-blank character before p, or a null character at the formula's start.
    QChar previousFilled(qsizetype p) const
    {
        while (p > from && text[p - 1].isSpace())
            --p;
        return p > from ? text[p - 1] : QChar();
    }

    std::vector<qsizetype> occurrences(const QString& token) const
    {
        std::vector<qsizetype> found;
        for (qsizetype p = from; p + token.size() <= to; ++p) {
            const bool same =
                QStringView(text).mid(p, token.size()).compare(token, Qt::CaseInsensitive) == 0 ||
                (token == u"*" && text[p] == QChar(0x00B7)); // "·" is typed for "*"
            if (same && inFormula(p))
                found.push_back(p);
        }
        return found;
    }

    // A missing ")" marks the "(" left open last, and the caret goes to the formula's end,
    // where the ")" is missing; a missing "(" marks the first ")" without a partner.
    std::optional<FaultPlace> unmatchedBracket(const QString& missing) const
    {
        const bool round = missing == u"(" || missing == u")";
        const QChar open = round ? u'(' : u'[';
        const QChar close = round ? u')' : u']';
        std::vector<qsizetype> opened;
        for (qsizetype p = from; p < to; ++p) {
            if (!inFormula(p))
                continue;
            if (text[p] == open) {
                opened.push_back(p);
            } else if (text[p] == close) {
                if (opened.empty()) {
                    if (missing[0] == open)
                        return FaultPlace{p, p + 1, p + 1};
                    continue;
                }
                opened.pop_back();
            }
        }
        if (missing[0] == close && !opened.empty())
            return FaultPlace{opened.back(), opened.back() + 1, to};
        return std::nullopt;
    }

    // "2^-x": the "^" with its sign.
    std::optional<FaultPlace> signedExponent() const
    {
        for (const qsizetype p : occurrences(QStringLiteral("^"))) {
            const qsizetype sign = nextFilled(p + 1);
            if (sign < to && (text[sign] == u'-' || text[sign] == u'+') &&
                !(sign + 1 < to && text[sign + 1].isDigit()))
                return FaultPlace{p, sign + 1, sign + 1};
        }
        return std::nullopt;
    }

    // An operator with nothing on one side ("3+*4", "3*", "(*2)"): the caret goes where the
    // operand is missing. A following operator is marked with it.
    std::optional<FaultPlace> operatorWithoutOperand(const QString& op) const
    {
        const std::vector<qsizetype> found = occurrences(op);
        for (const qsizetype p : found) {
            const qsizetype end = p + op.size();
            const qsizetype next = nextFilled(end);
            if (next >= to || text[next] == u')' || text[next] == u']' || text[next] == u';')
                return FaultPlace{p, end, end};
            if (kBinaryOnly.contains(text[next]))
                return FaultPlace{p, next + 1, end};
            const QChar before = previousFilled(p);
            if (kBinaryOnly.contains(op[0]) &&
                (before.isNull() || before == u'(' || before == u'[' || before == u';' ||
                 kOperators.contains(before)))
                return FaultPlace{p, end, p};
        }
        if (found.empty())
            return std::nullopt;
        return FaultPlace{found.front(), found.front() + op.size(), found.front() + op.size()};
    }

    // The operator whose right operand the message names ("7\0"): that operand is marked with
    // it where it is written as a number. An operator written as a letter ("e" of "2e999")
    // stands behind a number.
    std::optional<FaultPlace> failedOperator(const QString& op, const QString& operand) const
    {
        bool ok = false;
        const double value = QString(operand).replace(u',', u'.').toDouble(&ok);
        std::optional<FaultPlace> first;
        for (const qsizetype p : occurrences(op)) {
            if (op[0].isLetter() && !(p > from && isNumberChar(text[p - 1])))
                continue;
            const qsizetype end = p + op.size();
            const qsizetype number = nextFilled(end);
            qsizetype numberEnd = number;
            while (numberEnd < to && isNumberChar(text[numberEnd]))
                ++numberEnd;
            bool typedOk = false;
            const double typed =
                text.mid(number, numberEnd - number).replace(u',', u'.').toDouble(&typedOk);
            if (ok && typedOk && typed == value)
                return FaultPlace{p, numberEnd, numberEnd};
            if (!first)
                first = FaultPlace{p, end, end};
        }
        return first;
    }

    // A name as a whole word; a digit run before it is a number that multiplies it ("2x").
    // A function is preferred where a bracket follows, a name where none follows.
    std::optional<FaultPlace> name(const QString& token, bool function) const
    {
        std::optional<FaultPlace> first;
        // A typed "ª" is refused as the compile's own exponent mark: it stands alone, though it
        // is a letter.
        if (token == OperatorText::exponent) {
            if (const std::vector<qsizetype> found = occurrences(token); !found.empty())
                return FaultPlace{found.front(), found.front() + 1, found.front() + 1};
        }
        for (const qsizetype p : occurrences(token)) {
            const qsizetype end = p + token.size();
            if (end < to && isNameChar(text[end]) && isNameChar(text[end - 1]))
                continue;
            qsizetype wordStart = p;
            while (wordStart > from && isNameChar(text[wordStart - 1]))
                --wordStart;
            bool numberBefore = true;
            for (qsizetype k = wordStart; k < p; ++k)
                numberBefore = numberBefore && isNumberChar(text[k]);
            if (!numberBefore && isNameChar(text[p]))
                continue;
            const qsizetype next = nextFilled(end);
            const bool called = next < to && (text[next] == u'(' || text[next] == u'[');
            const FaultPlace place{p, end, end};
            if (called == function)
                return place;
            if (!first)
                first = place;
        }
        // A mark of the compile typed in a numeral (hex2num(F¬F)) stands in a held argument.
        if (!first && token.size() == 1) {
            const qsizetype at = modParser::firstReservedMark(text.mid(from, to - from));
            if (at >= 0 && text[from + at] == token[0])
                return FaultPlace{from + at, from + at + 1, from + at + 1};
        }
        return first;
    }

    const QString& text;
    const QString held;
    qsizetype from = 0;
    qsizetype to = 0;
};

// Formula text for the message; blanks need no escaping, and an empty piece stays empty. A
// tab is shown as the message about it names it.
QString shown(const QString& piece)
{
    const QString text = QString(piece).replace(QLatin1Char('\t'), QChar(0x21E5));
    const bool blanks = std::all_of(text.begin(), text.end(),
                                    [](QChar c) { return c == QLatin1Char(' '); });
    return blanks ? text : shownTypedText(text);
}

// The message quotes a long statement short: this many characters on each side of the marked
// part, and of a long marked part its start and its end, the rest as "…".
constexpr qsizetype kQuotedAround = 40;

QString cut(QStringView text, bool keepStart, bool keepEnd)
{
    if (text.size() <= 2 * kQuotedAround)
        return text.toString();
    const QString ellipsis(QChar(0x2026));
    const auto start = [&] {
        qsizetype n = kQuotedAround;
        if (text[n - 1].isHighSurrogate())
            --n;
        return text.left(n).toString();
    };
    const auto end = [&] {
        qsizetype n = kQuotedAround;
        if (text[text.size() - n].isLowSurrogate())
            --n;
        return text.right(n).toString();
    };
    if (keepStart && keepEnd)
        return start() + ellipsis + end();
    return keepStart ? start() + ellipsis : ellipsis + end();
}

} // namespace

std::optional<FaultPlace> locateFault(const QString& statement,
                                      const std::vector<EvalFault>& faults)
{
    const TypedFormula formula(statement);
    for (const EvalFault& fault : faults)
        if (const std::optional<FaultPlace> place = formula.locate(fault))
            return place;
    return std::nullopt;
}

QString markedStatement(const QString& statement, const FaultPlace& place)
{
    qsizetype from = 0;
    qsizetype to = statement.size();
    while (from < place.begin && statement[from].isSpace())
        ++from;
    while (to > place.end && statement[to - 1].isSpace())
        --to;
    const QStringView whole(statement);
    return shown(cut(whole.mid(from, place.begin - from), false, true)) +
           QStringLiteral("\\b\\cf2 ") +
           shown(cut(whole.mid(place.begin, place.end - place.begin), true, true)) +
           QStringLiteral("\\cf0\\b0 ") + shown(cut(whole.mid(place.end, to - place.end), true, false));
}
