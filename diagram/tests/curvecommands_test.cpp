/*
 * Drives the curve commands of a diagram window and checks the model, the entries of the Curves
 * menu and the scripted dialogs against each other. A command reaches the window through
 * plotMenuCommand with a command number and a zero-based slot, through a triggered menu action, or
 * through a signal of the canvas. The answer callback fills in a dialog request, and a null one
 * stands for cancel. Captions count from 1, so slot 0 appears as "Kurve 1".
 */
#include "diagram/tests/diagramwindowfixture.h"

#include "diagram/diagramcanvas.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "tests/support/qstringprinter.h"

namespace {

using CurveCommandsTest = DiagramWindowTest;

QStringList titles(const frmDiag& w)
{
    QStringList out;
    for (int k = 0; k < w.model().plotCount; ++k)
        out << w.model().plots[std::size_t(k)].title;
    return out;
}

// The visible curve entries of the Curves menu, by caption.
QStringList entries(const frmDiag& w)
{
    QStringList out;
    // The curve entries begin at index 21 of mnuPlotsI. Hidden actions are skipped, so a deleted
    // curve drops out of the list although its action may still exist.
    for (int i = 21; i < w.menus().mnuPlotsI.size(); ++i)
        if (w.menus().mnuPlotsI[i]->isVisible())
            out << w.menus().mnuPlotsI[i]->text();
    return out;
}

TEST_F(CurveCommandsTest, NewCurvesGetAnEntryWithASubmenuAndALineSample)
{
    frmDiag& w = open();
    addCurve(w, "x*y");
    // A star in the title appears as a middle dot in the caption.
    EXPECT_EQ(entries(w), (QStringList{QString("Kurve 1: x") + QChar(0x00B7) + "y"}));
    const QList<QAction*>& items = w.menus().mnuPlotsIU[0];
    ASSERT_EQ(items.size(), frmDiag::curveItemsPerMenu);
    EXPECT_EQ(items[0]->text(), "Anzeigen"); // ticked: the curve is shown
    EXPECT_TRUE(items[0]->isChecked() && items[1]->isChecked());
    EXPECT_TRUE(items[3]->isSeparator() && items[6]->isSeparator() && items[9]->isSeparator());
    EXPECT_EQ(items[11]->text(), "Daten in Datei speichern");
    EXPECT_EQ(w.menus().plotMenus[0]->actions(), items); // in index order
    // The last picture made must carry the caption of the new entry, which ties the line sample to
    // this curve.
    ASSERT_FALSE(pictureCaptions.empty());
    EXPECT_EQ(pictureCaptions.back(), entries(w).value(0));
}

TEST_F(CurveCommandsTest, ShowAndLegendFollowTheirCheckMarks)
{
    frmDiag& w = open();
    addCurve(w, "a");
    const QList<QAction*>& items = w.menus().mnuPlotsIU[0];
    items[0]->trigger(); // the menu's own click
    EXPECT_FALSE(w.model().plots[0].visible);
    EXPECT_FALSE(items[0]->isChecked());
    // Showing is a toggle: the click above hid the curve, so the same command now brings it back.
    w.plotMenuCommand(0, items, -1000);
    EXPECT_TRUE(w.model().plots[0].visible);
    items[1]->trigger();
    EXPECT_FALSE(w.model().plots[0].inLegend);
}

// The Part's numbering cases of delete, front and back.
TEST_F(CurveCommandsTest, DeleteFrontAndBackRenumberTheEntries)
{
    frmDiag& w = open();
    for (const char* t : {"a", "b", "c"})
        addCurve(w, t);
    // Hiding curve 2 and bringing curve 1 to the front: the hidden curve is number 1 now.
    w.plotMenuCommand(0, 1);
    // Front means the end of the slot order: a, b, c becomes b, c, a. The hidden state has to
    // travel with b, which is why slot 0 is checked for it below.
    w.plotMenuCommand(4, 0);
    EXPECT_EQ(titles(w), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(entries(w), (QStringList{"Kurve 1: b", "Kurve 2: c", "Kurve 3: a"}));
    EXPECT_FALSE(w.menus().mnuPlotsIU[0][0]->isChecked());
    EXPECT_FALSE(w.model().plots[0].visible);
    w.plotMenuCommand(0, 0);
    EXPECT_TRUE(w.model().plots[0].visible);

    // Deleting curve 2 of three, then curve 3 to the back.
    w.plotMenuCommand(2, 1);
    // Deleting frees the slot in place and moves nothing up, so the order is now b, free, a.
    EXPECT_TRUE(w.model().plots[1].isFree());
    EXPECT_EQ(entries(w).size(), 2);
    // Moving a from slot 2 to slot 0 pushes b to slot 1 and leaves the free slot at the end.
    w.plotMenuCommand(5, 2);
    EXPECT_EQ(titles(w).value(0), "a");
    EXPECT_EQ(titles(w).value(1), "b");
    EXPECT_TRUE(w.model().plots[2].isFree());
    EXPECT_EQ(entries(w), (QStringList{"Kurve 1: a", "Kurve 2: b"}));
    // The next curve takes the freed slot and its number.
    EXPECT_EQ(addCurve(w, "d"), 3);

    // Front on the last slot and back on slot 0 keep the order.
    w.plotMenuCommand(4, 2);
    w.plotMenuCommand(5, 0);
    EXPECT_EQ(titles(w), (QStringList{"a", "b", "d"}));
}

TEST_F(CurveCommandsTest, RenameShowsTheStarUntilARebuild)
{
    frmDiag& w = open();
    addCurve(w, "a");
    answer = [](DialogRequest& r) { r.text = "x*y"; };
    w.plotMenuCommand(8, 0);
    EXPECT_EQ(w.model().plots[0].title, "x*y");
    EXPECT_EQ(entries(w), (QStringList{"Kurve 1: x*y"}));
    // A rename also reaches setting 40: field 15 of that record starts with the title, and "_%$_"
    // separates it from what follows.
    EXPECT_EQ(ComBas::recField(15, ComBas::readSetting(40)).section("_%$_", 0, 0), "x*y");
    // Only the rebuild turns the star into the dot; the rename itself writes the typed text into
    // the caption.
    w.rebuildPlotMenus();
    EXPECT_EQ(entries(w), (QStringList{QString("Kurve 1: x") + QChar(0x00B7) + "y"}));
    answer = nullptr; // cancelled: nothing changes
    w.plotMenuCommand(8, 0);
    EXPECT_EQ(w.model().plots[0].title, "x*y");
    answer = [](DialogRequest& r) { r.text = "a & b"; }; // shown as it is typed
    w.plotMenuCommand(8, 0);
    // Qt menus read a single ampersand as the mark of a shortcut letter, so it is doubled to be
    // shown as typed.
    EXPECT_EQ(entries(w), (QStringList{"Kurve 1: a && b"}));
    w.rebuildPlotMenus();
    EXPECT_EQ(entries(w), (QStringList{"Kurve 1: a && b"}));
}

TEST_F(CurveCommandsTest, ColourDialogOkKeepsItsAnswer)
{
    frmDiag& w = open();
    addCurve(w, "a");
    w.model().plots[0].lineColor = 0x0000FF;
    // The count is taken after addCurve, so the one extra picture below comes from the colour
    // command, even though the colour stays the same.
    const std::size_t pictures = pictureCaptions.size();
    w.plotMenuCommand(7, 0); // the scripted dialog takes the colour it was given
    EXPECT_EQ(w.model().plots[0].lineColor, 0x0000FF);
    EXPECT_EQ(pictureCaptions.size(), pictures + 1);
}

TEST_F(CurveCommandsTest, CurvesBeyondTwentyOneHaveNoEntry)
{
    frmDiag& w = open();
    for (int k = 1; k <= 22; ++k)
        addCurve(w, QString::number(k));
    // The menu holds 21 curve entries, so the curve in slot 21, the 22nd, gets none, before or
    // after a rebuild.
    EXPECT_EQ(entries(w).size(), 21);
    w.rebuildPlotMenus();
    EXPECT_EQ(entries(w).size(), 21);
    answer = [](DialogRequest& r) { r.text = "last"; };
    // Commands still work on a curve without an entry; they must not touch a menu action that does
    // not exist for slot 21.
    w.plotMenuCommand(8, 21);
    EXPECT_EQ(w.model().plots[21].title, "last");
    w.plotMenuCommand(2, 21);
    EXPECT_TRUE(w.model().plots[21].isFree());
    EXPECT_EQ(entries(w).size(), 21);
    // Passes when the call simply returns, as slot 40 holds no curve.
    w.plotMenuCommand(2, 40); // no such curve
}

TEST_F(CurveCommandsTest, PopupActsOnTheCurveItWasOpenedFor)
{
    frmDiag& w = open();
    addCurve(w, "a");
    addCurve(w, "b");
    w.showCurvePopup(1, QPoint(10, 10));
    auto* popup = w.findChild<QMenu*>("curvePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->actions().value(0)->text(), "Anzeigen");
    // The pop-up was opened for slot 1, so curve b is hidden and a stays visible; the check mark
    // in the Curves menu has to follow as well.
    popup->actions().value(0)->trigger();
    EXPECT_FALSE(w.model().plots[1].visible);
    EXPECT_TRUE(w.model().plots[0].visible);
    EXPECT_FALSE(w.menus().mnuPlotsIU[1][0]->isChecked());
    popup->close();
}

} // namespace

namespace {

// The picture's releases on a legend entry: the left one renames, another one opens the pop-up.
TEST_F(CurveCommandsTest, LegendReleasesRenameOrOpenThePopup)
{
    frmDiag& w = open();
    addCurve(w, "a");
    answer = [](DialogRequest& r) { r.text = "b"; };
    // The signal is emitted directly, so no mouse position has to hit the legend.
    emit w.canvas()->legendEntryLeftReleased(0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().prompt, "Titel ändern");
    EXPECT_EQ(w.model().plots[0].title, "b");
    emit w.canvas()->legendEntryRightReleased(0, QPoint(5, 5));
    auto* popup = w.findChild<QMenu*>("curvePopup");
    ASSERT_NE(popup, nullptr);
    popup->close();
}

} // namespace

namespace {

TEST_F(CurveCommandsTest, CopyItemPutsTheCurveOnTheClipboard)
{
    frmDiag& w = open();
    addCurve(w, "a", 3);
    // Item 10 copies the curve as text, which begins with the column heads.
    w.menus().mnuPlotsIU[0][10]->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("x\ty"))
        << QGuiApplication::clipboard()->text().toStdString();
}

} // namespace
