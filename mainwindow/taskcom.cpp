// The main window's command method, its buttons and the shutdown sequence.

#include "mainwindow/frmzorv.h"

#include "platform/ui/sheetwriter.h"

#include "diagram/frmdiag.h"
#include "mainwindow/entryfields.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/rtfwriter.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/readfailure.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/msgdialog.h"
#include "services/ui/odmenus.h"
#include "services/ui/ontop.h"
#include "toolwindows/editor.h"
#include "worksheet/contentfiles.h"
#include "worksheet/documentformat.h"
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr int kTextClearQuestion = 2510;
constexpr int kTextNoDiagram = 3970;
constexpr int kStyleQuestion = 102;
constexpr int kStyleWarning = 154;
constexpr int kTextExitSaveFailed = 3409;
const QString defaultPrintSettings =
    QStringLiteral("20|15|27|20|Arial|8,25|1||||-1|0|-1|0|-1|0|1|1|1|1|1");

QColor fromColourRef(qint32 value)
{
    // The lowest byte is red, so 0x0000FF gives pure red and 0xFF0000 pure blue. The masks drop
    // the top byte, so a negative value also yields parts from 0 to 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A colour of the list in settings entry 49, when the list holds one at that position.
std::optional<QColor> listColour(int position)
{
    if (const std::optional<qint32> colour = ComBas::storedColour(quint8(position)))
        return fromColourRef(*colour);
    // An empty result means "leave the colour alone": fontFormat then sets no foreground, and
    // applyEditorFont keeps the palette's background.
    return std::nullopt;
}

// A merge changes only the properties the format holds. Weight, italic and underline are set
// either way, so a merge can also switch them off; without a colour or a positive size the text
// keeps its own.
QTextCharFormat fontFormat(const ComBas::FontSetting& font, std::optional<QColor> colour)
{
    QTextCharFormat format;
    format.setFontFamilies({font.name});
    format.setFontWeight(font.bold ? QFont::Bold : QFont::Normal);
    // A font sized in pixels reports a pointSizeF() of -1, which can arrive here through the
    // default in editorFont and must not become a size.
    if (font.size > 0)
        format.setFontPointSize(font.size);
    format.setFontItalic(font.italic);
    format.setFontUnderline(font.underline);
    if (colour)
        format.setForeground(*colour);
    return format;
}

// The editor font of settings entry 48, with the editor's own where the entry says nothing.
ComBas::FontSetting editorFont(const QWidget& editor)
{
    return ComBas::fontFromSetting(ComBas::readSetting(48), {.name = editor.font().family(),
                                                             .size = editor.font().pointSizeF()});
}

void applyFont(QTextEdit* box, const ComBas::FontSetting& font, std::optional<QColor> colour)
{
    // textCursor() returns a copy, but the copy edits the same document, so the text selected in
    // the box takes the format.
    box->textCursor().mergeCharFormat(fontFormat(font, colour));
}

} // namespace

QVariant frmZorv::taskCom(int fTask, int V1)
{
    // The other overload takes its arguments by reference. Here it gets this call's own copy of V1
    // and a zero, so a change to either does not reach the caller.
    int V2 = 0;
    return taskCom(fTask, V1, V2);
}

QVariant frmZorv::taskCom(int fTask, int& V1, int& V2)
{
    // Only taskUndoMemorySize and taskDefaultPrintSettings give a value back; the other tasks, and
    // an unknown number, end with an invalid QVariant.
    switch (fTask) {
    // Takes the path of the button, so the user is asked first when the window is shown to them.
    case taskClearContent: CMD_Click(2); break;
    case taskApplyEditorFont: applyEditorFont(); break;
    case taskRefreshEditorFont:
        if (!txtF_->isHidden())
            applyEditorFont();
        break;
    case taskShowHelp: ComBas::showHelp(0); break;
    case taskEditorKeyDown: txtF_->keyDown(V1, V2); break;
    case taskEditorKeyPress: txtF_->keyPress(V1); break;
    case taskEditorKeyUp: txtF_->keyUp(V1, V2); break;
    case taskEvaluateLine: {
        // A request, not a key: Shift left over from the last key typed must not make it a
        // line break.
        txtF_->setModifierHeld(false);
        int enter = 13;
        txtF_->keyPress(enter);
        break;
    }
    case taskNewDiagram: newDiagram(); break;
    case taskSelectDiagram: selectDiagram(V1); break;
    case taskRehighlight: rehighlightAll(); break;
    case taskSaveAndExit: saveAndExit(); break;
    case taskUndoMemorySize:
        // Capped before it is narrowed: 3,000,000,000 would turn negative as a qint32 and is
        // returned as 2,147,483,647 instead.
        return QVariant::fromValue<qint32>(
            qint32(std::min<qint64>(undo_->undoMemorySize(), std::numeric_limits<qint32>::max())));
    case taskApplyOnTop: applyOnTop(); break;
    case taskDefaultPrintSettings: return defaultPrintSettings;
    case taskSaveUserConsts: ioUserConsts(0); break;
    case taskRelabel: relabel(); break;
    default: break;
    }
    return {};
}

