#include "matrixalgebra/tests/matrixfixture.h"

#include "denselinalg/lapackroutines.h"
#include "platform/core/stoppablecall.h"
#include "services/progress.h"

#include <QScopeGuard>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace {

Columns multiply(const Columns& a, const Columns& b)
{
    if (a.empty() || b.empty()) return {};
    Columns c(a.size(), std::vector<double>(b[0].size(), 0.0));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b[0].size(); ++j)
            for (size_t k = 0; k < b.size(); ++k)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

Columns transposedRows(const Columns& a)
{
    if (a.empty()) return {};
    Columns t(a[0].size(), std::vector<double>(a.size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j)
            t[j][i] = a[i][j];
    return t;
}

size_t widthOf(const Columns& rows)
{
    return rows.empty() ? 0 : rows[0].size();
}

class LinearAlgebraTest : public MatrixTest {
protected:
    LinearAlgebraTest()
    {
        byRows("A", {{1, 2}, {3, 4}});
        byRows("S", {{1, 2}, {2, 4}});
        byRows("T", {{1, 2}, {3, 4}, {5, 7}});
        byRows("W", {{1, 2, 3}, {4, 5, 7}});
        byRows("Z", {{1, 2}, {0, 0}}, {{1, 0}, {0, 3}});
        byRows("ROT", {{0, -1}, {1, 0}});
    }

    QString errorOf(const QString& formula)
    {
        eval(formula);
        return state.evalErrorText;
    }

    QString failureText(const char* description, const char* name)
    {
        return description + ComBas::resText(3937, QStringList{name, "..."});
    }
};

TEST_F(LinearAlgebraTest, NumbersDeterminantInverseAndCondition)
{
    double im = 0;
    EXPECT_EQ(eval("det(2+3i)", &im), 2.0);
    EXPECT_EQ(im, 3.0);
    EXPECT_EQ(eval("inv(2i)", &im), 0.0);
    EXPECT_EQ(im, -0.5);
    EXPECT_EQ(eval("det(A)"), -2.0);
    EXPECT_EQ(eval("det(Z)", &im), -3.0); // (1 + i) 3i
    EXPECT_EQ(im, 3.0);
    EXPECT_NEAR(eval("kond(A)"), 21.0, 1e-9);
    EXPECT_NEAR(eval("kond(A;0)"), 21.0, 1e-9);
    expectNear(matrixResult("inv(A)"), {{-2, 1}, {1.5, -0.5}}, 1e-14);
    Columns imag;
    expectNear(matrixResult("inv(Z)*Z", &imag), {{1, 0}, {0, 1}}, 1e-14);
    expectNear(imag, {{0, 0}, {0, 0}}, 1e-14);
    EXPECT_EQ(rowsOf("A"), (Columns{{1, 2}, {3, 4}})); // a named argument stays

    EXPECT_TRUE(errorOf("inv(0)").startsWith(platformText(checked::ArithmeticError::Kind::DivisionByZero)));
    EXPECT_TRUE(errorOf("kond(5)").startsWith(refusal(3975, "KOND")));
    EXPECT_EQ(errorOf("inv(S)"),
              failureText("Matrix is singular! Therefore matrix inversion can't be performed.",
                          "INV"));
    EXPECT_EQ(errorOf("det(T)"), failureText("Matrix is not a square matrix! Therefore "
                                             "determinant evaluation can't be performed.",
                                             "DET"));
    EXPECT_EQ(errorOf("inv(T)"), failureText("Matrix is not a square matrix! Therefore matrix "
                                             "inversion can't be performed.",
                                             "INV"));
    EXPECT_TRUE(errorOf("kond(S)").startsWith("Matrix is singular! Therefore condition number"));
    // Singular within the machine precision: the rounded factors leave a tiny pivot, not 0.
    // Whole numbers are known to be singular; of others only the condition estimate is known.
    byRows("N", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    byRows("NZ", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1e-300, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(errorOf("inv(N)"),
              failureText("Matrix is singular! Therefore matrix inversion can't be performed.",
                          "INV"));
    EXPECT_TRUE(errorOf("kond(N)").startsWith("Matrix is singular! Therefore condition number"));
    const QString numerically = errorOf("inv(NZ)");
    EXPECT_TRUE(numerically.startsWith("Matrix is numerically singular (condition estimate "))
        << numerically.toStdString();
    EXPECT_TRUE(numerically.contains("E+1")) << numerically.toStdString();
    EXPECT_TRUE(errorOf("kond(T)").startsWith("Matrix is not a square matrix! Therefore condition"));
}

// References: exact determinants of the integer matrices (mpmath, 3000 bits).
TEST_F(LinearAlgebraTest, DeterminantOfWholeNumbersIsExact)
{
    const struct {
        const char* name;
        Columns rows;
        double det;
    } cases[] = {
        {"S3", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0.0},
        {"S4", {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}, 0.0},
        {"S4P", {{0, 1, 2, 3}, {0, 2, 4, 7}, {1, 1, 1, 1}, {2, 3, 4, 5}}, 0.0},
        {"N5",
         {{2, -1, 0, 3, 7}, {4, 1, -2, 5, 0}, {-3, 6, 8, 1, 2}, {9, 0, 4, -7, 1}, {5, 5, -5, 2, 3}},
         -37836.0},
        {"P2", {{0, 2}, {3, 4}}, -6.0},
        // 2^60 + 1, rounded once to the nearest double
        {"L2", {{1073741824.0, 1}, {-1, 1073741824.0}}, 1152921504606846976.0},
    };
    for (const auto& c : cases) {
        byRows(c.name, c.rows);
        const double det = eval(QString("det(%1)").arg(c.name));
        EXPECT_EQ(state.evalErrorText, QString()) << c.name;
        EXPECT_EQ(det, c.det) << c.name;
        if (c.det == 0.0) {
            EXPECT_FALSE(std::signbit(det)) << c.name; // no "-0"
        }
        EXPECT_EQ(state.resultType, ResultType::Decimal) << c.name;
    }
}

// Integers of any length stay exact; fractions take the LU way, with a comment line where no
// digit is reliable.
TEST_F(LinearAlgebraTest, DeterminantBeyondWholeNumbers)
{
    // Cells near 2^45: exact in long integers; mpmath 4.9527578823294012986683762e72.
    constexpr double kB = 35184372088832.0;
    Columns big(5, std::vector<double>(5));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            big[size_t(i)][size_t(j)] = i == j ? 10 * kB + 3 * i + j : kB + 7 * i - 5 * j;
    byRows("B", big);
    EXPECT_EQ(eval("det(B)"), 4.9527578823294012986683762e72);

    byRows("F", {{1.5, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_NEAR(eval("det(F)"), -1.5, 1e-14);
    EXPECT_EQ(state.resultComment, QString());
    // 0.1 .. 0.9 are not the decimal fractions: a tiny determinant without a reliable digit.
    byRows("G", {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.7, 0.8, 0.9}});
    eval("det(G)");
    EXPECT_TRUE(state.resultComment.startsWith("' No digit of the determinant is reliable"))
        << state.resultComment.toStdString();

    double im = 0.0;
    byRows("C", {{1, 2, 3}, {4, 0, 6}, {5, 2, 9}}, {{1, 0, 0}, {0, 5, 0}, {1, 5, 0}});
    EXPECT_EQ(eval("det(C)", &im), 0.0); // Gaussian integers: exactly singular
    EXPECT_EQ(im, 0.0);
}

// Long integers can take seconds: Escape ends the elimination through the cancel exit.
TEST_F(LinearAlgebraTest, EscapeCancelsAnExactDeterminant)
{
    Columns rows(30, std::vector<double>(30));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows.size(); ++c)
            rows[r][c] = double((r * r * 7 + c * 13 + r * c) % 101);
    byRows("W", rows);
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    poller.pressAt(3);
    eval("det(W)");
    EXPECT_EQ(state.evalErrorText, "Evaluation canceled");
    EXPECT_EQ(poller.polls(), 3);
}

TEST_F(LinearAlgebraTest, DecompositionsRebuildTheMatrix)
{
    state.assignTarget = "R";
    matrixResult("decomp(T)");
    const Columns r = rowsOf("R");
    ASSERT_FALSE(r.empty());
    expectNear(multiply(rowsOf("R_Q"), r), rowsOf("T"), 1e-13, "QR");
    EXPECT_EQ(widthOf(rowsOf("R_Q")), 3u);

    for (const char* name : {"W", "T"}) { // the first factors make the store grow
        const Columns u = matrixResult(QString("decomp(%1;lu)").arg(name));
        expectNear(multiply(multiply(rowsOf("ans_P"), rowsOf("ans_L")), u), rowsOf(name), 1e-13,
                   std::string("LU of ") + name);
    }
    // Larger than a block of the copy into the records, rectangular both ways, cells far from 1.
    for (const auto& [rows, cols] : {std::pair{70, 45}, std::pair{45, 70}}) {
        const double scale = std::ldexp(1.0, 300);
        Columns cells(size_t(rows), std::vector<double>(size_t(cols), 0.0));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                cells[size_t(r)][size_t(c)] = std::cos(5.0 * r + 11.0 * c) * scale;
        byRows("B", cells);
        const Columns u = matrixResult("decomp(B;LU)");
        expectNear(multiply(multiply(rowsOf("ans_P"), rowsOf("ans_L")), u), cells, 1e-12 * scale,
                   "LU of " + std::to_string(rows) + "x" + std::to_string(cols));
    }
    const Columns q = matrixResult("decomp(W;LQ)");
    expectNear(multiply(rowsOf("ans_L"), q), rowsOf("W"), 1e-13, "LQ");

    const Columns singular = matrixResult("decomp(T;SV)");
    EXPECT_EQ(singular.size(), 1u);
    EXPECT_EQ(widthOf(singular), 2u);
    const Columns w = rowsOf("ans_W"), u = rowsOf("ans_U"), v = rowsOf("ans_V");
    EXPECT_EQ(w.size(), 3u);
    EXPECT_EQ(widthOf(w), 2u);
    EXPECT_EQ(u.size(), 3u);
    EXPECT_EQ(v.size(), 2u);
    expectNear(multiply(multiply(u, w), transposedRows(v)), rowsOf("T"), 1e-13, "SV");

    const Columns t = matrixResult("decomp(A;Schur)");
    const Columns s = rowsOf("ans_S");
    expectNear(multiply(multiply(s, t), transposedRows(s)), rowsOf("A"), 1e-13, "Schur");
    const Columns h = matrixResult("hess(A)");
    const Columns hq = rowsOf("ans_Q");
    expectNear(multiply(multiply(hq, h), transposedRows(hq)), rowsOf("A"), 1e-13, "Hessenberg");
    const Columns b = matrixResult("bidiag(T)");
    expectNear(multiply(multiply(rowsOf("ans_Q"), b), transposedRows(rowsOf("ans_P"))),
               rowsOf("T"), 1e-13, "bidiagonal");

    Columns imag;
    matrixResult("decomp(Z;LU)", &imag);
    EXPECT_FALSE(rowsOf("ans_L", true).empty()); // #ans_L holds the imaginary parts of L

    EXPECT_TRUE(errorOf("bidiag(W)").startsWith(ComBas::resText(3496)));
    EXPECT_TRUE(errorOf("hess(T)").startsWith("Matrix must be quadratic"));
    EXPECT_TRUE(errorOf("decomp(Z)").startsWith(refusal(3973, "DECOMP")));
}

// Large matrices (the dense routines straight from the records): a complex determinant is the
// product of the diagonal of its factors, a complex inverse times its matrix the unit matrix, and
// the Hessenberg and bidiagonal forms rebuild their matrix.
TEST_F(LinearAlgebraTest, LargeMatricesGiveTheirDeterminantInverseAndForms)
{
    using C = std::complex<double>;
    constexpr size_t n = 40;
    // M = L U with L unit lower triangular and U upper triangular of the diagonal d.
    std::vector<std::vector<C>> l(n, std::vector<C>(n)), u = l, m = l;
    C det = 1.0;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            const C v(std::sin(3.0 * r + 7.0 * c + 1.0), std::cos(5.0 * r - 2.0 * c));
            l[r][c] = r > c ? 0.25 * v : C(r == c ? 1.0 : 0.0);
            u[r][c] = r < c ? v : r == c ? C(1.5 + 0.01 * r, 0.5 - 0.02 * r) : C(0.0);
        }
    for (size_t k = 0; k < n; ++k) det *= u[k][k];
    Columns re(n, std::vector<double>(n)), im = re;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            for (size_t k = 0; k < n; ++k) m[r][c] += l[r][k] * u[k][c];
            re[r][c] = m[r][c].real();
            im[r][c] = m[r][c].imag();
        }
    byRows("M", re, im);
    double detIm = 0.0;
    const double detRe = eval("det(M)", &detIm);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_LT(std::abs(C(detRe, detIm) - det), 1e-11 * std::abs(det));

    Columns xIm;
    const Columns xRe = matrixResult("inv(M)", &xIm);
    ASSERT_EQ(xRe.size(), n);
    ASSERT_EQ(xIm.size(), n);
    double largest = 0.0;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            C sum = 0.0;
            for (size_t k = 0; k < n; ++k) sum += m[r][k] * C(xRe[k][c], xIm[k][c]);
            largest = std::max(largest, std::abs(sum - C(r == c ? 1.0 : 0.0)));
        }
    EXPECT_LT(largest, 1e-12);

    byRows("B", re);
    const Columns h = matrixResult("hess(B)");
    const Columns q = rowsOf("ans_Q");
    expectNear(multiply(multiply(q, h), transposedRows(q)), re, 1e-13, "Hessenberg");
    for (size_t r = 2; r < n; ++r)
        for (size_t c = 0; c + 1 < r; ++c) EXPECT_EQ(h[r][c], 0.0) << r << "," << c;
    const Columns b = matrixResult("bidiag(B)");
    expectNear(multiply(multiply(rowsOf("ans_Q"), b), transposedRows(rowsOf("ans_P"))), re,
               1e-13, "bidiagonal");

    // QR, LQ and SV of a tall and a wide matrix: the factors rebuild it, the orthogonal ones are
    // orthogonal, R and L triangular, the singular values descending.
    for (const auto& [rows, cols] : {std::pair<size_t, size_t>{50, 40}, {40, 50}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        Columns x(rows, std::vector<double>(cols));
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c) x[r][c] = std::sin(2.0 * r + 5.0 * c * c + 1.0);
        byRows("X", x);
        const auto orthogonal = [](const Columns& q, const char* what) {
            Columns unit(q.size(), std::vector<double>(q.size(), 0.0));
            for (size_t k = 0; k < q.size(); ++k) unit[k][k] = 1.0;
            expectNear(multiply(q, transposedRows(q)), unit, 1e-13, what);
        };
        const Columns r = matrixResult("decomp(X;QR)");
        const Columns q = rowsOf("ans_Q");
        expectNear(multiply(q, r), x, 1e-13, "Q R");
        orthogonal(q, "Q");
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = 0; j < std::min(i, cols); ++j) EXPECT_EQ(r[i][j], 0.0);
        const Columns lqQ = matrixResult("decomp(X;LQ)");
        const Columns l = rowsOf("ans_L");
        expectNear(multiply(l, lqQ), x, 1e-13, "L Q");
        orthogonal(lqQ, "LQ's Q");
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = i + 1; j < cols; ++j) EXPECT_EQ(l[i][j], 0.0);
        const Columns w = matrixResult("decomp(X;SV)");
        const Columns u = rowsOf("ans_U"), v = rowsOf("ans_V");
        expectNear(multiply(multiply(u, rowsOf("ans_W")), transposedRows(v)), x, 1e-13, "U W V'");
        orthogonal(u, "U");
        orthogonal(v, "V");
        ASSERT_EQ(widthOf(w), std::min(rows, cols));
        for (size_t k = 1; k < widthOf(w); ++k) EXPECT_LE(w[0][k], w[0][k - 1]);
    }
}

