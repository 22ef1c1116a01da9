/*
 * Computes the factorial, gamma, beta, error-function and occupation built-ins by handing their
 * arguments to the math routines. The dispatch at the end picks a helper by code: some functions
 * accept numbers only, others also map over a matrix. Arguments come off the stack last first, so
 * the helpers read them in reverse of writing order.
 */
#include "functions/elementwise.h"
#include "functions/families.h"
#include "functions/functioncall.h"

#include "math/errorfunctions.h"
#include "math/factorials.h"
#include "math/seriesfunctions.h"

namespace gammaerror {

namespace {

// The precision asked of the routines that iterate.
constexpr int kDigits = 8;

// The functions that also take a matrix, element by element.
double singleValue(int code, double x)
{
    // A code without its own case is evaluated as erfc, so a function added to the matrix group
    // needs a case here as well as in evaluate.
    switch (code) {
    case Lfac: return modMathStatistics::lfac(x);
    case Gamma: return modMathSpecialFuncs::gamma(x, kDigits);
    case Ord: return modMathSpecialFuncs::ord(x);
    case Zeta: return modMathSpecialFuncs::zeta(x, kDigits);
    case Erf: return modMathStatistics::erf(x, false, kDigits);
    default: return modMathStatistics::erf(x, true, kDigits); // Erfc
    }
}

void valueOrMatrix(FunctionCall& call, int code)
{
    // A complex value is refused before the split into number and matrix, because singleValue
    // takes one double and the imaginary part would be lost on either path.
    const StackValue v = call.last();
    if (FunctionCall::isComplex(v)) call.refuseComplex();
    if (!v.isMatrix) {
        call.push(singleValue(code, v.item));
        return;
    }
    const LoopProgress progress =
        code == Ord ? LoopProgress::Silent : LoopProgress::EscapeAndProgress;
    // The second argument is the id of the imaginary part; 0 marks the mapped matrix as real.
    call.pushMatrix(mapMatrixValues(
                        call, v.item, [code](double x) { return singleValue(code, x); }, progress),
                    0);
}

// Tests the examined (last) argument: no matrix, then no complex value.
double realArgument(FunctionCall& call)
{
    return call.lastNumber();
}

double twoArguments(FunctionCall& call, int code)
{
    // The order of these two reads matters: for the arguments 5 and 2, second becomes 2 and first
    // 5, so bincoeff receives (5, 2).
    const double second = realArgument(call);
    const double first = call.popNumber();
    switch (code) {
    case Bincoeff: return modMathStatistics::bincoeff(first, second);
    case Lbincoeff: return modMathStatistics::lbincoeff(first, second);
    default: return modMathSpecialFuncs::beta(first, second);
    }
}

// The writing order is energy, mu, temperature, unit, read here backwards. Bose-Einstein has no
// mu, so its third read is already the energy.
double occupation(FunctionCall& call, int code)
{
    const double unit = realArgument(call);
    const double temperature = call.popNumber();
    if (code == BoseEinstein) {
        const double energy = call.popNumber();
        return modMathStatistics::f_BE(energy, temperature, unit);
    }
    const double mu = call.popNumber();
    const double energy = call.popNumber();
    return modMathStatistics::f_FD(energy, mu, temperature, unit);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Bincoeff:
    case Lbincoeff:
    case Beta: call.push(twoArguments(call, code)); break;
    case Lfac:
    case Gamma:
    case Ord:
    case Zeta:
    case Erf:
    case Erfc: valueOrMatrix(call, code); break;
    case Psif: call.push(modMathSpecialFuncs::psi(realArgument(call))); break;
    case Dawson: call.push(modMathSpecialFuncs::dawson(realArgument(call))); break;
    case FermiDirac:
    case BoseEinstein: call.push(occupation(call, code)); break;
    }
}

} // namespace gammaerror
