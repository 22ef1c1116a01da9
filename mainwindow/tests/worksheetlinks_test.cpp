#include "mainwindow/datahost.h"
#include "mainwindow/statbar.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/spreadsheetview.h"
#include "toolwindows/editor.h"

#include <QClipboard>
#include <QGuiApplication>
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/dialogrecord.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/findreplace.h"
#include "worksheet/textcommands.h"
#include "worksheet/highlighter.h"
#include "worksheet/worksheeteditor.h"

#include "worksheet/highlighter.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

using WorksheetLinksTest = MainWindowTest;

void shortcut(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QTest::keyPress(target, key, modifiers);
    QTest::keyRelease(target, key, modifiers);
}

void typeLine(frmZorv& w, const QString& line)
{
    w.txtF()->clear();
    int unused = 0;
    for (const QChar c : line) {
        int key = c.unicode();
        w.taskCom(frmZorv::taskEditorKeyPress, key, unused);
    }
}

TEST_F(WorksheetLinksTest, CtrlZAndCtrlYStepThroughTheEdits)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    const QString loaded = editor->toPlainText();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("ab"));
    const QString typed = editor->toPlainText();
    ASSERT_EQ(typed, loaded + QStringLiteral("ab"));

    shortcut(editor, Qt::Key_Z);
    EXPECT_EQ(editor->toPlainText(), loaded + QStringLiteral("a"));
    shortcut(editor, Qt::Key_Z);
    EXPECT_EQ(editor->toPlainText(), loaded);
    shortcut(editor, Qt::Key_Z); // nothing before the start-up's content
    EXPECT_EQ(editor->toPlainText(), loaded);
    shortcut(editor, Qt::Key_Y);
    shortcut(editor, Qt::Key_Y);
    EXPECT_EQ(editor->toPlainText(), typed);
}

// Ctrl+N, the shortcut the menus show beside "clear", asks first and clears only on Ja.
TEST_F(WorksheetLinksTest, CtrlNAsksBeforeItClearsTheSheet)
{
    frmZorv& w = load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.txtF()->setFocus();
    w.txtF()->setPlainText(QStringLiteral("2+3\n 5\n"));
    const std::pair<int, QString> cases[] = {{1, "2+3\n 5\n"}, {0, "\n\n"}};
    for (const auto& [button, left] : cases) {
        questions.clear();
        answer = [button](const modal::Question&) { return button; };
        shortcut(QApplication::focusWidget(), Qt::Key_N);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, ComBas::resText(2510));
        EXPECT_EQ(w.txtF()->toPlainText(), left);
    }
}

TEST_F(WorksheetLinksTest, AnEvaluationIsOneUndoStepAndTheHelpBarFollowsTheCaret)
{
    frmZorv& w = load();
    typeLine(w, QStringLiteral("2*sqr(16)"));
    const QString before = w.txtF()->toPlainText();
    w.taskCom(frmZorv::taskEvaluateLine);
    ASSERT_EQ(w.txtF()->toPlainText(), QStringLiteral("2\u00b7sqr(16)\n 8\n"));
    EXPECT_TRUE(questions.empty());
    int z = 'Z', ctrl = 2;
    w.taskCom(frmZorv::taskEditorKeyDown, z, ctrl);
    EXPECT_EQ(w.txtF()->toPlainText(), before);

    // The caret inside a function name describes it in the help bar; the caret after the name clears it.
    if (!w.menus().pkViewIH->isChecked())
        w.mnuViewIH_Click();
    typeLine(w, QStringLiteral("sin(1)"));
    QTextCursor caret = w.txtF()->textCursor();
    caret.setPosition(1);
    w.txtF()->setTextCursor(caret);
    EXPECT_TRUE(w.rTxt()->toPlainText().startsWith(QStringLiteral("Sinus (sin)")))
        << w.rTxt()->toPlainText().toStdString();
    EXPECT_EQ(w.statBar()->panelText(QStringLiteral("pos")), QStringLiteral("Z: 1, S: 2"));
    caret.setPosition(3);
    w.txtF()->setTextCursor(caret);
    EXPECT_TRUE(w.rTxt()->toPlainText().isEmpty());

    // The function name is coloured.
    const QList<QTextLayout::FormatRange> ranges =
        w.txtF()->document()->firstBlock().layout()->formats();
    const bool coloured =
        std::any_of(ranges.begin(), ranges.end(), [](const QTextLayout::FormatRange& r) {
            return r.start == 0 && r.length == 3
                   && r.format.foreground().color().rgb()
                          == highlight::colour(highlight::Function).rgb();
        });
    EXPECT_TRUE(coloured);
}

