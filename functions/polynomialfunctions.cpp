/*
 * Evaluates calls of the Hermite, Legendre, Chebyshev and Laguerre polynomials, the last being the
 * default of each switch. One entry point takes the four arguments off the call, refuses
 * unsuitable ones and then picks one of four results: a sum weighted by given coefficients, the
 * coefficients themselves, or a value by one of two routes. Sums and coefficients come from ALGLIB
 * through alglibCall, values from the program's own functions. Each path leaves exactly one result
 * on the call.
 */
#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/alglibcall.h"
#include "math/orthogonalpolynomials.h"
#include "denselinalg/alglibarrays.h"
#include "platform/core/runtime.h"

#include <libalglib/specialfunctions.h>

namespace polynomials {

namespace {

using namespace modMathSpecialFuncs;

constexpr double kOwnRecurrence = 999;

// The output type that asks for the coefficients.
double coefficientType(int code)
{
    // Type 2 already selects the second kind for Chebyshev, so its coefficients need a number of
    // their own.
    return code == Chebyshev ? 3 : 2;
}

// Here n stays a double, neither converted to a whole number nor passed through requireDegree, and
// Chebyshev gets no kind.
double ownValue(int code, double x, double n)
{
    switch (code) {
    case Hermite: return hermitePoly(x, n);
    case Legendre: return legendrePoly(x, n);
    case Chebyshev: return chebyshevPoly(x, n);
    default: return laguerrePoly(x, n);
    }
}

// The values, by the recurrences in long double (the library's run in double).
double value(int code, double x, int n, int kind)
{
    switch (code) {
    case Hermite: return hermitePoly(x, n);
    case Legendre: return legendrePoly(x, n);
    case Chebyshev: return chebyshevValue(x, n, kind);
    default: return laguerrePoly(x, n);
    }
}

double librarySum(int code, const alglib::real_1d_array& c, double x, int n, int kind)
{
    // A sum up to degree n reads c[0] to c[n]: degree 3 needs four coefficients, and further ones
    // are ignored.
    if (c.length() < n + 1)
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    return alglibCall([&] {
        switch (code) {
        case Hermite: return alglib::hermitesum(c, n, x);
        case Legendre: return alglib::legendresum(c, n, x);
        case Chebyshev: return alglib::chebyshevsum(c, kind, n, x);
        default: return alglib::laguerresum(c, n, x);
        }
    });
}

alglib::real_1d_array libraryCoefficients(int code, int n)
{
    alglib::real_1d_array c;
    alglibCall([&] {
        switch (code) {
        case Hermite: alglib::hermitecoefficients(n, c); break;
        case Legendre: alglib::legendrecoefficients(n, c); break;
        case Chebyshev: alglib::chebyshevcoefficients(n, c); break;
        default: alglib::laguerrecoefficients(n, c); break;
        }
        // The coefficients travel in c; the number only gives the lambda a value to return, as the
        // sums have.
        return 0.0;
    });
    return c;
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    // The arguments come off last first, so this order of reads must stay.
    const StackValue vector = call.number(call.last());
    const StackValue type = call.number(call.pop());
    const StackValue n = call.number(call.pop());
    const StackValue x = call.number(call.pop());
    // The vector is not tested here, because a matrix there selects the sum.
    if (x.isMatrix || n.isMatrix || type.isMatrix) call.refuseMatrix();
    for (const StackValue& v : {x, n, type, vector})
        if (FunctionCall::isComplex(v)) call.refuseComplex();
    const int kind = type.item == 2 ? 2 : 1;
    // A coefficient vector wins over the type: with one given, type 3 for Chebyshev still sums,
    // with the first kind.
    if (vector.isMatrix) {
        const int degree = rt::clng(n.item);
        requireDegree(degree);
        MatrixField m = call.state().matrices.getMatrix(rt::clng(vector.item));
        const alglib::real_1d_array c = modMathMatrix::matrixToVector(m);
        call.push(librarySum(code, c, x.item, degree, kind));
        return;
    }
    if (type.item == coefficientType(code)) {
        const int degree = rt::clng(n.item);
        requireDegree(degree);
        const MatrixField column =
            modMathMatrix::vectorToColumnMatrix(libraryCoefficients(code, degree), 0);
        MatrixStore& store = call.state().matrices;
        // Always a new temporary matrix: a named matrix is never overwritten.
        const int id = store.storeMatrix(store.createNewTempMatrix(), column, false, QString());
        call.pushMatrix(id, 0);
        return;
    }
    if (type.item == kOwnRecurrence) {
        call.push(ownValue(code, x.item, n.item));
        return;
    }
    const int degree = rt::clng(n.item);
    requireDegree(degree);
    call.push(value(code, x.item, degree, kind));
}

} // namespace polynomials
