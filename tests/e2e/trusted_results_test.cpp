// Results a user can trust: each row is a worksheet line typed into the driver and what its
// result line must be, a value within a relative tolerance or a text the line shows. The rows
// run in order in one session, so a row may define what later rows use.

#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct Row {
    const char* line;
    double re = kNoValue;        // the expected value (real part), NaN when none is expected
    double im = 0.0;             // its imaginary part
    double relative = 1e-13;     // tolerance of each part relative to the expected part
    const char* shows = nullptr; // a text the result line contains
    const char* hides = nullptr; // a text the result line must not contain
    const char* writes = nullptr; // a file the line writes into the current folder
};

// clang-format off
const Row kRows[] = {
    // Distribution functions: closed forms, both tails.
    {"dist_norm(8;0;1)", 0.999999999999999377903942572822},
    {"dist_norm(50;0;1)", 1},
    {"dist_norm(-8;0;1)", 6.22096057427178412351599517259e-16},
    {"dist_norm(-37;0;1)", 5.7255712225245768227e-300},
    {"dist_stud(9;30)", 0.9999999997492584041926060706},
    {"dist_stud(0;3)", 0.5, 0, 0},
    {"dist_stud(-38;3)", 0.000020045102940051249343},
    {"dist_lnorm(1e6;0;1)", 1, 0, 0},
    {"dist_lnorm(1e-12;0;1)", 2.3594970888128958298e-168},

    // Complex inverse functions: symmetric and cancellation-free forms.
    {"arsinh(-1e8+0.5i)", -19.113827924512310819, 4.9999999999999997083e-9},
    {"arcosh(-1e8+0.5i)", 19.113827924512310769, 3.1415926485897932385},
    {"arsinh(-1e5+1i)", -12.206072645605173729, 9.9999999991666666668e-6},
    {"arsinh(-1e8+1i)", -19.113827924512310857, 9.9999999999999991667e-9},
    {"arcsin(1e-7-1e-7i)", 9.9999999999999662141e-8, -1.0000000000000032881e-7},
    {"arccosec(-0.5+1e8i)", -4.999999999999999625e-17, -9.9999999999999995833e-9},
    {"arcosech(-1e-7-1e-7i)", -16.464669241238292488, 0.78539816339744330962},
    // ... and on matrices, element by element with the same routines.
    {.line = "zm:=matrix(-1e8+0.5i : -1e5+1i : -1e8+1i)", .shows = "zm :="},
    {.line = "H:=arsinh(zm)", .shows = "H :=", .hides = "Error"},
    {"H(1;1)", -19.113827924512310819, 4.9999999999999997083e-9},
    {"H(1;2)", -12.206072645605173729, 9.9999999991666666668e-6},
    {"H(1;3)", -19.113827924512310857, 9.9999999999999991667e-9},
    {.line = "C:=arcosh(zm)", .shows = "C :="},
    {"C(1;1)", 19.113827924512310769, 3.1415926485897932385},
    {.line = "As:=arcsin(matrix(1e-7-1e-7i : 2+0i))", .shows = "As :="},
    {"As(1;1)", 9.9999999999999662141e-8, -1.0000000000000032881e-7},
    {"As(1;2)", 1.5707963267948966192, -1.3169578969248167086},
    {.line = "Q:=arccosec(matrix(-0.5+1e8i : -1e-7-1e-7i))", .shows = "Q :="},
    {"Q(1;1)", -4.999999999999999625e-17, -9.9999999999999995833e-9},
    {"Q(1;2)", -0.78539816339744330962, 16.464669241238292488},
    {.line = "Ac:=arcosech(matrix(-1e-7-1e-7i))", .shows = "Ac :="},
    {"Ac(1;1)", -16.464669241238292488, 0.78539816339744330962},

    // Bessel J of whole order: the accurate J, not the cancelling power series.
    {"BesselJ(40;0)", 0.0073668905842372895535, 0, 1e-12},
    {"BesselJ(50;10)", -0.11384784914946938567, 0, 1e-12},
    {"BesselJ(60;0)", -0.091471804089061869531, 0, 1e-12},
    {"BesselJ(30;0)", -0.086367983581040211336, 0, 1e-12},
    {"bessel(50;10)", -0.11384784914946938567, 0, 1e-12},
    {"bessel(50;10.4)", -0.11384784914946938567, 0, 1e-12}, // the order rounds to whole

    // Airy functions beyond |x| = 10 by their asymptotic forms, up to the ends of the range (far
    // below 0 with the phase taken wide enough that every digit holds).
    {"Airy(26;3)", 6.05726030585942850908288691013e+37},
    {"Airy(100;3)", 6.04122399667020139900526507018e+288},
    {"Airy(26)", 5.153011145198340303609474434e-40},
    {"Airy(26;2)", -2.63246215787461004937341570157e-39},
    {"Airy(-1e6)", -0.00219126114134305741627283305869},
    {"Airy(-1e6;4)", -2.19126114576959853803715827317},
    {"Airy(110)", 0, 0, 0},
    {"Airy(104.5;3)", kNoValue, 0, 0, "Overflow"},
    {"Airy(-2e12)", -0.000371926674153771597332500124731},
    // Kummer's 1F1: a sum beyond the range, a series that cancels, a pole of the series.
    {"hyper1f1(1;1e6;1)", kNoValue, 0, 0, "Overflow"},
    {"hyper1f1(1;-300;10)", -3.67646144245512034881882966233e-7, 0, 1e-12},
    {"hyper1f1(0.5;1;-3)", kNoValue, 0, 0, "Division by zero"},
    // Beta and densities whose factors leave the range while their values do not.
    {"beta(0.5;1e6)", 0.001772454072462261237774726534},
    {"dens_erl(300;1;250)", 0.000253047159961779482956550304806},
    {"dens_mises(0.5;0;800)", 3.31293466025351500355876055244e-42},
    {"dens_mises(0.01;0;1000)", 11.9988937781733553064800214314},
    // Shi and Chi where the library gives up; Ci and Chi at their pole and left of it.
    {"trigint(100;4)", 1.35777637242693991095700732116e+41},
    {"trigint(100;3)", 1.35777637242693991095700732116e+41},
    {"trigint(0)", kNoValue, 0, 0, "Division by zero"},
    {"trigint(-1;3)", kNoValue, 0, 0, "are complex"},
    // Polynomial coefficients beyond the range are an overflow, not a matrix of infinities.
    {"hermite(0;300;2)", kNoValue, 0, 0, "Overflow"},

    // Generalized Laguerre polynomials of a fractional l.
    {"LaguerreG(1;1;0.5)", 0.5},
    {"LaguerreG(2.5;5;0.5)", 1.1770833333333333333},

    // Binomial coefficients of large n.
    {"bincoeff(1e15;2)", 4.999999999999995e+29},
    {"bincoeff(1e10;2)", 49999999995000000000.0},
    {"bincoeff(5;2)", 10, 0, 0},
    {"lbincoeff(1e300;2)", 1380.8579086158674652},

    // Unit factors by their exact definitions.
    {"conv(1;kn;m/s)", 1852.0 / 3600.0},
    {"conv(1;mph;m/s)", 0.44704},
    {"conv(1;ly;m)", 9.4607304725808e15},
    {"conv(1;sqyd;m^2)", 0.83612736},
    {"conv(1;sqft;m^2)", 0.09290304},
    {"conv(1;sqin;m^2)", 0.00064516},

    // rr2c: any matrix is an imaginary part, also the first named matrix of the session (slot 0).
    {"re0 := matrix(1:2;3:4)"},
    {"im1 := matrix(5:6;7:8)"},
    {"SUM(im(rr2c(im1;re0));all)", 10},

    // Text arguments get what the user typed; an option number in E notation is a number.
    {"tr(identity(1e2))", 100},
    {"SUM(size(unitvec(2;1e1));all)", 11},
    {"size(identity(2);1e10)", kNoValue, 0, 0, "Dimension value out of range"},
    {"c := matrix(1;2;3)"},
    {"norm(c;1e1)", 3.005167303445029},
    {"norm(c;1E1)", 3.005167303445029},
    {"save(5; run2e5.txt)", kNoValue, 0, 0, nullptr, "ª", "run2e5.txt"},
    {"save(7;Real1E3x.txt)", kNoValue, 0, 0, nullptr, "ª", "Real1E3x.txt"},
    {"load(Real1E3x.txt)", kNoValue, 0, 0, " ans := \\n 7.000000000000000\\n"},
    {"prefix(1;1e3;1)", kNoValue, 0, 0, "Conversion type 1e3 ", "ª"},
    {"plotPC(x*y;x;y;#0:0:1e1;#0:1:10)", kNoValue, 0, 0, "range #0:0:1e1 of plotPC", "ª"},
    {"fixP(cos(x)+1e-9;x;1E0)", kNoValue, 0, 0, "Fixed point: x=7.39085E-01", "ª"},
    {"hex2num(1e3)", 483},
    {"2E3+1e1", 2010},
    {"SUM(k*2E3;k;1;2)", 6000},

    // A truth value only when a comparison is the outermost operation.
    {"if(2>3;1;-1)", -1},
    {"if(1>0;5;6)", 5},
    {"1=1", kNoValue, 0, 0, "True"},
    {"2>3", kNoValue, 0, 0, "False"},
    {"(2>3)", kNoValue, 0, 0, "False"},
    {"SUM(k>2;k;1;4)", 2},

    // Direction words of SUM and PROD with a blank after the ";": column sums and products.
    {"mm := matrix(1:2:3;4:5:6)"},
    {"PROD(SUM(mm; row);all)", 315},
    {"SUM(mm; all)", 21},
    {"SUM(PROD(mm; row);all)", 32},

    // Iterations and loops that cannot give a number say so.
    {"fixP(x^2+1;x)", kNoValue, 0, 0, "reach the overflow value", "Fixed point:"},
    {"sum(k*mm;k;1;2)", kNoValue, 0, 0, "gives a matrix for the running variable k"},
    {"int(x*mm;x;0;1)", kNoValue, 0, 0, "gives a matrix for the running variable x"},
    {"bin2num(\"1e3\")", kNoValue, 0, 0, "\"1e3\" is no binary number"},
    {"bin2num(101)", 5},
    {"diff(x^2;x;1;1e9)", kNoValue, 0, 0, "order 1000000000 cannot be computed"},
    {"diff(1;x;1;1e6)", kNoValue, 0, 0, "order 1000000 cannot be computed"},
    {"diff(x^3;x;1;3)", 6, 0, 1e-4},

    // Local values in every number form: the exponent belongs to the value (mpmath references).
    {"(1+1/n)^n _$ n=1e6", 2.71828046931937688382, 0, 1e-9},
    {"x^2 _$ x=1e6", 1e12},
    {"n _$ n=2.5e1", 25},
    {"n*2 _$ n=1.5e-3", 0.003},
    {"n _$ n=6.02E23", 6.02e23},
    {"a*2 _$ a=-1e-2", -0.02},

    // A name that a formula would read as a number says so.
    {.line = "a1e2 := 5", .shows = "reads as a number with an exponent", .hides = "allowed are only"},
    {.line = "v2E3 := 5", .shows = "v2_E3"},
    {"a1x2 := 5"},
    {"a1x2*2", 10},

    // Option words as typed; an order with the decimal comma is a number.
    {.line = "norm(c;1e1x)", .shows = "1e1x", .hides = "1e1*x"},
    {"norm(c;1,5)", 4.334622872113609647},
    {"norm(c;1.5)", 4.334622872113609647},
    {.line = "rename(c;b1e2)", .shows = "reads as a number with an exponent"},

    // Y_lm reads the degree l first, then the order m: |Y_l^m(theta, phi)|^2.
    {"Y_lm(2;0;0;0)", 0.397887357729738339422209408431},
    {"Y_lm(1;0;0;0)", 0.238732414637843003653325645059},
    {"Y_lm(1;-1;5;pi/2)", 0.119366207318921501826662822529},
    {"Y_lm(3;2;0.4;1.1)", 0.135563624144376585081104691391, 0, 1e-12},
    {"Y_lm(10;-7;0;0.3)", 6.76205954005012191909058492334e-6, 0, 1e-12},
    {"Y_lm(0;2;0;0)", kNoValue, 0, 0, "-l =< m =< l"},
    // if passes a complex value whole.
    {"if(1;2+3i;0)", 2, 3},

    // Stepped loops count their passes: start + i*step up to the end within rounding.
    {"SUM(k;k;1;2;0.1)", 16.5},
    {"SUM(k;k;2;1;-0.1)", 16.5},
    {"PROD(k;k;0.1;0.3;0.1)", 0.006, 0, 1e-15},
    {"SUM(1;k;0;1;1/3)", 4},
    {"sum(k;k;1e16;1e16)", 1e16},
    {"sum(k;k;1e16;1e16+10)", kNoValue, 0, 0, "is lost in rounding against its values"},
    // Derivatives with a step relative to |x|, extrapolated (values from mpmath).
    {"diff(sqr(x);x;1e6)", 0.0005, 0, 1e-10},
    {"diff(ln(x);x;1e-5)", 1e5, 0, 1e-10},
    {"diff(exp(x);x;700)", 1.01423205473500450945532959523e+304, 0, 1e-10},
    {"diff(sin(x);x;100)", 0.862318872287683934101938513951, 0, 1e-10},
    {"diff(x^3;x;1e100)", 3e200, 0, 1e-10},
    {"diff(1/x;x;1e-100)", -1e200, 0, 1e-10},
    {"diff(sqr(x);x;1e-300)", 5e149, 0, 1e-10},
    {"diff(ln(x);x;1e300)", 1e-300, 0, 1e-10},
    {"diff(arctan(x);x;0.5)", 0.8, 0, 1e-10},
    {"diff(x^3;x;2;2)", 12, 0, 1e-8},
    {"diff(exp(x);x;3;2)", 20.0855369231876677409285296546, 0, 1e-8},
    {"diff(ln(x);x;1e-3;2)", -1e6, 0, 1e-8},
    {"diff(sin(x);x;1;3)", -0.540302305868139717400936607443, 0, 1e-6},
    // A fixed point only where f(x) meets x (f(0) = 6 here: the iterates diverge).
    {"fixP(x^2-5*x+6;x;1)", kNoValue, 0, 0, "no fixed point", "Fixed point:"},
    // Loops over a matrix term: refused with bounds or with an unknown direction word.
    {"lb := matrix(1:2;3:4)"},
    {"sum(lb;k;1;3)", kNoValue, 0, 0, "gives a matrix for the running variable k"},
    {"prod(lb;k;1;3)", kNoValue, 0, 0, "gives a matrix for the running variable k"},
    {"int(lb;x;0;5)", kNoValue, 0, 0, "gives a matrix for the running variable x"},
    {"diff(lb;x;1)", kNoValue, 0, 0, "gives a matrix for the running variable x"},
    {"SUM(lb;rwo)", kNoValue, 0, 0, "is no direction of SUM"},
    {"PROD(lb;xyz)", kNoValue, 0, 0, "is no direction of PROD"},
    {"SUM(SUM(lb;row);all)", 10},
    {"PROD(PROD(lb);all)", 24},
    {"SUM(lb;all)", 10},
    {"sum(det(lb*k);k;1;1000)", -667667000},
    // Integrals and derivatives keep the imaginary part (values from mpmath).
    {"zc := 2+3i"},
    {"int(zc*x;x;0;1)", 1, 1.5, 1e-12},
    {"int(sqr(x);x;-1;0)", 0, 0.666666666666666666666666666667, 1e-7},
    {"int(i*t;t;0;1)", 0, 0.5, 1e-12},
    {"int(exp(i*t);t;0;pi)", 0, 2, 1e-8},
    {"diff(zc*x^2;x;1)", 4, 6, 1e-10},
    {"diff(exp(i*x);x;1)", -0.84147098480789650665250232163, 0.540302305868139717400936607443,
     1e-10},
    // Matrix powers by repeated squaring.
    {"mp := matrix(0.5:0.5;0.25:0.75)"},
    {.line = "mq := mp^100000000", .shows = "mq :="},
    {"mq(1;1)", 1.0 / 3, 0, 1e-13},
    {"mq(2;2)", 2.0 / 3, 0, 1e-13},
    {.line = "mf := matrix(1:1;1:0)^50", .shows = "mf :="},
    {"mf(1;2)", 12586269025, 0, 0},
    // Incomplete gamma function: large orders by the uniform expansion; P + Q = 1.
    {"incgamma(1e12;1e12)", 0.50000013298076013381, 0, 1e-12},
    {"incgamma(1e9;1e9)", 0.50000420522087005696, 0, 1e-12},
    {"incgamma(1e10;1e10;2)", 0.49999867019239866115, 0, 1e-12},
    {"incgamma(1e10;1e10)", 0.50000132980760133885, 0, 1e-12},
    {"incgamma(99000;1e5)", 0.00075741992117476797412, 0, 1e-12},
    {"incgamma(1e300;1e300)", 0.5, 0, 1e-12}, // 1/2 + 1/(3 sqrt(2 pi a)) + O(1/a)
    {"incgamma(0;2)", 0, 0, 0},
    // ... its domain a > 0, x >= 0, and the inverse of Q for p in (0; 1].
    {"incgamma(3;-2.5)", kNoValue, 0, 0, "defined for a > 0 only"},
    {"incgamma(3;0)", kNoValue, 0, 0, "defined for a > 0 only"},
    {"incgamma(-1;2)", kNoValue, 0, 0, "defined for x >= 0 only"},
    {"invincgamma(0.5;-2;2)", kNoValue, 0, 0, "defined for a > 0 only"},
    {"invincgamma(0.5;0;2)", kNoValue, 0, 0, "defined for a > 0 only"},
    {"invincgamma(-0.5;2;2)", kNoValue, 0, 0, "needs a value in [0; 1]"},
    {"invincgamma(0;2;2)", kNoValue, 0, 0, "inverse of Q is infinite at 0"},
    {"invincgamma(1;2;2)", 0, 0, 0},
    {"invincgamma(1e-20;1000;2)", 1321.7783168520898, 0, 1e-12},

    // Exponential integrals beyond x = 170, of negative orders, and their poles.
    {"expint(171;1)", 3.1632219170796392905e-77, 0, 1e-12},
    {"expint(200;3)", 6.8177158473276546725e-90, 0, 1e-12},
    {"expint(2;-1)", 0.10150146242745951892, 0, 1e-12},
    {"expint(-2;-1)", -1.8472640247326625568, 0, 1e-12},
    {"expint(-171;1;2)", -3.1632219170796392905e-77, 0, 1e-12},
    {"expint(800;5)", 0, 0, 0}, // 4.6e-351, below the double range
    {"expint(0;3)", 0.5, 0, 0},
    {"expint(0;1)", kNoValue, 0, 0, "infinite at x = 0"},
    {"expint(0;1;2)", kNoValue, 0, 0, "infinite at x = 0"},
    {"expint(-1;1)", kNoValue, 0, 0, "no real value for x < 0 and n >= 1"},

    // Elliptic integrals of a negative parameter, and of m > 1 where m sin^2 phi < 1.
    {"ellipticalint(-5;0;2)", 0.95550392706404393374, 0, 1e-12},
    {"ellipticalint(-2;-1.2)", -0.95402569338649169239, 0, 1e-12},
    {"ellipticalint(-0.5;0;4)", 1.751771275694817862, 0, 1e-12},
    {"ellipticalint(-2;4;3)", 5.3853750615186297007, 0, 1e-12},
    {"ellipticalint(1.5;0.5)", 0.53568246137354288403, 0, 1e-12},
    {"ellipticalint(1.5;1.2)", kNoValue, 0, 0, "no real value here"},
    {"ellipticalint(2;0;2)", kNoValue, 0, 0, "no real value here"},
    {"ellipticalint(1;0;2)", kNoValue, 0, 0, "infinite for m = 1"},

    // Digits near 0: no cancelling forms in the hyperbolic and the complex elementary family.
    {"cosech(-3.791984948920971e-11)", -26371412689.40308376},
    {"coth(3e-09)", 333333333.33333333655},
    {"arcoth(1.0000000001)", 11.859499013905017289},
    {"sin(1e-8i)", 0, 1.0000000000000000376e-8},
    {"tan(2e-9-3e-9i)", 2.0000000000000001092e-9, -2.999999999999999983e-9},
    {"sinh(1e-7+2e-7i)", 9.9999999999998162141e-8, 1.9999999999999965762e-7},
    {"tanh(3e-8i)", 0, 3.0000000000000006319e-8},
    {"cosec(1e-8i)", 0, -99999999.999999996241},
    {"coth(2e-9+1e-9i)", 399999999.99999997575, -199999999.99999998721},
    {"sech(3e-6-2e-6i)", 0.9999999999975, 5.9999999999749998805e-12},
    // ... and at the ends of the double range.
    {"arccosec(1.3595340286421974e+160)", 7.3554613487587833288e-161},
    {"arccosec(-2e+200)", -5.0000000000000001513e-201},
    {"norm(matrix(3e-200;4e-200);2)", 5e-200},
    {"length(matrix(3e-170;4e-170))", 5e-170},
    {"norm(matrix(3e200;4e200);2)", 5e200},
    {"ln(-1e-300+1e-300i)", -690.428954307933732525629728509, 2.35619449019234492884698253746},
    {"4.9406564584124654e-324", 4.9406564584124654e-324},
    // A numerically singular matrix has no inverse.
    {"inv(matrix(1:2:3;4:5:6;7:8:9))", kNoValue, 0, 0, "Matrix is singular", "E+14"},
    {"det(inv(matrix(1:2;3:4)))", -0.5},
    // Determinants of whole numbers, exact at any length (Python fractions): a singular 20 x 20
    // whose last row is the sum of the first two, a 12 x 12 of three-digit cells, a 6 x 6 of
    // cells near 1e5, and Gaussian integers.
    {.line = "S20 := create(20;20;if(m=20;((7+13*n+5*n*n)%19)-9+((28+13*n+10*n*n)%19)-9;"
             "((7*m*m+13*n+5*m*n*n)%19)-9))", .shows = "S20 :="},
    {"det(S20)", 0, 0, 0},
    {.line = "T12 := create(12;12;((37*m*m*m+91*n*n+17*m*n*n+53*m*n)%900)+100)", .shows = "T12 :="},
    {"det(T12)", 1.125785518024259e+34},
    {.line = "S6 := create(6;6;100000+((31*m*m+17*n+7*m*n*n)%97))", .shows = "S6 :="},
    {"det(S6)", 1080604832, 0, 0},
    {"det(matrix(1+1i:2:3;4:5i:6;5+1i:2+5i:9))", 0, 0, 0},
    {"det(matrix(1+1i:2;3:4i))", -10, 4, 0},
    // euler keeps the complex value and shows it in polar form.
    {.line = "euler(1+i)", .shows = "E+00*EXP(i*7.85398163397448"},
    {"re(euler(1+i))", 1},
    {"im(euler(1+i))", 1},
    {"abs(euler(3+4i)+1)", 5.65685424949238019520980080257},
    {.line = "euler(-1)", .shows = " 1.000000000000000E+00*EXP(i*3.14159265358979"},
    {.line = "ez := euler(-2i)", .shows = " 2.000000000000000E+00*EXP(i*-1.5707963267949"},
    {"ez*i", 2},
    // Eigen and singular values of matrices far below 1: scaled by a power of two for the
    // library (mpmath references).
    {.line = "ev := eigval(matrix(2:1;1:2)*1e-285)", .shows = "ev :="},
    {"ev(1;1)", 1e-285},
    {"ev(1;2)", 3e-285},
    {.line = "sv := decomp(matrix(1:2;3:4)*1e-300;SV)", .shows = "sv :="},
    {"sv(1;1)", 5.4649857042190426504511884932841825e-300},
    {"sv(1;2)", 3.6596619062625782042296438426140054e-301},
    {.line = "ts := decomp(matrix(1:2;3:4)*1e-300;Schur)", .shows = "ts :="},
    {"max(ts(1;1);ts(2;2))", 5.3722813232690143299253057341e-300},
    {"min(ts(1;1);ts(2;2))", -3.722813232690143299253057341e-301},
    // An exactly symmetric matrix: real eigenvalues (one repeated) and real vectors.
    {.line = "Sm := matrix(-0.2044698023710116:-0.15097385966140606:0.5868037136550183;"
             "-0.15097385966140606:-0.11147419343470442:0.43327679924781226;"
             "0.5868037136550183:0.43327679924781226:-1.6840560041942838)", .shows = "Sm :="},
    {.line = "es := eigval(Sm)", .shows = "es :=", .hides = "i"},
    {"es(1;1)", -1.999999999999999823, 0, 1e-14},
    {.line = "abs(es(1;2))+abs(es(1;3))<1e-15", .shows = "True"},
    {.line = "eigvec(Sm)", .hides = "i"},
    // Badly scaled matrices are not singular: judged by the equilibrated matrix.
    {.line = "iv := inv(matrix(2:0;0:1e-17))", .shows = "iv :=", .hides = "singular"},
    {"iv(2;2)", 1e17},
    {.line = "iv := inv(matrix(1e9:2e9;3e-9:5e-9))", .shows = "iv :=", .hides = "singular"},
    {"iv(1;2)", 2e9},
    {"iv(2;1)", 3e-9},
    {.line = "iv := inv(matrix(1e8:0;0:1e-8))", .shows = "iv :="},
    {"iv(2;2)", 1e8},
    {.line = "iv := inv(matrix(4e8:1e8:0:0:0;1:4:1:0:0;0:1e-8:4e-8:1e-8:0;0:0:1:4:1;0:0:0:1:4))",
     .shows = "iv :="},
    {"iv(3;3)", 28846153.84615384555},
    {"iv(1;1)", 2.6794871794871794872e-9},
    {"kond(matrix(1e308:0;0:1))", 1e308},
    {"kond(matrix(1e308:0;0:1);0)", 1e308},
    {"kond(matrix(1e-310))", 1},
    {"kond(matrix(1e-310:0;0:3e-310))", 3, 0, 1e-4}, // subnormal cells hold few digits
    {.line = "H12 := create(12;12;1/(m+n-1))", .shows = "H12 :="},
    {"inv(H12)", kNoValue, 0, 0, "Matrix is numerically singular (condition estimate "},
    {.line = "V12 := create(12;12;m^(n-1))", .shows = "V12 :="},
    {"inv(V12)", kNoValue, 0, 0, "Matrix is numerically singular (condition estimate "},
    // Determinants: a comment line where no digit is reliable or the value lies below the range.
    {.line = "H13 := create(13;13;1/(m+n-1))", .shows = "H13 :="},
    {"det(H13)", kNoValue, 0, 0, "' No digit of the determinant is reliable"},
    {"det(matrix(1e200:1e200;1e-200:2e-200))", 1, 0, 1e-13, nullptr, "reliable"},
    {"det(matrix(1e-200:0;0:1e-200))", kNoValue, 0, 0,
     "' Underflow: the determinant is about 1.0E-400 and lies below the number range"},
    // Subnormal cells.
    {"det(matrix(1e-310))", 1e-310},
    {"inv(matrix(1e-310:0;0:1))", kNoValue, 0, 0, "Overflow"},
    // The mean of values near the end of the range.
    {"mean(1e308;1e308)", 1e308},
    {"mean(matrix(1e308:1e308))", 1e308},
    {"mean(matrix(1e308:1e308);-1e308;5)", 1e308 / 4 + 5.0 / 4},
    // Dates before 30 Dec 1899.
    {"DateSerial(1800;1;1)", kNoValue, 0, 0, "1800", "1899"},
    {"DateSerial(1899;12;29)", kNoValue, 0, 0, "29", "30"},
    {"DateSerial(100;1;1)", kNoValue, 0, 0, "100", "1899"},
    // Whole-number operators on 64 bits, exact up to 2^53 - 1, a message beyond.
    {"1e10\\3", 3333333333},
    {"-1e15%7", -6},
    {"(2^52)|1", 4503599627370497.0},
    {"(2^53-1)&(2^40+5)", 1099511627781.0},
    {"(2^53)\\3", kNoValue, 0, 0, "Whole number beyond", "E+250"},
    {"1e10&1e300", kNoValue, 0, 0, "Whole number beyond"},
    // An overflowed value is followed by a line that says so, also when later steps bring it
    // back into the range.
    {"1e308*10", kNoValue, 0, 0, "' Overflow: the value reached the overflow value"},
    {"1e300*1e10", kNoValue, 0, 0, "' Overflow"},
    {"(1e200*1e200)/1e100", kNoValue, 0, 0, "' Overflow"},
    {"sum(10^k;k;300;310)", kNoValue, 0, 0, "' Overflow"},
    {"exp(1000)", kNoValue, 0, 0, "' Overflow"},
    {"1e300*10", 1e301, 0, 1e-13, nullptr, "Overflow"},
    {"0/0", kNoValue, 0, 0, "' 0/0 has no value; 0 is shown.", "Overflow"},
    // ... also when it comes from a variable that holds an overflowed value, through any number
    // of assignments; a variable given a value in range again, or never overflowed, has none.
    {.line = "xo := 1e200*1e200", .shows = "' Overflow"},
    {"xo+1", kNoValue, 0, 0, "' Overflow"},
    {.line = "xp := xo/1e100", .shows = "' Overflow"},
    {"2*xp", kNoValue, 0, 0, "' Overflow"},
    {.line = "xn := 1e200*10", .hides = "Overflow"},
    {"xn+1", 1e201, 0, 1e-13, nullptr, "Overflow"},
    {.line = "xo := 2", .hides = "Overflow"},
    {"xo+1", 3, 0, 0, nullptr, "Overflow"},
    // The exact constants are the doubles nearest to their values.
    {"sin(pi)", 1.2246467991473531772e-16},
    {"cos(pi/2)", 0, 0, 0},
    {"ln(e)", 1, 0, 0},
    {"c_\u00B50", 1.2566370614359173e-06},

    // Derivatives: a first step from the scale of x and of the term, samples past a pole or out
    // of the domain discarded, a result only where the quotients settle (values from mpmath).
    {"diff(exp(x);x;1e-20)", 1, 0, 1e-10},
    {"diff(exp(x);x;1e-8)", 1.00000001000000005, 0, 1e-10},
    // The samples of x^2+1 and cos(x) near 0 carry the rounding of 1 (1.1e-16), which is 1e-7
    // of these derivatives: the bound of any difference quotient.
    {"diff(x^2+1;x;1e-9)", 2e-9, 0, 1e-6},
    {"diff(cos(x);x;1e-8)", -9.99999999999999983e-9, 0, 1e-6},
    {"diff(sin(x);x;1e5;2)", -0.0357487979720165093164705006958, 0, 1e-7},
    {"diff(sin(x);x;1e6;2)", 0.349993502171292952117652486781, 0, 1e-7},
    {"diff(1/(x-3);x;3.0000001;2)", 2000000009819473266669.82629223, 0, 1e-7},
    {"diff(1/(x-1);x;1.001;3)", -6000000000002.64321897702830046, 0, 1e-7},
    {"diff(tan(x);x;1.5707;3)", 69688771678715314.54282894503, 0, 1e-7},
    {"diff(ln(x-1);x;1.000001;2)", -1000000000016.44972474113175, 0, 1e-7},
    {"diff(1/x;x;0)", kNoValue, 0, 0, "Division by zero"},
    {"diff(1/x^2;x;0)", kNoValue, 0, 0, "Division by zero"},
    // The double nearest pi/2 lies beside the pole: its slope 1/cos^2 has a value (mpmath).
    {"diff(tan(x);x;pi/2)", 2.6670937881135711910313079688349356699595138973481e32, 0, 1e-13},
    {"diff(ln(x);x;0)", kNoValue, 0, 0, nullptr, "i*"},
    {"diff(abs(x);x;0)", kNoValue, 0, 0, "No derivative of order 1 found"},
    // The Erlang distribution through the accurate incomplete gamma function.
    {"dist_erl(1e12;1;1e12)", 0.50000013298076013381, 0, 1e-12},
    {"dist_erl(1e9;1;1e9)", 0.50000420522087005696, 0, 1e-12},
    {"dist_erl(1e5;1;1e5)", 0.50042052211036517669, 0, 1e-12},
    // Fresnel integrals far out: the asymptotic forms with the phase reduced exactly.
    {"fresnelint(36974.5)", 0.500007953589335070476112444522, 0, 1e-12},
    {"fresnelint(40001;2)", 0.500007957548216, 0, 1e-12},
    {"fresnelint(50000.5)", 0.499994118459038, 0, 1e-12},
    {"fresnelint(-100000.5)", -0.499997059214815, 0, 1e-12},
    {"fresnelint(1000000.5;2)", 0.500000121811859, 0, 1e-12},
    // 2F1 polynomials without cancellation; no value where the series diverges.
    {"hyper2f1(0.9;-25;20.5;1.5)", -3.43289895149691e-5, 0, 1e-12},
    {"hyper2f1(0.9433567169983137;-37;24.054029505037363;3.839575957267759)",
     -5.15032488819232968145993118036e-15, 0, 1e-12},
    {"hyper2f1(0.5;-30;10;2)", -8.99657607078552e-6, 0, 1e-12},
    {"hyper2f1(1;1;1;1)", kNoValue, 0, 0, "has no value here"},
    {"hyper2f1(0.5;1;1;0)", kNoValue, 0, 0, "has no value here"},
    // Large Poisson and binomial distributions.
    {"dens_pois(1e6;999500)", 3.52050622840746e-4, 0, 1e-12},
    {"dens_pois(1e5;1e5)", 1.2615652097053005629e-3, 0, 1e-12},
    {"dist_pois(1e7;1e7)", 0.499957947791276301666243835216, 0, 1e-12},
    {"dist_bin(5e6;1e7;0.5)", 0.499873843377053020785257933509, 0, 1e-12},
    {"dens_bin(5e5;1e6;0.5)", 7.9788436133175008909e-4, 0, 1e-12},
    // Values in range from parts whose squares are not.
    {"sqr(-1e300+1e-300i)", 0, 1e150},
    {"ssd(1e300;-1e300)", 1.4142135623730950488e300},
    {"dens_bw(2.5e-09;2.5e-09;1e-300)", 3.18309886183791e299, 0, 1e-13},
    // Shown to the 11 digits that its comment calls reliable.
    {"int(sin(x);x;0;1000;12)", 0.437620923709297, 0, 1.2e-11},

    // Complex logarithms and powers: the angle from both parts (atan2), ln |z| near |z| = 1 from
    // x^2 + y^2 - 1 formed exactly (log1p), parts beyond 2^-500 and 2^500 scaled by a power of
    // two; rows at the switch-overs (the larger part at 1/2 and at 2, at 2^-+500). Values from
    // mpmath at 50 digits (tests/data/mpmath/trusted_rows.py).
    {"ln(1+1e-16i)", 4.99999999999999979098e-33, 9.99999999999999979098e-17},
    {"ln(2-3e-17i)", 0.693147180559945309417, -1.50000000000000003028e-17},
    {"ln(1+1e-10i)", 5.0000000000000003643e-21, 1.00000000000000003643e-10},
    {"ln(-1e-320+1e-320i)", -736.480667300693933496, 2.35619449019234492885},
    {"ln(0.5+1e-10i)", -0.693147180559945309397, 2.00000000000000007284e-10},
    {"ln(0.49999999999999994+1e-10i)", -0.69314718055994542042, 2.00000000000000029488e-10},
    {"ln(2+1e-10i)", 0.693147180559945309418, 5.00000000000000018216e-11},
    {"ln(2.0000000000000004+1e-10i)", 0.693147180559945531463, 4.99999999999999907193e-11},
    {"ln(0.6+0.8i)", 2.2204460492503131548e-17, 0.927295218001612276837},
    {"ln(3e-151+4e-151i)", -346.080911129666797933, 0.927295218001612178162},
    {"ln(1e-151+2e-151i)", -346.885630085883848161, 1.10714871779409050302},
    {"ln(1e150+3e150i)", 346.53905649560387548, 1.249045772398254444},
    {"ln(3e150+4e150i)", 346.99720186154095298, 0.927295218001612203355},
    {"ln(-0.5-1e-300i)", -0.693147180559945309417, -3.14159265358979323846},
    {"log(1+1e-12i)", 2.1714724095162590509e-25, 4.34294481903251818916e-13},
    {"log(-1e-320+1e-320i)", -319.849489837116051557, 1.02328226538138101061},
    {"(2+1e-12i)^1.5", 2.8284271247461900976, 2.12132034355964253054e-12},
    {"(1+1e-10i)^2.5", 0.999999999999999999981, 2.50000000000000009108e-10},
    {"polynom(2+1e-12i;1.5;1)", 2.8284271247461900976, 2.12132034355964253054e-12},
    {"(0.5+1e-10i)^1.5", 0.353553390593273762195, 1.06066017177982132525e-10},
    {"(2.0000000000000004+1e-10i)^1.5", 2.82842712474619103966, 2.121320343559642886e-10},
    {"(1e-151+2e-151i)^0.5", 4.02247932095355183646e-76, 2.48602893939289212405e-76},
    {"(3e150+4e150i)^0.5", 2.00000000000000001718e+75, 9.99999999999999972247e+74},
    {"(1e200+1e200i)^1.5", 6.43594252905582595516e+299, 1.5537739740300372368e+300},
    {"(1+1e-10i)^(0.5+2i)", 0.999999999800000000021, 5.00000000000000018205e-11},
    {"(0.6+0.8i)^(0.5-i)", 2.26081064702840974226, 1.13040532351420487113},
    // Derivatives: a step that reaches past a branch point of a real term shrinks; samples that
    // agree exactly give 0 (mpmath).
    {"diff(ln(x);x;3.5e-200)", 2.8571428571428569572e+199, 0, 1e-10, nullptr, "i*"},
    {"diff(ln(x);x;2.5e-5;2)", -1599999999.99999984665, 0, 1e-7, nullptr, "i*"},
    {"diff(ln(x+2.936);x;-2.935986144315048;2)", -5208875775.77557287437, 0, 1e-7, nullptr, "i*"},
    {"diff(sqr(1-x^2);x;0.9999)", -70.705374707310445749, 0, 2e-10}, // 9 digits kept
    {"diff(sqr(1-x^2);x;0.5)", -0.577350269189625764509, 0, 1e-10},
    {"diff(FIX(x);x;0.5)", 0, 0, 0},
    {"diff(x-x;x;2)", 0, 0, 0},
    {"diff(FIX(x);x;1)", kNoValue, 0, 0, "No derivative of order 1 found"},
    {"diff(sqr(x);x;0)", kNoValue, 0, 0, "No derivative of order 1 found"},
    // The beta density through logarithms from a + b = 100 on; the hypergeometric terms in the
    // saddle-point form where C(N + M, n) leaves the range (C(1028, 514) = 7.2e307 is the last
    // in range here) (mpmath; exact fractions).
    {"dens_beta(0.5;600;600)", 27.6337743223232191612, 0, 1e-12},
    {"dens_beta(0.3;50;49.99)", 0.00154545383404788877005, 0, 1e-12},
    {"dens_beta(0.3;50;50)", 0.00155074132517206453596, 0, 1e-12},
    {"dens_beta(0.999;2000;3)", 542.153324867101610804, 0, 1e-12},
    {"dens_hg(400;1000;900;800)", 0.0054539552246009608324, 0, 1e-12},
    {"dist_hg(400;1000;900;800)", 0.972097408002035310128, 0, 1e-12},
    {"dens_hg(257;514;514;514)", 0.0497343734362641675026, 0, 1e-12},
    {"dens_hg(258;515;515;515)", 0.0495899369083496410298, 0, 1e-12},
    {"dist_hg(256;512;512;512)", 0.475084362902563324218, 0, 1e-12},
    {"dens_hg(3;10;8;6)", 0.361990950226244343891},
    // Exact determinants of whole-number products above order 100, decided by the work, not
    // by the order (exact integers, tests/data/mpmath/trusted_rows.py).
    {.line = "det(create(150;150;(m<n)*(((m*5+n*11)%3)-1)+(m=n))*"
             "create(150;150;(m>n)*(((m*7+n*3)%3)-1)+(m=n))*(-1))",
     .re = 1, .relative = 0, .hides = "reliable"},
    {.line = "det(create(151;151;(m<n)*(((m*5+n*11)%3)-1)+(m=n)+(m=n)*(m=151))*"
             "create(151;151;(m>n)*(((m*7+n*3)%3)-1)+(m=n)))",
     .re = 2, .relative = 0, .hides = "reliable"},
    {.line = "det(create(200;200;(m>n)*(((m*7+n*3)%5)-2)+(m=n)*(1+(m%3=0)))*"
             "create(200;200;(m<n)*(((m*5+n*11)%7)-3)+(m=n)))",
     .re = 73786976294838206464.0, .relative = 1e-15, .hides = "reliable"}, // 15 digits shown
    // LU of subnormal cells on the matrix scaled near 1; an unknown decomposition word.
    {.line = "du := decomp(matrix(1:2;3:4)*1e-310;LU)", .shows = "du :=", .hides = "Overflow"},
    {"du(1;1)", 3 * 1e-310, 0, 1e-13},
    {"du(2;2)", 6.66666666666664629955e-311, 0, 1e-12},
    {"du_L(2;1)", 1.0 / 3, 0, 1e-15},
    {"decomp(matrix(1:2;3:4);xyz)", kNoValue, 0, 0, "Known are QR, LU, LQ, Schur and SV"},
    {.line = "dq := decomp(matrix(1:2;3:4))", .shows = "dq :=", .hides = "Known"},
    // ROUND: a whole number is itself; places beyond 15 significant digits round the digits the
    // double holds (Python's decimal module, half to even, of the typed text).
    {"ROUND(1234567890123456;0)-1234567890123000", 456, 0, 0},
    {"ROUND(2^60;0)-2^60", 0, 0, 0},
    {"ROUND(2.675;2)", 2.68, 0, 0},
    {"ROUND(-2.5;0)", -2, 0, 0},
    {"ROUND(0.1234567890123456;14)", 0.12345678901235, 0, 0},
    {"ROUND(0.1234567890123456;15)-0.123456789012346", 0, 0, 0},
    {"ROUND(0.1234567890123456;16)-0.1234567890123456", 0, 0, 0},
    {"ROUND(1234567890123.4567;3)-1234567890123", 1234567890123.457 - 1234567890123, 0, 0},
    // fixP stops when the contraction says the digits asked for are right, and shows those
    // (1/(2 pi 1e-4) = 1591.5494309; 0.1234567/0.1; 0.99^1000 = 4e-5 leaves 6 digits unsure).
    {"fixP(sqr(x/(2*pi*1000*100e-9));x;1000)", kNoValue, 0, 0, "Fixed point: x=1.59155E+03"},
    {"fixP(0.9*x+0.1234567;x;0)", kNoValue, 0, 0, "Fixed point: x=1.23457E+00"},
    {"fixP(0.99*x+0.01;x;0)", kNoValue, 0, 0, "no fixed point", "Fixed point"},
    {"fixP(cos(x);x)", kNoValue, 0, 0, "Fixed point: x=7.39085E-01 "},
    // det: the digits the condition estimate leaves reliable; columns far apart scaled first
    // (exact fractions of the rounded cells: det(H10) = 2.16437331961473952867e-53).
    {.line = "H10 := create(10;10;1/(m+n-1))", .shows = "H10 :="},
    {"det(H10)", kNoValue, 0, 0, "digits of the determinant are reliable (condition estimate"},
    {"abs(det(H10)/2.16437331961473952867e-53-1)<1e-3", kNoValue, 0, 0, "True"},
    {"det(matrix(4e100:1:2e-100;1e100:3:1e-100;2e100:1:5e-100))", 43.0000000000000015435, 0,
     1e-13, nullptr, "reliable"},
    // Only euler's own result is shown in polar form.
    {"im(euler(3-4i))", -4, 0, 1e-15, nullptr, "EXP"},
    {"re(euler(2i)^2)", -4, 0, 1e-15, nullptr, "EXP"},
    {"im(conj(euler(0.5+0.25i)))", -0.25, 0, 1e-15, nullptr, "EXP"},
    {"2*euler(1+i)", 2, 2, 1e-15, nullptr, "EXP"},
};

