#pragma once

#include "matrixstore/matrixstore.h"

#include <QStringView>

#include <complex>
#include <functional>
#include <optional>

// Reductions of a matrix record to a number.
namespace modMathMatrix {

// The imaginary part of a complex call: its record (null for a real matrix) and, for the
// words that give one, the imaginary part of the result.
struct ImaginaryPart {
    const MatrixField* record = nullptr;
    double result = 0.0;
};

// The reduction named by the word (case ignored, whole word), over the cells column by column
// from the left and from the top:
// - "min", "max": the smallest / largest signed real value, starting from cell (0, 0);
// - "SUM": the sum of the real parts, starting from 0; imag.result the sum of the imaginary
//   parts (0 for a real matrix); count grows by the number of cells;
// - "PROD": the product of the real values, starting from 1; imag.result 0; count as "SUM";
// - the norms, "tr" and "ssd" of normFunction (matrixalgebra/norms.h): count is the exponent p
//   of "norm" and "length" and the counter of "ssd", auxValue the reference value of "ssd".
// Any other word gives 0. A matrix without cells is out of range.
double matrixFunction(QStringView name, const MatrixField& mat, double& count,
                      ImaginaryPart& imag, double auxValue = 0.0);

// The sum of the real parts, each multiplied by 2^exponent (exact), column by column; count
// grows by the number of cells. A sum that would leave the range is taken scaled so.
double scaledSum(const MatrixField& mat, int exponent, double& count);

// A real call without a count.
double matrixFunction(QStringView name, const MatrixField& mat);

// The determinant of a square matrix whose cells are all whole numbers of magnitude at most
// 2^53, exact in integers of any length (FLINT's multimodular determinant), rounded to a double
// once (an infinity beyond the range). Empty when a cell is no such number or the work
// (exactDeterminantWork) is above maxWork: the caller then takes the floating-point way. poll,
// when given, is called before and after the library's call, which the bound on the work keeps
// near a second (it may throw to cancel). The benchmarks move maxWork to time larger orders.
inline constexpr double kMaxExactDeterminantWork = 6e8;
using DeterminantPoll = std::function<void()>;
std::optional<double> exactDeterminant(const MatrixField& mat, const DeterminantPoll& poll = {},
                                       double maxWork = kMaxExactDeterminantWork);
// The work of the exact determinant of a square matrix: order^3 times (12 + the bits per column
// of Hadamard's bound on the determinant), about a nanosecond or two per unit.
double exactDeterminantWork(const MatrixField& mat);
// The same for a complex matrix whose real and imaginary parts are all such whole numbers
// (Gaussian integers), each part rounded once: both parts modulo primes p = 1 (mod 4), where a
// square root r of -1 stands for i, from det(A + rB) and det(A - rB); then joined up to
// Hadamard's bound. poll is called before each prime. A zero imaginary part takes the real way.
std::optional<std::complex<double>> exactDeterminant(const MatrixField& re, const MatrixField& im,
                                                     const DeterminantPoll& poll = {},
                                                     double maxWork = kMaxExactDeterminantWork);
// The exact determinant of a real matrix of such whole numbers whatever its work (about
// order^3 times Hadamard's bound in bits / 62 multiply-adds modulo a prime), prime by prime:
// lanes primes at a time, each in a thread of its own. step, when given, is called before each
// round of primes and at the end with the share done (0 to 1); it may throw to cancel. Empty
// when a cell is no such whole number.
using DeterminantStep = std::function<void(double share)>;
std::optional<double> exactDeterminantByPrimes(const MatrixField& mat,
                                               const DeterminantStep& step = {}, int lanes = 1);
// Its work: order^3 times the number of primes (each prime costs two determinants modulo p),
// in the units of exactDeterminantWork.
double exactDeterminantWork(const MatrixField& re, const MatrixField& im);

} // namespace modMathMatrix
