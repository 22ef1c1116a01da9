// One reading of what was typed, whatever the blanks, the language and the decimal sign: each
// row is a worksheet line typed into the driver's worksheet editor, with the value its result
// line must show (worked out by hand, with Python's datetime or its decimal module, never taken
// from the program) or a text its outcome shows or must not show.

#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"
#include "tests/e2e/linerows.h"
#include "diagram/model/diagrammodel.h"
#include "math/unitconversion.h"
#include "platform/core/runtime.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

using linerows::expectRows;
using linerows::kNoValue;
using linerows::Row;

// clang-format off
// Rows whose outcome reads the same in both languages and with both decimal signs.
const Row kRows[] = {
    // Interval words after a blank, in quotes, or as their number: one list, 0 .. 9.
    {"d1 := date2num(15.7.2031)", 48044},
    {"dateDiff(d1; d1 + 45; d)", 45},
    {"dateDiff(d1; d1 + 45; \"d\")", 45},
    {"dateDiff(d1; d1 + 45; 3)", 45},
    {"dateDiff( d1 ; d1+45 ; ww )", 6},          // Sunday to Sunday: 20.7. .. 24.8.
    {"dateDiff(d1; d1 + 45; w)", 6},              // whole weeks of 7 days
    // The manual's count of the working days: Monday to Friday, both ends counted.
    {"sum((datePart(d; w) > 1)*(datePart(d; w) < 7); d; date2num(2.9.2026); date2num(18.12.2026))", 78},
    {"datePart(d1; yyyy)", 2031},
    {"datePart(d1;  q )", 3},
    {"datePart(d1; \"m\")", 7},
    {"datePart(d1; 9)", 196},                     // day of the year
    {"datePart(d1; y)", 196},
    {"month(dateAdd(d1; 7; m))", 2},
    {"year(dateAdd(d1; 7; m))", 2032},
    {"day(dateAdd(d1; 3; \"ww\"))", 5},           // 15.7. + 21 days
    {"dateAdd(d1; 2; 10)", kNoValue, "y (9)"},
    {"datePart(d1; 1.5)", kNoValue, "s (0), n (1)"},
    {"datePart(d1; -1)", kNoValue, "s (0), n (1)"},
    {"datePart(d1; dd)", kNoValue, "yyyy (6), q (7)"},

    // SUM1 and PROD1: the running variable without its blanks, also longer than one letter.
    {"SUM1(j; j; 2; 5)", 14},
    {"SUM1(nn^2 ; nn ; 1 ; 4)", 30},
    {"PROD1( ab + 1; ab; 1; 3)", 24},
    {"SUM1(k + kk; kk; 1; 3) _$ k=10", 36},
    {"SUM1(k; 3; 1; 2)", kNoValue, "SUM1(k^2; k; 1; 10)"},
    {"PROD1(k; k*2; 1; 2)", kNoValue, "PROD1(k; k; 1; 5)"},

    // A number or a term where the running variable's name is asked gets a message.
    {"sum( k ; k ; 1 ; 4 )", 10},
    {"sum(_a; _a; 1; 3)", 6},
    {"prod(q2; q2; 1; 4)", 24},
    {"sum(7; 2)", kNoValue, "SUM(k^2; k; 1; 10)"},
    {"prod(2; 3; 4; 5)", kNoValue, "PROD(k; k; 1; 5)"},
    {"sum(k; 2*k; 1; 2)", kNoValue, "SUM(k^2; k; 1; 10)"},
    {"int(x; 2; 0; 1)", kNoValue, "INT(x^2; x; 0; 1)"},
    {"diff(x^2; 4; 2)", kNoValue, "DIFF(x^3; x; 2; 1)"},
    {"fixP(x/3 + 1; 0)", kNoValue, "FIXP(cos(x); x; 1)"},

    // Numerals of base 16 and 8 within 32 bits as the Part reads them; past them a message
    // naming the limit, never a decimal reading.
    {"hex2num(7FFFFFFF) - 2147483000", 647},
    {"hex2num(FFFFFFFE)", -2},
    {"hex2num(-7FFF)", -32767},
    {"hex2num(8000)", -32768},
    {"oct2num(177776)", -2},
    {"oct2num(-777)", -511},
    {"hex2num(FFFFFFFFF)", kNoValue, "FFFFFFFF (32"},
    {"hex2num(1000000000)", kNoValue, "FFFFFFFF (32", "1E+9"},
    {"hex2num(-8000)", kNoValue, "FFFF", "32768"},
    {"oct2num(77777777777)", kNoValue, "37777777777 (32"},
    {"oct2num(-20000000000)", kNoValue, "37777777777 (32"},
    {"bin2num(1010101010101010101010101010101010)", kNoValue, "(2147483647)"},

    // ROUND rounds the number as its line shows it, a half to even (references from Python's
    // decimal module: the price times 1.19, exactly, quantized half to even).
    {"ROUND(2.5*1.19; 2)", 2.98},
    {"ROUND(3.5*1.19; 2)", 4.16},
    {"ROUND(10.5*1.19; 2)", 12.5},
    {"ROUND(15.5*1.19; 2)", 18.44},
    {"ROUND(27.5*1.19; 2)", 32.72},
    {"ROUND(43.5*1.19; 2)", 51.76},
    {"ROUND(-0.5*1.19; 2)", -0.6},
    {"sum(ROUND((k + 0.5)*1.19; 2); k; 0; 99)", 5950},
    {"ROUND(2^60; 0) - 2^60", 0},

    // The factorial of a whole number from 0 on; the sign binds first.
    {"6!", 720},
    {"0!", 1},
    {"-(4!)", -24},
    {"(3*2)!", 720},
    {"170!", 7.257415615307999e306},
    {"4.5!", kNoValue, "gamma(x+1)"},
    {"(1/3)!", kNoValue, "gamma(x+1)"},
    {"(-2)!", kNoValue, "gamma(x+1)"},
    {"-4!", kNoValue, "gamma(x+1)"},
    {"x! _$ x=-1", kNoValue, "gamma(x+1)"},

    // A value that shows whole at its 15 digits is that whole number wherever one is asked, for
    // a literal, a name and a call alike (0.3/0.1 is 2.9999999999999996).
    {"(0.3/0.1)!", 6},
    {"(sqr(3)^2)!", 6},
    {"w3 := 0.3/0.1", 3},
    {"w3!", 6},
    {"x! _$ x=0.3/0.1", 6},
    {"sum(lspace(0; 3; 0.3/0.1); all)", 3},
    {"sum(identity(0.3/0.1); all)", 3},
    {"sum(create(0.3/0.1; 1; m); all)", 6},
    {"sum(matrix(1:2; 3:4)^(0.3/0.1); all)", 290},
    {"(-2)^(0.3/0.1)", -8},
    {"(0.3/0.1 + 1e-9)!", kNoValue, "000000001!"},
    {"lspace(0; 1; 2.5)", kNoValue, "lspace(0; 1; 11)"},

    // Pasted superscripts: a run of them is one exponent.
    {"2²³", 8388608},
    {"3 − 2 · 4² + 2²³", 8388579},
    {"10⁻³ * 1000", 1},
    {"2¹⁰", 1024},
    {"(1+2)²", 9},
    {"x³ _$ x=2", 8},

    // SUM1 and PROD1 take every bound sum takes.
    {"n5 := 3", 3},
    {"SUM1(k; k; 1; n5)", 6},
    {"SUM1(k; k; 1; (4))", 10},
    {"SUM1(k; k; 1; matrix(4))", 10},
    {"SUM1(k; k; - 2; 2)", 0},
    {"PROD1(k; k; 1; n5 + 1)", 24},
    {"sum(SUM1(k; k; 1; n); n; 1; 3)", 10},
    {"SUM1(k; k; 1; 3; 1)", kNoValue, "SUM(k; k; 1; 9; 2)"},
    {"SUM1(k; k; 1; 2i)", kNoValue, "SUM1(k^2; k; 1; n)"},

    // How a line was read, said in a comment line where it may surprise; the values stay.
    {"if(5 >= 3+4; 1; 0)", kNoValue, "(5 >= 3)+4"},
    {"if(5 >= 3+4; 1; 0)", kNoValue, "5 >= (3+4)"},
    {"if(5+1 >= 3; 7; 8)", 7},
    {"if(2 >= -1; 7; 8)", 7},
    {"if(2 >= 1e-3; 7; 8)", 7},
    {"cc := 2", 2},
    {"CC := 5", kNoValue, "cc:"},
    {"CC := 6", 6},
    {"vv := matrix(1; -2; 3)", kNoValue},
    {"vv^2", kNoValue, "polynom(v; 2; 1)"},
    {"sum(polynom(vv; 3; 1); all)", 20},

    // A date in quotes says that dates stand without them.
    {"dateDiff(\"1.2.2026\"; \"3.2.2026\"; d)", kNoValue, "2026\" "},

    // A line of closing brackets only gets the bracket message.
    {")", kNoValue, "'('"},
    {"  ) ", kNoValue, "'('"},
    {")))", kNoValue, "'('"},
};

