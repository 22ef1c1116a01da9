#include "matrixalgebra/reductions.h"

#include "matrixalgebra/norms.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"

#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// Whole numbers of any length (GMP): the fraction-free elimination spends nearly all its time in
// products and exact quotients of long numbers, which GMP does in place.
using Whole = mpz_class;

// Up to 2^53 in magnitude a double holds every whole number, so a cell there is exactly its value.
constexpr double kMaxWhole = 9007199254740992.0;

std::optional<Whole> wholeNumber(double v)
{
    if (!(std::fabs(v) <= kMaxWhole) || std::trunc(v) != v) return std::nullopt;
    Whole w;
    mpz_set_d(w.get_mpz_t(), v); // exact: v is whole
    return w;
}

// A Gaussian integer re + i im.
struct Gaussian {
    Whole re, im;
};

// The ring operations the elimination needs, for the whole numbers and the Gaussian integers.
bool isZero(const Whole& a) { return mpz_sgn(a.get_mpz_t()) == 0; }
bool isZero(const Gaussian& a) { return isZero(a.re) && isZero(a.im); }

Gaussian times(const Gaussian& x, const Gaussian& y)
{
    return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

void reduce(Gaussian& cell, const Gaussian& pivot, const Gaussian& left, const Gaussian& top,
            const Gaussian& divisor)
{
    Gaussian difference = times(cell, pivot);
    const Gaussian lt = times(left, top);
    difference.re -= lt.re;
    difference.im -= lt.im;
    if (isZero(divisor.im) && divisor.re == 1) {
        cell = std::move(difference);
        return;
    }
    // x / z = x conj(z) / |z|^2, both parts exact here.
    const Gaussian conjugate{divisor.re, -divisor.im};
    cell = times(difference, conjugate);
    const Whole norm = divisor.re * divisor.re + divisor.im * divisor.im;
    mpz_tdiv_q(cell.re.get_mpz_t(), cell.re.get_mpz_t(), norm.get_mpz_t());
    mpz_tdiv_q(cell.im.get_mpz_t(), cell.im.get_mpz_t(), norm.get_mpz_t());
}

void negate(Whole& a) { mpz_neg(a.get_mpz_t(), a.get_mpz_t()); }
void negate(Gaussian& a)
{
    negate(a.re);
    negate(a.im);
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
            for (size_t j = k + 1; j < n; ++j) reduce(a[i][j], pivot, a[i][k], a[k][j], previous);
            a[i][k] = Ring{};
        }
        previous = pivot;
    }
    Ring det = std::move(a[n - 1][n - 1]);
    if (negative) negate(det);
    return det;
}

// A square matrix of FLINT's whole numbers, freed on every way out.
class FlintMatrix {
public:
    explicit FlintMatrix(size_t n) { fmpz_mat_init(m_, slong(n), slong(n)); }
    ~FlintMatrix() { fmpz_mat_clear(m_); }
    FlintMatrix(const FlintMatrix&) = delete;
    FlintMatrix& operator=(const FlintMatrix&) = delete;

    fmpz* at(size_t row, size_t column) { return fmpz_mat_entry(m_, slong(row), slong(column)); }

    // FLINT's proven determinant: a divisor from a solved system, then the rest by primes.
    Whole determinant() const
    {
        fmpz_t d;
        fmpz_init(d);
        fmpz_mat_det(d, m_);
        Whole det;
        fmpz_get_mpz(det.get_mpz_t(), d);
        fmpz_clear(d);
        return det;
    }

private:
    fmpz_mat_t m_;
};

// The double nearest to a, ties to even; beyond the range an infinity.
double nearestDouble(const Whole& a)
{
    if (isZero(a)) return 0.0;
    Whole magnitude = abs(a);
    mpz_srcptr m = magnitude.get_mpz_t();
    const size_t top = mpz_sizeinbase(m, 2) - 1;
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    double value = 0.0;
    if (top < 64) {
        value = static_cast<double>(std::uint64_t(mpz_get_ui(m)));
    } else {
        // The leading 64 bits, the last of them set when any bit below is: 11 bits beyond the
        // 53 of a double decide the rounding exactly, the sticky bit breaks the ties.
        const size_t shift = top - 63;
        Whole leading;
        mpz_tdiv_q_2exp(leading.get_mpz_t(), m, shift);
        std::uint64_t lead = mpz_get_ui(leading.get_mpz_t());
        if (mpz_scan1(m, 0) < shift) lead |= 1;
        value = std::ldexp(static_cast<double>(lead), int(std::min<size_t>(shift, 2000)));
    }
    return mpz_sgn(a.get_mpz_t()) < 0 ? -value : value;
}

