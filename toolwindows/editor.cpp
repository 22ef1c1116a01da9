/*
 * Runs a text editor window with its menus, toolbar, status bar and undo history. Menu items,
 * toolbar buttons and shortcut keys all end in the mnu..._Click methods, so a command behaves
 * alike from each of them. showText and openFile bring in a text together with its line break,
 * which text() puts back when the text is saved or handed to the host. Qt's own undo is off;
 * history_ records the states, fed by textChanged and updateEditState. The constructor makes just
 * a bare window: load() has to follow to build the menus, dock the window and switch the history
 * on, and closeEvent undoes the docking and the menu attachment.
 */
#include "toolwindows/editor.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/stopped.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/commondialogs.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/inputhistory.h"
#include "services/ui/msgdialog.h"
#include "services/ui/odmenus.h"
#include "services/ui/ontop.h"
#include "services/ui/twips.h"
#include "toolwindows/texteditor.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/findreplace.h"
#include "worksheet/textcommands.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDiagramEntry = 54, kToolbarEntry = 40, kFontEntry = 48;
constexpr int kTopMenus[4] = {1060, 1110, 1188, 1180};
// A 0 stands for a separator. The places in these tables are the menu indexes that the File... and
// Edit... constants name, so an entry cannot move without them.
constexpr int kFileTexts[7] = {1062, 1921, 1924, 0, 1068, 0, 1310};
constexpr int kEditTexts[10] = {1424, 1425, 0, 1020, 1021, 1022, 0, 1170, 1171, 1172};
constexpr int kViewText = 1191, kHelpText = 1435;
constexpr int kCaption = 1956, kPosition = 1496, kVariableTitle = 1367;
constexpr double kClientMinimum = 1000; // twips
constexpr int kClearQuestion = 3327; // "Do you really want to clear the text editor"

// Toolbar buttons 1 to 10: picture key, or empty for a separator.
const char* const kButtonKeys[10] = {"open", "save", "clear", nullptr, "cut",
                                     "copy", "paste", nullptr, "undo", "redo"};

// The text box takes its shortcut keys from the window: none of them acts on a press, so that
// each runs once, on its release.
class EditorTextBox final : public QTextEdit {
public:
    explicit EditorTextBox(frmEditor* window) : QTextEdit(window), window_(window) {}

    // The function keys count with any modifier, the letters with Ctrl alone: Ctrl+Z is a
    // shortcut, Ctrl+Shift+Z and a plain Z are not. runShortcut uses the same test, so a press
    // held back here is one that the release can run.
    static bool isShortcut(int key, Qt::KeyboardModifiers modifiers)
    {
        if (key == Qt::Key_F1 || key == Qt::Key_F3 || key == Qt::Key_F5)
            return true;
        static const int ctrlKeys[] = {Qt::Key_Z, Qt::Key_Y, Qt::Key_X, Qt::Key_C, Qt::Key_V,
                                       Qt::Key_F, Qt::Key_H, Qt::Key_N, Qt::Key_S, Qt::Key_O};
        // The mask leaves out the keypad modifier, which therefore does not matter.
        return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                             Qt::MetaModifier)) == Qt::ControlModifier &&
               std::find(std::begin(ctrlKeys), std::end(ctrlKeys), key) != std::end(ctrlKeys);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The chord has to see each press, shortcut or not, because the release asks it for the
        // modifiers.
        chord_.pressed(*event);
        if (isShortcut(event->key(), event->modifiers()))
            event->accept();
        else if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty() &&
                 event->text().front().isPrint())
            event->ignore(); // Alt and a letter is a menu mnemonic, never text
        else
            QTextEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        // A key held down also sends repeated releases. They are left out, so the command runs
        // when the key is really let go.
        if (!event->isAutoRepeat() && window_->runShortcut(event->key(), chord_.released(*event)))
            event->accept();
        else
            QTextEdit::keyReleaseEvent(event);
    }

private:
    frmEditor* window_;
    KeyChord chord_;
};

} // namespace

