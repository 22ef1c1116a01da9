#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <numbers>

using checked::ArithmeticError;
using Kind = checked::ArithmeticError::Kind;

namespace {

std::optional<Kind> failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ArithmeticError& e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(Checked, RealHelpersFailInsteadOfInfOrNaN)
{
    const struct {
        const char* what;
        std::function<void()> call;
        Kind kind;
    } cases[] = {
        {"1/0", [] { checked::divide(1, 0); }, Kind::DivisionByZero},
        {"-1/0", [] { checked::divide(-1, 0); }, Kind::DivisionByZero},
        {"0/0", [] { checked::divide(0, 0); }, Kind::Overflow},
        {"1e308/1e-10", [] { checked::divide(1e308, 1e-10); }, Kind::Overflow},
        {"exp(710)", [] { checked::exp(710); }, Kind::Overflow},
        {"log(0)", [] { checked::log(0); }, Kind::InvalidArgument},
        {"log(-1)", [] { checked::log(-1); }, Kind::InvalidArgument},
        {"sqrt(-1)", [] { checked::sqrt(-1); }, Kind::InvalidArgument},
        {"(-8)^(1/3)", [] { checked::pow(-8, 1.0 / 3); }, Kind::InvalidArgument},
        {"0^-1", [] { checked::pow(0, -1); }, Kind::DivisionByZero},
        {"10^400", [] { checked::pow(10, 400); }, Kind::Overflow},
        {"asin(1.5)", [] { checked::asin(1.5); }, Kind::InvalidArgument},
        {"acos(-1.0001)", [] { checked::acos(-1.0001); }, Kind::InvalidArgument},
        {"finite(NaN)", [] { checked::finite(NAN); }, Kind::Overflow},
        {"finite(-inf)", [] { checked::finite(-INFINITY); }, Kind::Overflow},
        {"sqrt(NaN)", [] { checked::sqrt(NAN); }, Kind::Overflow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.call), c.kind) << c.what;

    EXPECT_EQ(checked::divide(6, 3), 2);
    EXPECT_EQ(checked::exp(-1000), 0);
    EXPECT_EQ(checked::pow(-8, 3), -512);
    EXPECT_EQ(checked::pow(0, 0), 1);
    EXPECT_EQ(checked::acos(1), 0);
    EXPECT_EQ(checked::acos(-1), std::numbers::pi);
    EXPECT_DOUBLE_EQ(checked::asin(1), std::numbers::pi / 2);
}

TEST(Checked, ComplexDivision)
{
    using C = std::complex<double>;
    const C q = checked::divide(C(1, 1), C(1, -1));
    EXPECT_NEAR(q.real(), 0, 1e-15);
    EXPECT_NEAR(q.imag(), 1, 1e-15);
    // Scaling keeps large divisors finite.
    const C big = checked::divide(C(3, 4), C(1e300, 1e300));
    EXPECT_NEAR(big.real() * 1e300, 3.5, 1e-12);
    EXPECT_NEAR(big.imag() * 1e300, 0.5, 1e-12);
    // Steps beyond the range, the quotient within it.
    EXPECT_EQ(checked::divide(C(1e308, 1e308), C(2, 2)), C(5e307, 0));
    EXPECT_EQ(checked::divide(C(1, 1), C(1e308, 1e308)), C(1.0 / 1e308, 0));
    EXPECT_EQ(failureOf([] { checked::divide(C(1, 1), C(0, 0)); }), Kind::DivisionByZero);
    EXPECT_EQ(failureOf([] { checked::divide(C(0, 0), C(0, 0)); }), Kind::Overflow);
    EXPECT_EQ(failureOf([] { checked::divide(C(1e308, 1e308), C(1e-308, 0)); }), Kind::Overflow);

    // No quotient where an operand part is infinite or NaN, whatever the other parts, nor for a
    // zero divisor of either sign.
    const double others[] = {0.0, -0.0, 1.5, -1e308};
    for (const double bad : {INFINITY, -INFINITY, NAN})
        for (int part = 0; part < 4; ++part)
            for (int k = 0; k < 64; ++k) {
                double v[4];
                for (int j = 0, digits = k; j < 4; ++j)
                    v[j] = j == part ? bad : others[std::exchange(digits, digits / 4) % 4];
                C q;
                EXPECT_FALSE(checked::quotient({v[0], v[1]}, {v[2], v[3]}, q))
                    << v[0] << " " << v[1] << " / " << v[2] << " " << v[3];
            }
    for (const C a : {C(0, 0), C(1, -2), C(-0.0, 3)})
        for (const C zero : {C(0, 0), C(-0.0, 0), C(0, -0.0), C(-0.0, -0.0)}) {
            C q;
            EXPECT_FALSE(checked::quotient(a, zero, q)) << a << " / " << zero;
        }
}

TEST(Checked, TextNumbers)
{
    const struct {
        Kind kind;
        int id;
    } cases[] = {{Kind::DivisionByZero, 3450}, {Kind::Overflow, 3451},
                 {Kind::InvalidArgument, 3452}, {Kind::SubscriptOutOfRange, 3453},
                 {Kind::TypeMismatch, 3454},   {Kind::OutOfMemory, 3455}};
    for (const auto& c : cases) {
        const ArithmeticError e(c.kind);
        EXPECT_EQ(e.textId(), c.id);
        EXPECT_STRNE(e.what(), "");
    }
}