TEST_F(WorksheetLinksTest, ASheetTooLargeForUndoSaysSoOnceInTheStatusBar)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    const QString said = ComBas::resText(3398);
    editor->setPlainText(QStringLiteral("1234567890\n").repeated(260'000));
    EXPECT_EQ(w.statBar()->panelText(QStringLiteral("hint")), said);
    EXPECT_FALSE(w.undoHistory().canUndo());
    w.statBar()->setPanelText(QStringLiteral("hint"), QStringLiteral("other"));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("2"));
    EXPECT_EQ(w.statBar()->panelText(QStringLiteral("hint")), QStringLiteral("other"));
    // Small again, then too large once more: said again.
    editor->setPlainText(QStringLiteral("1"));
    editor->setPlainText(QStringLiteral("1234567890\n").repeated(260'000));
    EXPECT_EQ(w.statBar()->panelText(QStringLiteral("hint")), said);
}

TEST_F(WorksheetLinksTest, FindNextThroughTheEditorCommands)
{
    frmZorv& w = load();
    typeLine(w, QStringLiteral("b+a+a"));
    w.txtF()->moveCursor(QTextCursor::Start);
    shortcut(w.txtF(), Qt::Key_F);
    FindReplaceDialog* dialog = FindReplaceMain::instance().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isReplace());
    EXPECT_EQ(FindReplaceMain::instance().target(), w.txtF());
    dialog->findField()->setText(QStringLiteral("a"));
    dialog->findNextButton()->click();
    EXPECT_EQ(w.txtF()->textCursor().selectionStart(), 2);
    shortcut(w.txtF(), Qt::Key_F3, Qt::NoModifier); // F3 repeats the search from the caret
    EXPECT_EQ(w.txtF()->textCursor().selectionStart(), 4);
    EXPECT_EQ(w.txtF()->textCursor().selectedText(), QStringLiteral("a"));
    dialog->close();
}

// Replace all from the last line: the lines above change too, and one Ctrl+Z takes it all back.
TEST_F(WorksheetLinksTest, ReplaceAllFromTheLastLineReplacesInTheWholeSheetAsOneUndoStep)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    QTest::keyClicks(w.txtF(), QStringLiteral("a+1"));
    QTest::keyClick(w.txtF(), Qt::Key_Return, Qt::ControlModifier); // a new line, no result
    QTest::keyClicks(w.txtF(), QStringLiteral("2-a"));
    QTest::keyClick(w.txtF(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(w.txtF(), QStringLiteral("a-a"));
    const QString before = w.txtF()->toPlainText();
    ASSERT_EQ(before, QStringLiteral("a+1\n2-a\na-a"));
    shortcut(w.txtF(), Qt::Key_H);
    FindReplaceDialog* dialog = FindReplaceMain::instance().dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isReplace());
    dialog->findField()->selectAll();
    QTest::keyClicks(dialog->findField(), QStringLiteral("a"));
    dialog->replaceField()->selectAll();
    QTest::keyClicks(dialog->replaceField(), QStringLiteral("bc"));
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(w.txtF()->toPlainText(), QStringLiteral("bc+1\n2-bc\nbc-bc"));
    dialog->close();
    w.txtF()->setFocus();
    shortcut(w.txtF(), Qt::Key_Z);
    EXPECT_EQ(w.txtF()->toPlainText(), before);
}

} // namespace

