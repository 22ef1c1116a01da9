#include "matrixalgebra/powerscaling.h"

#include "matrixstore/constructors.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace modMathMatrix {

namespace {

using alglib::ae_int_t;

double modulusBound(double v)
{
    return std::fabs(v);
}

// max(|re|, |im|): within a factor sqrt 2 of the modulus, enough to choose a power of two.
double modulusBound(const alglib::complex& z)
{
    return std::max(std::fabs(z.x), std::fabs(z.y));
}

// v times 2^exponent, rounded once as ldexp rounds it: a product with a normal power of two is
// exact or correctly rounded too. Nothing to do for 0.
class PowerOfTwo {
public:
    explicit PowerOfTwo(int exponent)
        : exponent_(exponent),
          factor_(exponent >= std::numeric_limits<double>::min_exponent - 1 &&
                          exponent < std::numeric_limits<double>::max_exponent
                      ? std::bit_cast<double>(std::uint64_t(exponent + 1023) << 52)
                      : 0.0)
    {
    }
    bool isOne() const { return exponent_ == 0; }
    void apply(double& v) const
    {
        if (factor_ != 0.0)
            v *= factor_;
        else
            v = std::ldexp(v, exponent_);
    }
    void apply(alglib::complex& z) const
    {
        apply(z.x);
        apply(z.y);
    }

private:
    int exponent_;
    double factor_; // 0: beyond the normal powers, ldexp
};

// The exponent that brings the largest bound to [1, 2); 0 for zeros.
int unitExponent(double largest)
{
    return largest > 0.0 && std::isfinite(largest) ? -std::ilogb(largest) : 0;
}

// The binary exponent of a modulus bound above 0 (the exponent field of a normal one).
int exponentOfBound(double bound)
{
    const int field = int((std::bit_cast<std::uint64_t>(bound) >> 52) & 0x7ff);
    return field != 0 ? field - 1023 : std::ilogb(bound);
}

// Powers of two up to 2^+-1022 are normal doubles both ways.
constexpr int kLargestNormalExponent = 1022;

// The column exponents from those of the rows, before a value is scaled: the largest bound of a
// column scaled by its rows' powers is one of 2^(exponent of the cell + the row's), so that no
// small cell of a row with a huge one underflows before its column is taken.
class ColumnExponents {
public:
    explicit ColumnExponents(size_t cols) : largest_(cols, kNone) {}
    void take(size_t column, double bound, int rowExponent)
    {
        if (bound > 0.0 && std::isfinite(bound))
            largest_[column] = std::max(largest_[column], exponentOfBound(bound) + rowExponent);
    }
    int of(size_t column) const { return largest_[column] == kNone ? 0 : -largest_[column]; }

private:
    static constexpr int kNone = std::numeric_limits<int>::min();
    std::vector<int> largest_;
};

template <typename Array>
Equilibration equilibrateArray(Array& a, bool rowsOnly)
{
    const ae_int_t rows = a.rows(), cols = a.cols();
    Equilibration e{std::vector<int>(size_t(rows), 0), std::vector<int>(size_t(cols), 0)};
    for (ae_int_t r = 0; r < rows; ++r) {
        const auto* row = a[r];
        double largest = 0.0;
        for (ae_int_t c = 0; c < cols; ++c) largest = std::max(largest, modulusBound(row[c]));
        e.rows[size_t(r)] = unitExponent(largest);
    }
    if (!rowsOnly) {
        ColumnExponents columns{size_t(cols)};
        for (ae_int_t r = 0; r < rows; ++r) {
            const auto* row = a[r];
            for (ae_int_t c = 0; c < cols; ++c)
                columns.take(size_t(c), modulusBound(row[c]), e.rows[size_t(r)]);
        }
        for (ae_int_t c = 0; c < cols; ++c) e.columns[size_t(c)] = columns.of(size_t(c));
    }
    // Each cell scaled once, by the power of its row and its column together.
    for (ae_int_t r = 0; r < rows; ++r) {
        auto* row = a[r];
        const int rowExponent = e.rows[size_t(r)];
        for (ae_int_t c = 0; c < cols; ++c)
            if (const int exponent = rowExponent + e.columns[size_t(c)]; exponent != 0)
                PowerOfTwo(exponent).apply(row[c]);
    }
    return e;
}

template <typename Array>
void unscaleInverseArray(Array& x, const Equilibration& e)
{
    // x is the inverse of B: its row j belongs to column j of B, its column k to row k.
    const auto isZero = [](int v) { return v == 0; };
    if (std::all_of(e.columns.begin(), e.columns.end(), isZero) &&
        std::all_of(e.rows.begin(), e.rows.end(), isZero))
        return;
    const ae_int_t rows = x.rows(), cols = x.cols();
    for (ae_int_t j = 0; j < rows; ++j) {
        auto* row = x[j];
        for (ae_int_t k = 0; k < cols; ++k)
            if (const int exponent = e.columns[size_t(j)] + e.rows[size_t(k)]; exponent != 0)
                PowerOfTwo(exponent).apply(row[k]);
    }
}

template <typename Array>
void scaleArray(Array& a, int exponent)
{
    if (exponent == 0) return;
    const PowerOfTwo f(exponent);
    const ae_int_t rows = a.rows(), cols = a.cols();
    for (ae_int_t r = 0; r < rows; ++r) {
        auto* row = a[r];
        for (ae_int_t c = 0; c < cols; ++c) f.apply(row[c]);
    }
}

// The binary exponents of the largest and of the smallest non-zero modulus; 0, 0 for zeros.
template <typename Array>
std::pair<int, int> exponentRange(const Array& a)
{
    double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
    const ae_int_t rows = a.rows(), cols = a.cols();
    for (ae_int_t r = 0; r < rows; ++r) {
        const auto* row = a[r];
        for (ae_int_t c = 0; c < cols; ++c) {
            const double m = modulusBound(row[c]);
            largest = std::max(largest, m);
            if (m > 0.0) smallest = std::min(smallest, m);
        }
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) return {0, 0};
    return {std::ilogb(largest), std::ilogb(smallest)};
}

template <typename Array>
int centreScaleArray(Array& a)
{
    const auto [largest, smallest] = exponentRange(a);
    const int exponent = -(largest + smallest) / 2;
    scaleArray(a, exponent);
    return exponent;
}

// The binary exponent of the largest modulus; 0 for zeros.
template <typename Array>
int largestExponent(const Array& a)
{
    double largest = 0.0;
    const ae_int_t rows = a.rows(), cols = a.cols();
    for (ae_int_t r = 0; r < rows; ++r) {
        const auto* row = a[r];
        for (ae_int_t c = 0; c < cols; ++c) largest = std::max(largest, modulusBound(row[c]));
    }
    return largest > 0.0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
}

template <typename Array>
int scaleToUnitArray(Array& a)
{
    const int exponent = -largestExponent(a);
    scaleArray(a, exponent);
    return -exponent;
}

// Rows of a rectangular record with at least one value.
int checkedRows(const MatrixField& mat)
{
    const int rows = mat.rowCount();
    if (mat.columns.empty() || rows == 0) outOfRange();
    for (const FieldColumn& c : mat.columns)
        if (int(c.values.size()) != rows) outOfRange();
    return rows;
}

double modulusBound(const std::complex<double>& z)
{
    return std::max(std::fabs(z.real()), std::fabs(z.imag()));
}

void scaleBy(const PowerOfTwo& f, double& v)
{
    f.apply(v);
}

void scaleBy(const PowerOfTwo& f, std::complex<double>& z)
{
    double re = z.real(), im = z.imag();
    f.apply(re);
    f.apply(im);
    z = {re, im};
}

// The cell (r, c) of re, with that of im as the imaginary part.
struct CellsOf {
    const MatrixField& re;
    const MatrixField* im;