frmEditor::frmEditor(EditorHost& host, int index, QWidget* parent)
    : QMainWindow(parent), host_(host), index_(index), lineBreak_(crlf::lineBreak)
{
    setObjectName(QStringLiteral("frmEditor"));
    // Qt deletes the window after an accepted close, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Opened by a formula: the keys stay in the worksheet until the user clicks into the window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Editor"));
    // At 96 dpi this is 390 by 345 pixels.
    resize(ComBas::toPixels(5850, this), ComBas::toPixels(5175, this));

    txtEdit_ = new EditorTextBox(this);
    txtEdit_->setObjectName(QStringLiteral("txtEdit"));
    txtEdit_->setAcceptRichText(false);
    // history_ keeps the states instead; with both at work there would be two separate undo lists.
    txtEdit_->setUndoRedoEnabled(false);
    txtEdit_->setLineWrapMode(QTextEdit::NoWrap);
    txtEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter reports when the box gets the focus, and eventFilter then refreshes the buttons
    // and menu items.
    txtEdit_->installEventFilter(this);
    setCentralWidget(txtEdit_);
    connect(txtEdit_, &QTextEdit::textChanged, this, &frmEditor::textChanged);
    connect(txtEdit_, &QTextEdit::cursorPositionChanged, this, &frmEditor::updateEditState);
    connect(txtEdit_, &QTextEdit::selectionChanged, this, &frmEditor::updateEditState);
    // Stays off until load() has set the font, so that the preparation of the box is not recorded.
    history_.undoEnabled = false;
    // The clipboard can change in any program, and Paste must follow it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &frmEditor::updateEditState);

    tlbM_ = new QToolBar(this);
    tlbM_->setObjectName(QStringLiteral("tlbM"));
    tlbM_->setMovable(false);
    tlbM_->setFloatable(false);
    // Takes the toolbar out of the window's context menu, where the user could otherwise hide it.
    tlbM_->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, tlbM_);

    // The "hint" panel takes the free width. updateEditState uses the "pos" panel without a null
    // test, so that one must exist.
    for (const char* key : {"pos", "hint", "", ""}) {
        auto* panel = new QLabel(statusBar());
        panel->setObjectName(QString::fromLatin1(key));
        if (QLatin1StringView(key) == u"hint")
            statusBar()->addWidget(panel, 1);
        else
            statusBar()->addWidget(panel);
        panels_.append(panel);
    }
    statusBar()->setSizeGripEnabled(true);

    for (int i = 0; i < 4; ++i) {
        menus_[i] = menuBar()->addMenu(QString());
        connect(menus_[i], &QMenu::aboutToShow, this, &frmEditor::updateEditState);
    }
    // Until the menus are built, each menu holds only its first item, without a caption.
    QList<QAction*>* items[4] = {&fileItems_, &editItems_, &viewItems_, &helpItems_};
    // Exactly one item per menu: layout() takes a File list of size 1 as the sign that buildMenus
    // has not run.
    for (int i = 0; i < 4; ++i)
        items[i]->append(menus_[i]->addAction(QString()));
    // The index is looked up at the time of the click, so items added later work without a new
    // connection. An action that is not in the list gives -1, which the handler ignores.
    connect(menus_[0], &QMenu::triggered, this,
            [this](QAction* a) { mnuFileI_Click(int(fileItems_.indexOf(a))); });
    connect(menus_[1], &QMenu::triggered, this,
            [this](QAction* a) { mnuEditI_Click(int(editItems_.indexOf(a))); });
    connect(menus_[2], &QMenu::triggered, this,
            [this](QAction* a) { mnuViewI_Click(int(viewItems_.indexOf(a))); });
    connect(menus_[3], &QMenu::triggered, this,
            [this](QAction* a) { mnuHelpI_Click(int(helpItems_.indexOf(a))); });
}

frmEditor::~frmEditor() = default;

