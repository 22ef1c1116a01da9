#pragma once

#include "matrixstore/matrixstore.h"
#include "denselinalg/alglibarrays.h"
#include "denselinalg/columnblock.h"
#include "denselinalg/lapackroutines.h"
#include "platform/core/memorypages.h"
#include "platform/core/stoppablecall.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <utility>
#include <vector>

// How the library's arrays and the matrix records come back from a worker: row by row (column
// by column) straight into a new value, which then changes places with the argument.
namespace stoppable {

template <typename Array>
    requires std::is_same_v<Array, ::alglib::real_2d_array>
             || std::is_same_v<Array, ::alglib::complex_2d_array>
struct Transfer<Array> {
    static void write(Sink& sink, const Array& a)
    {
        const ::alglib::ae_int_t rows = a.rows(), cols = a.cols();
        put(sink, rows);
        put(sink, cols);
        for (::alglib::ae_int_t r = 0; cols > 0 && r < rows; ++r)
            sink.bytes(a[r], std::size_t(cols) * sizeof(*a[r]));
    }
    static void read(Source& source, Array& a)
    {
        ::alglib::ae_int_t rows = 0, cols = 0;
        get(source, rows);
        get(source, cols);
        a.setlength(rows, cols);
        for (::alglib::ae_int_t r = 0; cols > 0 && r < rows; ++r)
            source.bytes(a[r], std::size_t(cols) * sizeof(*a[r]));
    }
    static void take(Array& target, Array& fresh)
    {
        ::alglib_impl::ae_swap_matrices(target.c_ptr(), fresh.c_ptr());
    }
};

template <typename Array>
    requires std::is_same_v<Array, ::alglib::real_1d_array>
             || std::is_same_v<Array, ::alglib::integer_1d_array>
             || std::is_same_v<Array, ::alglib::complex_1d_array>
struct Transfer<Array> {
    static void write(Sink& sink, const Array& a)
    {
        const ::alglib::ae_int_t length = a.length();
        put(sink, length);
        if (length > 0)
            sink.bytes(a.getcontent(), std::size_t(length) * sizeof(*a.getcontent()));
    }
    static void read(Source& source, Array& a)
    {
        ::alglib::ae_int_t length = 0;
        get(source, length);
        a.setlength(length);
        if (length > 0)
            source.bytes(a.getcontent(), std::size_t(length) * sizeof(*a.getcontent()));
    }
    static void take(Array& target, Array& fresh)
    {
        ::alglib_impl::ae_swap_vectors(target.c_ptr(), fresh.c_ptr());
    }
};

template <>
struct Transfer<::alglib::matinvreport> {
    static void write(Sink& sink, const ::alglib::matinvreport& report)
    {
        put(sink, report.r1);
        put(sink, report.rinf);
    }
    static void read(Source& source, ::alglib::matinvreport& report)
    {
        get(source, report.r1);
        get(source, report.rinf);
    }
    static void take(::alglib::matinvreport& target, ::alglib::matinvreport& fresh)
    {
        target.r1 = fresh.r1;
        target.rinf = fresh.rinf;
    }
};

// A record travels as its head, then every column's header and length, then the values: the
// caller maps the pages of all new columns in one call before it reads the values into them.
template <>
struct Transfer<MatrixField> {
    static void write(Sink& sink, const MatrixField& m)
    {
        writeHead(sink, m);
        put(sink, m.columns.size());
        for (const FieldColumn& c : m.columns) {
            put(sink, c.header);
            put(sink, c.values.size());
        }
        for (const FieldColumn& c : m.columns)
            sink.bytes(c.values.data(), c.values.size() * sizeof(double));
    }
    static void read(Source& source, MatrixField& m)
    {
        get(source, m.name);
        get(source, m.dataType);
        get(source, m.source);
        get(source, m.imagIndex);
        std::size_t count = 0;
        get(source, count);
        m.columns.clear();
        m.columns.resize(count);
        std::vector<std::size_t> lengths(count);
        for (std::size_t k = 0; k < count; ++k) {
            get(source, m.columns[k].header);
            get(source, lengths[k]);
        }
        memorypages::Span span;
        for (std::size_t k = 0; k < count; ++k) {
            std::vector<double>& values = m.columns[k].values;
            values.reserve(lengths[k]);
            span.add(values.data(), lengths[k] * sizeof(double));
        }
        span.prepare();
        for (std::size_t k = 0; k < count; ++k) {
            std::vector<double>& values = m.columns[k].values;
            values.resize(lengths[k]);
            source.bytes(values.data(), lengths[k] * sizeof(double));
        }
    }
    static void take(MatrixField& target, MatrixField& fresh) { target = std::move(fresh); }

