// The commands of the main window's menus, pop-up menu and toolbar, by item index and button
// number, and the insert commands of the insert menus.

#include "mainwindow/frmzorv.h"

#include "internet/feedback.h"
#include "internet/updatecheck.h"
#include "mainwindow/mainpictures.h"
#include "menus/insertmenus.h"
#include "services/paths.h"
#include "services/texts.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/odmenus.h"
#include "services/ui/rtfplain.h"
#include "worksheet/findreplace.h"
#include "worksheet/textcommands.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QMenu>
#include <QToolBar>

namespace {

// The values index kMakerPages, so both must keep the same order: DonationPage is 2 and picks the
// third row.
enum MakerPage { FaqPage, CompanyPage, DonationPage, BrandPage };

// The maker's pages, German and English.
struct PageAddress {
    const char* german;
    const char* english;
};
constexpr PageAddress kMakerPages[] = {
    {"https://www.example.org/zorvan/de/faq.html", "https://www.example.org/zorvan/en/faq.html"},
    {"https://www.example.org/de/", "https://www.example.org/en/"},
    {"https://www.example.org/zorvan/de/spenden.html",
     "https://www.example.org/zorvan/en/donate.html"},
    {"https://www.example.org/lumetra/de/", "https://www.example.org/lumetra/en/"},
};

// Runs handler with the index of the item of items that was triggered in menu.
void onArrayClick(QMenu* menu, const QList<QAction*>& items, QObject* context,
                  std::function<void(int)> handler)
{
    // The list is captured by reference, so it must outlive the connection; positions are looked
    // up at click time. QMenu::triggered also reports actions of submenus, which are not in items
    // and give index -1, so they are ignored here.
    QObject::connect(menu, &QMenu::triggered, context, [&items, handler](QAction* item) {
        const qsizetype index = items.indexOf(item);
        if (index >= 0)
            handler(int(index));
    });
}

// A picture of the menu picture list with its mask: black mask pixels show the picture.
QIcon maskedPicture(const QImage& picture, const QImage& mask)
{
    QPixmap pixmap = QPixmap::fromImage(picture);
    if (!mask.isNull()) {
        // Reducing the mask to two colours first makes the comparison with black exact. A null
        // mask skips this whole step and leaves the picture unmasked.
        const QImage alpha = mask.convertToFormat(QImage::Format_Mono);
        QBitmap bits = QBitmap::fromImage(alpha.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskOutColor));
        bits.setDevicePixelRatio(picture.devicePixelRatio());
        pixmap.setMask(bits);
    }
    return QIcon(pixmap);
}

} // namespace

