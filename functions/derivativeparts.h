#pragma once

// The pieces of diff: the step analysis of the term, the search for the derivative among its
// samples, and the judging of the digits the search leaves right.

#include "functions/runningterm.h"
#include "functions/termparts.h"

#include <memory>

namespace modMathNumerical::derivative {

using running::Term;
using running::TermParts;

// The derivative and the size of its error.
struct Derivative {
    std::complex<double> value;
    double error = 0.0;
    double scale = 0.0; // the size of a derivative of that order on the term's own scale
    bool alike = false; // from samples that all had one value
    bool belowRange = false; // a value other than 0 that lies below the number range
};

// --- the sample search (derivativesamples.cpp)

// The derivative of the order at x from samples that stay closer to x than stepsClear; a
// term that cannot step has no staircase, and rounding is how far its values step where its
// rounded parts do. The steps start at stepScale times a power of two near max(|x|, 1)/8 (other
// scales meet other roundings: an independent estimate). Nothing where the differences do not
// settle.
std::optional<Derivative> extrapolatedDerivative(FunctionCall& call, Term& term, double x,
                                                 int order, double stepsClear, bool mayStep,
                                                 double rounding, double stepScale = 1.0);

// --- the derivative by rules (derivativejets.cpp)

// The derivative of the order at x from the derivative of every operation of the compiled
// term (its step parts fixed off their steps), to the rounding of that evaluation, which a
// second one in wider numbers gives as the error. Nothing where an operation has no rule there
// or the term's value is not the one the rules compute.
std::optional<Derivative> ruleDerivative(FunctionCall& call, Term& term, const TermParts& parts,
                                         double x, int order);

// --- the step analysis (derivativesteps.cpp)

// How far from x the step parts of the term keep their values (HUGE_VAL: none moves within
// limit, or x stands on a step).
double clearOfSteps(FunctionCall& call, const Term& term, const TermParts& parts, double x,
                    double limit);
// How far the term's values step where its fixed points step by a unit of their last digit.
double roundingOfParts(FunctionCall& call, Term& term, const TermParts& parts, double x);
// The term with each step part fixed at its value at x, where none steps near x; none else.
std::unique_ptr<Term> frozenSteps(FunctionCall& call, const Term& term, const TermParts& parts,
                                  double x);
// The largest size of the term's values without its step parts at x and a step h either side.
double sizeBesideSteps(FunctionCall& call, const Term& term, const TermParts& parts, double x,
                       double h);

// --- the judging of digits (derivativedigits.cpp)

// A part of the derivative as the display is to show it: its value kept to the digits its
// error leaves right, how many, and whether they are said (fewer than the format writes, or an
// error above the aim).
struct ShownPart {
    double value = 0.0;
    int digits = 0;
    bool said = false;
};
ShownPart shownPart(double v, double error, bool said);
// A bound to two significant digits, rounded up.
double roundedUp(double bound);

} // namespace modMathNumerical::derivative
