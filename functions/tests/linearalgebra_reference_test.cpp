// Linear algebra against independent references (tests/data/mpmath/generate.py): exact
// determinants of whole-number matrices, and eigenvalues, singular values, inverses, condition
// numbers and determinants of matrices whose entries span the double range.

#include "matrixalgebra/tests/matrixfixture.h"

#include "platform/core/stoppablecall.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct DeterminantReference {
    int order;
    std::uint64_t seed;
    int bound;
    bool singular;
    double det; // exact, rounded once; an infinity beyond the range
};

const DeterminantReference kDeterminants[] = {
#include "tests/data/mpmath/determinants.inc"
};

struct GaussianDeterminantReference {
    const char* kind; // "random", "singular", "units", "scaled"
    int order;
    std::uint64_t seed;
    int bound;
    double re, im; // exact, each rounded once
};

const GaussianDeterminantReference kGaussianDeterminants[] = {
#include "tests/data/mpmath/gaussiandeterminants.inc"
};

struct MatrixReference {
    const char* kind;
    int rows;
    int cols;
    std::vector<double> cells; // by rows
    std::vector<double> values;
};

const MatrixReference kMatrices[] = {
#include "tests/data/mpmath/linearalgebra.inc"
};

// The generator's cells: a 64-bit linear congruential generator, the last row of a singular
// matrix the sum of the first two.
Columns generatorRows(const DeterminantReference& d)
{
    std::uint64_t x = d.seed;
    Columns rows(size_t(d.order), std::vector<double>(size_t(d.order)));
    for (auto& row : rows)
        for (double& cell : row) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            cell = double(std::int64_t((x >> 33) % std::uint64_t(2 * d.bound + 1)) - d.bound);
        }
    if (d.singular)
        for (size_t c = 0; c < rows.size(); ++c) rows.back()[c] = rows[0][c] + rows[1][c];
    return rows;
}

// The generator's Gaussian cells, rows of real and of imaginary parts: drawn directly, or the
// product L U of a unit lower and an upper triangular matrix whose diagonal holds units in turn
// (for "scaled" 1 + i at every seventh place).
std::pair<Columns, Columns> generatorRows(const GaussianDeterminantReference& d)
{
    using Gaussian = std::pair<std::int64_t, std::int64_t>;
    std::uint64_t x = d.seed;
    const auto draw = [&x, &d] {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return std::int64_t((x >> 33) % std::uint64_t(2 * d.bound + 1)) - d.bound;
    };
    const size_t n = size_t(d.order);
    const std::string kind = d.kind;
    std::vector<std::vector<Gaussian>> cells(n, std::vector<Gaussian>(n));
    if (kind == "random" || kind == "singular") {
        for (auto& row : cells)
            for (Gaussian& cell : row) {
                cell.first = draw();
                cell.second = draw();
            }
        if (kind == "singular")
            for (size_t c = 0; c < n; ++c)
                cells[n - 1][c] = {cells[0][c].first + cells[1][c].first,
                                   cells[0][c].second + cells[1][c].second};
    } else {
        std::vector<std::vector<Gaussian>> lower(n, std::vector<Gaussian>(n)), upper = lower;
        const Gaussian units[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (size_t r = 0; r < n; ++r) {
            lower[r][r] = {1, 0};
            upper[r][r] = kind == "scaled" && r % 7 == 0 ? Gaussian{1, 1} : units[r % 4];
            for (size_t c = 0; c < n; ++c) {
                if (c == r) continue;
                Gaussian& cell = c < r ? lower[r][c] : upper[r][c];
                cell.first = draw();
                cell.second = draw();
            }
        }
        for (size_t r = 0; r < n; ++r)
            for (size_t c = 0; c < n; ++c)
                for (size_t k = 0; k <= std::min(r, c); ++k) {
                    const auto [a, b] = lower[r][k];
                    const auto [u, v] = upper[k][c];
                    cells[r][c].first += a * u - b * v;
                    cells[r][c].second += a * v + b * u;
                }
    }
    Columns re(n, std::vector<double>(n)), im = re;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            re[r][c] = double(cells[r][c].first);
            im[r][c] = double(cells[r][c].second);
        }
    return {re, im};
}

