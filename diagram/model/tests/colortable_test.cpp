/*
 * Checks how a colour table text becomes a list of stops, and how those stops become a gradient of
 * packed colours. The fixture's choose() hands a text, a count and a range to chooseColorTable,
 * and the tests then read the outcome from colorTables(), which takes no argument and so is shared
 * between them. Formula parts go through a ChooseColorTable line of the driver instead. One test
 * builds gradients in a local state and leaves the shared one alone. Stop colours hold red in the
 * low byte, while gradient entries hold it above green and blue.
 */
#include "diagram/model/colortable.h"

#include "engine/evalstate.h"
#include "services/texts.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

using modPlot::ColorStop;
using modPlot::ColorTable;
using modPlot::colorTables;

// Packs an opaque gradient entry. The byte order is the reverse of a stop's: red is 255 as a stop
// colour but 0xFFFF0000 here, so the two can't be compared directly.
quint32 argb(int r, int g, int b)
{
    return 0xFF000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

class ColorTables : public DriverHome {
protected:
    void TearDown() override
    {
        // The chosen table outlives the fixture, so the start-up choice is made again here;
        // without it the next test would begin with this test's table.
        choose("1", 1000, "0");
        DriverHome::TearDown();
    }
    // ChooseColorTable straight, without formula parts; returns the clamped count.
    qint32 choose(const QString& table, qint32 count, const QString& range)
    {
        // Clearing first ties any text found afterwards to this call. The by-value count is
        // changed by chooseColorTable, which is how the clamped figure reaches the caller.
        driver.state().evalErrorText.clear();
        modPlot::chooseColorTable(driver.state(), table, count, range, nullptr);
        return count;
    }
    std::vector<double> values() const
    {
        std::vector<double> v;
        for (const ColorStop& s : colorTables().table.stops)
            v.push_back(s.value);
        return v;
    }

    EvalDriver driver{{"en", "rad", "point", ""}};
};

TEST_F(ColorTables, TheStartUpTableHasSixSegmentsOf166Entries)
{
    EXPECT_EQ(choose("1", 1000, "0"), 1000);
    const modPlot::ColorTableState& s = colorTables();
    EXPECT_EQ(s.table.name, "Standard");
    EXPECT_TRUE(s.rangeAuto);
    EXPECT_EQ(s.gradient.size(), 1111u); // indexes 0..1110
    // Six segments of 166 entries fill indexes 0 to 6 * 166 - 1 = 995; the vector is longer, and
    // the entry after the last used one is 0.
    EXPECT_EQ(s.gradientLast, 995);
    EXPECT_EQ(s.gradient[0], argb(0, 0, 111));
    EXPECT_EQ(s.gradient[166], argb(0, 0, 255));    // each segment starts on its stop
    EXPECT_EQ(s.gradient[5 * 166], argb(255, 0, 0));
    // Blue has gone 165 of 166 steps from 0 to 255 here: 255 * 165 / 166 = 253.5, stored as 253.
    EXPECT_EQ(s.gradient[995], argb(255, 0, 253));  // one step short of magenta
    EXPECT_EQ(s.gradient[996], 0u);
}

TEST_F(ColorTables, WordsCountsAndRanges)
{
    struct Case {
        const char* table;
        qint32 count;
        const char* range;
        qint32 clamped;
        const char* name;
        std::vector<double> values;
        bool automatic;
    };
    // A count of 5000 drops to 1000, while 0 and 1 become 10 and 2 is kept. A range rescales the
    // stops: on -6:0 the stop at 20 of 0 to 60 lands on -6 + 6 * 20 / 60 = -4. A range without
    // width only moves the first stop.
    const Case cases[] = {
        {"rainbow", 1000, "0", 1000, "Standard", {0, 10, 20, 30, 40, 50, 60}, true},
        {"copper", 2, "0", 2, "", {0, 1}, true},
        {"GRAY", 1, "", 10, "", {0, 1}, true},
        {"1", 5000, "0", 1000, "Standard", {0, 10, 20, 30, 40, 50, 60}, true},
        {"1", 0, "-6:0", 10, "Standard", {-6, -5, -4, -3, -2, -1, 0}, false},
        {"1", 10, "5:5", 10, "Standard", {5, 15, 25, 35, 45, 55, 65}, false}, // keeps its width
        {"255|3:", 10, "", 10, "Standard", {0, 10, 20, 30, 40, 50, 60}, true}, // one stop
        {" : :", 10, "", 10, "Standard", {0, 10, 20, 30, 40, 50, 60}, true}, // blank stops
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose(c.table, c.count, c.range), c.clamped) << c.table;
        EXPECT_EQ(colorTables().count, c.clamped) << c.table;
        EXPECT_EQ(colorTables().table.name, c.name) << c.table;
        EXPECT_EQ(values(), c.values) << c.table << " " << c.range;
        EXPECT_EQ(colorTables().rangeAuto, c.automatic) << c.table;
    }
    choose("copper", 2, "0");
    EXPECT_EQ(colorTables().gradientLast, 0); // one entry, black
    EXPECT_EQ(colorTables().gradient[0], argb(0, 0, 0));
    EXPECT_EQ(colorTables().table.stops[1].color, 33023);
}