namespace {

TEST_F(WorksheetLinksTest, MatrixResultsHelpBarProgressAndUnknownStoreWords)
{
    frmZorv& w = load();
    typeLine(w, QStringLiteral("a := matrix(1:2; 3:4)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    EXPECT_TRUE(w.txtF()->toPlainText().endsWith(QStringLiteral("\n a := \n 1 \t 2\n 3 \t 4\n\n")))
        << w.txtF()->toPlainText().toStdString();

    // The help bar shows the matrix under the caret with its size.
    if (!w.menus().pkViewIH->isChecked())
        w.mnuViewIH_Click();
    typeLine(w, QStringLiteral("a+1"));
    QTextCursor caret = w.txtF()->textCursor();
    caret.setPosition(0);
    w.txtF()->setTextCursor(caret);
    EXPECT_TRUE(w.rTxt()->toPlainText().contains(QStringLiteral("a(2x2 Matrix")))
        << w.rTxt()->toPlainText().toStdString();

    // Progress goes to the status bar's hint panel.
    w.evalState().progressDisplay().showProgress(QStringLiteral("Create matrix string %"), 1, true);
    w.evalState().progressDisplay().showProgress(QStringLiteral("40"), 1, false);
    EXPECT_EQ(w.statBar()->panelText(QStringLiteral("hint")),
              QStringLiteral("Create matrix string 40% - Esc bricht ab"));

    // An unknown word of the matrix store is shown as a message.
    questions.clear();
    w.evalState().matrices.matrixCommand(QStringLiteral("frobnicate"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("frobnicate")));
}

bool colouredAsKnown(const QTextBlock& block, int start, int length)
{
    const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    return std::any_of(ranges.begin(), ranges.end(), [&](const QTextLayout::FormatRange& r) {
        return r.start == start && r.length == length &&
               r.format.foreground().color().rgb() == highlight::colour(highlight::KnownName).rgb();
    });
}

TEST_F(WorksheetLinksTest, ANameThatBecomesKnownIsColouredOnEveryLineThatHoldsIt)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    editor->setPlainText("speed*2\nother\n");
    QTextDocument* doc = editor->document();
    EXPECT_FALSE(colouredAsKnown(doc->firstBlock(), 0, 5));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "speed := 3");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(colouredAsKnown(doc->firstBlock(), 0, 5));

    // A name that is no longer known loses its colour everywhere.
    w.evalState().userVars.Remove("speed");
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "1+1");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(colouredAsKnown(doc->firstBlock(), 0, 5));
}

TEST_F(WorksheetLinksTest, AMatrixThatComesOrGoesColoursTheLinesThatHoldItsName)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    editor->setPlainText("table*2\nother\n");
    QTextDocument* doc = editor->document();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "table := matrix(rand; 3)");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(colouredAsKnown(doc->firstBlock(), 0, 5));

    // Another matrix leaves the line as it is; the deleted one takes its colour away.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "B := matrix(rand; 2)");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(colouredAsKnown(doc->firstBlock(), 0, 5));
    w.evalState().matrices.deleteMatrix("table");
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "1+1");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(colouredAsKnown(doc->firstBlock(), 0, 5));
}

// The coloured names of a line as "name:colour number", in their order.
QStringList colouredNames(const QTextBlock& block)
{
    QStringList out;
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        for (int n : {highlight::Function, highlight::KnownName})
            if (r.format.foreground().color().rgb() == highlight::colour(n).rgb())
                out << block.text().mid(r.start, r.length) + u':' + QString::number(n);
    return out;
}

// Types a line on the caret's free line, checks the names coloured in it, and takes it away.
void expectColouredAsTyped(WorksheetEditor* editor, const char* typed, const QStringList& coloured)
{
    QTest::keyClicks(editor, QString::fromLatin1(typed));
    const QTextBlock line = editor->textCursor().block();
    ASSERT_EQ(line.text(), QString::fromLatin1(typed).replace(u'*', u'\u00b7')); // shown
    EXPECT_EQ(colouredNames(line), coloured) << typed;
    editor->moveCursor(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    editor->textCursor().removeSelectedText();
}

// A running variable, an integration variable or a "_$" local is no matrix inside its term,
// whatever the letter case, as the evaluation reads it; outside the term the name is the
// matrix again.
TEST_F(WorksheetLinksTest, ARunningVariableIsNotColouredAsTheMatrixOfItsName)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    editor->clear();
    QTest::keyClicks(editor, "N := matrix(1:2)");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(w.evalState().matrices.isDataName("N"));
    const struct {
        const char* line;
        QStringList coloured;
    } cases[] = {
        {"sum(n^2;n;1;5)", {"sum:1"}},
        {"sum(n^2; n; 1; 5)+n", {"sum:1", "n:3"}},
        {"SUM(N*k; k; 1; n)", {"SUM:1", "N:3", "n:3"}},
        {"prod(1+1/n;n;1;9)", {"prod:1"}},
        {"int(sin(n); n; 0; 1)", {"int:1", "sin:1"}},
        {"diff(n^3; n; 2)", {"diff:1"}},
        {"fixP(cos(n); n; 1)", {"fixP:1", "cos:1"}},
        {"sum(sum(n*m; m; 1; n); n; 1; 3)*N", {"sum:1", "sum:1", "N:3"}},
        {"diff(N)", {"diff:1", "N:3"}}, // the matrix form: N is the matrix
        {"n^2 _$ n=3", {}},
        {"a*n _$ a=2; n=a+1", {}},
        {"n^2 _$ n=3; n+1", {"n:3"}},
        {"n+1 ' sum(n;n;1;2)", {"n:3"}},
        {"plot(n^2; n; 0; 1)", {"plot:1"}},
        {"plotxy(cos(n); n^2; n; 0; 1)+n", {"plotxy:1", "cos:1", "n:3"}},
        {"hist(n; n; 0; 1)", {"hist:1"}},
    };
    for (const auto& c : cases) // each typed on the free line below the result
        expectColouredAsTyped(editor, c.line, c.coloured);

    // The help bar describes the call around a running variable, not the matrix of its name.
    if (!w.menus().pkViewIH->isChecked())
        w.mnuViewIH_Click();
    QTest::keyClicks(editor, "sum(n^2;n;1;5)+n");
    QTextCursor caret = editor->textCursor();
    const int lineStart = caret.block().position();
    for (const auto& [at, matrix] : {std::pair{4, false}, {8, false}, {15, true}}) {
        caret.setPosition(lineStart + at);
        editor->setTextCursor(caret);
        const QString help = w.rTxt()->toPlainText();
        EXPECT_EQ(help.contains("Matrix"), matrix) << at << " " << help.toStdString();
    }
}