TEST_F(LinearAlgebraTest, EigenvaluesAndEigenvectors)
{
    Columns im;
    EXPECT_EQ(matrixResult("eigval(ROT)", &im), (Columns{{0, 0}}));
    ASSERT_EQ(im.size(), 1u);
    EXPECT_EQ(std::max(im[0][0], im[0][1]), 1.0);
    EXPECT_EQ(std::min(im[0][0], im[0][1]), -1.0);
    expectNear(matrixResult("eigval(S)", &im), {{0, 5}}, 1e-14);
    EXPECT_EQ(im, Columns{});

    const Columns re = matrixResult("eigvec(ROT)", &im);
    ASSERT_EQ(im.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(re[k][0], re[k][1]);  // (p, p)
        EXPECT_EQ(im[k][0], -im[k][1]); // (q, -q)
    }
    EXPECT_TRUE(errorOf("eigval(Z)").startsWith(refusal(3973, "EIGVAL")));
    EXPECT_TRUE(errorOf("eigvec(T)").startsWith("Matrix must be quadratic"));
}

// Large matrices: eigvec's column k is an eigenvector of eigval's value k (with rows scaled far
// apart too, which the balancing of the values scales back), each scaled to a largest
// |re| + |im| of 1; a symmetric matrix has orthonormal real vectors; the Schur form rebuilds A
// with an orthogonal S, and T's diagonal blocks hold eigval's values.
TEST_F(LinearAlgebraTest, LargeEigenvectorsGoWithTheirEigenvaluesAndTheSchurFormRebuildsA)
{
    using C = std::complex<double>;
    constexpr size_t n = 45;
    Columns plain(n, std::vector<double>(n)), graded = plain, symmetric = plain;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            plain[r][c] = std::sin(1.0 + 3.0 * r + 7.0 * c * c) + (r == c ? 0.3 * r : 0.0);
            graded[r][c] = std::ldexp(plain[r][c], int(r % 7) * 3 - int(c % 7) * 3);
            symmetric[r][c] = std::sin(1.0 + 3.0 * std::min(r, c) + 7.0 * std::max(r, c));
        }
    for (const auto& [name, rows] : {std::pair{"P", plain}, std::pair{"G", graded},
                                     std::pair{"Y", symmetric}}) {
        SCOPED_TRACE(name);
        byRows(name, rows);
        double norm = 0.0;
        for (const auto& row : rows)
            for (const double v : row) norm = std::max(norm, std::fabs(v));
        Columns valuesIm, vectorsIm;
        const Columns values = matrixResult(QString("eigval(%1)").arg(name), &valuesIm);
        const Columns vectors = matrixResult(QString("eigvec(%1)").arg(name), &vectorsIm);
        ASSERT_EQ(values.size(), 1u);
        ASSERT_EQ(vectors.size(), n);
        if (std::string(name) == "Y") {
            EXPECT_EQ(vectorsIm, Columns{});
        }
        for (size_t k = 0; k < n; ++k) {
            const C lambda(values[0][k], valuesIm.empty() ? 0.0 : valuesIm[0][k]);
            std::vector<C> v(n);
            double largest = 0.0, length = 0.0;
            for (size_t r = 0; r < n; ++r) {
                v[r] = C(vectors[r][k], vectorsIm.empty() ? 0.0 : vectorsIm[r][k]);
                largest = std::max(largest, std::fabs(v[r].real()) + std::fabs(v[r].imag()));
                length += std::norm(v[r]);
            }
            double residual = 0.0;
            for (size_t r = 0; r < n; ++r) {
                C av = 0.0;
                for (size_t c = 0; c < n; ++c) av += rows[r][c] * v[c];
                residual = std::max(residual, std::abs(av - lambda * v[r]));
            }
            EXPECT_LT(residual, 1e-13 * n * norm) << k;
            if (std::string(name) == "Y")
                EXPECT_NEAR(length, 1.0, 1e-13) << k;
            else
                EXPECT_NEAR(largest, 1.0, 1e-15) << k;
        }
    }

    const Columns t = matrixResult("decomp(P;Schur)");
    const Columns s = rowsOf("ans_S");
    expectNear(multiply(multiply(s, t), transposedRows(s)), plain, 1e-12, "S T S'");
    Columns unit(n, std::vector<double>(n, 0.0));
    for (size_t k = 0; k < n; ++k) unit[k][k] = 1.0;
    expectNear(multiply(transposedRows(s), s), unit, 1e-13, "S' S");
    Columns valuesIm;
    const Columns values = matrixResult("eigval(P)", &valuesIm);
    std::vector<C> diagonal, expected;
    for (size_t k = 0; k < n; ++k) {
        for (size_t r = k + 2; r < n; ++r) EXPECT_EQ(t[r][k], 0.0) << r << "," << k;
        expected.emplace_back(values[0][k], valuesIm.empty() ? 0.0 : valuesIm[0][k]);
        if (k + 1 < n && t[k + 1][k] != 0.0) {
            const double im = std::sqrt(-t[k + 1][k] * t[k][k + 1]);
            diagonal.emplace_back(t[k][k], im);
            diagonal.emplace_back(t[k][k], -im);
            ++k;
            expected.emplace_back(values[0][k], valuesIm[0][k]);
        } else {
            diagonal.emplace_back(t[k][k], 0.0);
        }
    }
    const auto byParts = [](C x, C y) {
        return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag();
    };
    std::sort(diagonal.begin(), diagonal.end(), byParts);
    std::sort(expected.begin(), expected.end(), byParts);
    for (size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(diagonal[k] - expected[k]), 1e-12) << k;
}

