// (No __float128 beside the software quad type: it needs a library of its own.)
#define BOOST_MATH_DISABLE_FLOAT128

#include "functions/families.h"
#include "functions/functioncall.h"

#include "math/airy.h"
#include "math/alglibcall.h"
#include "math/besselrealorder.h"
#include "math/seriesfunctions.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <boost/math/special_functions/airy.hpp>
#include <boost/math/special_functions/bessel.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <libalglib/specialfunctions.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace cylinder {

namespace {

using namespace algLibSpecialFuncs;

constexpr int kMixedArgument = 4045;
constexpr int kModifiedNotSupported = 4043;
constexpr double kLibraryExponentLimit = 700.0;
constexpr int kSeriesDigits = 8;

using Quad = boost::multiprecision::cpp_bin_float_quad;

// Beside a zero of an oscillating function (a value below a thousandth of its amplitude) the
// rounding of its phase is the value's: computed again in 113 bits. (Where that fails the
// double's value stands.)
template <class Exact> double besideZero(double v, double amplitude, Exact exact)
{
    if (!(std::fabs(v) < 1e-3 * amplitude)) return v;
    try {
        const double q = exact().template convert_to<double>();
        return std::isfinite(q) ? q : v;
    } catch (const std::exception&) {
        return v;
    }
}

double airy(FunctionCall& call)
{
    const double type = call.lastNumber();
    const double x = call.popNumber();
    const AiryValues v = airyFunctions(x);
    // The zeros lie below -1, where the values swing with an amplitude of |x|^(-+1/4).
    const double amplitude = x < -0.9 ? std::pow(-x, type == 2 || type == 4 ? 0.25 : -0.25) /
                                             std::sqrt(std::numbers::pi)
                                       : 0.0;
    if (type == 4)
        return besideZero(checked::finite(v.bip), amplitude,
                          [x] { return boost::math::airy_bi_prime(Quad(x)); });
    if (type == 3)
        return besideZero(checked::finite(v.bi), amplitude,
                          [x] { return boost::math::airy_bi(Quad(x)); });
    if (type == 2)
        return besideZero(v.aip, amplitude, [x] { return boost::math::airy_ai_prime(Quad(x)); });
    return besideZero(v.ai, amplitude, [x] { return boost::math::airy_ai(Quad(x)); });
}

// J and Y of order n swing with the amplitude sqrt(2 / (pi x)) beyond x = |n|, where their
// zeros lie.
double besselAmplitude(double n, double x)
{
    return x > 0.0 && x > 0.9 * std::fabs(n) ? std::sqrt(2.0 / (std::numbers::pi * x)) : 0.0;
}

double besideBesselZero(double v, double n, double x, double kind)
{
    if (kind == 2)
        return besideZero(v, besselAmplitude(n, x),
                          [n, x] { return boost::math::cyl_neumann(Quad(n), Quad(x)); });
    return besideZero(v, besselAmplitude(n, x),
                      [n, x] { return boost::math::cyl_bessel_j(Quad(n), Quad(x)); });
}

double realOrder(double n, double x, double kind)
{
    if (kind == 4) return besselKRealOrder(n, x);
    if (kind == 3) return besselIRealOrder(n, x);
    if (kind == 2) return besselYRealOrder(n, x);
    return besselJRealOrder(n, x);
}

double wholeOrder(double n, double x, double kind)
{
    if (kind == 4) {
        // The library halves a subnormal x before its logarithm, which rounds away its last bits.
        if (n == 0 && x > 0 && x < std::numeric_limits<double>::min()) return besselKRealOrder(n, x);
        if (n == 0) return alglibCall([x] { return alglib::besselk0(x); });
        if (n == 1) return alglibCall([x] { return alglib::besselk1(x); });
        rt::clng(n); // a whole number within range
        // Temme's method keeps full accuracy where the library's K_n holds about 8 digits.
        return besselKRealOrder(n, x);
    }
    if (kind == 3) {
        // The library forms e^x first, which leaves the range before I_0 and I_1 do.
        if ((n == 0 || n == 1) && std::fabs(x) > kLibraryExponentLimit)
            return besselIRealOrder(n, x);
        if (n == 0) return alglibCall([x] { return alglib::besseli0(x); });
        if (n == 1) return alglibCall([x] { return alglib::besseli1(x); });
        FunctionCall::raise(kModifiedNotSupported,
                            ComBas::resText(3318));
    }
    if (kind == 2) {
        // The library's Y_0 beyond x = 21 carries the rounding of its phase.
        if (n == 0 && x > 21.0) return besselYRealOrder(0.0, x);
        if (n == 0) return alglibCall([x] { return alglib::bessely0(x); });
        const int whole = rt::clng(n);
        // The library's Y_1 and its recurrence lose the last digits (Y_2(7.3) from the 14th).
        if (x > 0.0) return besselYRealOrder(whole, x);
        return alglibCall([whole, x] { return alglib::besselyn(whole, x); });
    }
    // The library's J_n holds about 7 digits for large x; the J of real order keeps them all.
    return besselJRealOrder(rt::clng(n), x);
}

double bessel(FunctionCall& call, int code)
{
    double kind = call.lastNumber();
    const double n = call.popNumber();
    const StackValue x = call.number(call.pop());
    if (x.isMatrix) call.refuseMatrix();
    if (x.item != 0.0 && x.complexPart != 0.0)
        FunctionCall::raise(kMixedArgument,
                            ComBas::resText(3319, call.name()));
    double argument = x.item;
    if (x.complexPart != 0.0) { // J of an imaginary argument is answered by I, Y and K by K
        argument = x.complexPart;
        kind = kind == 2 || kind == 4 ? 4 : 3;
    }
    const bool oscillates = x.complexPart == 0.0 && kind != 3 && kind != 4;
    if (code == Besself && std::trunc(n) != n) {
        const double v = realOrder(n, argument, kind);
        return oscillates ? besideBesselZero(v, n, argument, kind) : v;
    }
    const double v = wholeOrder(n, argument, kind);
    return oscillates ? besideBesselZero(v, n, argument, kind) : v;
}

double besselJSeries(FunctionCall& call)
{
    double order = call.lastNumber();
    const double x = call.popNumber();
    const double v = modMathSpecialFuncs::BesselJ(x, order, kSeriesDigits);
    const double n = std::nearbyint(order);
    return besideZero(v, besselAmplitude(n, std::fabs(x)), [n, x] {
        return boost::math::cyl_bessel_j(Quad(n), Quad(x));
    });
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case BesselJSeries: call.push(besselJSeries(call)); break;
    case Airy: call.push(airy(call)); break;
    default: call.push(bessel(call, code)); break;
    }
}

} // namespace cylinder
