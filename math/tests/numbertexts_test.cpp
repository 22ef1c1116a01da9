/*
 * Pins the conversions between numbers and texts with fixed pairs of input and expected result.
 * Failure comes back in the result, not as an exception: an empty text or 0 with an error text, or
 * a bare -1 from bin2num. The tests share no state, so their order is free.
 */
#include "math/numbertexts.h"

#include "services/texts.h"

#include <gtest/gtest.h>

using namespace modMathConversion;

namespace {

TEST(NumberTexts, RomanNumeralsBothWays)
{
    EXPECT_EQ(num2roman(1994).text, "MCMXCIV");
    EXPECT_EQ(num2roman(3999).text, "MMMCMXCIX");
    EXPECT_EQ(num2roman(4).text, "IV");
    EXPECT_EQ(num2roman(1).text, "I");
    EXPECT_EQ(num2roman(2888).text, "MMDCCCLXXXVIII");
    EXPECT_TRUE(num2roman(1994).errorText.isEmpty());
    for (int n : {0, 4000, -5}) {
        const TextResult r = num2roman(n);
        EXPECT_TRUE(r.text.isEmpty()) << n;
        EXPECT_EQ(r.errorText, QStringLiteral("Wert außerhalb des Bereichs 1 bis 3999")) << n;
    }

    // These values fit subtracting a symbol whose right neighbour is larger: IIX is 1 - 1 + 10 =
    // 10, IXC is -1 - 10 + 100 = 89. Reading accepts forms that num2roman does not write.
    struct {
        const char* text;
        int value;
    } readable[] = {{"mcmxciv", 1994}, {"IIX", 10}, {"IX", 9}, {"XIV", 14},
                    {"IXC", 89},      {"VX", 5},   {"MMMM", 4000}};
    for (const auto& c : readable) {
        const NumberResult r = roman2num(QString::fromLatin1(c.text));
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_TRUE(r.errorText.isEmpty()) << c.text;
    }
    for (const char* bad : {"XA", "X I", "", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"}) {
        const NumberResult r = roman2num(QString::fromLatin1(bad));
        EXPECT_EQ(r.value, 0) << bad;
        EXPECT_EQ(r.errorText, QStringLiteral("Römische Zahl enthält ungültige Zeichen")) << bad;
    }
}

TEST(NumberTexts, BinaryTextToNumber)
{
    // bin2num trims its argument in place, so the text is compared after the call too. A digit 2
    // is not refused: 12 gives 4, as 1 * 2 + 2.
    struct {
        const char* text;
        int value;
        const char* trimmed;
    } cases[] = {{" 101 ", 5, "101"}, {"-101", -5, "-101"}, {"12", 4, "12"},
                 {"abc", 0, "abc"},   {"", 0, ""},         {"1e3", -1, "1e3"}};
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(bin2num(text), c.value) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.trimmed)) << c.text;
    }
    QString tooLong(40, QLatin1Char('1'));
    EXPECT_EQ(bin2num(tooLong), -1);
}

TEST(NumberTexts, NumberToBinaryText)
{
    // Rounding comes first, halves to even: 5.7 gives 6, 2.5 gives 2. Zero gives no digits and no
    // error.
    struct {
        double x;
        QString text;
    } cases[] = {{5, "101"},  {-5, "-101"}, {4, "100"}, {5.7, "110"}, {1, "1"},
                 {0, ""},     {2.5, "10"},  {1073741824.0, "1" + QString(30, QLatin1Char('0'))}};
    for (const auto& c : cases) {
        const TextResult r = num2bin(c.x);
        EXPECT_EQ(r.text, c.text) << c.x;
        EXPECT_TRUE(r.errorText.isEmpty()) << c.x;
    }
    // One above 2^30, the largest value accepted in the table.
    const TextResult tooBig = num2bin(1073741825.0);
    EXPECT_TRUE(tooBig.text.isEmpty());
    EXPECT_EQ(tooBig.errorText,
              ComBas::resText(3960) + ComBas::resText(3961, QStringLiteral("1073741825")));
    // The comparison above would also hold if both resource texts were empty.
    EXPECT_FALSE(tooBig.errorText.isEmpty());
}

TEST(NumberTexts, ColourParts)
{
    // Red is the lowest byte, 0x40 = 64, and blue the third, 0xFF = 255; the top byte 0x7A must
    // not matter.
    for (std::int32_t colour : {0xFF8040, std::int32_t(0x7AFF8040)}) {
        const RGBParts p = splitRGB(colour);
        EXPECT_EQ(p.red, 64);
        EXPECT_EQ(p.green, 128);
        EXPECT_EQ(p.blue, 255);
    }
}

}  // namespace
