// A matrix where a number is asked, polynom of a matrix, empty sizes and the value of fixP:
// rows typed into the driver's worksheet editor one after the other, each with the value its
// result line must show (worked out by hand, the fixed point of cos with mpmath) or a text of
// the line or message it gives.

#include "tests/driver/tests/driverhome.h"
#include "tests/e2e/linerows.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using linerows::kNoValue;
using linerows::Row;

// The rows typed into a fresh English worksheet with the decimal point.
template <size_t N>
void expectRows(const Row (&rows)[N], double tolerance = 1e-12)
{
    EvalDriver driver({"en", "rad", "point", {}});
    linerows::expectRows(driver, std::begin(rows), std::end(rows), tolerance);
}

class MatrixNumbers : public DriverHome {};

// clang-format off

// A 1 x 1 matrix counts as its value wherever a number is asked: an index, a size, a bound, a
// count, a cell, an argument. A larger matrix there gets a message that says so.
const Row kOneByOne[] = {
    {"V := matrix(10:20:30:40:50)", kNoValue, "V := "},
    {"A := matrix(1:2;3:4)", kNoValue, "A := "},
    {"B := matrix(7)", kNoValue, "B := "},
    {"n := size(V;2)", kNoValue, "n := "},
    // indices
    {"V(1;n)", 50},
    {"V(1;n-1)", 40},
    {"A(size(A;1);size(A;2))", 4},
    {"V(1;B)", kNoValue, "Subscript out of range", " 20"},
    {"V(1;A)", kNoValue, "A is a 2 × 2 matrix, but a number is asked here"},
    {"A(V;1)", kNoValue, "V is a 1 × 5 matrix"},
    {"A(2:size(A;1);1)", kNoValue, "ans := \\n 3\\n"},
    // sizes, bounds and counts
    {"tr(identity(size(A;1)))", 2},
    {"identity(A)", kNoValue, "A is a 2 × 2 matrix", "no size"},
    {"unitvec(size(A;1);3)", kNoValue, "ans := \\n 0\\n 1\\n 0\\n"},
    {"sum(A(k;1);k;1;size(A;1))", 4},
    {"prod(k;k;1;size(A;1)+1)", 6},
    {"sum(k;k;1;5;size(A;1))", 9},
    {"sum(k;k;1;A)", kNoValue, "does not support matrices"},
    {"Q := matrix(rand;size(A;1))", kNoValue, "Q := ", "Out of memory"},
    {"tr(identity(size(Q;1)))+tr(identity(size(Q;2)))", 4},
    {"matrix(rand;A)", kNoValue, "A is a 2 × 2 matrix", "Out of memory"},
    {"create(size(A;1);B;m*n)", kNoValue, "ans := \\n 1 \t 2 \t 3 \t 4 \t 5 \t 6 \t 7\\n 2 \t 4"},
    {"create(1;2;size(A;1)*m)", kNoValue, "ans := \\n 2 \t 2\\n"},
    {"create(1;2;A*m)", kNoValue, "Every cell of create must give a number"},
    {"lspace(0;1;size(A;1)+2)", kNoValue, "ans := \\n 0\\n 0.25\\n 0.5\\n 0.75\\n"},
    {"size(V;size(A;1))", kNoValue, "ans := \\n 5\\n"},
    // cells and arguments of functions of numbers
    {"matrix(size(A;1):B)", kNoValue, "ans := \\n 2 \t 7\\n"},
    {"matrix(A:1)", kNoValue, "A is a 2 × 2 matrix"},
    {"bincoeff(matrix(5);size(A;2))", 10},
    {"gamma(B)", kNoValue, "ans := \\n 720\\n"},
    {"dist_norm(A;0;1)", kNoValue, "does not support matrices"},
    {"num2hex(B*36)", kNoValue, " FC"},
    {"bincoeff(matrix(5+i);2)", kNoValue, "complex"},
};

TEST_F(MatrixNumbers, OneByOneMatrixCountsAsItsValue)
{
    expectRows(kOneByOne);
}

// An index term that fails gives its own message, never "Subscript out of range" with a
// picture of the call; an index that is no whole number is rounded as a whole index less 1.
const Row kIndexTerms[] = {
    {"A := matrix(1:2;3:4)", kNoValue, "A := "},
    {"w := matrix(5:6)", kNoValue, "w := "},
    {"A(foo;1)", kNoValue, "Term: foo", "Subscript"},
    {"A(1;foo)", kNoValue, "Term: foo", "Subscript"},
    {"A(1/0;1)", kNoValue, "Division by zero", "Subscript"},
    {"A(1:foo;1)", kNoValue, "Term: foo", "Subscript"},
    {"sum(w(k+foo);k;1;2)", kNoValue, "Term: foo", "W(k+foo"},
    {"A(1;1)+foo", kNoValue, "Term: foo"},
    {"A(2;1)", 3},
    {"A(1.4;1)", 1},
    {"A(1.6;1)", 3},
    {"A(2.5;1)", kNoValue, "Subscript out of range"},
    {"A(0;1)", kNoValue, "Subscript out of range"},
    {"A(3;1)", kNoValue, "Subscript out of range"},
};

