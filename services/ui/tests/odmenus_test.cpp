/*
 * Checks the drawn look of menus and the small rules behind it: which colour a name stands for,
 * how a menu text splits into caption and shortcut, and how hovering feeds the hint panel. Plain
 * tests pass their colours in; the fixture builds a real window, attaches the look to it and then
 * pops its menu up to read hints and pixels. The shortcut table, the item describer, the
 * application windows and the language offset are shared by the whole process, so what one test
 * puts there can reach the next. The fixture therefore attaches last in its set-up and detaches
 * first in its tear-down.
 */
#include "services/ui/odmenus.h"

#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "windowtestsupport.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

using modODMenus::MenuColours;

// btnFace and menu are deliberately equal here: that equality is what lets odmColor choose the
// flat look, so changing one of them alone alters which colours the first test gets.
MenuColours classicColours()
{
    MenuColours c;
    c.btnFace = QColor(212, 208, 200);
    c.menu = QColor(212, 208, 200);
    c.activeCaption = QColor(10, 36, 106);
    c.highlightText = Qt::white;
    c.btnText = Qt::black;
    c.grayText = QColor(128, 128, 128);
    c.windowFrame = Qt::black;
    c.menuText = Qt::black;
    return c;
}

TEST(MenuColours, FlatLookWhenButtonFaceEqualsMenu)
{
    MenuColours c = classicColours();
    // The capital S shows that colour names are matched without regard to case.
    EXPECT_EQ(modODMenus::odmColor(u"Selected"_qs, c, true), QColor(0, 0, 255));
    EXPECT_EQ(modODMenus::odmColor(u"menubgreal"_qs, c, true), QColor(255, 255, 255));
    // With the last argument false the equal colours don't matter: the palette's own values come
    // back.
    EXPECT_EQ(modODMenus::odmColor(u"selected"_qs, c, false), c.activeCaption);
    EXPECT_EQ(modODMenus::odmColor(u"menubgreal"_qs, c, false), c.menu);
    // An unknown name gives black, not an invalid colour.
    EXPECT_EQ(modODMenus::odmColor(u"nothing"_qs, c, true), QColor(0, 0, 0));
    // Now menu differs from btnFace, so the flat look is off even though the last argument is
    // still true.
    c.menu = Qt::white;
    EXPECT_EQ(modODMenus::odmColor(u"selected"_qs, c, true), c.activeCaption);
    // 85 % of the way from the darker to the lighter value, per channel.
    EXPECT_EQ(modODMenus::blendHighlight(QColor(0, 0, 255), QColor(212, 208, 200)),
              QColor(180, 177, 247));
}

TEST(MenuColours, GradientRunsFromThirtyPercentToTheEndColour)
{
    const QColor c1(0, 0, 255), c2(255, 255, 255);
    // The gradient starts 30 % of the way to the end colour and covers the other 70 % over the
    // width. Red goes from 0 to 255: at 0 it is 0.3 * 255 = 76.5, rounded to 77; at 50 of 100 it
    // is 0.65 * 255 = 165.75, rounded to 166.
    EXPECT_EQ(modODMenus::gradientColour(c1, c2, 0, 100), QColor(77, 77, 255));
    EXPECT_EQ(modODMenus::gradientColour(c1, c2, 50, 100), QColor(166, 166, 255));
    EXPECT_EQ(modODMenus::gradientColour(c1, c2, 100, 100), c2);
    // The expected values fit a tenth more per channel, capped at 255: 128 becomes 140.8, rounded
    // to 141, and 240 would become 264.
    EXPECT_EQ(modODMenus::disabledSelectionColour(QColor(128, 128, 240)), QColor(141, 141, 255));
}

TEST_F(WindowServicesTest, ItemTextsTakeTheirShortcuts)
{
    // The key is in capitals and has no blanks, while the third case looks up " &Speichern ". The
    // lookup has to ignore case and outer blanks but keep the ampersand, and the caption still
    // keeps its blanks.
    modODMenus::odmShortcuts.add(u"&SPEICHERN"_qs, u"Strg+S"_qs);
    struct Case {
        QString menuText, caption, shortcut;
    };
    // A leading bar is dropped from the caption, and a tab separates the caption from a shortcut
    // written in the text itself.
    const Case cases[] = {
        {u"|&Weiter"_qs, u"&Weiter"_qs, {}},
        {u"&Öffnen\tCtrl+O"_qs, u"&Öffnen"_qs, u"Ctrl+O"_qs},
        {u" &Speichern "_qs, u" &Speichern "_qs, u"Strg+S"_qs},
    };
    for (const Case& c : cases) {
        const modODMenus::ItemText t = modODMenus::itemText(c.menuText);
        EXPECT_EQ(t.caption, c.caption);
        EXPECT_EQ(t.shortcut, c.shortcut);
    }
    // Both languages must yield the same keys, and the blank after the key name stays part of the
    // shortcut.
    for (int offset : {0, 3000}) {
        ComBas::langOffset = offset;
        EXPECT_EQ(modODMenus::itemText(ComBas::resText(1910)).shortcut, u"F10 "_qs);
        EXPECT_EQ(modODMenus::itemText(ComBas::resText(1912)).shortcut, u"F12 "_qs);
    }
    EXPECT_FALSE(ComBas::resText(1911).isEmpty());
    // The table outlives the test, so the entry is taken out again.
    modODMenus::odmShortcuts.clear();
}

