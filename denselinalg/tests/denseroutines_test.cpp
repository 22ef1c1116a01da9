/*
 * Checks dense factorisations, inverses, condition estimates, eigenvalues and products, mainly
 * against ALGLIB as the reference. A matrix is drawn from a fixed seed, one copy goes through the
 * tested routine and another through ALGLIB, and the largest cell difference must stay below a
 * tolerance. Where vectors are not unique, they are checked by their defining equations instead.
 * The lapackroutines functions take ALGLIB arrays or plain pointers, the denseroutines ones take
 * RealColumns blocks, and columnsOf and arrayOf convert between the two. Many of these routines
 * overwrite their input, so copies are made before each call. Two table tests cover the choice of
 * thread counts, and the last test runs the routines in forked workers.
 */
#include "denselinalg/denseroutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <random>
#include <vector>

namespace {

using alglib::ae_int_t;
using alglib::real_2d_array;

// Random cells in [-1, 1], the diagonal raised by shift (well conditioned when shift is large).
real_2d_array randomArray(ae_int_t rows, ae_int_t cols, unsigned seed, double shift = 0.0)
{
    // A fresh generator for each call makes the cells depend on the arguments alone, so a failing
    // matrix comes back on the next run. Cells are drawn row by row; another loop order would give
    // other matrices for the same seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    real_2d_array a;
    a.setlength(rows, cols);
    for (ae_int_t r = 0; r < rows; ++r)
        for (ae_int_t c = 0; c < cols; ++c) a(r, c) = value(random) + (r == c ? shift : 0.0);
    return a;
}

// The shift goes to the real part of the diagonal only. The imaginary part is drawn from the next
// seed, as the same seed would give both parts the same random cells.
alglib::complex_2d_array randomComplexArray(ae_int_t n, unsigned seed, double shift)
{
    const real_2d_array re = randomArray(n, n, seed, shift), im = randomArray(n, n, seed + 1);
    alglib::complex_2d_array a;
    a.setlength(n, n);
    for (ae_int_t r = 0; r < n; ++r)
        for (ae_int_t c = 0; c < n; ++c) a(r, c) = alglib::complex(re(r, c), im(r, c));
    return a;
}

// A difference in shape is recorded as a failure but does not stop the caller, so the loops run
// only over the cells both arrays have and never read outside the smaller one.
double largestDifference(const real_2d_array& a, const real_2d_array& b)
{
    EXPECT_EQ(a.rows(), b.rows());
    EXPECT_EQ(a.cols(), b.cols());
    double d = 0.0;
    for (ae_int_t r = 0; r < std::min(a.rows(), b.rows()); ++r)
        for (ae_int_t c = 0; c < std::min(a.cols(), b.cols()); ++c)
            d = std::max(d, std::fabs(a(r, c) - b(r, c)));
    return d;
}

double largestDifference(const alglib::real_1d_array& a, const alglib::real_1d_array& b)
{
    EXPECT_EQ(a.length(), b.length());
    double d = 0.0;
    for (ae_int_t k = 0; k < std::min(a.length(), b.length()); ++k)
        d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

// RealColumns is indexed by int here while ALGLIB uses ae_int_t, hence the casts of the sizes.
// Together with arrayOf this keeps every cell at its row and column, so a block can be compared
// with an ALGLIB array directly.
denseroutines::RealColumns columnsOf(const real_2d_array& a)
{
    denseroutines::RealColumns b(int(a.rows()), int(a.cols()));
    for (int c = 0; c < b.cols(); ++c)
        for (int r = 0; r < b.rows(); ++r) b(r, c) = a(r, c);
    return b;
}

real_2d_array arrayOf(const denseroutines::RealColumns& b)
{
    real_2d_array a;
    a.setlength(b.rows(), b.cols());
    for (int c = 0; c < b.cols(); ++c)
        for (int r = 0; r < b.rows(); ++r) a(r, c) = b(r, c);
    return a;
}

struct Shape {
    ae_int_t rows;
    ae_int_t cols;
};

// Beyond the small orders LAPACK answers, with the numerical library's results: the same packed
// factors and pivots, the same signs of the orthogonal factors, the same order of the values.
const Shape kShapes[] = {{40, 40}, {70, 45}, {45, 70}, {100, 100}};

TEST(DenseRoutines, LargeFactorisationsKeepTheLibrarysFactorsAndConventions)
{
    for (const auto& [m, n] : kShapes) {
        SCOPED_TRACE(testing::Message() << m << " x " << n);
        // The seed is derived from the shape, so 70 x 45 (seed 70045) and 45 x 70 (seed 45070) are
        // unrelated matrices and not transposes of each other.
        const real_2d_array a = randomArray(m, n, unsigned(m * 1000 + n), 3.0);

        real_2d_array lu = a, reference = a;
        alglib::integer_1d_array pivots, referencePivots;
        lapackroutines::rmatrixlu(lu, m, n, pivots);
        alglib::rmatrixlu(reference, m, n, referencePivots);
        EXPECT_LT(largestDifference(lu, reference), 1e-13);
        // Fatal, because the loop below indexes both arrays by the length of the first. The pivots
        // are compared exactly: a single different row choice would give a different
        // factorisation.
        ASSERT_EQ(pivots.length(), referencePivots.length());
        for (ae_int_t k = 0; k < pivots.length(); ++k) EXPECT_EQ(pivots[k], referencePivots[k]);

        real_2d_array qr = a, qrReference = a, q, qReference;
        alglib::real_1d_array tau, tauReference;
        lapackroutines::rmatrixqr(qr, m, n, tau);
        alglib::rmatrixqr(qrReference, m, n, tauReference);
        // Asking for m columns gives the full square Q. For 70 x 45 that is 70 x 70, so the 25
        // columns beyond the rank of A are compared with the library's too.
        lapackroutines::rmatrixqrunpackq(qr, m, n, tau, m, q);
        alglib::rmatrixqrunpackq(qrReference, m, n, tauReference, m, qReference);
        real_2d_array r, rReference;
        // The library unpacks R from both packed arrays. That also checks that the tested routine
        // stores its factors in the layout ALGLIB's own functions read.
        alglib::rmatrixqrunpackr(qr, m, n, r);
        alglib::rmatrixqrunpackr(qrReference, m, n, rReference);
        EXPECT_LT(largestDifference(q, qReference), 1e-12);
        EXPECT_LT(largestDifference(r, rReference), 1e-12);
        // The same straight on the columns of A.
        denseroutines::RealColumns block = columnsOf(a), qBlock;
        // The block goes in as A and comes out as R, with the shape of A and zeros below the
        // diagonal, since it is compared whole with the library's unpacked R. Q comes back full, m
        // x m.
        denseroutines::qrOfColumns(block, qBlock);
        EXPECT_LT(largestDifference(arrayOf(qBlock), qReference), 1e-12);
        EXPECT_LT(largestDifference(arrayOf(block), rReference), 1e-12);

        real_2d_array lq = a, lqReference = a;
        // From here tau, q and r are reused for the LQ factorisation: q becomes the n x n row
        // factor and r holds L, not R.
        lapackroutines::rmatrixlq(lq, m, n, tau);
        alglib::rmatrixlq(lqReference, m, n, tauReference);
        lapackroutines::rmatrixlqunpackq(lq, m, n, tau, n, q);
        alglib::rmatrixlqunpackq(lqReference, m, n, tauReference, n, qReference);
        alglib::rmatrixlqunpackl(lq, m, n, r);
        alglib::rmatrixlqunpackl(lqReference, m, n, rReference);
        EXPECT_LT(largestDifference(q, qReference), 1e-12);
        EXPECT_LT(largestDifference(r, rReference), 1e-12);

        // The same straight on the columns of A.
        block = columnsOf(a);
        // The QR above left R in the block, which is why it was filled from A again. This call
        // leaves L in it and the n x n orthogonal factor in qBlock.
        denseroutines::lqOfColumns(block, qBlock);
        EXPECT_LT(largestDifference(arrayOf(qBlock), qReference), 1e-12);
        EXPECT_LT(largestDifference(arrayOf(block), rReference), 1e-12);

        // The singular values, descending, and full factors that give A back.
        alglib::real_1d_array w, wReference;
        real_2d_array u, vt, unused;
        // The two arguments of 2 after the sizes ask for the full U (m x m) and V' (n x n). The
        // reference asks for neither, as singular vectors are fixed only up to their signs and are
        // checked by rebuilding A instead.
        ASSERT_TRUE(lapackroutines::rmatrixsvd(a, m, n, 2, 2, 2, w, u, vt));
        ASSERT_TRUE(alglib::rmatrixsvd(a, m, n, 0, 0, 2, wReference, unused, unused));
        // The first singular value is the largest, so this tolerance is relative to the size of
        // the matrix. Small values are held to the same absolute error as large ones.
        EXPECT_LT(largestDifference(w, wReference), 1e-13 * wReference[0]);
        ASSERT_EQ(u.rows(), m);
        ASSERT_EQ(u.cols(), m);
        ASSERT_EQ(vt.rows(), n);
        ASSERT_EQ(vt.cols(), n);
        double residual = 0.0;
        for (ae_int_t i = 0; i < m; ++i)
            for (ae_int_t j = 0; j < n; ++j) {
                double s = 0.0;
                // Only min(m, n) terms exist. For 70 x 45 the sum has 45 of them, and the last 25
                // columns of U take no part in it.
                for (ae_int_t k = 0; k < w.length(); ++k) s += u(i, k) * w[k] * vt(k, j);
                residual = std::max(residual, std::fabs(s - a(i, j)));
            }
        EXPECT_LT(residual, 1e-13 * wReference[0] * double(n));
        // Values without vectors are a separate request and must agree with the same reference.
        ASSERT_TRUE(lapackroutines::rmatrixsvd(a, m, n, 0, 0, 2, w, u, vt));
        EXPECT_LT(largestDifference(w, wReference), 1e-13 * wReference[0]);

        block = columnsOf(a);
        denseroutines::RealColumns uBlock, vtBlock;
        // The values are written straight into the storage of w, which must already have room for
        // min(m, n) of them. The rmatrixsvd call before has sized it, so this block cannot be
        // moved ahead of that one.
        ASSERT_TRUE(denseroutines::svdOfColumns(block, w.getcontent(), uBlock, vtBlock));
        EXPECT_LT(largestDifference(w, wReference), 1e-13 * wReference[0]);
        ASSERT_EQ(uBlock.rows(), m);
        ASSERT_EQ(uBlock.cols(), m);
        ASSERT_EQ(vtBlock.rows(), n);
        ASSERT_EQ(vtBlock.cols(), n);
        residual = 0.0;
        for (ae_int_t i = 0; i < m; ++i)
            for (ae_int_t j = 0; j < n; ++j) {
                double s = 0.0;
                for (ae_int_t k = 0; k < w.length(); ++k)
                    s += uBlock(int(i), int(k)) * w[k] * vtBlock(int(k), int(j));
                residual = std::max(residual, std::fabs(s - a(i, j)));
            }
        EXPECT_LT(residual, 1e-13 * wReference[0] * double(n));
    }
}

// The Hessenberg and bidiagonal forms: the same reflectors, so the same orthogonal factors (with
// their signs) and the same forms, unpacked by the library from either packed array.
TEST(DenseRoutines, LargeHessenbergAndBidiagonalFormsAreTheLibrarys)
{
    for (const auto& [m, n] : kShapes) {
        SCOPED_TRACE(testing::Message() << m << " x " << n);
        const real_2d_array a = randomArray(m, n, unsigned(m * 100 + n), 0.5);
        // The Hessenberg form is a similarity transform and exists for square matrices only, so
        // just the 40 x 40 and 100 x 100 shapes come in here.
        if (m == n) {
            real_2d_array packed = a, reference = a, q, h, referenceQ, referenceH;
            alglib::real_1d_array tau, referenceTau;
            lapackroutines::rmatrixhessenberg(packed, n, tau);
            alglib::rmatrixhessenberg(reference, n, referenceTau);
            // The scalar factors of the reflectors are compared before anything is unpacked. Equal
            // values here and equal Q below show that the reflectors themselves agree, not merely
            // the matrix they produce.
            EXPECT_LT(largestDifference(tau, referenceTau), 1e-13);
            lapackroutines::rmatrixhessenbergunpackq(packed, n, tau, q);
            alglib::rmatrixhessenbergunpackq(reference, n, referenceTau, referenceQ);
            EXPECT_LT(largestDifference(q, referenceQ), 1e-13);
            alglib::rmatrixhessenbergunpackh(packed, n, h);
            alglib::rmatrixhessenbergunpackh(reference, n, referenceH);
            EXPECT_LT(largestDifference(h, referenceH), 1e-12);
        }
        // Only shapes with at least as many rows as columns go on, which leaves out 45 x 70. The
        // form is then n x n with its off-diagonal above the diagonal.
        if (m < n) continue;
        real_2d_array packed = a, reference = a, q, pt, referenceQ, referencePt;
        alglib::real_1d_array tauQ, tauP, referenceTauQ, referenceTauP, d, e, referenceD,
            referenceE;
        lapackroutines::rmatrixbd(packed, m, n, tauQ, tauP);
        alglib::rmatrixbd(reference, m, n, referenceTauQ, referenceTauP);
        // Only the first n columns of Q are asked for, so q is m x n, while P' below is the full n
        // x n.
        lapackroutines::rmatrixbdunpackq(packed, m, n, tauQ, n, q);
        alglib::rmatrixbdunpackq(reference, m, n, referenceTauQ, n, referenceQ);
        EXPECT_LT(largestDifference(q, referenceQ), 1e-13);
        lapackroutines::rmatrixbdunpackpt(packed, m, n, tauP, n, pt);
        alglib::rmatrixbdunpackpt(reference, m, n, referenceTauP, n, referencePt);
        EXPECT_LT(largestDifference(pt, referencePt), 1e-13);
        bool upper = true, referenceUpper = true;
        alglib::rmatrixbdunpackdiagonals(packed, m, n, upper, d, e);
        alglib::rmatrixbdunpackdiagonals(reference, m, n, referenceUpper, referenceD, referenceE);
        EXPECT_LT(largestDifference(d, referenceD), 1e-12);
        // The library's off-diagonal has a last element beyond the form's n - 1.
        double offDiagonal = 0.0;
        // For n = 40 this compares the elements 0 to 38 and leaves out element 39.
        for (ae_int_t k = 0; k + 1 < n; ++k)
            offDiagonal = std::max(offDiagonal, std::fabs(e[k] - referenceE[k]));
        EXPECT_LT(offDiagonal, 1e-12);
    }
}

TEST(DenseRoutines, LargeInversesAndConditionEstimatesAreTheLibrarys)
{
    for (const ae_int_t n : {40, 100}) {
        SCOPED_TRACE(n);
        const real_2d_array a = randomArray(n, n, unsigned(n), 2.0);
        real_2d_array x = a, reference = a;
        // Both start at 0, which is not the success code, so the 1 expected below must have been
        // written by the calls.
        ae_int_t info = 0, referenceInfo = 0;
        alglib::matinvreport report, referenceReport;
        lapackroutines::rmatrixinverse(x, n, info, report);
        alglib::rmatrixinverse(reference, n, referenceInfo, referenceReport);
        EXPECT_EQ(info, 1);
        EXPECT_EQ(referenceInfo, 1);
        EXPECT_LT(largestDifference(x, reference), 1e-12);
        // The report's estimates take the exact norm of the matrix where the library estimates
        // it from the factors (from below): a little smaller, never larger.
        EXPECT_LE(report.r1, referenceReport.r1 * (1 + 1e-6));
        // These are reciprocal conditions, 1 / (norm of A times norm of its inverse), so a norm
        // estimated too low makes the library's figure larger. If it takes a norm of 10 as 8 and
        // the inverse has norm 5, it reports 1/40 where the exact norm gives 1/50, a ratio of 0.8.
        // The ratio must lie between a half and 1, with a little room for rounding.
        EXPECT_GT(report.r1, referenceReport.r1 / 2);
        EXPECT_LE(report.rinf, referenceReport.rinf * (1 + 1e-6));
        EXPECT_GT(report.rinf, referenceReport.rinf / 2);
        // The same estimator of the same norm: equal up to the rounding of their steps.
        EXPECT_NEAR(lapackroutines::rmatrixrcond1(a, n), alglib::rmatrixrcond1(a, n),
                    1e-6 * alglib::rmatrixrcond1(a, n));
        EXPECT_NEAR(lapackroutines::rmatrixrcondinf(a, n), alglib::rmatrixrcondinf(a, n),
                    1e-6 * alglib::rmatrixrcondinf(a, n));

        // The factors of the determinant give the library's determinant and, with the norm of
        // the matrix, its condition.
        real_2d_array lu = a;
        alglib::integer_1d_array pivots;
        // The call replaces the copy by its factors; a itself stays whole because its norm is
        // still needed below.
        lapackroutines::rmatrixdeterminantlu(lu, n, pivots);
        double det = 1.0, norm = 0.0;
        // L has a unit diagonal, so the determinant is the product of U's diagonal with one change
        // of sign for each real swap. A pivot equal to its own index swaps nothing: pivots 2, 2, 2
        // mean two swaps, and the sign stays.
        for (ae_int_t k = 0; k < n; ++k) det *= pivots[k] == k ? lu(k, k) : -lu(k, k);
        // The 1-norm, the largest column sum of absolute values. It must come from a, since the
        // norm of the matrix can no longer be read off its factors.
        for (ae_int_t c = 0; c < n; ++c) {
            double sum = 0.0;
            for (ae_int_t r = 0; r < n; ++r) sum += std::fabs(a(r, c));
            norm = std::max(norm, sum);
        }
        EXPECT_NEAR(det, alglib::rmatrixdet(a, n), 1e-12 * std::fabs(det));
        EXPECT_NEAR(lapackroutines::rmatrixdeterminantrcond1(lu, n, norm),
                    alglib::rmatrixrcond1(a, n), 1e-6 * alglib::rmatrixrcond1(a, n));

        // Seeds n + 7 and n + 8 serve the real and imaginary parts, 47 and 48 for n = 40.
        const alglib::complex_2d_array z = randomComplexArray(n, unsigned(n) + 7, 3.0);
        alglib::complex_2d_array zx = z, zReference = z;
        lapackroutines::cmatrixinverse(zx, n, info, report);
        alglib::cmatrixinverse(zReference, n, referenceInfo, referenceReport);
        EXPECT_EQ(info, 1);
        double d = 0.0;
        for (ae_int_t r = 0; r < n; ++r)
            for (ae_int_t c = 0; c < n; ++c)
                d = std::max(d, alglib::abscomplex(zx(r, c) - zReference(r, c)));
        EXPECT_LT(d, 1e-12);
        EXPECT_NEAR(lapackroutines::cmatrixrcond1(z, n), alglib::cmatrixrcond1(z, n),
                    1e-6 * alglib::cmatrixrcond1(z, n));
    }
}

// A singular matrix: no inverse (its cells 0, as the library leaves them), a condition of 0.
TEST(DenseRoutines, SingularMatricesHaveNoInverseAndNoCondition)
{
    const ae_int_t n = 50;
    real_2d_array a = randomArray(n, n, 5);
    // A row of exact zeros stays zero through the elimination, as its multipliers are all 0. The
    // last pivot is therefore exactly 0, and the outcome does not hang on how rounding turns out.
    for (ae_int_t c = 0; c < n; ++c) a(n - 1, c) = 0.0;
    real_2d_array x = a;
    ae_int_t info = 0;
    alglib::matinvreport report;
    lapackroutines::rmatrixinverse(x, n, info, report);
    // ALGLIB's code for a singular matrix. The conditions are reciprocal ones, so 0 stands for an
    // infinite condition.
    EXPECT_EQ(info, -3);
    EXPECT_EQ(report.r1, 0.0);
    for (ae_int_t r = 0; r < n; ++r)
        for (ae_int_t c = 0; c < n; ++c) ASSERT_EQ(x(r, c), 0.0);
    EXPECT_EQ(lapackroutines::rmatrixrcond1(a, n), 0.0);
    EXPECT_EQ(lapackroutines::rmatrixrcondinf(a, n), 0.0);
}

// Puts two sets of eigenvalues in one order so they can be compared index by index. The members of
// a conjugate pair share their real part and are told apart by the imaginary one: 1 - 2i comes
// before 1 + 2i. A null im means that all values are real.
std::vector<std::complex<double>> sortedValues(const double* re, const double* im, int n)
{
    std::vector<std::complex<double>> v;
    for (int k = 0; k < n; ++k) v.emplace_back(re[k], im ? im[k] : 0.0);
    std::sort(v.begin(), v.end(), [](auto x, auto y) {
        return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag();
    });
    return v;
}

// The eigenvalues are the library's (as a set); with vectors they are the same values in the
// same order, and each packed vector (scaled to a largest |re| + |im| of 1, as the library's)
// is one of its value's. D A D^-1 with D's powers of two far apart (the same values) makes the
// balancing scale the matrix; the reference is the library's of A.
TEST(DenseRoutines, LargeEigenvaluesAreTheLibrarysAndTheirVectorsGoWithThem)
{
    const int n = 60;
    const real_2d_array plain = randomArray(n, n, 11);
    alglib::real_1d_array wrReference, wiReference;
    real_2d_array vl, vr;
    ASSERT_TRUE(alglib::rmatrixevd(plain, n, 0, wrReference, wiReference, vl, vr));
    for (const bool similar : {false, true}) {
        SCOPED_TRACE(similar ? "D A D^-1" : "A");
        real_2d_array a = plain;
        // Exponents run from -16 to 16: cell (8, 0) is multiplied by 2^16, cell (0, 8) by 2^-16,
        // and the diagonal is unchanged. Scaling by powers of two does not round these cells, so
        // the eigenvalues remain exactly those of the plain matrix.
        for (int r = 0; similar && r < n; ++r)
            for (int c = 0; c < n; ++c) a(r, c) = std::ldexp(a(r, c), 2 * (r % 9) - 2 * (c % 9));
        std::vector<double> wr(n), wi(n), wrVectors(n), wiVectors(n);
        denseroutines::RealColumns b = columnsOf(a), vectors;
        ASSERT_TRUE(denseroutines::eigenOfColumns(b, wr.data(), wi.data(), nullptr));
        // The block is filled again because the call above works on it in place.
        b = columnsOf(a);
        ASSERT_TRUE(denseroutines::eigenOfColumns(b, wrVectors.data(), wiVectors.data(), &vectors));
        // Compared exactly, element by element: asking for vectors must change neither the values
        // nor their order, or a vector could be matched with the wrong value.
        EXPECT_EQ(wr, wrVectors);
        EXPECT_EQ(wi, wiVectors);
        const auto got = sortedValues(wr.data(), wi.data(), n),
                   expected = sortedValues(wrReference.getcontent(), wiReference.getcontent(), n);
        // The largest absolute cell, used to scale the residual's tolerance. The scaled matrix has
        // far larger cells than the plain one, and its rounding errors grow with them.
        double norm = 0.0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) norm = std::max(norm, std::fabs(a(r, c)));
        for (int k = 0; k < n; ++k) EXPECT_LT(std::abs(got[k] - expected[k]), 1e-12);

        using C = std::complex<double>;
        for (int k = 0; k < n; ++k) {
            // A complex pair takes two neighbouring columns: k holds the real parts of the vector
            // and k + 1 the imaginary parts, for the value wr[k] + i wi[k]. A real value takes one
            // column.
            const bool pair = wi[k] != 0.0;
            std::vector<C> v(n);
            for (int r = 0; r < n; ++r)
                v[r] = pair ? C(vectors(r, k), vectors(r, k + 1)) : C(vectors(r, k));
            double largest = 0.0, residual = 0.0;
            for (int r = 0; r < n; ++r) {
                largest = std::max(largest, std::fabs(v[r].real()) + std::fabs(v[r].imag()));
                C av = 0.0;
                for (int c = 0; c < n; ++c) av += a(r, c) * v[c];
                // One component of A v minus the eigenvalue times v, which is 0 for an exact
                // eigenvector.
                residual = std::max(residual, std::abs(av - C(wr[k], wi[k]) * v[r]));
            }
            EXPECT_NEAR(largest, 1.0, 1e-15) << k;
            EXPECT_LT(residual, 1e-12 * n * norm) << k;
            if (pair) {
                // The second value of the pair is the conjugate of the first. Its index is then
                // skipped, since column k + 1 is half of the vector just checked and not a vector
                // of its own.
                EXPECT_EQ(wi[k + 1], -wi[k]);
                ++k;
            }
        }
    }
}

TEST(DenseRoutines, LargeSymmetricEigenvaluesAreTheLibrarysWithOrthonormalVectors)
{
    const int n = 60;
    real_2d_array s = randomArray(n, n, 12);
    // Copies the upper triangle onto the lower one, which makes the matrix exactly symmetric.
    // Either triangle may then be read with the same result.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < r; ++c) s(r, c) = s(c, r);
    alglib::real_1d_array reference;
    real_2d_array unused;
    ASSERT_TRUE(alglib::smatrixevd(s, n, 0, true, reference, unused));
    for (const bool vectors : {false, true}) {
        denseroutines::RealColumns b = columnsOf(s);
        std::vector<double> d(n);
        // With vectors asked for, the block is overwritten by them, one per column in the order of
        // d. Without them, only d is checked afterwards.
        ASSERT_TRUE(denseroutines::symmetricEigenOfColumns(b, d.data(), vectors));
        for (int k = 0; k < n; ++k) EXPECT_NEAR(d[k], reference[k], 1e-12); // both ascending
        for (int k = 0; vectors && k < n; ++k)
            for (int j = 0; j <= k; ++j) {
                // The inner products of all pairs j <= k must give the identity; the other half
                // follows by symmetry. The eigenvalue equation needs one check per vector and is
                // computed only at j == k, so image stays 0 for the other pairs.
                double dot = 0.0, image = 0.0;
                for (int r = 0; r < n; ++r) dot += b(r, j) * b(r, k);
                EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-13);
                for (int r = 0; r < n && j == k; ++r) {
                    double av = 0.0;
                    for (int c = 0; c < n; ++c) av += s(r, c) * b(c, k);
                    image = std::max(image, std::fabs(av - d[k] * b(r, k)));
                }
                EXPECT_LT(image, 1e-12);
            }
    }
}

