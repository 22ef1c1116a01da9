// View switches, the Window menu, and the menu build and toolbar states of the main window.

#include "mainwindow/frmzorv.h"
#include "platform/ui/keyboardfocus.h"
#include "internet/http.h"

#include "diagram/frmdiag.h"
#include "mainwindow/entryfields.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/statbar.h"
#include "services/ui/qtlanguage.h"
#include "services/texts.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/fading.h"
#include "services/ui/odmenus.h"
#include "menus/insertmenus.h"
#include "worksheet/helpbar.h"
#include "worksheet/highlighter.h"
#include "worksheet/keywords.h"
#include "worksheet/linehelpers.h"
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Entries of mnuWindI from this index on name open diagram windows; the lower ones are fixed
// commands.
constexpr int kFirstListItem = 5;

} // namespace

// pk leads and mnu copies it, so twins that have drifted apart agree again after one click.
// Handlers read pk after this call to learn the new state.
void frmZorv::toggle(QAction* pk, QAction* mnu)
{
    pk->setChecked(!pk->isChecked());
    mnu->setChecked(pk->isChecked());
}

void frmZorv::mnuViewStat_Click()
{
    toggle(menus_->pkViewStat, menus_->mnuViewStat);
    statBar_->setVisible(menus_->pkViewStat->isChecked());
    formResize();
}

void frmZorv::mnuViewSymb_Click()
{
    toggle(menus_->pkViewSymb, menus_->mnuViewSymb);
    tlbM_->setVisible(menus_->pkViewSymb->isChecked());
    formResize();
}

void frmZorv::mnuViewAD_Click()
{
    toggle(menus_->pkViewAD, menus_->mnuViewAD);
    formResize();
}

void frmZorv::mnuViewIH_Click()
{
    toggle(menus_->pkViewIH, menus_->mnuViewIH);
    picHelp_->setVisible(menus_->pkViewIH->isChecked());
    formResize();
}

void frmZorv::mnuViewIF_Click()
{
    toggle(menus_->pkViewIF, menus_->mnuViewIF);
    picFun_->setVisible(menus_->pkViewIF->isChecked());
    formResize();
    // Without the picture service the band stays empty: said once a session.
    if (menus_->pkViewIF->isChecked() && !pictureServiceTold_
        && internet::serviceBase(internet::Service::Picture).isEmpty()) {
        pictureServiceTold_ = true;
        internet::tellNotSetUp(internet::Service::Picture, windowTitle());
    }
}

// Switching on raises a keypad that already exists or loads a new one; switching off unloads it.
// The closing tlbC carries the new state to the toolbar button.
void frmZorv::mnuViewIA_Click()
{
    toggle(menus_->pkViewIA, menus_->mnuViewIA);
    if (menus_->pkViewIA->isChecked()) {
        if (frmKeyBoard* pad = keypad()) {
            pad->raise();
        } else {
            // Placed before it is shown: the window manager then puts its frame exactly there.
            loadKeypad();
            keypad_->taskCom(frmKeyBoard::taskRestorePosition);
            keypad_->show();
        }
    } else if (frmKeyBoard* pad = keypad()) {
        pad->unload();
    }
    tlbC();
}

void frmZorv::mnuVIAV_Click(int index)
{
    if (index == 21) {
        pkConstEdit_Click();
        return;
    }
    // The pop-up and the menu bar item are flipped one by one, and an index that one of the maps
    // lacks is passed over instead of being created by operator[].
    for (auto* items : {&menus_->pkVIAV, &menus_->mnuVIAV})
        if (const auto it = items->find(index); it != items->end())
            it->second->setChecked(!it->second->isChecked());
    if (frmKeyBoard* pad = keypad())
        pad->taskCom(frmKeyBoard::taskLayout);
}

// Pops up the keypad's group menu with four extra entries that are shown only while it is open.
// popup() returns at once, so the clean-up hangs on aboutToHide and has to be connected before the
// menu opens. The single-shot connection keeps repeated openings from piling up handlers.
void frmZorv::keypadGroupMenu(QPoint globalPos)
{
    MainMenus& m = *menus_;
    static constexpr int extras[] = {1, 2, 20, 21};
    for (const int i : extras)
        m.pkVIAV[i]->setVisible(true);
    m.pkVIAV[1]->setEnabled(false);
    m.pkViewIAView->setDefaultAction(m.pkVIAV[1]);
    connect(
        m.pkViewIAView, &QMenu::aboutToHide, this,
        [this] {
            for (const int i : extras)
                menus_->pkVIAV[i]->setVisible(false);
            txtF_->setFocus(Qt::OtherFocusReason);
        },
        Qt::SingleShotConnection);
    m.pkViewIAView->popup(globalPos);
}