// A window with a menu bar whose menus take the look, and a status panel that records hints.
class OwnerDrawnMenuTest : public WindowServicesTest {
protected:
    void SetUp() override
    {
        WindowServicesTest::SetUp();
        file = window.menuBar()->addMenu(u"&Datei"_qs);
        sinus = file->addAction(u"&Sinus"_qs);
        file->addSeparator();
        checked = file->addAction(u"Immer &oben"_qs);
        checked->setCheckable(true);
        checked->setChecked(true);
        // The hook captures this fixture, so it may be called only while the fixture lives.
        ComBas::appWindows().showHint = [this](const QString& text) { hint = text; };
        // A small keyword table as the insert menus fill it.
        modODMenus::setItemDescriber([](const QString& caption) {
            const QHash<QString, QString> captions{{u"Sinus"_qs, u"sin"_qs}};
            const QHash<QString, QString> syntax{{u"sin"_qs, u"sin(x), Sinus von x"_qs}};
            const QString d = captions.value(caption);
            const QString s = syntax.value(d);
            return s.isEmpty() ? d : d + u" = "_qs + s;
        });
        modODMenus::odmAttach(&window, true);
    }
    void TearDown() override
    {
        // Detaching comes before the describer is cleared and before the window member is
        // destroyed.
        modODMenus::odmDetach(&window);
        modODMenus::setItemDescriber(nullptr);
        WindowServicesTest::TearDown();
    }

    QMainWindow window;
    // The menu and its actions belong to the window's menu bar and menu; these pointers must not
    // be deleted.
    QMenu* file = nullptr;
    QAction* sinus = nullptr;
    QAction* checked = nullptr;
    QString hint;
};

TEST_F(OwnerDrawnMenuTest, HoverWritesCaptionAndDescriptionIntoTheHintPanel)
{
    file->popup(QPoint(10, 10));
    file->setActiveAction(sinus);
    EXPECT_EQ(hint, u" Sinus: sin = sin(x), Sinus von x"_qs);
    file->setActiveAction(checked);
    // This caption has no description, so the hint ends without the colon.
    EXPECT_EQ(hint, u" Immer oben"_qs);
    file->hide();
}

TEST_F(OwnerDrawnMenuTest, MenusOfTheWindowTakeTheLookAlsoWhenMadeLater)
{
    QStyle* look = file->style();
    EXPECT_EQ(window.menuBar()->style(), look);
    EXPECT_NE(look, QApplication::style());
    QMenu* later = file->addMenu(u"Mehr"_qs);
    // Runs pending events first, so that a look applied through the event queue has reached the
    // new menu.
    QCoreApplication::processEvents();
    EXPECT_EQ(later->style(), look);
    // TearDown detaches the same window once more, so a second odmDetach has to be harmless.
    modODMenus::odmDetach(&window);
    EXPECT_EQ(file->style(), QApplication::style());
}

TEST_F(OwnerDrawnMenuTest, PopupDrawsPictureColumnGradientAndCheckMark)
{
    file->popup(QPoint(10, 10));
    file->setActiveAction(sinus);
    const QImage image = file->grab().toImage();
    const QRect selected = file->actionGeometry(sinus);
    const QRect plain = file->actionGeometry(checked);
    const QColor c1 = modODMenus::odmColor(u"selected"_qs);
    const QColor c2 = modODMenus::odmColor(u"menubgreal"_qs);
    const int w = selected.width();
    const int x = selected.x() + w / 2;
    // One pixel below the item's top edge lies inside the frame and above the caption, so the
    // sample meets bare gradient. Halfway across, the colour should be 65 % of the way from c1 to
    // c2.
    const QColor middle = image.pixelColor(x, selected.y() + 1);
    const QColor expected = modODMenus::gradientColour(c1, c2, w / 2, w);
    EXPECT_NEAR(middle.red(), expected.red(), 2);
    EXPECT_NEAR(middle.blue(), expected.blue(), 2);
    // The gradient already begins 30 % towards c2, so pure c1 at the left edge can come only from
    // the frame.
    EXPECT_EQ(image.pixelColor(selected.x(), selected.center().y()), c1); // its frame
    EXPECT_EQ(image.pixelColor(plain.x() + 1, plain.y() + 1), modODMenus::odmColor(u"menubg"_qs));
    EXPECT_EQ(image.pixelColor(plain.right() - 2, plain.y() + 1), c2);
    // The check mark is drawn in the picture column of the checked item.
    bool dark = false;
    // One dark pixel in these 16 columns is enough; lightness runs from 0 to 255.
    for (int px = plain.x() + 2; px < plain.x() + 18; ++px)
        for (int py = plain.y(); py <= plain.bottom(); ++py)
            dark = dark || image.pixelColor(px, py).lightness() < 80;
    EXPECT_TRUE(dark);
    file->hide();
}

TEST(MenuArrays, MissingItemsAreCreatedAndCaptioned)
{
    QMenu menu;
    QList<QAction*> items;
    // Asking for index 2 of an empty list creates items 0 to 2, and the action at that index is
    // returned.
    QAction* a = modODMenus::setMenuArrayItem(&menu, items, 2, u"Diagramm 1"_qs, 1);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2], a);
    EXPECT_TRUE(a->isChecked());
    EXPECT_TRUE(a->isVisible());
    // Hidden here so that the next call has to show it again.
    a->setVisible(false);
    EXPECT_EQ(modODMenus::setMenuArrayItem(&menu, items, 2, u"Diagramm 2"_qs, 0), a);
    EXPECT_TRUE(a->isChecked()); // any value but 1 leaves the mark
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->text(), u"Diagramm 2"_qs);
    EXPECT_TRUE(modODMenus::setMenuArrayItem(&menu, items, 0, u"-"_qs, 0)->isSeparator());
    modODMenus::setMenuArrayItem(&menu, items, 1, u"Eins"_qs, 0);
    // The menu keeps index order, although item 2 was captioned first.
    EXPECT_EQ(menu.actions(), (QList<QAction*>{items[0], items[1], items[2]}));
}

} // namespace
