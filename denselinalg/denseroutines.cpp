/*
 * Forwards real and complex matrix products to lapackroutines directly, not through
 * stoppable::call, with a callback that polls for Escape.
 */
#include "denselinalg/denseroutines.h"

#include "platform/core/keystate.h"

namespace denseroutines {

namespace {

// Throwing is what ends the product, so c may be left incomplete.
void pollEscape()
{
    if (keystate::escapePoller().escapePressed()) throw stoppable::Stopped();
}

} // namespace

void realProduct(int rows, int inner, int cols, const double* a, const double* b, double* c)
{
    lapackroutines::fitThreads();
    lapackroutines::realProduct(rows, inner, cols, a, b, c, pollEscape);
}

void complexProduct(int rows, int inner, int cols, const double* a, const double* b, double* c)
{
    lapackroutines::fitThreads();
    lapackroutines::complexProduct(rows, inner, cols, a, b, c, pollEscape);
}

} // namespace denseroutines