QTextCharFormat frmZorv::editorTextFormat() const
{
    return fontFormat(editorFont(*txtF_), listColour(2));
}

// Sets the font on the widgets and then merges it into the text as well, because characters with a
// format of their own do not follow the widget's font. Selection, scroll position and focus are
// disturbed on the way and put back at the end.
void frmZorv::applyEditorFont()
{
    const ComBas::FontSetting font = editorFont(*txtF_);
    // Starts from the present font, so an empty name or a size that is not positive leaves that
    // part as it was.
    QFont qfont = txtF_->font();
    if (!font.name.isEmpty())
        qfont.setFamily(font.name);
    if (font.size > 0)
        qfont.setPointSizeF(font.size);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    txtF_->setFont(qfont);
    text1_->setFont(qfont);

    const int scrollX = txtF_->horizontalScrollBar()->value();
    const int scrollY = txtF_->verticalScrollBar()->value();
    const QTextCursor kept = txtF_->textCursor();
    // The focus rests on a button during the change and goes back to the editor in the last step;
    // an early return in between would leave the keyboard on the button.
    cmd_[0]->setFocus();
    const std::optional<QColor> textColour = listColour(2);
    // An empty document has no character that could carry the merged format, so it gets a space
    // first.
    if (txtF_->document()->isEmpty())
        txtF_->setPlainText(QStringLiteral(" "));
    mergeIntoDocument(*txtF_->document(), fontFormat(font, textColour));
    if (const std::optional<QColor> back = listColour(3)) {
        QPalette palette = txtF_->palette();
        palette.setColor(QPalette::Base, *back);
        txtF_->setPalette(palette);
    }
    if (text1_->toPlainText().isEmpty())
        text1_->setPlainText(QStringLiteral(" "));
    if (!txtF_->isHidden())
        text1_->selectAll();
    applyFont(text1_, font, textColour);
    txtF_->setTextCursor(kept);
    // The size is passed as a whole number: 8.25 becomes 8 and 8.5 becomes 9.
    txtF_->highlightRTF(font.name, int(std::lround(font.size)), false);
    // Restored after the highlighting, since the merge, the cursor and the highlighting can each
    // move the view.
    txtF_->horizontalScrollBar()->setValue(scrollX);
    txtF_->verticalScrollBar()->setValue(scrollY);
    txtF_->setFocus();
}

void frmZorv::newDiagram()
{
    std::size_t slot = 0;
    // Takes the first slot whose window is gone or not loaded: with slots 0 and 2 in use and 1
    // closed, the new diagram gets slot 1. With all in use the list grows by one.
    while (slot < diagForms_.size() && diagForms_[slot] && diagForms_[slot]->isLoaded())
        ++slot;
    if (slot == diagForms_.size())
        diagForms_.emplace_back();
    curDiag_ = int(slot);
    createDiagramIn(slot);
}

void frmZorv::createDiagramIn(std::size_t slot)
{
    // Docked windows follow a move of the main window that the timer has not seen yet, before
    // the new window is placed against the main window where it is now.
    tmrMoveTimer();
    auto* window = new frmDiag(int(slot));
    // Stored before load(), so code reached from there already finds the window in its slot. The
    // slot does not own the window; it turns null once the window is deleted.
    diagForms_[slot] = window;
    window->load();
}

