/*
 * Checks what a bare name in a formula evaluates to: a user variable read by its type, a name that
 * refers to itself, and a name defined in several places at once. The tests fill state.userVars,
 * state.userConsts and vars, evaluate through eval(), and then read the error text, result type
 * and nesting depth it leaves in state.
 */
#include "engine/tests/enginefixture.h"

#include "math/numbertexts.h"

namespace {

TEST_F(EngineTest, UserVariablesAreReadInTheNotationOfTheirType)
{
    // Type 3 reads FF as 15*16+15 = 255, type 2 reads 17 as 8+7 = 15, and type 0 evaluates the
    // text as a formula.
    const struct {
        const char* value;
        int type;
        double expected;
    } cases[] = {
        {"FF", 3, 255},        {"17", 2, 15},       {" 101", 1, 5},    {"MCMXCIV", 5, 1994},
        {"2*3+1", 0, 7},       {"1,5e1", 0, 15},    {"3", 7, 3},  {"2000-01-01", 4, 36526},
        {"45351", 4, 45351}, // the serial that an assignment of a date stores
    };
    for (const auto& c : cases) {
        // Adding v again has to replace the earlier one, since each case expects its own value and
        // type.
        state.userVars.Add(QStringLiteral("v"), QString::fromUtf8(c.value), c.type, QString());
        EXPECT_EQ(eval("v"), c.expected) << c.value;
        EXPECT_EQ(state.evalErrorText, QString()) << c.value;
        EXPECT_EQ(state.resultType, c.type) << c.value;
    }
    state.userVars.Add(QStringLiteral("v"), QStringLiteral("MXQ"), 5, QString());
    eval("v");
    EXPECT_EQ(state.evalErrorText, modMathConversion::roman2num(QStringLiteral("MXQ")).errorText);
}

TEST_F(EngineTest, SelfReferringVariablesEndWithAnError)
{
    state.userVars.Add(QStringLiteral("loop"), QStringLiteral("loop+1"), 0, QString());
    EXPECT_EQ(eval("loop"), 0.0);
    EXPECT_EQ(state.evalErrorText, text(3941));
    // The depth has to unwind on the error path too, or the next evaluation would start as if
    // nested.
    EXPECT_EQ(state.nestingDepth, 0);
}

TEST_F(EngineTest, ResolutionOrderDecidesWhichNameWins)
{
    state.userConsts.add(UserConstant{QStringLiteral("g"), QString(), 9.81, 0});
    state.userConsts.add(UserConstant{QStringLiteral("pi"), QString(), 3, 0});
    state.userConsts.add(UserConstant{QStringLiteral("x"), QString(), 5, 0});
    state.userVars.Add(QStringLiteral("G"), QStringLiteral("1"), 0, QString());
    state.userVars.Add(QStringLiteral("h"), QStringLiteral("2"), 0, QString());
    vars["x"] = 7;
    vars["q"] = 11;
    EXPECT_NEAR(eval("2*g"), 19.62, 1e-12); // a user constant hides a user variable
    EXPECT_EQ(eval("pi"), 3.141592653589793); // built-in constants cannot be shadowed
    EXPECT_EQ(eval("x"), 7.0);               // nor plot variables
    EXPECT_EQ(eval("h*q"), 22.0);
    EXPECT_EQ(eval("E"), 2.718281828459045);
}

} // namespace
