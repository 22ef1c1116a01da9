#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include "engine/userconsts.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"

#include <gtest/gtest.h>

namespace {

TEST_F(DriverHome, ReadsTheProgramFoldersSettingsAndConstants)
{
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
        EXPECT_EQ(ComBas::numberDisplay().decimalMode, 0) << mode;
        EXPECT_EQ(driver.evaluateLine("1/4"), " 0.25") << mode;
    }
}

TEST_F(DriverHome, OptionsOverrideTheSettings)
{
    ASSERT_TRUE(ComBas::writeSetting(8, "E"));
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
    EXPECT_EQ(driver.evaluateLine("   "), "-");
    EXPECT_EQ(driver.evaluateLine("3+-+-2"), " 5");
    EXPECT_EQ(driver.evaluateLine("2>1"), " True");
    // The message is the plain text of what the evaluation would show.
    const QString failed = driver.evaluateLine("(1+2");
    EXPECT_TRUE(failed.startsWith("! ")) << failed.toStdString();
    EXPECT_FALSE(failed.contains('\n'));
    EXPECT_FALSE(failed.contains("\\par"));
}

TEST(DriverOptions, RejectsUnknownValues)
{
    EXPECT_TRUE(checkOptions({"en", "deg", "point", "0.00"}).isEmpty());
    EXPECT_TRUE(checkOptions({}).isEmpty());
    EXPECT_EQ(checkOptions({"fr", {}, {}, {}}), "--lang takes de|en, not \"fr\"");
    EXPECT_FALSE(checkOptions({{}, "grad", {}, {}}).isEmpty());
    EXPECT_FALSE(checkOptions({{}, {}, "dot", {}}).isEmpty());
}

}  // namespace