    static void writeHead(Sink& sink, const MatrixField& m)
    {
        put(sink, m.name);
        put(sink, m.dataType);
        put(sink, m.source);
        put(sink, m.imagIndex);
    }
};

// An array's values go in the form of a record, column by column straight from the array (a
// block of columns at a time), without a record in the worker; the caller reads a record.
template <>
struct Transfer<modMathMatrix::ArrayRecord> {
    static void write(Sink& sink, const modMathMatrix::ArrayRecord& r)
    {
        if (r.holdsColumns()) {
            const denseroutines::RealColumns& b = r.columns();
            const std::size_t rows = std::size_t(b.rows()), cols = std::size_t(b.cols());
            Transfer<MatrixField>::writeHead(sink, MatrixField());
            put(sink, cols);
            for (std::size_t c = 0; c < cols; ++c) {
                put(sink, QString());
                put(sink, rows);
            }
            sink.bytes(b.data(), rows * cols * sizeof(double));
            return;
        }
        if (!r.holdsArray()) {
            put(sink, r.record());
            return;
        }
        const ::alglib::real_2d_array& a = r.array();
        const std::size_t rows = std::size_t(a.rows()), cols = std::size_t(a.cols());
        Transfer<MatrixField>::writeHead(sink, MatrixField());
        put(sink, cols);
        for (std::size_t c = 0; c < cols; ++c) {
            put(sink, QString());
            put(sink, rows);
        }
        constexpr std::size_t kBlock = 32;
        std::vector<double> block(kBlock * rows);
        for (std::size_t c0 = 0; c0 < cols; c0 += kBlock) {
            const std::size_t width = std::min(kBlock, cols - c0);
            for (std::size_t r = 0; r < rows; ++r) {
                const double* row = a[::alglib::ae_int_t(r)] + c0;
                for (std::size_t c = 0; c < width; ++c) block[c * rows + r] = row[c];
            }
            sink.bytes(block.data(), width * rows * sizeof(double));
        }
    }
    static void read(Source& source, modMathMatrix::ArrayRecord& r)
    {
        MatrixField m;
        get(source, m);
        r = modMathMatrix::ArrayRecord(std::move(m));
    }
    static void take(modMathMatrix::ArrayRecord& target, modMathMatrix::ArrayRecord& fresh)
    {
        target = std::move(fresh);
    }
};

} // namespace stoppable