Columns rowsOfCells(const MatrixReference& m)
{
    Columns rows(size_t(m.rows));
    for (int r = 0; r < m.rows; ++r)
        rows[size_t(r)].assign(m.cells.begin() + r * m.cols, m.cells.begin() + (r + 1) * m.cols);
    return rows;
}

double largestModulus(const std::vector<double>& values)
{
    double largest = 0.0;
    for (double v : values) largest = std::max(largest, std::fabs(v));
    return largest;
}

class LinearAlgebraReference : public MatrixTest {
protected:
    std::string what(const MatrixReference& m) const
    {
        return std::string(m.kind) + " of " + std::to_string(m.rows) + "x" + std::to_string(m.cols)
               + " starting " + std::to_string(m.cells.front());
    }
};

TEST_F(LinearAlgebraReference, DeterminantsOfWholeNumbersAreExact)
{
    for (const DeterminantReference& d : kDeterminants) {
        byRows("M", generatorRows(d));
        const double det = eval("det(M)");
        const std::string what =
            "order " + std::to_string(d.order) + ", seed " + std::to_string(d.seed);
        if (std::isinf(d.det)) {
            EXPECT_TRUE(state.evalErrorText.contains("Overflow")) << what;
            continue;
        }
        EXPECT_EQ(state.evalErrorText, QString()) << what;
        EXPECT_EQ(det, d.det) << what;
    }
}

TEST_F(LinearAlgebraReference, DeterminantsOfGaussianIntegersAreExact)
{
    int count = 0; // a name each: byRows does not replace a complex matrix of the same name
    for (const GaussianDeterminantReference& d : kGaussianDeterminants) {
        const auto [re, im] = generatorRows(d);
        const QString name = QString("G%1").arg(++count);
        byRows(name, re, im);
        ASSERT_FALSE(rowsOf(name, true).empty()) << name.toStdString();
        double imag = 0.0;
        const double real = eval("det(" + name + ")", &imag);
        const std::string what = std::string(d.kind) + " of order " + std::to_string(d.order);
        if (std::isinf(d.re) || std::isinf(d.im)) {
            EXPECT_TRUE(state.evalErrorText.contains("Overflow")) << what;
            continue;
        }
        EXPECT_EQ(state.evalErrorText, QString()) << what;
        EXPECT_EQ(real, d.re) << what;
        EXPECT_EQ(imag, d.im) << what;
        EXPECT_EQ(state.resultComment, QString()) << what;
    }
}

// A complex matrix whose imaginary parts are all 0 has the real matrix's determinant.
TEST_F(LinearAlgebraReference, ZeroImaginaryPartsKeepTheRealDeterminant)
{
    int count = 0;
    for (const DeterminantReference& d : kDeterminants) {
        if (std::isinf(d.det)) continue;
        const Columns rows = generatorRows(d);
        const QString name = QString("R%1").arg(++count);
        byRows(name, rows, Columns(rows.size(), std::vector<double>(rows.size(), 0.0)));
        ASSERT_FALSE(rowsOf(name, true).empty());
        double imag = 1.0;
        const double real = eval("det(" + name + ")", &imag);
        const std::string what = "order " + std::to_string(d.order);
        EXPECT_EQ(state.evalErrorText, QString()) << what;
        EXPECT_EQ(real, d.det) << what;
        EXPECT_EQ(imag, 0.0) << what;
    }
}

TEST_F(LinearAlgebraReference, EigenAndSingularValuesOfScaledMatrices)
{
    for (const MatrixReference& m : kMatrices) {
        const std::string kind = m.kind;
        if (kind != "eigval" && kind != "sv") continue;
        byRows("M", rowsOfCells(m));
        Columns im;
        const Columns re = matrixResult(kind == "sv" ? "decomp(M;SV)" : "eigval(M)", &im);
        ASSERT_EQ(re.size(), 1u) << what(m);
        const double tolerance = 1e-13 * largestModulus(m.values);
        if (kind == "sv") {
            ASSERT_EQ(re[0].size(), m.values.size()) << what(m);
            for (size_t k = 0; k < re[0].size(); ++k)
                EXPECT_NEAR(re[0][k], m.values[k], tolerance) << what(m) << " value " << k;
            continue;
        }
        std::vector<std::pair<double, double>> got;
        for (size_t k = 0; k < re[0].size(); ++k)
            got.emplace_back(re[0][k], im.empty() ? 0.0 : im[0][k]);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(2 * got.size(), m.values.size()) << what(m);
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].first, m.values[2 * k], tolerance) << what(m) << " value " << k;
            EXPECT_NEAR(got[k].second, m.values[2 * k + 1], tolerance) << what(m) << " value " << k;
        }
    }
}

