// What the user typed is what is computed: each row is a worksheet line typed into the driver's
// worksheet editor, with the value its result line must show (worked out by hand or with
// Python's datetime, never taken from the program) or a text of the line or message it gives.

#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"
#include "tests/e2e/linerows.h"

#include "platform/core/runtime.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using linerows::expectRows;
using linerows::kNoValue;
using linerows::valueOf;
using linerows::Row;

// clang-format off
// Typed with the decimal comma set, so that the editor keeps every "," as typed (with the
// decimal point set it writes a typed "," as "."; see kPointRows).
const Row kRows[] = {
    // A running, integration or derivative variable is the loop's own inside its term only:
    // after the loop the name means what it meant before, at every depth.
    {"sum(k;k;1;3)*k _$ k=10", 60},
    {"int(u;u;0;2)*u _$ u=10", 20},
    {"sum(c;c;1;2)+c _$ c=100", 103},
    {"prod(k;k;1;4)+k _$ k=0.5", 24.5},
    {"diff(k^2;k;3)*k _$ k=10", 60},
    {"sum(sum(1;k;1;5)*k;k;1;3)", 30},
    {"prod(sum(1;k;1;4)+k;k;1;2)", 30},
    {"sum(int(k;k;0;1)+k;k;1;3)", 7.5},
    {"sum(sum(j*k;j;1;2)+j;k;1;2) _$ j=100", 209},
    // ... and a name that was none before the loop is none after it.
    {"sum(k;k;1;3)+k", kNoValue, "Unknown term"},

    // Lists typed with blanks after the commas get the message of the list without blanks;
    // digits parted by a blank are one number only in groups of three.
    {"max(1,2,3)", kNoValue, "1,2,3 is no number", "1.2.3"},
    {"max(1, 2, 3)", kNoValue, "1, 2, 3 is no number", "1. 2"},
    {"mean(1, 5, 9)", kNoValue, "1, 5, 9 is no number"},
    {"min(10, 20)", kNoValue, "10, 20 is no number"},
    {"sqr(4, 5)", kNoValue, "4, 5 is no number"},
    {"sin(1, 2)", kNoValue, "1, 2 is no number"},
    {"sum(k;k;1, 5;3)", kNoValue, "1, 5 is no number"},
    {"2 3", kNoValue, "2 3 is no number: a blank in a number only parts groups of three digits"},
    {"1 2 + 3", kNoValue, "1 2 is no number"},
    {"1 0000", kNoValue, "1 0000 is no number"},
    {"1 000 000", 1e6},
    {"1\u2009000\u2009000", 1e6},
    {"1\u00A0000", 1000},
    {"1\u202F000", 1000},
    {"max(1; 2; 3)", 3},
    {"1,5+1", 2.5},
    {"2*12 345,5", 24691},

    // A number in E notation is written without blanks; a blank beside the letter is refused,
    // never read as a product with Euler's number. A lone e after a number stays that product.
    {"1,6 e-19", kNoValue, "1,6 e-19 is no number: a number in E notation is written without blanks"},
    {"6,02 E+23", kNoValue, "6,02 E+23 is no number"},
    {"1,6E -19", kNoValue, "1,6E -19 is no number"},
    {"2,5 e-3", kNoValue, "2,5 e-3 is no number"},
    {"2 e3", kNoValue, "2 e3 is no number"},
    {"1+2 e 3", kNoValue, "2 e 3 is no number"},
    {"sum(k*2 e-1;k;1;2)", kNoValue, "2 e-1 is no number"},
    {"2,5e-3", 0.0025},
    {"6,02E+23", 6.02e23},
    {"2 pi", 6.283185307179586},
    {"2 x _$ x=3", 6},
    {"2 e", 5.43656365691809},
    {"2 e - 1", 4.43656365691809},
    {"2 exp(1)", 5.43656365691809},

    // A mark of the compile typed in a numeral is refused as elsewhere.
    {"hex2num(F\u00ACF)", kNoValue, "column 10: hex2num", "15"},
    {"bin2num(1\u00B01)", kNoValue, "The degree sign \u00B0 is not written"},
    {"len(a\u00B0b)", 3}, // a text holds any character

    // A local is a name, the first "=" and the term up to the next ";" outside brackets.
    {"y _$ y=3=3", 1},
    {"y _$ y=3=>2", 1},
    {"y _$ y=3>=2", 1},
    {"y _$ y=3<=2", 0},
    {"y _$ y=3>2", 1},
    {"y*2 _$ y=if(3>=2;5;6)", 10},
    {"y+z _$ y=2<=3; z=y=1", 2},

    // SUM1 and PROD1 write each value in brackets: a sign or a factor in front keeps its meaning.
    {"SUM1(-k^2;k;2;2)", -4},
    {"SUM1(2 k;k;1;2)", 6},
    {"SUM1(k^2;k;-2;-1)", 5},
    {"PROD1(-k;k;1;3)", -6},
    {"SUM1(k>=2;k;1;3)", 2},
    {"SUM1(k 2;k;1;2)", kNoValue, "k 2"},

    // A ";" behind "_$" that another local follows separates the locals of one statement.
    {"a*b _$ a=2; b=a+1", 6},
    {"a*b _$ a = 2;b=a*a", 8},
    {"x^2 _$ x=3; 5+1", 6},

    // 0/0 keeps its value 0 and says once for the line that it has none.
    {"0/0", kNoValue, " 0\\n' 0/0 has no value; 0 is shown."},
    {"sqr(0/0)", kNoValue, "' 0/0 has no value; 0 is shown."},
    {"sum(0/(k-2);k;1;3)", kNoValue, " 0\\n' 0/0 has no value; 0 is shown."},
    {"0/0+0/0", kNoValue, " 0\\n' 0/0 has no value; 0 is shown.", "shown.\\n'"},
    // The loop's look at its term with the variable at 0 is none of its values.
    {"sum(k/k;k;1;3)", 3, nullptr, "0/0"},
    {"1/2", 0.5},

    // Messages quote what was typed, and the name rules agree with their message.
    {"2*1,000,000", kNoValue, "1,000,000 is no number", "1.000.000"},
    {"conv(37,6, J, Wh)", kNoValue, "separated by \";\""},
    {"plotlogx(x^2, x, 10, 1000)", kNoValue, "2, x is no number: arguments are separated by",
     "x.10.1000"},
    {"t1 := 5", 5},
    {"s1 := 2", 2},
    {"r1 := 3", 3},
    {"f3 := 4", 4},
    {"phi2 := 1", 1},
    {"t1*s1+r1*f3-phi2", 21},
    {"x1 := 5", kNoValue, "X, Y and Z also with a number behind them"},
    {"end := 5", kNoValue, "is a word kept by the program"},

    // A message shows a term with the sheet's decimal sign and a file name or a word as typed.
    {"load(f;all;1,5)", kNoValue, "1,5 is no value of argument 3"},
    {"rename(\"g05.csv\";b)", kNoValue, "RENAME(\"g05.csv\";b)"},
    {"flip(identity(2);lr.x)", kNoValue, "FLIP(...;lr.x)"},
    // One matrix over the cell bound is no want of memory: the message says the bound.
    {"identity(8000)", kNoValue,
     "A matrix holds at most 50000000 cells: 8000 \u00D7 8000 are 64000000 cells."},
};
// clang-format on

