/*
 * Reduces a matrix to one number (sums, norms, trace) or multiplies two three-element vectors.
 * normFunction picks the calculation by name, and the norms are built from the moduli of the
 * elements, which take in the imaginary record when there is one. A null imaginary pointer means a
 * real matrix. Unsuitable shapes end in ReductionError or outOfRange, and running sums are checked
 * for finiteness at each addition.
 */
#include "matrixalgebra/norms.h"

#include "math/complexmath.h"
#include "matrixstore/constructors.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"
#include "services/texts.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace modMathMatrix {

namespace {

// Element (r, c) of the imaginary record, which must cover the real one.
double imagAt(const MatrixField* im, size_t r, size_t c)
{
    if (!im) return 0.0;
    if (c >= im->columns.size() || r >= im->columns[c].values.size()) outOfRange();
    return im->columns[c].values[r];
}

double modulus(const MatrixField& mat, const MatrixField* im, size_t r, size_t c)
{
    const double x = mat.columns[c].values[r];
    return im ? modMathGeneral::Pythag2(x, imagAt(im, r, c)) : std::fabs(x);
}

// Looks at the first column only, which is enough for the later calls of front() and for taking
// the row count from it.
void requireCells(const MatrixField& mat)
{
    if (mat.columns.empty() || mat.columns.front().values.empty()) outOfRange();
}

// (sum of m^p)^(1/p). For p > 0 every modulus is divided by the largest first, so that no
// power leaves the range before the norm itself does.
double powerNorm(const std::vector<double>& moduli, double p)
{
    const double largest = moduli.empty() ? 0.0 : *std::max_element(moduli.begin(), moduli.end());
    // A vector of zeros stays unscaled, which avoids dividing by 0; so does a p that is not
    // positive. With 3, 4 and p = 2 the scale is 4, the sum 0.5625 + 1 = 1.5625, its root 1.25,
    // and the result 4 * 1.25 = 5.
    const bool scaled = p > 0.0 && largest > 0.0;
    const double scale = scaled ? largest : 1.0;
    double sum = 0.0;
    for (double m : moduli)
        sum = checked::finite(sum + checked::pow(m / scale, p));
    return checked::finite(scale * checked::pow(sum, checked::divide(1.0, p)));
}

// Needs requireCells to have run, because it reads the first column unasked.
double vectorNorm(const MatrixField& mat, const MatrixField* im, double p)
{
    const size_t rows = mat.columns.front().values.size(), cols = mat.columns.size();
    if (rows > 1 && cols > 1) throw ReductionError(ComBas::resText(3343));
    const size_t n = std::max(rows, cols);
    std::vector<double> moduli(n);
    // A single row is walked across its columns, anything else down column 0, which includes the 1
    // x 1 matrix.
    for (size_t k = 0; k < n; ++k)
        moduli[k] = rows == 1 && cols > 1 ? modulus(mat, im, 0, k) : modulus(mat, im, k, 0);
    return powerNorm(moduli, p);
}

// The largest row sum (rows) or column sum of moduli.
double largestSum(const MatrixField& mat, const MatrixField* im, bool rows)
{
    const size_t rowCount = mat.columns.front().values.size();
    // For the rows 1, -2 and 3, 4 the row sums are 3 and 7, giving 7, and the column sums are 4
    // and 6, giving 6. There is at least one sum, since requireCells has refused an empty matrix,
    // so the maximum below exists.
    std::vector<double> sums(rows ? rowCount : mat.columns.size(), 0.0);
    for (size_t c = 0; c < mat.columns.size(); ++c)
        for (size_t r = 0; r < rowCount; ++r) {
            if (r >= mat.columns[c].values.size()) outOfRange();
            double& s = sums[rows ? r : c];
            s = checked::finite(s + modulus(mat, im, r, c));
        }
    return *std::max_element(sums.begin(), sums.end());
}

// A vector as its three elements; a matrix that is no vector or the wrong length fails.
std::vector<std::complex<double>> elementsOf(const MatrixField& v, const MatrixField* im)
{
    requireCells(v);
    const size_t rows = v.columns.front().values.size(), cols = v.columns.size();
    if (rows > 1 && cols > 1)
        throw ReductionError(ComBas::resText(3344));
    std::vector<std::complex<double>> e;
    // Column by column gives the right order for a row and for a column vector alike. The length
    // is not tested here; vectorProduct does that.
    for (size_t c = 0; c < cols; ++c)
        for (size_t r = 0; r < v.columns[c].values.size(); ++r)
            e.emplace_back(v.columns[c].values[r], imagAt(im, r, c));
    return e;
}

} // namespace