// Returns a reference, so a caller can change the flag as well as read it. An index outside the
// shared list uses the window's own flag.
bool& frmEditor::docked()
{
    auto& flags = ComBas::dockedFlags().editorDocked;
    return index_ >= 0 && index_ < int(flags.size()) ? flags[std::size_t(index_)] : ownDocked_;
}

// Gives null for an unknown key.
QLabel* frmEditor::statusPanel(const QString& key) const
{
    for (QLabel* panel : panels_)
        if (panel->objectName() == key)
            return panel;
    return nullptr;
}

// The menu numbers are 0, 1, 2 and 6; the last one leads to menus_[3], and others give null.
QMenu* frmEditor::mMain(int index) const
{
    switch (index) {
    case 0: return menus_[0];
    case 1: return menus_[1];
    case 2: return menus_[2];
    case 6: return menus_[3];
    default: return nullptr;
    }
}

// Completes the window after construction. From the first line on, a resize runs layout() and
// closeEvent has something to undo.
void frmEditor::load()
{
    loaded_ = true;
    if (ComBas::recField(4, ComBas::readSetting(kDiagramEntry)).trimmed() == u"1")
        ComBas::setTopmost(this, true);
    // The font the box has now is the fallback for parts that the setting does not give.
    const ComBas::FontSetting font = ComBas::fontFromSetting(
        ComBas::readSetting(kFontEntry),
        {.name = txtEdit_->font().family(), .size = txtEdit_->font().pointSizeF()});
    QFont boxFont = txtEdit_->font();
    boxFont.setFamily(font.name);
    // A font set in pixels reports -1 as its point size, and Qt refuses sizes of 0 or less.
    if (font.size > 0)
        boxFont.setPointSizeF(font.size);
    txtEdit_->setFont(boxFont);
    modDocking::dockForm(this);
    restorePosition();
    buildMenus();
    history_.undoEnabled = true;
    layout();
    modODMenus::odmAttach(this, true);
    modSpecialEffects::fadeForm(this, true);
}

// Carries out a command given by number. V1 is used for the on-top state alone, where 0 means off;
// the last parameter is ignored. Unknown numbers do nothing, and the result is an empty QVariant
// in all cases.
QVariant frmEditor::taskCom(int iTask, double V1, double)
{
    switch (iTask) {
    case taskRestorePosition: restorePosition(); break;
    case taskLayout: layout(); break;
    case taskSetOnTop: ComBas::setTopmost(this, V1 != 0); break;
    case taskUpdateCaption: setWindowTitle(ComBas::resText(kCaption) + QStringLiteral(": ") + tag_); break;
    case taskRelabel: buildMenus(); break;
    default: break;
    }
    return {};
}

void frmEditor::restorePosition()
{
    ComBas::placeOpenedWindow(this,
                              ComBas::storedOffset(ComBas::readSetting(kDiagramEntry), this));
    snapToMain();
}

void frmEditor::snapToMain()
{
    // Windows with an index above 100 stay where they are.
    if (index_ <= 100)
        ComBas::snapToMainWindow(true, this, docked());
}

// Sets titles and items, and can run again to renew all captions. The toolbar is built after the
// items because its tooltips are taken from them.
void frmEditor::buildMenus()
{
    // Titles with keyboard mnemonics, unique over the bar, as in the main window.
    QStringList titles;
    for (const int text : kTopMenus)
        titles.append(ComBas::resText(text));
    titles = ComBas::withMnemonics(titles);
    for (int i = 0; i < 4; ++i)
        menus_[i]->setTitle(titles[i]);
    // Turns the 0 of the tables into "-", the caption that stands for a separator.
    const auto caption = [](int id) { return id ? ComBas::resText(id) : QStringLiteral("-"); };
    for (int i = 0; i < 7; ++i)
        modODMenus::setMenuArrayItem(menus_[0], fileItems_, i, caption(kFileTexts[i]), 0);
    for (int i = 0; i < 10; ++i)
        modODMenus::setMenuArrayItem(menus_[1], editItems_, i, caption(kEditTexts[i]), 0);
    modODMenus::setMenuArrayItem(menus_[2], viewItems_, 0, caption(kViewText), 0);
    modODMenus::setMenuArrayItem(menus_[3], helpItems_, 0, caption(kHelpText), 0);
    // Only the View item carries a check mark.
    for (const QList<QAction*>* items : {&fileItems_, &editItems_, &helpItems_})
        for (QAction* item : *items)
            item->setCheckable(false);
    taskCom(taskUpdateCaption);
    buildToolbar();
    modODMenus::odmMenuBarOwnerDraw(this);
}

