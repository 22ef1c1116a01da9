/*
 * Drives the text and matrix editor windows through their menus, toolbar, shortcuts and status
 * bar, and checks the window contents, the undo history, the files on disk and the matrices that
 * reach the engine. Tests open windows through the fixture's show(), which hands the same slot
 * list, current slot and host to each call, so windows opened earlier in a test influence later
 * ones. Text turned into a variable travels from the window through Host into the fixture's
 * EvalState; edit() in a formula comes back the other way, through ClipboardHost. Modal questions
 * are recorded and answered from a queue while the hook is installed. The settings shared by the
 * whole program are set before each test, and TearDown releases the hook and windows before the
 * fixture's members go.
 */
#include "toolwindows/editor.h"
#include "toolwindows/texteditor.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "functions/computation.h"
#include "matrixstore/dataexchange.h"
#include "platform/core/ansi.h"
#include "platform/core/keystate.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/msgdialog.h"
#include "services/ui/rtfplain.h"
#include "services/settings.h"
#include "services/ui/twips.h"

#include <cstdlib>
#include "worksheet/crlfpositions.h"
#include "worksheet/dialogmessages.h"
#include "worksheet/findreplace.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <deque>
#include <memory>

#include "tests/support/modalscript.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

// The program's clipboard as the main window hands it to the import.
struct ClipboardHost : DataExchangeHost {
    QString clipboardText() override { return QGuiApplication::clipboard()->text(); }
    void setClipboardText(const QString& text) override
    {
        QGuiApplication::clipboard()->setText(text);
    }
    QStringList chooseOpenFiles(const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&) override { return {}; }
    void showTextEditor(const QString& text, const QString& name,
                        const ColumnLabels& labels) override
    {
        // An empty std::function throws when called, so without a callback the request to show an
        // editor is simply dropped. Only the test that evaluates edit() sets one.
        if (onShow)
            onShow(text, name, labels);
    }
    // A callback that captures a test's locals by reference has to be cleared before the test body
    // ends, because this host is a fixture member and lives longer than those locals.
    std::function<void(const QString&, const QString&, const ColumnLabels&)> onShow;
    SpreadsheetView showInSpreadsheet(const SpreadsheetRows&, const QString&) override { return {}; }
};

struct Host : EditorHost {
    // Not owned. It is dereferenced without a check when text becomes a variable, so SetUp points
    // it at the fixture's state before a window can open.
    EvalState* state = nullptr;
    QStringList pictures;
    QIcon editorToolbarPicture(const QString& key, bool) const override
    {
        // The interface method is const, yet the request has to be recorded; the cast is valid
        // because the fixture's Host object is itself not const. Keys are kept in the order in
        // which they are asked for, which the toolbar test compares.
        const_cast<Host*>(this)->pictures.append(key);
        return {};
    }
    void editorVariableFromText(const QString& text, const QString& name,
                                const ColumnLabels& labels) override
    {
        modTextEditor::variableFromText(*state, text, name, labels);
    }
};