// With the decimal point set the editor writes a typed "," as "."; the messages quote the line
// as it stands, and blanks after the commas change nothing.
const Row kPointRows[] = {
    {"max(1,2,3)", kNoValue, "The number 1.2.3 has more than one decimal mark"},
    {"max(1, 2, 3)", kNoValue, "The number 1. 2. 3 has more than one decimal mark"},
    {"min(10, 20)", kNoValue, "10. 20 is no number"},
    {"sin(1, 2)", kNoValue, "1. 2 is no number"},
    {"2 3", kNoValue, "2 3 is no number"},
    {"1 000 000*2", 2e6},
    {"plotlogx(x^2, x, 10, 1000)", kNoValue, "has more than one decimal mark", "x.10.1000"},
    {"rename(\"g05,1.csv\";b)", kNoValue, "RENAME(\"g05,1.csv\";b)"},
    {"flip(identity(2);lr,x)", kNoValue, "FLIP(...;lr,x)"},
};

// Arguments left out take the defaults of the function reference; words, flags, numerals and
// empty arguments that a function cannot take are refused with a message quoting what was typed.
// Values by hand: int of x and x^2 over [0, 1], the derivative of x^2+3x at 0, the numerals.
const Row kArgumentRows[] = {
    {"int(x)", 0.5},
    {"int(x^2)", 0.33333333},      // 1/3 to the eight places shown
    {"int(x^2;x;;2)", 2.66666667}, // 8/3
    {"int(x;x;1)", 0.0},
    {"diff(x^2+3*x;x)", 3},
    {"diff(x^3;x;2)", 12},
    {"sum(k;k;1)", 0},
    {"sum(k^2+1;k)", 1},
    {"prod(k;k;2)", 1},
    {"sum(k;k;;3)", 6},
    {"max(1;;3)", kNoValue, "argument 2 is empty", "MAX(0"},
    {"mean(;)", kNoValue, "argument 1 is empty", "MEAN(0"},
    {"max(1;)", kNoValue, "argument 2 is empty", "MAX(0"},
    {"RGB(1;;3)", kNoValue, "argument 2 is empty"},
    {"delete()", kNoValue, "Too few arguments"},
    {"ChooseColorTable()", kNoValue, nullptr, "! "},
    {"ChooseColorTable(xyz)", kNoValue, "xyz is no value of argument 1. Allowed are rainbow"},
    {"ChooseColorTable(gray;10;xyz)", kNoValue, "xyz is no value of argument 3"},
    {"setdatatype(A;xyz)", kNoValue, "xyz is no value of argument 2. Allowed are x, y and n"},
    {"setdatatype(A;123)", kNoValue, "123 is no value of argument 2"},
    {"viewCurveLegend(xyz)", kNoValue, "xyz is no value of argument 1. Allowed are north"},
    {"hist(x;x;0;1;xyz)", kNoValue, "xyz is no value of argument 5"},
    {"load(f;all;-1)", kNoValue, "-1 is no value of argument 3"},
    {"viewColorLegend(left)", kNoValue, "left is no value of argument 1. Allowed are right, hide"},
    {"animate(plot(x;x;0;1);t;0;1;1;0;3)", kNoValue, "3 is no value of argument 7"},
    {"cld(xyz)", kNoValue, "xyz is not taken: cld has nothing between its brackets"},
    {"newdiag(5)", kNoValue, "5 is not taken"},
    {"DatePart(1.3.2026;xyz)", kNoValue, "xyz is no value of argument 2. Allowed are s (0)",
     "DATEPART"},
    {"DatePart(1.3.2026;m)", 3},
    {"bin2num(101)", 5},
    {"bin2num(-101)", -5},
    {"oct2num(17)", 15},
    {"oct2num(-17)", -15},
    {"oct2num(777)", 511},
    {"hex2num(1F)", 31},
    {"hex2num(-FF)", -255},
    {"hex2num(7fff)", 32767},
    {"bin2num(11111111111111111111)", 1048575}, // 2^20 - 1
    {"bin2num(11111111111111111111111111111111)", kNoValue, "is no binary number"},
    {"bin2num(12)", kNoValue, "12 is no binary number"},
    {"bin2num(2)", kNoValue, "2 is no binary number"},
    {"bin2num(+101)", kNoValue, "+101 is no binary number"},
    {"oct2num(19)", kNoValue, "19 is no octal number"},
    {"oct2num(8)", kNoValue, "8 is no octal number"},
    {"oct2num(1.5)", kNoValue, "1.5 is no octal number"},
    {"hex2num(FG)", kNoValue, "FG is no hexadecimal number"},
    {"hex2num(xyz)", kNoValue, "xyz is no hexadecimal number"},
    {"hex2num(0xFF)", kNoValue, "0xFF is no hexadecimal number"},
    {"hex2num(&HFF)", kNoValue, "&HFF is no hexadecimal number"},
    {"hex2num(--FF)", kNoValue, "--FF is no hexadecimal number"},
    {"True := 1", kNoValue, "True is the name of a reserved function or constant"},
    {"False := 1", kNoValue, "False is the name of a reserved function or constant"},
    {"if(False;7;8)", kNoValue, " 8\\n' False"}, // the refusal is recalled below
    {"True+1", kNoValue, " 2\\n' True"},
    {"X1[1]+1", kNoValue, nullptr, "X11"},
    {"x2[1]+1", kNoValue, "Term: x2[1]"},
};

