// View switches, the Window menu, and the menu build and toolbar states of the main window.

#include "mainwindow/frmzorv.h"

#include "diagram/frmdiag.h"
#include "mainwindow/entryfields.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/statbar.h"
#include "services/texts.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/fading.h"
#include "services/ui/odmenus.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>

#include <cmath>

namespace {

constexpr int kFirstListItem = 5;

// Toolbar pictures by button number.
QString buttonPicture(int number)
{
    switch (number) {
    case MainMenus::ClearButton: return QStringLiteral("tool-clear");
    case MainMenus::CutButton: return QStringLiteral("tool-cut");
    case MainMenus::CopyButton: return QStringLiteral("tool-copy");
    case MainMenus::PasteButton: return QStringLiteral("tool-paste");
    case MainMenus::KeypadButton: return QStringLiteral("tool-keypad");
    case MainMenus::SettingsButton: return QStringLiteral("tool-settings");
    case MainMenus::GermanButton: return QStringLiteral("tool-german");
    case MainMenus::EnglishButton: return QStringLiteral("tool-english");
    case MainMenus::InfoButton: return QStringLiteral("tool-info");
    default: return {};
    }
}

} // namespace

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
}

void frmZorv::mnuViewIA_Click()
{
    toggle(menus_->pkViewIA, menus_->mnuViewIA);
    if (menus_->pkViewIA->isChecked()) {
        if (frmKeyBoard* pad = keypad()) {
            pad->raise();
        } else {
            loadKeypad();
            keypad_->show();
            keypad_->taskCom(frmKeyBoard::TaskRestorePosition);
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
    for (auto* items : {&menus_->pkVIAV, &menus_->mnuVIAV})
        if (const auto it = items->find(index); it != items->end())
            it->second->setChecked(!it->second->isChecked());
    if (frmKeyBoard* pad = keypad())
        pad->taskCom(frmKeyBoard::TaskLayout);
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
        for (const QPointer<frmDiag>& window : std::vector(diagForms_))
            if (window && window->isLoaded())
                window->close();
        diagForms_.assign(1, nullptr);
        curDiag_ = 0;
        tlbC();
        modSpecialEffects::fadeOnUnload = false;
        break;
    case 3:
        menus_->pkViewIA->setChecked(false);
        mnuViewIA_Click();
        break;
    default: {
        if (index < kFirstListItem || index >= menus_->mnuWindI.size())
            break;
        // The list may be older than the window it names: act only on a window still open.
        bool ok = false;
        const int slot = menus_->mnuWindI[index]->data().toInt(&ok);
        if (ok && slot >= 0 && slot < int(diagForms_.size()) && diagForms_[std::size_t(slot)] &&
            diagForms_[std::size_t(slot)]->isLoaded()) {
            diagForms_[std::size_t(slot)]->raise();
            diagForms_[std::size_t(slot)]->activateWindow();
        } else {
            tlbC();
        }
        break;
    }
    }
}

void frmZorv::pkConstEdit_Click()
{
    ComBas::dialogRecord.mode = 9;
    ComBas::dialogRecord.selectMode = 0;
    ComBas::showDialogRecord();
    if (frmKeyBoard* pad = keypad())
        pad->taskCom(frmKeyBoard::TaskLayout);
}

void frmZorv::tlbC()
{
    MainMenus& m = *menus_;
    const bool hasText = !txtF_->document()->isEmpty();
    const bool hasSelection = txtF_->textCursor().hasSelection();
    for (QAction* item : {m.mnuEditCut, m.mnuEditCopy})
        item->setEnabled(hasSelection);
    m.mnuEditSelectAll->setEnabled(hasText);
    if (QAction* button = m.toolButton(MainMenus::CutButton))
        button->setEnabled(hasSelection);
    if (QAction* button = m.toolButton(MainMenus::CopyButton))
        button->setEnabled(hasSelection);

    const std::pair<QAction*, QAction*> twins[] = {
        {m.pkViewIA, m.mnuViewIA}, {m.pkViewStat, m.mnuViewStat}, {m.pkViewIH, m.mnuViewIH},
        {m.pkViewIF, m.mnuViewIF}, {m.pkViewSymb, m.mnuViewSymb}, {m.pkOnTop, m.mnuOnTop},
        {m.pkViewAD, m.mnuViewAD}};
    for (const auto& [pk, mnu] : twins)
        mnu->setChecked(pk->isChecked());
    for (int g = MainMenus::firstGroup; g <= MainMenus::lastGroup; ++g)
        m.mnuVIAV[g]->setChecked(m.pkVIAV[g]->isChecked());
    m.toolButton(MainMenus::KeypadButton)->setChecked(m.pkViewIA->isChecked());

    int next = kFirstListItem;
    for (std::size_t i = 0; i < diagForms_.size(); ++i) {
        if (!diagForms_[i] || !diagForms_[i]->isLoaded())
            continue;
        QAction* item = modODMenus::setMenuArrayItem(m.mnuWind, m.mnuWindI, next++,
                                                     diagForms_[i]->windowTitle(), 0);
        item->setCheckable(false);
        item->setEnabled(true);
        item->setData(int(i));
    }
    const bool listed = next > kFirstListItem;
    m.mnuWindI[4]->setVisible(listed);
    m.mnuWindI[1]->setEnabled(listed);
    for (int i = next; i < m.mnuWindI.size(); ++i)
        m.mnuWindI[i]->setVisible(false);
    for (const QPointer<frmDiag>& window : diagForms_)
        if (window && window->isLoaded())
            window->taskCom(frmDiag::TaskShowHold);
    tlbM_->update();
}

void frmZorv::buildMenus()
{
    menus_->build();
    cmd_[0]->setText(ComBas::resText(1066));
    cmd_[1]->setText(ComBas::resText(1075));
    cmd_[1]->setToolTip(ComBas::resText(1076));
    lblAD_->setText(ComBas::resText(1040));
    lblH_->setText(ComBas::resText(1041));
    lblH_->setToolTip(ComBas::resText(1042));
    connect(menus_->mnuWind, &QMenu::aboutToShow, this, &frmZorv::tlbC, Qt::UniqueConnection);
    formResize();
    if (frmKeyBoard* pad = keypad()) {
        pad->taskCom(frmKeyBoard::TaskLayout);
        pad->taskCom(frmKeyBoard::TaskRelabel);
    }
    ads_.restart();
    timer2Timer();
}

void frmZorv::setToolbarImages()
{
    const bool large = std::abs(mainwindow::entryNumber(40, 0, 0)) == 1;
    tlbM_->setIconSize(large ? QSize(24, 24) : QSize(16, 16));
    const QString suffix = large ? QStringLiteral("-24") : QString();
    for (int number : menus_->toolButtonNumbers())
        menus_->toolButton(number)->setIcon(mainwindow::mainIcon(buttonPicture(number) + suffix));
}