// Editor windows beside a stand-in main window, the engine for "Variable from text", and a hook
// that records every modal question and answers from a queue (0 when it is empty).
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and makes gtest skip the test body, but TearDown still
        // runs, so everything there must cope with a half prepared fixture.
        ASSERT_TRUE(home.isValid());
        // Offset 0 selects the German texts that the literal titles and questions below are
        // compared with; one test switches to 3000 for English.
        ComBas::langOffset = 0;
        ComBas::appWindows().reset();
        ComBas::appWindows().mainWindow = &main;
        ComBas::dockedFlags() = {};
        ComBas::dialogCancelled = false; // another test's dialog may have set it
        // A known position and size for the main window, since the placement test measures the
        // editors against it.
        main.setGeometry(100, 100, 300, 200);
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        modParser::initParser(state, 8);
        installComputation(state);
        state.messages = &engineMessages;
        state.dataHost = &clipboardHost;
        host.state = &state;
        // One empty slot to start with: the first new window fills forms[0], and the second makes
        // the vector grow to two.
        forms.assign(1, nullptr);
        hook = std::make_unique<modal::ScopedHook>([this](const modal::Question& q) {
            // Recorded before the answer is chosen, so a question that finds the queue empty is
            // counted too.
            questions.push_back(q);
            if (answers.empty())
                return std::optional<int>(0);
            // Both returns spell out std::optional<int>, because a lambda without a declared
            // return type needs the same type from each of them. The number is the index of the
            // button: with Ja and Nein, 0 means Ja and 1 means Nein.
            const int a = answers.front();
            answers.pop_front();
            return std::optional<int>(a);
        });
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, so without this reset the hook would outlive the
        // questions and answers lists that its lambda writes to.
        hook.reset();
        // The QPointers do not own the windows. Those already freed by closeAndFree() read as
        // null, and deleting null does nothing; the others go here, while the host and the engine
        // state still exist.
        for (const QPointer<frmEditor>& e : forms)
            delete e.data();
        ComBas::setDialogRunner(nullptr);
        ComBas::appWindows().reset();
        modSpecialEffects::setOpacitySetter(nullptr);
    }

    // Index -1 asks for a new window, or for the one already showing that tag; another index
    // addresses the window in the current slot. The returned pointer stays owned by the window
    // system of the test: closeAndFree() or TearDown deletes it.
    frmEditor* show(int index, const QString& text, const QString& tag)
    {
        return modTextEditor::showTextEditor({forms, curEditor, host}, index, text, tag);
    }

    static void closeAndFree(frmEditor* editor)
    {
        editor->closeWindow();
        // An object released with deleteLater() is destroyed only when its deferred delete event
        // is delivered, and no event loop runs here. Delivering these events at once makes the
        // slot's QPointer null before the next line of the test; the caller's pointer dangles from
        // then on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void typeAtEnd(frmEditor* e, const QString& keys)
    {
        // The caret has to be moved first, as keys go in wherever it stands. Each character is a
        // key click of its own, so "cd" typed after "ab" adds two undo steps, "abc" and "abcd".
        e->txtEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(e->txtEdit(), keys);
    }

    // Reads the document with its line breaks as CR LF, so expected values are written with \r\n.
    // The window's own text() can differ: the file test gets bare \n and \r back from it.
    static QString plain(const frmEditor* e) { return crlf::text(*e->txtEdit()->document()); }

    TestProgramFolder home;
    QWidget main;
    DialogMessages engineMessages;
    EvalState state;
    ClipboardHost clipboardHost;
    Host host;
    // A slot turns null by itself when its window is deleted, which is how a free slot is
    // recognised in the tests.
    std::vector<QPointer<frmEditor>> forms;
    int curEditor = 0;
    std::unique_ptr<modal::ScopedHook> hook;
    std::vector<modal::Question> questions;
    std::deque<int> answers;
};

TEST_F(EditorTest, NewWindowsTakeTheFirstFreeSlotAndTheCurrentOneIsReused)
{
    frmEditor* a = show(-1, u"1\t2"_qs, u"A"_qs);
    EXPECT_EQ(forms[0], a);
    EXPECT_EQ(a->windowTitle(), u"Daten/Matrix bearbeiten: A"_qs);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->text(), u"1\t2"_qs);
    frmEditor* b = show(-1, u"x"_qs, u"B"_qs);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[1], b);
    EXPECT_EQ(b->index(), 1);

    // Frees slot 0 while slot 1 stays in use, so the next window must fill the gap instead of
    // making the list longer.
    closeAndFree(a);
    EXPECT_EQ(forms[0], nullptr);
    frmEditor* c = show(-1, u"y"_qs, u"C"_qs);
    EXPECT_EQ(forms[0], c);
    EXPECT_EQ(curEditor, 0);
    EXPECT_EQ(forms.size(), 2u);

    // Any other index: the window in the current slot takes the text and the tag.
    EXPECT_EQ(show(7, u"z"_qs, u"D"_qs), c);
    EXPECT_EQ(c->text(), u"z"_qs);
    EXPECT_EQ(c->windowTitle(), u"Daten/Matrix bearbeiten: D"_qs);
    // Taking over the new text was recorded as a change in the same history, so one undo goes from
    // "z" back to "y".
    c->mnuEditI_Click(frmEditor::EditUndo); // the earlier text stays one step back
    EXPECT_EQ(c->text(), u"y"_qs);
    // Closing the current window keeps its slot current: the next one opens there.
    closeAndFree(c);
    // Slot 0 is current but empty now, so the same call that would reuse a window has to create
    // one.
    frmEditor* d = show(0, u"w"_qs, u"E"_qs);
    EXPECT_EQ(forms[0], d);
    EXPECT_TRUE(d->isLoaded());
}