// Cells sin(0.613 m n + 0.21 m^2 + 0.37 n^2) with m and n from 1: no structure the QR iteration
// could keep in one order.
Columns sineCells(size_t n, double a = 0.613, double b = 0.21, double c = 0.37)
{
    Columns rows(n, std::vector<double>(n));
    for (size_t r = 0; r < n; ++r)
        for (size_t k = 0; k < n; ++k) {
            const double m = double(r + 1), j = double(k + 1);
            rows[r][k] = std::sin(a * m * j + b * m * m + c * j * j);
        }
    return rows;
}

// The columns k of vectors (with their imaginary parts) that are no eigenvector of value k:
// |A v - lambda v| above tolerance times |A|'s largest cell.
int foreignColumns(const Columns& a, const Columns& values, const Columns& valuesIm,
                   const Columns& vectors, const Columns& vectorsIm, double tolerance)
{
    const size_t n = a.size();
    double norm = 0.0;
    for (const auto& row : a)
        for (const double v : row) norm = std::max(norm, std::fabs(v));
    int foreign = 0;
    std::vector<double> re(n), im(n);
    for (size_t k = 0; k < n; ++k) {
        const std::complex<double> lambda(values[0][k], valuesIm.empty() ? 0.0 : valuesIm[0][k]);
        for (size_t r = 0; r < n; ++r) {
            re[r] = vectors[r][k];
            im[r] = vectorsIm.empty() ? 0.0 : vectorsIm[r][k];
        }
        double residual = 0.0;
        for (size_t r = 0; r < n; ++r) {
            double avRe = 0.0, avIm = 0.0;
            for (size_t c = 0; c < n; ++c) {
                avRe += a[r][c] * re[c];
                avIm += a[r][c] * im[c];
            }
            residual = std::max(residual, std::abs(std::complex<double>(avRe, avIm) -
                                                   lambda * std::complex<double>(re[r], im[r])));
        }
        if (!(residual <= tolerance * norm)) ++foreign;
    }
    return foreign;
}

