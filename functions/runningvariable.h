#pragma once

#include <QString>

class FunctionCall;

// Built-in functions that evaluate a term while a named variable changes: sums and products,
// the fixed-point iteration, the derivative and the integral. Each compiles the term once with
// a parser that shares the caller's variables. Failures leave their text in evalErrorText and
// give 0; Escape leaves through the call's cancel exit.
namespace modMathNumerical {

struct LoopResult {
    double re = 0.0; // the real part, or a matrix id
    double im = 0.0;
    bool isMatrix = false;
};

enum LoopKind { SumLoop = 0, ProdLoop = 1, FixedPoint = 2 };

// SUM and PROD from a to b in steps of c (0 counts as 1); FixedPoint from the start value a to
// b significant digits in at most c iterations. A matrix term of SUM or PROD goes to the
// matrix store's word of that name, with the variable text as its direction.
LoopResult runVariableLoop(FunctionCall& call, const QString& term, const QString& variable,
                           double a, double b, double c, LoopKind kind);

// The derivative of the given order at the position (order 0: the value there; a negative
// order: 0 without an error).
LoopResult diff(FunctionCall& call, const QString& term, const QString& variable, double position,
                int order);

// The integral from start to end to digits relative decimal places.
LoopResult numIntegrate(FunctionCall& call, const QString& term, const QString& variable,
                        double start, double end, int digits);

} // namespace modMathNumerical
