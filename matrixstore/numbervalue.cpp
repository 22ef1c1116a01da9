/*
 * Reads numbers out of text and variants, leniently for values and strictly for tests. One scanner
 * collects the number at the start of a text in C form; the value path converts that and ignores
 * what follows, while the numeric test also demands that nothing follows. So "12 km" reads as 12
 * but is not numeric. The whole-number readers round the resulting double and throw an overflow
 * when it does not fit an int.
 */
#include "matrixstore/numbervalue.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace matrixvalue {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

// ASCII digits only, unlike QChar::isDigit: the scanner narrows accepted characters to char, which
// would garble other Unicode digits.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Scans the number at the start of text (blanks skipped). Returns the digits in C form
// and sets end to the index after the last character that belongs to the number.
QByteArray scanNumber(const QString& text, qsizetype& end)
{
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    end = 0;
    skip();
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        out += char(text.at(i).unicode());
        ++i;
    }
    bool digits = false;
    auto takeDigits = [&] {
        // Blanks between digits are skipped, so "1 234" gives 1234. The end moves only after a
        // digit, which keeps trailing blanks outside the number.
        for (skip(); i < n && isDigit(text.at(i)); skip()) {
            out += char(text.at(i).unicode());
            ++i;
            digits = true;
            end = i;
        }
    };
    takeDigits();
    if (i < n && text.at(i) == QLatin1Char('.')) {
        out += '.';
        ++i;
        // A mark after digits belongs to the number ("5." ends at 2); one without digits before it
        // counts only once a digit follows, as in ".5".
        if (digits)
            end = i;
        takeDigits();
    }
    if (!digits)
        return {};
    skip();
    if (i < n && QStringLiteral("eEdD").contains(text.at(i))) {
        // The exponent is collected apart and joined only when it has a digit: "2e+" yields "2"
        // with the end still at 1. A "d" is written as "e", which from_chars understands.
        QByteArray exponent("e");
        qsizetype j = i + 1;
        while (j < n && isBlank(text.at(j)))
            ++j;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent += char(text.at(j++).unicode());
        bool expDigits = false;
        for (;;) {
            while (j < n && isBlank(text.at(j)))
                ++j;
            if (j >= n || !isDigit(text.at(j)))
                break;
            exponent += char(text.at(j++).unicode());
            expDigits = true;
            end = j;
        }
        if (expDigits)
            out += exponent;
    }
    return out;
}


// "&H"/"&O" and the digits of that base, nothing else but blanks.
bool isRadixLiteral(const QString& trimmed)
{
    // The caller has trimmed the text, so a third character is never a blank and at least one
    // digit must follow the prefix.
    if (trimmed.size() < 3 || trimmed.at(0) != QLatin1Char('&'))
        return false;
    const QChar kind = trimmed.at(1).toUpper();
    if (kind != QLatin1Char('H') && kind != QLatin1Char('O'))
        return false;
    for (qsizetype i = 2; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i).toUpper();
        const bool ok = kind == QLatin1Char('H')
                            ? isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                            : c >= QLatin1Char('0') && c <= QLatin1Char('7');
        if (!ok && !isBlank(c))
            return false;
    }
    return true;
}

}  // namespace

double readNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('&')))
        return rt::val(trimmed);
    qsizetype end = 0;
    const QByteArray digits = scanNumber(text, end);
    if (digits.isEmpty())
        return 0.0;
    // from_chars reads independently of the C locale; it takes no "+".
    const char* first = digits.constData() + (digits.front() == '+' ? 1 : 0);
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(first, digits.constData() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double is an overflow; below it is 0.
        if (digits.contains("e-"))
            return 0.0;
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
    }
    return v;
}

double readNumber(const QVariant& value)
{
    // Other types go through their text, so an invalid variant, whose text is empty, gives 0.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong)
        return value.toDouble();
    return readNumber(value.toString());
}

bool isNumeric(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (isRadixLiteral(trimmed))
        return true;
    qsizetype end = 0;
    return !scanNumber(trimmed, end).isEmpty() && end == trimmed.size();
}

int toWholeNumber(double value)
{
    const double r = std::nearbyint(value);  // default rounding: half to even
    // Written as a negated range test so that NaN, which fails both comparisons, throws too. The
    // check follows the rounding: 2147483647.4 still fits, 2147483647.5 rounds up and throws.
    if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
    return int(r);
}

int readWholeNumber(const QString& text)
{
    return toWholeNumber(readNumber(text));
}

int readWholeNumber(const QVariant& value)
{
    return toWholeNumber(readNumber(value));
}

}  // namespace matrixvalue