TEST_F(MatrixNumbers, FailingIndexTermsKeepTheirMessage)
{
    expectRows(kIndexTerms);
}

// polynom of a matrix: a value for every element, in the shape of the matrix.
const Row kPolynom[] = {
    {"polynom(matrix(1:2:3;4:5:6);0;1;1)", kNoValue, "ans := \\n 2 \t 3 \t 4\\n 5 \t 6 \t 7\\n"},
    {"polynom(matrix(1;2;3);0;1;1)", kNoValue, "ans := \\n 2\\n 3\\n 4\\n"},
    {"polynom(matrix(1:2:3);0;1;1)", kNoValue, "ans := \\n 2 \t 3 \t 4\\n"},
    {"polynom(matrix(2);0;1;2;3)", kNoValue, "ans := \\n 17\\n"},
    {"polynom(2;0;1;2;3)", 17},
    {"polynom(matrix(1:2;3:4);1;0;1)", kNoValue, "ans := \\n 1 \t 4\\n 9 \t 16\\n"},
    {"re(polynom(matrix(i:2);0;1;0;1))", kNoValue, "ans := \\n 0 \t 5\\n"},
    // several coefficient sets: one row per set, one column per point
    {"polynom(matrix(1;2;3);0;matrix(1:1;0:1))", kNoValue, "ans := \\n 2 \t 3 \t 4\\n 1 \t 2 \t 3\\n"},
};

TEST_F(MatrixNumbers, PolynomOfAMatrixHasItsShape)
{
    expectRows(kPolynom);
}

// A size of create or lspace that is no whole number from 1 on names itself and the sizes
// allowed.
const Row kEmptySizes[] = {
    {"create(0;2;m)", kNoValue, "0 is no size: create takes a whole number from 1 on", "Subscript"},
    {"create(-1;2;m)", kNoValue, "-1 is no size: create", "Subscript"},
    {"create(2;0;m)", kNoValue, "0 is no size: create"},
    {"create(2.5;2;m)", kNoValue, "2.5 is no size: create"},
    {"lspace(0;1;0)", kNoValue, "0 is no number of values: lspace takes a whole number from 1 on",
     "Subscript"},
    {"lspace(0;1;-2)", kNoValue, "-2 is no number of values", "Subscript"},
    {"lspace(0;1;1)", kNoValue, "ans := \\n 0\\n"},
    {"create(1;1;m+n)", kNoValue, "ans := \\n 2\\n"},
};

TEST_F(MatrixNumbers, EmptySizesAreNamed)
{
    expectRows(kEmptySizes);
}

// A fixed point found is a value: the name gets it with the digits shown, and a calculation uses
// it so. Without a fixed point the comment is all there is, and neither an assignment nor a
// calculation takes a number. 0.739085133215161 is the root of cos(x) = x (mpmath.findroot).
const Row kFixedPoint[] = {
    {"fp := fixP(cos(x);x;1;6;1000;0)", kNoValue, "Fixed point: x=0.739085"},
    {"fp", 0.739085},
    {"fp+100", 100.739085},
    // the comment of the fixed point follows the value
    {"fixP(cos(x);x;1;6;1000;0)+100", kNoValue, " 100.739085\\n'Fixed point: x=0.739085"},
    {"fixP(cos(x);x;1;6;1000;0)", kNoValue, "Fixed point: x=0.739085"},
    {"fixP(-x;x;1;6;1000;0)", kNoValue, "'"},
    {"fq := fixP(-x;x;1;6;1000;0)", kNoValue, "fixP found no fixed point"},
    {"fq", kNoValue, "Term: fq"},
    {"fixP(-x;x;1;6;1000;0)+1", kNoValue, "fixP found no fixed point"},
};

TEST_F(MatrixNumbers, FixedPointIsStoredAsItsValue)
{
    expectRows(kFixedPoint, 1e-13);
}


// The same rule for operators, comparisons, bounds, points, terms and option numbers, with
// "D" standing for the decimal sign, in both languages and with both signs. The references:
// 2^3, 3!, 17 mod 3, the integral of x from 0 to 2, the derivative of x^3 at 2, sqrt(10) as the
// fixed point of x/2 + 5/x, and the condition numbers of K in the one-norm and the infinity
// norm (mpmath: 3.6774193548..., 4.0645161290...).
struct SettingsRow {
    const char* line;
    double value = kNoValue;
    bool message = false;     // the line gets a message instead of a value
    const char* hides = nullptr; // a text in neither language's outcome
};