// A file name, an option word or a unit is text, not names: a matrix named like a piece of it is
// neither coloured there nor described by the help bar, which gives the call's help instead.
TEST_F(WorksheetLinksTest, ATextArgumentIsNotColouredAsTheMatrixOfItsName)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    editor->clear();
    for (const char* defined : {"noten := matrix(1:2)", "tmp := 4", "m := 2"}) {
        QTest::keyClicks(editor, defined);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    ASSERT_TRUE(w.evalState().matrices.isDataName("noten"));
    const struct {
        const char* line;
        QStringList coloured;
    } cases[] = {
        {"load(/tmp/x/noten.txt)", {"load:1"}},
        {"load(noten.txt; all; 1; comma; tab)+noten", {"load:1", "noten:3"}},
        {"save(noten; /tmp/sin/noten.txt)", {"save:1", "noten:3"}},
        {"save(noten; noten.csv; default; comma; semicolon)", {"save:1", "noten:3"}},
        {"LOAD(Noten.txt)", {"LOAD:1"}},
        {"conv(5; m; tmp)*m", {"conv:1", "m:3"}},
        {"size(noten; m)", {"size:1", "noten:3"}},
        {"hex2num(m)+m", {"hex2num:1", "m:3"}},
        {"noten + tmp", {"noten:3", "tmp:3"}},
    };
    for (const auto& c : cases) // each typed on the free line below the results
        expectColouredAsTyped(editor, c.line, c.coloured);

    if (!w.menus().pkViewIH->isChecked())
        w.mnuViewIH_Click();
    QTest::keyClicks(editor, "save(noten; /tmp/noten.txt)");
    QTextCursor caret = editor->textCursor();
    const int lineStart = caret.block().position();
    for (const auto& [at, matrix] : {std::pair{7, true}, {18, false}, {13, false}}) {
        caret.setPosition(lineStart + at);
        editor->setTextCursor(caret);
        const QString help = w.rTxt()->toPlainText();
        EXPECT_EQ(help.contains("Syntax: save("), !matrix) << at << " " << help.toStdString();
    }
}

} // namespace