// Builds the toolbar from scratch, so it also serves a change of icon size or of captions. The
// menu items must exist already.
void frmEditor::buildToolbar()
{
    double setting = 0;
    try {
        // A setting that overflows leaves the value 0 and so the small icons.
        setting = rt::val(ComBas::recField(0, ComBas::readSetting(kToolbarEntry)));
    } catch (const checked::ArithmeticError&) {
    }
    // The whole part decides, whatever its sign: 1, 1.7 and -1 give large icons, 0.9 and 2 small
    // ones.
    const bool large = std::abs(std::trunc(setting)) == 1;
    tlbM_->setIconSize(large ? QSize(24, 24) : QSize(16, 16));
    // Deleting an action also takes it off the toolbar. The list is cleared at once, so that no
    // dead pointers stay in it.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int button = 1; button <= 10; ++button) {
        const char* key = kButtonKeys[button - 1];
        QAction* action = key ? tlbM_->addAction(QString()) : tlbM_->addSeparator();
        if (key) {
            action->setObjectName(QString::fromLatin1(key));
            action->setIcon(host_.editorToolbarPicture(QString::fromLatin1(key), large));
            connect(action, &QAction::triggered, this, [this, button] { tlbM_ButtonClick(button); });
        }
        buttons_.append(action);
    }
    // Takes the button number counted from 1 and uses the caption of the matching menu item as
    // text and tooltip.
    const auto tip = [this](int button, QAction* item) {
        buttons_[button - 1]->setText(item->text());
        buttons_[button - 1]->setToolTip(item->text());
    };
    tip(1, fileItems_[FileOpen]);
    tip(2, fileItems_[FileSave]);
    tip(3, fileItems_[FileClear]);
    tip(5, editItems_[EditCut]);
    tip(6, editItems_[EditCopy]);
    tip(7, editItems_[EditPaste]);
    tip(9, editItems_[EditUndo]);
    tip(10, editItems_[EditRedo]);
    layout();
}

// Enforces the smallest size, builds missing menus and snaps the window to the main window. A
// minimised window skips all this and just gets its buttons and items refreshed.
void frmEditor::layout()
{
    // The steps below lead back here: resize() through resizeEvent, and buildMenus() through
    // buildToolbar(). The flag ends such nested calls at once.
    if (layoutRunning_)
        return;
    layoutRunning_ = true;
    if (!isMinimized()) {
        if (const QScreen* shown = screen()) {
            const QSize area = shown->geometry().size();
            // At least a tenth of the screen each way: 192 by 108 on a screen of 1920 by 1080.
            resize(std::max(width(), area.width() / 10), std::max(height(), area.height() / 10));
        }
        const int step = ComBas::toPixels(kClientMinimum, this);
        const int minimum = step + menuBar()->sizeHint().height();
        int grown = height();
        // The height grows in whole steps and can pass the minimum. With a step of 67 and a menu
        // bar of 22 the minimum is 89, and a height of 30 becomes 97.
        while (grown < minimum)
            grown += step;
        if (grown != height())
            resize(width(), grown);
        if (fileItems_.size() == 1)
            buildMenus();
        if (loaded_ && isVisible())
            snapToMain();
    }
    layoutRunning_ = false;
    updateEditState();
}

