#pragma once

#include <span>

struct EvalState;

namespace modMathGeneral {

// The value of a polynomial, or the id of the temporary matrix holding its values.
struct PolynomResult {
    double re = 0.0; // the value's real part, or the matrix id
    double im = 0.0; // its imaginary part, or the imaginary-part id (0 or -1 when real)
    bool isMatrix = false;
};

// The sum of c_k * x^(s + k) over the coefficients c_0, c_1, ... as written: the product of a
// coefficient matrix (one row per coefficient set) and the powers of each point, formed point by
// point (Escape stops it between two points). Real values are formed so that terms that cancel
// keep every digit: a compensated product, or the exact sum of the terms where its bound does
// not show every digit of the double.
// - x, xIm: the point, or with xIsMatrix the ids of the matrix of points and of its imaginary
//   part (0 when real); every element of the matrix is a point.
// - coefRe, coefIm: the coefficients in reverse order, the first written in the last slot.
//   With coefIsMatrix the last slots hold the ids of one coefficient matrix (and of its
//   imaginary part), whose rows are coefficient sets; the other slots are not used.
// With one coefficient set, a matrix of points gives a matrix of its shape, element by element
// (a 1x1 matrix too), and a single point a number. Several sets give one row per set and one
// column per point, the points taken column by column; a 1x1 product there comes back as a
// number. Failing powers and missing matrices throw checked::ArithmeticError.
PolynomResult polynom(EvalState& state, double x, double xIm, bool xIsMatrix,
                      std::span<const double> coefRe, std::span<const double> coefIm,
                      bool coefIsMatrix, double s);

} // namespace modMathGeneral
