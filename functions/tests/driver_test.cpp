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
    EXPECT_EQ(driver.evaluateLine("num2roman(1994)"), " MCMXCIV");
    EXPECT_EQ(driver.evaluateLine("exp(1000)"), " 1E+250");
    EXPECT_TRUE(driver.evaluateLine("num2roman(0)").startsWith("! "));

    const QString pole = driver.evaluateLine("gamma(0)");
    EXPECT_TRUE(pole.startsWith("! Error while calculating")) << pole.toStdString();
    EXPECT_TRUE(pole.contains("Division by zero")) << pole.toStdString();
    EXPECT_TRUE(pole.contains("GAMMA(0)")) << pole.toStdString();
    EXPECT_FALSE(pole.contains("inf", Qt::CaseInsensitive)) << pole.toStdString();

    EvalDriver degrees({"en", "deg", "point", ""});
    EXPECT_EQ(degrees.evaluateLine("cos(90)"), " 0");
    EXPECT_EQ(degrees.evaluateLine("atn(1)"), " 45");
}

} // namespace