// number counts from 1, while diagForms_ and curDiag_ count from 0: number 3 picks slot 2. For a
// number without a loaded window curDiag_ stays, and the message goes into evalErrorText for the
// evaluation to report.
void frmZorv::selectDiagram(int number)
{
    // The range is tested before the list is indexed, as number 0 would otherwise become a huge
    // unsigned index.
    const bool exists = number >= 1 && number <= int(diagForms_.size()) &&
                        diagForms_[std::size_t(number - 1)] &&
                        diagForms_[std::size_t(number - 1)]->isLoaded();
    if (!exists) {
        state_->evalErrorText = ComBas::resText(kTextNoDiagram, QString::number(number));
        return;
    }
    // The chosen window comes to the front; the keys stay in the worksheet.
    diagForms_[std::size_t(number - 1)]->raise();
    curDiag_ = number - 1;
}

void frmZorv::applyOnTop()
{
    // The tick in the menu decides; the keypad, when there is one, has its check box and its
    // window brought in line with it.
    const bool on = menus_->pkOnTop->isChecked();
    ComBas::setTopmost(this, on);
    if (frmKeyBoard* pad = keypad()) {
        pad->chkV()->setChecked(on);
        ComBas::setTopmost(pad, on);
    }
}

void frmZorv::relabel()
{
    buildMenus();
    // While the main window is still loading, a relabel must not make it visible early.
    if (!loading_)
        show();
    // Empty slots and windows not loaded are passed over, so show() brings no closed window back.
    for (const QPointer<frmDiag>& window : diagForms_)
        if (window && window->isLoaded()) {
            window->taskCom(frmDiag::taskRelabel);
            window->show();
        }
    for (const QPointer<frmEditor>& window : editorForms_)
        if (window && window->isLoaded()) {
            window->taskCom(frmEditor::taskRelabel);
            window->show();
        }
}

void frmZorv::CMD_Click(int index)
{
    switch (index) {
    case 0:
        if (shutdownRan_)
            return;
        modSpecialEffects::fadeForm(this, false);
        QCoreApplication::processEvents();
        // The worksheet, the settings and the windows are dealt with here, before endProgram().
        taskCom(taskSaveAndExit);
        QCoreApplication::processEvents();
        endProgram();
        break;
    case 1:
        // The language ticks are copied from the toolbar buttons each time, just before the menu
        // opens.
        menus_->pkSP[1]->setChecked(menus_->toolButton(MainMenus::GermanButton)->isChecked());
        menus_->pkSP[2]->setChecked(menus_->toolButton(MainMenus::EnglishButton)->isChecked());
        popupRefr(*txtF_, true);
        menus_->mnuPop->popup(cmd_[1]->mapToGlobal(QPoint(0, cmd_[1]->height())));
        break;
    case 2: clearContent(); break;
    default: break;
    }
}

void frmZorv::clearContent()
{
    if (shownToUser()) {
        const int answer = ComBas::showMsg(ComBas::resText(kTextClearQuestion),
                                           QStringLiteral("JJ"), QStringLiteral("NN"), {},
                                           windowTitle(), 1, QStringLiteral("1"), kStyleQuestion);
        // Only answer 0 clears; any other result leaves the worksheet untouched.
        if (answer != 0)
            return;
    }
    txtF_->clear();
    txtF_->setModifierHeld(false);
    QCoreApplication::processEvents();
    // Two line breaks make three empty lines; the cursor then goes to the first.
    txtF_->setPlainText(QStringLiteral("\n\n"));
    txtF_->moveCursor(QTextCursor::Start);
    txtF_->selChange();
    txtF_->setFocus();
}

bool frmZorv::saveContentAs()
{
    return contentfiles::saveContentAs(
        *txtF_, txtF_->font(), listColour(2).value_or(txtF_->palette().color(QPalette::Text)));
}