// A line shows its own value: a term-taking call inside another call, text pasted from
// elsewhere, and the readings that another one lies near, each said in a comment line.
const Row kOwnValueRows[] = {
    // fixP inside a function: the function's value, the fixed point's comment below it.
    {"sqr(fixP(x/2 + 2; x; 0))", kNoValue, " 2\\n'"},
    {"ROUND(fixP(cos(x); x; 1); 3)", kNoValue, "739\\n'"},
    {"max(fixP(x/2 + 1; x; 0); 7)", kNoValue, " 7\\n'"},
    {"sum(fixP(x/2 + k; x; 0); k; 1; 3)", 12},
    {"diff(fixP(t/2 + x; t; 0) + x^2; x; 2)", kNoValue, " 6\\n'"}, // fixP in a derivative's term
    {"r1 := sqr(fixP(x/2 + 2; x; 0))", kNoValue, " 2\\n'"},
    {"r1", 2},
    {"fixP(x/2 + 2; x; 0) + 1", kNoValue, " 5\\n'"},
    {"sqr(fixP(x + 1; x; 0))", kNoValue, "fixP(cos(x); x; 1)"},
    // ... also where the call around it takes 1 x 1 matrices, or another fixP finds a point.
    {"max(fixP(x + matrix(1); x; matrix(1)); matrix(0))", kNoValue, "fixP(cos(x); x; 1)"},
    {"fixP(x + 1; x; 0) + fixP(x/2; x; 1)", kNoValue, "fixP(cos(x); x; 1)"},
    {"fixP(x/2; x; 1) + fixP(x + 1; x; 0)", kNoValue, "fixP(cos(x); x; 1)"},
    {"sum(fixP(-x + k; x; 1); k; 1; 2)", kNoValue, "fixP(cos(x); x; 1)"}, // none for k = 1
    {"max(fixP(x/2 + 1; x; matrix(0)); matrix(0))", kNoValue, " 2\\n'"},
    // SUM1 and PROD1 in the term of another: the copies take the outer variable's values.
    {"SUM1(SUM1(j; j; 1; k); k; 1; 3)", 10},
    {"PROD1(SUM1(j;j;1;k);k;1;3)", 18},
    {"SUM1(PROD1(j;j;1;k);k;1;3)", 9},
    {"SUM1(SUM1(j; j; k; k + 1); k; 1; 2)", 8},
    // The same running variable inside and outside: the inner one runs in its own term, as
    // in sum: 1 + (1+2) + (1+2+3), 1 + 2 + 6.
    {"SUM1(SUM1(k; k; 1; k); k; 1; 3)", 10},
    {"sum(sum(k; k; 1; k); k; 1; 3)", 10},
    {"SUM1(sum(k; k; 1; k); k; 1; 3)", 10},
    {"SUM1(PROD1(K; K; 1; k); k; 1; 3)", 9},
    // A loop bound that shows whole is that whole number: j runs to 2, not a unit above it.
    {"sum(prod(j <= 2; j; 1; 2*(0.1+0.2)/0.3); k; 1; 3)", 3},
    {"sum(2 - k; k; 1*(0.1+0.2)/0.3; 0.3/0.1)", 0, nullptr, "E-"},
    // One-argument int of a constant is the integral from 0 to 1; FIX gives the whole part.
    {"int(7.9)", kNoValue, "FIX("},
    {"INT(-2)", kNoValue, "FIX(-2)"},
    {"int(x^2; x; 0; 3)", 9},
    {"int(r1)", kNoValue, "FIX(r1)"},
    // ... and so is one of a name or a term without x.
    {"bw := 4.7", 4.7},
    {"int(bw)", kNoValue, "FIX(bw)"},
    {"int(bw/3)", kNoValue, "FIX(bw/3)"},
    {"int(2*x)", 1},
    // A comment inside a number says how the line was read.
    {"1'234.50*2", kNoValue, "1234.50"},
    {"preis := 1'234.50*2", kNoValue, "1234.50"},
    {"preis", 1},
    {"max(1'234.5; 3)", kNoValue, "1234.5"}, // the comment cut the bracket: the message says it
    {"5 ' 123 apples", 5},
    {"1'23", 1},
    {"1'2345", 1},
    // Pasted text: the character named, the known signs taken as meant (the examples with the
    // sheet's decimal sign: kPointRows, kCommaRows).
    {"1200.50\t980.25\t1430.00", kNoValue, "A := load(#)", "\t"}, // its echo too shows ⇥
    // A tab where a blank may stand reads as a blank.
    {"\t2+3", 5},
    {"2 +\t3\t", 5},
    {"tb := 5\t' five", 5},
    {"tb", 5},
    {"max(\t4;\t7)", 7},
    {"2×3", kNoValue, "6/2"},
    {"6÷2", kNoValue, "6/2"},
    {"2²⁻¹", kNoValue, "2^(2-1)"},
    {"10⁺³", 1000},
    {"2⁺² + 1", 5},
    {"10⁻³ * 1000", 1},
    {"3+−+−2", 5},
    {"2 − −3", 5},
    {"conv(10; μm; µm)", 10},
    {"conv(3; μm; nm)", 3000},
    {"conv(20; °C; K)", kNoValue, " C."},
    {"conv(1; Mpc; ly)", kNoValue, "MPc."},
    {"conv(1; xyz; m)", kNoValue, nullptr, "nearest"},
    // The comment on a vector's power names the power typed.
    {"ww := matrix(1; 2; 3)", kNoValue},
    {"ww^3", kNoValue, "(v·v)·v"},
    {"ww^4", kNoValue, "(v·v)^2"},
    // The first row of matrix(...) sets its columns: the cells a longer row loses are named.
    {"mm := matrix(1; 2:3; 4)", kNoValue, "2:3"},
    {"det(matrix(1:2; 3:4:5))", kNoValue, " -2\\n'"},
    {"sum(det(matrix(k:1; 2:3:4)); k; 1; 2)", kNoValue, " 5\\n'"},
    {"matrix(1:2:3; 4)", kNoValue, nullptr, "matrix(1:0; 2:3)"},
    // A failure in the branch "if" does not take is none of the line's, and that branch leaves
    // no comment, in a loop's term too.
    {"q1 := 8", 8},
    {"if(q1 > 100; fixP(x + 1; x; 0); q1)", 8},
    {"sum(if(k > 5; fixP(x + 1; x; 0); k); k; 1; 3)", 6},
    {"prod(if(k > 5; 1/0; k); k; 1; 4)", 24},
    {"if(1 < 0; fixP(x/2 + 1; x; 0); 5)", 5},
    {"if(1 > 0; 5; fixP(x/2 + 1; x; 0))", 5},
    {"if(1 > 0; fixP(x/2 + 1; x; 0); 5)", kNoValue, " 2\\n'"},
    {"if(1 > 0; fixP(x + 1; x; 0); 5)", kNoValue, "fixP(cos(x); x; 1)"},
    {"if(1; 5; 1/0)", 5},
    {"if(1; 5; -3^2)", 5},
    {"if(q1 > 100; -3^2; 2)", 2},
    {"if(q1 < 100; -3^2; 2)", kNoValue, "(-3)^2"},
    {"if(0; 1/0; 5)", 5},
    {"diff(if(x > 5; fixP(t + 1; t; 0); x^2); x; 2)", 4},
    // A bound with a fraction that shows is taken as it is: a pass runs while the running value
    // is at most the end (at least, counting down); one that shows whole at 15 digits is whole.
    {"sum(k; k; 1; 2.999999999)", 3},
    {"sum(k; k; 1; 3.999999999)", 6},
    {"prod(k; k; 1; 4.000000001)", 24},
    {"sum(k; k; 3.999999999; 1; -1)", 9}, // 3.999999999 + 2.999999999 + 1.999999999
    {"sum(k; k; 1e6; 1e6 + 0.3; 0.1)", 4000000.6},
    // SUM1 around a call with a term of its own writes its values into that term too.
    {"SUM1(sum(j*k; j; 1; 2); k; 1; 3)", 18},
    {"PROD1(sum(j + k; j; 1; 2); k; 1; 2)", 35},
    {"SUM1(sum(j*k; j; 1; k); k; 1; 3)", 25},
    // A sign before a number binds before its power: said where the power is even or no whole
    // number. A name takes the power first.
    {"-3^2", kNoValue, "(-3)^2"},
    {"2*-3^2", kNoValue, "-(3^2)"},
    {"-3²", kNoValue, "(-3)^2"},
    {"-3^3", -27},
    {"2-3^2", -7},
    {"-x^2 _$ x=3", -9},
    // An odd whole exponent in brackets, with decimals or a sign gives the same either way.
    {"-2^(3)", -8},
    {"-2^3.0", -8},
    {"-2^-3", -0.125},
    {"-2^(-3)", -0.125},
    {"-2^(2)", kNoValue, "(-2)^(2)"},
    // A name refused for an assignment stays the built-in constant: its use says so.
    {"E := m*c^2", kNoValue, "E"},
    {"E/1e15", kNoValue, "E := m"},
    {"E := 5", kNoValue},
    {"E*2", kNoValue, "E := 5"},
    {"exp(1)*2", 5.43656365691809},
    // Messages that say how to write what was meant.
    {"median(1; 2; 3)", kNoValue, "mean(5; 9)"},
    {"stdev(1; 2; 3)", kNoValue, "ssd(1; 2; 3)"},
    {"StdDev(1; 2; 3)", kNoValue, "ssd(1; 2; 3)"},
    {"250 mL", kNoValue, "conv(250; ml; l)"},
    {"100 + 5%", kNoValue, "15/100*200"},
    {"(100 + 5%)*2", kNoValue, "15/100*200"},
    {"[2; 5]", kNoValue, "matrix(1:2; 3:4)", "']'"},
    {"conv(12; chain; m)", kNoValue, "chain", "nearest"},
    {"ROUND(1234; -2)", kNoValue, "ROUND(x/100; 0)*100"},
    // A comment speaks of the line's own result, not of a term inside it.
    {"int(int(x*y; y; 0; 1); x; 0; 2)", 1},
    {"diff(int(t*x; t; 0; 1); x; 2)", 0.5},
};