// Returns false for an unknown name and leaves the outputs alone, so the caller can try something
// else. p matters to norm and length, reference and count to ssd, and imagResult is written by tr
// alone. An empty matrix is refused before the name is looked at.
bool normFunction(QStringView name, const MatrixField& mat, const MatrixField* im, double p,
                  double reference, double& count, double& imagResult, double& result)
{
    requireCells(mat);
    if (isWord(name, QLatin1StringView("ssd"))) {
        result = 0.0;
        for (const FieldColumn& c : mat.columns)
            for (double v : c.values) {
                // Added to what the caller passed in, not restarted. The elements 1, 2, 3 with
                // reference 2 raise count by 3 and give 1 + 0 + 1 = 2.
                count += 1;
                result = checked::finite(result + (v - reference) * (v - reference));
            }
    } else if (isWord(name, QLatin1StringView("norm")) || isWord(name, QLatin1StringView("length"))) {
        result = vectorNorm(mat, im, p);
    } else if (isWord(name, QLatin1StringView("tr"))) {
        if (mat.rowCount() != mat.columnCount())
            throw ReductionError(ComBas::resText(3345));
        double re = 0.0, imag = 0.0;
        for (size_t i = 0; i < mat.columns.size(); ++i) {
            // The square test does not look at each column's length, so at() guards against a
            // short one.
            re = checked::finite(re + mat.columns[i].values.at(i));
            imag = checked::finite(imag + imagAt(im, i, i));
        }
        // Both outputs are written after the loop, so a failure on the diagonal leaves them
        // unchanged.
        imagResult = imag;
        result = re;
    } else if (isWord(name, QLatin1StringView("maxnorm"))) {
        result = 0.0;
        for (size_t c = 0; c < mat.columns.size(); ++c)
            for (size_t r = 0; r < mat.columns[c].values.size(); ++r)
                result = std::max(result, modulus(mat, im, r, c));
    } else if (isWord(name, QLatin1StringView("fnorm"))) {
        const size_t rows = mat.columns.front().values.size();
        std::vector<double> moduli;
        moduli.reserve(rows * mat.columns.size());
        for (size_t c = 0; c < mat.columns.size(); ++c)
            for (size_t r = 0; r < rows; ++r) {
                if (r >= mat.columns[c].values.size()) outOfRange();
                moduli.push_back(modulus(mat, im, r, c));
            }
        // The Frobenius norm is the power norm with p = 2 over all the moduli, and so gets the
        // same scaling against overflow.
        result = powerNorm(moduli, 2.0);
    } else if (isWord(name, QLatin1StringView("rsnorm")) || isWord(name, QLatin1StringView("zsnorm"))) {
        result = largestSum(mat, im, true);
    } else if (isWord(name, QLatin1StringView("csnorm")) || isWord(name, QLatin1StringView("ssnorm"))) {
        result = largestSum(mat, im, false);
    } else {
        return false;
    }
    return true;
}

// imagId is written when either operand has an imaginary record, even if the imaginary parts come
// out as 0; for two real operands it keeps the caller's value.
int vectorProduct(MatrixStore& store, const MatrixField& a, const MatrixField* aImag,
                  const MatrixField& b, const MatrixField* bImag, int& imagId)
{
    const auto x = elementsOf(a, aImag);
    const auto y = elementsOf(b, bImag);
    if (x.size() != 3 || y.size() != 3)
        throw ReductionError(ComBas::resText(3346));
    // Plain products without conjugation: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
    const std::complex<double> z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                                       x[0] * y[1] - x[1] * y[0]};
    // One column of three rows, whether the operands were rows or columns.
    MatrixField re = makeMatrix(u"empty", 0, 2);
    MatrixField im = re;
    // Both records are filled and checked before the first is stored, so an overflow leaves no
    // temporary matrix behind.
    for (size_t k = 0; k < 3; ++k) {
        re.columns[0].values[k] = checked::finite(z[k].real());
        im.columns[0].values[k] = checked::finite(z[k].imag());
    }
    const int id = store.storeMatrix(store.createNewTempMatrix(), re, false, QString());
    if (aImag || bImag)
        imagId = store.storeMatrix(store.createNewTempMatrix(), im, false, QString());
    return id;
}

} // namespace modMathMatrix