// edit(D) again shows D in the window that shows it: no stale second window beside it.
TEST_F(EditorTest, AMatrixShownAgainGoesToItsWindow)
{
    frmEditor* d = show(-1, u"1"_qs, u"D"_qs);
    frmEditor* other = show(-1, u"x"_qs, u"E"_qs);
    EXPECT_EQ(show(-1, u"2"_qs, u"D"_qs), d);
    EXPECT_EQ(d->text(), u"2"_qs);
    EXPECT_EQ(forms.size(), 2u);
    // Finding the window again also makes its slot the current one, although E was opened after
    // it.
    EXPECT_EQ(curEditor, 0);
    EXPECT_EQ(other->text(), u"x"_qs);
    // A temporary matrix has no name: each edit gets a window of its own.
    frmEditor* first = show(-1, u"3"_qs, QString());
    EXPECT_NE(show(-1, u"4"_qs, QString()), first);
    // D, E and the two windows without a name make four; an empty tag must not count as a match
    // with another empty tag.
    EXPECT_EQ(forms.size(), 4u);
}

// A refusal of "Generate variable from text" names the editor, not the clipboard's "#".
TEST_F(EditorTest, AVariableFromTextRefusalNamesTheEditor)
{
    // Stands in for the name dialog: the variable is to be called B, and the dialog counts as
    // confirmed because dialogCancelled stays false.
    ComBas::setDialogRunner([] { ComBas::dialogRecord.text = u"B"_qs; });
    frmEditor* e = show(-1, u"1\tabc\r\n"_qs, u"A"_qs);
    questions.clear();
    e->mnuFileI_Click(frmEditor::FileVariable);
    ASSERT_EQ(questions.size(), 1u);
    // The message text is RTF. It is compared as plain text so that formatting codes cannot split
    // the searched words.
    const QString text = ComBas::rtfToPlain(questions[0].text);
    // "abc" stands after the first tab of the first line, hence row 1, column 2.
    EXPECT_TRUE(text.contains(u"Daten/Matrix bearbeiten, Zeile 1, Spalte 2"_qs)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"#,"_qs)) << text.toStdString();
    EXPECT_FALSE(state.matrices.isDataName(u"B"_qs));
}

TEST_F(EditorTest, UndoStopsAtTheOpeningTextAndANewEditEndsRedo)
{
    frmEditor* e = show(-1, u"ab"_qs, u"A"_qs);
    // Toolbar button 9 is undo and 10 is redo. With nothing but the opening text in the history
    // there is no earlier state to go to.
    EXPECT_FALSE(e->toolButton(9)->isEnabled());
    typeAtEnd(e, u"cd"_qs);
    EXPECT_TRUE(e->toolButton(9)->isEnabled());
    EXPECT_TRUE(e->mnuEditI(frmEditor::EditUndo)->isEnabled());
    // Two characters were typed, so the third undo has nothing left and must leave "ab" alone.
    for (int k = 0; k < 3; ++k)
        e->mnuEditI_Click(frmEditor::EditUndo);
    EXPECT_EQ(plain(e), u"ab"_qs);
    EXPECT_FALSE(e->toolButton(9)->isEnabled());
    EXPECT_TRUE(e->toolButton(10)->isEnabled());
    e->tlbM_ButtonClick(10);
    EXPECT_EQ(plain(e), u"abc"_qs);
    EXPECT_FALSE(e->txtEdit()->textCursor().hasSelection());
    // The history stood at "abc" with "abcd" ahead of it. Typing x drops "abcd" and leaves "ab",
    // "abc" and "abcx", the three entries counted below.
    typeAtEnd(e, u"x"_qs);
    EXPECT_FALSE(e->toolButton(10)->isEnabled());
    EXPECT_EQ(e->history().undoList().size(), 3u);

    // Opened empty: the first change is the first state, and cannot be undone.
    frmEditor* empty = show(-1, QString(), u"B"_qs);
    typeAtEnd(empty, u"q"_qs);
    EXPECT_FALSE(empty->toolButton(9)->isEnabled());
    empty->mnuEditI_Click(frmEditor::EditUndo);
    EXPECT_EQ(plain(empty), u"q"_qs);
}