// Rows whose outcome depends on the decimal sign: a group of three digits behind the mark
// that is not the decimal sign keeps its reading and gets a comment line; the examples of the
// texts on pasted characters write the sheet's decimal sign.
const Row kPointRows[] = {
    {"fee := 2,500+120", kNoValue, " 122.5\\n' 2,500", "\\n'\\n"},
    {"fee", 122.5},
    {"a*2 _$ a=2,500", kNoValue, " 5\\n' 2,500"},
    {"if(1; 2; 2,500)", 2},
    {"max(12,345; 1)", kNoValue, " 12.345\\n' 12,345"},
    {"2.500+120", 122.5},
    {"1,5+1", 2.5},
    {"0,500*2", 1},
    {"1,2345*2", 2.469},
    {"£250*1.2", kNoValue, "250*1.2"},
    {"€5", kNoValue, "250*1.2"}, // typed, as pasted
    {"5 €", kNoValue, "250*1.2"},
    {"1’234.50*2", kNoValue, "1 234.50"},
    {"1200.50\t980.25", kNoValue, "max(1200.5; 980.25)"},
};
const Row kCommaRows[] = {
    {"preis := 1.234*2", kNoValue, " 2,468\\n' 1.234"},
    {"preis", 2.468},
    {"1,234*2", 2.468},
    {"dateDiff(1.1.2026; 31.01.2026; d)", 30},
    {"£250*1.2", kNoValue, "250*1,2"},
    {"€5", kNoValue, "250*1,2"},
    {"1’234.50*2", kNoValue, "1 234,50"},
    {"1200.50\t980.25", kNoValue, "max(1200,5; 980,25)"},
};