const SettingsRow kOperatorsAndTerms[] = {
    {"A := matrix(1:2:3;4:5:6)"},
    {"K := matrix(5:1:0;0:2:1;1:0:3)"},
    {"if(size(A;1) = 2; 10; 20)", 10},
    {"if(size(A; 2) = size(A; 1); 10; 20)", 20},
    {"size(A;1) >= 2", kNoValue, false, "!"},
    {"(size(A;1) >= 2) + (matrix(2D5) < 3)", 2},
    {"2^size(A;2)", 8},
    {"size(A;2)!", 6},
    {"17 % size(A;2)", 2},
    {"size(A;2) \\ 2", 1},
    {"8 ? size(A;2)", 2},
    {"5 & size(A;2)", 1},
    {"size(A;1) | 5", 7},
    {"(matrix(2D5) * 2 = 5) + 1", 2},
    {"matrix(1:2) = 1", kNoValue, true},
    {"A > 2", kNoValue, true},
    {"2^A", kNoValue, true},
    {"int(x; x; 0; size(A;1))", 2, false, "atri"},
    {"diff(x^3; x; matrix(2))", 12, false, "atri"},
    {"sum(k*matrix(2); k; 1; size(A;2))", 12},
    {"nn := size(matrix(1:2:3:4:5);2)"},
    {"fp := fixP(x/2 + nn/x; x; 2; 6; 100; 0)", kNoValue, false, "omplex"},
    {"fp", 3.16228}, // stored as shown, to its six digits
    {"fixP(A*x; x; 1; 6; 100; 0)", kNoValue, true},
    {"kond(K; size(A;1)-1)", 3.67741935483871},
    {"kond(K; size(A;1)-2)", 4.06451612903226},
    {"kond(K; size(A;1))", kNoValue, true},
    {"u := matrix(12D3881935)", kNoValue, false, "\u00b7"},
    // a local's value, the condition of if, the arguments of euler and polynom, the norm of
    // norm (the 2-norm of (3; 4)), a plot's term
    {"y*2 _$ y=matrix(3D5)", 7},
    {"if(matrix(1) - 1; 4; 5)", 5},
    {"polynom(2; matrix(0); 1; size(A;1); 3)", 17},
    {"euler(matrix(3) + 4i)", kNoValue, false, "atri"},
    {"norm(matrix(3;4); size(A;1))", 5},
    {"plot(x + size(A;1); x; 0; 1)", kNoValue, false, "atri"},
    // a blank between two signs changes nothing
    {"3 + - + -2", 5},
    {"if(7 - - size(A;1) = 9; 9; 0)", 9},
};

TEST_F(MatrixNumbers, OneByOneMatrixIsItsValueForOperatorsBoundsAndTerms)
{
    for (const char* lang : {"en", "de"}) {
        for (const char* decimal : {"point", "comma"}) {
            const QChar sign = QLatin1String(decimal) == QLatin1String("comma") ? u',' : u'.';
            EvalDriver driver({lang, "rad", decimal, {}});
            for (const SettingsRow& row : kOperatorsAndTerms) {
                const QString line = QString::fromUtf8(row.line).replace(u'D', sign);
                const QString shown = driver.evaluateLine(line);
                SCOPED_TRACE(std::string(lang) + "/" + decimal + ": " + line.toStdString() +
                             " -> " + shown.toStdString());
                EXPECT_EQ(shown.startsWith(QLatin1String("! ")), row.message);
                if (row.hides) {
                    EXPECT_FALSE(shown.contains(QString::fromUtf8(row.hides)));
                }
                if (!std::isnan(row.value)) {
                    EXPECT_NEAR(linerows::valueOf(shown), row.value,
                                1e-8 * std::max(1.0, std::fabs(row.value)));
                }
            }
        }
    }
}

// A single value that is a 1 x 1 matrix reads as it stands: never under a common factor.
TEST_F(MatrixNumbers, SingleValueIsNeverUnderAFactor)
{
    for (const char* decimal : {"point", "comma"}) {
        EvalDriver driver({"de", "rad", decimal, {}});
        const QString sign = QLatin1String(decimal) == QLatin1String("comma") ? QStringLiteral(",")
                                                                               : QStringLiteral(".");
        const QString shown = driver.evaluateLine(QStringLiteral("untere := matrix(12%13881935)").arg(sign));
        EXPECT_TRUE(shown.contains(QStringLiteral("12%13881935").arg(sign))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x00B7))) << shown.toStdString();
    }
}

// clang-format on

} // namespace
