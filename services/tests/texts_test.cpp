/*
 * Checks the filling of placeholders, the lookup of numbered texts in both languages and the RTF
 * frame. The tests that load table texts depend on the global langOffset, so they share a fixture
 * that puts it back; the others call fillText or rtfFrame directly, whose results don't depend on
 * the language.
 */
#include "services/texts.h"

#include <gtest/gtest.h>

namespace {

using ComBas::fillText;

class LanguageTest : public ::testing::Test {
protected:
    // Runs after a failed check too, so an offset of 3000 left by one test can't shift the text
    // numbers of the next.
    void TearDown() override { ComBas::langOffset = 0; }
};

TEST(FillText, FillsPlaceholdersByPosition)
{
    struct Case {
        QString text;
        QStringList values;
        QString expected;
    };
    // Blanks count only for the decision to skip a value: " x " goes in whole, so its blanks add
    // to those around the placeholder.
    const Case cases[] = {
        {"a %1#&! b %2#&! c", {"x", "y"}, "a x b y c"},
        {"%1#&!-%1#&!", {"x"}, "x-x"},
        {"a %1#&! b %2#&!", {"x"}, "a x b %2#&!"},
        {"a %1#&! b", {"   "}, "a %1#&! b"},
        {"a %1#&! b", {""}, "a %1#&! b"},
        {"a %1#&! b", {" x "}, "a  x  b"},
        // "#&!" keeps the first placeholder from eating the tenth.
        {"%1#&!/%10#&!", {"a", "", "", "", "", "", "", "", "", "j"}, "a/j"},
        // Earlier values are filled first, so a later one can fill what they brought in.
        {"%1#&!", {"<%2#&!>", "y"}, "<y>"},
        {"no placeholder", {"x"}, "no placeholder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillText(c.text, c.values), c.expected) << c.text.toStdString();
}

TEST(FillText, EndsSuperscriptWithNoSuperSub)
{
    // \super2 stays because only \super0 is sought, and \SUPER0 matches because the search ignores
    // case.
    EXPECT_EQ(fillText("x\\super2\\super0 y \\SUPER0", {}), "x\\super2\\nosupersub y \\nosupersub");
}

TEST_F(LanguageTest, LoadsTheTextOfTheChosenLanguage)
{
    EXPECT_EQ(ComBas::resText(3900), "Fehler");
    ComBas::langOffset = 3000;
    EXPECT_EQ(ComBas::resText(3900), "Error");
}

TEST_F(LanguageTest, MissingNumbersGiveEmptyTexts)
{
    // 3146 (an advert beyond the English table's count) has a German text only.
    ComBas::langOffset = 3000;
    // Looks up number 3147 + 3000 = 6147.
    EXPECT_EQ(ComBas::resText(3146 + 1), "");
    ComBas::langOffset = 0;
    EXPECT_NE(ComBas::resText(3146 + 1), "");
    EXPECT_EQ(ComBas::resText(999), "");
    EXPECT_EQ(ComBas::resText(7000), "");
}

TEST_F(LanguageTest, FillsTheValuesOfATableText)
{
    ComBas::langOffset = 3000;
    EXPECT_EQ(ComBas::resText(3460, QString("zv_Help.pdf")),
              "Help is not available: the file zv_Help.pdf is missing from the program folder.");
    // The surplus value "b" finds no %2#&! and leaves no trace.
    EXPECT_EQ(ComBas::resText(3460, QStringList{"a", "b"}),
              "Help is not available: the file a is missing from the program folder.");
}

TEST(RtfFrame, HeadAndTailFrameAFragment)
{
    const QString head = ComBas::rtfFrame(true);
    const QString tail = ComBas::rtfFrame(false);
    EXPECT_TRUE(head.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0"));
    EXPECT_TRUE(head.contains("{\\f6\\fswiss Arial Narrow;}}{\\colortbl ;\\red0\\green0\\blue255;"));
    EXPECT_TRUE(head.endsWith("\\viewkind4\\deflang1031\\pard\\plain\\tx142\\tx300\\tx450\\tx600"
                              "\\f2\\fs18 "));
    EXPECT_EQ(tail, " \\par }");

    // Thirteen colours after the automatic one; the tenth is 192, 64, 0.
    const int tableStart = head.indexOf("{\\colortbl ;") + 12;
    // The 12 characters skipped are "{\colortbl ;", which leaves the empty automatic entry out of
    // the slice; SkipEmptyParts drops the empty piece after the last semicolon.
    const QStringList colours =
        head.mid(tableStart, head.indexOf('}', tableStart) - tableStart).split(';', Qt::SkipEmptyParts);
    ASSERT_EQ(colours.size(), 13);
    EXPECT_EQ(colours[9], "\\red192\\green64\\blue0");
    EXPECT_EQ(colours[12], "\\red255\\green255\\blue255");
}

} // namespace