// Dates as each language writes them, and keeps them under the decimal comma.
const Row kGermanDates[] = {
    {"d1 := date2num(15.7.2031)", 48044},
    {"num2date(d1)", kNoValue, " 15.07.2031", "15,07"},
    {"dateAdd(d1; 1; d)", kNoValue, " 16.07.2031", "16,07"},
    {"dateAdd(d1; 2; ww) + 0,5", kNoValue, " 29.07.2031 12:00:00", "29,07"},
    {"dateAdd(d1; 100000; yyyy)", kNoValue, "DATEADD(15.07.2031;", "15,07,2031"},
};
const Row kEnglishDates[] = {
    {"d1 := date2num(15.7.2031)", 48044},
    {"num2date(d1)", kNoValue, " 7/15/2031"},
    {"dateAdd(d1; 1; d)", kNoValue, " 7/16/2031"},
    {"dateAdd(d1; 100000; yyyy)", kNoValue, "DATEADD(7/15/2031;"},
};
// clang-format on

class OneReading : public DriverHome {};

TEST_F(OneReading, EveryRowInBothLanguagesWithBothDecimalSigns)
{
    for (const char* lang : {"de", "en"}) {
        for (const char* decimal : {"point", "comma"}) {
            SCOPED_TRACE(std::string(lang) + " " + decimal);
            EvalDriver driver({lang, "rad", decimal, {}});
            expectRows(driver, std::begin(kRows), std::end(kRows));
        }
    }
}

