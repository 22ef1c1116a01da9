// The main window's layout pass and the follower that moves docked tool windows along.

#include "mainwindow/frmzorv.h"

#include "diagram/frmdiag.h"
#include "mainwindow/statbar.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/onscreen.h"
#include "toolwindows/editor.h"
#include "worksheet/linenumbergutter.h"
#include "worksheet/worksheeteditor.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

#include <cmath>

using mainwindow::LayoutInput;
using mainwindow::LayoutResult;
using mainwindow::TwipsRect;

namespace {

// The docking flag of tool window number index; windows beyond the table count as docked.
bool& dockedFlag(std::array<bool, 101>& flags, std::size_t index, bool& beyondTable)
{
    // Set again on each call, so a write through the reference handed out for one window beyond
    // the table cannot carry over to the next. The table serves indexes 0 to 100; index 101 gets
    // this stand-by flag, which lives in the caller.
    beyondTable = true;
    return index < flags.size() ? flags[index] : beyondTable;
}

// The QPointer turns null when its window is destroyed, so it is tested before the window is
// asked.
template <typename Window> bool isLoaded(const QPointer<Window>& window)
{
    return window && window->isLoaded();
}

} // namespace

// Gathers what the layout depends on, turned from pixels into twips. It only reads the widgets, so
// their heights must be up to date before the call.
LayoutInput frmZorv::layoutInput() const
{
    const double tpp = twipsPerPixel();
    LayoutInput in;
    in.clientWidth = client_->width() * tpp;
    in.clientHeight = client_->height() * tpp;
    // A hidden bar counts as height 0 and gets no room. isHidden() is asked rather than
    // isVisible(), which is also false for a bar whose parent window has not been shown yet.
    in.toolbarHeight = tlbM_->isHidden() ? 0 : tlbM_->sizeHint().height() * tpp;
    in.statusHeight = statBar_->isHidden() ? 0 : statBar_->sizeHint().height() * tpp;
    in.helpHeight = picHelp_->isHidden() ? 0 : picHelp_->height() * tpp;
    in.formulaHeight = picFun_->isHidden() ? 0 : picFun_->height() * tpp;
    in.adverts = menus_->pkViewAD->isChecked();
    in.lineNumbers = menus_->mnuViewLineNo->isChecked();
    in.px = in.py = tpp;
    in.buttonHeight = cmd_[0]->height() * tpp;
    in.closeWidth = cmd_[0]->width() * tpp;
    in.commandsWidth = cmd_[1]->width() * tpp;
    in.advertLabelHeight = lblAD_->sizeHint().height() * tpp;
    in.hideLabelWidth = lblH_->sizeHint().width() * tpp;
    // However large the font, the least window fits the screen: the gutter takes at most a
    // quarter of its width, the worksheet at most a third of its height.
    const QScreen* shownOn = screen();
    // Without a screen an assumed size stands in: the gutter text is then at most 1024 / 4 = 256
    // pixels wide and the least worksheet 768 / 3 = 256 pixels high. These limits apply in pixels;
    // the change to twips comes last.
    const QSize room = shownOn ? shownOn->availableGeometry().size() : QSize(1024, 768);
    in.gutterTextWidth = std::round(
        std::min(QFontMetricsF(txtF_->currentCharFormat().font())
                     .horizontalAdvance(QStringLiteral("2999")),
                 room.width() / 4.0) *
        tpp);
    // Two lines of the worksheet and its frame stay readable at the least window size.
    in.editorMinHeight = std::min(2 * QFontMetricsF(txtF_->document()->defaultFont()).lineSpacing()
                                      + 2 * txtF_->frameWidth()
                                      + txtF_->document()->documentMargin() * 2,
                                  room.height() / 3.0)
                         * tpp;
    in.statusMinWidth = statBar_->isHidden() ? 0 : statBar_->minimumSizeHint().width() * tpp;
    return in;
}

// The panel grows towards the height of its picture as far as the window has room, but never falls
// below the chosen height. With a chosen height of 100, a picture of 200 and room for 150 it
// becomes 150; with room for only 60 it stays at 100.
int frmZorv::formulaPanelHeight() const
{
    LayoutInput rest = layoutInput();
    // The panel's present height must not count against the room worked out for it.
    rest.formulaHeight = 0;
    const int room =
        client_->height() - int(std::ceil(mainwindow::minClientHeight(rest) / twipsPerPixel()));
    return std::max(formulaChosenHeight_, std::min(formulaPictureHeight_, room));
}

