#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/complexmath.h"
#include "matrixalgebra/elementwise.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace elementary {

namespace {

using modMathGeneral::Complex;
using ComplexRoutine = Complex (*)(double, double);

constexpr int kMatrixFailure = 3020;
constexpr int kCosMatrixFailure = 3021;
constexpr double kOverflowValue = 1e250; // where an overflowing exponential stands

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

struct SineCosine {
    double sin;
    double cos;
};

// Sine and cosine of an angle: in radians (f = 1) as they are; in degrees reduced modulo 360
// and to the nearest multiple of 90 before the conversion, both steps exact, so that the
// multiples of 90 give exact 0 and +-1 and the odd multiples of 45 equal sine and cosine.
SineCosine sineCosine(double x, double f)
{
    if (f == 1.0) return {std::sin(x), std::cos(x)};
    const double r = std::fmod(x, 360.0);
    const double quadrant = std::nearbyint(r / 90.0);
    const double t = r - 90.0 * quadrant; // |t| <= 45
    double s = std::copysign(std::numbers::sqrt2 / 2, t);
    double c = std::numbers::sqrt2 / 2;
    if (std::fabs(t) != 45.0) {
        const double a = t * (std::numbers::pi / 180.0);
        s = std::sin(a);
        c = std::cos(a);
    }
    // + 0.0 makes a zero positive.
    switch ((int(quadrant) % 4 + 4) % 4) {
    case 0: return {s + 0.0, c + 0.0};
    case 1: return {c + 0.0, -s + 0.0};
    case 2: return {-s + 0.0, -c + 0.0};
    default: return {-c + 0.0, s + 0.0};
    }
}

// An angle in radians as one in the angle mode: degrees by the exact factor 180/pi.
double fromRadians(double a, double f)
{
    return f == 1.0 ? a : a * (180.0 / std::numbers::pi);
}

// The real formula; f is the angle factor for the trigonometric functions.
double realValue(int code, double x, double f, double zeroCosine)
{
    using namespace modMathGeneral;
    switch (code) {
    case Sin: return sineCosine(x, f).sin;
    case Cos: {
        const double c = sineCosine(x, f).cos;
        return std::fabs(c) < zeroCosine ? 0.0 : c;
    }
    case Exp: return checked::exp(x);
    case Ln: return checked::log(x);
    case Tan: {
        if (f == 1.0) return std::tan(x);
        const SineCosine sc = sineCosine(x, f);
        return checked::divide(sc.sin, sc.cos);
    }
    case Sqr: return checked::sqrt(x);
    case Abs: return std::fabs(x);
    case Sgn: return sign(x);
    case Arctan: return fromRadians(std::atan(x), f);
    case Log:
        checked::log(x); // fails at 0
        return std::log10(x);
    case Cot: {
        if (f == 1.0) return checked::divide(1.0, std::tan(x));
        const SineCosine sc = sineCosine(x, f);
        return checked::divide(sc.cos, sc.sin);
    }
    case Sinh: return std::sinh(hyperbolicArgument(x));
    case Cosh: return std::cosh(hyperbolicArgument(x));
    case Tanh: return std::tanh(x); // bounded: 1 or -1 where e^|x| leaves the range
    case Sec: return checked::divide(1.0, sineCosine(x, f).cos);
    case Cosec: return checked::divide(1.0, sineCosine(x, f).sin);
    case Arcsin: return fromRadians(ArcSin(x), f);
    case Arccos: return fromRadians(ArcCos(x), f);
    case Arcsec: return fromRadians(arcsecReal(x), f);
    case Arccosec: return fromRadians(arccosecReal(x), f);
    case Arccot: return fromRadians(arccotReal(x), f);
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

// The complex value in radians; ABS gives the modulus with no imaginary part.
Complex complexValue(int code, double x, double y)
{
    if (code == Abs) return Complex{modMathGeneral::Pythag2(x, y), 0.0};
    Complex z = kComplexRoutines[code](x, y);
    if (code == Log) {
        z.x /= std::numbers::ln10;
        z.y /= std::numbers::ln10;
    }
    return z;
}

// Every element of a matrix, with the same real and complex formulas as a number.
void elementwise(FunctionCall& call, int code, const StackValue& v)
{
    EvalState& state = call.state();
    const double f = state.angleFactor;
    const double zeroCosine = state.tables.machEps100;
    const ElementRule rule{
        code == Arctan ? QStringLiteral("ATN") : call.name().toUpper(),
        complexBelowZero(code),
        code == Abs,
        [=](double x) { return realValue(code, x, f, zeroCosine); },
        [code](double x, double y) { return complexValue(code, x, y); },
    };
    ElementwiseResult result;
    try {
        result = elementwiseFunction(state, rule, v.item, v.complexPart);
    } catch (const checked::ArithmeticError& e) {
        // Reported as the function's own failure, so that EXP does not become 1E+250 here.
        call.pushMatrix(0, rt::clng(v.complexPart));
        FunctionCall::raise(code == Cos ? kCosMatrixFailure : kMatrixFailure,
                            ComBas::resText(e));
    }
    if (result.canceled) throw EvaluationCanceled();
    call.pushMatrix(result.id, result.imagId);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    const StackValue v = call.last();
    if (v.isMatrix) {
        elementwise(call, code, v);
        return;
    }
    if (code == Exp && v.complexPart != 0.0) {
        // As the real exponential and the operators: a part beyond the range stands at the
        // overflow value with its sign, the other keeps its value.
        const Complex z = modMathGeneral::cExpSaturated(v.item, v.complexPart, kOverflowValue);
        if (std::fabs(z.x) == kOverflowValue || std::fabs(z.y) == kOverflowValue)
            call.state().overflowReached = true;
        call.push(z.x, z.y);
        return;
    }
    if (v.complexPart != 0.0 || (complexBelowZero(code) && !(v.item >= 0.0))) {
        const Complex z = complexValue(code, v.item, v.complexPart);
        call.push(z.x, z.y);
        return;
    }
    const EvalState& state = call.state();
    call.push(realValue(code, v.item, state.angleFactor, state.tables.machEps100));
}

namespace {

// The functions of a real number that the loops and plots evaluate most, each without the
// dispatch on its code and without exceptions; every value and every refusal is the one of
// applyReal. The trigonometric ones hold in radians only.
template <int Code>
bool applyFixed(const EvalState& state, int, double x, double& result)
{
    double r = 0.0;
    if constexpr (Code == Sin) {
        r = std::sin(x);
    } else if constexpr (Code == Cos) {
        r = std::cos(x);
        if (std::fabs(r) < state.tables.machEps100) r = 0.0;
    } else if constexpr (Code == Tan) {
        r = std::tan(x);
    } else if constexpr (Code == Arctan) {
        r = std::atan(x);
    } else if constexpr (Code == Exp) {
        if (!std::isfinite(x)) return false;
        r = std::exp(x);
    } else if constexpr (Code == Ln || Code == Log) {
        if (!(x > 0.0) || !std::isfinite(x)) return false;
        r = Code == Ln ? std::log(x) : std::log10(x);
    } else if constexpr (Code == Sqr) {
        if (!(x >= 0.0) || !std::isfinite(x)) return false;
        r = std::sqrt(x);
    } else if constexpr (Code == Abs) {
        r = std::fabs(x);
    } else if constexpr (Code == Sgn) {
        r = sign(x);
    }
    if (!std::isfinite(r)) return false;
    result = r;
    return true;
}

} // namespace

RealFunction realShortcut(int code)
{
    switch (code) {
    case Sin: return {applyReal, code, applyFixed<Sin>};
    case Cos: return {applyReal, code, applyFixed<Cos>};
    case Tan: return {applyReal, code, applyFixed<Tan>};
    case Arctan: return {applyReal, code, applyFixed<Arctan>};
    case Exp: return {applyFixed<Exp>, code, nullptr};
    case Ln: return {applyFixed<Ln>, code, nullptr};
    case Log: return {applyFixed<Log>, code, nullptr};
    case Sqr: return {applyFixed<Sqr>, code, nullptr};
    case Abs: return {applyFixed<Abs>, code, nullptr};
    case Sgn: return {applyFixed<Sgn>, code, nullptr};
    default: return {applyReal, code, nullptr};
    }
}

bool applyReal(const EvalState& state, int code, double x, double& result)
{
    if (complexBelowZero(code) && !(x >= 0.0)) return false;
    try {
        const double r = realValue(code, x, state.angleFactor, state.tables.machEps100);
        if (!std::isfinite(r)) return false;
        result = r;
        return true;
    } catch (...) { // the call fails again and shows why
        return false;
    }
}

} // namespace elementary
