#include "platform/core/decimaldigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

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

// x in the scientific form of to_chars (with the given precision, or the shortest text that
// reads back as x).
DecimalDigits fromScientific(double x, const int* precision)
{
    DecimalDigits d;
    d.negative = std::signbit(x) && x != 0.0;
    if (x == 0.0 || !std::isfinite(x))
        return d;
    // Read in place: the cells of a large matrix come through here one by one.
    char buf[64];
    const auto res = precision
                         ? std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x),
                                         std::chars_format::scientific, *precision)
                         : std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x),
                                         std::chars_format::scientific);
    *res.ptr = '\0';
    const char* e = std::find(buf, res.ptr, 'e');
    d.digits.assign(buf, 1);
    if (e - buf > 2)
        d.digits.append(buf + 2, size_t(e - (buf + 2)));
    d.pointPos = std::atoi(e + 1) + 1;
    stripTrailingZeros(d);
    return d;
}

} // namespace

DecimalDigits toDecimalDigits(double x)
{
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