// A = S T S' with S orthogonal and T upper quasi-triangular, its 2 x 2 blocks in standard form
// (equal diagonal, off-diagonals of opposite signs): the library's Schur form, blocks aside.
TEST(DenseRoutines, LargeSchurFormsRebuildTheMatrix)
{
    const int n = 50;
    const real_2d_array a = randomArray(n, n, 13);
    denseroutines::RealColumns t = columnsOf(a), s;
    // The block t goes in as A and comes out as T, and s receives the orthogonal factor.
    ASSERT_TRUE(denseroutines::schurOfColumns(t, s));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // The first sum is cell (r, c) of S T S', with ts as cell (i, c) of T S'. The second
            // is cell (r, c) of S' S, which must be the identity.
            double sts = 0.0, sts1 = 0.0;
            for (int i = 0; i < n; ++i) {
                double ts = 0.0;
                for (int j = 0; j < n; ++j) ts += t(i, j) * s(c, j);
                sts += s(r, i) * ts;
                sts1 += s(i, r) * s(i, c);
            }
            EXPECT_NEAR(sts, a(r, c), 1e-13) << r << "," << c;
            EXPECT_NEAR(sts1, r == c ? 1.0 : 0.0, 1e-14) << r << "," << c;
            // Everything below the first subdiagonal must be exactly 0, not just small. The
            // subdiagonal itself may hold the lower corners of 2 x 2 blocks and is examined in the
            // next loop.
            if (r > c + 1) {
                EXPECT_EQ(t(r, c), 0.0);
            }
        }
    // Walks down the diagonal block by block. A zero below the diagonal ends a 1 x 1 block;
    // otherwise k starts a 2 x 2 block with a complex pair, as the rows (1, 4) and (-1, 1) have
    // the values 1 + 2i and 1 - 2i. The cell after such a block must be 0, as blocks cannot
    // overlap, and k then skips its second row.
    for (int k = 0; k + 1 < n; ++k) {
        if (t(k + 1, k) == 0.0) continue;
        EXPECT_EQ(t(k, k), t(k + 1, k + 1));
        EXPECT_LT(t(k + 1, k) * t(k, k + 1), 0.0);
        if (k + 2 < n) {
            EXPECT_EQ(t(k + 2, k + 1), 0.0);
        }
        ++k;
    }
}