namespace {

class NoSpreadsheet : public SpreadsheetOpener {
public:
    bool available() override { return false; }
    bool open(const QString&) override { return false; }
};

TEST_F(WorksheetLinksTest, EditShowsAMatrixInAnEditorWindowOrReportsNoSpreadsheet)
{
    frmZorv& w = load();
    NoSpreadsheet none;
    static_cast<MainDataHost*>(w.evalState().dataHost)->setOpener(&none);
    typeLine(w, QStringLiteral("A := matrix(1:2; 3:4)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    typeLine(w, QStringLiteral("edit(A)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    std::vector<QPointer<frmEditor>>& forms = w.editorForms();
    ASSERT_TRUE(forms[0] && forms[0]->isLoaded());
    frmEditor* first = forms[0];
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Daten/Matrix bearbeiten: A"));
    EXPECT_EQ(first->text(), QStringLiteral(" 1\t 2\r\n 3\t 4"));
    // A shown again goes to its window: no stale first one beside a second.
    typeLine(w, QStringLiteral("A := matrix(5:6; 7:8)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    typeLine(w, QStringLiteral("edit(A)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0], first);
    EXPECT_EQ(first->text(), QStringLiteral(" 5\t 6\r\n 7\t 8"));
    typeLine(w, QStringLiteral("B := matrix(1:2; 3:4)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    typeLine(w, QStringLiteral("edit(B)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    ASSERT_EQ(forms.size(), 2u);
    ASSERT_TRUE(forms[1] && forms[1]->isLoaded());
    first->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    typeLine(w, QStringLiteral("A := matrix(1:2; 3:4)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    typeLine(w, QStringLiteral("edit(A)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    ASSERT_TRUE(forms[0] && forms[0]->isLoaded());
    EXPECT_EQ(forms.size(), 2u);

    // The edited text stored again under its name, the clipboard untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    ComBas::setDialogRunner([] { ComBas::dialogCancelled = false; });
    frmEditor* editor = forms[0];
    crlf::select(*editor->txtEdit(), 1, 1);
    textcommands::pasteTxt(*editor->txtEdit(), QStringLiteral("7"));
    editor->mnuFileI_Click(frmEditor::FileVariable);
    ComBas::setDialogRunner(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    typeLine(w, QStringLiteral("A(1; 1)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    EXPECT_EQ(w.txtF()->toPlainText().split(u'\n').value(1).trimmed(), QStringLiteral("7"));

    questions.clear();
    typeLine(w, QStringLiteral("edit(A; 1)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    ASSERT_FALSE(questions.empty());
    EXPECT_TRUE(questions.back().text.contains(QStringLiteral("CSV-Dateien")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // A named file that is not there is said first, then the file dialog offers another.
    questions.clear();
    typeLine(w, QStringLiteral("load(/no/such/file.txt)"));
    w.taskCom(frmZorv::taskEvaluateLine);
    ASSERT_GE(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Datei /no/such/file.txt nicht gefunden!"));
    EXPECT_NE(questions[1].kind, QStringLiteral("message"));
}

} // namespace

namespace {

TEST_F(WorksheetLinksTest, AnOpenedFileIsOneUndoStepAndKeepsItsColouringAsNamesBecomeKnown)
{
    frmZorv& w = load();
    WorksheetEditor* editor = w.txtF();
    editor->setPlainText("old");
    const QString file = home() + "/sheet.txt";
    writeFile(file, "'head\r\n\r\nspeed*2 ' a note\r\nsin(1)\r\n");
    ComBas::writeSetting(20, file);
    editor->setFocus();
    shortcut(editor, Qt::Key_O);
    const QString opened = "'head\n\nspeed*2 ' a note\nsin(1)\n";
    ASSERT_EQ(editor->toPlainText(), opened);
    EXPECT_EQ(w.statBar()->panelText("hint"), QString());

    // The new text is coloured, and names that become known are coloured in it.
    const QTextBlock noteLine = editor->document()->findBlockByNumber(2);
    EXPECT_FALSE(colouredAsKnown(noteLine, 0, 5));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "speed := 3");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(colouredAsKnown(editor->document()->findBlockByNumber(2), 0, 5));

    // Back to the file, then to the old sheet in one step.
    while (editor->toPlainText() != opened) {
        const QString before = editor->toPlainText();
        shortcut(editor, Qt::Key_Z);
        ASSERT_NE(editor->toPlainText(), before);
    }
    shortcut(editor, Qt::Key_Z);
    EXPECT_EQ(editor->toPlainText(), "old");
    shortcut(editor, Qt::Key_Y);
    EXPECT_EQ(editor->toPlainText(), opened);
}

} // namespace

namespace {

// Types as a person types: each key to the widget that has the focus, the keys the editor
// posted for itself handled before the next one.
void typeAsAPerson(const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        if (c == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == u'\b')
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClicks(target, QString(c));
        QCoreApplication::processEvents();
    }
}

TEST_F(WorksheetLinksTest, LinesTypedOneAfterAnotherEachGetTheirOwnResult)
{
    frmZorv& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    WorksheetEditor* editor = w.txtF();
    editor->setFocus();
    QCoreApplication::processEvents();
    typeAsAPerson(QStringLiteral("2+3\nsin(pi)\n7*6\n"));
    const QStringList lines = editor->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 7) << editor->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "2+3");
    EXPECT_EQ(lines[1], " 5");
    EXPECT_EQ(lines[2], "sin(pi)");
    EXPECT_EQ(lines[4], QStringLiteral("7·6"));
    EXPECT_EQ(lines[5], " 42");
    EXPECT_EQ(lines[6], "");
}

// A click into the help bar, or a drag of its edge, leaves the keys with the worksheet: the
// formula goes on where the caret was.
TEST_F(WorksheetLinksTest, AClickIntoTheHelpBarLeavesTheKeysWithTheWorksheet)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    typeAsAPerson(QStringLiteral("sin(1"));
    ASSERT_TRUE(w.rTxt()->isVisible());
    ASSERT_FALSE(w.rTxt()->toPlainText().isEmpty());
    QWidget* bar = w.rTxt()->viewport();
    QTest::mouseMove(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), w.txtF());
    // So does a drag of its top edge that makes it taller.
    QWidget* panel = w.picHelp();
    const int height = panel->height();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 0));
    QTest::mouseMove(panel, QPoint(10, -30));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(10, -30));
    EXPECT_EQ(panel->height(), height + 30);
    EXPECT_EQ(QApplication::focusWidget(), w.txtF());
    typeAsAPerson(QStringLiteral(")\n"));
    EXPECT_TRUE(w.txtF()->toPlainText().startsWith("sin(1)\n 0.84147098"))
        << w.txtF()->toPlainText().toStdString();
}

// True when a caret stands in the editor's view at the caret's place: a dark line as tall as
// the text line (but where the caret inverts the stroke of a glyph).
bool caretDrawn(WorksheetEditor& editor)
{
    const QImage view = editor.viewport()->grab().toImage();
    const QRect place = editor.cursorRect();
    int most = 0;
    for (int x = std::max(place.left() - 1, 0); x <= place.right() + 1 && x < view.width(); ++x) {
        int dark = 0;
        for (int y = std::max(place.top(), 0); y <= place.bottom() && y < view.height(); ++y)
            dark += qGray(view.pixel(x, y)) < 100;
        most = std::max(most, dark);
    }
    return most * 5 >= place.height() * 4;
}

// The message about a failed statement names its line and column; while it is open the caret
// stands at the fault, drawn though the message has the keys, and the status bar gives its place.
TEST_F(WorksheetLinksTest, WhileTheMessageIsOpenTheCaretStandsAtTheFault)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    WorksheetEditor* editor = w.txtF();
    int columnWhenAsked = -1;
    QString placeWhenAsked;
    bool drawnWhenAsked = false;
    answer = [&](const modal::Question&) {
        columnWhenAsked = editor->textCursor().positionInBlock();
        placeWhenAsked = w.statBar()->panelText(QStringLiteral("pos"));
        QWidget box; // takes the keys as the message does
        auto* button = new QPushButton(&box);
        box.show();
        QApplication::setActiveWindow(&box);
        button->setFocus();
        drawnWhenAsked = !editor->hasFocus() && caretDrawn(*editor);
        box.hide();
        QCoreApplication::processEvents(); // the box's window is gone
        QApplication::setActiveWindow(&w);
        return 0;
    };
    typeAsAPerson(QStringLiteral("1+1\n2+3;sin(  \n"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(columnWhenAsked, 8);
    EXPECT_EQ(placeWhenAsked, QStringLiteral("Z: 3, S: 9"));
    EXPECT_TRUE(drawnWhenAsked);
    EXPECT_TRUE(questions[0].text.endsWith(ComBas::resText(3308, QStringList{"3", "8", "sin("})))
        << questions[0].text.toStdString();
}

} // namespace

namespace {

// Stands for the user while a line is evaluated: time passes between the polls, and at the
// third poll the keys are typed into the window.
class TypingUser : public keystate::EscapePoller {
public:
    explicit TypingUser(keystate::ManualClock& clock) : clock_(clock) {}

    std::function<void()> typeKeys;

    bool escapePressed() override
    {
        clock_.advance(EventEscapePoller::kPumpIntervalMs);
        if (++polls_ == 3 && typeKeys)
            typeKeys();
        return poller_.escapePressed();
    }

    // "\n" is Enter, "\x1b" Escape.
    static void typeInto(QWindow* window, const QString& keys)
    {
        for (const QChar c : keys) {
            if (c == u'\n')
                QTest::keyClick(window, Qt::Key_Return);
            else if (c == u'\x1b')
                QTest::keyClick(window, Qt::Key_Escape);
            else
                QTest::keyClick(window, c.toLatin1());
        }
    }

private:
    keystate::ManualClock& clock_;
    EventEscapePoller poller_;
    int polls_ = 0;
};

// Whatever a line ends in, the next formula typed gets a line of its own: the line evaluated
// stays as typed (a fault marked in it) and 5*6 typed next gives 30 on the line below it. Keys
// typed during a long evaluation go to the worksheet after it, after its message as well.
TEST_F(WorksheetLinksTest, AfterEveryOutcomeOfALineTheNextFormulaGetsALineOfItsOwn)
{
    struct Row {
        const char* name;
        QString sheet;         // before; the caret at "|"
        QString typed;         // typed as a person, then Enter
        QString shown;         // the evaluated line as the sheet holds it afterwards
        bool message = false;  // a message box is answered
        bool marked = false;   // a fault is marked in the line
        QString whileRunning;  // typed into the window during the evaluation ("\x1b" Escape)
        QStringList after;     // the lines that follow the evaluated line, before 5*6 and 30
    };
    const Row rows[] = {
        {"value", "|", "2+3", "2+3", false, false, {}, {" 5"}},
        {"matrix", "|", "matrix(1:2)", "matrix(1:2)", false, false, {},
         {" ans := ", " 1 \t 2", ""}},
        {"trailing ;", "|", "2+3;", "2+3;", false, false, {}, {}},
        {"comment", "|", "' note", "' note", false, false, {}, {}},
        {"separators", "|", ";", ";", false, false, {}, {}},
        {"error", "|", "15%", "15%", true, true, {}, {}},
        {"refused call", "|", "dist_norm(A;0;1)", "dist_norm(A;0;1)", true, true, {}, {}},
        {"refused name", "|", "sin := 2", "sin := 2", true, true, {}, {}},
        {"bracket", "|", "2+3)*4", "2+3)\u00b74", true, true, {}, {}},
        {"Escape", "|", "sum(k;k;1;100)", "sum(k;k;1;100)", true, false, "\x1b", {}},
        {"failed in the middle", "x := 1\n|\n' end", "1/0", "1/0", true, true, {}, {}},
        {"value in the middle", "|\n' end", "2+3", "2+3", false, false, {}, {" 5"}},
        {"keys during a long evaluation", "|", "sum(k;k;1;100)", "sum(k;k;1;100)", false, false,
         "2*3\n4*4\n", {" 5050", "2\u00b73", " 6", "4\u00b74", " 16"}},
        {"keys during a long evaluation that fails", "|", "sum(k;k;1;100)/0",
         "sum(k;k;1;100)/0", true, true, "2*3\n4*4\n",
         {"2\u00b73", " 6", "4\u00b74", " 16"}},
        {"plot last", "|", "3+4;plot(x;x;0;1)", "3+4;plot(x;x;0;1)", false, false, {}, {}},
        {"two plots", "|", "plot(x;x;0;1);plot(x^2;x;0;1)", "plot(x;x;0;1);plot(x^2;x;0;1)",
         false, false, {}, {}},
    };
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    const auto restore = qScopeGuard([] {
        keystate::setClock(nullptr);
        keystate::setEscapePoller(nullptr);
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        main.reset();
        questions.clear();
        frmZorv& w = loadWithTheKeysInAnEmptySheet();
        WorksheetEditor* editor = w.txtF();
        // Message boxes show for real; the other questions are answered by the hook.
        answer = [](const modal::Question&) { return 0; }; // the message read and closed
        editor->setPlainText(QString(row.sheet).remove(u'|'));
        QTextCursor caret(editor->document());
        caret.setPosition(int(row.sheet.indexOf(u'|')));
        editor->setTextCursor(caret);
        const int lineNumber = caret.blockNumber();

        TypingUser user(clock);
        user.typeKeys = [&] { TypingUser::typeInto(w.windowHandle(), row.whileRunning); };
        keystate::setEscapePoller(&user);
        typeAsAPerson(row.typed + u'\n');
        for (int round = 0; round < 64; ++round)
            QCoreApplication::processEvents();
        keystate::setEscapePoller(nullptr);
        EXPECT_EQ(questions.size(), row.message ? 1u : 0u);
        // The test platform activates every window it shows, a diagram window too (which a
        // window system does not: it is shown without activation).
        QApplication::setActiveWindow(&w);
        typeAsAPerson(QStringLiteral("5*6\n"));

        const QStringList lines = editor->toPlainText().split(u'\n');
        const QStringList expected = QStringList{row.shown} + row.after
                                     + QStringList{QStringLiteral("5\u00b76"), QStringLiteral(" 30")};
        EXPECT_EQ(lines.mid(lineNumber, expected.size()), expected)
            << editor->toPlainText().toStdString();
        EXPECT_EQ(editor->textCursor().blockNumber(), lineNumber + expected.size());
        EXPECT_TRUE(editor->textCursor().block().text().trimmed().isEmpty());
        const QTextBlock evaluated = editor->document()->findBlockByNumber(lineNumber);
        EXPECT_EQ(!highlight::faultsOf(evaluated).empty(), row.marked);
        if (row.marked) {
            const QList<QTextLayout::FormatRange> ranges = evaluated.layout()->formats();
            EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [](const QTextLayout::FormatRange& r) {
                return r.format.underlineStyle() == QTextCharFormat::WaveUnderline;
            }));
        }
    }
}

// After File > Open the next formula typed gets a line of its own behind the loaded text.
TEST_F(WorksheetLinksTest, AfterOpeningAFileTheNextFormulaGetsALineOfItsOwn)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    const QString file = home() + "/sheet.txt";
    writeFile(file, "'head\r\n\r\n2+3\r\n 5");
    ComBas::writeSetting(20, file);
    shortcut(w.txtF(), Qt::Key_O);
    typeAsAPerson(QStringLiteral("5*6\n"));
    EXPECT_EQ(w.txtF()->toPlainText(), QStringLiteral("'head\n\n2+3\n 5\n5\u00b76\n 30\n"));
}

// A command's shortcut typed while a line is evaluated runs after the result is written: Ctrl+S
// asks where to save, Alt+D opens the file menu. After Escape nothing runs.
TEST_F(WorksheetLinksTest, AShortcutTypedDuringAnEvaluationRunsAfterItUnlessEscapeStoppedIt)
{
    frmZorv& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    WorksheetEditor* editor = w.txtF();
    editor->setFocus();
    QString textWhenAsked;
    answer = [&](const modal::Question& q) {
        if (q.kind != u"saveFile")
            return 0;
        textWhenAsked = editor->toPlainText();
        return 1; // cancelled
    };
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        bool escape;
    };
    for (const Row row : {Row{Qt::Key_S, Qt::ControlModifier, false},
                          Row{Qt::Key_S, Qt::ControlModifier, true},
                          Row{Qt::Key_D, Qt::AltModifier, false},
                          Row{Qt::Key_D, Qt::AltModifier, true}}) {
        SCOPED_TRACE(testing::Message() << row.key << ' ' << row.escape);
        questions.clear();
        textWhenAsked.clear();
        editor->setPlainText(QStringLiteral("sum(k;k;1;100)"));
        editor->moveCursor(QTextCursor::End);
        keystate::ManualClock clock;
        keystate::setClock(&clock);
        TypingUser user(clock);
        user.typeKeys = [&] {
            QTest::keyClick(w.windowHandle(), row.key, row.modifier);
            if (row.escape)
                QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        };
        keystate::setEscapePoller(&user);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        for (int round = 0; round < 64; ++round)
            QCoreApplication::processEvents();
        keystate::setEscapePoller(nullptr);
        keystate::setClock(nullptr);

        const bool ran = !row.escape;
        const bool canceled =
            std::any_of(questions.begin(), questions.end(), [](const modal::Question& q) {
                return q.text.endsWith(ComBas::resText(3956));
            });
        EXPECT_EQ(canceled, row.escape);
        EXPECT_EQ(std::count_if(questions.begin(), questions.end(),
                                [](const modal::Question& q) { return q.kind == u"saveFile"; }),
                  ran && row.key == Qt::Key_S ? 1 : 0);
        if (ran && row.key == Qt::Key_S) {
            EXPECT_EQ(textWhenAsked, "sum(k;k;1;100)\n 5050\n");
        }
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, ran && row.key == Qt::Key_D ? w.menus().mnuMain[0] : nullptr);
        if (popup)
            popup->close();
        editor->setFocus();
    }
}

} // namespace