void frmZorv::pkOnTop_Click()
{
    toggle(menus_->pkOnTop, menus_->mnuOnTop);
    taskCom(taskApplyOnTop);
}

void frmZorv::mnuViewLineNo_Click()
{
    menus_->mnuViewLineNo->setChecked(!menus_->mnuViewLineNo->isChecked());
    formResize();
}

void frmZorv::mnuWindI_Click(int index)
{
    switch (index) {
    case 0: taskCom(taskNewDiagram); break;
    case 1:
        modSpecialEffects::fadeOnUnload = true;
        // The loop walks a copy, because closing a window can run code that changes diagForms_,
        // which would invalidate iterators into it. The QPointer test skips windows destroyed in
        // the meantime.
        for (const QPointer<frmDiag>& window : std::vector(diagForms_))
            if (window && window->isLoaded())
                window->close();
        // One empty slot stays in the list, so that curDiag_ = 0 remains a valid index.
        diagForms_.assign(1, nullptr);
        curDiag_ = 0;
        tlbC();
        modSpecialEffects::fadeOnUnload = false;
        break;
    case 3:
        // The handler flips the state, so clearing it first makes it end up checked: this entry
        // shows or raises the keypad and never closes it.
        menus_->pkViewIA->setChecked(false);
        mnuViewIA_Click();
        break;
    default: {
        if (index < kFirstListItem || index >= menus_->mnuWindI.size())
            break;
        // The list may be older than the window it names: act only on a window still open.
        bool ok = false;
        // The slot comes from the item's data, not from its index, since tlbC skips empty slots
        // while numbering the entries. An item without data leaves ok false and ends in the
        // refresh below.
        const int slot = menus_->mnuWindI[index]->data().toInt(&ok);
        if (ok && slot >= 0 && slot < int(diagForms_.size()) && diagForms_[std::size_t(slot)] &&
            diagForms_[std::size_t(slot)]->isLoaded()) {
            diagForms_[std::size_t(slot)]->raise();
            keyboardfocus::ask(diagForms_[std::size_t(slot)]);
        } else {
            tlbC();
        }
        break;
    }
    }
}

void frmZorv::pkConstEdit_Click()
{
    // The request travels through the shared dialogRecord, so its fields are set before the dialog
    // is shown. An open keypad is laid out again afterwards.
    ComBas::dialogRecord.mode = 9;
    ComBas::dialogRecord.selectMode = 0;
    ComBas::showDialogRecord();
    if (frmKeyBoard* pad = keypad())
        pad->taskCom(frmKeyBoard::taskLayout);
}

