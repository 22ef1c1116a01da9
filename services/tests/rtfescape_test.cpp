/*
 * Checks that rtfEscape puts a backslash before braces and backslashes, writes non-ASCII
 * characters as numbers and leaves the rest alone.
 */
#include "services/rtfescape.h"

#include <gtest/gtest.h>

namespace {

TEST(RtfEscape, EscapesControlCharactersAndNonAscii) {
    // The numbers are signed 16-bit values: U+FFFD is 65533, and 65533 - 65536 = -3.
    struct Case {
        QString raw;
        QString escaped;
    } cases[] = {
        {"", ""},
        {"sin(x)+1", "sin(x)+1"},
        {"x{\\b1}\\\\", "x\\{\\\\b1\\}\\\\\\\\"},
        {"\\par", "\\\\par"},
        {QStringLiteral("Größe µ"), "Gr\\u246?\\u223?e \\u181?"},
        {QStringLiteral("π∞€"), "\\u960?\\u8734?\\u8364?"},
        // Beyond 32767 \u counts negative; a surrogate pair is two of them.
        {QStringLiteral("\uFFFD\U0001D400"), "\\u-3?\\u-10187?\\u-9216?"},
        {"a\tb", "a\tb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComBas::rtfEscape(c.raw), c.escaped) << c.raw.toStdString();
}

} // namespace
