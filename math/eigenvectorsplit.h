#pragma once

#include <libalglib/ap.h>

namespace algLibNoneSymEigenProblems {

// Unpacks the right eigenvectors of a real matrix as the library packs them: for a real
// eigenvalue (wi[j] = 0) column j of vr is its eigenvector; for a conjugate pair at j and j + 1,
// columns j and j + 1 hold the real and imaginary part of the eigenvector of eigenvalue j, and
// that of eigenvalue j + 1 is its conjugate. re + i im then holds eigenvector j in column j.
void splitEigenvectors(const alglib::real_1d_array& wr, const alglib::real_1d_array& wi,
                       const alglib::real_2d_array& vr, alglib::real_2d_array& re,
                       alglib::real_2d_array& im);

} // namespace algLibNoneSymEigenProblems