// Brings buttons, menu items and the position display in line with the box, the clipboard and the
// history. The caret is reported to the history first, before canUndo and canRedo are asked.
void frmEditor::updateEditState()
{
    history_.caretMoved(*txtEdit_);
    // While buildToolbar is filling the list it has fewer than ten entries, and the places below
    // would not exist. Place 4 is button 5, "cut".
    if (buttons_.size() == 10) {
        const bool selected = txtEdit_->textCursor().hasSelection();
        const bool clipText = !QGuiApplication::clipboard()->text().isEmpty();
        buttons_[4]->setEnabled(selected);
        buttons_[5]->setEnabled(selected);
        buttons_[6]->setEnabled(clipText);
        buttons_[8]->setEnabled(history_.canUndo());
        buttons_[9]->setEnabled(history_.canRedo());
        if (editItems_.size() == 10) {
            editItems_[EditCopy]->setEnabled(selected);
            editItems_[EditCut]->setEnabled(selected);
            editItems_[EditPaste]->setEnabled(clipText);
            editItems_[EditUndo]->setEnabled(history_.canUndo());
            editItems_[EditRedo]->setEnabled(history_.canRedo());
        }
    }
    if (!viewItems_.isEmpty()) {
        viewItems_[0]->setCheckable(true);
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false
        // while the window is not shown yet.
        viewItems_[0]->setChecked(!statusBar()->isHidden());
    }
    const QTextCursor cursor = txtEdit_->textCursor();
    const QTextBlock line = txtEdit_->document()->findBlock(cursor.selectionStart());
    statusPanel(QStringLiteral("pos"))
        ->setText(ComBas::resText(kPosition, {QString::number(line.blockNumber() + 1),
                                              QString::number(cursor.selectionStart() -
                                                              line.position() + 1)}));
}

void frmEditor::textChanged()
{
    if (history_.change(*txtEdit_))
        updateEditState();
}

// Replaces the content with a given text and takes over its tag and labels. Throws
// stoppable::Stopped if Escape is pressed during a long filling; the box is then empty, while tag,
// labels and line break are already the new ones.
void frmEditor::showText(const QString& text, const QString& tag, const ColumnLabels& labels)
{
    tag_ = tag;
    labels_ = labels;
    lineBreak_ = modTextEditor::lineBreakOf(text);
    // Setting the text records one state at most: the new text.
    history_.undoBusy = true;
    txtEdit_->setPlainText(QString());
    QTextCursor cursor(txtEdit_->document());
    // A long text goes in piece by piece, whole lines each, and Escape is polled between two
    // pieces: a stopped filling leaves the editor empty and ends the evaluation that fills it.
    constexpr qsizetype kPiece = qsizetype(1) << 17;
    for (qsizetype at = 0; at < text.size();) {
        // A piece runs to the first line feed at or after 131072 characters, so a CR LF pair is
        // not split. Without one, or with less text left, the rest goes in at once.
        const qsizetype lineEnd = at + kPiece < text.size() ? text.indexOf(u'\n', at + kPiece) : -1;
        const qsizetype end = lineEnd < 0 ? text.size() : lineEnd + 1;
        // A text that fits in one piece is passed as it is, without the copy that mid() makes.
        crlf::insert(cursor, at == 0 && end == text.size() ? text : text.mid(at, end - at),
                     cursor.charFormat());
        at = end;
        // Not asked after the last piece: a text that is complete stays.
        if (at < text.size() && keystate::escapePoller().escapePressed()) {
            txtEdit_->setPlainText(QString());
            // Must be reset before the throw, or the history would stay switched off for later
            // edits.
            history_.undoBusy = false;
            throw stoppable::Stopped();
        }
    }
    crlf::placeCaret(*txtEdit_, 0);
    // Recording is on again before the complete text is handed to the history as a single state.
    // An empty text in a window without earlier states is not recorded.
    history_.undoBusy = false;
    // A window that shows a text again keeps the earlier states before it.
    if (!text.isEmpty() || !history_.undoList().empty())
        history_.change(*txtEdit_);
    updateEditState();
}

// Gives the text with the line break it came with. A file that used a bare line feed gets it back
// when saved, although the box delivers crlf::lineBreak.
QString frmEditor::text() const
{
    QString all = crlf::text(*txtEdit_->document());
    if (lineBreak_ != crlf::lineBreak)
        all.replace(crlf::lineBreak, lineBreak_);
    return all;
}