    const double* column(const MatrixField& m, int c) const { return m.columns[size_t(c)].values.data(); }
    template <typename Element>
    void copyColumn(int c, int rows, Element* to) const
    {
        const double* x = column(re, c);
        if constexpr (std::is_same_v<Element, double>) {
            std::copy(x, x + rows, to);
        } else {
            const double* y = column(*im, c);
            for (int r = 0; r < rows; ++r) to[r] = {x[r], y[r]};
        }
    }
};

// The largest |x| of a column times its row's power (a NaN left out). Four running maxima, so
// that the loop does not wait on one; the largest does not depend on the order.
double largestScaled(const double* x, int rows, const double* powers)
{
    double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        m0 = std::max(m0, std::fabs(x[r]) * powers[r]);
        m1 = std::max(m1, std::fabs(x[r + 1]) * powers[r + 1]);
        m2 = std::max(m2, std::fabs(x[r + 2]) * powers[r + 2]);
        m3 = std::max(m3, std::fabs(x[r + 3]) * powers[r + 3]);
    }
    for (; r < rows; ++r) m0 = std::max(m0, std::fabs(x[r]) * powers[r]);
    return std::max(std::max(m0, m1), std::max(m2, m3));
}

// Copies n values and returns their largest |x| (a NaN left out), as largestScaled takes it.
double copyLargest(const double* x, int n, double* to)
{
    double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        to[k] = x[k];
        to[k + 1] = x[k + 1];
        to[k + 2] = x[k + 2];
        to[k + 3] = x[k + 3];
        m0 = std::max(m0, std::fabs(x[k]));
        m1 = std::max(m1, std::fabs(x[k + 1]));
        m2 = std::max(m2, std::fabs(x[k + 2]));
        m3 = std::max(m3, std::fabs(x[k + 3]));
    }
    for (; k < n; ++k) {
        to[k] = x[k];
        m0 = std::max(m0, std::fabs(x[k]));
    }
    return std::max(std::max(m0, m1), std::max(m2, m3));
}

