/*
 * Converts whole numbers to and from Roman numerals and signed binary text, and splits a packed
 * colour into its bytes. The functions share no state and can be called in any order. The Roman
 * conversions and the number-to-binary one return a value paired with an error text, empty on
 * success, while the binary reader signals failure through its number alone.
 */
#include "math/numbertexts.h"

#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <array>
#include <limits>

namespace modMathConversion {

namespace {

int romanDigitValue(QChar c)
{
    switch (c.unicode()) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
    }
}

QString romanInvalidText()
{
    return ComBas::resText(3368);
}

}  // namespace

TextResult num2roman(int n)
{
    if (n < 1 || n > 3999)
        return {QString(), ComBas::resText(3367)};

    // One, five and ten signs of units, tens, hundreds and thousands.
    static const std::array<const char*, 4> kSigns{"IVX", "XLC", "CDM", "M"};
    // Each digit's pattern picks from its place's signs: 1, 5 and T (ten). 1994 gives IV, then XC,
    // CM and M, each put in front: MCMXCIV. The limit of 3999 keeps the thousands digit at 3 or
    // less, so only the first sign of "M" is read.
    static const std::array<const char*, 10> kPatterns{
        "", "1", "11", "111", "15", "5", "51", "511", "5111", "1T"};
    QString text;
    for (int place = 0; n > 0; ++place, n /= 10) {
        const char* signs = kSigns[std::size_t(place)];
        QString group;
        for (const char* p = kPatterns[std::size_t(n % 10)]; *p; ++p)
            group += QLatin1Char(*p == '1' ? signs[0] : *p == '5' ? signs[1] : signs[2]);
        text.prepend(group);
    }
    return {text, QString()};
}

NumberResult roman2num(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper.isEmpty())
        return {0, romanInvalidText()};
    std::vector<int> values;
    values.reserve(std::size_t(upper.size()));
    for (QChar c : upper) {
        const int v = romanDigitValue(c);
        if (v == 0)
            return {0, romanInvalidText()};
        values.push_back(v);
    }
    // Every run of smaller digits is subtracted from the next larger digit.
    constexpr int kMax = std::numeric_limits<qint16>::max();
    int sum = 0;
    int pending = 0;
    // The last digit has no successor and is added after the loop. XIX: 10 is added, 1 waits in
    // pending, then 10 + 10 - 1 = 19.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        if (values[i] >= values[i + 1]) {
            sum = sum + values[i] - pending;
            pending = 0;
        } else {
            pending += values[i];
        }
        // Checking at each step also keeps long input from overflowing int.
        if (sum > kMax || pending > kMax)
            return {0, romanInvalidText()};
    }
    const int result = sum + values.back() - pending;
    if (result > kMax)
        return {0, romanInvalidText()};
    return {result, QString()};
}

// Trims the caller's string in place. Returns 0 for non-numeric text, -1 for a non-digit character
// or a value beyond 32 bits.
std::int32_t bin2num(QString& text)
{
    text = text.trimmed();
    const int sign = text.startsWith(QLatin1Char('-')) ? -1 : 1;
    QString digits = text;
    digits.remove(QLatin1Char('-'));
    if (!rt::isNumeric(digits))
        return 0;
    qint64 sum = 0;
    qint64 weight = 1;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        sum += (c.unicode() - '0') * weight;
        if (sum > std::numeric_limits<std::int32_t>::max())
            return -1;
        // The weight grows only if another digit follows, so 31 digits pass and a 32nd fails, even
        // a leading zero.
        if (i > 0) {
            weight *= 2;
            if (weight > std::numeric_limits<std::int32_t>::max())
                return -1;
        }
    }
    return std::int32_t(sign * sum);
}

TextResult num2bin(double x)
{
    const double magnitude = std::abs(x);
    // Bits are tested against a 32-bit integer; 2^31 leaves that range.
    constexpr double kLimit = 1073741824.0;  // 2^30
    if (magnitude > kLimit) {
        const QString error =
            ComBas::resText(3960) + ComBas::resText(3961, ComBas::messageNumber(x));
        return {QString(), error};
    }
    const qint64 n = rt::clng(magnitude);
    QString text;
    for (int i = 0;; ++i) {
        const qint64 bit = qint64(1) << i;
        text.prepend((n & bit) ? QLatin1Char('1') : QLatin1Char('0'));
        // Stops at the first power of two not below the magnitude: 5 gives 0101, whose spare zero
        // is cut below, while 4 gives 100.
        if (!(double(bit) < magnitude))
            break;
    }
    if (text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    if (x < 0 && !text.isEmpty())
        text.prepend(QLatin1Char('-'));
    return {text, QString()};
}

RGBParts splitRGB(std::int32_t colour)
{
    // Unsigned, so that a negative colour shifts in zeros; the top byte is dropped.
    const auto bits = std::uint32_t(colour);
    return {std::int32_t(bits & 0xFF), std::int32_t((bits >> 8) & 0xFF),
            std::int32_t((bits >> 16) & 0xFF)};
}

}  // namespace modMathConversion