// Past LAPACK's small-matrix order its iteration for values alone deflates in another order
// than the one for vectors: eigvec's column k still belongs to eigval's value k, in place and
// in a worker.
TEST_F(LinearAlgebraTest, EigenvectorColumnsBelongToTheEigenvaluesOfTheirIndex)
{
    for (const size_t n : {150u, 300u, 600u}) {
        const Columns a = sineCells(n);
        byRows("EG", a);
        for (const bool onWorkers : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (onWorkers ? " on workers" : " in place"));
            std::optional<stoppable::ScopedHold> workers;
            std::optional<stoppable::detail::InPlace> inPlace;
            if (onWorkers)
                workers.emplace(false);
            else
                inPlace.emplace();
            Columns valuesIm, vectorsIm;
            const Columns values = matrixResult("eigval(EG)", &valuesIm);
            const Columns vectors = matrixResult("eigvec(EG)", &vectorsIm);
            ASSERT_EQ(values.size(), 1u);
            ASSERT_EQ(vectors.size(), n);
            EXPECT_EQ(foreignColumns(a, values, valuesIm, vectors, vectorsIm, 1e-12 * double(n)), 0);
        }
    }
}

// Under one thread and under eight the iteration finds the values in other orders: eigval's
// order and the Schur form (its blocks in that order, each Schur vector's largest component
// positive) are the same all the same, to rounding. The values go by descending modulus.
TEST_F(LinearAlgebraTest, SchurFormsAndEigenvaluesDoNotDependOnTheThreads)
{
    struct Outcome {
        Columns values, valuesIm, t, s;
    };
    struct ChosenThreads {
        ~ChosenThreads() { lapackroutines::setThreadsForTests(0); }
    } restore;
    const auto largestDifference = [](const Columns& x, const Columns& y) {
        EXPECT_EQ(x.size(), y.size());
        double d = 0.0;
        for (size_t r = 0; r < std::min(x.size(), y.size()); ++r)
            for (size_t c = 0; c < std::min(x[r].size(), y[r].size()); ++c)
                d = std::max(d, std::fabs(x[r][c] - y[r][c]));
        return d;
    };
    for (const size_t n : {100u, 240u}) {
        SCOPED_TRACE(n);
        byRows("M", sineCells(n, 0.917, 0.13, 0.29));
        std::vector<Outcome> outcomes;
        for (const int threads : {1, 8}) {
            lapackroutines::setThreadsForTests(threads);
            Outcome o;
            o.values = matrixResult("eigval(M)", &o.valuesIm);
            o.t = matrixResult("decomp(M;Schur)");
            o.s = rowsOf("ans_S");
            ASSERT_EQ(o.values.size(), 1u);
            ASSERT_EQ(o.valuesIm.size(), 1u);
            ASSERT_EQ(o.t.size(), n);
            outcomes.push_back(std::move(o));
        }
        const Outcome& one = outcomes[0];
        EXPECT_LT(largestDifference(one.values, outcomes[1].values), 1e-11);
        EXPECT_LT(largestDifference(one.valuesIm, outcomes[1].valuesIm), 1e-11);
        EXPECT_LT(largestDifference(one.t, outcomes[1].t), 1e-9);
        EXPECT_LT(largestDifference(one.s, outcomes[1].s), 1e-9);
        for (size_t k = 0; k + 1 < n; ++k) {
            EXPECT_GE(std::hypot(one.values[0][k], one.valuesIm[0][k]) * (1 + 1e-11),
                      std::hypot(one.values[0][k + 1], one.valuesIm[0][k + 1]))
                << k;
            // T's diagonal blocks hold the values in eigval's order.
            EXPECT_NEAR(one.t[k][k], one.values[0][k], 1e-11) << k;
        }
    }
}

