/*
 * Answers the functions that take values apart or reshape them: whole parts, real and imaginary
 * part, conjugate, colour number, rounding and the choice between two values. evaluate picks a
 * branch by code; the branch reads the last argument first, then pops the earlier ones from right
 * to left, and pushes one result. A matrix travels as its store id in the same double that holds a
 * number: isMatrix tells them apart, and complexPart is then the id of the imaginary matrix, or 0
 * for none.
 */
#include "functions/elementwise.h"
#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QTime>

#include <cmath>

namespace complexparts {

namespace {

constexpr int kConjFailure = 4010;
constexpr int kRoundPlacesFailure = 4093;
constexpr int kRoundPlacesText = 3716; // places of ROUND below 0

// RND, FIX, num2int and NOT of one value.
double wholeValue(int code, double x)
{
    switch (code) {
    case Rnd: return double(rt::rnd()) * x;
    case Fix: return rt::fix(x);
    case Num2int: return rt::roundTo(x, 0);
    // The bitwise complement as arithmetic: 5 gives -6, 0 gives -1. Negating as a double keeps the
    // smallest int from overflowing.
    default: return -double(rt::clng(x)) - 1.0; // NOT
    }
}

void wholeValues(FunctionCall& call, int code)
{
    const StackValue v = call.last();
    if (FunctionCall::isComplex(v)) call.refuseComplex();
    if (!v.isMatrix) {
        call.push(wholeValue(code, v.item));
        return;
    }
    // Seeded once, before the elements are drawn. A single number has returned above and goes on
    // with the generator's current sequence.
    if (code == Rnd) rt::randomize(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    call.pushMatrix(mapMatrixValues(call, v.item, [code](double x) { return wholeValue(code, x); }),
                    0);
}

// The id of the imaginary matrix becomes the result's own value, so nothing is copied here. A
// matrix without one answers with the number 0, not with a matrix of zeros.
void imaginaryPart(FunctionCall& call)
{
    const StackValue v = call.last();
    if (!v.isMatrix)
        call.push(v.complexPart);
    else if (v.complexPart > 0)
        call.stack().Push(v.complexPart, true, 0.0);
    else
        call.push(0.0);
}

// The imaginary-part matrix is multiplied by -1 through the matrix operators.
void conjugate(FunctionCall& call)
{
    const StackValue v = call.last();
    if (!v.isMatrix) {
        call.push(v.item, -v.complexPart);
        return;
    }
    // A real matrix is its own conjugate: the same id goes back.
    if (!(v.complexPart > 0)) {
        call.stack().Push(v.item, true, 0.0);
        return;
    }
    EvalState& state = call.state();
    double imag = v.complexPart;
    bool imagIsMatrix = true;
    double noImag = 0.0;
    // The call replaces imag with the id of the product, which the push below relies on. Failure
    // shows only in evalErrorText, hence the check before pushing.
    state.matrixOps().matrixArithmetic(state, imag, imagIsMatrix, -1.0, false, 2.0, noImag, 0.0);
    if (!state.evalErrorText.isEmpty()) FunctionCall::raise(kConjFailure, state.evalErrorText);
    call.stack().Push(v.item, true, imag);
}

double colourPart(double fraction)
{
    // Written as a negated comparison so that NaN also becomes 0; 1.7 is cut to 1 and gives 255.
    if (!(fraction >= 0.0))
        fraction = 0.0;
    else if (fraction > 1.0)
        fraction = 1.0;
    return rt::cint(fraction * 255.0);
}

// Blue is the last argument and so is read first. Red takes the lowest byte: parts 1, 0, 1 give
// 255 + 65536 * 255 = 16711935.
void colourNumber(FunctionCall& call)
{
    const double blue = colourPart(call.lastNumber());
    const double green = colourPart(call.popNumber());
    const double red = colourPart(call.popNumber());
    call.push(red + 256.0 * green + 65536.0 * blue);
}

void roundToDigits(FunctionCall& call)
{
    const double digitsValue = call.lastNumber();
    const StackValue x = call.pop();
    if (FunctionCall::isComplex(x)) call.refuseComplex();
    const int digits = rt::clng(digitsValue);
    // The text names the places and the power of ten they stand for: -2 shows -2 and 100.
    if (digits < 0)
        FunctionCall::raise(kRoundPlacesFailure,
                            ComBas::resText(kRoundPlacesText,
                                            QStringList{QString::number(digits),
                                                        QString::number(std::pow(10.0, -digits),
                                                                        'g', 17)}));
    if (x.isMatrix)
        call.pushMatrix(
            mapMatrixValues(call, x.item, [digits](double v) { return rt::roundTo(v, digits); }),
            0);
    else
        call.push(rt::roundTo(x.item, digits));
}

// if(condition; a; b): a number chooses a or b whole, a matrix or a complex value as it is; a
// matrix of conditions chooses between two real numbers element by element.
void select(FunctionCall& call)
{
    const StackValue b = call.last();
    const StackValue a = call.pop();
    const StackValue condition = call.number(call.pop());
    if (FunctionCall::isComplex(condition)) call.refuseComplex();
    if (!condition.isMatrix) {
        // Any value but 0 chooses a, negative numbers and fractions included.
        const StackValue& chosen = condition.item != 0.0 ? a : b;
        if (chosen.isMatrix)
            call.stack().Push(chosen);
        else
            call.push(chosen.item, chosen.complexPart);
        return;
    }
    // Here a and b must each be one real number. With 5 and 7, conditions 1, 0, 2 give 5, 7, 5.
    const double x = call.realNumber(a);
    const double y = call.realNumber(b);
    call.pushMatrix(
        mapMatrixValues(call, condition.item, [x, y](double v) { return v != 0.0 ? x : y; }), 0);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Rnd:
    case Fix:
    case Num2int:
    case Not: wholeValues(call, code); break;
    case Re: {
        const StackValue v = call.last();
        // Passing isMatrix on lets one line serve numbers and matrices; the 0.0 drops the
        // imaginary part of either.
        call.stack().Push(v.item, v.isMatrix, 0.0);
        break;
    }
    case Im: imaginaryPart(call); break;
    case Conj: conjugate(call); break;
    case Rgb: colourNumber(call); break;
    case Round: roundToDigits(call); break;
    case If: select(call); break;
    }
}

} // namespace complexparts
