/*
 * Checks the page preview arithmetic: fitting a page and a diagram, dragging and limiting margins,
 * and turning user-typed sizes into numbers. The tests call free functions of pagemodel with
 * literal values, so no window or printer is needed. A PixelRect here mostly holds four margins,
 * each measured inward from its own page edge, so a larger right or bottom value means a smaller
 * printed area.
 */
#include "printpreview/pagemodel.h"

#include "platform/core/runtime.h"

#include "tests/support/qstringprinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PixelRect; failed comparisons then show the four values.
static void PrintTo(const PixelRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

using namespace pagemodel;

TEST(PageModel, OrientationEntryAndPaper)
{
    // Surrounding blanks and letter case don't matter; empty or other text counts as not upright.
    EXPECT_TRUE(uprightPage(u" l "_qs));
    EXPECT_TRUE(uprightPage(u"L"_qs));
    EXPECT_FALSE(uprightPage(QString()));
    EXPECT_FALSE(uprightPage(u"X"_qs));
    EXPECT_FLOAT_EQ(paperRatio(true), float(29.7 / 21));
    EXPECT_FLOAT_EQ(paperRatio(false), float(21 / 29.7));
    // Ratios are height over width: 600 / 800 = 0.75. A zero or empty side yields no value.
    EXPECT_FLOAT_EQ(*pictureRatio(u"800"_qs, u"600"_qs), 0.75f);
    EXPECT_FALSE(pictureRatio(u"0"_qs, u"600"_qs));
    EXPECT_FALSE(pictureRatio(u"800"_qs, QString()));
}

TEST(PageModel, KeepAspectFitShrinksOneMargin)
{
    const QSize page(400, 566), wide(566, 400), diagram(600, 400);
    const PixelRect upright = fitMargins({}, page, paperRatio(true), diagram);
    EXPECT_EQ(upright.left, 0);
    EXPECT_EQ(upright.top, 0);
    EXPECT_EQ(upright.right, 0);
    // At the full width of 400 the diagram is 400 * 400 / 600 = 267 high, which leaves about 299
    // of 566 as bottom margin.
    EXPECT_NEAR(upright.bottom / 566.0, 0.53, 0.01);
    const PixelRect landscape = fitMargins({}, wide, paperRatio(false), diagram);
    EXPECT_NEAR(landscape.bottom / 400.0, 0.057, 0.003);
    // A diagram higher than the paper shrinks the width instead.
    const PixelRect tall = fitMargins({}, wide, paperRatio(false), QSize(400, 600));
    EXPECT_GT(tall.right, 0);
    EXPECT_EQ(tall.bottom, 0);
    // An empty diagram has no proportion to keep, so the margins come back unchanged.
    EXPECT_EQ(fitMargins({1, 2, 3, 4}, page, paperRatio(true), QSize()), (PixelRect{1, 2, 3, 4}));
}

TEST(PageModel, PageFitsTheBackground)
{
    // The gap of 5 leaves a width of 390, the height is 390 * 21 / 29.7 = 276, and the rest is
    // split evenly: (300 - 276) / 2 = 12.
    EXPECT_EQ(fitPage({400, 300}, paperRatio(false), 5), QRect(5, 12, 390, 276));
    EXPECT_EQ(fitPage({400, 300}, paperRatio(true), 5), QRect(98, 5, 205, 290));
    EXPECT_EQ(fitPage({400, 300}, 0, 5), QRect());
}

TEST(PageModel, ScaleAndFrame)
{
    const PixelRect m{10, 20, 30, 40};
    // With true the margins come off first, (300 - 10 - 30) / 520 = 0.5; with false the given size
    // is already the drawing area.
    EXPECT_DOUBLE_EQ(drawingScale(true, {300, 200}, {520, 280}, m), 0.5);
    EXPECT_DOUBLE_EQ(drawingScale(false, {260, 140}, {520, 280}, m), 0.5);
    EXPECT_DOUBLE_EQ(drawingScale(true, {300, 200}, {}, m), 0);
    // The frame starts 5 outside the margins, x = 5 + 10 - 5, and its size is the 260 x 140 area
    // plus 12 each way.
    EXPECT_EQ(frameGeometry({5, 30}, {300, 200}, m, 5), QRect(10, 45, 272, 152));
    EXPECT_TRUE(contains(m, {300, 200}, {11, 21}));
    // Points exactly on a margin line are outside: x = 10 on the left, x = 300 - 30 = 270 on the
    // right.
    EXPECT_FALSE(contains(m, {300, 200}, {10, 21}));
    EXPECT_FALSE(contains(m, {300, 200}, {270, 100}));
}

TEST(PageModel, GripsMoveMarginsButNeverBelowZeroOrPastEachOther)
{
    const QSize page(300, 200);
    const PixelRect m{10, 20, 30, 40};
    struct Case {
        int grip;
        double dx, dy;
        PixelRect expected;
    };
    // Moving right or down raises left and top but lowers right and bottom. The dragged side stops
    // at 0 or where the minimum area remains, e.g. left at 300 - 30 - 40 = 230.
    const Case cases[] = {
        {2, -50, 7, {0, 20, 30, 40}},     // left edge beyond the page
        {8, 3, -100, {10, 0, 30, 40}},    // top edge above the page
        {4, 0, 100, {10, 20, 30, 0}},     // bottom edge below the page
        {5, 5, 6, {10, 20, 25, 34}},      // corner: bottom and right together
        {6, -4, 9, {10, 20, 34, 40}},     // right edge only
        {1, 2.5, 3.5, {12, 24, 30, 40}},  // halves to even
        {6, -1000, 0, {10, 20, 250, 40}}, // the area keeps 40 pixels of width
        {8, 0, 1000, {10, 120, 30, 40}},  // and 40 of height
        {1, 1000, 1000, {230, 120, 30, 40}}, // top-left past bottom-right: a usable frame
        {5, -1000, -1000, {10, 20, 250, 140}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragGrip(m, page, c.grip, c.dx, c.dy), c.expected) << "grip " << c.grip;
    // Margins that already leave too little (a smaller page) give way at the next move.
    EXPECT_EQ(dragGrip({200, 20, 90, 40}, page, 2, 5, 0), (PixelRect{170, 20, 90, 40}));
}

TEST(PageModel, MarginsAlwaysLeaveAUsableArea)
{
    // The minimum is a tenth of the side, raised to 40 but capped at the side itself, so tiny
    // pages still have a solution.
    EXPECT_EQ(minimumSide(300), 40);
    EXPECT_EQ(minimumSide(1000), 100);
    EXPECT_EQ(minimumSide(25), 25);
    EXPECT_EQ(minimumSide(0), 0);
    const QSize page(300, 200);
    constexpr qint32 huge = std::numeric_limits<qint32>::max();
    struct Case {
        PixelRect margins, expected;
    };
    // Oversized pairs shrink in proportion to the 260 x 160 available: 300 and 300 become 130
    // each. Adding two huge values would overflow 32 bits, so the sum needs a wider type.
    const Case cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}},           // usable as it is
        {{-5, -1, 30, 40}, {0, 0, 30, 40}},             // below 0
        {{300, 20, 300, 40}, {130, 20, 130, 40}},       // past each other: shrunk alike
        {{260, 0, 0, 200}, {260, 0, 0, 160}},           // exactly usable; one side over
        {{huge, huge, huge, huge}, {130, 80, 130, 80}}, // a damaged setting
        {{huge, 0, 1, 0}, {259, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const PixelRect u = usableMargins(c.margins, page);
        EXPECT_EQ(u, c.expected);
        EXPECT_GE(page.width() - u.left - u.right, minimumSide(page.width()));
        EXPECT_GE(page.height() - u.top - u.bottom, minimumSide(page.height()));
    }
}

TEST(PageModel, RectangleDragKeepsSizeAndStaysOnThePage)
{
    const PixelRect m{10, 20, 30, 40};
    // The size stays constant because opposite margins change by opposite amounts. A move that
    // would make a margin negative is dropped whole on that axis, not clamped.
    EXPECT_EQ(dragRect(m, 5, -5), (PixelRect{15, 15, 25, 45}));
    // Against the left edge: no sideways move, the vertical one still happens.
    EXPECT_EQ(dragRect(m, -11, 3), (PixelRect{10, 23, 30, 37}));
    EXPECT_EQ(dragRect(m, 0, 41), m);
}

TEST(PageModel, TurningThePageTwiceGivesTheMarginsBack)
{
    const PixelRect m{1, 2, 3, 4};
    EXPECT_EQ(turnPage(m), (PixelRect{2, 1, 4, 3}));
    EXPECT_EQ(turnPage(turnPage(m)), m);
}

TEST(PageModel, MarginsScaleToThePrinterPage)
{
    // Each axis has its own factor: 3000 / 300 = 10 for left and right, 2000 / 400 = 5 for top and
    // bottom.
    EXPECT_EQ(scaleMargins({10, 20, 30, 40}, QSizeF(3000, 2000), QSize(300, 400)),
              (PixelRect{100, 100, 300, 200}));
}

TEST(PageModel, ApplyLimitsThePictureSize)
{
    // The sizes are texts, and the expected fractions use a decimal point.
    rt::setLocale(QLocale::c());
    struct Case {
        QString w, h, expectedW, expectedH;
    };
    // The limits are 3000 wide and 2500 high, with the proportion kept: 4000 x 4000 must satisfy
    // the tighter height. If one side isn't a number, both texts stay as typed.
    const Case cases[] = {
        {u"6000"_qs, u"4000"_qs, u"3000"_qs, u"2000"_qs},
        {u"4000"_qs, u"4000"_qs, u"2500"_qs, u"2500"_qs},
        {u"1000"_qs, u"5000"_qs, u"500"_qs, u"2500"_qs},
        {u"3001"_qs, u"1000"_qs, u"3000"_qs, u"999.666777740753"_qs},
        {u"800"_qs, u"600"_qs, u"800"_qs, u"600"_qs},
        {u"x"_qs, u"6000"_qs, u"x"_qs, u"6000"_qs},
    };
    for (const Case& c : cases) {
        const PictureSize limited = limitPictureSize({c.w, c.h});
        EXPECT_EQ(limited.width, c.expectedW);
        EXPECT_EQ(limited.height, c.expectedH);
    }
    // Fractions survive in the text and are rounded only here, for the pixel size.
    EXPECT_EQ(*exportSize({u"3000"_qs, u"999.666777740753"_qs}), QSize(3000, 1000));
    EXPECT_FALSE(exportSize({u""_qs, u"1"_qs}));
}

TEST(PageModel, QualitySliderPercent)
{
    // Positions 21 to 130 map linearly to percent: (100 - 21) * 100 / 109 gives 72. The label
    // starts with a space.
    const std::pair<int, QString> cases[] = {{21, u" 0%"_qs}, {100, u" 72%"_qs}, {130, u" 100%"_qs}};
    for (const auto& [position, label] : cases)
        EXPECT_EQ(qualityLabel(position), label);
    EXPECT_EQ(qualityPercent(21), 0);
    EXPECT_EQ(qualityPercent(100), 72);
    EXPECT_EQ(qualityPercent(130), 100);
}

TEST(PageModel, AspectPartnerKeepsTheDiagramsProportion)
{
    const QSize diagram(600, 400);
    // True means the text is a width, giving 450 * 400 / 600 = 300; false means it is a height.
    EXPECT_EQ(aspectPartner(u"450"_qs, true, diagram), u"300"_qs);
    EXPECT_EQ(aspectPartner(u"301"_qs, false, diagram), u"452"_qs); // 451.5 to even
    EXPECT_FALSE(aspectPartner(u"99999999999"_qs, true, diagram));
    EXPECT_FALSE(aspectPartner(u"12a"_qs, true, diagram));
    EXPECT_FALSE(aspectPartner(u"450"_qs, true, QSize()));
}