// The dense matrix routines, each run through stoppable::call: on large matrices the call goes
// to a worker while the window's thread keeps taking Escape and end requests; Escape throws
// stoppable::Stopped. The routines take and give the numerical library's arrays with its
// conventions; which library answers is decided here (see lapackroutines.h). Everything else of
// the numerical library is reached through this namespace unchanged, so a file that writes
// `namespace dense = ::denseroutines;` has every long call stoppable without changing a call.
namespace denseroutines {

using namespace ::alglib;

#define ZV_STOPPABLE_ROUTINE(library, name)                                                       \
    template <typename... Args>                                                                   \
    auto name(Args&&... args)                                                                     \
    {                                                                                             \
        return stoppable::call([](auto&... v) { return ::library::name(v...); },                  \
                               std::forward<Args>(args)...);                                      \
    }
#define ZV_LAPACK(name)                                                                           \
    template <typename... Args>                                                                   \
    auto name(Args&&... args)                                                                     \
    {                                                                                             \
        return stoppable::call(                                                                   \
            [](auto&... v) {                                                                      \
                ::lapackroutines::fitThreads();                                                   \
                return ::lapackroutines::name(v...);                                              \
            },                                                                                    \
            std::forward<Args>(args)...);                                                         \
    }
#define ZV_ALGLIB(name) ZV_STOPPABLE_ROUTINE(alglib, name)

// Factorisations, inverses and determinants.
ZV_LAPACK(rmatrixlu)
ZV_ALGLIB(cmatrixlu)
ZV_LAPACK(rmatrixinverse)
ZV_LAPACK(cmatrixinverse)
// The factors of determinants and their condition (which takes the norm of the matrix).
ZV_LAPACK(rmatrixdeterminantlu)
ZV_LAPACK(cmatrixdeterminantlu)
ZV_LAPACK(rmatrixdeterminantrcond1)
ZV_LAPACK(cmatrixdeterminantrcond1)
// Condition numbers.
ZV_LAPACK(rmatrixrcond1)
ZV_LAPACK(rmatrixrcondinf)
ZV_LAPACK(cmatrixrcond1)
ZV_LAPACK(cmatrixrcondinf)
// Orthogonal decompositions and their factors.
ZV_LAPACK(rmatrixqr)
ZV_LAPACK(rmatrixqrunpackq)
ZV_ALGLIB(rmatrixqrunpackr)
ZV_LAPACK(rmatrixlq)
ZV_LAPACK(rmatrixlqunpackq)
ZV_ALGLIB(rmatrixlqunpackl)
ZV_LAPACK(rmatrixbd)
ZV_LAPACK(rmatrixbdunpackq)
ZV_LAPACK(rmatrixbdunpackpt)
ZV_ALGLIB(rmatrixbdunpackdiagonals)
ZV_LAPACK(rmatrixhessenberg)
ZV_LAPACK(rmatrixhessenbergunpackq)
ZV_ALGLIB(rmatrixhessenbergunpackh)
// Eigenvalues, Schur form, singular values.
ZV_ALGLIB(rmatrixschur)
ZV_ALGLIB(rmatrixevd)
ZV_ALGLIB(smatrixevd)
ZV_LAPACK(rmatrixsvd)

#undef ZV_ALGLIB
#undef ZV_LAPACK
#undef ZV_STOPPABLE_ROUTINE

// The work of each routine on a square matrix of order n with the unpacking of its factors, in
// units of n^3 multiply-adds of a dense routine, as the time that it takes on one core: what
// decides whether a call runs in a worker (stoppable::kWorkerWork, about 0.15 s). Matrices of
// kSmallOrder rows and more go to LAPACK, whose times at 1000 x 1000 these are (below, every
// call is short); the complex LU factors stay the library's, whose complex work counts four
// times.
namespace work {
inline constexpr double kCondition = 0.1;
inline constexpr double kDeterminant = 0.1;
inline constexpr double kInverse = 0.3;
inline constexpr double kLu = 0.1;
inline constexpr double kQr = 0.35; // QR and LQ
inline constexpr double kBidiagonal = 1.2;
inline constexpr double kHessenberg = 0.7;
inline constexpr double kSchur = 2.5;
inline constexpr double kSvd = 2.0;
inline constexpr double kEigenvalue = 1.6;
inline constexpr double kEigenvector = 2.5;
} // namespace work

// Matrices of at least kSmallOrder rows and columns go to the routines on column blocks (see
// columnblock.h) straight from their records; smaller ones take the arrays above. These run
// where they are called: within the work of a stoppable::callWithWork.
inline bool takesColumns(int rows, int cols)
{
    return std::min(rows, cols) >= lapackroutines::kSmallOrder;
}
template <typename Element>
void luOfColumns(ColumnBlock<Element>& a, std::vector<int>& pivots)
{
    lapackroutines::fitThreads();
    lapackroutines::luOfColumns(a.data(), a.rows(), a.cols(), pivots);
}
template <typename Element>
double conditionOfColumnFactors(const ColumnBlock<Element>& lu, double anorm, bool infinityNorm)
{
    lapackroutines::fitThreads();
    return lapackroutines::conditionOfColumnFactors(lu.data(), lu.rows(), anorm, infinityNorm);
}
template <typename Element>
bool invertColumns(ColumnBlock<Element>& a, double norm1, double normInf)
{
    lapackroutines::fitThreads();
    return lapackroutines::invertColumns(a.data(), a.rows(), norm1, normInf);
}

// The orthogonal decompositions of large blocks (see lapackroutines.h): q is made here.
inline void qrOfColumns(RealColumns& a, RealColumns& q)
{
    q = RealColumns(a.rows(), a.rows());
    lapackroutines::fitThreads();
    lapackroutines::qrOfColumns(a.data(), a.rows(), a.cols(), q.data());
}
inline void lqOfColumns(RealColumns& a, RealColumns& q)
{
    q = RealColumns(a.cols(), a.cols());
    lapackroutines::fitThreads();
    lapackroutines::lqOfColumns(a.data(), a.rows(), a.cols(), q.data());
}
inline bool svdOfColumns(RealColumns& a, double* w, RealColumns& u, RealColumns& vt)
{
    u = RealColumns(a.rows(), a.rows());
    vt = RealColumns(a.cols(), a.cols());
    lapackroutines::fitThreads();
    return lapackroutines::svdOfColumns(a.data(), a.rows(), a.cols(), w, u.data(), vt.data());
}

// The Schur form and the eigen decompositions of large square blocks (see lapackroutines.h).
inline bool schurOfColumns(RealColumns& a, RealColumns& s)
{
    s = RealColumns(a.rows(), a.rows());
    lapackroutines::fitThreads();
    return lapackroutines::schurOfColumns(a.data(), a.rows(), s.data());
}
inline bool eigenOfColumns(RealColumns& a, double* wr, double* wi, RealColumns* vectors)
{
    if (vectors) *vectors = RealColumns(a.rows(), a.rows());
    lapackroutines::fitThreads();
    return lapackroutines::eigenOfColumns(a.data(), a.rows(), wr, wi,
                                          vectors ? vectors->data() : nullptr);
}
inline bool symmetricEigenOfColumns(RealColumns& a, double* values, bool vectors)
{
    lapackroutines::fitThreads();
    return lapackroutines::symmetricEigenOfColumns(a.data(), a.rows(), values, vectors);
}

// Whether a product of rows x inner times inner x cols is worth the dense routine: small ones
// stay with a plain loop (and its rounding).
inline bool largeProduct(int rows, int inner, int cols)
{
    return std::min({rows, inner, cols}) >= lapackroutines::kSmallOrder;
}
// C = A B of column-major blocks (see lapackroutines.h); Escape stops it between two panels.
void realProduct(int rows, int inner, int cols, const double* a, const double* b, double* c);
void complexProduct(int rows, int inner, int cols, const double* a, const double* b, double* c);

} // namespace denseroutines
