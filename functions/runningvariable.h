#pragma once

#include <QString>
#include <QtGlobal>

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

enum LoopKind { SumLoop = 0, ProdLoop = 1, FixedPoint = 2, Animation = 5 };

// SUM and PROD from a to b in steps of c (0 counts as 1); FixedPoint from the start value a to
// b significant digits in at most c iterations, with the cobweb diagram when d is not 0;
// Animation of a plot term from a to b in steps of c, frames of at least d seconds, restart
// option e. A matrix term of SUM or PROD goes to the matrix store's word of that name, with the
// variable text as its direction.
LoopResult runVariableLoop(FunctionCall& call, const QString& term, const QString& variable,
                           double a, double b, double c, LoopKind kind, double d = 0, double e = 0);

// The derivative of the given order at the position (order 0: the value there; a negative
// order: 0 without an error).
LoopResult diff(FunctionCall& call, const QString& term, const QString& variable, double position,
                int order);

// The filled plot of an integral: on, line colour, fill colour, fill opacity (0 to 1).
struct IntegralPlot {
    bool on = false;
    qint32 lineColor = 0;
    qint32 fillColor = 0;
    double fillOpacity = 0.5;
};

// The integral from start to end to digits relative decimal places; with the plot on, the
// sampled area is added to the current diagram.
LoopResult numIntegrate(FunctionCall& call, const QString& term, const QString& variable,
                        double start, double end, int digits, const IntegralPlot& plot = {});

} // namespace modMathNumerical