// The time each thread of this process has spent on a core, by its id, in nanoseconds.
std::map<QString, unsigned long long> threadRunTimes()
{
    std::map<QString, unsigned long long> times;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + '/' + id + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            times[id] = stat.readAll().split(' ').value(0).toULongLong();
    }
    return times;
}

// Whole results under one and eight threads of the BLAS, whose last bits differ: every cell
// within 1e-6 (eigenvectors scaled to 1, T and S of matrices of norm near 1 or 10; rounding
// times the conditioning of close eigenvalues reaches 4e-8 at order 300), where a flipped
// sign, another phase or another basis of a plane differs by about 1. The sine matrix M has
// real and complex vectors, the cyclic shift P vectors of equal moduli, the orthogonal Q
// normal 2 x 2 blocks only, the symmetric Y real vectors only.
TEST_F(LinearAlgebraTest, EigenvectorsAndSchurFormsAreTheSameUnderOneAndEightThreads) {
    struct ChosenThreads {
        ~ChosenThreads() { lapackroutines::setThreadsForTests(0); }
    } restore;
    const auto largestDifference = [](const Columns& x, const Columns& y) {
        double d = x.size() == y.size() ? 0.0 : 1.0;
        for (size_t r = 0; r < std::min(x.size(), y.size()); ++r) {
            if (x[r].size() != y[r].size()) d = 1.0;
            for (size_t c = 0; c < std::min(x[r].size(), y[r].size()); ++c)
                d = std::max(d, std::fabs(x[r][c] - y[r][c]));
        }
        return d;
    };
    // The most threads of this process that ran during one formula under eight, in this order.
    int mostThreadsRan = 0;
    const auto sameUnderThreads = [&](const QString& formula) {
        SCOPED_TRACE(formula.toStdString());
        const bool schur = formula.contains("Schur");
        std::vector<std::pair<Columns, Columns>> outcomes;
        for (const int threads : {1, 8}) {
            lapackroutines::setThreadsForTests(threads);
            const std::map<QString, unsigned long long> before = threadRunTimes();
            Columns im;
            Columns main = matrixResult(formula, &im);
            ASSERT_FALSE(main.empty()) << state.evalErrorText.toStdString();
            outcomes.emplace_back(std::move(main), schur ? rowsOf("ans_S") : im);
            int ran = 0;
            for (const auto& [id, time] : threadRunTimes()) {
                const auto was = before.find(id);
                ran += time > (was == before.end() ? 0 : was->second);
            }
            if (threads == 8) mostThreadsRan = std::max(mostThreadsRan, ran);
        }
        EXPECT_LT(largestDifference(outcomes[0].first, outcomes[1].first), 1e-6);
        EXPECT_LT(largestDifference(outcomes[0].second, outcomes[1].second), 1e-6);
    };
    const struct {
        size_t order;
        std::vector<const char*> formulas;
    } cases[] = {
        {33,
         {"eigvec(M)", "eigvec(P)", "eigvec(Q)", "eigvec(Y)", "decomp(M;Schur)",
          "decomp(Q;Schur)"}},
        {100, {"eigvec(M)", "eigvec(P)", "eigvec(Y)", "decomp(Q;Schur)"}},
        {300, {"eigvec(M)", "decomp(Q;Schur)"}},
    };
    for (const auto& [n, formulas] : cases) {
        SCOPED_TRACE(n);
        lapackroutines::setThreadsForTests(1);
        const Columns sine = sineCells(n);
        byRows("M", sine);
        Columns shift(n, std::vector<double>(n, 0.0)), symmetric = sine;
        for (size_t r = 0; r < n; ++r) {
            shift[r][(r + n - 1) % n] = 1.0;
            for (size_t c = 0; c < n; ++c)
                symmetric[r][c] = sine[r][c] + sine[c][r];
        }
        byRows("P", shift);
        byRows("Y", symmetric);
        matrixResult("decomp(M;QR)");
        byRows("Q", rowsOf("ans_Q"));
        ASSERT_EQ(rowsOf("Q").size(), n);
        mostThreadsRan = 0;
        for (const char* formula : formulas)
            sameUnderThreads(formula);
        // Eight threads that ran, not only a setting (the library splits orders of 100 and more;
        // 33 it computes alone, whatever the setting), where the system counts their time.
        if (n >= 100 && !threadRunTimes().empty()) {
            EXPECT_GE(mostThreadsRan, 8);
        }
    }
}