class TypedLines : public DriverHome {};

TEST_F(TypedLines, ArgumentsLeftOutWordsAndNumerals)
{
    EvalDriver driver({"en", "rad", "point", {}});
    driver.evaluateLine(QStringLiteral("A := matrix(1:2;3:4)"));
    expectRows(driver, std::begin(kArgumentRows), std::end(kArgumentRows));
}

TEST_F(TypedLines, EveryRowShowsWhatWasTyped)
{
    EvalDriver driver({"en", "rad", "comma", {}});
    expectRows(driver, std::begin(kRows), std::end(kRows));
}

TEST_F(TypedLines, WithTheDecimalPointMessagesQuoteTheLine)
{
    EvalDriver driver({"en", "rad", "point", {}});
    expectRows(driver, std::begin(kPointRows), std::end(kPointRows));
}

// Dates read the same under every process locale (this test runs under several): a slash date
// reads month first under the English texts and day first under the German ones, never as a
// division; a date that names no day says so.
struct DateRow {
    const char* line;
    double english = kNoValue; // the value under the English texts
    double german = kNoValue;  // under the German texts
    const char* shows = nullptr;
};

// clang-format off
// Serials: days since 30 Dec 1899, from Python's datetime.date differences.
const DateRow kDateRows[] = {
    {"date2num(1/2/2000)", 36527, 36557},
    {"date2num(2000/01/02)", 36527, 36527},
    {"date2num(1.2.2000)", 36557, 36557},
    {"date2num(2000-01-02)", 36527, 36527},
    {"date2num(1/2/2000 18:00)", 36527.75, 36557.75},
    {"date2num(12/25/2026)", 46381},
    {"date2num(25/12/2026)", kNoValue, 46381},
    {"day(1/2/2000)", 2, 1},
    {"month(2000/3/4)", 3, 3},
    {"year(1/2/99)", 1999, 1999},
    {"date2num(31.2.2000)", kNoValue, kNoValue, "is no valid date"},
    {"date2num(1.13.2000)", kNoValue, kNoValue, "is no valid date"},
    {"date2num(2000/13/01)", kNoValue, kNoValue, "is no valid date"},
    {"day(31.2.2000)", kNoValue, kNoValue, "is no valid date"},
    {"DateAdd(30.2.2000;1;d)", kNoValue, kNoValue, "is no valid date"},
};
// clang-format on