// Equilibrates as equilibrateArray does, column by column: the largest bounds of the rows from
// the records first, then each column copied, its exponent taken from its cells and its rows'
// exponents, and each cell scaled once while it is in the cache.
template <typename Element>
Equilibration equilibrateColumns(const CellsOf& cells, denseroutines::ColumnBlock<Element>& out,
                                 double* oneNorm)
{
    const int rows = checkedRows(cells.re), cols = cells.re.columnCount();
    if (cells.im && (checkedRows(*cells.im) != rows || cells.im->columnCount() != cols))
        outOfRange();
    out = denseroutines::ColumnBlock<Element>(rows, cols);
    Equilibration e{std::vector<int>(size_t(rows), 0), std::vector<int>(size_t(cols), 0)};
    std::vector<double> rowLargest(size_t(rows), 0.0);
    for (int c = 0; c < cols; ++c) {
        const double* x = cells.column(cells.re, c);
        const double* y = cells.im ? cells.column(*cells.im, c) : nullptr;
        for (int r = 0; r < rows; ++r) {
            const double bound = y ? std::max(std::fabs(x[r]), std::fabs(y[r])) : std::fabs(x[r]);
            rowLargest[size_t(r)] = std::max(rowLargest[size_t(r)], bound);
        }
    }
    // The rows' powers as doubles where they are normal (0 elsewhere): a cell's factor is then
    // its row's power times its column's, exact where that product is normal too.
    std::vector<double> rowPowers(size_t(rows), 0.0);
    bool rowPowersNormal = true;
    int lowestRow = 0, highestRow = 0;
    for (int r = 0; r < rows; ++r) {
        const int exponent = e.rows[size_t(r)] = unitExponent(rowLargest[size_t(r)]);
        if (std::abs(exponent) <= kLargestNormalExponent)
            rowPowers[size_t(r)] = std::ldexp(1.0, exponent);
        else
            rowPowersNormal = false;
        lowestRow = std::min(lowestRow, exponent);
        highestRow = std::max(highestRow, exponent);
    }
    const bool rowsAlone = lowestRow == 0 && highestRow == 0;
    // Each column scaled while it is in the cache, its sum of moduli taken there too.
    const auto scaleColumn = [&](int c) {
        Element* to = out.column(c);
        // The largest cell times its row's power is exact while it stays normal, and no other
        // cell's product is larger: its exponent is the column's. Else cell by cell. A real
        // column is written once, scaled as it is copied.
        double largest = 0.0;
        bool copied = false;
        if constexpr (std::is_same_v<Element, double>) {
            if (rowPowersNormal)
                largest = largestScaled(cells.column(cells.re, c), rows, rowPowers.data());
        } else {
            cells.copyColumn(c, rows, to);
            copied = true;
            if (rowPowersNormal)
                for (int r = 0; r < rows; ++r)
                    largest = std::max(largest, modulusBound(to[r]) * rowPowers[size_t(r)]);
        }
        int columnExponent = 0;
        if (largest >= std::numeric_limits<double>::min() && std::isfinite(largest)) {
            columnExponent = -exponentOfBound(largest);
        } else {
            if (!copied) cells.copyColumn(c, rows, to);
            copied = true;
            ColumnExponents column{1};
            for (int r = 0; r < rows; ++r) column.take(0, modulusBound(to[r]), e.rows[size_t(r)]);
            columnExponent = column.of(0);
        }
        e.columns[size_t(c)] = columnExponent;
        const double columnPower = std::abs(columnExponent) <= kLargestNormalExponent
                                       ? std::ldexp(1.0, columnExponent)
                                       : 0.0;
        if (rowPowersNormal && columnPower != 0.0 &&
            lowestRow + columnExponent >= -kLargestNormalExponent &&
            highestRow + columnExponent <= kLargestNormalExponent) {
            // Every factor a normal power of two: one exact product each, or none at all.
            if (rowsAlone && columnExponent == 0) {
                if (!copied) cells.copyColumn(c, rows, to);
                return;
            }
            if constexpr (std::is_same_v<Element, double>) {
                if (!copied) {
                    const double* x = cells.column(cells.re, c);
                    for (int r = 0; r < rows; ++r)
                        to[r] = x[r] * (rowPowers[size_t(r)] * columnPower);
                    return;
                }
            }
            for (int r = 0; r < rows; ++r) to[r] *= rowPowers[size_t(r)] * columnPower;
            return;
        }
        if (!copied) cells.copyColumn(c, rows, to);
        for (int r = 0; r < rows; ++r) {
            const int exponent = e.rows[size_t(r)] + columnExponent;
            if (std::abs(exponent) <= kLargestNormalExponent && rowPowers[size_t(r)] != 0.0 &&
                columnPower != 0.0)
                to[r] *= rowPowers[size_t(r)] * columnPower;
            else
                scaleBy(PowerOfTwo(exponent), to[r]);
        }
    };
    if (oneNorm) *oneNorm = 0.0;
    for (int c = 0; c < cols; ++c) {
        scaleColumn(c);
        if (oneNorm)
            *oneNorm = std::max(*oneNorm, denseroutines::columnSum(out.column(c), rows, nullptr));
    }
    return e;
}

