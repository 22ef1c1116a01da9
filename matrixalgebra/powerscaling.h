#pragma once

#include "denselinalg/columnblock.h"
#include "matrixstore/matrixstore.h"

#include <QString>

#include <libalglib/ap.h>

#include <complex>
#include <vector>

// Scalings of the numerical library's arrays by powers of two. They are exact (unless a value
// leaves the range), so values far from 1 can reach routines whose convergence tests are
// absolute or whose intermediate steps would leave the range, and come back unchanged.
namespace modMathMatrix {

// Multiplies every element by 2^-e, e being the binary exponent of the largest modulus, so that
// the largest modulus lies in [1, 2); returns e (0 for an array of zeros).
int scaleToUnit(alglib::real_2d_array& a);
int scaleToUnit(alglib::complex_2d_array& a);
// Multiplies every element by the power of two that centres the exponents of the largest and
// of the smallest non-zero modulus on 0, so that neither the matrix nor its inverse leaves the
// range where both can be kept; returns the exponent of the factor.
int centreScale(alglib::real_2d_array& a);
int centreScale(alglib::complex_2d_array& a);

// Multiplies each row and then each column by the power of two that brings its largest modulus
// into [1, 2), as LAPACK's equilibration does with powers of the radix: B = 2^rows A 2^columns.
// A row or column of zeros keeps the exponent 0. With rowsOnly the columns stay as they are.
struct Equilibration {
    std::vector<int> rows;
    std::vector<int> columns;
};
Equilibration equilibrate(alglib::real_2d_array& a, bool rowsOnly = false);
Equilibration equilibrate(alglib::complex_2d_array& a, bool rowsOnly = false);

// The same with the columns first: each column's largest modulus into [1, 2), then each row's.
// A matrix whose columns grow apart (a graded one) keeps its condition so where the rows first
// would spoil it.
Equilibration equilibrateColumnsFirst(alglib::real_2d_array& a);
Equilibration equilibrateColumnsFirst(alglib::complex_2d_array& a);

// Turns the inverse of B into that of A: A^-1 = 2^columns B^-1 2^rows.
void unscaleInverse(alglib::real_2d_array& inverse, const Equilibration& e);
void unscaleInverse(alglib::complex_2d_array& inverse, const Equilibration& e);

// The same straight between records and column blocks (denselinalg/columnblock.h), with the same
// values: the columns of re (and of im as the imaginary parts when it has columns) as a block
// scaled as scaleToUnit scales an array, returning the exponent; equilibrated as equilibrate
// does it; and the records of A^-1 from the inverse of B, a value beyond the range an overflow.
// A record that is not rectangular, or has no values, is out of range.
int unitColumns(const MatrixField& re, denseroutines::RealColumns& out);
// The columns as they are (with im as the imaginary parts).
void copiedColumns(const MatrixField& re, denseroutines::RealColumns& out);
void copiedColumns(const MatrixField& re, const MatrixField& im,
                   denseroutines::ComplexColumns& out);
// equilibratedColumns gives the 1-norm of the block in oneNorm when it is not null: the
// largest column sum of the moduli as denseroutines::columnSum adds them.
Equilibration equilibratedColumns(const MatrixField& re, denseroutines::RealColumns& out,
                                  double* oneNorm = nullptr);
Equilibration equilibratedColumns(const MatrixField& re, const MatrixField& im,
                                  denseroutines::ComplexColumns& out, double* oneNorm = nullptr);
Equilibration equilibratedColumnsFirst(const MatrixField& re, denseroutines::RealColumns& out);
Equilibration equilibratedColumnsFirst(const MatrixField& re, const MatrixField& im,
                                       denseroutines::ComplexColumns& out);
MatrixField unscaledInverse(const denseroutines::RealColumns& inverse, const Equilibration& e);
MatrixField unscaledInverse(const denseroutines::ComplexColumns& inverse, const Equilibration& e,
                            MatrixField& imagPart);

// A product of many (complex) factors kept as a fraction and a binary exponent, so that no
// partial product leaves the range.
class ScaledProduct {
public:
    void multiply(std::complex<double> factor);
    void multiplyByPowerOfTwo(long long exponent) { exponent_ += exponent; }
    // The product as a double: an infinity beyond the range, 0 or a subnormal below it.
    std::complex<double> value() const;
    // True when the product is not 0 but lies below the normal range of a double and lost
    // digits there.
    bool underflows() const;
    // The product as a decimal text with the given significant digits, beyond the range too
    // ("1.2E-400"); a complex product by its modulus.
    QString modulusText(int digits) const;

private:
    std::complex<double> fraction_ = 1.0;
    long long exponent_ = 0;
};

} // namespace modMathMatrix