TEST_F(OneReading, EveryLineShowsItsOwnValueInBothLanguagesWithBothDecimalSigns)
{
    for (const char* lang : {"de", "en"}) {
        for (const char* decimal : {"point", "comma"}) {
            SCOPED_TRACE(std::string(lang) + " " + decimal);
            EvalDriver driver({lang, "rad", decimal, {}});
            expectRows(driver, std::begin(kOwnValueRows), std::end(kOwnValueRows));
        }
    }
}

TEST_F(OneReading, NumbersAndExamplesWithTheSheetsDecimalSign)
{
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        {
            EvalDriver driver({lang, "rad", "point", {}});
            expectRows(driver, std::begin(kPointRows), std::end(kPointRows));
        }
        EvalDriver driver({lang, "rad", "comma", {}});
        expectRows(driver, std::begin(kCommaRows), std::end(kCommaRows));
    }
}

// A date with slashes reads as the program's language writes it; where the desktop writes the
// day and the month the other way round and they could swap, a comment line names the date.
TEST_F(OneReading, SlashDatesThatTheDesktopWritesTheOtherWayAreNamed)
{
    const QLocale before = rt::locale();
    struct Case {
        const char* lang;
        const char* locale;
        const char* line;
        double value; // days since 1.1.2026, by hand
        const char* note;
    };
    // clang-format off
    const Case cases[] = {
        {"en", "en_GB", "date2num(3/1/2026) - date2num(1.1.2026)", 59, "3.1.2026"},
        {"en", "en_GB", "date2num(3/3/2026) - date2num(1.1.2026)", 61, nullptr},
        {"en", "en_GB", "date2num(3/13/2026) - date2num(1.1.2026)", 71, nullptr},
        {"en", "en_US", "date2num(3/1/2026) - date2num(1.1.2026)", 59, nullptr},
        {"de", "en_US", "date2num(3/1/2026) - date2num(1.1.2026)", 2, "1.3.2026"},
        {"de", "de_DE", "date2num(3/1/2026) - date2num(1.1.2026)", 2, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.locale + " " + c.line);
        rt::setLocale(QLocale(QString::fromLatin1(c.locale)));
        EvalDriver driver({c.lang, "rad", "point", {}});
        const QString shown = driver.evaluateLine(QString::fromUtf8(c.line));
        const qsizetype end = shown.indexOf(QLatin1String("\\n"));
        EXPECT_EQ(linerows::valueOf(end < 0 ? shown : shown.left(end)), c.value) << shown.toStdString();
        EXPECT_EQ(end >= 0, c.note != nullptr) << shown.toStdString();
        if (c.note) {
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.note))) << shown.toStdString();
        }
    }
    rt::setLocale(before);
}