// True does not prove that the file was written: it is also returned when the autosave was not
// loaded and when the user stopped the write. Whether the file holds the present sheet is told by
// savedDocument_ and savedChanges_.
bool frmZorv::saveContent(QString* error, bool stoppable)
{
    if (autosaveNotLoaded_)
        return true; // the file holds the worksheet, the window does not
    const QTextDocument& doc = *txtF_->document();
    atomicwrite::Result written;
    // The writer thread commits no copy while this write replaces the file, and knows which
    // change the file holds before it may take it again.
    const auto commitHolding = [this](const std::function<atomicwrite::Result()>& commit) {
        return sheetWriter_ ? sheetWriter_->commitHolding(sheetChanges_, commit) : commit();
    };
    // A smaller sheet is written in about a tenth of a second.
    constexpr int kSaveInStepsCharacters = 1 << 20;
    // The limit is 1,048,576 characters, and a sheet of exactly that many still goes the short
    // way. Once the program is ending the steps are not used, so Escape cannot cut that save
    // short.
    if (stoppable && !modal::programEnding() && doc.characterCount() > kSaveInStepsCharacters) {
        // A sheet of many megabytes takes seconds: the steps let Escape and an end request
        // through. Stopped, the file before stays whole and the next change writes it again.
        const EvaluationGuard guard;
        keystate::EscapePoller& escape = keystate::escapePoller();
        const auto goOn = [&escape] { return !escape.escapePressed(); };
        const std::optional<QByteArray> bytes = rtf::write(doc, goOn);
        // A stop is no failure, so no error is set; savedChanges_ stays as it was and the sheet
        // still counts as unsaved.
        if (!bytes)
            return true;
        constexpr qsizetype kPieceBytes = qsizetype(4) << 20;
        atomicwrite::Writer file(autosavePath());
        // A text of 10 MiB goes out in pieces of 4, 4 and 2 MiB, with Escape asked before the
        // second and the third. A failed write ends the loop, and the result is then taken from
        // commit().
        for (qsizetype at = 0; at < bytes->size() && file.ok(); at += kPieceBytes) {
            if (at > 0 && !goOn())
                return true; // the writer leaves the file before as it was
            file.write(bytes->constData() + at, std::min(kPieceBytes, bytes->size() - at));
            file.sync(); // on the disk step by step: the commit has little left to do
        }
        written = commitHolding([&file] { return file.commit(); });
    } else {
        const QByteArray bytes = rtf::write(doc);
        written = commitHolding(
            [this, &bytes] { return atomicwrite::writeFile(autosavePath(), bytes); });
    }
    if (!written && error)
        *error = ComBas::writeFailureText(written);
    if (written.ok) {
        // Set only after a successful write. saveContentAtExit compares both to skip a second
        // write; the document counts too, as the number of changes alone would not tell one
        // document from another.
        savedDocument_ = txtF_->document();
        savedChanges_ = sheetChanges_;
    }
    return written.ok;
}

// The autosave at the end of the program; when it fails, the user may save the worksheet
// elsewhere until that works or they let it go.
void frmZorv::saveContentAtExit()
{
    // An end request saves at once, before the end path: the sheet is not written twice (a
    // sheet of megabytes takes seconds).
    if (savedDocument_ == txtF_->document() && savedChanges_ == sheetChanges_)
        return;
    QString error;
    if (saveContent(&error))
        return;
    // Path and error are escaped because a backslash, as in a Windows path, or a brace would act
    // as markup in RTF.
    const QString text = ComBas::resText(
        kTextExitSaveFailed, {ComBas::rtfEscape(QDir::toNativeSeparators(autosavePath())),
                              ComBas::rtfEscape(error)});
    while (ComBas::showMsg(text, QStringLiteral("JJ"), QStringLiteral("NN"), {}, windowTitle(), 1,
                           QStringLiteral("0"), kStyleWarning) == 0) {
        // A save that fails or is given up returns false and brings the question again; the loop
        // ends with a save that works or an answer other than 0.
        if (saveContentAs())
            return;
    }
}

QString frmZorv::autosavePath()
{
    return programfolder::path() + QStringLiteral("/ZORV_TXT.TMP");
}

// ---- shutdown ----

void frmZorv::saveAndExit()
{
    if (shutdownRan_)
        return;
    // Set before the first step, because the events let through below can ask for the shutdown
    // again.
    shutdownRan_ = true;
    emit shutdownBegins();
    if (mainwindow::entryIs(6, u"X"))
        saveContentAtExit();
    // Placement and views are read from the live window, so both are stored before it is hidden
    // and closed.
    savePlacement();
    ComBas::writeSetting(8, ComBas::langOffset == 0 ? QStringLiteral("D") : QStringLiteral("E"));
    if (frmKeyBoard* pad = keypad())
        pad->unload();
    saveViews();
    addStatistics();

    hide();
    modODMenus::odmDetach(this);
    QCoreApplication::processEvents();
    unloadOthers();
    // close() runs the close handler at once, so the flag must be up before it.
    unloading_ = true;
    modDocking::undockForm(this);
    close();
}

