/*
 * Evaluates short formulas and checks what the operators give: values, error messages, saturation
 * and the handling of missing operands. Most tests pass a formula to eval(), which returns the
 * real part, hands out the imaginary part on request and leaves the rest in the shared state:
 * evalErrorText, resultType, overflowReached and zeroByZero. A failed evaluation returns 0, so a
 * value means little without the error text beside it. An operation whose result leaves the range
 * is no error: it goes on with 1e250 or -1e250 and sets overflowReached. The last tests call
 * complexToText and CDoubleStack directly.
 */
#include "engine/tests/enginefixture.h"

#include "platform/core/checked.h"

#include <utility>

namespace {

// With im left at 0, a real case also checks that no imaginary part is left over.
struct Case {
    const char* formula;
    double re;
    double im = 0.0;
};

// gtest builds a new fixture for every Case, which is why x is set inside the test body.
class OperatorTest : public EngineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OperatorTest, EvaluatesToTheExpectedValue)
{
    const Case& c = GetParam();
    vars["x"] = 3;
    // Starts at a value no case expects, so an evaluation that leaves im unwritten fails the
    // comparison.
    double im = -99;
    const double re = eval(QString::fromUtf8(c.formula), &im);
    // Cases such as "." and "0/0" expect 0, which a failed evaluation returns as well; only the
    // empty error text tells the two apart.
    ASSERT_EQ(state.evalErrorText, QString()) << c.formula;
    // The tolerance grows with the expected value from 1 upwards: for 1e250 it is 1e238, for 18 it
    // is 1.8e-11.
    EXPECT_NEAR(re, c.re, 1e-12 * std::max(1.0, std::fabs(c.re))) << c.formula;
    EXPECT_NEAR(im, c.im, 1e-12) << c.formula;
}

// Binding to keep in mind: the sign belongs to a literal, so -2^2 is (-2)^2 = 4, but -x^2 is
// -(3^2) = -9. Powers run from left to right, 2^3^2 = 8^2 = 64, and come before the factorial,
// 2^3! = 8! = 40320, which in turn comes before the product. Whole-number operators round their
// operands first: 7.5\2 is 8\2 = 4 and 6.5\1 is 6\1 = 6.
INSTANTIATE_TEST_SUITE_P(
    Values, OperatorTest,
    ::testing::Values(
        // Implicit products, signs and binding.
        Case{"x*2x", 18}, Case{"x+(1)x", 6}, Case{"2(3)", 6}, Case{"(1)(2)", 2}, Case{"(2)3", 6},
        Case{"-2^2", 4}, Case{"-x^2", -9}, Case{"2*-x", -6}, Case{"2*-(3)", -6}, Case{"+(2)", 2},
        Case{"2^3^2", 64}, Case{"2*3!", 12}, Case{"2^3!", 40320}, Case{"1-2-3", -4},
        Case{"1+2*3-4", 3}, Case{"2*3^2*2", 36}, Case{"", 0}, Case{".", 0},
        Case{"3,5+1", 4.5}, Case{"x\u00B2", 9}, Case{"x\u00B3", 27},
        // Saturation instead of overflow, and 0/0.
        Case{"10\u00AA300*10\u00AA300", 1e250}, Case{"-10\u00AA300*10\u00AA300", -1e250},
        Case{"171!", 1e250}, Case{"0/0", 0}, Case{"1\u00AA200*1\u00AA200-1", 1e250},
        Case{"(-10)^401", -1e250}, Case{"(-10)^400", 1e250}, Case{"1e308+1e308", 1e250},
        Case{"1e9!", 1e250},
        // Whole-number operators round halves to even.
        Case{"0!", 1}, Case{"2!", 2}, Case{"7\\2", 3}, Case{"-7\\2", -3},
        Case{"7.5\\2", 4}, Case{"6.5\\1", 6}, Case{"7%3", 1}, Case{"-7%3", -1},
        Case{"5&3", 1}, Case{"5|3", 7}, Case{"5^^3", 6}, Case{"5&&3||8", 9}, Case{"8?3", 2},
        Case{"2\u00AA3", 2000}, Case{"2e3", 2000}, Case{"3e9\\1", 3e9},
        // Whole numbers on 64 bits, exact up to 2^53 - 1.
        Case{"1e10\\3", 3333333333}, Case{"-1e15%7", -6}, Case{"(2^52)|1", 4503599627370497.0},
        Case{"(2^53-1)&(2^40+5)", 1099511627781.0}, Case{"(2^40)^^1", 1099511627777.0},
        // Comparisons.
        Case{"2>1", 1}, Case{"2<1", 0}, Case{"2>=2", 1}, Case{"2=>3", 0}, Case{"2<=2", 1},
        Case{"3=<2", 0}, Case{"2=2", 1},
        // Complex numbers.
        Case{"i*i", -1, 0}, Case{"(1+i)/(1-i)", 0, 1}, Case{"3-4i", 3, -4}, Case{"-i", 0, -1},
        Case{"(1+i)=(1+i)", 1}, Case{"(1+i)=(1+2i)", 0}, Case{"(2+i)^2", 3, 4},
        Case{"(1+i)*1e300*1e300", 1e250, 1e250},
        // Constants.
        Case{"pi", 3.141592653589793}, Case{"PI+Pi", 6.283185307179586},
        Case{"e", 2.718281828459045},
        Case{"C_E", 1.602176462e-19}, Case{"c_\u00B5e", -9.284763625e-24},
        Case{"2*sin(pi/4)", std::sqrt(2.0)}));