// Builds the menus, then connects each item to its command. The build has to come first, because
// everything below takes pointers to the actions and submenus it creates. Items held in an array
// report their index to one handler; single items get a handler of their own.
void frmZorv::connectMenus()
{
    menus_->build();
    MainMenus& m = *menus_;
    modODMenus::setItemDescriber(
        [](const QString& caption) { return getItemDescription(keywordTables(), caption); });
    modODMenus::setPictureSource([this](const modODMenus::OdmPicture& p) {
        if (p.picture < 1000)
            return mainwindow::menuPicture(p.picture);
        // Numbers in the picture list start at 1001, so 1005 is entry 4 of imgMenuPics_. The value
        // 1000 gives -1 and ends as a null icon, while a mask number out of range only means that
        // no mask is used.
        const qsizetype picture = p.picture - 1001, mask = p.mask - 1001;
        if (picture < 0 || picture >= imgMenuPics_.size())
            return QIcon();
        return maskedPicture(imgMenuPics_[picture],
                             mask >= 0 && mask < imgMenuPics_.size() ? imgMenuPics_[mask]
                                                                     : QImage());
    });

    onArrayClick(m.mnuMain[0], m.mnuFileI, this, [this](int i) { mnuFileI_Click(i); });
    onArrayClick(m.mnuMain[1], m.mnuEditI, this, [this](int i) { mnuEditI_Click(i); });
    onArrayClick(m.mnuHelp, m.mnuHelpI, this, [this](int i) { mnuHelpI_Click(i); });
    onArrayClick(m.mnuWind, m.mnuWindI, this, [this](int i) { mnuWindI_Click(i); });
    // Enabled states are refreshed just before a menu opens, so they match the selection at that
    // moment: File and Edit through mnuMain_Click, View and Window through tlbC.
    for (QMenu* title : {m.mnuMain[0], m.mnuMain[1]})
        connect(title, &QMenu::aboutToShow, this, &frmZorv::mnuMain_Click);
    for (QMenu* menu : {m.mnuView, m.mnuWind})
        connect(menu, &QMenu::aboutToShow, this, &frmZorv::tlbC);

    // Each pair holds the item of the main menu and its twin in the pop-up menu, which share one
    // handler. A nullptr marks a command without a twin and is skipped in the loop below.
    const std::pair<std::pair<QAction*, QAction*>, void (frmZorv::*)()> switches[] = {
        {{m.mnuViewIA, m.pkViewIA}, &frmZorv::mnuViewIA_Click},
        {{m.mnuViewStat, m.pkViewStat}, &frmZorv::mnuViewStat_Click},
        {{m.mnuViewSymb, m.pkViewSymb}, &frmZorv::mnuViewSymb_Click},
        {{m.mnuViewAD, m.pkViewAD}, &frmZorv::mnuViewAD_Click},
        {{m.mnuViewIH, m.pkViewIH}, &frmZorv::mnuViewIH_Click},
        {{m.mnuViewIF, m.pkViewIF}, &frmZorv::mnuViewIF_Click},
        {{m.mnuOnTop, m.pkOnTop}, &frmZorv::pkOnTop_Click},
        {{m.mnuViewLineNo, nullptr}, &frmZorv::mnuViewLineNo_Click}};
    // The init capture copies the handler, since a structured binding cannot be captured directly
    // before C++20.
    for (const auto& [items, handler] : switches)
        for (QAction* item : {items.first, items.second})
            if (item)
                onClick(item, this, [this, handler = handler] { (this->*handler)(); });
    for (auto* items : {&m.mnuVIAV, &m.pkVIAV})
        for (const auto& [index, item] : *items)
            onClick(item, this, [this, index = index] { mnuVIAV_Click(index); });

    // Commands without an index. Several are also reached through trigger() from mnuFileI_Click
    // and mnuHelpI_Click, so a change to a handler here changes those menu entries too.
    const std::pair<QAction*, std::function<void()>> items[] = {
        {m.pkSP[1], [this] { pkSP_Click(1); }},
        {m.pkSP[2], [this] { pkSP_Click(2); }},
        {m.pkCut, [this] { txtF_->cut(); }},
        {m.pkCopy, [this] { txtF_->copy(); }},
        {m.pkPaste, [this] { txtF_->paste(); }},
        {m.pkUndo, [this] { mnuEditI_Click(0); }},
        {m.pkContOpen,
         [this] {
             // The File menu triggers this item instead of calling the open command itself, so it
             // gets the new highlighting as well.
             tlbM_ButtonClick(MainMenus::OpenButton);
             rehighlightAll();
         }},
        {m.pkContSave, [this] { saveContentAs(); }},
        {m.pkPrint, [this] { tlbM_ButtonClick(MainMenus::PrintButton); }},
        {m.pkContClear, [this] { CMD_Click(2); }},
        {m.pkConstEdit, [this] { pkConstEdit_Click(); }},
        {m.pkConst.more, [this] { pkConstmore_Click(); }},
        {m.mnuConst.more, [this] { mnuConstmore_Click(); }},
        {m.pkEinst, [this] { pkEinst_Click(); }},
        {m.pkHelp, [this] { taskCom(taskShowHelp); }},
        {m.pkUpDate, [] { ComBas::checkForUpdate(false); }},
        {m.pkFB, [this] { showInfoWindow(QStringLiteral("EF")); }},
        {m.pkBuk, [this] { showInfoWindow(QStringLiteral("EB")); }},
        {m.pkFAQ, [this] { openMakerPage(FaqPage); }},
        {m.pkHVB, [this] { openMakerPage(CompanyPage); }},
        {m.pkDonate, [this] { openMakerPage(DonationPage); }},
        {m.pklx, [this] { openMakerPage(BrandPage); }}};
    for (const auto& [item, handler] : items)
        onClick(item, this, handler);

    for (FunctionMenu* f : {&m.pkFunc, &m.mnuFunc})
        for (QMenu* submenu : f->submenus)
            connect(submenu, &QMenu::triggered, this, &frmZorv::insertFunction);
    for (ConstantMenu* c : {&m.pkConst, &m.mnuConst})
        for (int group : ConstantMenu::groupOf)
            connect(c->groups[std::size_t(group)], &QMenu::triggered, this, &frmZorv::insertTag);
    connect(m.pkOP, &QMenu::triggered, this, &frmZorv::insertTag);

    for (int number : m.toolButtonNumbers())
        onClick(m.toolButton(number), this, [this, number] { tlbM_ButtonClick(number); });
}