// A +-lambda pair has equal moduli, which rounding makes differ by about 1e-14: the real part
// decides, under one thread and under eight. A = Q D Q' of order 600 (Q orthogonal) with pairs
// +-lambda placed where 2^-40 grids of the moduli have a border, normal 2 x 2 blocks and single
// values; eigval and T's diagonal give each pair with +lambda first, in one order.
TEST_F(LinearAlgebraTest, PlusMinusPairsKeepTheirOrderUnderOneAndEightThreads)
{
    struct ChosenThreads {
        ~ChosenThreads() { lapackroutines::setThreadsForTests(0); }
    } restore;
    constexpr size_t n = 600;
    constexpr int kPairs = 24, kBlocks = 8;
    Columns d(n, std::vector<double>(n, 0.0));
    std::vector<double> lambdas;
    size_t k = 0;
    for (int p = 0; p < kPairs; ++p, k += 2) {
        const double lambda =
            (std::floor(std::ldexp(1.05 + 0.0371 * p, 40)) + 0.5) * std::ldexp(1.0, -40);
        lambdas.push_back(lambda);
        d[k][k] = lambda;
        d[k + 1][k + 1] = -lambda;
    }
    for (int b = 0; b < kBlocks; ++b, k += 2) {
        const double re = 0.3 + 0.05 * b, im = 0.9 - 0.04 * b;
        d[k][k] = d[k + 1][k + 1] = re;
        d[k][k + 1] = -im;
        d[k + 1][k] = im;
    }
    for (size_t j = 0; k < n; ++k, ++j) d[k][k] = (j % 2 ? -1.0 : 1.0) * (0.01 + 0.0017 * double(j));
    lapackroutines::setThreadsForTests(1);
    byRows("M", sineCells(n));
    matrixResult("decomp(M;QR)");
    const Columns q = rowsOf("ans_Q");
    ASSERT_EQ(q.size(), n);
    // Q D Q' by rows of Q D and of Q (D has at most two cells a row).
    Columns qd(n, std::vector<double>(n, 0.0)), a(n, std::vector<double>(n, 0.0));
    for (size_t r = 0; r < n; ++r)
        for (size_t j = 0; j < n; ++j)
            if (d[r][j] != 0.0)
                for (size_t i = 0; i < n; ++i) qd[i][j] += q[i][r] * d[r][j];
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            double sum = 0.0;
            for (size_t k = 0; k < n; ++k) sum += qd[i][k] * q[j][k];
            a[i][j] = sum;
        }
    byRows("A", a);
    std::vector<std::vector<double>> diagonals, values;
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        lapackroutines::setThreadsForTests(threads);
        Columns im;
        const Columns eig = matrixResult("eigval(A)", &im);
        const Columns t = matrixResult("decomp(A;Schur)");
        ASSERT_EQ(eig.size(), 1u);
        ASSERT_EQ(t.size(), n);
        std::vector<double> diagonal(n);
        for (size_t r = 0; r < n; ++r) diagonal[r] = t[r][r];
        for (const double lambda : lambdas) {
            SCOPED_TRACE(lambda);
            for (const std::vector<double>* order : {&std::as_const(diagonal), &eig[0]}) {
                const auto plus = std::find_if(order->begin(), order->end(), [&](double v) {
                    return std::fabs(v - lambda) < 1e-9;
                });
                ASSERT_NE(plus, order->end());
                ASSERT_NE(plus + 1, order->end());
                EXPECT_NEAR(*(plus + 1), -lambda, 1e-9);
            }
        }
        diagonals.push_back(diagonal);
        values.push_back(eig[0]);
    }
    for (size_t r = 0; r < n; ++r) {
        EXPECT_NEAR(diagonals[0][r], diagonals[1][r], 1e-9) << r;
        EXPECT_NEAR(values[0][r], values[1][r], 1e-9) << r;
    }
}

