#pragma once

#include <QString>

#include <cstdint>

// Number texts: Roman numerals, binary digits and colour parts. Failures come back as
// an error text (a rich-text fragment) that the caller makes its evalErrorText.

namespace modMathConversion {

struct TextResult {
    QString text;
    QString errorText;  // empty on success
};

struct NumberResult {
    int value = 0;
    QString errorText;  // empty on success
};

struct RGBParts {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
};

// n as a Roman numeral; 1 .. 3999, else an empty text and an error.
TextResult num2roman(int n);

// A Roman numeral (any case) as a number; 0 and an error for a character that is no
// Roman digit, an empty text, or a sum beyond 32767.
NumberResult roman2num(const QString& text);

// A binary text (trimmed in place) as a number; 0 for a text that is no number,
// -1 on failure.
std::int32_t bin2num(QString& text);

// x in binary digits ("-" in front when negative, "" for 0); beyond 2^30 an empty
// text and an error.
TextResult num2bin(double x);

// Red is the lowest byte, green the second, blue the third.
RGBParts splitRGB(std::int32_t colour);

}  // namespace modMathConversion