// The angle functions in degree mode: multiples of 90 and 45 exact.
const Row kDegreeRows[] = {
    {"sin(180)", 0, 0, 0},
    {"cos(90)", 0, 0, 0},
    {"tan(45)", 1, 0, 0},
    {"sin(-720)", 0, 0, 0},
    {"cos(270)", 0, 0, 0},
    {"cot(135)", -1, 0, 0},
    {"arctan(1)", 45, 0, 0},
    {"tan(90)", kNoValue, 0, 0, "Division by zero"},
    {"sin(30)", 0.5},
};
// clang-format on

// The value of a result line " a", " a + i*b", " a - i*b" or " i*b", a comment line below it
// aside; false when the line is no number.
bool parseResult(const QString& lines, double& re, double& im)
{
    const QString line = lines.section(QStringLiteral("\\n"), 0, 0);
    static const QRegularExpression number(QStringLiteral(
        R"(^\s*(-?[0-9.]+(?:E[+-]?[0-9]+)?)?\s*(?:([+-]?)\s*i\*([0-9.]+(?:E[+-]?[0-9]+)?))?\s*$)"));
    const QRegularExpressionMatch m = number.match(line);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(3) == 0)) return false;
    bool ok = true;
    re = m.capturedLength(1) ? m.captured(1).toDouble(&ok) : 0.0;
    if (!ok) return false;
    im = 0.0;
    if (m.capturedLength(3)) {
        im = m.captured(3).toDouble(&ok);
        if (m.captured(2) == QLatin1String("-")) im = -im;
    }
    return ok;
}

