/*
 * Sends worksheet lines through EvalDriver and compares the text that comes back for each. The
 * fixture gives a test its own program folder, and settings must be written there before a driver
 * is built, since the constructor reads them. Language and number display are globals outside the
 * driver, which is why the tests can check them directly and the fixture resets them.
 */
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include "engine/userconsts.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST_F(DriverHome, ReadsTheProgramFoldersSettingsAndConstants)
{
    // The expectations below show what the entries select: English texts (8), degrees (2), the
    // decimal comma (5) and two decimals (51). So 2 * 9.81 comes out as 19,62.
    ASSERT_TRUE(ComBas::writeSetting(8, "E"));
    ASSERT_TRUE(ComBas::writeSetting(2, "1"));
    ASSERT_TRUE(ComBas::writeSetting(5, "1"));
    ASSERT_TRUE(ComBas::writeSetting(51, "0.00"));
    UserConstants constants;
    constants.add({"g", "", 9.81, 0});
    ASSERT_TRUE(constants.save(UserConstants::defaultPath()));

    EvalDriver driver({});
    EXPECT_EQ(driver.evaluateLine("2*g"), " 19,62");
    EXPECT_DOUBLE_EQ(driver.state().angleFactor, 3.14159265358979 / 180);
    EXPECT_EQ(ComBas::langOffset, 3000);
    EXPECT_TRUE(driver.evaluateLine("1/0").startsWith("! Error while calculating"));
}

TEST_F(DriverHome, OddSettingsReadAsTheProgramReadsThem)
{
    // A decimal mode beyond 32 bits, which the start-up guards.
    for (const char* mode : {"99999999999", "1e999", "-5e12"}) {
        ASSERT_TRUE(ComBas::writeSetting(5, mode));
        EvalDriver driver({});
        // The mode falls back to 0, the decimal point, instead of some wrapped number.
        EXPECT_EQ(ComBas::numberDisplay().decimalMode, 0) << mode;
        EXPECT_EQ(driver.evaluateLine("1/4"), " 0.25") << mode;
    }
}

TEST_F(DriverHome, OptionsOverrideTheSettings)
{
    ASSERT_TRUE(ComBas::writeSetting(8, "E"));
    // The folder says English and the options say German; they are applied after the settings are
    // read, so the offset ends at 0 and not at 3000.
    EvalDriver driver({"de", "deg", "comma", "0.0"});
    EXPECT_EQ(driver.evaluateLine("2,25*2"), " 4,5");
    EXPECT_EQ(ComBas::langOffset, 0);
    EXPECT_DOUBLE_EQ(driver.state().angleFactor, 3.14159265358979 / 180);
    EXPECT_TRUE(driver.evaluateLine("1/0").startsWith("! Fehler beim Berechnen"));
}

TEST_F(DriverHome, OneOutputLineForEveryKindOfOutcome)
{
    EvalDriver driver({"en", {}, {}, {}});
    EXPECT_EQ(driver.evaluateLine("2^0.5"), " 1.41421356");
    // Blanks produce neither a result nor a message, which leaves "-".
    EXPECT_EQ(driver.evaluateLine("   "), "-");
    // The two minus signs cancel, so 3 + 2 remains.
    EXPECT_EQ(driver.evaluateLine("3+-+-2"), " 5");
    EXPECT_EQ(driver.evaluateLine("2>1"), " True");
    // The message is the plain text of what the evaluation would show.
    const QString failed = driver.evaluateLine("(1+2");
    EXPECT_TRUE(failed.startsWith("! ")) << failed.toStdString();
    // A line break here would split one answer over two lines of zv-eval's output.
    EXPECT_FALSE(failed.contains('\n'));
    EXPECT_FALSE(failed.contains("\\par"));
}

TEST(DriverOptions, RejectsUnknownValues)
{
    EXPECT_TRUE(checkOptions({"en", "deg", "point", "0.00"}).isEmpty());
    // Empty values count as not given and pass.
    EXPECT_TRUE(checkOptions({}).isEmpty());
    EXPECT_EQ(checkOptions({"fr", {}, {}, {}}), "--lang takes de|en, not \"fr\"");
    EXPECT_FALSE(checkOptions({{}, "grad", {}, {}}).isEmpty());
    EXPECT_FALSE(checkOptions({{}, {}, "dot", {}}).isEmpty());
}

// Lines of kilobytes, typed key by key: each is computed as typed, a fault at its end is placed
// in its last column, and the driver answers them as the window does (a benchmark times them).
TEST_F(DriverHome, LongLinesAreComputedAsTyped)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QString sum = "1";
    // 1 and 4999 times "+1" make 5000. The line has 9999 characters, more than the 1000 the driver
    // types, so it arrives by pasting.
    for (int k = 1; k < 5000; ++k)
        sum += "+1";
    EXPECT_EQ(driver.evaluateLine(sum), " 5000");
    const QString name(5000, u'a');
    EXPECT_EQ(driver.evaluateLine(name + ":=7"), " 7");
    EXPECT_EQ(driver.evaluateLine(name + "*2"), " 14");

    double nested = 1.0; // the reference: sin applied 1500 times
    for (int k = 0; k < 1500; ++k)
        nested = std::sin(nested);
    const QString line = QString("sin(").repeated(1500) + "1" + QString(")").repeated(1500);
    // The answer is displayed text with rounded digits, hence a tolerance instead of equality.
    EXPECT_NEAR(driver.evaluateLine(line).toDouble(), nested, 1e-8);

    const QString open = sum + "+";
    const QString refused = driver.evaluateLine(open);
    // Columns count from 1: the plus appended to 9999 characters stands in column 10000.
    EXPECT_TRUE(refused.contains(QString("column %1:").arg(open.size()))) << refused.left(300).toStdString();
    // A refused line must not disturb the next one.
    EXPECT_EQ(driver.evaluateLine("2+3"), " 5");
}

} // namespace
