/*
 * Checks how numbers are read from text and variants: a table pairs texts with the value read and
 * the verdict on whether they are numeric, and a second test covers rounding and overflow of whole
 * numbers.
 */
#include "matrixstore/numbervalue.h"

#include "platform/core/checked.h"

#include <gtest/gtest.h>

namespace {

TEST(MatrixNumberValue, LeadingNumberOfAnyText)
{
    // Value and verdict are listed apart because a text can start with a number without being one:
    // "12abc" gives 12 but false. Blanks inside a number are skipped, so "- 1 2" is -12.
    struct {
        const char* text;
        double value;
        bool numeric;
    } cases[] = {
        {"5", 5, true},          {" -2.5 ", -2.5, true},   {"1e3", 1000, true},
        {"1.5E-2x", 0.015, false}, {"12abc", 12, false},    {"abc", 0, false},
        {"", 0, false},          {".5", 0.5, true},        {"- 1 2", -12, true},
        {"&H10", 16, true},      {"&o17", 15, true},       {"&HFG", 15, false},
        {"1d3", 1000, true},     {"1.5D+02", 150, true},   {"2e", 2, false},
        {"+7", 7, true},         {"1e-400", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(matrixvalue::readNumber(QString::fromLatin1(c.text)), c.value) << c.text;
        EXPECT_EQ(matrixvalue::isNumeric(QString::fromLatin1(c.text)), c.numeric) << c.text;
    }
    EXPECT_DOUBLE_EQ(matrixvalue::readNumber(QVariant(3.25)), 3.25);
}

TEST(MatrixNumberValue, WholeNumbersRoundHalfToEven)
{
    EXPECT_EQ(matrixvalue::readWholeNumber(QStringLiteral("2.5")), 2);
    EXPECT_EQ(matrixvalue::readWholeNumber(QStringLiteral("3.5")), 4);
    EXPECT_EQ(matrixvalue::readWholeNumber(QStringLiteral("-2.5")), -2);
    EXPECT_EQ(matrixvalue::readWholeNumber(QVariant(7)), 7);
    // 3e9 fits a double but exceeds 2147483647; 1e999 exceeds even a double. Both must end in
    // Overflow.
    for (const char* big : {"3e9", "1e999"}) {
        try {
            matrixvalue::readWholeNumber(QString::fromLatin1(big));
            ADD_FAILURE() << big;
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.kind(), checked::ArithmeticError::Kind::Overflow) << big;
        }
    }
}

}  // namespace