void frmZorv::formResize()
{
    // The steps below read the menu's actions, so a resize that arrives before the menus exist is
    // dropped.
    if (!menus_ || !menus_->pkViewAD)
        return;
    // A minimized window has no useful size to lay out: the tool windows go with it and the
    // widgets keep their geometry until the next resize.
    if (isMinimized()) {
        showToolWindows(false);
        return;
    }
    showToolWindows(true);

    const double tpp = twipsPerPixel();
    const auto px = [tpp](double twips) { return int(std::lround(twips / tpp)); };
    const auto rect = [&px](const TwipsRect& r) {
        return QRect(px(r.left), px(r.top), px(r.width), px(r.height));
    };
    // This comes before layoutInput(), which reads the panel's height from the widget.
    if (!picFun_->isHidden())
        picFun_->resize(picFun_->width(), formulaPanelHeight());
    const LayoutInput in = layoutInput();
    const LayoutResult r = layoutMainWindow(in);
    // A formula display grown to its picture yields its room when the window gets smaller.
    LayoutInput least = in;
    if (!picFun_->isHidden())
        least.formulaHeight = formulaChosenHeight_ * tpp;
    // Rounded up, since a minimum rounded down could be a fraction of a pixel too small for the
    // layout.
    const QSize minimum(int(std::ceil(mainwindow::minClientWidth(least) / tpp)),
                        int(std::ceil(mainwindow::minClientHeight(least) / tpp)));
    if (client_->minimumSize() != minimum)
        client_->setMinimumSize(minimum); // grows the window when it is smaller

    const int width = px(r.clientWidth), height = px(r.clientHeight);
    if (!tlbM_->isHidden())
        tlbM_->setGeometry(0, 0, width, px(in.toolbarHeight));
    // Both heights are rounded before they are subtracted, so the bar ends exactly at the bottom
    // edge: 600 - 22 puts its top at 578.
    if (!statBar_->isHidden())
        statBar_->setGeometry(0, height - px(in.statusHeight), width, px(in.statusHeight));
    cmd_[0]->move(px(r.closeButton.left), px(r.closeButton.top));
    cmd_[1]->move(px(r.commandsButton.left), px(r.commandsButton.top));
    txtF_->setGeometry(rect(r.editor));
    if (r.gutterVisible) {
        picLines_->setGeometry(rect(r.gutter));
        picLines_->show();
        picLines_->update();
    } else {
        picLines_->hide();
    }
    text1_->setGeometry(rect(r.editor));

    lblAD_->adjustSize();
    lblAD_->move(px(r.advertLabel.left), px(r.advertLabel.top));
    picAD_->setGeometry(rect(r.advertPanel));
    picZV_->setGeometry(rect(r.logo));
    lblH_->adjustSize();
    lblH_->move(px(r.hideLabel.left), px(r.hideLabel.top));
    rtfAD_->resize(rtfAD_->width(), px(r.advertTextHeight));
    for (QWidget* w : {static_cast<QWidget*>(picAD_), static_cast<QWidget*>(lblAD_),
                       static_cast<QWidget*>(lblH_)})
        w->setVisible(r.advertVisible);
    picZV_->setVisible(r.logoVisible);

    // text1_ has the same rectangle as the worksheet, so the stacking order decides which of them
    // is seen.
    txtF_->raise();
    if (!picHelp_->isHidden())
        picHelp_->setGeometry(0, px(r.helpTop), width, picHelp_->height());
    if (!picFun_->isHidden())
        picFun_->setGeometry(0, px(r.formulaTop), width, picFun_->height());

    followSizeChange();

    // The contents leave one pixel free on each side, so a panel of 400 by 60 holds 398 by 58. The
    // panels must have their new geometry by now, as it is read back here.
    if (!picHelp_->isHidden())
        rTxt_->setGeometry(1, 1, picHelp_->width() - 2, picHelp_->height() - 2);
    if (!picFun_->isHidden())
        picFunc_->setGeometry(1, 1, picFun_->width() - 2, picFun_->height() - 2);
    picZV_->update();
    txtF_->update();
}

// Hiding applies to every loaded tool window. Showing touches only windows that are hidden and
// wanted, and none while a fade is running.
void frmZorv::showToolWindows(bool show)
{
    const auto apply = [show](QWidget* window, bool wanted) {
        if (!show)
            window->hide();
        else if (wanted && window->isHidden() && !ComBas::fadeRunning)
            window->show();
    };
    // Tool windows appear with the main window, not before it.
    const bool mainShown = shownToUser();
    if (frmKeyBoard* pad = keypad()) {
        // The keypad has no minimize button of its own: a window manager that minimized it with
        // the main window would have it shown minimized, and then minimize the main window with
        // it again.
        if (show)
            pad->setWindowState(pad->windowState() & ~Qt::WindowMinimized);
        apply(pad, mainShown && menus_->pkViewIA->isChecked());
    }
    for (const QPointer<frmDiag>& window : diagForms_)
        if (isLoaded(window))
            apply(window, mainShown);
    for (const QPointer<frmEditor>& window : editorForms_)
        if (isLoaded(window))
            apply(window, mainShown);
}

