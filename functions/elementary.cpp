#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/complexmath.h"
#include "platform/core/checked.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace elementary {

namespace {

using modMathGeneral::Complex;
using ComplexRoutine = Complex (*)(double, double);

// The complex routine of each code (radians); ABS has none, LOG divides the logarithm.
constexpr ComplexRoutine kComplexRoutines[] = {
    modMathGeneral::cSin,
    modMathGeneral::cCos,
    modMathGeneral::cExp,
    modMathGeneral::cLn,
    modMathGeneral::cTan,
    modMathGeneral::cSqr,
    nullptr,
    modMathGeneral::cSgn,
    modMathGeneral::cArctan,
    modMathGeneral::cLn,
    modMathGeneral::cCot,
    modMathGeneral::cSinh,
    modMathGeneral::cCosh,
    modMathGeneral::cTanh,
    modMathGeneral::cSec,
    modMathGeneral::cCosec,
    modMathGeneral::cArcsin,
    modMathGeneral::cArccos,
    modMathGeneral::cArcsec,
    modMathGeneral::cArccosec,
    modMathGeneral::cArccot,
    modMathGeneral::cSech,
    modMathGeneral::cCosech,
    modMathGeneral::cCoth,
    modMathGeneral::cArsinh,
    modMathGeneral::cArcosh,
    modMathGeneral::cArtanh,
    modMathGeneral::cArsech,
    modMathGeneral::cArcosech,
    modMathGeneral::cArcoth,
};
static_assert(std::size(kComplexRoutines) == Arcoth + 1);

// LN, LOG and SQR of a negative number have a complex result.
bool complexBelowZero(int code)
{
    return code == Ln || code == Log || code == Sqr;
}

// The hyperbolic functions fail where e^|x| leaves the double range.
double hyperbolicArgument(double x)
{
    checked::exp(std::fabs(x));
    return x;
}

double sign(double x)
{
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

// The real formula; f is the angle factor for the trigonometric functions.
double realValue(int code, double x, double f, double zeroCosine)
{
    using namespace modMathGeneral;
    switch (code) {
    case Sin: return std::sin(x * f);
    case Cos: {
        const double c = std::cos(x * f);
        return std::fabs(c) < zeroCosine ? 0.0 : c;
    }
    case Exp: return checked::exp(x);
    case Ln: return checked::log(x);
    case Tan: return std::tan(x * f);
    case Sqr: return checked::sqrt(x);
    case Abs: return std::fabs(x);
    case Sgn: return sign(x);
    case Arctan: return std::atan(x) / f;
    case Log:
        checked::log(x); // fails at 0
        return std::log10(x);
    case Cot: return checked::divide(1.0, std::tan(x * f));
    case Sinh: return std::sinh(hyperbolicArgument(x));
    case Cosh: return std::cosh(hyperbolicArgument(x));
    case Tanh: return std::tanh(hyperbolicArgument(x));
    case Sec: return checked::divide(1.0, std::cos(x * f));
    case Cosec: return checked::divide(1.0, std::sin(x * f));
    case Arcsin: return ArcSin(x) / f;
    case Arccos: return ArcCos(x) / f;
    case Arcsec: return arcsecReal(x) / f;
    case Arccosec: return arccosecReal(x) / f;
    case Arccot: return arccotReal(x) / f;
    case Sech: return sechReal(x);
    case Cosech: return cosechReal(x);
    case Coth: return cothReal(x);
    case Arsinh: return arsinhReal(x);
    case Arcosh: return arcoshReal(x);
    case Artanh: return artanhReal(x);
    case Arsech: return arsechReal(x);
    case Arcosech: return arcosechReal(x);
    case Arcoth: return arcothReal(x);
    }
    return 0.0;
}

void pushComplex(FunctionCall& call, int code, double x, double y)
{
    if (code == Abs) {
        call.push(modMathGeneral::Pythag2(x, y));
        return;
    }
    Complex z = kComplexRoutines[code](x, y);
    if (code == Log) {
        z.x /= std::numbers::ln10;
        z.y /= std::numbers::ln10;
    }
    call.push(z.x, z.y);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    const StackValue v = call.last();
    if (v.isMatrix)
        call.raiseNotAvailable(true); // the element-wise form comes with the matrix algebra
    if (v.complexPart != 0.0 || (complexBelowZero(code) && !(v.item >= 0.0))) {
        pushComplex(call, code, v.item, v.complexPart);
        return;
    }
    const EvalState& state = call.state();
    call.push(realValue(code, v.item, state.angleFactor, state.tables.machEps100));
}

} // namespace elementary
