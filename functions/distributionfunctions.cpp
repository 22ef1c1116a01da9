/*
 * Evaluates a probability density or distribution function for one call and pushes a single real
 * result. The table code splits into a family and a density flag; the family fixes how many
 * arguments are taken and which math routine receives them in writing order. All arguments come
 * off the call before the result is pushed.
 */
#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/distributions.h"

#include <array>

namespace distributions {

namespace {

using namespace modMathStatistics;

// The arguments in writing order, each a real number: a matrix or a complex value is refused.
template <size_t N> std::array<double, N> arguments(FunctionCall& call)
{
    std::array<double, N> a{};
    // The last written argument is read first and the pops walk backwards, so a[0] ends up as the
    // first one written.
    a[N - 1] = call.lastNumber();
    // The test decrements k before the body, so the unsigned index still reaches 0: N = 3 fills
    // a[1], then a[0].
    for (size_t k = N - 1; k-- > 0;)
        a[k] = call.popNumber();
    return a;
}

double value(FunctionCall& call, int family, bool d)
{
    switch (family) {
    case Bin: {
        const auto a = arguments<3>(call);
        return binomialDist(a[0], a[1], a[2], d);
    }
    case Nbin: {
        const auto a = arguments<3>(call);
        return negBinomialDist(a[0], a[1], a[2], d);
    }
    case Hg: {
        const auto a = arguments<4>(call);
        return hypergeomDist(a[0], a[1], a[2], a[3], d);
    }
    case Simpson: {
        const auto a = arguments<4>(call);
        return simpsonDist(a[0], a[1], a[2], a[3], d);
    }
    case Pois: {
        const auto a = arguments<2>(call);
        return poissonDist(a[0], a[1], d);
    }
    case Uni: {
        const auto a = arguments<3>(call);
        return uniformDist(a[0], a[1], a[2], d);
    }
    case Exp: {
        const auto a = arguments<2>(call);
        return exponentialDist(a[0], a[1], d);
    }
    case Erl: {
        const auto a = arguments<3>(call);
        return erlangDist(a[0], a[1], a[2], d);
    }
    case Norm: {
        const auto a = arguments<3>(call);
        return normalDist(a[0], a[1], a[2], d);
    }
    case Lnorm: {
        const auto a = arguments<3>(call);
        return logNormalDist(a[0], a[1], a[2], d);
    }
    case Wei: {
        const auto a = arguments<3>(call);
        return weibullDist(a[0], a[1], a[2], d);
    }
    case Laplace: {
        const auto a = arguments<3>(call);
        return laplaceDist(a[0], a[1], a[2], d);
    }
    case Bw: {
        const auto a = arguments<3>(call);
        return breitWignerDist(a[0], a[1], a[2], d);
    }
    case Kum: {
        const auto a = arguments<3>(call);
        return kumaraswamyDist(a[0], a[1], a[2], d);
    }
    case Stud: {
        const auto a = arguments<2>(call);
        return studentDist(a[0], a[1], d);
    }
    // The routines of this family and the two below take no flag, so d has no effect on them.
    case Mises: {
        const auto a = arguments<3>(call);
        return vonMisesDens(a[0], a[1], a[2]);
    }
    case BetaDens: {
        const auto a = arguments<3>(call);
        return betaDens(a[0], a[1], a[2]);
    }
    // Mb lands here, as would any code without its own case.
    default: {
        const auto a = arguments<2>(call);
        return maxwellBoltzmannDens(a[0], a[1]);
    }
    }
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    // For Norm + Density, 0x108, the mask leaves 8, which is Norm, and the flag is true.
    call.push(value(call, code & ~Density, (code & Density) != 0));
}

} // namespace distributions