// Below order 32 the library computes, with the rules of the large matrices: each eigenvector
// has a largest |re| + |im| of 1 (after its phase is turned), and the Schur form's normal 2 x 2
// blocks are [a -m; m a] with m > 0, T = S' A S with S orthogonal.
TEST_F(LinearAlgebraTest, SmallEigenvectorsAndSchurFormsFollowTheRulesOfLargeOnes)
{
    Columns cyclic(31, std::vector<double>(31, 0.0));
    for (size_t r = 0; r < 31; ++r) cyclic[r][(r + 30) % 31] = 1.0;
    const struct {
        const char* name;
        Columns a;
    } cases[] = {
        {"three", {{1, 2, 3}, {-2, 1, 0.5}, {0.3, -1, 2}}},
        {"cycle", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {"sine", sineCells(31)},
        {"cyclic", cyclic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = c.a.size();
        byRows("B", c.a);
        Columns im;
        const Columns v = matrixResult("eigvec(B)", &im);
        ASSERT_EQ(v.size(), n);
        for (size_t col = 0; col < n; ++col) {
            double largest = 0.0;
            for (size_t r = 0; r < n; ++r)
                largest = std::max(largest, std::fabs(v[r][col]) +
                                                (im.empty() ? 0.0 : std::fabs(im[r][col])));
            EXPECT_NEAR(largest, 1.0, 1e-14) << col;
        }
        const Columns t = matrixResult("decomp(B;Schur)");
        const Columns s = rowsOf("ans_S");
        ASSERT_EQ(t.size(), n);
        ASSERT_EQ(s.size(), n);
        int blocks = 0;
        for (size_t r = 0; r + 1 < n; ++r) {
            if (t[r + 1][r] == 0.0) continue;
            ++blocks;
            if (std::fabs(std::fabs(t[r + 1][r]) - std::fabs(t[r][r + 1])) < 1e-12) {
                EXPECT_GT(t[r + 1][r], 0.0) << r;
                EXPECT_EQ(t[r][r + 1], -t[r + 1][r]) << r;
            }
            ++r;
        }
        EXPECT_GT(blocks, 0);
        // A value's own Schur vector: its leading component (the first of largest modulus) positive.
        for (size_t col = 0; col < n; ++col) {
            const bool inBlock = (col + 1 < n && t[col + 1][col] != 0.0) ||
                                 (col > 0 && t[col][col - 1] != 0.0);
            if (inBlock) continue;
            double largest = 0.0;
            for (size_t r = 0; r < n; ++r) largest = std::max(largest, std::fabs(s[r][col]));
            size_t lead = 0;
            while (std::fabs(s[lead][col]) < largest * (1.0 - 1e-9)) ++lead;
            EXPECT_GT(s[lead][col], 0.0) << col;
        }
        expectNear(multiply(multiply(transposedRows(s), c.a), s), t, 1e-12);
        expectNear(multiply(transposedRows(s), s), multiply(s, transposedRows(s)), 1e-12);
    }
}

// Columns scaled by 2^-900, 1 and 2^900 in turn (cells 1e-272 .. 1e271) of M = 2 I + J (J all
// ones; det 2^(n-1) (n + 2), inverse (I - J / (n + 2)) / 2, condition (n + 2) / 2): inverse and
// determinant to rounding, as of M itself; the condition number, beyond 2^1800, is an
// overflow, not a singular matrix.
TEST_F(LinearAlgebraTest, GradedMatricesAreNotSingular)
{
    for (const size_t n : {3u, 40u}) {
        SCOPED_TRACE(n);
        const auto exponent = [](size_t j) { return (int(j % 3) - 1) * 900; };
        Columns a(n, std::vector<double>(n, 0.0));
        int exponents = 0;
        for (size_t j = 0; j < n; ++j) {
            exponents += exponent(j);
            for (size_t i = 0; i < n; ++i) a[i][j] = std::ldexp(i == j ? 3.0 : 1.0, exponent(j));
        }
        byRows("G", a);
        const double det = std::ldexp(double(n + 2), exponents + int(n) - 1);
        EXPECT_NEAR(eval("det(G)"), det, 1e-12 * det);
        EXPECT_EQ(state.evalErrorText, QString());
        EXPECT_EQ(state.resultComment, QString());
        const Columns x = matrixResult("inv(G)");
        ASSERT_EQ(x.size(), n) << state.evalErrorText.toStdString();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const double m = ((i == j ? 1.0 : 0.0) - 1.0 / double(n + 2)) / 2.0;
                const double expected = std::ldexp(m, -exponent(i));
                EXPECT_NEAR(x[i][j], expected, 1e-12 * std::fabs(expected)) << i << "," << j;
            }
        EXPECT_TRUE(errorOf("kond(G)").startsWith(platformText(checked::ArithmeticError::Kind::Overflow)))
            << state.evalErrorText.toStdString();
    }
}

// The tridiagonal (2, -1) T of order 40 with column j scaled by 4^(j - 20) (cells 9e-13 ..
// 5e11): the rows first leave it numerically singular, the columns first give T itself
// (condition 840). Inverse D^-1 T^-1 with (T^-1)(i, j) = min(i, j) (41 - max(i, j)) / 41 from
// 1, determinant 41 4^-20. The Vandermonde matrix of 1 .. 12 stays numerically singular: its
// columns first keep fewer than half the digits.
TEST_F(LinearAlgebraTest, GradedTridiagonalIsScaledColumnsFirst) {
    constexpr size_t n = 40;
    const auto power = [](size_t j) { return std::ldexp(1.0, 2 * (int(j) - 20)); };
    Columns a(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (i == j || i == j + 1 || j == i + 1) a[i][j] = (i == j ? 2.0 : -1.0) * power(j);
    byRows("G", a);
    const double det = std::ldexp(41.0, -40);
    EXPECT_NEAR(eval("det(G)"), det, 1e-12 * det);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(state.resultComment, QString());
    const Columns x = matrixResult("inv(G)");
    ASSERT_EQ(x.size(), n) << state.evalErrorText.toStdString();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double expected =
                double(std::min(i, j) + 1) * double(40 - std::max(i, j)) / 41.0 / power(i);
            EXPECT_NEAR(x[i][j], expected, 1e-12 * std::fabs(expected)) << i << "," << j;
        }
    Columns vandermonde(12, std::vector<double>(12));
    for (size_t i = 0; i < 12; ++i)
        for (size_t j = 0; j < 12; ++j)
            vandermonde[i][j] = std::pow(double(i + 1), double(j));
    byRows("V12", vandermonde);
    EXPECT_TRUE(
        errorOf("inv(V12)").startsWith("Matrix is numerically singular (condition estimate"))
        << state.evalErrorText.toStdString();
}

// L D U with L unit lower triangular of -1, 0 and 1, U unit upper triangular of whole cells
// up to 1e9 and D diag(1, ...), diag(1, 2, 3, 1, ...) or with a 0: determinants 1, 6 and 0, at
// orders past the quick bound of the exact way, where the floating-point factors of the
// equilibrated matrix leave the range. The exact way shows its progress.
TEST_F(LinearAlgebraTest, WholeNumberDeterminantsPastTheQuickExactBound) {
    class RecordedProgress : public ProgressDisplay {
    public:
        void showProgress(const QString& text, int percentMode, bool reset) override {
            calls.append(QStringLiteral("%1|%2|%3").arg(text).arg(percentMode).arg(reset));
        }
        QStringList calls;
    } progress;
    state.progress = &progress;
    const auto restore = qScopeGuard([this] { state.progress = nullptr; });
    for (const size_t n : {250u}) {
        std::uint64_t x = n;
        const auto draw = [&x](std::uint64_t range) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            return std::int64_t((x >> 33) % range);
        };
        std::vector<std::vector<std::int64_t>> lower(n, std::vector<std::int64_t>(n, 0)), upper = lower;
        for (size_t r = 0; r < n; ++r) {
            lower[r][r] = upper[r][r] = 1;
            for (size_t c = 0; c < r; ++c) lower[r][c] = draw(3) - 1;
            for (size_t c = r + 1; c < n; ++c) upper[r][c] = 1000000 + draw(999000000);
        }
        for (const auto& [diagonal, det] :
             {std::pair{std::vector<std::int64_t>{1}, 1.0},
              std::pair{std::vector<std::int64_t>{1, 2, 3}, 6.0},
              std::pair{std::vector<std::int64_t>{1, 1, 1, 0}, 0.0}}) {
            SCOPED_TRACE(std::to_string(n) + " det " + std::to_string(det));
            Columns m(n, std::vector<double>(n, 0.0));
            for (size_t r = 0; r < n; ++r)
                for (size_t c = 0; c < n; ++c) {
                    std::int64_t sum = 0; // below 2^53: exact in the double
                    for (size_t k = 0; k <= std::min(r, c); ++k)
                        sum += lower[r][k] * (k < diagonal.size() ? diagonal[k] : 1) * upper[k][c];
                    m[r][c] = double(sum);
                }
            byRows("U", m);
            progress.calls.clear();
            EXPECT_EQ(eval("det(U)"), det);
            EXPECT_EQ(state.evalErrorText, QString());
            EXPECT_EQ(state.resultComment, QString());
            EXPECT_TRUE(progress.calls.contains("Exact determinant %|1|0"))
                << progress.calls.join(' ').toStdString();
            EXPECT_TRUE(progress.calls.contains("100|1|0"))
                << progress.calls.join(' ').toStdString();
        }
    }
}

TEST_F(LinearAlgebraTest, RealAndImaginaryPartsMakeOneComplexMatrix)
{
    Columns im;
    EXPECT_EQ(matrixResult("rr2c(A;S)", &im), (Columns{{1, 2}, {3, 4}}));
    EXPECT_EQ(im, (Columns{{1, 2}, {2, 4}}));
    EXPECT_TRUE(errorOf("rr2c(A;5)").startsWith(ComBas::resText(3944, "2")));
    EXPECT_TRUE(errorOf("rr2c(5;A)").startsWith(ComBas::resText(3944, "1")));
    EXPECT_TRUE(errorOf("rr2c(A;T)").startsWith("Matrix dimensions are not equal!"));
    state.assignTarget = "S";
    EXPECT_EQ(matrixResult("rr2c(A;S)", &im), (Columns{{1, 2}, {3, 4}}));
    EXPECT_EQ(rowsOf("S"), (Columns{{1, 2}, {3, 4}}));
    EXPECT_EQ(rowsOf("S", true), (Columns{{1, 2}, {2, 4}}));
}

} // namespace
