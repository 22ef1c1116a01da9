/*
 * Reads, writes and rounds numbers in the manner of Basic, and supplies its random numbers. Text
 * is first reduced to a plain ASCII number, by val() leniently and by parseLocaleNumber() strictly
 * for isNumeric() and cdbl(), and both then end in readPlainNumber() or, for "&H" and "&O", in
 * radixValue(). In the other direction cstr() lays out the decimal digits and str() builds on it.
 * Values out of range leave as ArithmeticError, which isNumeric() turns into false. The locale and
 * the random generator are single objects shared by the whole process.
 */
#include "platform/core/runtime.h"

#include "platform/core/checked.h"
#include "platform/core/decimaldigits.h"

#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace rt {

using checked::ArithmeticError;

namespace {

QLocale& installedLocale()
{
    static QLocale loc = QLocale::system();
    return loc;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(QChar c, int base)
{
    int v = -1;
    if (isAsciiDigit(c))
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    // The base decides last: "8" is a digit for base 16 but gives -1 for base 8.
    return v < base ? v : -1;
}

// A "&H" / "&O" literal's digits: up to FFFF as a signed 16-bit value, then signed 32-bit.
double radixValue(const QString& digits, int base)
{
    // The digits must have been checked by the caller; none at all give 0.
    quint64 value = 0;
    for (const QChar c : digits) {
        value = value * quint64(base) + quint64(digitValue(c, base));
        // Tested after each digit, so the 64-bit value cannot wrap however long the text is.
        if (value > 0xFFFFFFFFull)
            throw ArithmeticError(ArithmeticError::Kind::Overflow);
    }
    // FFFF gives -1 and 8000 gives -32768, while 10000 is already past 16 bits and gives 65536.
    // FFFFFFFF is -1 again.
    if (value <= 0xFFFF)
        return double(qint16(quint16(value)));
    return double(qint32(quint32(value)));
}

// Reads a number already reduced to ASCII: [-]digits[.digits][e[+-]digits]. Beyond the range
// of a double it throws Overflow; below it gives 0.
double readPlainNumber(const std::string& text)
{
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: decide by the decimal magnitude.
        const size_t e = text.find('e');
        const std::string mantissa = text.substr(0, e);
        const size_t point = std::min(mantissa.find('.'), mantissa.size());
        const size_t first = mantissa.find_first_of("123456789");
        // Counts the places of the first nonzero digit relative to the point: "12.5e400" gives 2 +
        // 400, an overflow; "0.005e-400" gives -2 - 400 and so 0.
        long magnitude = first < point ? long(point - first) : -long(first - point - 1);
        if (e != std::string::npos)
            magnitude += std::strtol(text.c_str() + e + 1, nullptr, 10);
        if (magnitude > 0)
            throw ArithmeticError(ArithmeticError::Kind::Overflow);
        return 0.0;
    }
    return value;
}

// Appends an exponent's digits, capped so that the text stays short; the cap lies far beyond
// the range of a double either way.
void appendExponentDigits(std::string& out, const QString& digits)
{
    QString d = digits;
    // Leading zeros go first, so that "00000012" is 12 and does not run into the cap.
    while (d.size() > 1 && d.startsWith(u'0'))
        d.remove(0, 1);
    out += d.size() > 6 ? std::string("999999") : d.toStdString();
}

struct ParsedNumber {
    bool valid = false;
    double value = 0.0;
};

// The whole text must be a number: anything left over makes it invalid, where val() would just
// stop reading.
ParsedNumber parseLocaleNumber(QStringView text, QChar decimalSep)
{
    const QString t = text.trimmed().toString();
    if (t.isEmpty())
        return {};
    if (t.size() > 2 && t[0] == u'&') {
        const QChar kind = t[1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base == 0)
            return {};
        const QString digits = t.mid(2);
        for (const QChar c : digits)
            if (digitValue(c, base) < 0)
                return {};
        return {true, radixValue(digits, base)};
    }
    const QChar groupSep = decimalSep == u',' ? u'.' : u',';
    std::string plain;
    qsizetype i = 0;
    if (t[i] == u'+' || t[i] == u'-')
        plain += char(t[i++].unicode());
    bool anyDigit = false;
    bool fraction = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isAsciiDigit(c)) {
            plain += char(c.unicode());
            anyDigit = true;
        } else if (c == decimalSep && !fraction) {
            plain += '.';
            fraction = true;
        } else if (c == groupSep && !fraction && anyDigit && i + 1 < t.size()
                   && isAsciiDigit(t[i + 1])) {
            // A group separator is dropped only between digits and before the decimal mark; the
            // size of the groups is not checked. With a decimal comma "1.234,5" becomes 1234.5,
            // but "1..2" is refused.
            continue;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return {};
    if (i < t.size()) {
        const QChar e = t[i].toLower();
        // "d" marks an exponent as "e" does: "1d3" is 1000.
        if (e != u'e' && e != u'd')
            return {};
        plain += 'e';
        if (++i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            plain += char(t[i++].unicode());
        const QString digits = t.mid(i);
        if (digits.isEmpty())
            return {};
        for (const QChar c : digits)
            if (!isAsciiDigit(c))
                return {};
        appendExponentDigits(plain, digits);
    }
    // std::from_chars takes a leading minus but no plus.
    if (plain[0] == '+')
        plain.erase(0, 1);
    return {true, readPlainNumber(plain)};
}

double roundHalfEven(double x)
{
    const double r = std::floor(x);
    const double diff = x - r;
    // At an exact half the even neighbour wins: 2.5 gives 2 and 3.5 gives 4. The floor of -2.5 is
    // -3, which is odd, so the result is -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0))
        return r + 1.0;
    return r;
}

} // namespace

const QLocale& locale()
{
    return installedLocale();
}

void setLocale(const QLocale& loc)
{
    installedLocale() = loc;
}

QChar decimalSeparator()
{
    return locale().decimalPoint() == u"," ? u',' : u'.';
}

double val(QStringView text)
{
    QString t;
    t.reserve(text.size());
    // Blanks vanish wherever they stand, so "1 2 3" reads as 123.
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            t += c;
    if (t.size() >= 2 && t[0] == u'&') {
        const QChar kind = t[1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base == 0)
            return 0.0;
        qsizetype end = 2;
        // Reading ends at the first character that is no digit of the base: "&O18" is 1, and "&H"
        // alone is 0.
        while (end < t.size() && digitValue(t[end], base) >= 0)
            ++end;
        return radixValue(t.mid(2, end - 2), base);
    }
    std::string plain;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        plain += t[i++] == u'-' ? "-" : "";
    bool anyDigit = false;
    bool fraction = false;
    for (; i < t.size(); ++i) {
        if (isAsciiDigit(t[i])) {
            plain += char(t[i].unicode());
            anyDigit = true;
        } else if (t[i] == u'.' && !fraction) {
            plain += '.';
            fraction = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (i < t.size() && QStringLiteral("eEdD").contains(t[i])) {
        // Built apart and added only once a digit follows, so "5e+" still reads as 5.
        std::string exponent = "e";
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            exponent += char(t[i++].unicode());
        const qsizetype start = i;
        while (i < t.size() && isAsciiDigit(t[i]))
            ++i;
        if (i > start) {
            appendExponentDigits(exponent, t.mid(start, i - start));
            plain += exponent;
        }
    }
    return readPlainNumber(plain);
}

bool isNumeric(QStringView text, QChar decimalSep)
{
    // A number too large for its type is not numeric here, while one too small for a double is,
    // since it reads as 0.
    try {
        return parseLocaleNumber(text, decimalSep).valid;
    } catch (const ArithmeticError&) {
        return false;
    }
}

double cdbl(QStringView text, QChar decimalSep)
{
    const ParsedNumber n = parseLocaleNumber(text, decimalSep);
    if (!n.valid)
        throw ArithmeticError(ArithmeticError::Kind::TypeMismatch);
    return n.value;
}

QString cstr(double x, QChar decimalSep)
{
    if (!std::isfinite(x))
        return QString::fromLatin1(detail::nonFiniteText(x));
    const detail::DecimalDigits d = detail::toDecimalDigits(x);
    // Leaves before the sign is looked at, so a zero never shows a minus.
    if (d.isZero())
        return QStringLiteral("0");
    const QString digits = QString::fromStdString(d.digits);
    const int exponent = d.pointPos - 1;
    QString out = d.negative ? QStringLiteral("-") : QString();
    // Plain notation covers exponents -4 to 14: 0.0001 stays as it is, 0.00001 becomes "1E-05" and
    // 1E+15 keeps its exponent.
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += decimalSep + digits.mid(1);
        out += exponent < 0 ? u"E-" : u"E+";
        out += QString::number(std::abs(exponent)).rightJustified(2, u'0');
    } else if (d.pointPos <= 0) {
        // pointPos counts the digits before the decimal mark; at -3 the digit "1" gets three zeros
        // and reads 0.0001.
        out += u'0' + QString(decimalSep) + QString(-d.pointPos, u'0') + digits;
    } else if (digits.size() <= d.pointPos) {
        // Zeros fill the places up to the decimal mark: digits "12" with pointPos 3 give "120".
        out += digits + QString(d.pointPos - digits.size(), u'0');
    } else {
        out += digits.left(d.pointPos) + decimalSep + digits.mid(d.pointPos);
    }
    return out;
}

QString str(double x)
{
    // The point is fixed whatever the locale, as val() reads no other decimal mark. The sign's
    // place is kept as a blank for numbers without a minus.
    const QString text = cstr(x, u'.');
    return text.startsWith(u'-') ? text : u' ' + text;
}

qint16 cint(double x)
{
    const double r = roundHalfEven(x);
    // Written as a negated range test so that NaN fails it too. The rounded value counts: 32767.5
    // becomes 32768 and overflows, while -32768.5 becomes -32768 and passes.
    if (!(r >= -32768.0 && r <= 32767.0))
        throw ArithmeticError(ArithmeticError::Kind::Overflow);
    return qint16(r);
}

qint32 clng(double x)
{
    const double r = roundHalfEven(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw ArithmeticError(ArithmeticError::Kind::Overflow);
    return qint32(r);
}

double roundTo(double x, int digits)
{
    if (digits < 0)
        throw ArithmeticError(ArithmeticError::Kind::InvalidArgument);
    // A whole number rounds to itself, whatever its size.
    if (checked::finite(x) == std::trunc(x)) return x + 0.0;
    // Rounded once, in decimal, from the 15 significant digits a result line shows: 4.5*1.19
    // shows 5.355 and is a half. A place beyond the 15th digit rounds the digits x holds.
    constexpr int kShownDigits = 15;
    const detail::DecimalDigits shown = detail::toDecimalDigits(x);
    // The sum is 64-bit because digits may be near the top of int. With 5.355 and two digits it is
    // 1 + 2, so the shown digits are used and the tie goes to 5.36; 123.456 with twelve digits
    // reaches 15 and takes the shortest digits.
    detail::DecimalDigits d = shown.pointPos + std::int64_t(digits) < kShownDigits
                                  ? shown
                                  : detail::toShortestDecimalDigits(x);
    detail::roundDigits(d, digits, detail::Tie::ToEven);
    return detail::toDouble(d);
}

// Cuts toward zero, so -2.5 gives -2, where intPart() goes down to -3.
double fix(double x)
{
    return std::trunc(x);
}

double intPart(double x)
{
    return std::floor(x);
}

namespace {

struct RandomState {
    std::mt19937 engine;
    bool seeded = false;
};

RandomState& randomState()
{
    static RandomState state;
    return state;
}

} // namespace

float rnd()
{
    RandomState& s = randomState();
    // Without an earlier randomize() the first call takes a seed from the system, so each run
    // differs.
    if (!s.seeded)
        randomize(QRandomGenerator::system()->generate());
    // 24 random bits give every float step of [0, 1) and never 1.
    return float(s.engine() >> 8) * (1.0f / 16777216.0f);
}

void randomize(quint32 seed)
{
    RandomState& s = randomState();
    s.engine.seed(seed);
    // Keeps rnd() from replacing this seed; the same seed repeats the same sequence.
    s.seeded = true;
}

} // namespace rt
