/*
 * Checks that splitEigenvectors unpacks a real matrix of packed eigenvectors into separate real
 * and imaginary matrices, with and without complex pairs.
 */
#include "math/eigenvectorsplit.h"

#include <gtest/gtest.h>

namespace {

TEST(EigenvectorSplit, RealEigenvaluesAndConjugatePairs)
{
    // One real eigenvalue first, then a conjugate pair.
    alglib::real_1d_array wr("[2, 1, 1]"), wi("[0, 3, -3]");
    alglib::real_2d_array vr("[[1, 2, 3], [4, 5, 6], [7, 8, 9]]"), re, im;
    algLibNoneSymEigenProblems::splitEigenvectors(wr, wi, vr, re, im);
    // Columns 1 and 2 of vr are the real and imaginary part of one vector: row 0 gives 2+3i and,
    // for the conjugate eigenvalue, 2-3i.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(re(k, 0), vr(k, 0));
        EXPECT_EQ(im(k, 0), 0.0);
        EXPECT_EQ(re(k, 1), vr(k, 1));
        EXPECT_EQ(re(k, 2), vr(k, 1));
        EXPECT_EQ(im(k, 1), vr(k, 2));
        EXPECT_EQ(im(k, 2), -vr(k, 2));
    }

    alglib::real_1d_array realOnly("[1, 2]"), zeros("[0, 0]");
    alglib::real_2d_array v2("[[1, 2], [3, 4]]");
    algLibNoneSymEigenProblems::splitEigenvectors(realOnly, zeros, v2, re, im);
    EXPECT_EQ(re(1, 1), 4.0);
    EXPECT_EQ(im(0, 0), 0.0);
    EXPECT_EQ(im(1, 1), 0.0);
}

} // namespace
