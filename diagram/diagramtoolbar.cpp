// The toolbar of a diagram window: File and Diagram commands and the mouse-mode buttons.
#include "diagram/frmdiag.h"

#include "diagram/diagramcanvas.h"
#include "diagram/diagramsettings.h"

#include "services/settings.h"
#include "services/texts.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

#include <cmath>

namespace {

constexpr int kModeText = 1050; // "Mausfunktion: "

} // namespace

QAction* frmDiag::toolbarButton(int number) const
{
    // Buttons are numbered from 1, so slot 0 of the array stays out of reach.
    return number >= 1 && number <= buttonCount ? buttons_[std::size_t(number)] : nullptr;
}

// Dresses a button that buildToolbar has already created; the number is not checked here. With
// group set, the button becomes checkable and joins the mouse modes, of which one at a time is
// pressed.
void frmDiag::setToolbarButton(int number, const QString& tooltip, const QString& picture,
                               bool group, bool enabled)
{
    QAction* b = buttons_[std::size_t(number)];
    b->setToolTip(tooltip);
    b->setText(tooltip);
    // Without a picture or a host function to supply it, the button shows its text. Icons wider
    // than 16 pixels ask for the large picture.
    if (!picture.isEmpty() && host().toolbarPicture)
        b->setIcon(host().toolbarPicture(picture, tlbM_->iconSize().width() > 16));
    b->setVisible(true);
    if (group) {
        b->setCheckable(true);
        modeGroup_->addAction(b);
    }
    b->setEnabled(enabled);
}

void frmDiag::buildToolbar()
{
    const double iconSet = diagramsettings::numberField(
        ComBas::readSetting(diagramsettings::kSmallSettingsEntry), 0, 0);
    // Both 1 and -1 select the large icons. The size has to be set before the buttons are dressed,
    // because setToolbarButton reads it to choose the picture.
    const int side = std::abs(iconSet) == 1 ? 24 : 16;
    tlbM_->setIconSize(QSize(side, side));
    tlbM_->clear();
    delete modeGroup_;
    modeGroup_ = new QActionGroup(this);
    modeGroup_->setExclusive(true);
    // All actions are added first, hidden and in number order, so a button's number fixes its
    // place on the bar whatever the order in which they are dressed below.
    for (int k = 1; k <= buttonCount; ++k) {
        QAction* b = tlbM_->addAction(QString());
        b->setVisible(false);
        buttons_[std::size_t(k)] = b;
        connect(b, &QAction::triggered, this, [this, k] { tlbM_ButtonClick(k); });
    }
    for (int k : {4, 16, 11, 8}) {
        buttons_[std::size_t(k)]->setSeparator(true);
        buttons_[std::size_t(k)]->setVisible(true);
    }
    // A menu item that does not exist yet gives an empty caption instead of a crash.
    const auto caption = [](const QList<QAction*>& items, int index) {
        return items.value(index) ? items[index]->text() : QString();
    };
    const QString mode = ComBas::resText(kModeText);
    setToolbarButton(btnClear, caption(menus_.mnuFileI, 2), u"clear"_qs, false, true);
    setToolbarButton(btnPrint, caption(menus_.mnuFileI, 1), u"print"_qs, false, true);
    setToolbarButton(btnSave, caption(menus_.mnuFileI, 0), u"save"_qs, false, true);
    setToolbarButton(btnSettings, QString(), u"diagOpt"_qs, false, true);
    setToolbarButton(btnPan, mode + ComBas::resText(1052), u"mHand"_qs, true, true);
    setToolbarButton(btnZoomBox, mode + ComBas::resText(1051), u"mZBox"_qs, true, true);
    setToolbarButton(btnModeZoomIn, mode + ComBas::resText(1053), u"mZin"_qs, true, true);
    setToolbarButton(btnModeZoomOut, mode + ComBas::resText(1054), u"mZout"_qs, true, true);
    // Stored modes 1 to 4 map onto four consecutive buttons from btnPan to btnZoomBox; mode 3 is
    // btnPan + 2. mouseMode() reverses this, so the numbers must stay adjacent. setChecked does
    // not emit triggered, so the canvas is told the mode separately.
    buttons_[std::size_t(btnPan + diagramsettings::readMouseMode() - 1)]->setChecked(true);
    canvas_->setMouseMode(mouseMode());
    setToolbarButton(btnStandardZoom, caption(menus_.mnuDiagI, 0), u"z1"_qs, false, true);
    setToolbarButton(btnZoomIn, caption(menus_.mnuDiagI, 1), u"zIn"_qs, false, true);
    setToolbarButton(btnZoomOut, caption(menus_.mnuDiagI, 2), u"zOut"_qs, false, true);
    setToolbarButton(btnRedo, caption(menus_.mnuDiagI, 5), u"zRedo"_qs, false, true);
    setToolbarButton(btnUndo, caption(menus_.mnuDiagI, 4), u"zUndo"_qs, false, true);
    // Also corrects undo and redo, enabled unconditionally above, through updateUndoButtons.
    resizeHandler();
}

frmDiag::MouseMode frmDiag::mouseMode() const
{
    for (int k = btnPan; k <= btnZoomBox; ++k)
        if (buttons_[std::size_t(k)] && buttons_[std::size_t(k)]->isChecked())
            return MouseMode(k - btnPan + 1);
    // Zoom box also answers while the buttons do not exist yet.
    return modeZoomBox;
}

void frmDiag::tlbM_ButtonClick(int number)
{
    // Commands go to the menu handlers, so button and menu item act alike. The indexes must match
    // those that buildToolbar uses for the captions.
    switch (number) {
    case btnPan:
    case btnModeZoomIn:
    case btnModeZoomOut:
    case btnZoomBox:
        // The group has pressed the button already.
        canvas_->setMouseMode(mouseMode());
        break;
    case btnSave: mnuFileI_Click(0); break;
    case btnPrint: mnuFileI_Click(1); break;
    case btnClear: mnuFileI_Click(2); break;
    case btnStandardZoom: mnuDiagI_Click(0); break;
    case btnZoomIn: mnuDiagI_Click(1); break;
    case btnZoomOut: mnuDiagI_Click(2); break;
    case btnUndo: mnuDiagI_Click(4); break;
    case btnRedo: mnuDiagI_Click(5); break;
    default: break;
    }
}

void frmDiag::updateUndoButtons()
{
    const bool undo = !model_.undoViews().empty();
    const bool redo = !model_.redoViews().empty();
    if (QAction* b = toolbarButton(btnUndo))
        b->setEnabled(undo);
    if (QAction* b = toolbarButton(btnRedo))
        b->setEnabled(redo);
    // Runs from resizeHandler too, possibly before the menus are filled, hence the size and null
    // tests.
    if (menus_.mnuDiagI.size() > 5 && menus_.mnuDiagI[4] && menus_.mnuDiagI[5]) {
        menus_.mnuDiagI[4]->setEnabled(undo);
        menus_.mnuDiagI[5]->setEnabled(redo);
    }
}
