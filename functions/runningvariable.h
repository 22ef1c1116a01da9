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

// SUM and PROD from a to b in steps of c (0 counts as 1; the passes are counted, pass i runs at
// a + i*c); FixedPoint from the start value a to b significant digits in at most c iterations,
// with the cobweb diagram when d is not 0, its value NaN when it finds none; Animation of a plot term from a to b in steps of c,
// frames of at least d seconds, restart option e. A blank variable is "x". A matrix term of SUM
// or PROD without bounds goes to the matrix store's word of that name, with the variable text as
// its direction ("all", "row", "column" or blank); with bounds, or with another word, it is
// refused.
LoopResult runVariableLoop(FunctionCall& call, const QString& term, const QString& variable,
                           double a, double b, double c, LoopKind kind, double d = 0, double e = 0);

// The derivative of the given order at the position, real and imaginary parts (order 0: the
// value there; a negative order: 0 without an error). A matrix term with a blank variable is the
// matrix form; with a variable it is refused.
LoopResult diff(FunctionCall& call, const QString& term, const QString& variable, double position,
                int order);

// The filled plot of an integral: on, line colour, fill colour, fill opacity (0 to 1).
struct IntegralPlot {
    bool on = false;
    qint32 lineColor = 0;
    qint32 fillColor = 0;
    double fillOpacity = 0.5;
};

// The integral from start to end to digits relative decimal places, of the imaginary part too
// when the term has one; with the plot on, the sampled area (of the real part) is added to the
// current diagram. Matrix terms as for diff.
LoopResult numIntegrate(FunctionCall& call, const QString& term, const QString& variable,
                        double start, double end, int digits, const IntegralPlot& plot = {});

} // namespace modMathNumerical
