/*
 * Both searches share one scan and differ only in the strict comparison they pass to it.
 */
#include "math/arrayhelpers.h"

#include "platform/core/checked.h"

namespace modMathGeneral {

namespace {

template <typename Better> double extreme(std::span<const double> values, int& count, Better better)
{
    // With five values 0 becomes 4; an empty span gives -1 and throws below.
    if (count == 0) count = int(values.size()) - 1;
    if (values.empty() || count < 0 || size_t(count) >= values.size())
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    double best = values[0];
    // The bound is inclusive because count is an index; a NaN here never compares better, but one
    // in element 0 stays.
    for (size_t k = 1; k <= size_t(count); ++k)
        if (better(values[k], best)) best = values[k];
    return best;
}

} // namespace

double arrayMax(std::span<const double> values, int& count)
{
    return extreme(values, count, [](double v, double best) { return v > best; });
}

double arrayMin(std::span<const double> values, int& count)
{
    return extreme(values, count, [](double v, double best) { return v < best; });
}

} // namespace modMathGeneral
