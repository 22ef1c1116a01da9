#include "matrixalgebra/reductions.h"

#include "matrixalgebra/norms.h"
#include "matrixalgebra/recordchecks.h"
#include "platform/core/checked.h"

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
        double sum = 0.0;
        double imagSum = 0.0;
        for (size_t c = 0; c < mat.columns.size(); ++c) {
            for (double v : mat.columns[c].values) {
                count += 1;
                sum += v;
            }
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

double matrixFunction(QStringView name, const MatrixField& mat)
{
    double count = 0.0;
    ImaginaryPart real;
    return matrixFunction(name, mat, count, real);
}

namespace {

using Exact = __int128;

// Up to 2^53 in magnitude a double holds every whole number, so a cell there is exactly its value.
constexpr double kMaxWhole = 9007199254740992.0;

std::optional<Exact> wholeNumber(double v)
{
    if (!(std::fabs(v) <= kMaxWhole) || std::trunc(v) != v) return std::nullopt;
    return Exact(static_cast<std::int64_t>(v));
}

// (a * d - b * c) / divisor, or empty when a step leaves 128 bits or the division has a
// remainder (which the elimination below never gives).
std::optional<Exact> crossQuotient(Exact a, Exact d, Exact b, Exact c, Exact divisor)
{
    Exact ad = 0, bc = 0, difference = 0;
    if (__builtin_mul_overflow(a, d, &ad) || __builtin_mul_overflow(b, c, &bc)
        || __builtin_sub_overflow(ad, bc, &difference))
        return std::nullopt;
    if (divisor == -1 && difference == std::numeric_limits<Exact>::min()) return std::nullopt;
    if (difference % divisor != 0) return std::nullopt;
    return difference / divisor;
}

} // namespace

std::optional<double> exactDeterminant(const MatrixField& mat)
{
    if (mat.columnCount() == 0 || mat.columnCount() > kMaxExactDeterminantOrder
        || mat.rowCount() != mat.columnCount())
        return std::nullopt;
    const size_t n = mat.columns.size();
    std::vector<std::vector<Exact>> a(n, std::vector<Exact>(n)); // a[row][column]
    for (size_t c = 0; c < n; ++c) {
        const std::vector<double>& column = mat.columns[c].values;
        if (column.size() != n) return std::nullopt;
        for (size_t r = 0; r < n; ++r) {
            const std::optional<Exact> v = wholeNumber(column[r]);
            if (!v) return std::nullopt;
            a[r][c] = *v;
        }
    }
    // Bareiss: after step k every a[i][j] (i, j > k) is a minor of order k + 2 of the matrix,
    // so each division by the previous pivot is exact.
    bool negative = false;
    Exact previous = 1;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (a[k][k] == 0) {
            size_t p = k + 1;
            while (p < n && a[p][k] == 0) ++p;
            if (p == n) return 0.0;
            std::swap(a[k], a[p]);
            negative = !negative;
        }
        const Exact pivot = a[k][k];
        for (size_t i = k + 1; i < n; ++i) {
            for (size_t j = k + 1; j < n; ++j) {
                const std::optional<Exact> next =
                    crossQuotient(a[i][j], pivot, a[i][k], a[k][j], previous);
                if (!next) return std::nullopt;
                a[i][j] = *next;
            }
            a[i][k] = 0;
        }
        previous = pivot;
    }
    const Exact det = a[n - 1][n - 1];
    if (det == 0) return 0.0;
    const double value = static_cast<double>(det); // rounded once, to the nearest double
    return negative ? -value : value;
}

} // namespace modMathMatrix
