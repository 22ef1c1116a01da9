#pragma once

#include <span>
#include <utility>

// Small array routines of the numerical modules.
namespace modMathGeneral {

// The largest (smallest) of the elements 0 to count; a count of 0 means up to the last
// element, and count is then set to that index. Element 0 and element count must exist (a
// subscript failure otherwise). Element 0 is replaced only by a strictly larger (smaller) one.
double arrayMax(std::span<const double> values, int& count);
double arrayMin(std::span<const double> values, int& count);

template <typename T> void swapValues(T& a, T& b)
{
    std::swap(a, b);
}

} // namespace modMathGeneral
