/*
 * Holds the Bessel functions J, I, Y and K of real order against reference values, then pins down
 * exact signs, values at zero and the kind of each failure. A reference carries the order in a and
 * the argument in b.
 */
#include "math/besselrealorder.h"

#include "math/mathfailure.h"
#include "math/tests/mathreference.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace algLibSpecialFuncs;

namespace {

// The absolute part keeps the bound usable where the value is close to zero and a relative one
// shrinks to nothing. A std::exception counts against its own reference, so the caller's loop goes
// on to the rest.
template <class F> void expectClose(F f, const MathReference& r, double relative, double absolute)
{
    try {
        EXPECT_NEAR(f(r.a, r.b), r.value, relative * std::fabs(r.value) + absolute)
            << r.routine << " v=" << r.a << " x=" << r.b;
    } catch (const std::exception& e) {
        ADD_FAILURE() << r.routine << " v=" << r.a << " x=" << r.b << ": " << e.what();
    }
}

TEST(BesselRealOrder, MatchesTheReferences)
{
    // The expansions for large orders and arguments hold to about 1e-12.
    for (const MathReference& r : referencesOf("besselJRealOrder"))
        expectClose(besselJRealOrder, r, std::fabs(r.a) > 500 ? 1e-11 : 1e-13, 1e-16);
    for (const MathReference& r : referencesOf("besselIRealOrder"))
        expectClose(besselIRealOrder, r, 1e-13, 0);
    for (const MathReference& r : referencesOf("besselYRealOrder"))
        expectClose(besselYRealOrder, r, r.a > 500 ? 1e-11 : 1e-13, 1e-16);
    for (const MathReference& r : referencesOf("besselKRealOrder"))
        expectClose(besselKRealOrder, r, 1e-13, 0);
}

TEST(BesselRealOrder, SignsZerosAndRefusals)
{
    EXPECT_EQ(besselJRealOrder(0, 0), 1.0);
    EXPECT_EQ(besselJRealOrder(1, 0), 0.0);
    EXPECT_EQ(besselJRealOrder(2.5, 0), 0.0);
    const double j3 = besselJRealOrder(3, 2);
    EXPECT_NEAR(j3, 0.128943249474402, 1e-15);
    // For whole n, a negative order or a negative argument each brings the factor (-1)^n: one
    // flips the sign for n = 3, both together cancel. The comparisons are exact.
    EXPECT_EQ(besselJRealOrder(-3, 2), -j3);
    EXPECT_EQ(besselJRealOrder(3, -2), -j3);
    EXPECT_EQ(besselJRealOrder(-3, -2), j3);
    EXPECT_EQ(besselIRealOrder(0, 0), 1.0);
    EXPECT_EQ(besselIRealOrder(2.5, 0), 0.0);
    EXPECT_EQ(besselIRealOrder(-2, 1.5), besselIRealOrder(2, 1.5));
    EXPECT_EQ(besselIRealOrder(3, -1.5), -besselIRealOrder(3, 1.5));
    EXPECT_EQ(besselIRealOrder(2, -1.5), besselIRealOrder(2, 1.5));

    // Turns the outcome into one number: the text id of a MathFailure, -2 for an arithmetic error,
    // -1 when nothing is thrown.
    const auto textOf = [](auto f) {
        try {
            f();
        } catch (const MathFailure& e) {
            return e.textId();
        } catch (const checked::ArithmeticError&) {
            return -2;
        }
        return -1;
    };
    EXPECT_EQ(textOf([] { besselIRealOrder(0.5, -1); }), MathText::NoRealValue);
    // At +800 this order overflows, so the missing real value has to be reported ahead of the
    // range.
    EXPECT_EQ(textOf([] { besselIRealOrder(0.5, -800); }), MathText::NoRealValue);
    EXPECT_EQ(textOf([] { besselJRealOrder(2.5, -1); }), MathText::NoRealValue);
    EXPECT_EQ(textOf([] { besselIRealOrder(-0.5, 0); }), MathText::InfiniteValue);
    EXPECT_EQ(textOf([] { besselJRealOrder(-2.5, 0); }), MathText::InfiniteValue);
    EXPECT_EQ(textOf([] { besselIRealOrder(0.5, 800); }), -2);   // beyond the double range
    // J_-v = cos(pi v) J_v - sin(pi v) Y_v, and at v = 600.5 the cosine is 0 and the sine 1.
    EXPECT_EQ(textOf([] { besselJRealOrder(-600.5, 10); }), -2); // -Y_600.5(10) likewise
    EXPECT_EQ(textOf([] { besselYRealOrder(1.5, 0); }), MathText::InfiniteValue);
}

} // namespace
