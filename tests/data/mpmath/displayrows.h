#pragma once

// The display rows: a double, a number pattern, the automatic exponent switch and the text the
// display must show (generate.py, Python's exact decimal value of the double).
struct DisplayRow {
    double x;
    const char* pattern;
    bool autoExponent;
    const char* text;
};

inline constexpr DisplayRow kDisplayRows[] = {
#include "tests/data/mpmath/display.inc"
};