// Maps the position in the File menu to a command. The numbers are positions in mnuFileI, so
// inserting or moving an entry there means renumbering the cases; a position without a case does
// nothing.
void frmZorv::mnuFileI_Click(int index)
{
    const MainMenus& m = *menus_;
    switch (index) {
    case 2: m.pkContClear->trigger(); break;
    case 3: m.pkContOpen->trigger(); break;
    case 4: m.pkContSave->trigger(); break;
    case 5: m.pkPrint->trigger(); break;
    case 7: pkEinst_Click(); break;
    case 10: m.pkUpDate->trigger(); break;
    case 12: CMD_Click(0); break;
    default: break;
    }
}

// Runs the Edit command at the given position in mnuEditI. Undo and redo also arrive here from the
// toolbar and the pop-up menu, which pass 0 and 1, so these two numbers must stay in step with
// those callers.
void frmZorv::mnuEditI_Click(int index)
{
    using editorKeys::EditorCommand;
    FindReplaceMain& find = FindReplaceMain::instance();
    switch (index) {
    case 0:
    case 1:
        worksheetCommand(index == 0 ? EditorCommand::Undo : EditorCommand::Redo);
        // Undo and redo can move the caret and change what is possible next, so the caret report
        // and the toolbar are refreshed right after the command.
        txtF_->selChange();
        tlbC();
        break;
    case 3: txtF_->cut(); break;
    case 4: txtF_->copy(); break;
    case 5: txtF_->paste(); break;
    case 6: textcommands::selectAllText(*txtF_, true); break;
    case 7: textcommands::selectAllText(*txtF_, false); break;
    case 9: textcommands::pasteTxt(*txtF_, QStringLiteral("\r\n")); break;
    case 11: find.showFind(txtF_); break;
    case 12: find.findNext(); break;
    case 13: find.showReplace(txtF_); break;
    default: break;
    }
}

void frmZorv::mnuHelpI_Click(int index)
{
    const MainMenus& m = *menus_;
    switch (index) {
    case 2: m.pkHelp->trigger(); break;
    case 3: showInfoWindow(QStringLiteral("units")); break;
    case 4: m.pkFAQ->trigger(); break;
    case 6: m.pkUpDate->trigger(); break;
    case 7: m.pkHVB->trigger(); break;
    case 8: m.pkDonate->trigger(); break;
    case 9: m.pklx->trigger(); break;
    case 10: m.pkFB->trigger(); break;
    case 11: m.pkBuk->trigger(); break;
    case 13: showInfoWindow(QStringLiteral("SYS")); break;
    case 14: showAbout(); break;
    default: break;
    }
}

// Sets the states of undo, redo and the two selection items when File or Edit is about to open.
// popupRefr runs first, so the values set below are the ones that hold for these four.
void frmZorv::mnuMain_Click()
{
    MainMenus& m = *menus_;
    popupRefr(*txtF_, true);
    const QTextCursor caret = txtF_->textCursor();
    // characterCount includes the final paragraph mark, which cannot be selected. The text "abc"
    // counts 4, so length is 3, and item 6 is disabled once all 3 characters are selected. In an
    // empty document both sides are 0 and it is disabled too.
    const int length = txtF_->document()->characterCount() - 1;
    m.mnuEditI[6]->setEnabled(length != caret.selectionEnd() - caret.selectionStart());
    m.mnuEditI[7]->setEnabled(caret.hasSelection());
    // The toolbar buttons hold the undo and redo state; the menu only copies it.
    m.mnuEditI[0]->setEnabled(m.toolButton(MainMenus::UndoButton)->isEnabled());
    m.mnuEditI[1]->setEnabled(m.toolButton(MainMenus::RedoButton)->isEnabled());
}

