#pragma once

#include "matrixstore/matrixstore.h"
#include "matrixalgebra/alglibarrays.h"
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

// The numerical library's dense matrix routines, each run through stoppable::call: on large
// matrices the call goes to a worker while the window's thread keeps taking Escape and end
// requests; Escape throws stoppable::Stopped. Everything else of the library is reached through
// this namespace unchanged, so a file that writes `namespace alglib = stoppablealglib;` has
// every long call stoppable without changing a call.
namespace stoppablealglib {

using namespace ::alglib;

#define ZV_STOPPABLE_ROUTINE(name)                                                                \
    template <typename... Args>                                                                   \
    auto name(Args&&... args)                                                                     \
    {                                                                                             \
        return stoppable::call([](auto&... v) { return ::alglib::name(v...); },                   \
                               std::forward<Args>(args)...);                                      \
    }

// Factorisations, inverses and determinants.
ZV_STOPPABLE_ROUTINE(rmatrixlu)
ZV_STOPPABLE_ROUTINE(cmatrixlu)
ZV_STOPPABLE_ROUTINE(rmatrixinverse)
ZV_STOPPABLE_ROUTINE(cmatrixinverse)
ZV_STOPPABLE_ROUTINE(rmatrixdet)
ZV_STOPPABLE_ROUTINE(cmatrixdet)
ZV_STOPPABLE_ROUTINE(rmatrixludet)
ZV_STOPPABLE_ROUTINE(cmatrixludet)
// Condition numbers.
ZV_STOPPABLE_ROUTINE(rmatrixrcond1)
ZV_STOPPABLE_ROUTINE(rmatrixrcondinf)
ZV_STOPPABLE_ROUTINE(cmatrixrcond1)
ZV_STOPPABLE_ROUTINE(cmatrixrcondinf)
ZV_STOPPABLE_ROUTINE(rmatrixlurcond1)
ZV_STOPPABLE_ROUTINE(rmatrixlurcondinf)
ZV_STOPPABLE_ROUTINE(cmatrixlurcond1)
ZV_STOPPABLE_ROUTINE(cmatrixlurcondinf)
// Orthogonal decompositions and their factors.
ZV_STOPPABLE_ROUTINE(rmatrixqr)
ZV_STOPPABLE_ROUTINE(rmatrixqrunpackq)
ZV_STOPPABLE_ROUTINE(rmatrixqrunpackr)
ZV_STOPPABLE_ROUTINE(rmatrixlq)
ZV_STOPPABLE_ROUTINE(rmatrixlqunpackq)
ZV_STOPPABLE_ROUTINE(rmatrixlqunpackl)
ZV_STOPPABLE_ROUTINE(rmatrixbd)
ZV_STOPPABLE_ROUTINE(rmatrixbdunpackq)
ZV_STOPPABLE_ROUTINE(rmatrixbdunpackpt)
ZV_STOPPABLE_ROUTINE(rmatrixbdunpackdiagonals)
ZV_STOPPABLE_ROUTINE(rmatrixhessenberg)
ZV_STOPPABLE_ROUTINE(rmatrixhessenbergunpackq)
ZV_STOPPABLE_ROUTINE(rmatrixhessenbergunpackh)
// Eigenvalues, Schur form, singular values.
ZV_STOPPABLE_ROUTINE(rmatrixschur)
ZV_STOPPABLE_ROUTINE(rmatrixevd)
ZV_STOPPABLE_ROUTINE(smatrixevd)
ZV_STOPPABLE_ROUTINE(rmatrixsvd)
// Products.
ZV_STOPPABLE_ROUTINE(rmatrixgemm)
ZV_STOPPABLE_ROUTINE(cmatrixgemm)

#undef ZV_STOPPABLE_ROUTINE

} // namespace stoppablealglib
