/*
 * Unpacks packed eigenvectors by copying vr into both outputs, then correcting columns in one
 * left-to-right pass, singly or in conjugate pairs.
 */
#include "math/eigenvectorsplit.h"

#include "platform/core/checked.h"

namespace algLibNoneSymEigenProblems {

void splitEigenvectors(const alglib::real_1d_array& wr, const alglib::real_1d_array& wi,
                       const alglib::real_2d_array& vr, alglib::real_2d_array& re,
                       alglib::real_2d_array& im)
{
    // wr supplies only the order n; its values are not read.
    const alglib::ae_int_t n = wr.length();
    if (wi.length() < n || vr.rows() < n || vr.cols() < n)
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    re = vr;
    im = vr;
    for (alglib::ae_int_t j = 0; j < n;) {
        if (wi[j] == 0.0 || j + 1 == n) { // a pair never starts in the last column
            for (alglib::ae_int_t k = 0; k < n; ++k)
                im(k, j) = 0.0;
            ++j;
            continue;
        }
        for (alglib::ae_int_t k = 0; k < n; ++k) {
            // re(k, j) is already right from the copy, while column j + 1 still held the imaginary
            // part.
            re(k, j + 1) = vr(k, j);
            im(k, j) = vr(k, j + 1);
            im(k, j + 1) = -vr(k, j + 1);
        }
        j += 2;
    }
}

} // namespace algLibNoneSymEigenProblems