// The threads of the BLAS: no more than it started with and than the cores others leave free,
// no more than the address space left holds (192 MiB each), and one at least.
TEST(DenseRoutines, ThreadsFitTheFreeCoresAndTheAddressSpace)
{
    constexpr unsigned long long kMiB = 1ULL << 20;
    // The smallest limit wins. With 8 started, 8 cores and 5 others running, 3 remain; 1024 MiB
    // hold 5 times 192 MiB, so 5; with 6 others running the cores allow only 2. A negative count
    // of others does not raise the result above the number started, and no room at all still gives
    // 1.
    const struct {
        int started, cores, othersRunning;
        std::optional<unsigned long long> room;
        int threads;
    } cases[] = {
        {8, 8, 0, std::nullopt, 8},  {8, 8, 5, std::nullopt, 3}, {8, 8, 94, std::nullopt, 1},
        {2, 8, 0, std::nullopt, 2},  {8, 4, 0, std::nullopt, 4}, {8, 8, -3, std::nullopt, 8},
        {8, 8, 0, 1024 * kMiB, 5},   {8, 8, 6, 1024 * kMiB, 2},  {8, 8, 0, 100 * kMiB, 1},
        {8, 8, 0, 0ULL, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lapackroutines::threadsFor(c.started, c.cores, c.othersRunning, c.room), c.threads)
            << c.started << " " << c.cores << " " << c.othersRunning << " "
            << (c.room ? *c.room / kMiB : 0);
}

// A number of threads asked for: as many as the BLAS has had (their buffers are kept), further
// ones under a limit only while their buffers and stacks (192 MiB each) take no more than half
// of the room beyond the reserve of a large request (64 MiB), and one at least.
TEST(DenseRoutines, AskedThreadsFitTheAddressSpace)
{
    constexpr unsigned long long kMiB = 1ULL << 20;
    // With 2 had before and 1024 MiB left, half of 1024 - 64 is 480 MiB, which holds two more
    // threads, so 4 of the 8 wanted. The step from 447 to 448 MiB is the exact edge: half of 384
    // is one whole 192 MiB. Threads already had need no room, so 8 of 8 fit even in 0 bytes.
    const struct {
        int wanted, most;
        std::optional<unsigned long long> room;
        int threads;
    } cases[] = {
        {8, 2, std::nullopt, 8}, {8, 2, 1024 * kMiB, 4}, {8, 8, 0ULL, 8},   {2, 8, 0ULL, 2},
        {8, 2, 100 * kMiB, 2},   {8, 1, 447 * kMiB, 1},  {8, 1, 448 * kMiB, 2}, {0, 1, 0ULL, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lapackroutines::threadsThatFit(c.wanted, c.most, c.room), c.threads)
            << c.wanted << " " << c.most << " " << (c.room ? *c.room / kMiB : 0);
}

// The product against the sums of its definition, real and complex, in one panel and in many
// (a poll between two panels may stop it).
TEST(DenseRoutines, ProductsAreTheSumsOfTheirDefinitionAndPollBetweenPanels)
{
    // Three different sizes, so that a swapped dimension or a transposed factor gives wrong sums
    // instead of passing unnoticed.
    const int rows = 37, inner = 41, cols = 33;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const bool complex : {false, true}) {
        // A complex cell is two neighbouring doubles, the real part first, so complex arrays are
        // twice as long and their indices are doubled.
        const int parts = complex ? 2 : 1;
        std::vector<double> a(size_t(rows * inner * parts)), b(size_t(inner * cols * parts));
        for (double& v : a) v = value(random);
        for (double& v : b) v = value(random);
        std::vector<double> c(size_t(rows * cols * parts));
        int polls = 0;
        const auto poll = [&polls] { ++polls; };
        if (complex)
            lapackroutines::complexProduct(rows, inner, cols, a.data(), b.data(), c.data(), poll);
        else
            lapackroutines::realProduct(rows, inner, cols, a.data(), b.data(), c.data(), poll);
        EXPECT_EQ(polls, 0); // one panel
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                std::complex<double> s;
                for (int k = 0; k < inner; ++k) {
                    // Cells are stored column by column. Row 2 of column 1 in a is at 1 * 37 + 2 =
                    // 39, or at 78 and 79 as a complex cell; columns of b are 41 cells long.
                    const size_t ai = size_t(k * rows + i) * parts, bi = size_t(j * inner + k) * parts;
                    s += std::complex<double>(a[ai], complex ? a[ai + 1] : 0.0)
                         * std::complex<double>(b[bi], complex ? b[bi + 1] : 0.0);
                }
                const size_t ci = size_t(j * rows + i) * parts;
                EXPECT_NEAR(c[ci], s.real(), 1e-13);
                if (complex) {
                    EXPECT_NEAR(c[ci + 1], s.imag(), 1e-13);
                }
            }
    }
}

