#pragma once

#include "matrixstore/matrixstore.h"
#include "platform/core/stoppablecall.h"

#include <libalglib/linalg.h>

#include <utility>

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

template <>
struct Transfer<FieldColumn> {
    static void write(Sink& sink, const FieldColumn& c)
    {
        put(sink, c.header);
        put(sink, c.values);
    }
    static void read(Source& source, FieldColumn& c)
    {
        get(source, c.header);
        get(source, c.values);
    }
    static void take(FieldColumn& target, FieldColumn& fresh) { target = std::move(fresh); }
};

template <>
struct Transfer<MatrixField> {
    static void write(Sink& sink, const MatrixField& m)
    {
        put(sink, m.name);
        put(sink, m.dataType);
        put(sink, m.source);
        put(sink, m.imagIndex);
        put(sink, m.columns);
    }
    static void read(Source& source, MatrixField& m)
    {
        get(source, m.name);
        get(source, m.dataType);
        get(source, m.source);
        get(source, m.imagIndex);
        get(source, m.columns);
    }
    static void take(MatrixField& target, MatrixField& fresh) { target = std::move(fresh); }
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