// Runs the command of a toolbar button, mostly by handing over to the handler that the menus use.
// Cut, copy and paste first check the matching pop-up item, so a button does nothing while that
// item is disabled.
void frmZorv::tlbM_ButtonClick(int button)
{
    using editorKeys::EditorCommand;
    MainMenus& m = *menus_;
    switch (button) {
    case MainMenus::OpenButton: worksheetCommand(EditorCommand::OpenContent); break;
    case MainMenus::SaveButton: saveContentAs(); break;
    case MainMenus::PrintButton: worksheetCommand(EditorCommand::PrintContent); break;
    case MainMenus::ClearButton: CMD_Click(2); break;
    case MainMenus::CutButton:
        if (m.pkCut->isEnabled())
            txtF_->cut();
        break;
    case MainMenus::CopyButton:
        if (m.pkCopy->isEnabled())
            txtF_->copy();
        break;
    case MainMenus::PasteButton:
        if (m.pkPaste->isEnabled())
            txtF_->paste();
        break;
    case MainMenus::UndoButton: mnuEditI_Click(0); break;
    case MainMenus::RedoButton: mnuEditI_Click(1); break;
    case MainMenus::EvalButton: taskCom(taskEvaluateLine); break;
    case MainMenus::KeypadButton: mnuViewIA_Click(); break;
    case MainMenus::SettingsButton:
        // Pending events are handled before the options dialog opens, and the pop-up item is
        // enabled again whatever its state was.
        QCoreApplication::processEvents();
        m.pkEinst->setEnabled(true);
        pkEinst_Click();
        break;
    case MainMenus::GermanButton: pkSP_Click(1); break;
    case MainMenus::EnglishButton: pkSP_Click(2); break;
    case MainMenus::HelpButton: showAbout(); break;
    default: break;
    }
}

// The item's data holds the key from which functionTemplate makes the text to insert. Separators
// carry no function and are passed over.
void frmZorv::insertFunction(const QAction* item)
{
    if (item && !item->isSeparator())
        textcommands::pasteTxt(*txtF_, functionTemplate(item->data().toString()));
}

void frmZorv::insertTag(const QAction* item)
{
    // Items that open a submenu are only headings and insert nothing.
    if (!item || item->isSeparator() || item->menu())
        return;
    QString tag = item->data().toString();
    // The operator "i" is listed as a rich-text fragment; the worksheet takes the letter.
    if (tag.size() > 1 && tag.startsWith(u'\\'))
        tag = ComBas::rtfToPlain(tag).trimmed();
    textcommands::pasteTxt(*txtF_, tag);
}

// Uses dialogRecord as both input and result of the dialog. The caption is cleared beforehand, so
// text found in it afterwards was put there while the dialog ran, and it is inserted only if the
// dialog was not cancelled.
void frmZorv::pkConstmore_Click()
{
    ComBas::dialogRecord.mode = 9;
    ComBas::dialogRecord.selectMode = 0;
    ComBas::dialogRecord.caption.clear();
    ComBas::showDialogRecord();
    // Constants added or deleted in the manager get their keys at once.
    if (frmKeyBoard* pad = keypad())
        pad->taskCom(frmKeyBoard::taskLayout);
    if (!ComBas::dialogRecord.caption.isEmpty() && !ComBas::dialogCancelled)
        textcommands::pasteTxt(*txtF_, ComBas::dialogRecord.caption);
}

void frmZorv::mnuConstmore_Click()
{
    pkConstEdit_Click();
}

void frmZorv::showInfoWindow(const QString& mode)
{
    // The mode is kept as data of pkFB whichever window is opened, so that item's data holds the
    // last mode shown through here.
    menus_->pkFB->setData(mode);
    ComBas::showInfoWindow(mode);
}

void frmZorv::openMakerPage(int page)
{
    // The page is used as an index without a range check, so callers must pass a MakerPage value.
    const PageAddress& address = kMakerPages[page];
    ComBas::openDocument(
        QString::fromLatin1(ComBas::langOffset == 0 ? address.german : address.english));
}

void frmZorv::popupInsertMenu(QMenu* menu)
{
    // The item states are brought up to date before the menu shows.
    popupRefr(*txtF_, true);
    // cursorRect is in viewport coordinates, so the viewport and not the editor has to do the
    // mapping. popup() returns at once; the choice arrives later through the triggered signal.
    menu->popup(txtF_->viewport()->mapToGlobal(txtF_->cursorRect().bottomLeft()));
}