// Moves the docked tool windows to suit a new size of the main window, then remembers that size
// for the next comparison.
void frmZorv::followSizeChange()
{
    const double tpp = twipsPerPixel();
    const auto follow = [this, tpp](QWidget* tool, bool& docked) {
        // Dragging the left or top edge changes position and size together. The move is dealt with
        // first, so that followResize() has only the change of size left to apply.
        tmrMoveTimer();
        const QRectF main = placementTwips();
        if (main.width() == lastWidth && main.height() == lastHeight)
            return;
        if (docked) {
            // Starts from the place the window was meant to have, not from where the screen edge
            // pushed it.
            const QPoint from = followerPlace(tool);
            const QPointF at = mainwindow::followResize(QPointF(from.x() * tpp, from.y() * tpp),
                                                        main, lastWidth, lastHeight);
            moveFollower(tool, QPoint(int(std::lround(at.x() / tpp)),
                                      int(std::lround(at.y() / tpp))));
        } else {
            ComBas::snapToMainWindow(true, tool, docked);
            ComBas::keepOnScreen(tool);
        }
    };
    ComBas::DockedFlags& flags = ComBas::dockedFlags();
    bool beyond = true;
    if (frmKeyBoard* pad = keypad())
        follow(pad, flags.keypadDocked);
    // The position in the list is also the index of the docking flag, so windows that are not
    // loaded are skipped without shifting the others.
    for (std::size_t i = 0; i < diagForms_.size(); ++i)
        if (isLoaded(diagForms_[i]))
            follow(diagForms_[i], dockedFlag(flags.diagDocked, i, beyond));
    for (std::size_t i = 0; i < editorForms_.size(); ++i)
        if (isLoaded(editorForms_[i]))
            follow(editorForms_[i], dockedFlag(flags.editorDocked, i, beyond));
    // Stored only after the loops, because every tool window has to be compared with the same old
    // size.
    const QRectF main = placementTwips();
    lastWidth = std::lround(main.width());
    lastHeight = std::lround(main.height());
}

// Moves a tool window and, if the screen did not allow the wanted place, notes both places. If
// 1900 was wanted and 1700 allowed, a later move of the main window by -300 leads to 1600, not
// 1400, so the distance between the windows survives.
void frmZorv::moveFollower(QWidget* tool, QPoint wanted)
{
    // Drops the entries of destroyed windows and the tool's own old one, which leaves at most one
    // entry for each window. Callers therefore read followerPlace() before they come here.
    std::erase_if(followerPlaces_,
                  [tool](const FollowerPlace& f) { return !f.window || f.window == tool; });
    tool->move(wanted);
    ComBas::keepOnScreen(tool);
    if (tool->pos() != wanted)
        followerPlaces_.push_back({tool, wanted, tool->pos()});
}

QPoint frmZorv::followerPlace(const QWidget* tool) const
{
    // An entry counts only while the window still stands where moveFollower() left it.
    for (const FollowerPlace& f : followerPlaces_)
        if (f.window == tool && f.placed == tool->pos())
            return f.wanted;
    return tool->pos(); // where it stands: it was not pulled, or the user has moved it since
}

void frmZorv::tmrMoveTimer()
{
    const QRectF main = placementTwips();
    // While the window is minimized or fading, the last position is left unchanged, so a move made
    // meanwhile is caught up by the first call afterwards.
    if ((main.left() == lastLeft && main.top() == lastTop) || isMinimized() || ComBas::fadeRunning)
        return;
    const double tpp = twipsPerPixel();
    // The distance in pixels: with 15 twips to a pixel, a left edge going from 3000 to 3150 gives
    // 10.
    const QPoint delta(int(std::lround((main.left() - lastLeft) / tpp)),
                       int(std::lround((main.top() - lastTop) / tpp)));
    const auto follow = [this, &delta](QWidget* tool, bool& docked) {
        if (docked) {
            moveFollower(tool, followerPlace(tool) + delta);
        } else {
            ComBas::snapToMainWindow(true, tool, docked);
            ComBas::keepOnScreen(tool);
        }
    };
    ComBas::DockedFlags& flags = ComBas::dockedFlags();
    bool beyond = true;
    if (frmKeyBoard* pad = keypad())
        follow(pad, flags.keypadDocked);
    for (std::size_t i = 0; i < diagForms_.size(); ++i)
        if (isLoaded(diagForms_[i]) && diagForms_[i]->isVisible() && !diagForms_[i]->isMinimized())
            follow(diagForms_[i], dockedFlag(flags.diagDocked, i, beyond));
    for (std::size_t i = 0; i < editorForms_.size(); ++i)
        if (isLoaded(editorForms_[i]) && editorForms_[i]->isVisible() &&
            !editorForms_[i]->isMinimized())
            follow(editorForms_[i], dockedFlag(flags.editorDocked, i, beyond));
    // The position read at the start is stored, so a further move during the loops shows up as a
    // difference next time.
    lastLeft = std::lround(main.left());
    lastTop = std::lround(main.top());
}
