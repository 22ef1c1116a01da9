#pragma once

// The branches of the dispatcher, one per family of built-in functions; the code of a table
// entry selects the function within its family.

class FunctionCall;
struct EvalState;
struct RealFunction;

namespace elementary {
enum Code {
    Sin, Cos, Exp, Ln, Tan, Sqr, Abs, Sgn, Arctan, Log, Cot, Sinh, Cosh, Tanh, Sec, Cosec, Arcsin,
    Arccos, Arcsec, Arccosec, Arccot, Sech, Cosech, Coth, Arsinh, Arcosh, Artanh, Arsech, Arcosech,
    Arcoth
};
// Elementary, trigonometric and hyperbolic functions of numbers and matrices.
void evaluate(FunctionCall& call, int code);
// The same of a real number without a call; false where the call must run (a complex result,
// a failure).
bool applyReal(const EvalState& state, int code, double x, double& result);
// The shortcut of the function with this code: applyReal, or a form of it for that code alone.
RealFunction realShortcut(int code);
} // namespace elementary

namespace complexparts {
enum Code { Rnd, Fix, Num2int, Not, Re, Im, Conj, Rgb, Round, If };
// Complex parts, rounding, bitwise NOT, colour numbers and selection.
void evaluate(FunctionCall& call, int code);
} // namespace complexparts

namespace numberbase {
enum Code { Num2roman, Num2bin, Num2oct, Num2hex, TextToNumber };
// Number notations: the value stays, the result type selects the notation.
void evaluate(FunctionCall& call, int code);
} // namespace numberbase

namespace datetime {
enum Code {
    Num2date, Num2time, Now, Day, Month, Year, Weekday, DateAdd, DateDiff, DatePart, TimeSerial,
    DateSerial, Len, Lenb, F2c, C2f
};
// Dates and times as day serials, text lengths and the temperature scales.
void evaluate(FunctionCall& call, int code);
} // namespace datetime

namespace argumentlists {
enum Code { Min, Max, Mean, Ssd, Polynom };
// Statistics over argument lists of numbers and matrices, and polynomials.
void evaluate(FunctionCall& call, int code);
} // namespace argumentlists

namespace numerical {
enum Code { Int, Diff, Sum, FixP, Animate, Prod, Prefix, Conv, Delta };
// Loops over a running variable, derivatives, integrals, unit and prefix conversion, delta.
void evaluate(FunctionCall& call, int code);
} // namespace numerical

namespace gammaerror {
enum Code {
    Bincoeff, Lbincoeff, Lfac, Gamma, Ord, Zeta, Erf, Erfc, Beta, Psif, Dawson, FermiDirac,
    BoseEinstein
};
// Combinatorics, the gamma and error families and the occupation numbers.
void evaluate(FunctionCall& call, int code);
} // namespace gammaerror

namespace linearalgebra {
enum Code { Kond, Det, Inv, Bidiag, Hess, Decomp, Eigval, Eigvec, Rr2c };
// Condition number, determinant, inverse, decompositions, eigenvalues and eigenvectors, and the
// pairing of two real matrices into a complex one.
void evaluate(FunctionCall& call, int code);
} // namespace linearalgebra

namespace matrixfunctions {
enum Code { Lspace, Transpose, Tr, Length, VecProd, Norm, Flip, Euler, Create, SetDataType };
// Evenly spaced values, transposing and flipping, trace, length, cross product and norms of
// matrices, matrices from formulas, data types of matrices, and the polar form of a number.
void evaluate(FunctionCall& call, int code);
} // namespace matrixfunctions

namespace datasets {
enum Code { Matrix, Merge, Identity, Unitvec, Size, Rename, Delete };
// Matrices (data sets) made, measured, renamed and deleted through the matrix store.
void evaluate(FunctionCall& call, int code);
} // namespace datasets

namespace dataexchange {
enum Code { Load, Save, Edit };
// Data import from text files and the clipboard, export as text, and the views of a matrix.
void evaluate(FunctionCall& call, int code);
} // namespace dataexchange

namespace distributions {
// The family; a table code adds Density for the "dens_" name of a family that has both.
enum Code {
    Bin, Nbin, Hg, Simpson, Pois, Uni, Exp, Erl, Norm, Lnorm, Wei, Laplace, Bw, Kum, Stud, Mises,
    BetaDens, Mb,
    Density = 0x100
};
// Probability densities ("dens_") and distribution functions ("dist_").
void evaluate(FunctionCall& call, int code);
} // namespace distributions

namespace integralfunctions {
enum Code {
    EllipticalInt, ExpInt, FresnelInt, TrigInt, IncGamma, InvIncGamma, IncBeta, InvIncBeta,
    Hyper2F1, Hyper1F1
};
// Elliptic, exponential, Fresnel, sine and cosine integrals, incomplete gamma and beta functions
// and their inverses, and the hypergeometric functions; the last argument selects by type.
void evaluate(FunctionCall& call, int code);
} // namespace integralfunctions

namespace polynomials {
enum Code { Hermite, Legendre, Chebyshev, Laguerre };
// The classical polynomials: a value, the coefficients as a new matrix, or a sum over given
// coefficients, chosen by the output type.
void evaluate(FunctionCall& call, int code);
} // namespace polynomials

namespace cylinder {
enum Code { BesselJSeries, Airy, Besself, Bessel };
// Bessel functions of whole and real order and the Airy functions.
void evaluate(FunctionCall& call, int code);
} // namespace cylinder

namespace fieldformulas {
enum Code { Ylm, LaguerreG, RHnl, PHnl, DipolX, DipolY, DipolZ };
// Spherical harmonics, the generalised Laguerre polynomial, hydrogen wave functions and the
// field of a point dipole.
void evaluate(FunctionCall& call, int code);
} // namespace fieldformulas

namespace plotting {
enum Code {
    Plot, Hist, PlotLogY, PlotLogX, PlotLogXY, PlotPolar, PlotXY, PlotPC, Hold, Cld, XLimit,
    YLimit, YLabel, XLabel, DiagTitle, NewDiag, Diag, FillCurve, ChooseColorTable,
    ViewCurveLegend, ViewColorLegend
};
// Curve plots, colour maps, the hold switch and the commands of the current diagram.
void evaluate(FunctionCall& call, int code);
} // namespace plotting
