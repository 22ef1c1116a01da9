/*
 * Checks the rt functions that turn text into numbers and numbers into text, round them and draw
 * random ones. Most tests walk a table of inputs and expected results and print the input on a
 * mismatch; failing calls go through failureOf, whose result is compared with the expected error
 * kind. Decimal separators are passed in explicitly where they matter, so the results do not hang
 * on the machine's locale. Only the random generator carries state from one call to the next.
 */
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "platform/core/tests/failureof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using checked::ArithmeticError;
using Kind = checked::ArithmeticError::Kind;

namespace {

} // namespace

// val reads as far as the text makes a number and ignores the rest, so text without a number gives
// 0. Blanks, tabs and line ends are skipped even inside a number: "  -1 2 . 5e1" becomes -12.5e1,
// that is -125. An exponent without digits is dropped.
TEST(RuntimeVal, ReadsTheLeadingNumber)
{
    // Hexadecimal and octal values that fit 16 bits are read as signed 16-bit numbers, larger ones
    // as signed 32-bit: &HFFFF is -1, &H10000 is 65536 and &HFFFFFFFF is -1 again.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"&HFF", 255},      {"&hff", 255},       {"&HFFFF", -1},         {"&H10000", 65536},
        {"&HFFFFFFFF", -1}, {"&O17", 15},        {"&o177777", -1},       {"&H", 0},
        {"&HFFzz", 255},    {"1d3", 1000},       {"1D-2", 0.01},         {"2e+3", 2000},
        {"1e", 1},          {"1e+", 1},          {"  -1 2 . 5e1", -125}, {"\t3\n4", 34},
        {"1.2.3", 1.2},     {".", 0},            {"-", 0},               {"", 0},
        {"abc", 0},         {"12abc", 12},       {"1,5", 1},             {"-.5E-1", -0.05},
        {"+7", 7},          {"1e-400", 0},       {"0e99999999999", 0},   {"--1", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rt::val(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(RuntimeVal, OverflowsBeyondTheRange)
{
    // Four ways to be too large: the exponent, more than 32 bits of hexadecimal, 401 plain digits,
    // and an exponent far beyond what a double can have. Too small is no error: "1e-400" gives 0
    // in the table above.
    for (const QString& text : {QStringLiteral("1e400"), QStringLiteral("&H100000000"),
                               QStringLiteral("1") + QString(400, u'0'),
                               QStringLiteral("1e99999999999")})
        EXPECT_EQ(failureOf([&] { rt::val(text); }), Kind::Overflow) << qPrintable(text);
}

// Here the whole text must be a number, where val would stop at the first odd character: "1 2",
// "1e" and "2,5x" are all refused. Blanks around the number are allowed.
TEST(RuntimeNumeric, FollowsTheDecimalSeparator)
{
    const struct {
        const char* text;
        QChar sep;
        bool numeric;
        double value;
    } cases[] = {
        {"2,5", u',', true, 2.5},       {"2.5", u'.', true, 2.5},
        {"1.000,5", u',', true, 1000.5}, {"1.5", u',', true, 15}, // "." groups digits there
        {" -2,5e3 ", u',', true, -2500}, {"+.5", u'.', true, 0.5},
        {"1D2", u'.', true, 100},        {"&H1F", u'.', true, 31},
        {"", u'.', false, 0},            {"  ", u'.', false, 0},
        {"abc", u'.', false, 0},         {"1e", u'.', false, 0},
        {"1 2", u'.', false, 0},         {"-", u'.', false, 0},
        {"&HG", u'.', false, 0},         {"1e999", u'.', false, 0},
        {"2,5x", u',', false, 0},        {",5", u'.', false, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(rt::isNumeric(text, c.sep), c.numeric) << c.text;
        // cdbl throws for a text that is no number, so its value is compared for the numeric cases
        // alone.
        if (c.numeric) {
            EXPECT_DOUBLE_EQ(rt::cdbl(text, c.sep), c.value) << c.text;
        }
    }
    // isNumeric answers false to both of these texts; cdbl tells a text that is no number from a
    // number that is too large.
    EXPECT_EQ(failureOf([] { rt::cdbl(u"x", u'.'); }), Kind::TypeMismatch);
    EXPECT_EQ(failureOf([] { rt::cdbl(u"1e999", u'.'); }), Kind::Overflow);
}

// cstr writes at most 15 significant digits, which hides binary noise: 0.1 + 0.2 becomes "0.3".
// The exponent form starts at 1E+15 upwards and below 0.0001 downwards, with at least two exponent
// digits. Negative zero loses its sign.
TEST(RuntimeText, CStrAndStr)
{
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {-0.001, "-0.001"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e-6, "1E-06"},
        {1.5e-7, "1.5E-07"},
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {1e20, "1E+20"},
        {1e300, "1E+300"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {1234567.125, "1234567.125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::cstr(c.x, u'.'), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(rt::cstr(0.5, u','), "0,5");
    EXPECT_EQ(rt::cstr(1.5e20, u','), "1,5E+20");
    // str keeps a blank where the minus sign would stand, and takes no separator: it writes a
    // point.
    EXPECT_EQ(rt::str(5), " 5");
    EXPECT_EQ(rt::str(-5), "-5");
    EXPECT_EQ(rt::str(0.5), " 0.5");
    // What cstr writes, val and cdbl read back.
    for (const double x : {1.0 / 3, -2.5e-7, 6.02214076e23, 42.0})
        EXPECT_NEAR(rt::cdbl(rt::cstr(x, u','), u','), x, std::fabs(x) * 1e-14);
}

TEST(RuntimeWhole, RoundHalfToEvenAndRanges)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const struct {
        double x;
        int value;
    } cases[] = {{2.5, 2},   {3.5, 4},       {-2.5, -2},       {-3.5, -4},
                 {0.5, 0},   {1.5, 2},       {2.4999, 2},      {32767.4, 32767},
                 {-32768.5, -32768}, {-0.4, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(rt::cint(c.x), c.value) << c.x;
        EXPECT_EQ(rt::clng(c.x), c.value) << c.x;
    }
    // The range is tested after rounding: 32767.5 rounds to 32768 and overflows, while -32768.5 in
    // the table rounds to -32768 and still fits. NaN and infinity are reported as overflow too.
    for (const double x : {40000.0, 32767.5, -32769.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(failureOf([&] { rt::cint(x); }), Kind::Overflow) << x;
    // The smallest int is written as a difference because 2147483648 alone does not fit an int.
    EXPECT_EQ(rt::clng(-2147483648.5), -2147483647 - 1);
    EXPECT_EQ(rt::clng(40000), 40000);
    for (const double x : {2147483647.5, -2147483649.0, 1e300})
        EXPECT_EQ(failureOf([&] { rt::clng(x); }), Kind::Overflow) << x;
}

// roundTo also takes halves to the even digit, judged on the decimal digits and not on the binary
// value: the double nearest 2.675 lies slightly below it, yet it gives 2.68.
TEST(RuntimeWhole, RoundFixInt)
{
    const struct {
        double x;
        int digits;
        double value;
    } cases[] = {{2.5, 0, 2},      {3.5, 0, 4},     {-2.5, 0, -2},       {0.125, 2, 0.12},
                 {0.135, 2, 0.14}, {2.675, 2, 2.68}, {1.23456, 3, 1.235}, {1e20, 2, 1e20},
                 {-0.4, 0, 0},     {9.995, 2, 10},   {1e-20, 3, 0},
                 // the 15 digits a result line shows: 4.5*1.19 shows 5.355, a half; a value
                 // typed with more digits rounds at its 16th digit first
                 {4.5 * 1.19, 2, 5.36}, {-4.5 * 1.19, 2, -5.36}, {0.5 * 1.19, 2, 0.6},
                 {0.1234567890123454, 14, 0.12345678901234},
                 {0.1234567890123446, 14, 0.12345678901234}, {1.0250000000000001, 2, 1.02},
                 // places beyond the 15th digit round the digits the number holds
                 {0.1 + 0.2, 17, 0.30000000000000004}, {1.0000000000000002, 16, 1.0000000000000002}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rt::roundTo(c.x, c.digits), c.value) << c.x << " " << c.digits;
    EXPECT_EQ(failureOf([] { rt::roundTo(1.5, -1); }), Kind::InvalidArgument);
    // fix cuts towards zero and intPart goes down to the next whole number, so they differ for
    // negative values with a fraction.
    EXPECT_EQ(rt::fix(-2.5), -2);
    EXPECT_EQ(rt::intPart(-2.5), -3);
    EXPECT_EQ(rt::fix(2.5), 2);
    EXPECT_EQ(rt::intPart(2.5), 2);
}

// format takes halves away from zero, unlike roundTo: "0" turns 2.5 into "3" and "0.00" turns
// 0.125 into "0.13". A value that rounds to zero loses its minus sign. The pattern's decimal point
// is written even when no digit follows it.
TEST(RuntimeFormat, NumberPatterns)
{
    // In exponent patterns the digits before the point set the scale: "00.0E+00" writes 12345 as
    // 12.3E+03. Rounding can raise the exponent, as 9.96 becomes 1.0E+1 and not 10.0E+0. "E-"
    // writes a sign for negative exponents only.
    const struct {
        const char* pattern;
        double x;
        const char* text;
    } cases[] = {
        {"0.########", 0, "0."},
        {"0.########", 0.5, "0.5"},
        {"0.########", 12345678, "12345678."},
        {"0.00", 0.125, "0.13"},
        {"0.00", 2.675, "2.68"},
        {"0", 2.5, "3"},
        {"0.0", -0.05, "-0.1"},
        {"0.00", -0.001, "0.00"},
        {"00", 5, "05"},
        {"000", 7, "007"},
        {"0", 1234.5, "1235"},
        {"#", 0, ""},
        {"#.##", 0.5, ".5"},
        {"0.0#####", 1, "1.0"},
        {"0.##############", 1.0 / 3, "0.33333333333333"},
        {"0.0################", 0.1, "0.1"},
        {"0.00", 1e20, "100000000000000000000.00"},
        {"0.###E+###", 12345678, "1.235E+7"},
        {"0.############E+###", 0.000001, "1.E-6"},
        {"0.############E+###", 0, "0.E+0"},
        {"0.00E+00", 123456, "1.23E+05"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E-00", 0.0123, "1.23E-02"},
        {"0.0E+0", 9.96, "1.0E+1"},
        {"00.0E+00", 12345, "12.3E+03"},
        {"0.#########e+##", 1.5e10, "1.5e+10"},
        {"0.00000000000000E+000", -1e-300, "-1.00000000000000E-300"},
        {"x0y", 5, "x5y"},
        {"", 0.5, "0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::format(c.x, QString::fromLatin1(c.pattern), u'.'),
                  QString::fromLatin1(c.text))
            << c.pattern << " " << c.x;
    EXPECT_EQ(rt::format(1.5, u"0.00", u','), "1,50");
    // 1e300 has 301 digits before the point, and the point is the last character.
    EXPECT_EQ(rt::format(1e300, u"0.########", u'.').size(), 302);
}

TEST(RuntimeRandom, SeedableInUnitInterval)
{
    rt::randomize(42);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(rt::rnd());
    // Seeding again with the same number must restart the same sequence, so the floats are
    // compared exactly.
    rt::randomize(42);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(rt::rnd(), first[size_t(i)]);
    // Each bound starts at the opposite end, so the draws themselves pull it to the real minimum
    // and maximum. With 1000 draws both must come within 0.01 of the ends, while 1 itself is never
    // allowed.
    float lo = 1, hi = 0;
    for (const float f : first) {
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}