// On a desktop that writes the day first (or the month first), a slash date that names no day
// says how it is read, and a date shown with slashes says which day it is.
TEST_F(OneReading, SlashDatesSayHowTheyReadOnADesktopOfTheOtherOrder)
{
    const QLocale before = rt::locale();
    struct Case {
        const char* lang;
        const char* locale;
        const char* line;
        const char* shows;
        const char* hides;
    };
    // clang-format off
    const Case cases[] = {
        {"en", "en_GB", "dateDiff(3/2/2026; 25/11/2026; d)", "25.11.2026", nullptr},
        {"en", "en_US", "dateDiff(3/2/2026; 25/11/2026; d)", "11/25/2026", nullptr},
        {"de", "de_DE", "dateDiff(3/25/2026; 1.4.2026; d)", "25.3.2026", nullptr},
        {"en", "en_GB", "dateDiff(3/2/2026; 13/13/2026; d)", nullptr, "13.13"},
        // 3 February 2026 + 90 days is 4 May 2026, which en_GB writes 4/5/2026.
        {"en", "en_GB", "num2date(date2num(3.2.2026) + 90)", " 5/4/2026\\n' 5/4/2026", nullptr},
        {"en", "en_GB", "num2date(date2num(3.2.2026) + 93)", " 5/7/2026\\n'", nullptr},
        {"en", "en_US", "num2date(date2num(3.2.2026) + 90)", " 5/4/2026", "\\n"},
        {"en", "en_GB", "num2date(date2num(3.2.2026) + 100)", " 5/14/2026", "\\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.locale + " " + c.line);
        rt::setLocale(QLocale(QString::fromLatin1(c.locale)));
        for (const char* decimal : {"point", "comma"}) {
            EvalDriver driver({c.lang, "rad", decimal, {}});
            const QString shown = driver.evaluateLine(QString::fromUtf8(c.line));
            if (c.shows) {
                EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shows))) << shown.toStdString();
            }
            if (c.hides) {
                EXPECT_FALSE(shown.contains(QString::fromUtf8(c.hides))) << shown.toStdString();
            }
        }
    }
    rt::setLocale(before);
}