TEST_F(EditorTest, ShortcutsRunOnceWhenTheKeyIsReleased)
{
    QGuiApplication::clipboard()->setText(u"P"_qs);
    frmEditor* e = show(-1, u"ab"_qs, u"A"_qs);
    QTextEdit* box = e->txtEdit();
    box->moveCursor(QTextCursor::End);
    // Press and release are sent apart to show that the press alone changes nothing: neither the
    // shortcut nor the text box's built-in paste may act on it, or the text would be pasted twice.
    QTest::keyPress(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain(e), u"ab"_qs);
    QTest::keyRelease(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain(e), u"abP"_qs);

    // Start 0 and length 2 select "ab" in "abP", so cutting leaves "P" and puts "ab" on the
    // clipboard.
    crlf::select(*box, 0, 2);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(plain(e), u"P"_qs);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"ab"_qs);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(plain(e), u"abP"_qs);
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(plain(e), u"P"_qs);
    // With a further modifier the key is no shortcut.
    EXPECT_FALSE(e->runShortcut(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    // The return value says whether the key was taken as a shortcut: Shift belongs to this one,
    // while with Ctrl+Z it makes the combination foreign.
    EXPECT_TRUE(e->runShortcut(Qt::Key_F3, Qt::ShiftModifier));
    // Find and replace work on this window's text box.
    QTest::keyClick(box, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(FindReplaceMain::instance().target(), box);
    ASSERT_NE(FindReplaceMain::instance().dialog(), nullptr);
    EXPECT_TRUE(FindReplaceMain::instance().dialog()->isReplace());
}

TEST_F(EditorTest, AShortcutActsWhenCtrlIsLetGoBeforeTheKey)
{
    QGuiApplication::clipboard()->setText(u"P"_qs);
    frmEditor* e = show(-1, u"ab"_qs, u"A"_qs);
    QTextEdit* box = e->txtEdit();
    box->moveCursor(QTextCursor::End);
    QTest::keyPress(box, Qt::Key_V, Qt::ControlModifier);
    // The release carries no modifier, as it does when Ctrl goes up first. The shortcut must
    // therefore rest on what was held at the press.
    QTest::keyRelease(box, Qt::Key_V, Qt::NoModifier);
    EXPECT_EQ(plain(e), u"abP"_qs);
}

TEST_F(EditorTest, ClearAsksWithNoAsDefaultAndUndoBringsTheTextBack)
{
    frmEditor* e = show(-1, u"1\t2\r\n3\t4"_qs, u"A"_qs);
    // Picks the second button, Nein, so the text must survive the first round. The queue is empty
    // afterwards, and the next question gets 0, Ja.
    answers = {1};
    e->tlbM_ButtonClick(3);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, u"Wollen Sie den Inhalt des Editors wirklich löschen"_qs);
    EXPECT_EQ(questions[0].buttons, (QStringList{u"Ja"_qs, u"Nein"_qs}));
    EXPECT_EQ(questions[0].defaultButton, 1);
    EXPECT_TRUE(questions[0].title.isEmpty());
    EXPECT_EQ(plain(e), u"1\t2\r\n3\t4"_qs);

    QTest::keyClick(e->txtEdit(), Qt::Key_N, Qt::ControlModifier); // answered Ja
    EXPECT_EQ(plain(e), QString());
    e->mnuEditI_Click(frmEditor::EditUndo);
    EXPECT_EQ(plain(e), u"1\t2\r\n3\t4"_qs);
}

TEST_F(EditorTest, SavedTextsOpenAgainByteForByte)
{
    // CR LF with a final break, bare LF with an empty line, bare CR, characters that Windows-1252
    // contains, and characters it lacks. Each line end has to come back as it was and not be
    // unified.
    const QStringList texts{u"a\r\nb\r\n"_qs, u"x\ny\n\nz"_qs, u"cr\rline"_qs,
                            u"\u00e4 \u20ac\t\u00df"_qs, u"\u03a9 \u2260 \u221e"_qs};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString first = home.filePath(u"first.txt"_qs);
        const QString second = home.filePath(u"second.txt"_qs);
        frmEditor* saving = show(-1, text, first);
        saving->mnuFileI_Click(frmEditor::FileSave); // the dialog takes the proposed file
        QFile written(first);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Compares the raw bytes, so a changed line end or encoding shows even where the decoded
        // text would look the same.
        EXPECT_EQ(written.readAll(), ansi::encodePlainText(text));
        // A new window of the same tag (the one that saved is closed: a tag shown again goes
        // to its window).
        const QString title = saving->windowTitle();
        closeAndFree(saving);

        frmEditor* opening = show(-1, u"before"_qs, first);
        opening->mnuFileI_Click(frmEditor::FileOpen);
        EXPECT_EQ(opening->text(), text);
        EXPECT_EQ(opening->windowTitle(), title);
        modTextEditor::writeTextFile(second, opening->text());
        QFile again(second);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        // The first readAll() left the file position at the end; without going back, the second
        // would return nothing and the comparison would fail.
        written.seek(0);
        EXPECT_EQ(again.readAll(), written.readAll());
        // Opening was one change.
        opening->mnuEditI_Click(frmEditor::EditUndo);
        EXPECT_EQ(plain(opening), u"before"_qs);
        // The next round opens the same path as its tag. With this window still open, show() would
        // return it, along with its old history.
        closeAndFree(opening);
    }
}

