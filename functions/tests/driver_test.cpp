/*
 * Sends whole input lines through EvalDriver and compares the answer text, so parsing, evaluation
 * and number display are tested together. Results start with a space, failures with "! ". Each
 * driver gets its own language, angle mode and decimal sign.
 */
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"

#include <gtest/gtest.h>

namespace {

using ThroughTheDriver = DriverHome;

TEST_F(ThroughTheDriver, BuiltinFunctionsEvaluate)
{
    EvalDriver driver({"en", "rad", "point", ""});
    EXPECT_EQ(driver.evaluateLine("sin(pi/6)*2"), " 1");
    EXPECT_EQ(driver.evaluateLine("sqr(-4)"), " i*2");
    EXPECT_EQ(driver.evaluateLine("num2hex(255)"), " FF");
    // 1994 splits into 1000 + 900 + 90 + 4, that is M, CM, XC and IV, which covers three
    // subtractive pairs.
    EXPECT_EQ(driver.evaluateLine("num2roman(1994)"), " MCMXCIV");
    // The overflow value is followed by the line that says what it is.
    EXPECT_EQ(driver.evaluateLine("exp(1000)"),
              " 1E+250\\n' Overflow: the value reached the overflow value 1E+250 or was computed "
              "from it and is no result.");
    EXPECT_TRUE(driver.evaluateLine("num2roman(0)").startsWith("! "));

    const QString pole = driver.evaluateLine("gamma(0)");
    EXPECT_TRUE(pole.startsWith("! Error while calculating")) << pole.toStdString();
    EXPECT_TRUE(pole.contains("Division by zero")) << pole.toStdString();
    EXPECT_TRUE(pole.contains("GAMMA(0)")) << pole.toStdString();
    // The pole has to surface as a message; an infinity must not leak into the text in any letter
    // case.
    EXPECT_FALSE(pole.contains("inf", Qt::CaseInsensitive)) << pole.toStdString();

    EvalDriver degrees({"en", "deg", "point", ""});
    EXPECT_EQ(degrees.evaluateLine("cos(90)"), " 0");
    EXPECT_EQ(degrees.evaluateLine("atn(1)"), " 45");
}

} // namespace
