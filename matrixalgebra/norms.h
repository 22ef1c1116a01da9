#pragma once

#include "matrixstore/matrixstore.h"

#include <QString>
#include <QStringView>

#include <exception>

// The norms, the trace, the sum of squared deviations and the cross product of matrices.
namespace modMathMatrix {

// A shape that the reduction cannot take; the text is the program's fixed English message.
class ReductionError : public std::exception {
public:
    explicit ReductionError(QString text) : text_(std::move(text)) {}
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return "reduction error"; }

private:
    QString text_;
};

// The reductions that matrixFunction hands on (case ignored, whole word); im is the imaginary
// record of a complex call or null:
// - "ssd": the sum of (x - reference)^2 over the real parts; count grows by the cells;
// - "norm", "length": the vector p-norm (sum |x|^p)^(1/p) of a row or column;
// - "tr": the real diagonal sum, imagResult the imaginary one;
// - "maxnorm", "fnorm", "rsnorm"/"zsnorm", "csnorm"/"ssnorm": the largest modulus, the
//   Frobenius norm, the largest row sum and the largest column sum of moduli.
// Returns false for any other word. A vector or square test that fails throws ReductionError.
bool normFunction(QStringView name, const MatrixField& mat, const MatrixField* im, double p,
                  double reference, double& count, double& imagResult, double& result);

// The cross product of two vectors of three elements (rows or columns), as a new column
// temporary; imagId receives the temporary of the imaginary parts when either is complex,
// else 0. Throws ReductionError for a matrix that is no vector or a length other than 3.
int vectorProduct(MatrixStore& store, const MatrixField& a, const MatrixField* aImag,
                  const MatrixField& b, const MatrixField* bImag, int& imagId);

} // namespace modMathMatrix