class TypedDates : public DriverHome {
protected:
    void SetUp() override
    {
        DriverHome::SetUp();
        // The locale the test was started under must be the one the program takes.
        const QString expected = qEnvironmentVariable("ZV_EXPECT_LOCALE");
        if (!expected.isEmpty()) {
            ASSERT_EQ(rt::locale().name(), expected) << "the process locale did not take effect";
        }
    }
};

TEST_F(TypedDates, ReadTheSameUnderEveryLocale)
{
    for (const char* lang : {"en", "de"}) {
        SCOPED_TRACE(lang);
        EvalDriver driver({lang, "rad", "point", {}});
        const bool english = QLatin1String(lang) == QLatin1String("en");
        for (const DateRow& row : kDateRows) {
            const QString shown = driver.evaluateLine(QString::fromUtf8(row.line));
            SCOPED_TRACE(std::string(row.line) + " -> " + shown.toStdString());
            const double expected = english ? row.english : row.german;
            if (row.shows) {
                EXPECT_TRUE(shown.contains(QString::fromUtf8(row.shows)) ||
                            shown.contains(QStringLiteral("ist kein gültiges Datum")))
                    << row.shows;
            }
            if (std::isnan(expected)) {
                EXPECT_TRUE(shown.startsWith(QStringLiteral("! "))) << "a message";
                continue;
            }
            // A note on how the date was read may follow the value line.
            EXPECT_NEAR(valueOf(shown.section(QStringLiteral("\\n"), 0, 0)), expected, 1e-9 * expected);
        }
    }
}

// Every date and time the program shows reads back as the same moment, in both languages and
// under every process locale: 45418 is 6 May 2024, 45418.75 six in the evening.
TEST_F(TypedDates, ShownDatesReadBackAsTheSameDay)
{
    for (const char* lang : {"en", "de"}) {
        SCOPED_TRACE(lang);
        EvalDriver driver({lang, "rad", "point", {}});
        const bool english = QLatin1String(lang) == QLatin1String("en");
        const struct {
            const char* line;
            double serial;
            const char* english;
            const char* german;
        } rows[] = {
            {"num2date(45418)", 45418, " 5/6/2024", " 06.05.2024"},
            {"num2date(45418.75)", 45418.75, " 5/6/2024 6:00:00 PM", " 06.05.2024 18:00:00"},
            {"DateSerial(2024;12;31)", 45657, " 12/31/2024", " 31.12.2024"},
        };
        for (const auto& row : rows) {
            // The result line; a desktop that writes day and month the other way round gets a
            // comment line below it.
            const QString shown = driver.evaluateLine(QString::fromUtf8(row.line))
                                      .section(QStringLiteral("\\n"), 0, 0);
            EXPECT_EQ(shown, QString::fromUtf8(english ? row.english : row.german)) << row.line;
            const QString back =
                driver.evaluateLine(QStringLiteral("date2num(%1)").arg(shown.trimmed()));
            EXPECT_NEAR(valueOf(back.section(QStringLiteral("\\n"), 0, 0)), row.serial, 1e-9 * row.serial) << back.toStdString();
        }
        // A date quoted in a message is written the same way.
        EXPECT_TRUE(driver.evaluateLine(QStringLiteral("DateAdd(6.5.2024;100000;yyyy)"))
                        .contains(english ? QStringLiteral("DATEADD(5/6/2024;")
                                          : QStringLiteral("DATEADD(06.05.2024;")));
    }
}

} // namespace
