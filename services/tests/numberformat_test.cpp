/*
 * Pins down the text that formatNumber and formatComplex give for a value, a pattern and the
 * display settings. Those settings and the system's decimal separator are shared by the whole
 * process, so the fixture resets them before and after its tests, and a test changes just what it
 * is about. Most expectations sit on both sides of a switching point between plain and exponent
 * form. The last fixture test runs a table of precomputed rows, and a final test covers the
 * separator setting itself.
 */
#include "services/numberformat.h"
#include "tests/data/mpmath/displayrows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class NumberFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComBas::numberDisplay() = {};
        // Set after the reset, because the assignment above replaces the whole settings object;
        // tests of the plain form turn it off again.
        ComBas::numberDisplay().autoExponent = true;
        ComBas::setSysDecimal(u'.');
    }
    void TearDown() override
    {
        ComBas::numberDisplay() = {};
        ComBas::setSysDecimal(u'.');
    }

    // Unlike expectAll, this passes on force and plain; both use the display settings as they
    // stand at the call.
    static QString fmt(double x, const QString& pattern = QStringLiteral("0.########"),
                       bool force = false, bool plain = false)
    {
        return ComBas::formatNumber(x, pattern, force, plain);
    }
};

struct Case {
    double x;
    const char* text;
};

void expectAll(std::initializer_list<Case> cases, const QString& pattern)
{
    for (const Case& c : cases)
        EXPECT_EQ(ComBas::formatNumber(c.x, pattern), QString::fromUtf8(c.text))
            << qPrintable(pattern) << " " << c.x;
}

} // namespace

TEST_F(NumberFormatTest, DefaultPatternSwitchesToExponentForm)
{
    // The switch lies between seven and eight digits before the point, and between 0.00001 and
    // 0.000001 below one. 999999999.6 is 9.999999996E+8, which rounds at eight decimals to 10, so
    // the mantissa must carry over to 1E+9.
    expectAll({{0, "0"},
               {0.5, "0.5"},
               {1234567, "1234567"},
               {12345678, "1.2345678E+7"},
               {0.00001, "0.00001"},
               {0.000001, "1E-6"},
               {-0.001, "-0.001"},
               {1E+20, "1E+20"},
               {-1.5e-300, "-1.5E-300"},
               {1.0 / 3, "0.33333333"},
               {999999999.6, "1E+9"}},
              QStringLiteral("0.########"));
    // The last argument receives the pattern really applied, here with the exponent part added.
    QString used;
    ComBas::formatNumber(12345678, u"0.########", false, false, &used);
    EXPECT_EQ(used, "0.########E+###");
    ComBas::formatNumber(0.5, u"0.########", false, false, &used);
    EXPECT_EQ(used, "0.########");
}

TEST_F(NumberFormatTest, FixedDecimalsKeepTheirZeros)
{
    // 0.001 would read 0.00 at two decimals, so it moves to exponent form, while 0.5 stays plain.
    expectAll({{0.001, "1.00E-3"}, {0.5, "0.50"}, {1234567, "1234567.00"}, {12345678, "1.23E+7"}},
              QStringLiteral("0.00"));
    // A pattern with its own exponent switches earlier: 12345 stays plain and 123456 does not. The
    // two zeros after E+ pad the exponent to "05".
    expectAll({{12345, "12345.00"}, {123456, "1.23E+05"}, {0.001, "1.00E-03"}, {0, "0.00"}},
              QStringLiteral("0.00E+00"));
    QString used;
    ComBas::formatNumber(12345, u"0.00E+00", false, false, &used);
    EXPECT_EQ(used, "0.00");
    ComBas::formatNumber(123456, u"0.00E+00", false, false, &used);
    EXPECT_EQ(used, "0.00E+00");
}

TEST_F(NumberFormatTest, PowerOfTenNotationUnlessForced)
{
    ComBas::numberDisplay().tenPowerNotation = true;
    EXPECT_EQ(fmt(12345678), "1.2345678·10^7");
    EXPECT_EQ(fmt(0.000001), "1·10^-6");
    // force keeps the E form even while tenPowerNotation is on.
    EXPECT_EQ(fmt(12345678, "0.########", true), "1.2345678E+7");
    EXPECT_EQ(fmt(0.000001, "0.########", true), "1E-6");
}

TEST_F(NumberFormatTest, DecimalCommaDoesNotMoveTheSwitch)
{
    // The values repeat those of the default pattern test, so a comma that shifted the switching
    // points would show up here.
    ComBas::numberDisplay().decimalMode = 1;
    EXPECT_EQ(fmt(0.5), "0,5");
    EXPECT_EQ(fmt(12345678), "1,2345678E+7");
    EXPECT_EQ(fmt(0.00001), "0,00001");
    EXPECT_EQ(fmt(1234567), "1234567");
    EXPECT_EQ(ComBas::numberDisplay().displayDecimal, u',');
    EXPECT_EQ(ComBas::numberDisplay().otherDecimal, u'.');
    ComBas::numberDisplay().decimalMode = 0;
    ComBas::setSysDecimal(u','); // the platform writes ",", the display wants "."
    EXPECT_EQ(fmt(0.5), "0.5");
    EXPECT_EQ(ComBas::numberDisplay().displayDecimal, u'.');
}

