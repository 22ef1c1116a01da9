#include "engine/readingnotes.h"

#include <gtest/gtest.h>

namespace {

using readingnotes::comparisonReadings;

// A comparison binds like + and -: where a + or - stands behind one without brackets, the line
// is read otherwise than it looks, and the note shows both readings with the typed operators.
TEST(ReadingNotes, AComparisonBesideASumShowsHowItWasRead)
{
    const struct {
        const char* typed;
        const char* chain;
        const char* read;
        const char* meant;
    } cases[] = {
        {"if(5 >= 3+4; 1; 0)", "5 >= 3+4", "(5 >= 3)+4", "5 >= (3+4)"},
        {"74 > 40+10*3", "74 > 40+10*3", "(74 > 40)+10*3", "74 > (40+10*3)"},
        {"a := x+1 = y-2", "x+1 = y-2", "((x+1) = y)-2", "(x+1) = (y-2)"},
        {"sum(if(k <= n - 1; k; 0); k; 1; 9)", "k <= n - 1", "(k <= n) - 1", "k <= (n - 1)"},
        {"2*(a=>b+c)", "a=>b+c", "(a=>b)+c", "a=>(b+c)"},
    };
    for (const auto& c : cases) {
        const auto found = comparisonReadings(QString::fromUtf8(c.typed));
        ASSERT_EQ(found.size(), 1u) << c.typed;
        EXPECT_EQ(found[0].typed, QString::fromUtf8(c.chain)) << c.typed;
        EXPECT_EQ(found[0].read, QString::fromUtf8(c.read)) << c.typed;
        EXPECT_EQ(found[0].meant, QString::fromUtf8(c.meant)) << c.typed;
    }
}

// Read as it looks: the sum before the comparison, a sign, an exponent, brackets, another
// argument, the locals, a text argument or text in quotes.
TEST(ReadingNotes, NothingWhereTheLineReadsAsItLooks)
{
    for (const char* typed :
         {"if(5+1 >= 3; 1; 0)", "x >= -1", "2 >= 1e-3", "2 >= 2E+3", "a >= (b+c)",
          "if(a > b; c+1; d-1)", "x+y _$ x=1>=0+1", "a := 2", "conv(1; m>=; ft)+1",
          "len(\"a<b+c\")", "74 > 40*3", "a < b < c"}) {
        EXPECT_TRUE(comparisonReadings(QString::fromUtf8(typed)).empty()) << typed;
    }
}

} // namespace