TEST_F(EditorTest, AFailedReadOrWriteAsksAndLeavesTheTextAsItWas)
{
    frmEditor* e = show(-1, u"kept"_qs, home.filePath(u"missing.txt"_qs));
    answers = {0, 0, 1}; // the open dialog's proposal, Retry, Cancel
    e->mnuFileI_Click(frmEditor::FileOpen);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[1].kind, u"error"_qs);
    EXPECT_EQ(questions[2].kind, u"error"_qs);
    EXPECT_EQ(plain(e), u"kept"_qs);
    // An attempt to open that fails must not leave an undo step behind either.
    EXPECT_FALSE(e->toolButton(9)->isEnabled());

    questions.clear();
    answers = {1}; // Cancel
    // The folder does not exist, so the file cannot be created; after Cancel the function reports
    // the failure by returning false.
    EXPECT_FALSE(modTextEditor::writeTextFile(home.filePath(u"no/such/folder.txt"_qs), u"x"_qs));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].kind, u"error"_qs);
}

TEST_F(EditorTest, VariableFromTextStoresTheTextAndLeavesTheClipboard)
{
    QString prompt, title, proposed;
    QString entered;
    bool cancel = false;
    // Runs in place of the dialog: it first notes what the editor proposed, then overwrites the
    // text with the name under test, as typing would. The locals are captured by reference, so
    // each case only changes entered or cancel.
    ComBas::setDialogRunner([&] {
        prompt = ComBas::dialogRecord.prompt;
        title = ComBas::dialogRecord.values;
        proposed = ComBas::dialogRecord.text;
        ComBas::dialogRecord.text = entered;
        ComBas::dialogCancelled = cancel;
    });
    QGuiApplication::clipboard()->setText(u"kept"_qs);
    frmEditor* e = show(-1, u"-1.5\t2\r\n3\t4"_qs, u"A"_qs);
    crlf::select(*e->txtEdit(), 3, 4);

    struct Case {
        QString name;
        QString stored; // empty: nothing stored
    };
    // An empty or blank name falls back to "ans", "B" is taken as it is, and "sin" is refused with
    // a question that names it.
    for (const Case& c : {Case{QString(), u"ans"_qs}, Case{u"  "_qs, u"ans"_qs},
                          Case{u"B"_qs, u"B"_qs}, Case{u"sin"_qs, QString()}}) {
        SCOPED_TRACE(c.name.toStdString());
        // An "ans" left by the previous case would let the next check pass without anything having
        // been stored.
        state.matrices.deleteMatrix(u"ans"_qs);
        questions.clear();
        entered = c.name;
        QTest::keyClick(e->txtEdit(), Qt::Key_F5);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u"kept"_qs);
        // The caret returns to the start of the former selection, which is gone. Although only
        // part of the text was selected, the whole of it is stored, as the two by two matrix below
        // shows.
        EXPECT_EQ(crlf::selection(*e->txtEdit()).start, 3);
        EXPECT_FALSE(e->txtEdit()->textCursor().hasSelection());
        if (c.stored.isEmpty()) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_TRUE(questions[0].text.contains(u"sin"_qs));
            EXPECT_FALSE(state.matrices.isDataName(u"ans"_qs));
            continue;
        }
        EXPECT_TRUE(questions.empty());
        const std::optional<int> id = state.matrices.findMatrix(c.stored);
        ASSERT_TRUE(id.has_value());
        const MatrixField m = state.matrices.getMatrix(*id);
        ASSERT_EQ(m.columnCount(), 2);
        ASSERT_EQ(m.rowCount(), 2);
        // Values are addressed by column first: columns[0].values[0] is the -1.5 of the first row,
        // columns[1].values[1] the 4 of the second.
        EXPECT_EQ(m.columns[0].values[0], -1.5);
        EXPECT_EQ(m.columns[1].values[1], 4.0);
        crlf::select(*e->txtEdit(), 3, 4);
    }
    // These hold what the last run of the dialog was offered; the proposed name is the window's
    // tag.
    EXPECT_EQ(prompt, ComBas::resText(1068));
    EXPECT_EQ(title, ComBas::resText(1367));
    EXPECT_EQ(proposed, u"A"_qs);

    cancel = true;
    // A name is filled in although the dialog is cancelled, so only the cancel flag can keep C
    // from being stored.
    entered = u"C"_qs;
    e->mnuFileI_Click(frmEditor::FileVariable);
    EXPECT_FALSE(state.matrices.isDataName(u"C"_qs));
}

