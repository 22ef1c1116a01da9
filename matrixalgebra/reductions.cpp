#include "matrixalgebra/reductions.h"

#include "matrixalgebra/norms.h"
#include "matrixalgebra/recordchecks.h"
#include "platform/core/checked.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace modMathMatrix {

namespace {

double extreme(const MatrixField& mat, bool largest)
{
    if (mat.columns.empty() || mat.columns.front().values.empty())
        outOfRange();
    double best = mat.columns.front().values.front();
    for (const FieldColumn& c : mat.columns)
        for (double v : c.values)
            if (largest ? v > best : v < best)
                best = v;
    return best;
}

} // namespace

double matrixFunction(QStringView name, const MatrixField& mat, double& count,
                      ImaginaryPart& imag, double auxValue)
{
    if (isWord(name, QLatin1StringView("min")))
        return extreme(mat, false);
    if (isWord(name, QLatin1StringView("max")))
        return extreme(mat, true);
    if (isWord(name, QLatin1StringView("SUM"))) {
        const double sum = scaledSum(mat, 0, count);
        double imagSum = 0.0;
        for (size_t c = 0; c < mat.columns.size(); ++c) {
            if (!imag.record)
                continue;
            if (c >= imag.record->columns.size())
                outOfRange();
            for (double v : imag.record->columns[c].values)
                imagSum += v;
        }
        imag.result = imagSum;
        return sum;
    }
    if (isWord(name, QLatin1StringView("PROD"))) {
        double product = 1.0;
        for (const FieldColumn& c : mat.columns)
            for (double v : c.values) {
                count += 1;
                product *= v;
            }
        imag.result = 0.0;
        return product;
    }
    double result = 0.0;
    if (normFunction(name, mat, imag.record, count, auxValue, count, imag.result, result))
        return result;
    return 0.0;
}

double scaledSum(const MatrixField& mat, int exponent, double& count)
{
    double sum = 0.0;
    for (const FieldColumn& c : mat.columns)
        for (double v : c.values) {
            count += 1;
            sum += exponent == 0 ? v : std::ldexp(v, exponent);
        }
    return sum;
}

double matrixFunction(QStringView name, const MatrixField& mat)
{
    double count = 0.0;
    ImaginaryPart real;
    return matrixFunction(name, mat, count, real);
}