// Replaces everything as one edit: within the edit block the box reports a single change, so one
// undo brings the former text back.
void frmEditor::setWholeText(const QString& text)
{
    QTextCursor cursor(txtEdit_->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // Read before the removal, so that the new text takes on the format of the old.
    const QTextCharFormat format = cursor.charFormat();
    cursor.removeSelectedText();
    crlf::insert(cursor, text, format);
    cursor.endEditBlock();
    txtEdit_->setTextCursor(cursor);
}

// The index is the place in the menu; separators and -1 fall through to the default.
void frmEditor::mnuFileI_Click(int index)
{
    switch (index) {
    case FileOpen: openFile(); break;
    case FileSave: saveFile(); break;
    case FileClear: clearText(); break;
    case FileVariable: variableFromText(); break;
    case FileClose: closeWindow(); break;
    default: break;
    }
}

void frmEditor::mnuEditI_Click(int index)
{
    switch (index) {
    case EditUndo: undoRedo(false); break;
    case EditRedo: undoRedo(true); break;
    case EditCut: textcommands::cutToClipboard(*txtEdit_); break;
    case EditCopy: textcommands::copyToClipboard(*txtEdit_); break;
    case EditPaste: textcommands::pasteFromClipboard(*txtEdit_); break;
    case EditFind: FindReplaceMain::instance().showFind(txtEdit_); break;
    case EditFindNext: FindReplaceMain::instance().findNext(); break;
    case EditReplace: FindReplaceMain::instance().showReplace(txtEdit_); break;
    // An unknown index returns without the refresh below, which the real commands need because
    // they may change selection, clipboard or history.
    default: return;
    }
    updateEditState();
}

void frmEditor::mnuViewI_Click(int index)
{
    if (index != 0)
        return;
    statusBar()->setHidden(!statusBar()->isHidden());
    // Also renews the check mark of the item, since layout() ends in updateEditState().
    layout();
}

void frmEditor::mnuHelpI_Click(int index)
{
    if (index == 0)
        ComBas::showHelp(0);
}

// Buttons 4 and 8 are separators and have no case.
void frmEditor::tlbM_ButtonClick(int button)
{
    switch (button) {
    case 1: mnuFileI_Click(FileOpen); break;
    case 2: mnuFileI_Click(FileSave); break;
    case 3: mnuFileI_Click(FileClear); break;
    case 5: mnuEditI_Click(EditCut); break;
    case 6: mnuEditI_Click(EditCopy); break;
    case 7: mnuEditI_Click(EditPaste); break;
    case 9: mnuEditI_Click(EditUndo); break;
    case 10: mnuEditI_Click(EditRedo); break;
    default: break;
    }
}

// Returns true if the key was a command, and the caller then accepts the release. The test at the
// start keeps a plain Z from acting as undo, as the switch looks at the key alone.
bool frmEditor::runShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    if (!EditorTextBox::isShortcut(key, modifiers))
        return false;
    switch (key) {
    case Qt::Key_Z: mnuEditI_Click(EditUndo); break;
    case Qt::Key_Y: mnuEditI_Click(EditRedo); break;
    case Qt::Key_X: mnuEditI_Click(EditCut); break;
    case Qt::Key_C: mnuEditI_Click(EditCopy); break;
    case Qt::Key_V: mnuEditI_Click(EditPaste); break;
    case Qt::Key_F: mnuEditI_Click(EditFind); break;
    case Qt::Key_H: mnuEditI_Click(EditReplace); break;
    case Qt::Key_F3: mnuEditI_Click(EditFindNext); break;
    case Qt::Key_N: mnuFileI_Click(FileClear); break;
    case Qt::Key_S: mnuFileI_Click(FileSave); break;
    case Qt::Key_O: mnuFileI_Click(FileOpen); break;
    case Qt::Key_F1: mnuHelpI_Click(0); break;
    case Qt::Key_F5: mnuFileI_Click(FileVariable); break;
    default: return false;
    }
    return true;
}

