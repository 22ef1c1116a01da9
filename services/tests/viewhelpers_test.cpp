#include "services/viewhelpers.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 units wide.
double tenPerChar(const QString& text)
{
    return 10.0 * text.size();
}

TEST(FitText, KeepsFittingTextsAndShortensOthers)
{
    EXPECT_EQ(ComBas::fitText("abcde", 50, tenPerChar), "abcde");
    EXPECT_EQ(ComBas::fitText("", 0, tenPerChar), "");
    // Twice as wide as the limit: a head and "...", no wider than the limit.
    const QString fitted = ComBas::fitText("abcdefghij", 50, tenPerChar);
    EXPECT_EQ(fitted, "a...");
    EXPECT_LE(tenPerChar(fitted), 50);
    EXPECT_EQ(ComBas::fitText("abcdefghijklmnopqrst", 100, tenPerChar), "abcdef...");
}

TEST(KeepGridRowVisible, ScrollsOnlyWhenTheRowNearsTheBottom)
{
    // 10 rows of 20 below a header of 20 in a grid of 120: five rows show.
    ComBas::GridView grid{10, 1, 120.0, 20.0, 20.0, 0, 1, false};
    struct Case {
        int row;
        int gridTop;
        bool lastVisible;
        int topRow;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {5, 1, true, 1, 2},             // near the bottom with the last row shown
        {5, 1, false, 1, std::nullopt}, // last row hidden and topRow not inside
        {5, 1, false, 4, 4},            // topRow strictly inside the scrollable rows
        {3, 1, true, 9, std::nullopt},  // topRow is the last row
        {4, 1, true, 1, std::nullopt},  // not yet near the bottom
    };
    for (const Case& c : cases) {
        grid.row = c.row;
        grid.topRow = c.gridTop;
        grid.lastRowVisible = c.lastVisible;
        EXPECT_EQ(ComBas::keepGridRowVisible(grid, c.topRow), c.expected) << c.row << " " << c.topRow;
    }
    grid.rows = 1;
    EXPECT_EQ(ComBas::keepGridRowVisible(grid, 1), std::nullopt);
}

TEST(KeepGridRowVisible, ZeroRowHeightSkipsTheScrollStep)
{
    const ComBas::GridView grid{10, 1, 120.0, 20.0, 0.0, 9, 1, true};
    EXPECT_EQ(ComBas::keepGridRowVisible(grid, 3), 3);
}

} // namespace