namespace {

bool clipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

// Brings toolbar, menu twins and the window list in line with the current state. It derives
// everything anew, so it can be called after any change and as often as needed; before the menus
// are built it does nothing.
void frmZorv::tlbC()
{
    if (!menus_ || !menus_->built())
        return;
    MainMenus& m = *menus_;
    const auto setEnabled = [&m](int button, bool on) {
        if (QAction* b = m.toolButton(button))
            b->setEnabled(on);
    };
    for (int button : {MainMenus::SaveButton, MainMenus::PrintButton})
        setEnabled(button, true);
    const bool content = hasContent(*txtF_->document());
    setEnabled(MainMenus::ClearButton, content);
    m.mnuFileI[2]->setEnabled(content);
    // These three buttons follow the pop-up actions, whose state popupRefr sets.
    setEnabled(MainMenus::CutButton, m.pkCut->isEnabled());
    setEnabled(MainMenus::CopyButton, m.pkCopy->isEnabled());
    setEnabled(MainMenus::PasteButton, m.pkPaste->isEnabled());
    for (int button : {MainMenus::SettingsButton, MainMenus::GermanButton,
                       MainMenus::EnglishButton, MainMenus::HelpButton})
        setEnabled(button, true);
    m.toolButton(MainMenus::KeypadButton)->setChecked(m.pkViewIA->isChecked());
    setEnabled(MainMenus::UndoButton, undo_->canUndo());
    setEnabled(MainMenus::RedoButton, undo_->canRedo());

    const std::pair<QAction*, QAction*> twins[] = {
        {m.pkViewIA, m.mnuViewIA}, {m.pkViewStat, m.mnuViewStat}, {m.pkViewIH, m.mnuViewIH},
        {m.pkViewIF, m.mnuViewIF}, {m.pkViewSymb, m.mnuViewSymb}, {m.pkOnTop, m.mnuOnTop},
        {m.pkViewAD, m.mnuViewAD}};
    for (const auto& [pk, mnu] : twins)
        mnu->setChecked(pk->isChecked());
    for (int g = MainMenus::firstGroup; g <= MainMenus::lastGroup; ++g)
        m.mnuVIAV[g]->setChecked(m.pkVIAV[g]->isChecked());

    // No focus widget at all counts as the editor being active, so a selection there still enables
    // items 3 and 4.
    const bool editorActive = QApplication::focusWidget() == txtF_ || !QApplication::focusWidget();
    const bool selection = editorActive && txtF_->textCursor().hasSelection();
    m.mnuEditI[3]->setEnabled(selection);
    m.mnuEditI[4]->setEnabled(selection);
    m.mnuEditI[5]->setEnabled(clipboardHasText());

    for (const QPointer<frmDiag>& window : diagForms_)
        if (window && window->isLoaded())
            window->taskCom(frmDiag::taskShowHoldState);
    // Entries are numbered without gaps while slots may have them: with slot 0 empty and slots 1
    // and 2 loaded, items 5 and 6 carry the data "1" and "2". mnuWindI_Click reads the slot back
    // from there.
    int next = kFirstListItem;
    for (std::size_t i = 0; i < diagForms_.size(); ++i) {
        if (!diagForms_[i] || !diagForms_[i]->isLoaded())
            continue;
        QAction* item = modODMenus::setMenuArrayItem(m.mnuWind, m.mnuWindI, next++,
                                                     diagForms_[i]->windowTitle(), 0);
        item->setCheckable(false);
        item->setEnabled(true);
        item->setData(QString::number(i));
    }
    const bool listed = next > kFirstListItem;
    m.mnuWindI[4]->setVisible(listed);
    m.mnuWindI[1]->setEnabled(listed);
    // Items left from a longer list are hidden, not removed. If three windows were listed and one
    // remains, next is 6 and items 6 and 7 disappear.
    for (int i = next; i < m.mnuWindI.size(); ++i)
        m.mnuWindI[i]->setVisible(false);
    tlbM_->update();
}

// Sets the edit actions for the view fCon. Cut and copy need a selection in it; paste needs only
// doEn and text on the clipboard. A null view or doEn = false turns cut and copy off.
void frmZorv::popupRefr(TextView fCon, bool doEn)
{
    if (!menus_ || !menus_->built())
        return;
    tlbC();
    MainMenus& m = *menus_;
    const bool selection = doEn && !fCon.isNull() && fCon.textCursor().hasSelection();
    m.pkCut->setEnabled(selection);
    m.pkCopy->setEnabled(selection);
    m.pkPaste->setEnabled(doEn && clipboardHasText());
    m.pkFunc.menu->menuAction()->setVisible(true);
}

// Order matters: the insert menus are filled before build(), and tlbC comes last because it
// returns without effect until the menus are built. Captions are read through resText at each
// call.
void frmZorv::buildMenus()
{
    buildInsertMenus();
    menus_->build();
    cmd_[0]->setText(ComBas::resText(1066));
    cmd_[1]->setText(ComBas::resText(1075));
    cmd_[1]->setToolTip(ComBas::resText(1076));
    lblAD_->setText(ComBas::resText(1040));
    lblH_->setText(ComBas::resText(1041));
    lblH_->setToolTip(ComBas::resText(1042));
    formResize();
    ads_.restart();
    timer2Timer();
    if (frmKeyBoard* pad = keypad()) {
        pad->taskCom(frmKeyBoard::taskLayout);
        pad->taskCom(frmKeyBoard::taskKeypadCaptions);
    }
    showLanguage();
    tlbC();
}

void frmZorv::buildInsertMenus()
{
    // The builder calls back for captions that carry a colour; the swatch is stored under the
    // caption itself, with a margin of 2.
    InsertMenuBuilder builder(*menus_, [this](const QString& caption, qint32 colour) {
        drawColorIcon(caption, colour, 2);
    });
    builder.build(*state_, keywordTables());
    // On a build before the highlighter exists there is nothing to recolour.
    if (highlighter_)
        rehighlightNamesAll();
}

// The language buttons, the language items and the caret panel follow the language at once.
void frmZorv::showLanguage()
{
    // Offset 0 stands for German, and any other value is treated as English.
    const bool german = ComBas::langOffset == 0;
    ComBas::followLanguageInQtDialogs(german);
    menus_->toolButton(MainMenus::GermanButton)->setChecked(german);
    menus_->toolButton(MainMenus::EnglishButton)->setChecked(!german);
    menus_->pkSP[1]->setChecked(german);
    menus_->pkSP[2]->setChecked(!german);
    statBar_->setPanelText(QStringLiteral("ins"), ComBas::resText(3399)); // insert mode
    if (helpBar_)
        helpBar_->selChange();
}

// Entry 40 selects large pictures when it is 1 or -1, as only its magnitude counts. Buttons become
// 28 or 20 pixels square, the picture side plus 4.
void frmZorv::setToolbarImages()
{
    const bool large = std::abs(mainwindow::entryNumber(40, 0, 0)) == 1;
    const QSize side = large ? QSize(24, 24) : QSize(16, 16);
    tlbM_->setIconSize(side);
    for (int number : menus_->toolButtonNumbers()) {
        QAction* button = menus_->toolButton(number);
        button->setIcon(mainwindow::toolbarIcon(MainMenus::pictureKey(number), large));
        // A narrow frame round the picture, so that the row of large pictures fits the default
        // window and none goes behind the overflow arrow.
        if (QWidget* shown = tlbM_->widgetForAction(button))
            shown->setFixedSize(side + QSize(4, 4));
    }
}

// Appends the current picMenuIcon_ and returns its number counted from 1, so that 0 can mean that
// the list is full at 32767 pictures.
int frmZorv::addMenuPicToImageList()
{
    if (imgMenuPics_.size() >= std::numeric_limits<qint16>::max())
        return 0;
    imgMenuPics_.append(picMenuIcon_);
    return int(imgMenuPics_.size());
}

void frmZorv::drawColorIcon(const QString& key, qint32 color, int margin)
{
    // Drawn at twice the size, so that the swatch stays sharp on high-density screens.
    constexpr int scale = 2;
    QImage swatch(16 * scale, 16 * scale, QImage::Format_RGB32);
    swatch.setDevicePixelRatio(scale);
    swatch.fill(Qt::white);
    {
        // The painter works in logical units because the pixel ratio is set beforehand: margin 2
        // fills a 12 by 12 square, which is 24 by 24 real pixels. The inner block ends the painter
        // before the image is passed on. The colour holds red in its lowest byte, so 0x0000FF is
        // pure red.
        QPainter p(&swatch);
        p.fillRect(QRect(margin, margin, 16 - 2 * margin, 16 - 2 * margin),
                   QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    }
    storeMenuPicture(key, swatch);
}

// Stores a picture and an all-black mask of the same size under key. picMenuIcon_ is the buffer
// for both, one after the other; filling it black leaves the picture already in the list
// untouched, since QImage detaches on write.
void frmZorv::storeMenuPicture(const QString& key, const QImage& picture)
{
    picMenuIcon_ = picture;
    // A caption drawn before keeps its two pictures: a rebuild paints over them.
    const modODMenus::OdmPicture* known = modODMenus::odmPictures.find(key);
    // An id is the list number plus 1000, so valid ids run from 1001 to 1000 + size and the list
    // index is id - 1001. The first picture has id 1001 and index 0, its mask id 1002 and index 1.
    const auto inList = [this](int id) { return id > 1000 && id - 1000 <= imgMenuPics_.size(); };
    if (known && inList(known->picture) && inList(known->mask)) {
        imgMenuPics_[known->picture - 1001] = picMenuIcon_;
        picMenuIcon_.fill(Qt::black);
        imgMenuPics_[known->mask - 1001] = picMenuIcon_;
        return;
    }
    const int pictureNumber = addMenuPicToImageList();
    picMenuIcon_.fill(Qt::black);
    const int mask = addMenuPicToImageList();
    // The key is registered only when both pictures found a place, so a lookup never yields half a
    // pair.
    if (pictureNumber == 0 || mask == 0)
        return;
    modODMenus::odmPictures.set(key, {pictureNumber + 1000, mask + 1000});
}
