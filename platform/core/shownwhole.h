#pragma once

#include <optional>

namespace rt {

// Where a whole number is asked (a factorial, a size, a count, the exponent of a matrix or of a
// negative base): a value that shows whole at the 15 significant digits of a result line is that
// whole number, so 0.3/0.1 (2.9999999999999996) is 3 as the line shows it. Nothing for a value
// whose shown digits have a fraction, and for inf and NaN.
std::optional<double> shownWhole(double x);

} // namespace rt
