/*
 * Accepts a double as whole when its shown decimal digits have no fraction; non-finite values and
 * exact wholes are settled before any digits are made.
 */
#include "platform/core/shownwhole.h"

#include "platform/core/decimaldigits.h"

#include <cmath>

namespace rt {

std::optional<double> shownWhole(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    if (x == std::trunc(x))
        return x + 0.0; // -0 is 0
    const detail::DecimalDigits shown = detail::toDecimalDigits(x);
    if (long(shown.digits.size()) > long(shown.pointPos))
        return std::nullopt;
    return std::nearbyint(x) + 0.0;
}

} // namespace rt