[[noreturn, gnu::cold]] void overflow()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
}

// The records of A^-1 = 2^columns B^-1 2^rows: cell (j, k) of B^-1 times 2^(columns[j] +
// rows[k]), as unscaleInverseArray scales it.
template <typename Element>
MatrixField unscaledColumns(const denseroutines::ColumnBlock<Element>& x, const Equilibration& e,
                            MatrixField* imagPart)
{
    const int rows = x.rows(), cols = x.cols();
    MatrixField re = makeMatrix(u"empty", cols - 1, rows - 1);
    MatrixField im = imagPart ? makeMatrix(u"empty", cols - 1, rows - 1) : MatrixField();
    // The columns' powers as doubles where every one is normal: a cell's factor is then its
    // column's power times its row's, the same power of two, while that stays normal too.
    std::vector<double> columnPowers(static_cast<size_t>(rows));
    bool columnPowersNormal = true;
    int lowestColumn = 0, highestColumn = 0;
    for (int j = 0; j < rows; ++j) {
        const int exponent = e.columns[size_t(j)];
        columnPowersNormal &= std::abs(exponent) <= kLargestNormalExponent;
        columnPowers[size_t(j)] = columnPowersNormal ? std::ldexp(1.0, exponent) : 0.0;
        lowestColumn = std::min(lowestColumn, exponent);
        highestColumn = std::max(highestColumn, exponent);
    }
    bool finite = true;
    for (int k = 0; k < cols; ++k) {
        const Element* from = x.column(k);
        double* toRe = re.columns[size_t(k)].values.data();
        double* toIm = imagPart ? im.columns[size_t(k)].values.data() : nullptr;
        const int rowExponent = e.rows[size_t(k)];
        if constexpr (std::is_same_v<Element, double>) {
            if (columnPowersNormal && std::abs(rowExponent) <= kLargestNormalExponent &&
                lowestColumn + rowExponent >= -kLargestNormalExponent &&
                highestColumn + rowExponent <= kLargestNormalExponent) {
                const double rowPower = std::ldexp(1.0, rowExponent);
                for (int j = 0; j < rows; ++j) {
                    const double v = from[j] * (columnPowers[size_t(j)] * rowPower);
                    finite &= std::isfinite(v);
                    toRe[j] = v;
                }
                continue;
            }
        }
        for (int j = 0; j < rows; ++j) {
            Element v = from[j];
            if (const int exponent = e.columns[size_t(j)] + rowExponent; exponent != 0)
                scaleBy(PowerOfTwo(exponent), v);
            if constexpr (std::is_same_v<Element, double>) {
                finite &= std::isfinite(v);
                toRe[j] = v;
            } else {
                finite &= std::isfinite(v.real()) & std::isfinite(v.imag());
                toRe[j] = v.real();
                toIm[j] = v.imag();
            }
        }
    }
    if (!finite) overflow();
    if (imagPart) imagPart->columns = std::move(im.columns);
    return re;
}

