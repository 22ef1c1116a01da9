#pragma once

#include "math/complexmath.h"

#include <QString>

#include <functional>

struct EvalState;

// One elementary function applied to every element of a matrix: its real formula (with the
// angle factor already applied) and its complex routine (radians), each for one element.
struct ElementRule {
    QString name;                  // upper-case name shown in the progress text
    bool complexBelowZero = false; // a negative element sends a real matrix to the complex path
    bool realResult = false;       // the complex path keeps only the real parts (ABS)
    std::function<double(double)> real;
    std::function<modMathGeneral::Complex(double, double)> complex;
};

struct ElementwiseResult {
    int id = 0;          // the stored real parts
    int imagId = 0;      // the stored imaginary parts; 0 for a real result
    bool canceled = false;
};

// Applies the rule to every element of the matrix, column by column. A matrix with an
// imaginary-part matrix takes the complex path for all of its elements. After a column that
// ends more than half a second after the start or the last report, Escape is polled (a press
// cancels: nothing is stored) and the progress "Evaluate NAME p%" is shown. The result is
// stored over a temporary argument, in new temporaries for a named one. A failing element
// throws checked::ArithmeticError and nothing is stored.
ElementwiseResult elementwiseFunction(EvalState& state, const ElementRule& rule, double matrixId,
                                      double imagId);
