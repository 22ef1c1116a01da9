/*
 * Pins down how the checked arithmetic reports trouble: an ArithmeticError of a definite kind in
 * place of an infinity or NaN. The real helpers run from a table of calls, while complex division
 * is also compared with precise reference quotients and through its non-throwing form, quotient.
 * The last test fixes the text number that belongs to each listed kind.
 */
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <numbers>

using checked::ArithmeticError;
using Kind = checked::ArithmeticError::Kind;

namespace {

// Gives the kind that f throws, or an empty optional when f returns normally; exceptions of other
// types pass through to the test framework.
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
    // A NaN operand or result is expected as Overflow: 0/0 is not DivisionByZero and sqrt(NaN) is
    // not InvalidArgument. InvalidArgument is for finite arguments outside a function's domain,
    // such as log(0).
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
    // Underflow to zero is a valid result, not a failure.
    EXPECT_EQ(checked::exp(-1000), 0);
    // A negative base is refused only with a fractional exponent, as in the table; a whole one
    // works.
    EXPECT_EQ(checked::pow(-8, 3), -512);
    EXPECT_EQ(checked::pow(0, 0), 1);
    EXPECT_EQ(checked::acos(1), 0);
    EXPECT_EQ(checked::acos(-1), std::numbers::pi);
    EXPECT_DOUBLE_EQ(checked::asin(1), std::numbers::pi / 2);
}

TEST(Checked, ComplexDivision)
{
    using C = std::complex<double>;
    // (1+i)/(1-i) = (1+i)²/2 = i.
    const C q = checked::divide(C(1, 1), C(1, -1));
    EXPECT_NEAR(q.real(), 0, 1e-15);
    EXPECT_NEAR(q.imag(), 1, 1e-15);
    // Scaling keeps large divisors finite.
    const C big = checked::divide(C(3, 4), C(1e300, 1e300));
    // (3+4i)(1-i)/2 = 3.5+0.5i, here divided by 1e300. Squaring the divisor's parts directly would
    // give 1e600, beyond a double.
    EXPECT_NEAR(big.real() * 1e300, 3.5, 1e-12);
    EXPECT_NEAR(big.imag() * 1e300, 0.5, 1e-12);
    // Steps beyond the range, the quotient within it.
    EXPECT_EQ(checked::divide(C(1e308, 1e308), C(2, 2)), C(5e307, 0));
    // The quotient 1e-308 is below the least normal double, so the expected value is computed by a
    // division that rounds the same way.
    EXPECT_EQ(checked::divide(C(1, 1), C(1e308, 1e308)), C(1.0 / 1e308, 0));
    EXPECT_EQ(failureOf([] { checked::divide(C(1, 1), C(0, 0)); }), Kind::DivisionByZero);
    EXPECT_EQ(failureOf([] { checked::divide(C(0, 0), C(0, 0)); }), Kind::Overflow);
    // The true quotient is near 1e616, so this overflow is real and not caused by an intermediate
    // step.
    EXPECT_EQ(failureOf([] { checked::divide(C(1e308, 1e308), C(1e-308, 0)); }), Kind::Overflow);

    // A part near or below the least normal double beside a large one keeps its digits, as
    // does one that a divisor part far below the other decides (mpmath at 50 digits).
    const struct {
        // Dividend, divisor and expected quotient. In the first row the real part is 1.7e308 ·
        // 1e-320 / 9e308, about 1.9e-321, beside an imaginary part near 5.7e153.
        C a, b, q;
    } parts[] = {
        {{1.7e+308, 0.0}, {1e-320, -3e+154}, {1.888867860233956393013025e-321, 5.666666666666665972226371e+153}},
        {{-1e+308, -2.5e-310}, {-2.25, 1e-320}, {4.444444444444444493240283e+307, 1.975286651225052871886058e-13}},
        {{1e+300, -2.5e-310}, {1e-300, -3e+154}, {1.111111111111111004923385e-309, 3.333333333333333219794526e+145}},
        {{-3e+154, -2.5e-310}, {1.5, 5e-324}, {-2.000000000000000173132805e+154, 6.587541944549954492614059e-170}},
        {{1e-300, 1e+300}, {5e-324, -2.25}, {-4.444444444444444677798934e+299, 9.759321399333265582565276e-25}},
        {{1e+300, 5e-324}, {1e-320, -2.25}, {1.975286651225052953911212e-21, 4.444444444444444677798934e+299}},
        {{1e-300, 1.7e+308}, {-2.25, 5e-324}, {1.659084637886655002229263e-16, -7.555555555555555283692426e+307}},
        {{5e-324, 1e-320}, {5e-324, -2.5e-310}, {-3.999955468730704677918676e-11, 1.976262583444022309532164e-14}},
    };
    for (const auto& c : parts) {
        const C q = checked::divide(c.a, c.b);
        // The tolerance is relative to each part on its own, so a large part cannot hide an error
        // in a tiny one. For expected parts near 1e-321 it rounds to zero and demands the exact
        // double.
        EXPECT_NEAR(q.real(), c.q.real(), 3e-16 * std::fabs(c.q.real())) << c.a << " / " << c.b;
        EXPECT_NEAR(q.imag(), c.q.imag(), 3e-16 * std::fabs(c.q.imag())) << c.a << " / " << c.b;
        C r;
        ASSERT_TRUE(checked::quotient(c.a, c.b, r));
        // Both forms must give equal values, not merely close ones.
        EXPECT_EQ(r, q);
    }

    // No quotient where an operand part is infinite or NaN, whatever the other parts, nor for a
    // zero divisor of either sign.
    const double others[] = {0.0, -0.0, 1.5, -1e308};
    // Puts each bad value in each of the four parts and fills the other three with all 4³ = 64
    // combinations from others.
    for (const double bad : {INFINITY, -INFINITY, NAN})
        for (int part = 0; part < 4; ++part)
            for (int k = 0; k < 64; ++k) {
                double v[4];
                // k is read as base-4 digits, lowest first, and a digit is used up only where the
                // part is not the bad one. With k = 27 the digits are 3, 2, 1, giving -1e308, 1.5
                // and -0.0.
                for (int j = 0, digits = k; j < 4; ++j)
                    v[j] = j == part ? bad : others[std::exchange(digits, digits / 4) % 4];
                C q;
                EXPECT_FALSE(checked::quotient({v[0], v[1]}, {v[2], v[3]}, q))
                    << v[0] << " " << v[1] << " / " << v[2] << " " << v[3];
            }
    for (const C a : {C(0, 0), C(1, -2), C(-0.0, 3)})
        for (const C zero : {C(0, 0), C(-0.0, 0), C(0, -0.0), C(-0.0, -0.0)}) {
            C q;
            // Unlike divide, which tells 0/0 from other divisions by zero, quotient just returns
            // false for both.
            EXPECT_FALSE(checked::quotient(a, zero, q)) << a << " / " << zero;
        }
}

TEST(Checked, TextNumbers)
{
    // The numbers are written out so that reordering the kinds cannot shift them unnoticed.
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