// The text of edit() holds the cells only: Variable from text gives the matrix back its data type
// and its columns' headers while it keeps their number, under any name; a file opened into the
// window is no longer that matrix.
TEST_F(EditorTest, VariableFromTextKeepsTheDataTypeOfTheEditedMatrix)
{
    const auto evaluate = [this](const QString& formula, const QString& target = QString()) {
        // An error left by an earlier formula would be mistaken for one of this formula. The
        // target names the variable that takes the result; it is empty for edit(d), whose result
        // is a window.
        state.evalErrorText.clear();
        state.assignTarget = target;
        QString varList;
        double imag = 0.0;
        modParser::evalFormula(state, modParser::normalizeFormula(formula, true), varList, true,
                               imag);
        EXPECT_TRUE(state.evalErrorText.isEmpty()) << state.evalErrorText.toStdString();
    };
    const auto labelsOf = [this](const QString& name) {
        const std::optional<int> id = state.matrices.findMatrix(name);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a lambda that returns a
        // value. A missing matrix gives empty labels, so the callers' comparisons run on without
        // touching an invalid index.
        EXPECT_TRUE(id.has_value()) << name.toStdString();
        ColumnLabels labels;
        if (!id)
            return labels;
        const MatrixField& m = state.matrices.field(*id);
        labels.dataType = m.dataType;
        for (const FieldColumn& c : m.columns)
            labels.headers.append(c.header);
        return labels;
    };
    frmEditor* shown = nullptr;
    clipboardHost.onShow = [&](const QString& text, const QString& name,
                               const ColumnLabels& labels) {
        // Gives the labels to the window along with the text; they are the only way for the data
        // type and headers to get there, as the text has just the cells.
        shown = modTextEditor::showTextEditor({forms, curEditor, host}, -1, text, name, labels);
    };
    QString entered;
    ComBas::setDialogRunner([&] { ComBas::dialogRecord.text = entered; });

    evaluate(u"matrix(0:0:1; 1:0.8:1.9; 2:1.5:2.4)"_qs, u"d"_qs);
    const std::optional<int> d = state.matrices.findMatrix(u"d"_qs);
    ASSERT_TRUE(d.has_value());
    // Set on the stored matrix after the formula has run and before edit(d) reads it. The first
    // column keeps its empty header, which the expected list below includes.
    state.matrices.mutableField(*d).dataType = u"xyy"_qs;
    state.matrices.mutableField(*d).columns[1].header = u"t"_qs;
    state.matrices.mutableField(*d).columns[2].header = u"U / V"_qs;
    evaluate(u"edit(d)"_qs);
    ASSERT_NE(shown, nullptr);
    for (const QString& name : {u"d"_qs, u"copy"_qs}) {
        entered = name;
        questions.clear();
        QTest::keyClick(shown->txtEdit(), Qt::Key_F5);
        EXPECT_TRUE(questions.empty());
        const ColumnLabels labels = labelsOf(name);
        EXPECT_EQ(labels.dataType, u"xyy"_qs) << name.toStdString();
        EXPECT_EQ(labels.headers, (QStringList{QString(), u"t"_qs, u"U / V"_qs}));
    }
    // A column less: the data type and the headers were those of three columns.
    shown->txtEdit()->setPlainText(u"0\t1\n0.8\t2"_qs);
    entered = u"narrow"_qs;
    QTest::keyClick(shown->txtEdit(), Qt::Key_F5);
    EXPECT_NE(labelsOf(u"narrow"_qs).dataType, u"xyy"_qs);
    EXPECT_FALSE(labelsOf(u"narrow"_qs).headers.contains(u"t"_qs));
    // Cleared, the window holds no matrix any more.
    answers = {0};
    shown->mnuFileI_Click(frmEditor::FileClear);
    // Three columns again, the number the labels were made for. Only the clearing can now explain
    // that the data type is missing.
    shown->txtEdit()->setPlainText(u"0\t1\t2\n0.8\t2\t3"_qs);
    entered = u"typed"_qs;
    QTest::keyClick(shown->txtEdit(), Qt::Key_F5);
    EXPECT_NE(labelsOf(u"typed"_qs).dataType, u"xyy"_qs);
    clipboardHost.onShow = nullptr;
}

