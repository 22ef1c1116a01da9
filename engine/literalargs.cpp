#include "engine/literalargs.h"
#include "engine/readingnotes.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/textargs.h"

#include "math/numbertexts.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kNoBinaryText = 3425;
constexpr int kNoOctalText = 3515;
constexpr int kNoHexadecimalText = 3516;
// Past the width: the limit of each base.
constexpr int kHexadecimalWidthText = 3543;
constexpr int kOctalWidthText = 3544;
constexpr int kBinaryWidthText = 3545;

enum class Literal { Binary, Octal, Hexadecimal, Roman, DateOrTime, Date, Text, None };

Literal literalKind(const QString& name)
{
    static const struct {
        const char* name;
        Literal kind;
    } kinds[] = {
        {"bin2num", Literal::Binary},      {"oct2num", Literal::Octal},
        {"hex2num", Literal::Hexadecimal}, {"roman2num", Literal::Roman},
        {"date2num", Literal::DateOrTime}, {"time2num", Literal::DateOrTime},
        {"day", Literal::Date},            {"month", Literal::Date},
        {"year", Literal::Date},           {"weekday", Literal::Date},
        {"len", Literal::Text},            {"lenb", Literal::Text},
        {"cld", Literal::Text},            {"ylabel", Literal::Text},
        {"xlabel", Literal::Text},         {"diagtitle", Literal::Text},
        {"newdiag", Literal::Text},        {"delete", Literal::Text},
        {"identity", Literal::Text},
    };
    for (const auto& k : kinds)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    return Literal::None;
}

// The first occurrence of what at or after from (case ignored) becomes with. Since the argument
// starts at from, that is the argument itself; several arguments joined by the field separator
// occur nowhere and stay.
void replaceFrom(QString& text, qsizetype from, const QString& what, const QString& with)
{
    if (what.isEmpty())
        return;
    const qsizetype at = text.indexOf(what, from, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, what.size(), with);
}

// An "&H" or "&O" literal; nothing when its value does not fit in 32 bits.
std::optional<double> radixLiteral(const QString& prefix, const QString& digits)
{
    try {
        return rt::val(QString(prefix + digits));
    } catch (const checked::ArithmeticError&) {
        return std::nullopt;
    }
}

// A numeral of a base: an optional "-", then digits of the base, blanks between them skipped.
// The digits without the sign, or nothing when any character is no digit of the base (a sign
// or a prefix such as "0x" included).
std::optional<QString> numeralDigits(const QString& typed, int base, bool& negative)
{
    QString digits = typed.trimmed();
    negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        const int value = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : c.unicode() < 128 && c.isLetter() ? c.toUpper().unicode() - 'A' + 10
                                                              : base;
        if (value >= base)
            return std::nullopt;
    }
    return digits;
}

// Whether the digits of the base stay within the width the numeral is read in: 32 bits for
// octal and hexadecimal numerals.
bool withinWidth(const QString& digits, int base)
{
    quint64 value = 0;
    for (const QChar c : digits) {
        value = value * quint64(base) + quint64(QString(c).toInt(nullptr, base));
        if (value > 0xFFFFFFFFull)
            return false;
    }
    return true;
}

// bin2num, oct2num, hex2num: the typed numeral becomes its value; a character that is no digit
// of the base gets a message, and a leading "-" negates the value in every base. A numeral past
// the width of its base, or one with a "-" whose digits already read as a negative number
// (FFFF is -1), gets a message naming the limit.
void convertNumeral(EvalState& state, QString& text, const QString& name, qsizetype argStart,
                    const QString& argText, const QString& typed)
{
    const Literal kind = literalKind(name);
    const int base = kind == Literal::Binary ? 2 : kind == Literal::Octal ? 8 : 16;
    bool negative = false;
    const std::optional<QString> digits = numeralDigits(typed, base, negative);
    if (!digits) {
        const int message = kind == Literal::Binary  ? kNoBinaryText
                            : kind == Literal::Octal ? kNoOctalText
                                                     : kNoHexadecimalText;
        state.evalErrorText =
            engineText(message, {shownFormulaText(name), shownFormulaText(typed.trimmed())});
        return;
    }
    std::optional<double> value;
    if (kind == Literal::Binary) {
        QString binary = *digits;
        // -1: more digits than 31 bits hold
        if (const qint32 v = modMathConversion::bin2num(binary); v >= 0)
            value = v;
    } else if (withinWidth(*digits, base)) {
        value = radixLiteral(kind == Literal::Octal ? QStringLiteral("&O") : QStringLiteral("&H"),
                             *digits);
        if (value && negative && *value < 0)
            value.reset();
    }
    if (!value) {
        const int message = kind == Literal::Binary  ? kBinaryWidthText
                            : kind == Literal::Octal ? kOctalWidthText
                                                     : kHexadecimalWidthText;
        state.evalErrorText =
            engineText(message, {shownFormulaText(name), shownFormulaText(typed.trimmed())});
        return;
    }
    replaceFrom(text, argStart, argText.trimmed(),
                callargs::formulaNumber(negative ? -*value : *value));
}

