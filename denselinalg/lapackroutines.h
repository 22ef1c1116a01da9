#pragma once

#include <libalglib/linalg.h>

#include <complex>
#include <functional>
#include <optional>
#include <vector>

// The dense routines of denseroutines.h on large matrices: LAPACK and the BLAS of OpenBLAS on
// the numerical library's arrays, with the library's own results (the same factors, pivots,
// orders, return values and conventions). Below kSmallOrder rows or columns a call costs more
// than it saves, and the library answers. The complex LU factors stay the library's: LAPACK
// chooses its pivots by |re| + |im|, the library by the modulus. Every LAPACK return is
// checked: a want of memory throws std::bad_alloc, a refused argument std::logic_error.
namespace lapackroutines {

using ::alglib::ae_int_t;
using ::alglib::complex_2d_array;
using ::alglib::integer_1d_array;
using ::alglib::matinvreport;
using ::alglib::real_1d_array;
using ::alglib::real_2d_array;

// Matrices with fewer rows or columns than this stay with the numerical library.
inline constexpr ae_int_t kSmallOrder = 32;

// Sets the threads of the BLAS for the calls that follow: no more than it started with and than
// the cores that other processes leave free, at least one; a number set for tests as it is, but
// under a limit of the address space no more than threadsThatFit allows. Looked at afresh at most
// every quarter second; every routine of denseroutines.h calls it, in place and in a worker.
void fitThreads();
// The choice itself: the threads the BLAS started with, the cores, the threads running on them
// that are not this process's, and the bytes of address space left (empty: no limit).
int threadsFor(int started, int cores, int othersRunning, std::optional<unsigned long long> room);
// Of the threads wanted, those that fit: as many as the BLAS has had (whose buffers it keeps
// mapped) and, under a limit of the address space (room: the bytes left), further ones while their
// buffers and stacks take no more than half of the room beyond the reserve of a large request.
int threadsThatFit(int wanted, int most, std::optional<unsigned long long> room);
// First thing in main: under a limit of the address space a BLAS that started more threads than
// the space holds (each thread maps its buffer as it starts, and retries while that fails,
// keeping the program busy for minutes) is started again with the threads that fit, by running
// the program anew with the same arguments and OPENBLAS_NUM_THREADS set. Returns when nothing is
// to be done (or the new start failed); a number of threads set beforehand stands (the start
// before main has fitted it to the room already).
void startWithFittingThreads(char** argv);
// Under a limit of the address space: a want of memory (std::bad_alloc) when the buffer that
// the BLAS maps for the calling thread at its first call would not fit (the BLAS retries that
// mapping without end). The buffer, once mapped, is taken again by every later call, which needs
// no room for it. Every routine on large matrices calls it before the BLAS.
void requireBufferRoom();
// Makes fitThreads set this many threads (tests); 0 lets it choose again.
void setThreadsForTests(int threads);

void rmatrixlu(real_2d_array& a, ae_int_t m, ae_int_t n, integer_1d_array& pivots);
void rmatrixinverse(real_2d_array& a, ae_int_t n, ae_int_t& info, matinvreport& report);
void cmatrixinverse(complex_2d_array& a, ae_int_t n, ae_int_t& info, matinvreport& report);

// Reciprocal condition estimates in the 1-norm or the infinity norm: 0 for a singular matrix
// and below the library's threshold (the fourth root of the least normal number).
double rmatrixrcond1(const real_2d_array& a, ae_int_t n);
double rmatrixrcondinf(const real_2d_array& a, ae_int_t n);
double cmatrixrcond1(const complex_2d_array& a, ae_int_t n);
double cmatrixrcondinf(const complex_2d_array& a, ae_int_t n);

// Packed LU factors whose diagonal and pivots give the determinant: those of the transpose for
// large matrices (its rows read as columns, nothing moved), of the matrix for small ones.
void rmatrixdeterminantlu(real_2d_array& a, ae_int_t n, integer_1d_array& pivots);
void cmatrixdeterminantlu(complex_2d_array& a, ae_int_t n, integer_1d_array& pivots);
// The reciprocal condition in the 1-norm of the matrix whose factors those are, anorm its
// 1-norm (the small matrices' estimate makes its own of the factors).
double rmatrixdeterminantrcond1(const real_2d_array& lu, ae_int_t n, double anorm);
double cmatrixdeterminantrcond1(const complex_2d_array& lu, ae_int_t n, double anorm);

void rmatrixqr(real_2d_array& a, ae_int_t m, ae_int_t n, real_1d_array& tau);
void rmatrixqrunpackq(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& tau,
                      ae_int_t qcolumns, real_2d_array& q);
void rmatrixlq(real_2d_array& a, ae_int_t m, ae_int_t n, real_1d_array& tau);
void rmatrixlqunpackq(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& tau,
                      ae_int_t qrows, real_2d_array& q);

// The Hessenberg form and the bidiagonal form (of rows >= cols): the same Householder
// reflectors, packed alike, so that the library's unpacking of H and of the diagonals reads them.
void rmatrixhessenberg(real_2d_array& a, ae_int_t n, real_1d_array& tau);
void rmatrixhessenbergunpackq(const real_2d_array& a, ae_int_t n, const real_1d_array& tau,
                              real_2d_array& q);
void rmatrixbd(real_2d_array& a, ae_int_t m, ae_int_t n, real_1d_array& tauq,
               real_1d_array& taup);
void rmatrixbdunpackq(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& tauq,
                      ae_int_t qcolumns, real_2d_array& q);
void rmatrixbdunpackpt(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& taup,
                       ae_int_t ptrows, real_2d_array& pt);

bool rmatrixsvd(const real_2d_array& a, ae_int_t m, ae_int_t n, ae_int_t uneeded,
                ae_int_t vtneeded, ae_int_t additionalmemory, real_1d_array& w, real_2d_array& u,
                real_2d_array& vt);

// The same routines on column-major blocks (each column contiguous, rows apart: see
// columnblock.h), for large matrices only. The packed LU factors of the rows x cols block in
// place (P A = L U), the pivots from 0 as the library's (row k exchanged with pivots[k]).
void luOfColumns(double* a, int rows, int cols, std::vector<int>& pivots);
void luOfColumns(std::complex<double>* a, int rows, int cols, std::vector<int>& pivots);
// The reciprocal condition of the n x n matrix whose packed factors lu holds, anorm its 1-norm
// (or its infinity norm): 0 for a zero pivot and below the library's threshold.
double conditionOfColumnFactors(const double* lu, int n, double anorm, bool infinityNorm);
double conditionOfColumnFactors(const std::complex<double>* lu, int n, double anorm,
                                bool infinityNorm);
// The inverse of the n x n block in place, norm1 and normInf its norms; false (the block then
// undefined) for a singular matrix, as the library's info -3: a zero pivot or a reciprocal
// condition below the threshold in either norm.
bool invertColumns(double* a, int n, double norm1, double normInf);
bool invertColumns(std::complex<double>* a, int n, double norm1, double normInf);

// The QR factors of the rows x cols block a: a becomes R (zeros below the diagonal) and q
// (rows x rows) the orthogonal Q; the LQ factors: a becomes L (zeros above the diagonal) and q
// (cols x cols) Q. The reflectors and their signs are the library's.
void qrOfColumns(double* a, int rows, int cols, double* q);
void lqOfColumns(double* a, int rows, int cols, double* q);
// The singular values of the rows x cols block a (which is overwritten) in descending order in
// w (the smaller of rows and cols), with u (rows x rows) and vt (cols x cols) the full factors
// A = U S V'; false when the iteration did not converge.
bool svdOfColumns(double* a, int rows, int cols, double* w, double* u, double* vt);
// The real Schur form of the n x n block a: a becomes T (upper quasi-triangular, its 2 x 2 blocks
// in standard form) and s (n x n) the orthogonal S with A = S T S'; false when the QR iteration
// did not converge. T's blocks stand in the order of eigenOfColumns' values, and each column of
// S has its leading component (see standardiseEigenvectors) positive; a normal 2 x 2 block
// (|b| = |c| within rounding) is [a -m; m a] with m > 0, its first vector the one with the
// plane's leading component positive and its second a 0 there. So the form does not depend on
// the order in which the iteration found the values, nor on the rounding of the threads.
bool schurOfColumns(double* a, int n, double* s);
// The eigenvalues of the n x n block a (which is overwritten) in wr and wi (n each; a conjugate
// pair follows each other, the positive imaginary part first) and, unless vectors is null, the
// right eigenvectors packed as the library packs them (a real one in its column; for a pair
// the real parts in the first column, the imaginary parts of the first value's vector in the
// second), each turned so that its component of largest modulus is real and positive and
// scaled so that its largest |re| + |im| is 1, as the library scales them; false when the
// iteration did not converge. The values come in a defined order: by modulus, real part and
// imaginary part, each descending; moduli and real parts that lie within 2^-30 of the largest
// modulus of each other, in chains, count as equal, so that rounding never turns two values
// round. With or without vectors they are the same values, in the same order.
bool eigenOfColumns(double* a, int n, double* wr, double* wi, double* vectors);
// The sign and phase of eigenvectors packed as eigenOfColumns packs them (n x n, column-major;
// wi null for real values only): each real one negated when its leading component is negative,
// each complex one turned so that its leading component is real and positive. The leading
// component is the first whose modulus lies within a millionth of the largest, so that
// rounding (as that of another number of threads) cannot choose another one.
void standardiseEigenvectors(int n, const double* wi, double* vectors);
// Each eigenvector packed as above divided by its largest |re| + |im| (after standardising: the
// turn of a complex one changes that sum).
void scaleEigenvectors(int n, const double* wi, double* vectors);
// The sign and basis rules of schurOfColumns on a real Schur form computed elsewhere: t (T) and
// s (S) n x n, column-major; the order of the blocks stays.
void orientSchurForm(double* t, double* s, int n);
// The eigenvalues of the symmetric n x n block a in ascending order and, with vectors, a
// becomes their orthonormal eigenvectors as columns; false when not converged.
bool symmetricEigenOfColumns(double* a, int n, double* values, bool vectors);

// C = A B of column-major blocks (A rows x inner, B inner x cols, C rows x cols, each column
// contiguous at its leading dimension), in panels of C's columns that each take well under a
// second; poll runs between two panels (it throws to stop).
void realProduct(int rows, int inner, int cols, const double* a, const double* b, double* c,
                 const std::function<void()>& poll);
// The same of complex values (pairs of real and imaginary part).
void complexProduct(int rows, int inner, int cols, const double* a, const double* b, double* c,
                    const std::function<void()>& poll);

} // namespace lapackroutines