template <typename Element>
void copyColumns(const CellsOf& cells, denseroutines::ColumnBlock<Element>& out)
{
    const int rows = checkedRows(cells.re), cols = cells.re.columnCount();
    if (cells.im && (checkedRows(*cells.im) != rows || cells.im->columnCount() != cols))
        outOfRange();
    out = denseroutines::ColumnBlock<Element>(rows, cols);
    for (int c = 0; c < cols; ++c) cells.copyColumn(c, rows, out.column(c));
}

// Columns first: the exponents of the columns from their largest cells, those of the rows
// from the cells times their columns' powers (as ColumnExponents takes them), then each cell
// scaled once. cell(r, c) is a reference to the cell.
template <typename Cell> Equilibration equilibrateColumnsFirstOf(int rows, int cols, Cell cell) {
    Equilibration e{std::vector<int>(size_t(rows), 0), std::vector<int>(size_t(cols), 0)};
    for (int c = 0; c < cols; ++c) {
        double largest = 0.0;
        for (int r = 0; r < rows; ++r)
            largest = std::max(largest, modulusBound(cell(r, c)));
        e.columns[size_t(c)] = unitExponent(largest);
    }
    ColumnExponents rowExponents{size_t(rows)};
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            rowExponents.take(size_t(r), modulusBound(cell(r, c)), e.columns[size_t(c)]);
    for (int r = 0; r < rows; ++r)
        e.rows[size_t(r)] = rowExponents.of(size_t(r));
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            if (const int exponent = e.rows[size_t(r)] + e.columns[size_t(c)]; exponent != 0)
                scaleBy(PowerOfTwo(exponent), cell(r, c));
    return e;
}

void scaleBy(const PowerOfTwo& f, alglib::complex& z) {
    f.apply(z);
}

template <typename Array> Equilibration equilibrateArrayColumnsFirst(Array& a) {
    return equilibrateColumnsFirstOf(
        int(a.rows()), int(a.cols()), [&a](int r, int c) -> auto& { return a[r][c]; });
}

template <typename Element>
Equilibration equilibrateBlockColumnsFirst(const CellsOf& cells,
                                           denseroutines::ColumnBlock<Element>& out) {
    copyColumns(cells, out);
    return equilibrateColumnsFirstOf(out.rows(), out.cols(),
                                     [&out](int r, int c) -> Element& { return out.column(c)[r]; });
}

} // namespace

Equilibration equilibrateColumnsFirst(alglib::real_2d_array& a) {
    return equilibrateArrayColumnsFirst(a);
}

Equilibration equilibrateColumnsFirst(alglib::complex_2d_array& a) {
    return equilibrateArrayColumnsFirst(a);
}

Equilibration equilibratedColumnsFirst(const MatrixField& re, denseroutines::RealColumns& out) {
    return equilibrateBlockColumnsFirst(CellsOf{re, nullptr}, out);
}

Equilibration equilibratedColumnsFirst(const MatrixField& re, const MatrixField& im,
                                       denseroutines::ComplexColumns& out) {
    return equilibrateBlockColumnsFirst(CellsOf{re, &im}, out);
}

void copiedColumns(const MatrixField& re, denseroutines::RealColumns& out)
{
    copyColumns(CellsOf{re, nullptr}, out);
}

void copiedColumns(const MatrixField& re, const MatrixField& im,
                   denseroutines::ComplexColumns& out)
{
    copyColumns(CellsOf{re, &im}, out);
}

int unitColumns(const MatrixField& re, denseroutines::RealColumns& out)
{
    const int rows = checkedRows(re), cols = re.columnCount();
    out = denseroutines::RealColumns(rows, cols);
    // Copied as the largest modulus is taken, then scaled in place unless it is in [1, 2).
    double largest = 0.0;
    for (int c = 0; c < cols; ++c)
        largest = std::max(largest, copyLargest(re.columns[size_t(c)].values.data(), rows,
                                                out.column(c)));
    const int exponent = largest > 0.0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
    const PowerOfTwo f(-exponent);
    if (!f.isOne()) {
        double* values = out.data();
        for (size_t k = 0, n = size_t(rows) * size_t(cols); k < n; ++k) f.apply(values[k]);
    }
    return exponent;
}

