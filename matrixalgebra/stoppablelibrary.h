#pragma once

#include "platform/core/stoppablecall.h"

#include <libalglib/linalg.h>

#include <utility>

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