// Repeated and clustered eigenvalues of exactly symmetric matrices: a real row, and
// orthonormal real vectors with A V = V D.
TEST_F(LinearAlgebraReference, SymmetricMatricesHaveRealEigenvalues)
{
    for (const MatrixReference& m : kMatrices) {
        if (std::string(m.kind) != "symeig") continue;
        const Columns a = rowsOfCells(m);
        byRows("M", a);
        Columns im;
        const Columns values = matrixResult("eigval(M)", &im);
        EXPECT_TRUE(im.empty()) << what(m);
        ASSERT_EQ(values.size(), 1u);
        const double scale = largestModulus(m.values);
        for (size_t k = 0; k < m.values.size(); ++k)
            EXPECT_NEAR(values[0][k], m.values[k], 1e-13 * scale) << what(m) << " value " << k;
        const Columns v = matrixResult("eigvec(M)", &im);
        EXPECT_TRUE(im.empty()) << what(m);
        const size_t n = a.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                double dot = 0.0, residual = 0.0;
                for (size_t k = 0; k < n; ++k) {
                    dot += v[k][i] * v[k][j];
                    residual += a[i][k] * v[k][j];
                }
                residual -= v[i][j] * values[0][j];
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-13) << what(m);
                EXPECT_NEAR(residual, 0.0, 1e-13 * scale) << what(m);
            }
    }
}

// Diagonal and row- or column-scaled matrices: the inverse to 1e-12 in every cell (of a large
// one against its row's or column's scale); the
// condition number an estimate, never above the true one and within a factor 3 of it, and an
// overflow beyond the range.
TEST_F(LinearAlgebraReference, InversesAndConditionOfBadlyScaledMatrices)
{
    for (const MatrixReference& m : kMatrices) {
        const std::string kind = m.kind;
        if (kind != "inv" && kind != "kond1" && kind != "kondinf") continue;
        byRows("M", rowsOfCells(m));
        if (kind != "inv") {
            const double c = eval(kind == "kond1" ? "kond(M)" : "kond(M;0)");
            if (std::isinf(m.values[0])) {
                EXPECT_TRUE(state.evalErrorText.startsWith("Overflow")) << what(m);
                continue;
            }
            EXPECT_EQ(state.evalErrorText, QString()) << what(m);
            EXPECT_LE(c, m.values[0] * (1 + 1e-12)) << what(m);
            EXPECT_GE(c, m.values[0] / 3) << what(m);
            continue;
        }
        const Columns x = matrixResult("inv(M)");
        ASSERT_EQ(x.size(), size_t(m.rows)) << what(m);
        // A large inverse holds its digits against the scale of its cell's row or column (the
        // smaller one): far below both, a cell left from a cancellation keeps fewer.
        std::vector<double> rowLargest(size_t(m.rows), 0.0), columnLargest(size_t(m.cols), 0.0);
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c) {
                const double v = std::fabs(m.values[size_t(r * m.cols + c)]);
                rowLargest[size_t(r)] = std::max(rowLargest[size_t(r)], v);
                columnLargest[size_t(c)] = std::max(columnLargest[size_t(c)], v);
            }
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c) {
                const double expected = m.values[size_t(r * m.cols + c)];
                const double scale =
                    m.rows < 32 ? std::fabs(expected)
                                : std::min(rowLargest[size_t(r)], columnLargest[size_t(c)]);
                EXPECT_NEAR(x[size_t(r)][size_t(c)], expected, 1e-12 * scale)
                    << what(m) << " cell " << r << "," << c;
            }
    }
}