Equilibration equilibratedColumns(const MatrixField& re, denseroutines::RealColumns& out,
                                  double* oneNorm)
{
    return equilibrateColumns(CellsOf{re, nullptr}, out, oneNorm);
}

Equilibration equilibratedColumns(const MatrixField& re, const MatrixField& im,
                                  denseroutines::ComplexColumns& out, double* oneNorm)
{
    return equilibrateColumns(CellsOf{re, &im}, out, oneNorm);
}

MatrixField unscaledInverse(const denseroutines::RealColumns& inverse, const Equilibration& e)
{
    return unscaledColumns(inverse, e, nullptr);
}

MatrixField unscaledInverse(const denseroutines::ComplexColumns& inverse, const Equilibration& e,
                            MatrixField& imagPart)
{
    return unscaledColumns(inverse, e, &imagPart);
}

int scaleToUnit(alglib::real_2d_array& a)
{
    return scaleToUnitArray(a);
}

int scaleToUnit(alglib::complex_2d_array& a)
{
    return scaleToUnitArray(a);
}

int centreScale(alglib::real_2d_array& a)
{
    return centreScaleArray(a);
}

int centreScale(alglib::complex_2d_array& a)
{
    return centreScaleArray(a);
}

Equilibration equilibrate(alglib::real_2d_array& a, bool rowsOnly)
{
    return equilibrateArray(a, rowsOnly);
}

Equilibration equilibrate(alglib::complex_2d_array& a, bool rowsOnly)
{
    return equilibrateArray(a, rowsOnly);
}

void unscaleInverse(alglib::real_2d_array& inverse, const Equilibration& e)
{
    unscaleInverseArray(inverse, e);
}

void unscaleInverse(alglib::complex_2d_array& inverse, const Equilibration& e)
{
    unscaleInverseArray(inverse, e);
}

namespace {

// The binary exponent of the larger part; 0 for 0.
int exponentOf(std::complex<double> z)
{
    const double largest = std::max(std::fabs(z.real()), std::fabs(z.imag()));
    return largest > 0.0 ? std::ilogb(largest) : 0;
}

std::complex<double> scaled(std::complex<double> z, long long exponent)
{
    // ldexp saturates far beyond the range both ways, so the exponent is clamped there.
    const int e = int(std::clamp(exponent, -4000LL, 4000LL));
    return {std::ldexp(z.real(), e), std::ldexp(z.imag(), e)};
}

} // namespace

void ScaledProduct::multiply(std::complex<double> factor)
{
    const int factorExponent = exponentOf(factor);
    fraction_ *= scaled(factor, -factorExponent);
    const int fractionExponent = exponentOf(fraction_);
    fraction_ = scaled(fraction_, -fractionExponent);
    exponent_ += factorExponent + fractionExponent;
}

std::complex<double> ScaledProduct::value() const
{
    return scaled(fraction_, exponent_);
}

bool ScaledProduct::underflows() const
{
    // Below the normal range a value keeps its digits only when scaling it back is exact.
    const std::complex<double> v = value();
    return fraction_ != 0.0 && std::abs(v) < std::numeric_limits<double>::min()
           && scaled(v, -exponent_) != fraction_;
}

QString ScaledProduct::modulusText(int digits) const
{
    if (fraction_ == 0.0) return QStringLiteral("0");
    // |fraction| 2^exponent = m 10^d with 1 <= m < 10.
    const double log10Value = std::log10(std::abs(fraction_)) + double(exponent_) * std::log10(2.0);
    double decimalExponent = std::floor(log10Value);
    double mantissa = std::pow(10.0, log10Value - decimalExponent);
    const double rounding = std::pow(10.0, digits - 1);
    mantissa = std::round(mantissa * rounding) / rounding;
    if (mantissa >= 10.0) {
        mantissa /= 10.0;
        decimalExponent += 1.0;
    }
    const QString sign = decimalExponent < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return QString::number(mantissa, 'f', digits - 1) + QLatin1Char('E') + sign
           + QString::number(qint64(std::fabs(decimalExponent)));
}

} // namespace modMathMatrix