TEST_F(NumberFormatTest, PlainAndManualPaths)
{
    // plain wins over autoExponent, which is still on at this point.
    EXPECT_EQ(fmt(12345678, "0.########", false, true), "12345678");
    ComBas::numberDisplay().autoExponent = false;
    EXPECT_EQ(fmt(12345678), "12345678");
    EXPECT_EQ(fmt(0.000001), "0.000001");
    // Eight decimals cannot hold 1E-9, so with the automatic switch off the value reads as zero.
    EXPECT_EQ(fmt(0.000000001), "0");
    // force brings the exponent form back although autoExponent is off.
    EXPECT_EQ(fmt(12345678, "0.########", true), "1.2345678E+7");
}

TEST_F(NumberFormatTest, EmptyPatternGivesTheGeneralForm)
{
    EXPECT_EQ(fmt(0.5, ""), "0.5");
    EXPECT_EQ(fmt(1e20, "  "), "1E+20");
    // The general form stops at 15 significant digits.
    EXPECT_EQ(fmt(1.0 / 3, ""), "0.333333333333333");
    ComBas::numberDisplay().decimalMode = 1;
    EXPECT_EQ(fmt(0.5, ""), "0,5");
}

TEST_F(NumberFormatTest, OddPatternsNeverFail)
{
    for (const char* pattern : {"E+", "e-", "E", "abc", "#", "0.", ".0", "0.0.0", "0E+", "##E+##",
                                ".##E+00", "0,00", "0.0E+0E+0", "%"}) {
        // 1e300 and -5e-324, the smallest double in size, lie near the ends of the range, where
        // scaling by a power of ten can overflow or reach zero.
        for (const double x : {0.0, 1.0, -12345.678, 1e300, -5e-324, 0.5}) {
            const QString text = fmt(x, QString::fromLatin1(pattern));
            EXPECT_FALSE(text.contains(u"Inf") || text.contains(u"NaN")) << pattern << " " << x;
        }
    }
    EXPECT_EQ(fmt(5, "#"), "5");
    // The exponent part is dropped for 5, but its one fixed decimal stays.
    EXPECT_EQ(fmt(5, "0.0E+0"), "5.0");
}

TEST_F(NumberFormatTest, ComplexNumbers)
{
    const QString f = QStringLiteral("0.########");
    EXPECT_EQ(ComBas::formatComplex(3, -4, f), "3 - i·4");
    // A zero real part is left out, yet the sign keeps its blanks, so the text starts with one. A
    // zero imaginary part vanishes too, and if both are zero a single "0" remains.
    EXPECT_EQ(ComBas::formatComplex(0, 4, f), " + i·4");
    EXPECT_EQ(ComBas::formatComplex(0, -4, f), " - i·4");
    EXPECT_EQ(ComBas::formatComplex(0, 0, f), "0");
    EXPECT_EQ(ComBas::formatComplex(2.5, 0, f), "2.5");
    // Each part picks its own form: 1 stays plain beside 1E-7.
    EXPECT_EQ(ComBas::formatComplex(1, 1e-7, f), "1 + i·1E-7");
    ComBas::numberDisplay().decimalMode = 1;
    EXPECT_EQ(ComBas::formatComplex(1.5, 2.5, f), "1,5 + i·2,5");
}

// Every digit shown is the double itself rounded once to the places the pattern writes (at most
// 15 digits), never its 15 digits rounded again: beside ties at every length, both signs, the
// exponent forms, the ends of the range (tests/data/mpmath/display.inc, Python's exact decimals).
TEST_F(NumberFormatTest, EveryDigitIsTheDoubleRoundedOnce)
{
    const auto& rows = kDisplayRows;
    for (const auto& r : rows) {
        // Rows carry their own switch setting, which replaces the one from SetUp.
        ComBas::numberDisplay().autoExponent = r.autoExponent;
        EXPECT_EQ(fmt(r.x, QString::fromLatin1(r.pattern)).toStdString(), r.text)
            << r.pattern << " " << r.x;
    }
}

TEST(SysDecimal, ReducedToPointOrComma)
{
    ComBas::setSysDecimal(u',');
    EXPECT_EQ(ComBas::sysDecimal(), u',');
    EXPECT_EQ(ComBas::sysOtherDecimal(), u'.');
    // A separator that is neither point nor comma falls back to the point. This also leaves the
    // shared setting at the point, which matters as this test has no fixture to reset it.
    ComBas::setSysDecimal(QChar(0x066B)); // Arabic decimal separator
    EXPECT_EQ(ComBas::sysDecimal(), u'.');
    EXPECT_EQ(ComBas::sysOtherDecimal(), u',');
}