TEST_F(EditorTest, MenusToolbarAndStatusPanelFollowTheLanguage)
{
    frmEditor* e = show(-1, u"one\r\ntwo"_qs, u"A"_qs);
    crlf::placeCaret(*e->txtEdit(), 7);
    EXPECT_EQ(e->statusPanel(u"pos"_qs)->text(), u"Z: 2, S: 3"_qs);
    // The exact list holds only while a single window has been opened, because each window asks
    // the host for its own pictures.
    EXPECT_EQ(host.pictures, (QStringList{u"open"_qs, u"save"_qs, u"clear"_qs, u"cut"_qs,
                                          u"copy"_qs, u"paste"_qs, u"undo"_qs, u"redo"_qs}));

    ComBas::langOffset = 3000;
    // The open window takes its texts over anew on this task; title and position panel are checked
    // right after it.
    e->taskCom(frmEditor::taskRelabel);
    EXPECT_EQ(e->windowTitle(), u"Edit data/matrix: A"_qs);
    EXPECT_EQ(e->statusPanel(u"pos"_qs)->text(), u"R: 2, C: 3"_qs);
    // Ties a text number to a menu item and the toolbar button of the same function, so the
    // tooltip can be compared with the item's text in the language just set.
    const struct {
        int id;
        QAction* item;
        int button;
    } rows[] = {{1062, e->mnuFileI(0), 1}, {1921, e->mnuFileI(1), 2}, {1924, e->mnuFileI(2), 3},
                {1020, e->mnuEditI(3), 5}, {1021, e->mnuEditI(4), 6}, {1022, e->mnuEditI(5), 7},
                {1424, e->mnuEditI(0), 9}, {1425, e->mnuEditI(1), 10}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.item->text(), ComBas::resText(row.id));
        EXPECT_EQ(e->toolButton(row.button)->toolTip(), row.item->text());
    }
    EXPECT_TRUE(e->toolButton(4)->isSeparator());
    EXPECT_EQ(e->mMain(6)->title(), u"&Help"_qs);
    EXPECT_TRUE(e->mnuFileI(3)->isSeparator());

    // The View item shows and hides the status bar.
    EXPECT_EQ(e->mnuViewI(0)->text(), ComBas::resText(1191));
    EXPECT_TRUE(e->mnuViewI(0)->isChecked());
    e->mnuViewI_Click(0);
    // isHidden() asks for the bar's own state, so the check does not depend on whether the window
    // around it is visible.
    EXPECT_TRUE(e->statusBar()->isHidden());
    EXPECT_FALSE(e->mnuViewI(0)->isChecked());
}