// A comparison yields a plain 0 or 1, so only resultType tells it from a number. Equality takes
// complex operands and sets the type as well.
TEST_F(EngineTest, ComparisonsSetTheTruthValueType)
{
    eval("2>1");
    EXPECT_EQ(state.resultType, 7);
    eval("(1+i)=(1+2i)");
    EXPECT_EQ(state.resultType, 7);
}

// Each failure: the failure's description in front of text 3936 with the operator (as the user
// writes it, escaped) and the right operand, or text 3935 for "^".
TEST_F(EngineTest, FailuresNameTheOperatorAndOperand)
{
    using Kind = checked::ArithmeticError::Kind;
    // Takes the text number from ArithmeticError itself, so the table below names only the kind of
    // failure.
    auto description = [&](Kind kind) { return text(checked::ArithmeticError(kind).textId()); };
    // 7\0.4 divides by zero because 0.4 rounds to 0, yet the message shows the operand before
    // rounding. 2^53 is already refused as a whole number, one above the largest accepted value.
    // For 0^i the message shows the exponent as 0, its real part.
    const struct {
        const char* formula;
        QString expected;
    } cases[] = {
        {"1/0", description(Kind::DivisionByZero) + text(3936, {"/", "0"})},
        {"(-8)?3", description(Kind::InvalidArgument) + text(3936, {"?", "3"})},
        {"7\\0.4", description(Kind::DivisionByZero) + text(3936, {"\\\\", "0.4"})},
        {"7%0", description(Kind::DivisionByZero) + text(3936, {"%", "0"})},
        {"1e16%2", text(3324) + text(3936, {"%", "2"})},
        {"(2^53)&1", text(3324) + text(3936, {"&", "1"})},
        {"3\\1e300", text(3324) + text(3936, {"\\\\", "1E+300"})},
        {"1\u00AA400", description(Kind::Overflow) + text(3936, {"e", "400"})},
        {"(-8)^0.5", description(Kind::InvalidArgument) + text(3935, {"-8", "^0.5"})},
        {"0^-1", description(Kind::DivisionByZero) + text(3935, {"0", "^-1"})},
        {"0^i", description(Kind::InvalidArgument) + text(3935, {"0", "^0"})},
        {"(1+i)/0", description(Kind::DivisionByZero) + text(3936, {"/", "0"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(QString::fromUtf8(c.formula)), 0.0) << c.formula;
        EXPECT_EQ(state.evalErrorText, c.expected) << c.formula;
    }
}

// A number in E notation is rounded once, to the double the compiler makes of it, also in the
// subnormal range.
TEST_F(EngineTest, ENotationIsRoundedOnce)
{
    // The smallest subnormal double. Multiplying 4.94 by a separately rounded 1e-324 would give 0,
    // because that power alone rounds to 0.
    EXPECT_EQ(eval("4.9406564584124654e-324"), 4.9406564584124654e-324);
    // Half of the smallest subnormal is about 2.47e-324; 2.5e-324 lies just above it and so rounds
    // up instead of to 0.
    EXPECT_EQ(eval("2.5e-324"), 4.9406564584124654e-324);
    EXPECT_EQ(eval("1e-400"), 0.0);
    EXPECT_EQ(eval("1.3595340286421974e+160"), 1.3595340286421974e+160);
    // 1e23 has no exact double, so scaling 1.1 by it would round more than once.
    EXPECT_EQ(eval("-1.1e23"), -1.1e23);
    EXPECT_EQ(eval("7e-310"), 7e-310);
    EXPECT_EQ(eval("1.5e2"), 150.0);
}

// The saturated value stays in the computation, and the evaluation remembers that it was reached.
TEST_F(EngineTest, SaturationIsRememberedUntilTheNextEvaluation)
{
    // In the second case 1e400 becomes 1e250, and dividing by 1e100 leaves 1e150: an ordinary
    // looking result that only the flag marks as affected. 1e300*10 stays 1e301, so a value above
    // 1e250 is not cut as long as a double can hold it.
    const struct {
        const char* formula;
        double value;
        bool overflowed;
    } cases[] = {
        {"1e308*10", 1e250, true},         {"(1e200*1e200)/1e100", 1e150, true},
        {"-1e300*1e300", -1e250, true},    {"171!", 1e250, true},
        {"1e300*10", 1e301, false},        {"0/0", 0, false},
    };
    // The loop resets nothing itself: the last two cases expect false after four that set the
    // flag, so each evaluation has to start with it cleared.
    for (const auto& c : cases) {
        EXPECT_EQ(eval(QString::fromUtf8(c.formula)), c.value) << c.formula;
        EXPECT_EQ(state.overflowReached, c.overflowed) << c.formula;
    }
}

// A complex result beyond the range saturates part by part, each with the sign of the exact
// part; a part within the range keeps its value. A quotient whose steps leave the range while
// the quotient does not is no overflow.
TEST_F(EngineTest, ComplexOverflowSaturatesEachPartWithItsOwnSign)
{
    // For (1e-300-1e308i)*(1e300+1e-300i) the real part is 1 + 1e8 = 100000001 and is kept, while
    // the imaginary part, about -1e608, becomes -1e250. In the quotients at the end, squaring the
    // divisor 1e308+1e308i would leave the range although the result does not.
    const struct {
        const char* formula;
        double re, im;
        bool overflowed;
    } cases[] = {
        {"i*1e200*1e200", 0, 1e250, true},
        {"1e200i*1e200i", -1e250, 0, true},
        {"(0 + 1e308i)*2 + 5", 5, 1e250, true},
        {"i/1e-320", 0, 1e250, true},
        {"-i/1e-320", 0, -1e250, true},
        {"(2-3i)/1e-310", 1e250, -1e250, true},
        {"(1e200+1e200i)^2", 0, 1e250, true},
        {"(1e200i)^3", 0, -1e250, true},
        {"(1e300i)^1.5", -1e250, 1e250, true},
        {"(1e308+1e308i)-(-1e308+2i)", 1e250, 1e308 - 2, true},
        {"(-1e308-1e308i)+(-1e308+3i)", -1e250, -1e308 + 3, true},
        {"(1e308+1e-300i)+(1e308+0i)", 1e250, 1e-300, true},
        {"(1e-300-1e308i)*(1e300+1e-300i)", 100000001, -1e250, true},
        {"(0+1e300i)*(1.7e308+1e-300i)", -1, 1e250, true},
        {"(-1e308+5e-324i)^2", 1e250, -9.8813129168249309e-16, true},
        // A half-integer power keeps the small part that the polar form rounds to its noise.
        {"(1.7e308+1e-300i)^1.5", 1e250, 1.9557607215607946281985004772e-146, true},
        {"(-1e308-2.5e-310i)^1.5", -3.75000000000002561900699598533e-156, 1e250, true},
        {"(-2.25-2.5e-300i)^0.5", 8.3333333333333332658575633448e-301, -1.5, false},
        // (1+i)/(1e308(1+i)) = 1/1e308: 9.9999999999999996936028380187e-309 at 50 digits
        {"(1+i)/(1e308+1e308*i)", 9.9999999999999996936028380187e-309, 0, false},
        {"(1e308+1e308i)/(2+2i)", 5e307, 0, false},
    };
    for (const auto& c : cases) {
        double im = -99;
        const double re = eval(QString::fromUtf8(c.formula), &im);
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        // The tolerance is purely relative, so a part expected to be 0 has to be exactly 0,
        // without rounding noise.
        EXPECT_NEAR(re, c.re, 1e-15 * std::fabs(c.re)) << c.formula;
        EXPECT_NEAR(im, c.im, 1e-15 * std::fabs(c.im)) << c.formula;
        EXPECT_EQ(state.overflowReached, c.overflowed) << c.formula;
        // None of these formulas divides 0 by 0, so the flag has to stay off even where
        // intermediate steps leave the range.
        EXPECT_FALSE(state.zeroByZero) << c.formula;
    }
}

TEST_F(EngineTest, OperatorsRefuseComplexOperands)
{
    // The same message is expected whichever side is complex; it carries the operator in RTF bold
    // and colour.
    const QString refusal = text(3973, {text(1362) + " \\b\\cf2 >\\cf0\\b0 "});
    eval("(1+i)>1");
    EXPECT_EQ(state.evalErrorText, refusal);
    eval("1>(1+i)");
    EXPECT_EQ(state.evalErrorText, refusal);
    eval("(2i)!");
    EXPECT_EQ(state.evalErrorText, text(3973, {text(1362) + " \\b\\cf2 !\\cf0\\b0 "}));
}

// The factorial of a whole number from 0 on only; the sign binds first, so -3! is (-3)!.
TEST_F(EngineTest, FactorialsOfNegativeOrFractionalNumbersAreRefused)
{
    vars["x"] = -1;
    // The message names the computed operand, not its spelling: (0.5-1)! reports -0.5. In x!/2 the
    // factorial fails before the division is reached.
    for (const auto& [formula, operand] :
         {std::pair{"3.5!", "3.5"}, {"(5.23)!", "5.23"}, {"(-3)!", "-3"}, {"-3!", "-3"},
          {"(0.5-1)!", "-0.5"}, {"x!/2", "-1"}}) {
        eval(QString::fromUtf8(formula));
        EXPECT_EQ(state.evalErrorText, text(3542, {operand})) << formula;
    }
    // Brackets put the factorial before the sign, so -(3!) is -6. What counts is the operand's
    // value: 2.5*2 is 5 and therefore accepted.
    for (const auto& [formula, value] :
         {std::pair{"5!", 120.0}, {"0!", 1.0}, {"-(3!)", -6.0}, {"(2.5*2)!", 120.0}}) {
        EXPECT_EQ(eval(QString::fromUtf8(formula)), value) << formula;
        EXPECT_EQ(state.evalErrorText, QString()) << formula;
    }
}

// An empty pair of brackets counts as a missing operand, although an entirely empty formula
// evaluates to 0 without an error.
TEST_F(EngineTest, MissingOperandsEndWithTheSpellingHint)
{
    // A remainder without its second number reads like a percentage: the hint says what % is.
    const std::pair<const char*, int> cases[] = {
        {"2*", 3934}, {"2+*3", 3934}, {"()", 3934}, {"15%", 3494}, {"(2+1)%", 3494}};
    for (const auto& [formula, textId] : cases) {
        eval(formula);
        EXPECT_EQ(state.evalErrorText, text(textId)) << formula;
    }
}

// Inside an argument the compile finds the missing operand before anything runs: an operator
// never takes the value of the argument beside it, and a sign is never dropped.
TEST_F(EngineTest, MissingOperandsInAnArgumentStopTheCompile)
{
    functions.add("MAX", [](CDoubleStack& s, CVariables&) {
        const int n = int(s.Pop().item);
        // Starting below every finite number keeps the maximum right when all arguments are
        // negative, as in max(-(1);3!-7) = -1.
        double best = -HUGE_VAL;
        for (int k = 0; k < n; ++k)
            best = std::max(best, s.Pop().item);
        s.Push(best, false, 0);
    });
    // The fault belongs to the operator that lacks its right operand: in 3<>2 that is the <, in
    // sin(2*(3+)) the inner + and not the *. Empty brackets have no operator to name, so no fault
    // is noted for them.
    const struct {
        const char* formula;
        int textId;
        const char* op; // the operator noted at the fault
    } cases[] = {
        {"max(1;2+)", 3934, "+"},   {"max(2*;1)", 3934, "*"},  {"max(1;3<>2)", 3934, "<"},
        {"max(1;15%)", 3494, "%"},  {"max(1;-)", 3934, "-"},   {"max(1;(3+-))", 3934, "-"},
        {"sin(2*(3+))", 3934, "+"}, {"-", 3934, "-"},          {"max(1;())", 3934, nullptr},
    };
    for (const auto& c : cases) {
        functions.calls = 0;
        // Clears what the case before left behind, so that currentFaults() can be compared with
        // the one fault expected here.
        state.clearError();
        eval(c.formula);
        EXPECT_EQ(state.evalErrorText, text(c.textId)) << c.formula;
        // The error text alone could also come from a run that found its stack empty; a call count
        // of 0 shows that no function was reached.
        EXPECT_EQ(functions.calls, 0) << c.formula;
        const std::vector<EvalFault> noted =
            c.op ? std::vector<EvalFault>{{EvalFault::Kind::MissingOperand, c.op, {}}}
                 : std::vector<EvalFault>{};
        EXPECT_EQ(state.currentFaults(), noted) << c.formula;
    }
    // The counterpart: a sign after an operator, a semicolon or an opening bracket is not a
    // missing operand. In max((2>=1)+1;-(-1)) the arguments are 1+1 = 2 and 1, giving 2.
    const std::pair<const char*, double> valid[] = {
        {"max(-1;2^-1;-3)", 0.5}, {"max(1;3+-2)", 1},         {"max((2>=1)+1;-(-1))", 2},
        {"max(-(1);3!-7)", -1},   {"max(2(1+1);1e0)", 4},     {"sin(-(1))", std::sin(-1.0)},
    };
    for (const auto& [formula, value] : valid) {
        EXPECT_DOUBLE_EQ(eval(formula), value) << formula;
        EXPECT_EQ(state.evalErrorText, QString()) << formula;
    }
}

// The sign of the imaginary part moves in front of i and its magnitude follows, while an imaginary
// part of 0 is dropped. With true as the last argument, the two values tried give a text from the
// table instead of digits.
TEST_F(EngineTest, ComplexToTextWritesTheImaginaryPartAfterI)
{
    EXPECT_EQ(modParser::complexToText(2, -3, false), QString::fromUtf8("2 - i\u00B73"));
    EXPECT_EQ(modParser::complexToText(0, 1, false), QString::fromUtf8("0 + i\u00B71"));
    EXPECT_EQ(modParser::complexToText(1.5, 0, false), "1.5");
    EXPECT_EQ(modParser::complexToText(100000, 0, true), text(1372));
    EXPECT_EQ(modParser::complexToText(0, 3, true), text(1375));
}

TEST_F(EngineTest, StackGrowsByOneHundredEntries)
{
    CDoubleStack stack(state);
    EXPECT_EQ(stack.capacity(), 101);
    // 102 values are one more than the first capacity holds, and 203 in all are one more than the
    // second; each time the capacity grows by 101.
    for (int k = 0; k < 102; ++k)
        stack.Push(k, false, 0);
    EXPECT_EQ(stack.capacity(), 202);
    for (int k = 102; k < 203; ++k)
        stack.Push(k, false, 0);
    EXPECT_EQ(stack.capacity(), 303);
    // Both are preset to something other than the expected result, so the checks show that Pop
    // writes them.
    bool isMatrix = true;
    double im = 5;
    EXPECT_EQ(stack.Pop(isMatrix, im), 202);
    EXPECT_FALSE(isMatrix);
    EXPECT_EQ(im, 0);
    stack.clear();
    im = 7;
    // Popping an empty stack returns 0, leaves im as it was and reports text 3934, the same one a
    // missing operand gives.
    EXPECT_EQ(stack.Pop(isMatrix, im), 0);
    EXPECT_EQ(im, 7);
    EXPECT_EQ(state.evalErrorText, text(3934));
}

} // namespace