void frmZorv::savePlacement()
{
    const QString stored = ComBas::readSetting(50).trimmed();
    // Minimized from maximized, it comes back maximized.
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    const QRectF p = placementTwips();
    const auto text = [](double twips) { return QString::number(std::lround(twips)); };
    QStringList fields{QString::number(state), text(p.left()), text(p.top()), text(p.width()),
                       text(p.height())};
    // A maximized window keeps the rectangle stored before: "0;100;200;9000;6000" becomes
    // "2;100;200;9000;6000". With fewer than five fields the entry stays as it is; with nothing
    // stored, the present rectangle is written.
    if (!stored.isEmpty() && state == 2) {
        const QStringList old = stored.split(u';');
        if (old.size() < 5)
            return;
        fields = QStringList{QString::number(state)} + old.mid(1, 4);
    }
    ComBas::writeSetting(50, fields.join(u';'));
}

void frmZorv::saveViews()
{
    const MainMenus& m = *menus_;
    const auto tick = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    const QRectF p = placementTwips();
    // The fields carry no names, only their position, so one inserted or left out shifts the
    // meaning of all that follow.
    QStringList fields{tick(m.pkViewIA->isChecked()),
                       tick(m.pkViewStat->isChecked()),
                       tick(m.pkViewSymb->isChecked()),
                       tick(m.pkOnTop->isChecked()),
                       tick(ComBas::numberDisplay().autoExponent),
                       QString::number(std::lround(p.left())),
                       QString::number(std::lround(p.top()))};
    for (int g = MainMenus::firstGroup; g <= MainMenus::lastGroup; ++g)
        fields.append(tick(m.pkVIAV.at(g)->isChecked()));
    fields << tick(m.pkViewAD->isChecked()) << tick(m.pkViewMenu->isChecked())
           << tick(ComBas::numberDisplay().tenPowerNotation) << tick(m.pkViewIH->isChecked())
           << tick(m.pkViewIF->isChecked()) << tick(m.mnuViewLineNo->isChecked());
    ComBas::writeSetting(53, fields.join(ComBas::fieldSep));
}

void frmZorv::addStatistics()
{
    const auto add = [](int field, double amount) {
        // Read afresh for each field, as the call before has just rewritten the entry. A stored
        // 120 and an amount of 15 give 135; a value that raises an arithmetic error counts as 0.
        const QString record = ComBas::readSetting(59);
        double value = 0;
        try {
            value = rt::val(ComBas::recField(field, record, true, false, {}, ComBas::fieldSep, 0));
        } catch (const checked::ArithmeticError&) {
        }
        // Written with "." whatever the locale, so that every locale reads it back.
        ComBas::writeSetting(
            59, ComBas::recField(field, record, false, true, rt::cstr(value + amount, u'.')));
    };
    add(1, 1);
    // The difference is in days and is added as seconds: half a day gives 43200.
    add(2, (rt::now() - startTime_) * 24 * 60 * 60);
    add(3, state_->evalCount);
}

void frmZorv::unloadOthers()
{
    // The windows are collected first, since closing changes the list of top-level widgets.
    // Guarded pointers are needed because closing one window can delete another further down.
    QList<QPointer<QWidget>> others;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w == this || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        const bool ours = std::any_of(diagForms_.begin(), diagForms_.end(),
                                      [w](const QPointer<frmDiag>& d) { return d == w; }) ||
                          std::any_of(editorForms_.begin(), editorForms_.end(),
                                      [w](const QPointer<frmEditor>& e) { return e == w; });
        // Diagram and editor windows are closed even when hidden, other windows only when visible.
        if (ours || w->isVisible())
            others.append(w);
    }
    for (const QPointer<QWidget>& w : std::as_const(others)) {
        if (w)
            w->close();
        QCoreApplication::processEvents();
    }
}