constexpr int kQuotedDateText = 3837; // a date in quotes

// Text 3953 with the name and the argument, and today's date as the input example.
QString invalidDateText(const QString& name, const QString& arg)
{
    QString text = engineText(3953, {shownFormulaText(name), shownFormulaText(arg)}) +
                   callargs::exampleDate() + QStringLiteral(" \\cf0 ");
    if (const QString reason = readingnotes::slashDateReason(arg); !reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    return text;
}

// A date or time as typed; failing that, with its decimal commas read as points, as a sheet
// written under the decimal comma holds "1,1,2000".
std::optional<double> dateSerial(EvalState& state, const QString& typed)
{
    if (const auto serial = callargs::dateSerialOf(typed)) {
        if (typed.contains(QLatin1Char('/'))) // its day and month may be read the other way
            state.slashDatesRead.append(typed.trimmed());
        return serial;
    }
    if (!typed.contains(QLatin1Char(',')))
        return std::nullopt;
    return callargs::dateSerialOf(QString(typed).replace(QLatin1Char(','), QLatin1Char('.')));
}

// A text written as a date that names no day (31.2.2000, 1.13.2000, also with decimal commas).
bool writtenAsDate(const QString& typed)
{
    return rt::looksLikeDate(typed) ||
           rt::looksLikeDate(QString(typed).replace(QLatin1Char(','), QLatin1Char('.')));
}

} // namespace

void convertDateArgument(EvalState& state, QString& arg, const QString& name)
{
    const QString typed = modParser::typedText(arg);
    if (const auto serial = dateSerial(state, typed)) {
        arg = callargs::formulaNumber(*serial);
        return;
    }
    if (!state.evalErrorText.isEmpty())
        return;
    const QString trimmed = typed.trimmed();
    const QString inner = trimmed.mid(1, trimmed.size() - 2).trimmed();
    const bool quoted = trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) &&
                        trimmed.endsWith(QLatin1Char('"'));
    if (quoted && (dateSerial(state, inner) || writtenAsDate(inner)))
        state.evalErrorText = engineText(kQuotedDateText, {shownFormulaText(trimmed),
                                                           shownFormulaText(name),
                                                           shownFormulaText(inner)});
    else if (writtenAsDate(typed))
        state.evalErrorText = invalidDateText(name, trimmed);
}

bool isLiteralCall(const QString& name)
{
    return literalKind(name) != Literal::None;
}

bool needsLiteralArgument(const QString& name)
{
    switch (literalKind(name)) {
    case Literal::Text: // a size, the name of the matrix to delete
        return name.compare(QLatin1String("identity"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
    default: return true; // the numerals and dates, f2c and c2f
    }
}

void convertLiteralArgument(EvalState& state, QString& text, const QString& name,
                            qsizetype argStart, const QString& argText)
{
    using callargs::formulaNumber;
    // What the user typed: "1e3" is a hexadecimal number or a label, not an exponent.
    const QString typed = modParser::typedText(argText);
    switch (literalKind(name)) {
    case Literal::Binary:
    case Literal::Octal:
    case Literal::Hexadecimal: convertNumeral(state, text, name, argStart, argText, typed); break;
    case Literal::Roman: {
        const auto roman = modMathConversion::roman2num(typed);
        if (!roman.errorText.isEmpty())
            state.evalErrorText = roman.errorText;
        replaceFrom(text, argStart, argText, formulaNumber(roman.value));
        break;
    }
    case Literal::DateOrTime:
        if (const auto serial = dateSerial(state, typed))
            replaceFrom(text, argStart, argText, formulaNumber(*serial));
        else if (callargs::numberOf(typed) || writtenAsDate(typed))
            state.evalErrorText = invalidDateText(name, typed);
        break;
    case Literal::Date:
        if (const auto serial = dateSerial(state, typed))
            replaceFrom(text, argStart, argText, formulaNumber(*serial));
        else if (writtenAsDate(typed))
            state.evalErrorText = invalidDateText(name, typed);
        break;
    case Literal::Text: {
        const QString index = QString::number(callargs::appendToTable(state, typed));
        if (argText.isEmpty())
            text.insert(argStart, index);
        else
            replaceFrom(text, argStart, argText, index);
        break;
    }
    case Literal::None: // f2c, c2f: an ordinary argument
        break;
    }
    state.noteFault(EvalFault::Kind::Function, name); // nothing when no error is set
}
