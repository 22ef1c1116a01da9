#include "platform/core/decimaldigits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The 15 significant digits of x as the fixed-precision form of to_chars rounds the exact value.
std::string fifteenDigits(double x)
{
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    const int exponent = std::atoi(text.c_str() + e + 1);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return (std::signbit(x) ? "-" : "") + digits + "e" + std::to_string(exponent);
}

std::string shown(const rt::detail::DecimalDigits& d)
{
    return (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.pointPos - 1);
}

// The digits agree with the exact rounding for the values whose shortest text is a half behind
// the 15th digit, carries through nines, sits at the ends of the range, and for many others.
TEST(DecimalDigits, FifteenDigitsAsTheExactValueRounds)
{
    std::vector<double> values = {
        0.1, 0.125, 2.675, 1.005, 1e15 + 5, 1e15 + 15, 1000000000000005.0, 9007199254740993.0,
        0.30000000000000004, 9.9999999999999995, 9.99999999999999e22, 999999999999999.5,
        1.0 / 3.0, 2.0 / 3.0, 123456789.12345678, 5e-324, 2.2250738585072014e-308,
        std::numeric_limits<double>::max(), 1e-7, 4.35, 1.4999999999999998, 0.5,
        2.2250738585072009e-308, 1e-310, 4.9406564584124654e-322,
    };
    for (int k = -1070; k <= 1023; ++k) { // powers of two, where the gap below is half the gap above
        const double p = std::ldexp(1.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)});
    }
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern, and values of few decimals as typed data has them.
        std::uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
        values.push_back(std::round(unit(random) * 1e6) / 1e3 - 500.0);
        values.push_back(unit(random));
    }
    for (int k = 0; k < 2000; ++k) // 16-digit integers, exact, many ending in 5
        values.push_back(1e15 + double(k) * 5.0);
    for (const double x : values) {
        for (const double v : {x, -x}) {
            if (v == 0.0)
                continue;
            const rt::detail::DecimalDigits d = rt::detail::toDecimalDigits(v);
            ASSERT_EQ(shown(d), fifteenDigits(v)) << v;
        }
    }
    EXPECT_TRUE(rt::detail::toDecimalDigits(0.0).isZero());
}

} // namespace