// An editor that a formula opens is shown without taking the keys, beside the main window; a
// second one steps aside from the first, and a place stored by a closed window is kept.
TEST_F(EditorTest, OpensBesideTheMainWindowAndCascades)
{
    // Gives the placement code the windows it has to step aside from. Freed slots and windows not
    // loaded are left out; the reset in TearDown drops this callback, which captures the fixture.
    ComBas::appWindows().editorWindows = [this] {
        QList<QWidget*> loaded;
        for (const QPointer<frmEditor>& e : forms)
            if (e && e->isLoaded())
                loaded.append(e);
        return loaded;
    };
    frmEditor* first = show(-1, u"1"_qs, u"A"_qs);
    frmEditor* second = show(-1, u"2"_qs, u"B"_qs);
    ASSERT_TRUE(first && second && first != second);
    for (const frmEditor* e : {first, second}) {
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    // Client areas: the offscreen platform puts a frame a few pixels off where it was asked.
    EXPECT_FALSE(first->geometry().intersects(main.frameGeometry()));
    EXPECT_NE(second->pos(), first->pos());
    EXPECT_GE(std::abs(second->pos().y() - first->pos().y()), 20); // a title bar apart

    // A stored place is kept where it covers no open window.
    closeAndFree(second);
    closeAndFree(first);
    // The setting joins x and y with the field separator. The place counts from the main window's
    // position, hence the sum below; both editors are closed first so that nothing forces the new
    // window aside.
    ComBas::writeSetting(54, u"1500"_qs + ComBas::fieldSep + u"750"_qs);
    frmEditor* stored = show(-1, u"3"_qs, u"C"_qs);
    EXPECT_EQ(stored->pos(), main.pos() + QPoint(ComBas::toPixels(1500, stored),
                                                 ComBas::toPixels(750, stored)));
}

TEST_F(EditorTest, ATooSmallWindowGrowsBack)
{
    frmEditor* e = show(-1, QString(), u"A"_qs);
    e->resize(5, 5);
    // Shrinking alone is not what is tested: the layout task has to bring back at least a tenth of
    // the screen's width and, below the menu bar, a height of 1000 converted to pixels.
    e->taskCom(frmEditor::taskLayout);
    const QSize screen = e->screen()->geometry().size();
    EXPECT_GE(e->width(), screen.width() / 10);
    EXPECT_GE(e->height() - e->menuBar()->sizeHint().height(), ComBas::toPixels(1000, e));
}

} // namespace

namespace {

// Alt and a letter, typed to the shown window, opens the menu of that letter and never writes the
// letter into the text, also where no menu has it.
TEST_F(EditorTest, AltAndALetterOpensAMenuAndWritesNothing)
{
    frmEditor* e = show(-1, u"1\t2"_qs, u"A"_qs);
    e->show();
    QApplication::setActiveWindow(e);
    e->txtEdit()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->txtEdit()->moveCursor(QTextCursor::End);
    // Keys for which no menu is expected. They go to the native window handle and not straight to
    // the text box, so they pass through Qt's shortcut handling as real typing does.
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_7})
        QTest::keyClick(e->windowHandle(), key, Qt::AltModifier);
    EXPECT_EQ(plain(e), u"1\t2"_qs);
    QTest::keyClick(e->windowHandle(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    EXPECT_EQ(QApplication::activePopupWidget(), e->mMain(0));
    // An open popup grabs the keyboard; left open it would take the keys of whatever follows.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_EQ(plain(e), u"1\t2"_qs);
}

// The Clear question really shown and answered: it belongs to the editor window, which has the
// focus again afterwards (the main window does not come up over it).
TEST_F(EditorTest, TheClearQuestionGivesTheFocusBackToTheEditor)
{
    hook.reset(); // the real message
    main.show();
    frmEditor* e = show(-1, u"1\t2"_qs, u"A"_qs);
    e->show();
    QApplication::setActiveWindow(e);
    e->txtEdit()->setFocus();
    QWidget* messageParent = nullptr;
    // The step has to be set up before the key is sent, since the message runs its own loop and
    // the key click returns only once it is answered. The parent is noted while the message still
    // exists.
    ModalScript script({
        {[] { return ModalScript::front<frmAbf>() != nullptr; },
         [&] {
             messageParent = ModalScript::front<frmAbf>()->parentWidget();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "Nein", the default
         }},
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    // Lets pending activation and focus events arrive before the active window is compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(messageParent, e);
    EXPECT_EQ(QApplication::activeWindow(), e);
    EXPECT_EQ(plain(e), u"1\t2"_qs);
}

} // namespace