// Every symbol of the unit tables, as the manual lists it, goes through conv both ways: to the
// first unit of its category and back, by the factors of the table.
TEST_F(OneReading, EveryUnitSymbolConvertsBothWaysInBothLanguages)
{
    for (const auto& [lang, decimal] : {std::pair{"en", "point"}, std::pair{"de", "comma"}}) {
        SCOPED_TRACE(std::string(lang) + " " + decimal);
        EvalDriver driver({lang, "rad", decimal, {}});
        const modMathConversion::UnitCategories& table = driver.state().unitTable().categories();
        ASSERT_FALSE(table.empty());
        int converted = 0;
        // The shown value: eight decimals, or fifteen significant digits in exponent form.
        const auto expectShown = [](const QString& shown, double expected) {
            EXPECT_NEAR(linerows::valueOf(shown), expected,
                        std::max(1e-7 * std::fabs(expected), 0.51e-8));
        };
        for (std::size_t c = 0; c < table.size(); ++c) {
            for (const modMathConversion::Unit& u : table[c]) {
                // The partner: the category's first unit, or its second for the first itself
                // (a category of one unit, volts or farads, converts it to itself, named as the
                // partner: F alone is a Fahrenheit or a farad).
                const bool single = table[c].size() == 1;
                const modMathConversion::Unit& base =
                    &u == &table[c].front() && !single ? table[c][1] : table[c].front();
                const QString partner = single ? u.name : base.symbol;
                const QString there = QStringLiteral("conv(2; %1; %2)").arg(u.symbol, partner);
                const QString back = QStringLiteral("conv(2; %1; %2)").arg(partner, u.symbol);
                const QString shownThere = driver.evaluateLine(there);
                const QString shownBack = driver.evaluateLine(back);
                SCOPED_TRACE(there.toStdString() + " -> " + shownThere.toStdString() + ", " +
                             back.toStdString() + " -> " + shownBack.toStdString());
                EXPECT_FALSE(std::isnan(linerows::valueOf(shownThere)));
                EXPECT_FALSE(std::isnan(linerows::valueOf(shownBack)));
                if (int(c) == modMathConversion::kTemperature)
                    continue; // scale codes, not factors
                const double ratio = u.factor / base.factor;
                if (u.symbol.contains(u"m_")) { // a photon's wavelength: the energy is h c / λ
                    expectShown(shownThere, ratio / 2);
                    expectShown(shownBack, ratio / 2);
                } else {
                    expectShown(shownThere, 2 * ratio);
                    expectShown(shownBack, 2 / ratio);
                }
                ++converted;
            }
        }
        EXPECT_GT(converted, 100);
    }
}

