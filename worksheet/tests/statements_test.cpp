#include "worksheet/linestatements.h"

#include <gtest/gtest.h>

namespace {

TEST(LineStatements, CommentsAndStatementSeparators)
{
    struct {
        const char* line;
        QStringList statements;
    } cases[] = {
        {"2+3", {"2+3"}},
        {"a := 2; a*3", {"a := 2", " a*3"}},
        {"a := 5;", {"a := 5", ""}},
        {"max(1;2); 3 ' two ; statements", {"max(1;2)", " 3 "}},
        {"2+3)*4; 5", {"2+3"}},        // an unmatched ")" ends the collection
        {"[1;2]", {"[1", "2]"}},        // square brackets do not count
        {"' only a comment", {}},
        {"", {}},
        {"  ", {"  "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineStatements::split(lineStatements::formulaPart(c.line)), c.statements)
            << c.line;
}

TEST(LineStatements, LocalVariablesAndAssignments)
{
    const lineStatements::Locals locals = lineStatements::splitLocals("x^2 _$ x=3, y=4");
    EXPECT_EQ(locals.statement, "x^2 ");
    EXPECT_EQ(locals.varList, " x;3, y;4");
    EXPECT_FALSE(locals.repeated);
    EXPECT_TRUE(lineStatements::splitLocals("x _$ x=1 _$ y=2").repeated);
    EXPECT_EQ(lineStatements::splitLocals("_$x").statement, "_$x"); // a leading mark stays

    const lineStatements::Assignment a = lineStatements::splitAssignment(" b1 := 2 := 3");
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.target, "b1");
    EXPECT_EQ(a.formula, " 2 := 3");
    EXPECT_FALSE(lineStatements::splitAssignment("b = 2").present);
}

} // namespace