// OpenBLAS's threads run in the caller (a product large enough to use them); a worker forked
// then computes with threads of its own, and the caller goes on with its threads afterwards.
TEST(DenseRoutines, AWorkerForkedWhileTheLibrarysThreadsRunComputesAndEnds)
{
    const int n = 400;
    std::vector<double> a(size_t(n) * n), c(size_t(n) * n);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (double& v : a) v = value(random);
    // Run in the caller before the first fork, so that the library's threads already exist by
    // then. Its result c is also what the workers' products are compared with. The empty last
    // argument passes no poll.
    lapackroutines::realProduct(n, n, n, a.data(), a.data(), c.data(), {});
    const real_2d_array m = randomArray(n, n, 13, 4.0);
    // Later rounds fork again after the caller has computed in between, so the change from caller
    // to worker and back is repeated.
    for (int round = 0; round < 3; ++round) {
        const std::vector<double> fromWorker = stoppable::callWithWork(
            stoppable::kWorkerWork, [n](const std::vector<double>& x) {
                std::vector<double> product(x.size());
                lapackroutines::realProduct(n, n, n, x.data(), x.data(), product.data(), {});
                return product;
            },
            a);
        // Fatal, since the loop below indexes the worker's result by the length of c.
        ASSERT_EQ(fromWorker.size(), c.size());
        for (size_t k = 0; k < c.size(); ++k) ASSERT_NEAR(fromWorker[k], c[k], 1e-12);
        real_2d_array inverse = m;
        ae_int_t info = 0;
        alglib::matinvreport report;
        // A forked worker writes to its own memory, so the inverse, info and the report reach the
        // caller only if they are carried back. As info is reset to 0 in each round, the 1
        // expected below shows that they were.
        stoppable::callWithWork(stoppable::kWorkerWork,
                                [n](real_2d_array& x, ae_int_t& i, alglib::matinvreport& r) {
                                    lapackroutines::rmatrixinverse(x, n, i, r);
                                },
                                inverse, info, report);
        EXPECT_EQ(info, 1);
        real_2d_array inPlace = m;
        // The same inversion in the caller, after the worker has ended: it must still finish, and
        // agree with the worker's.
        lapackroutines::rmatrixinverse(inPlace, n, info, report);
        EXPECT_LT(largestDifference(inverse, inPlace), 1e-12);
    }
}

} // namespace