bool fitsOrder(const MatrixField& mat, int maxOrder)
{
    return mat.columnCount() > 0 && mat.columnCount() <= maxOrder
           && mat.rowCount() == mat.columnCount();
}

// The cells as exact whole numbers, a[row][column]; empty when one is no whole number.
std::optional<std::vector<std::vector<Whole>>> wholeCells(const MatrixField& mat)
{
    const size_t n = mat.columns.size();
    // Looked at first, so that a matrix of other numbers costs no big numbers.
    for (const FieldColumn& column : mat.columns)
        for (const double v : column.values)
            if (!(std::fabs(v) <= kMaxWhole) || std::trunc(v) != v) return std::nullopt;
    std::vector<std::vector<Whole>> a(n, std::vector<Whole>(n));
    for (size_t c = 0; c < n; ++c) {
        const std::vector<double>& column = mat.columns[c].values;
        if (column.size() != n) return std::nullopt;
        for (size_t r = 0; r < n; ++r) {
            std::optional<Whole> v = wholeNumber(column[r]);
            if (!v) return std::nullopt;
            a[r][c] = std::move(*v);
        }
    }
    return a;
}

} // namespace

double exactDeterminantWork(const MatrixField& mat)
{
    const double n = double(mat.columns.size());
    if (n == 0.0) return 0.0;
    double bits = 0.0;
    for (const FieldColumn& column : mat.columns) {
        double squares = 0.0;
        for (const double v : column.values)
            squares += v * v;
        if (squares > 0.0) bits += 0.5 * std::log2(squares);
    }
    return n * n * n * (12.0 + std::max(0.0, bits) / n);
}

std::optional<double> exactDeterminant(const MatrixField& mat, const DeterminantPoll& poll,
                                       double maxWork)
{
    if (!fitsOrder(mat, std::numeric_limits<int>::max())) return std::nullopt;
    const size_t n = mat.columns.size();
    // Looked at first, so that a matrix of other numbers costs no big numbers.
    for (const FieldColumn& column : mat.columns) {
        if (column.values.size() != n) return std::nullopt;
        for (const double v : column.values)
            if (!(std::fabs(v) <= kMaxWhole) || std::trunc(v) != v) return std::nullopt;
    }
    if (exactDeterminantWork(mat) > maxWork) return std::nullopt;
    FlintMatrix block(n);
    for (size_t c = 0; c < n; ++c)
        for (size_t r = 0; r < n; ++r) // exact: whole and below 2^63
            fmpz_set_si(block.at(r, c), slong(mat.columns[c].values[r]));
    // One call of at most about a second: Escape is looked at around it.
    if (poll) poll();
    const Whole det = block.determinant();
    if (poll) poll();
    return nearestDouble(det);
}

std::optional<std::complex<double>> exactDeterminant(const MatrixField& re, const MatrixField& im,
                                                     const DeterminantPoll& poll)
{
    if (!fitsOrder(re, kMaxExactComplexDeterminantOrder) || im.columnCount() != re.columnCount() ||
        im.rowCount() != re.rowCount())
        return std::nullopt;
    std::optional<std::vector<std::vector<Whole>>> reCells = wholeCells(re);
    if (!reCells) return std::nullopt;
    std::optional<std::vector<std::vector<Whole>>> imCells = wholeCells(im);
    if (!imCells) return std::nullopt;
    const size_t n = reCells->size();
    std::vector<std::vector<Gaussian>> a(n, std::vector<Gaussian>(n));
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            a[r][c] = {std::move((*reCells)[r][c]), std::move((*imCells)[r][c])};
    const Gaussian det = bareiss(a, Gaussian{Whole(1), Whole(0)}, poll);
    return std::complex<double>(nearestDouble(det.re), nearestDouble(det.im));
}

} // namespace modMathMatrix