// hold and diag take a 1 x 1 matrix as its value and refuse a larger one.
TEST_F(OneReading, HoldAndDiagReadAOneByOneMatrixAsItsValue)
{
    EvalDriver driver({"en", "rad", "point", {}});
    driver.evaluateLine(QStringLiteral("hold(matrix(1))"));
    EXPECT_TRUE(driver.state().holdFlags[0]);
    driver.evaluateLine(QStringLiteral("hold(matrix(0))"));
    EXPECT_FALSE(driver.state().holdFlags[0]);
    EXPECT_TRUE(driver.evaluateLine(QStringLiteral("hold(matrix(1:1))")).startsWith(u"! "));
    EXPECT_FALSE(driver.state().holdFlags[0]);
    EXPECT_EQ(driver.evaluateLine(QStringLiteral("plot(x; x; 0; 1)")), u"-");
    EXPECT_EQ(driver.evaluateLine(QStringLiteral("diag(matrix(1))")), u"-");
    EXPECT_TRUE(driver.evaluateLine(QStringLiteral("diag(matrix(1:2))")).startsWith(u"! "));
}

TEST_F(OneReading, DatesKeepTheirFormWhateverTheDecimalSign)
{
    for (const char* decimal : {"point", "comma"}) {
        SCOPED_TRACE(decimal);
        {
            EvalDriver driver({"de", "rad", decimal, {}});
            expectRows(driver, std::begin(kGermanDates), std::end(kGermanDates));
        }
        EvalDriver driver({"en", "rad", decimal, {}});
        expectRows(driver, std::begin(kEnglishDates), std::end(kEnglishDates));
    }
}

// Superscripts that are no whole exponent behind an operand, as the dead key ^ of a German,
// Swiss or French keyboard types them where a power was meant: each line gets the message that
// names the key and writes the line as meant, never a value.
TEST_F(OneReading, SuperscriptsTheDeadKeyTypedGetAMessageNeverAValue)
{
    struct Case {
        const char* line;
        const char* meant;
    };
    const Case cases[] = {
        {"2²0", "2^20"},           {"3²7", "3^27"},         {"3².5", "3^2.5"},
        {"3²,5", "3^2,5"},         {"10⁻³.5", "10^-3.5"},   {"10⁻³,5", "10^-3,5"},
        {"(1+1/12)³60", "(1+1/12)^360"},                    {"2²(3)", "2^2(3)"},
        {"2²x _$ x=3", "2^2x _$ x=3"},                      {"x²pi _$ x=3", "x^2pi _$ x=3"},
        {"³", "^3"},               {"  ²  ", "^2"},         {"2 + ³", "2 + ^3"},
        {"10⁻3", "10^-3"},         {"8⁽1/3)", "8^(1/3)"},   {"1¹3", "1^13"},
        {"a := 2⁰.5", "a := 2^0.5"},
    };
    for (const char* lang : {"de", "en"}) {
        const QString key = lang == std::string("de")
                                ? QStringLiteral("^ und danach ein Leerzeichen ergibt ^")
                                : QStringLiteral("^ then a blank types ^");
        for (const char* decimal : {"point", "comma"}) {
            EvalDriver driver({lang, "rad", decimal, {}});
            for (const Case& c : cases) {
                const QString shown = driver.evaluateLine(QString::fromUtf8(c.line));
                SCOPED_TRACE(std::string(lang) + " " + decimal + ": " + c.line + " -> " +
                             shown.toStdString());
                EXPECT_TRUE(shown.startsWith(u"! "));
                EXPECT_TRUE(shown.contains(key));
                // The message writes the sheet's decimal sign.
                EXPECT_TRUE(QString(shown).replace(u',', u'.').contains(
                    QString::fromUtf8(c.meant).replace(u',', u'.')));
            }
            // Nothing was stored by the refused assignment.
            EXPECT_TRUE(driver.evaluateLine("a").startsWith(u"! "));
        }
    }
}

} // namespace

// The branch "if" does not take is not evaluated: it draws nothing.
TEST_F(OneReading, TheBranchIfDoesNotTakeDrawsNothing)
{
    EvalDriver driver({"en", "rad", "point", {}});
    driver.evaluateLine("q1 := 8");
    for (const char* line : {"if(q1 > 100; fixP(x+1;x;0); q1)", "if(q1 < 100; q1; plot(x;x;0;1))",
                             "sum(if(k > 5; fixP(x/2+1;x;0); k); k; 1; 3)"}) {
        const QString shown = driver.evaluateLine(line);
        SCOPED_TRACE(std::string(line) + " -> " + shown.toStdString());
        EXPECT_FALSE(shown.startsWith(u"! "));
        const DiagramModel* diagram = driver.diagrams().current();
        EXPECT_TRUE(!diagram || diagram->plotCount == 0);
    }
}
