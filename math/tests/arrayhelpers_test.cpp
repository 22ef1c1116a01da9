/*
 * Checks the minimum and maximum over the leading part of a vector, and the swap of two values.
 * The count goes in as the index of the last element to look at; 0 asks for the whole vector and
 * comes back as its last index.
 */
#include "math/arrayhelpers.h"

#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <vector>

using namespace modMathGeneral;

namespace {

TEST(ArrayHelpers, ExtremesUpToACount)
{
    const std::vector<double> values{3, 7, 7, 1};
    int count = 0; // up to the last element, which count then names
    EXPECT_EQ(arrayMax(values, count), 7.0);
    EXPECT_EQ(count, 3);
    count = 1;
    EXPECT_EQ(arrayMin(values, count), 3.0);
    EXPECT_EQ(count, 1);
    count = 0;
    EXPECT_EQ(arrayMin(values, count), 1.0);

    for (int bad : {4, -1}) {
        count = bad;
        EXPECT_THROW(arrayMax(values, count), checked::ArithmeticError) << bad;
    }
    count = 0;
    EXPECT_THROW(arrayMin(std::vector<double>{}, count), checked::ArithmeticError);

    double a = 1, b = 2;
    swapValues(a, b);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 1.0);
}

} // namespace
