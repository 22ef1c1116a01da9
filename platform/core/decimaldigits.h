#pragma once

#include <string>

// The decimal digits of a double as the run-time texts use them: at most 15 significant
// digits, rounded in decimal so that 0.125 and 2.675 are exact halves.
namespace rt::detail {

struct DecimalDigits {
    std::string digits; // significant digits, no leading zero; empty for zero
    int pointPos = 0;   // value = 0.digits * 10^pointPos
    bool negative = false;

    bool isZero() const { return digits.empty(); }
    // Digit at a position counted from the decimal point (0 = first digit after it).
    char digitAfterPoint(int i) const;
    // The whole part's digits ("" for a value below 1).
    std::string wholeDigits() const;
};

enum class Tie { AwayFromZero, ToEven };

// x (finite) with 15 significant digits, trailing zeros removed.
DecimalDigits toDecimalDigits(double x);
// x (finite) with the fewest significant digits (at most 17) that read back as x.
DecimalDigits toShortestDecimalDigits(double x);
// Rounds to fractionDigits places after the decimal point.
void roundDigits(DecimalDigits& d, int fractionDigits, Tie tie);

// The digits a number display shows of x (finite): rounded once, a half away from zero, to
// `significant` significant digits (at most 15; none or fewer round to 0 or one unit above).
// Where the shortest digits of a normal x number at most 15 they are the value x stands for
// (2.675 to two places is 2.68); else the binary value itself is rounded, never its 15 or 17
// digits again.
DecimalDigits toShownDigits(double x, long significant);
// The same, to fractionDigits places after the decimal point.
DecimalDigits toShownPlaces(double x, int fractionDigits);
// Back to the nearest double.
double toDouble(const DecimalDigits& d);

// The text of inf and NaN, which the checked arithmetic keeps away from every result.
const char* nonFiniteText(double x);

} // namespace rt::detail
