#include "platform/core/decimaldigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace rt::detail {

namespace {

void stripTrailingZeros(DecimalDigits& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.pointPos = 0;
}

} // namespace

char DecimalDigits::digitAfterPoint(int i) const
{
    const long index = long(pointPos) + i;
    return index >= 0 && index < long(digits.size()) ? digits[size_t(index)] : '0';
}

std::string DecimalDigits::wholeDigits() const
{
    if (pointPos <= 0)
        return {};
    std::string whole = digits.substr(0, size_t(pointPos));
    whole.append(size_t(pointPos) - whole.size(), '0');
    return whole;
}

namespace {

// The digits and exponent of to_chars's scientific form ("d.ddde-05"), read in place: the
// cells of a large matrix come through here one by one.
void readScientific(const char* text, const char* end, DecimalDigits& d)
{
    const char* e = std::find(text, end, 'e');
    d.digits.assign(text, 1);
    if (e - text > 2)
        d.digits.append(text + 2, size_t(e - (text + 2)));
    int exponent = 0;
    const bool negative = e + 1 < end && e[1] == '-';
    for (const char* p = e + 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    d.pointPos = (negative ? -exponent : exponent) + 1;
    stripTrailingZeros(d);
}

// x in the scientific form of to_chars (with the given precision, or the shortest text that
// reads back as x).
DecimalDigits fromScientific(double x, const int* precision)
{
    DecimalDigits d;
    d.negative = std::signbit(x) && x != 0.0;
    if (x == 0.0 || !std::isfinite(x))
        return d;
    char buf[64];
    const auto res = precision
                         ? std::to_chars(buf, buf + sizeof buf, std::fabs(x),
                                         std::chars_format::scientific, *precision)
                         : std::to_chars(buf, buf + sizeof buf, std::fabs(x),
                                         std::chars_format::scientific);
    readScientific(buf, res.ptr, d);
    return d;
}

// x with 15 significant digits through the shortest text, which to_chars makes several times
// faster than a fixed precision. For a normal double (a gap of at most 2^-52 of its value, below
// that of 15 digits) the shortest text of up to 15 digits is x's 15 digits; one of 16 or 17
// digits rounds to them unless its digits behind the 15th are a bare half ("5" or "50"), where
// the exact value decides: then false, as for zero and subnormal values.
bool fifteenDigitsFromShortest(double x, DecimalDigits& d)
{
    if (!std::isnormal(x))
        return false;
    d.negative = std::signbit(x);
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    readScientific(buf, res.ptr, d);
    constexpr size_t kKept = 15;
    if (d.digits.size() <= kKept)
        return true;
    const char next = d.digits[kKept];
    if (next == '5' && d.digits.find_first_not_of('0', kKept + 1) == std::string::npos)
        return false;
    const bool up = next >= '5';
    d.digits.resize(kKept);
    if (up) {
        long i = long(kKept) - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.pointPos;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    stripTrailingZeros(d);
    return true;
}

} // namespace

DecimalDigits toDecimalDigits(double x)
{
    DecimalDigits d;
    if (fifteenDigitsFromShortest(x, d))
        return d;
    constexpr int kFractionDigits = 14; // 15 significant digits
    return fromScientific(x, &kFractionDigits);
}

DecimalDigits toShortestDecimalDigits(double x)
{
    return fromScientific(x, nullptr);
}

void roundDigits(DecimalDigits& d, int fractionDigits, Tie tie)
{
    const long keep = long(d.pointPos) + fractionDigits;
    if (d.isZero() || keep >= long(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        d.pointPos = 0;
        return;
    }
    const char next = d.digits[size_t(keep)];
    bool up = next >= '5';
    if (tie == Tie::ToEven && next == '5' && d.digits.size() == size_t(keep) + 1) {
        const int previous = keep > 0 ? d.digits[size_t(keep) - 1] - '0' : 0;
        up = previous % 2 == 1;
    }
    d.digits.resize(size_t(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    stripTrailingZeros(d);
}

namespace {

constexpr long kShownDigits = 15;

// Every digit of x: a double's decimal expansion ends after at most 767 significant digits.
DecimalDigits exactDigits(double x)
{
    DecimalDigits d;
    d.negative = std::signbit(x);
    char buf[800];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x),
                                   std::chars_format::scientific, 766);
    readScientific(buf, res.ptr, d);
    return d;
}

// x rounded once to `significant` significant digits, or to `places` places after the point.
DecimalDigits roundShown(double x, std::optional<long> significant, int places)
{
    DecimalDigits d = toShortestDecimalDigits(x);
    if (d.isZero())
        return d;
    // Few bits: the shortest digits lie far from the value itself (4.94E-324 is "5E-324").
    if (!std::isnormal(x))
        d = exactDigits(x);
    long kept = significant ? *significant : long(d.pointPos) + places;
    if (long(d.digits.size()) > kShownDigits) {
        kept = std::min(kept, kShownDigits);
        // No tie of fewer digits lies between x and its shortest digits; only where these are
        // one does the binary value decide the side.
        if (kept >= 0 && d.digits[size_t(kept)] == '5'
            && d.digits.find_first_not_of('0', size_t(kept) + 1) == std::string::npos)
            d = exactDigits(x);
    }
    roundDigits(d, int(std::clamp(kept - long(d.pointPos), -100000L, 100000L)), Tie::AwayFromZero);
    return d;
}

} // namespace

DecimalDigits toShownDigits(double x, long significant)
{
    return roundShown(x, significant, 0);
}

DecimalDigits toShownPlaces(double x, int fractionDigits)
{
    return roundShown(x, std::nullopt, fractionDigits);
}

double toDouble(const DecimalDigits& d)
{
    if (d.isZero())
        return 0.0;
    const std::string text =
        "0." + d.digits + "e" + std::to_string(d.pointPos);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return d.negative ? -value : value;
}

const char* nonFiniteText(double x)
{
    if (std::isnan(x))
        return "NaN";
    return x < 0 ? "-Inf" : "Inf";
}

} // namespace rt::detail