// Row-scaled determinants to 1e-12; one below the range is 0 with a comment line.
TEST_F(LinearAlgebraReference, DeterminantsOfScaledMatrices)
{
    for (const MatrixReference& m : kMatrices) {
        if (std::string(m.kind) != "det") continue;
        byRows("M", rowsOfCells(m));
        const double det = eval("det(M)");
        EXPECT_EQ(state.evalErrorText, QString()) << what(m);
        EXPECT_NEAR(det, m.values[0], 1e-12 * std::fabs(m.values[0])) << what(m);
        EXPECT_EQ(m.values[0] == 0.0, state.resultComment.contains("Underflow")) << what(m);
    }
}

// The same calls on their workers (as a large matrix takes them): every decomposition, inverse,
// determinant and condition number of the reference matrices comes back cell for cell as the
// call in place gives it, whose results the tests above hold against the references.
TEST_F(LinearAlgebraReference, CallsOnTheirWorkersGiveTheResultsOfTheCallsInPlace)
{
    const QString formulas[] = {"inv(M)",         "det(M)",          "kond(M)",       "kond(M;0)",
                                "eigval(M)",      "eigvec(M)",       "decomp(M;LU)",  "decomp(M;QR)",
                                "decomp(M;LQ)",   "decomp(M;SV)",    "decomp(M;Schur)", "hess(M)",
                                "bidiag(M)"};
    int compared = 0;
    for (const MatrixReference& m : kMatrices) {
        if (m.rows != m.cols) continue;
        byRows("M", rowsOfCells(m));
        // The large ones (their workers cost a fork each) with the calls they are references of.
        const size_t count = m.rows < 32 ? std::size(formulas) : 4;
        for (const QString& formula : std::span(formulas, count)) {
            const auto outcome = [&] {
                const double value = eval(formula);
                return std::tuple{value, rowsOf("ans"), rowsOf("ans", true), state.evalErrorText,
                                  state.resultComment};
            };
            const auto inPlace = outcome();
            const stoppable::ScopedHold onWorkers(false);
            EXPECT_EQ(outcome(), inPlace) << what(m) << ' ' << formula.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

// Rectangular matrices, with more columns than a block of the transfer and a part block left:
// the main result and every named factor come back from a worker cell for cell as in place.
TEST_F(LinearAlgebraReference, RectangularFactorsFromTheirWorkersAreTheFactorsInPlace)
{
    const struct {
        QString formula;
        std::vector<QString> factors;
    } calls[] = {{"decomp(M;QR)", {"ans_Q"}},
                 {"decomp(M;LQ)", {"ans_L"}},
                 {"decomp(M;LU)", {"ans_L", "ans_P"}}};
    for (const auto& [rows, cols] : {std::pair{37, 70}, std::pair{70, 37}}) {
        Columns cells(size_t(rows), std::vector<double>(size_t(cols), 0.0));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                cells[size_t(r)][size_t(c)] =
                    std::sin(7.0 * r + 3.0 * c + 1.0) * std::ldexp(1.0, (r % 5) * 40);
        byRows("M", cells);
        for (const auto& [formula, factors] : calls) {
            const auto outcome = [&, &formula = formula, &factors = factors] {
                eval(formula);
                std::vector<Columns> results{rowsOf("ans")};
                for (const QString& factor : factors) results.push_back(rowsOf(factor));
                return std::tuple{results, state.evalErrorText};
            };
            const auto inPlace = outcome();
            EXPECT_EQ(std::get<1>(inPlace), QString()) << formula.toStdString();
            for (const Columns& result : std::get<0>(inPlace))
                EXPECT_FALSE(result.empty()) << formula.toStdString();
            const stoppable::ScopedHold onWorkers(false);
            EXPECT_EQ(outcome(), inPlace) << rows << "x" << cols << ' ' << formula.toStdString();
        }
    }
    // A factor beyond the range is the same overflow from a worker as in place.
    byRows("M", {{1.7e308}, {1.7e308}, {1.7e308}});
    eval("decomp(M;QR)");
    const QString inPlace = state.evalErrorText;
    EXPECT_TRUE(inPlace.startsWith(platformText(checked::ArithmeticError::Kind::Overflow)))
        << inPlace.toStdString();
    const stoppable::ScopedHold onWorkers(false);
    eval("decomp(M;QR)");
    EXPECT_EQ(state.evalErrorText, inPlace);
}

} // namespace
