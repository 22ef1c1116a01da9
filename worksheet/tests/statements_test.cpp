/*
 * Checks how a worksheet line is taken apart as text, before anything is evaluated: literal lines
 * go through free functions and the pieces are compared. A line first loses its comment, then
 * falls apart at its semicolons; a statement can then give up the local variables behind "_$" or
 * the target in front of ":=". Decimal signs are swapped on whole texts, there and back.
 */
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
        {"2+3)*4; 5", {"2+3)*4", " 5"}}, // an unmatched ")" stays for the bracket check
        {"1); (2;3)", {"1)", " (2;3)"}},
        {")", {")"}},                  // closing brackets only: the bracket check names them
        {" )) ;2", {" )) ", "2"}},
        {"[1;2]", {"[1;2]"}},  // one statement: the message says what [ ] are
        {"[1;2", {"[1", "2"}}, // a "[" without "]" is no bracket
        {"' only a comment", {}},
        {"", {}},
        {"  ", {"  "}},
        // A ";" behind "_$" that a further local follows separates locals.
        {"a*b _$ a=2; b=a+1", {"a*b _$ a=2; b=a+1"}},
        {"x^2 _$ x=3; 5+1", {"x^2 _$ x=3", " 5+1"}},
        {"x _$ x=1; y := 2; y", {"x _$ x=1", " y := 2", " y"}},
        {"f(1;2) _$ a=1;b = 2;c==1", {"f(1;2) _$ a=1;b = 2", "c==1"}},
    };
    // The comment is cut off before the split, so the ";" in "' two ; statements" separates
    // nothing. Spaces beside a separator stay in the pieces, a trailing ";" gives an empty last
    // statement, and an empty line gives no statement while a line of two spaces gives one.
    for (const auto& c : cases)
        EXPECT_EQ(lineStatements::split(lineStatements::formulaPart(c.line)), c.statements)
            << c.line;
}

TEST(LineStatements, LocalVariablesAndAssignments)
{
    const lineStatements::Locals locals = lineStatements::splitLocals("x^2 _$ x=3, y=4");
    EXPECT_EQ(locals.statement, "x^2 ");
    EXPECT_EQ(locals.varList, " x=3, y=4"); // the engine takes each name at its first "="
    EXPECT_FALSE(locals.repeated);
    EXPECT_TRUE(lineStatements::splitLocals("x _$ x=1 _$ y=2").repeated);
    EXPECT_EQ(lineStatements::splitLocals("_$x").statement, "_$x"); // a leading mark stays

    // The first ":=" divides: the target comes back without its spaces, the rest keeps its leading
    // space and the second ":=".
    const lineStatements::Assignment a = lineStatements::splitAssignment(" b1 := 2 := 3");
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.target, "b1");
    EXPECT_EQ(a.formula, " 2 := 3");
    EXPECT_FALSE(lineStatements::splitAssignment("b = 2").present);
}

} // namespace

namespace {

TEST(LineStatements, DecimalSeparatorsChangeInNumbersOnly)
{
    const struct {
        const char* before;
        const char* after; // "." to ","
    } cases[] = {
        {"1.5 + .5*2.", "1,5 + ,5*2,"},
        {"' datei a.b am 1.2.2000 um 1.5", "' datei a.b am 1.2.2000 um 1.5"},
        {"x := 2.5 ' Hallo. 1.5", "x := 2,5 ' Hallo. 1.5"},
        {"save(M;m.csv;0.00)*1.5", "save(M;m.csv;0.00)*1,5"},
        {"date2num(1.2.2000)+0.5", "date2num(1.2.2000)+0,5"},
        {"x1.5 + a.b + 1.2.3", "x1.5 + a.b + 1.2.3"},
        {" / 1.9 2.2 /\n 3 - i*2.5", " / 1,9 2,2 /\n 3 - i*2,5"},
    };
    for (const auto& c : cases) {
        const QString before = QString::fromUtf8(c.before), after = QString::fromUtf8(c.after);
        EXPECT_EQ(lineStatements::withDecimalSeparator(before, u'.', u','), after) << c.before;
        // and back: only what was changed
        const QString back = lineStatements::withDecimalSeparator(after, u',', u'.');
        // The way back must leave alone what the first pass left alone: "1,5 + ,5*2," returns to
        // "1.5 + .5*2.", while 1.2.2000 is the same in both texts.
        EXPECT_EQ(back, before) << c.after;
    }
    // The comment ends at the line break, so its comma stays and only the 1,5 on the next line
    // changes.
    EXPECT_EQ(lineStatements::withDecimalSeparator("' Hallo, Welt\n1,5", u',', u'.'),
              "' Hallo, Welt\n1.5");
}

} // namespace