void frmEditor::undoRedo(bool redo)
{
    if (redo)
        history_.redoStep(*txtEdit_);
    else
        history_.undoStep(*txtEdit_);
    QTextCursor cursor = txtEdit_->textCursor();
    // Moving the cursor drops the selection and leaves the caret at its end.
    cursor.setPosition(cursor.selectionEnd());
    txtEdit_->setTextCursor(cursor);
    txtEdit_->viewport()->update();
}

// Line break and labels change only once the file has been read, so a cancelled dialog or an
// unreadable file leaves everything as it was. The old labels belonged to the old text and are
// dropped.
void frmEditor::openFile()
{
    const QString path =
        modComDLG::showOpenDialog(tag_, QString(), fileItems_[FileOpen]->text(), false);
    if (path.isEmpty())
        return;
    const std::optional<QString> read = modTextEditor::readTextFile(path);
    if (!read)
        return;
    lineBreak_ = modTextEditor::lineBreakOf(*read);
    labels_ = {};
    setWholeText(*read);
}

void frmEditor::saveFile()
{
    const QString path = modComDLG::showSaveDialog(tag_, QString(), fileItems_[FileSave]->text());
    if (!path.isEmpty())
        modTextEditor::writeTextFile(path, text());
}

void frmEditor::clearText()
{
    const int answer = ComBas::showMsg(ComBas::resText(kClearQuestion), QStringLiteral("JJ"), QStringLiteral("NN"),
                                       QString(), QString(), 1, QStringLiteral("1"), 151);
    // 0 is the first button, the consent. The clearing is an ordinary edit, so undo can bring the
    // text back.
    if (answer == 0) {
        labels_ = {};
        setWholeText(QString());
    }
}

// Asks for a name and hands text, name and labels to the host. Nothing happens if the input is
// cancelled.
void frmEditor::variableFromText()
{
    QString name;
    if (!ComBas::inputWithHistory(fileItems_[FileVariable]->text(),
                                  ComBas::resText(kVariableTitle), tag_, QString(), name))
        return;
    // Noted before the host is called, so that the caret can go back there afterwards.
    const int start = crlf::selection(*txtEdit_).start;
    host_.editorVariableFromText(text(), name, labels_);
    crlf::placeCaret(*txtEdit_, start);
}

void frmEditor::closeWindow()
{
    // closeEvent reads this flag during close(). It is shared, so it is reset at once, or windows
    // closed later would fade too.
    modSpecialEffects::fadeOnUnload = true;
    close();
    modSpecialEffects::fadeOnUnload = false;
}

void frmEditor::closeEvent(QCloseEvent* event)
{
    // Runs once per load(), and not at all for a window that was never loaded.
    if (loaded_) {
        // A spontaneous event comes from the window system, such as the close button of the frame.
        // A close() from code fades just when closeWindow() has set the flag.
        if (event->spontaneous() || modSpecialEffects::fadeOnUnload)
            modSpecialEffects::fadeForm(this, false);
        modDocking::undockForm(this);
        modODMenus::odmDetach(this);
        loaded_ = false;
    }
    QMainWindow::closeEvent(event);
}

void frmEditor::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The resize in the constructor comes before load(), when there is nothing to lay out.
    if (loaded_)
        layout();
}

void frmEditor::keyPressEvent(QKeyEvent* event)
{
    // Presses that reach the window, for instance when the box has no focus, are tracked in a
    // chord of its own for the release below.
    chord_.pressed(*event);
    QMainWindow::keyPressEvent(event);
}

void frmEditor::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat() && runShortcut(event->key(), chord_.released(*event)))
        event->accept();
    else
        QMainWindow::keyReleaseEvent(event);
}

bool frmEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtEdit_ && event->type() == QEvent::FocusIn)
        updateEditState();
    // The event is passed on, so the box still handles its focus itself.
    return QMainWindow::eventFilter(watched, event);
}
