#include "functions/families.h"
#include "functions/functioncall.h"

#include "math/airy.h"
#include "math/alglibcall.h"
#include "math/besselrealorder.h"
#include "math/seriesfunctions.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <libalglib/specialfunctions.h>

#include <cmath>
#include <limits>

namespace cylinder {

namespace {

using namespace algLibSpecialFuncs;

constexpr int kMixedArgument = 4045;
constexpr int kModifiedNotSupported = 4043;
constexpr int kSeriesDigits = 8;

double airy(FunctionCall& call)
{
    const double type = call.lastNumber();
    const AiryValues v = airyFunctions(call.popNumber());
    if (type == 4) return checked::finite(v.bip);
    if (type == 3) return checked::finite(v.bi);
    if (type == 2) return v.aip;
    return v.ai;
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
    if (code == Besself && std::trunc(n) != n) return realOrder(n, argument, kind);
    return wholeOrder(n, argument, kind);
}

double besselJSeries(FunctionCall& call)
{
    double order = call.lastNumber();
    const double x = call.popNumber();
    return modMathSpecialFuncs::BesselJ(x, order, kSeriesDigits);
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