TEST_F(ColorTables, DefinitionsFillMissingPartsAndRepairFallingValues)
{
    // Colons part the stops and bars part colour, value and transparency. A missing colour comes
    // out as red (255), a missing value as one more than the stop before.
    choose("|0:|:16711680", 10, "0"); // red at 0, red at 1, blue at 2
    ASSERT_EQ(colorTables().table.stops.size(), 3u);
    EXPECT_EQ(values(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(colorTables().table.stops[1].color, 255);
    EXPECT_EQ(colorTables().table.stops[2].color, 16711680);
    EXPECT_EQ(colorTables().table.stops[2].transparency, 1);
    EXPECT_TRUE(driver.state().evalErrorText.isEmpty());

    // The 3 falls below the 5 before it, so it's replaced by 5 + 1 = 6 and the message is set, yet
    // the table is still taken.
    choose("255|5:65280|3", 10, "0");
    EXPECT_EQ(values(), (std::vector<double>{5, 6}));
    EXPECT_EQ(driver.state().evalErrorText, ComBas::resText(3326)); // values increase strictly

    // Formula parts, through the built-in; transparency 1 still gives an opaque stop 0.
    EXPECT_EQ(driver.evaluateLine("ChooseColorTable(rgb(0;0;1)|2*1:255|2^2|0.5; 10)"), "-");
    EXPECT_EQ(values(), (std::vector<double>{2, 4}));
    EXPECT_EQ(colorTables().table.stops[0].color, 16711680);
    EXPECT_EQ(colorTables().gradient[0], argb(0, 0, 255));
    // Index 8 is 8 of 9 steps from alpha 255 to 128: 255 - 127 * 8 / 9 = 142.1.
    EXPECT_EQ(qAlpha(colorTables().gradient[8]), 142); // on its way to alpha 128
    EXPECT_TRUE(driver.evaluateLine("ChooseColorTable(255|5:65280|3)").contains("monotonic"));
    EXPECT_TRUE(driver.evaluateLine("ChooseColorTable(1|nothere:2)").startsWith("! "));
}

TEST_F(ColorTables, EmptySegmentsLeaveNoGap)
{
    // Each stop is given as colour, value, transparency; a transparency of 0 also yields opaque
    // entries here.
    ColorTable t;
    t.stops = {{0, 0, 0}, {255, 100, 0}, {65280, 100.5, 0}, {16711680, 200, 0}};
    modPlot::ColorTableState s;
    ASSERT_TRUE(modPlot::buildColorGradient(s, t, 10));
    // The two wide segments get 4 entries each, indexes 0 to 3 and 4 to 7, and the one from 100 to
    // 100.5 gets none, so green begins at index 4.
    EXPECT_EQ(s.gradientLast, 7);
    EXPECT_EQ(s.gradient[0], argb(0, 0, 0));
    EXPECT_EQ(s.gradient[4], argb(0, 255, 0)); // the next segment starts at its own stop
    EXPECT_EQ(s.gradient[8], 0u);

    // Bounds that single precision cannot tell apart are one segment over the gradient; bounds
    // without any width give none, and no huge one.
    t.stops = {{0, 1e10, 0}, {255, 1e10 + 1, 0}};
    // Neighbouring floats near 1e10 lie 1024 apart, so a width of 1 exists only in double
    // precision.
    EXPECT_TRUE(modPlot::buildColorGradient(s, t, 10));
    EXPECT_EQ(s.gradientLast, 8);
    t.stops = {{0, 1e10, 0}, {255, 1e10, 0}};
    EXPECT_FALSE(modPlot::buildColorGradient(s, t, 10));
    // The refused build leaves the 8 of the build before.
    EXPECT_EQ(s.gradientLast, 8);
}

} // namespace
