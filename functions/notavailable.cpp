#include "functions/families.h"
#include "functions/functioncall.h"

#include <algorithm>
#include <cmath>

// code is the name's count of values (-1: n arguments and then n).
void notAvailable(FunctionCall& call, int code)
{
    // Take the remaining arguments too, so that the failure shows the whole call.
    double remaining = code - 1;
    if (code < 0) remaining = std::nearbyint(call.last().item);
    remaining = std::clamp(remaining, 0.0, double(call.stack().Count()));
    for (int k = 0; k < int(remaining); ++k)
        call.pop();
    call.raiseNotAvailable();
}