bool within(double got, double expected, double relative, double scale)
{
    const double allowed = relative * (expected != 0.0 ? std::fabs(expected) : scale);
    return std::fabs(got - expected) <= allowed;
}

void expectRows(EvalDriver& driver, const QTemporaryDir& folder, const Row* begin, const Row* end)
{
    for (const Row* row = begin; row != end; ++row) {
        const QString got = driver.evaluateLine(QString::fromUtf8(row->line));
        SCOPED_TRACE(std::string(row->line) + " -> " + got.toStdString());
        if (row->shows) {
            EXPECT_TRUE(got.contains(QString::fromUtf8(row->shows))) << row->shows;
        }
        if (row->hides) {
            EXPECT_FALSE(got.contains(QString::fromUtf8(row->hides))) << row->hides;
        }
        if (row->writes) {
            EXPECT_TRUE(QFileInfo::exists(folder.filePath(QString::fromUtf8(row->writes))))
                << row->writes;
        }
        if (std::isnan(row->re)) continue;
        // The number stands before a comment line on its digits.
        double re = 0.0, im = 0.0;
        ASSERT_TRUE(parseResult(got.section(QStringLiteral("\\n'"), 0, 0), re, im)) << "no number";
        const double scale = std::hypot(row->re, row->im);
        EXPECT_TRUE(within(re, row->re, row->relative, scale))
            << "real part " << re << ", expected " << row->re;
        EXPECT_TRUE(within(im, row->im, row->relative, scale))
            << "imaginary part " << im << ", expected " << row->im;
    }
}

class TrustedResults : public DriverHome {};

TEST_F(TrustedResults, EveryRowGivesItsResult)
{
    QTemporaryDir folder; // the current folder of the file names in the rows
    ASSERT_TRUE(folder.isValid());
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    EvalDriver driver({"en", "rad", "point", "0.000000000000000E+00"});
    ComBas::numberDisplay().autoExponent = false; // every value with its 16 digits
    expectRows(driver, folder, std::begin(kRows), std::end(kRows));
    QDir::setCurrent(previousFolder);
}

TEST_F(TrustedResults, EveryDegreeRowGivesItsResult)
{
    QTemporaryDir folder;
    EvalDriver driver({"en", "deg", "point", "0.000000000000000E+00"});
    ComBas::numberDisplay().autoExponent = false;
    expectRows(driver, folder, std::begin(kDegreeRows), std::end(kDegreeRows));
}

} // namespace