namespace {

using boost::multiprecision::cpp_int;

// Up to 2^53 in magnitude a double holds every whole number, so a cell there is exactly its value.
constexpr double kMaxWhole = 9007199254740992.0;

std::optional<cpp_int> wholeNumber(double v)
{
    if (!(std::fabs(v) <= kMaxWhole) || std::trunc(v) != v) return std::nullopt;
    return cpp_int(static_cast<std::int64_t>(v));
}

// A Gaussian integer re + i im.
struct Gaussian {
    cpp_int re, im;
};

// The ring operations the elimination needs, for the whole numbers and the Gaussian integers.
bool isZero(const cpp_int& a) { return a.is_zero(); }
bool isZero(const Gaussian& a) { return a.re.is_zero() && a.im.is_zero(); }

// a * d - b * c, divided exactly by the previous pivot.
cpp_int crossQuotient(const cpp_int& a, const cpp_int& d, const cpp_int& b, const cpp_int& c,
                      const cpp_int& divisor)
{
    cpp_int difference = a * d;
    difference -= b * c;
    if (divisor != 1) difference /= divisor;
    return difference;
}

Gaussian times(const Gaussian& x, const Gaussian& y)
{
    return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

Gaussian crossQuotient(const Gaussian& a, const Gaussian& d, const Gaussian& b, const Gaussian& c,
                       const Gaussian& divisor)
{
    Gaussian difference = times(a, d);
    const Gaussian bc = times(b, c);
    difference.re -= bc.re;
    difference.im -= bc.im;
    if (divisor.im.is_zero() && divisor.re == 1) return difference;
    // x / z = x conj(z) / |z|^2, both parts exact here.
    const Gaussian conjugate{divisor.re, -divisor.im};
    Gaussian q = times(difference, conjugate);
    const cpp_int norm = divisor.re * divisor.re + divisor.im * divisor.im;
    q.re /= norm;
    q.im /= norm;
    return q;
}

void negate(cpp_int& a) { a = -a; }
void negate(Gaussian& a)
{
    a.re = -a.re;
    a.im = -a.im;
}

// Bareiss: after step k every a[i][j] (i, j > k) is a minor of order k + 2 of the matrix, so
// each division by the previous pivot is exact. a is a[row][column] and is used up.
template <typename Ring>
Ring bareiss(std::vector<std::vector<Ring>>& a, const Ring& one, const DeterminantPoll& poll)
{
    const size_t n = a.size();
    bool negative = false;
    Ring previous = one;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (poll) poll();
        if (isZero(a[k][k])) {
            size_t p = k + 1;
            while (p < n && isZero(a[p][k])) ++p;
            if (p == n) return Ring{};
            std::swap(a[k], a[p]);
            negative = !negative;
        }
        const Ring& pivot = a[k][k];
        for (size_t i = k + 1; i < n; ++i) {
            for (size_t j = k + 1; j < n; ++j)
                a[i][j] = crossQuotient(a[i][j], pivot, a[i][k], a[k][j], previous);
            a[i][k] = Ring{};
        }
        previous = pivot;
    }
    Ring det = std::move(a[n - 1][n - 1]);
    if (negative) negate(det);
    return det;
}

// The double nearest to a, ties to even; beyond the range an infinity.
double nearestDouble(const cpp_int& a)
{
    const cpp_int magnitude = abs(a);
    if (magnitude.is_zero()) return 0.0;
    const unsigned top = msb(magnitude);
    double value = 0.0;
    if (top < 64) {
        value = static_cast<double>(magnitude.convert_to<std::uint64_t>());
    } else {
        // The leading 64 bits, the last of them set when any bit below is: 11 bits beyond the
        // 53 of a double decide the rounding exactly, the sticky bit breaks the ties.
        const unsigned shift = top - 63;
        std::uint64_t lead = static_cast<std::uint64_t>(magnitude >> shift);
        if (lsb(magnitude) < shift) lead |= 1;
        value = std::ldexp(static_cast<double>(lead), int(std::min(shift, 2000u)));
    }
    return a.sign() < 0 ? -value : value;
}

bool fitsOrder(const MatrixField& mat)
{
    return mat.columnCount() > 0 && mat.columnCount() <= kMaxExactDeterminantOrder
           && mat.rowCount() == mat.columnCount();
}

// The cells as exact whole numbers, a[row][column]; empty when one is no whole number.
std::optional<std::vector<std::vector<cpp_int>>> wholeCells(const MatrixField& mat)
{
    const size_t n = mat.columns.size();
    // Looked at first, so that a matrix of other numbers costs no big numbers.
    for (const FieldColumn& column : mat.columns)
        for (const double v : column.values)
            if (!(std::fabs(v) <= kMaxWhole) || std::trunc(v) != v) return std::nullopt;
    std::vector<std::vector<cpp_int>> a(n, std::vector<cpp_int>(n));
    for (size_t c = 0; c < n; ++c) {
        const std::vector<double>& column = mat.columns[c].values;
        if (column.size() != n) return std::nullopt;
        for (size_t r = 0; r < n; ++r) {
            std::optional<cpp_int> v = wholeNumber(column[r]);
            if (!v) return std::nullopt;
            a[r][c] = std::move(*v);
        }
    }
    return a;
}

} // namespace

std::optional<double> exactDeterminant(const MatrixField& mat, const DeterminantPoll& poll)
{
    if (!fitsOrder(mat)) return std::nullopt;
    std::optional<std::vector<std::vector<cpp_int>>> a = wholeCells(mat);
    if (!a) return std::nullopt;
    return nearestDouble(bareiss(*a, cpp_int(1), poll));
}

std::optional<std::complex<double>> exactDeterminant(const MatrixField& re, const MatrixField& im,
                                                     const DeterminantPoll& poll)
{
    if (!fitsOrder(re) || im.columnCount() != re.columnCount() || im.rowCount() != re.rowCount())
        return std::nullopt;
    std::optional<std::vector<std::vector<cpp_int>>> reCells = wholeCells(re);
    if (!reCells) return std::nullopt;
    std::optional<std::vector<std::vector<cpp_int>>> imCells = wholeCells(im);
    if (!imCells) return std::nullopt;
    const size_t n = reCells->size();
    std::vector<std::vector<Gaussian>> a(n, std::vector<Gaussian>(n));
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            a[r][c] = {std::move((*reCells)[r][c]), std::move((*imCells)[r][c])};
    const Gaussian det = bareiss(a, Gaussian{1, 0}, poll);
    return std::complex<double>(nearestDouble(det.re), nearestDouble(det.im));
}

} // namespace modMathMatrix
