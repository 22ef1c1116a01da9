/*
 * Checks the pure layout calculation of the keypad: from ticked groups, a text measuring function
 * and an area width it yields keys with place, caption, inserted text, action and hint, plus the
 * height of the area. No window is needed, as the tests pass their own text widths and compare
 * twips directly. Most start from allGroups, change one input and look a key up by caption or by
 * its place in the list, which follows the order of the groups.
 */
#include "toolwindows/keypadlayout.h"

#include "services/texts.h"
#include "worksheet/keywords.h"

#include <gtest/gtest.h>

namespace {

using keypad::Key;
using keypad::KeyAction;
using keypad::keyWidth;

// Every group ticked, an 8-twips-per-character font and a wide key area.
keypad::LayoutInput allGroups(double areaWidth = 6000)
{
    // The groups are indexed by their own number, not from zero. Group 10 is ticked too, but adds
    // no keys until a test supplies user constants.
    keypad::LayoutInput in;
    for (int g = keypad::firstGroup; g <= keypad::lastGroup; ++g)
        in.groups[std::size_t(g)] = true;
    in.textWidth = [](const QString& text) { return 8.0 * text.size(); };
    in.areaWidth = areaWidth;
    return in;
}

// The result points into the given layout, so the layout must outlive it. A missing caption gives
// nullptr, which tests check before use where absence is possible.
const Key* find(const keypad::Layout& layout, const QString& caption)
{
    for (const Key& k : layout.keys)
        if (k.caption == caption)
            return &k;
    return nullptr;
}

class KeypadLayoutTest : public ::testing::Test {
protected:
    // The expected hints below are German literals, so the language offset must be at its base
    // value.
    void SetUp() override { ComBas::langOffset = 0; }
};

TEST_F(KeypadLayoutTest, EveryGroupGivesItsKeys)
{
    keypad::LayoutInput in = allGroups();
    EXPECT_EQ(keypad::layoutKeys(in).keys.size(), std::size_t(18 + 9 + 37 + 45));
    in.userConstants = {{u"g"_qs, u"Erde"_qs}, {u"h"_qs, QString()}};
    const keypad::Layout layout = keypad::layoutKeys(in);
    ASSERT_EQ(layout.keys.size(), std::size_t(18 + 9 + 37 + 45 + 2));
    EXPECT_EQ(layout.keys.back().caption, u"h"_qs);
    // An empty description still yields a hint, made of the prefix alone.
    EXPECT_EQ(layout.keys.back().hint, ComBas::resText(1365) + u": "_qs);
    EXPECT_EQ(layout.areaHeight, layout.keys.back().top + keypad::unit + keypad::gap);
}

TEST_F(KeypadLayoutTest, KeysWrapAtTheKeyArea)
{
    // The smallest window: an inner width of 1080 leaves a key area of 810.
    const keypad::Layout layout = keypad::layoutKeys(allGroups(1080 - 270));
    const std::vector<Key>& keys = layout.keys;
    // A row starts at 20. The first key ends at 20 + 330 = 350, and a gap of 20 puts the next at
    // 370.
    EXPECT_EQ(keys[0].left, 20);
    EXPECT_EQ(keys[1].left, 370); // ends at 700
    EXPECT_EQ(keys[2].left, 20);  // would end at 1050
    EXPECT_EQ(keys[2].top, 20 + 330 + 20);
    // A key wider than the area stands alone on its row.
    const keypad::Layout narrow = keypad::layoutKeys(allGroups(500));
    const Key* newLine = find(narrow, ComBas::resText(1382));
    ASSERT_NE(newLine, nullptr);
    // The key keeps its full width of 1030 although the area is only 500; it is neither shrunk nor
    // dropped.
    EXPECT_EQ(newLine->width, 1030);
    EXPECT_EQ(newLine->left, 20);
}

TEST_F(KeypadLayoutTest, KeysOfEachKind)
{
    // Widths follow n * 330 + (n - 1) * 20, as a wide key also covers the gaps it spans: 330, 680
    // and 1030 for one, two and three units. Function keys insert an opening parenthesis after the
    // name, constants just the name.
    struct Case {
        QString caption, text;
        int width;
        bool bold;
        KeyAction action;
    };
    const Case cases[] = {
        {u"7"_qs, u"7"_qs, 330, true, KeyAction::Insert},
        {u"="_qs, u"="_qs, 330, true, KeyAction::Evaluate},
        {ComBas::resText(1382), u"\r\n"_qs, 1030, false, KeyAction::Insert},
        {ComBas::resText(1386), QString(), 680, false, KeyAction::Delete},
        {u"^"_qs, u"^"_qs, 330, true, KeyAction::Insert},
        {u"sinh"_qs, u"sinh("_qs, 680, false, KeyAction::Insert},
        {u"cosec"_qs, u"cosec("_qs, 1030, false, KeyAction::Insert},
        {u"round"_qs, u"round("_qs, 1030, false, KeyAction::Insert},
        {u"Not"_qs, u"Not("_qs, 680, false, KeyAction::Insert},
        {u"c_em"_qs, u"c_em"_qs, 680, false, KeyAction::Insert},
        {u"Pi"_qs, u"Pi"_qs, 680, false, KeyAction::Insert},
    };
    const keypad::Layout layout = keypad::layoutKeys(allGroups());
    for (const Case& c : cases) {
        const Key* k = find(layout, c.caption);
        ASSERT_NE(k, nullptr) << c.caption.toStdString();
        EXPECT_EQ(k->text, c.text) << c.caption.toStdString();
        EXPECT_EQ(k->width, c.width) << c.caption.toStdString();
        EXPECT_EQ(k->bold, c.bold) << c.caption.toStdString();
        EXPECT_TRUE(k->action == c.action) << c.caption.toStdString();
    }
    // Both captions were found in the loop above, so the pointers can be used without another
    // check.
    EXPECT_EQ(find(layout, u"^"_qs)->hint, u"Operator: Potenzieren"_qs);
    EXPECT_EQ(find(layout, u"Pi"_qs)->hint, u"Konstante: Pi"_qs);
    // The Back key shows the backspace arrow, or "<-" where the font has no glyph for it.
    keypad::LayoutInput in = allGroups();
    // A measured width of 0 stands for a font without the glyph. Other texts get a fixed 10, so
    // only the arrow decides between the two captions.
    for (const double symbolWidth : {50.0, 0.0}) {
        in.textWidth = [symbolWidth](const QString& text) {
            return text.front() == QChar(0x232B) ? symbolWidth : 10.0;
        };
        const keypad::Layout layout = keypad::layoutKeys(in);
        // The list counts from 0, so this is the key the window knows as number 17.
        const Key& back = layout.keys[16];
        EXPECT_TRUE(back.action == KeyAction::Backspace);
        EXPECT_EQ(back.caption, symbolWidth > 0 ? QStringLiteral("\u232B") : u"<-"_qs);
        for (const QChar c : back.caption)
            EXPECT_GE(c.unicode(), 32); // no control character
    }
}

TEST_F(KeypadLayoutTest, DecimalKeyFollowsTheDisplaySetting)
{
    for (const bool comma : {false, true}) {
        keypad::LayoutInput in = allGroups();
        in.decimalComma = comma;
        const keypad::Layout layout = keypad::layoutKeys(in);
        const Key& dec = layout.keys[10];
        // Caption and inserted text must change together, or the key would type something other
        // than it shows.
        const QString expected = comma ? u","_qs : u"."_qs;
        EXPECT_EQ(dec.caption, expected);
        EXPECT_EQ(dec.text, expected);
        EXPECT_EQ(dec.hint, ComBas::resText(1388));
    }
}

TEST_F(KeypadLayoutTest, FunctionHintsComeFromTheKeywordTables)
{
    KeywordTables tables;
    tables.keywordCaptions.add(u"exp"_qs, u"Exponentialfunktion (exp)"_qs);
    tables.keywordSyntax.add(u"exp"_qs, u"exp(Zahl)"_qs);
    keypad::LayoutInput in = allGroups();
    // The layout input takes a pointer, so the tables have to stay alive during layoutKeys.
    in.keywords = &tables;
    const keypad::Layout layout = keypad::layoutKeys(in);
    EXPECT_EQ(find(layout, u"exp"_qs)->hint,
              u"Funktion: Exponentialfunktion (exp), Syntax: exp(Zahl)"_qs);
    // An empty optional differs from an empty hint: it tells that the layout supplies no new text
    // for this key.
    EXPECT_FALSE(find(layout, u"ln"_qs)->hint.has_value()); // not in the tables: keeps its hint
}

TEST_F(KeypadLayoutTest, EmptyBlocksStillTakeTheirRows)
{
    keypad::LayoutInput in;
    in.textWidth = [](const QString&) { return 0.0; };
    in.areaWidth = 6000;
    in.groups[4] = true; // operators only: the number pad's row stays empty
    // An empty number row and its gap come first: 20 + 330 + 20 = 370.
    EXPECT_EQ(keypad::layoutKeys(in).keys.front().top, 370);
    in.groups[4] = false;
    in.groups[9] = true; // constants after an empty function area
    // The number and function areas are both empty, yet each takes a row of 330 and a band of 120,
    // so the constants start at 920.
    EXPECT_EQ(keypad::layoutKeys(in).keys.front().top, 20 + 2 * (330 + 120));
    in.groups[9] = false;
    in.groups[10] = true; // no user constant: no keys and no band
    const keypad::Layout empty = keypad::layoutKeys(in);
    EXPECT_TRUE(empty.keys.empty());
    // Two empty rows with one band between them and a margin at each end give 820. A ticked group
    // 10 without constants adds nothing to that.
    EXPECT_EQ(empty.areaHeight, 20 + 330 + 120 + 330 + 20);
}

TEST_F(KeypadLayoutTest, UserConstantKeyIsAsWideAsItsDescription)
{
    keypad::LayoutInput in = allGroups();
    in.userConstants = {{u"k"_qs, QString(78, u'x')}}; // 624 twips: 2 whole units of 310
    // The 4 twips beyond two units of 310 need room as well, so the key takes a third unit.
    EXPECT_EQ(keypad::layoutKeys(in).keys.back().width, keyWidth(3));
}

} // namespace
