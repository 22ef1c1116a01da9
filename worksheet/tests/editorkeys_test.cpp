/*
 * Drives the worksheet's editor with key, input method and paste events, then checks the text left
 * behind, the messages shown and the commands asked for. Text on its way in is filtered: * becomes
 * · and the decimal separator follows decimalMode, while comments and arguments that hold text
 * stay as entered. Shortcuts change no text here but leave the editor as commandRequested signals.
 * The cases share one editor, one message list and the global number display, so loops clear or
 * set these before each case.
 */
#include "worksheet/tests/worksheetfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>

namespace {

using editorKeys::EditorCommand;

class EditorKeys : public WorksheetTest {};

TEST_F(EditorKeys, TheKeyFilterTurnsCharactersAndDropsNone)
{
    type("2*3");
    EXPECT_EQ(text(), "2·3");
    editor.clear();
    type("a§{}´`~@€[]b"); // kept, so the line's message can quote them
    EXPECT_EQ(text(), "a§{}´`~@€[]b");
}

// A commit string brings several characters at once and no key events, yet has to come out as if
// typed: with decimalMode 1, 1.5*[2]€ turns into 1,5·[2]€.
TEST_F(EditorKeys, InputMethodTextPassesTheSameFilter)
{
    ComBas::numberDisplay().decimalMode = 1;
    QInputMethodEvent composed;
    composed.setCommitString("1.5*[2]€");
    QApplication::sendEvent(&editor, &composed);
    EXPECT_EQ(text(), "1,5·[2]€");
    QInputMethodEvent dead; // a dead key followed by a blank
    dead.setCommitString("´");
    QApplication::sendEvent(&editor, &dead);
    EXPECT_EQ(text(), "1,5·[2]€´");
}

// A character the formulas have no use for, typed into the focused worksheet or pasted, gives
// the same message; none is dropped so that the rest reads as another number.
TEST_F(EditorKeys, TypedAndPastedCharactersGiveOneReading)
{
    // The keys go to whatever widget has the focus, so the editor must be shown, active and
    // focused first; the assertion stops the test if the focus went elsewhere.
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, &editor);
    const auto keys = [focus](const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        for (const QChar c : text) {
            // Return needs its own key code; for the other characters the upper-case code point
            // serves as the key.
            const int key = c == u'\r' ? int(Qt::Key_Return) : c.toUpper().unicode();
            // With a modifier held the event carries no text, so a V sent with Ctrl pastes and
            // cannot arrive as a letter.
            const QString typed = modifiers ? QString() : QString(c);
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, modifiers, typed);
                QApplication::sendEvent(focus, &event);
            }
            // Delivers what the editor has posted to itself before the next character comes, as an
            // event loop would between two real keystrokes.
            QCoreApplication::sendPostedEvents(focus);
        }
    };
    // Each formula goes in twice, first typed and then pasted, and the message from the typed
    // round is the reference for the pasted one.
    for (const char* line : {"€5", "5 €", "@5", "{5}", "~5", "5 § 2", "`5", "´5"}) {
        const QString formula = QString::fromUtf8(line);
        messages.shown.clear();
        editor.clear();
        keys(formula + u'\r');
        // This has to be an assertion, because the next line reads the first message and would run
        // past the end of an empty list.
        ASSERT_EQ(messages.shown.size(), 1u) << line << ": " << text().toStdString();
        const QString typed = messages.shown[0].body;
        EXPECT_TRUE(text().startsWith(formula)) << line;

        messages.shown.clear();
        editor.clear();
        QGuiApplication::clipboard()->setText(formula);
        keys(QStringLiteral("V"), Qt::ControlModifier);
        keys(QStringLiteral("\r"));
        ASSERT_EQ(messages.shown.size(), 1u) << line;
        EXPECT_EQ(messages.shown[0].body, typed) << line;
    }
    editor.clear();
    keys(QStringLiteral("2*3 ' 5 € @ home\r")); // a comment keeps them too
    EXPECT_EQ(text(), "2·3 ' 5 € @ home\r\n 6\r\n");
    editor.clear();
    messages.shown.clear();
    // The loop only compares typed with pasted, so this pins the wording for one character.
    keys(QStringLiteral("€5\r"));
    EXPECT_TRUE(messages.shown.at(0).body.contains(QLatin1String("currency sign")));
}

// The choice is made per argument, not per call. In load(a,b.txt;all;1,5) with mode 0 the file
// name keeps its comma while the last argument becomes 1.5; in conv(1.5;km/h;m/s) with mode 1 the
// number changes and the units keep their slashes.
TEST_F(EditorKeys, TextArgumentsAndCommentsKeepTheirCharacters)
{
    const struct {
        int decimalMode;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1, "save(M;m.csv)", "save(M;m.csv)"},
        {1, "2.5*save(M;a.b*c.txt;0.00)+1.5", "2,5·save(M;a.b*c.txt;0.00)+1,5"},
        {0, "load(a,b.txt;all;1,5)", "load(a,b.txt;all;1.5)"},
        {1, "conv(1.5;km/h;m/s) ' z.B. 1.5*2", "conv(1,5;km/h;m/s) ' z.B. 1.5*2"},
        {0, "len(x,y) + 1,5", "len(x,y) + 1.5"},
        {1, "norm(c;1.5)", "norm(c;1.5)"},
    };
    for (const auto& c : cases) {
        ComBas::numberDisplay().decimalMode = c.decimalMode;
        editor.clear();
        type(c.typed);
        EXPECT_EQ(text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Text that arrives in one piece, behind what the line holds.
    ComBas::numberDisplay().decimalMode = 1;
    editor.clear();
    type("1.5+save(M;");
    QInputMethodEvent composed;
    composed.setCommitString("m.csv)*2.5");
    QApplication::sendEvent(&editor, &composed);
    // The committed piece is read in the light of the save( already open on the line: m.csv keeps
    // its dot as an argument, and after the closing bracket .5 and * are converted again.
    EXPECT_EQ(text(), "1,5+save(M;m.csv)·2,5");
}

// The text stays 12 because the document's own undo history is off; the two shortcuts only raise
// signals, and the third chord raises none, hence a count of two.
TEST_F(EditorKeys, UndoAndRedoGoToTheMainWindowNotToTheEditor)
{
    QSignalSpy commands(&editor, &WorksheetEditor::commandRequested);
    type("12");
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Y, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing here
    EXPECT_EQ(text(), "12");
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0][0].value<EditorCommand>(), EditorCommand::Undo);
    EXPECT_EQ(commands[1][0].value<EditorCommand>(), EditorCommand::Redo);
    EXPECT_FALSE(editor.isUndoRedoEnabled());

    // keyDown takes both values by reference, so they must be variables; a code set to 0 on return
    // tells the caller that the key has been used up.
    int code = 'Z';
    int shift = editorKeys::kCtrl;
    editor.keyDown(code, shift); // as the keypad sends it
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(editor.modifierHeld());
}

// The modifier value matters exactly for some keys and loosely for others: F with 2 finds but with
// 3 does nothing, whereas 123 has its own commands for 4 and 2 and gives the constants menu for 0
// and 5.
TEST_F(EditorKeys, KeyReleasesAskForTheirCommands)
{
    struct {
        int keyCode;
        int shift;
        std::optional<EditorCommand> command;
    } cases[] = {
        {'F', 2, EditorCommand::Find},          {'F', 3, std::nullopt},
        {114, 5, EditorCommand::FindNext},      {'H', 2, EditorCommand::Replace},
        {'A', 2, EditorCommand::SelectAll},     {'A', 3, EditorCommand::SelectNone},
        {'O', 2, EditorCommand::OpenContent},   {'S', 2, EditorCommand::SaveContentAs},
        {'P', 2, EditorCommand::PrintContent},  {112, 0, EditorCommand::Help},
        {'N', 2, EditorCommand::ClearContent},  {'N', 3, std::nullopt},
        {113, 1, EditorCommand::EditorPopup},   {113, 0, EditorCommand::CommandsPopup},
        {113, 2, EditorCommand::CommandsPopup}, {119, 4, EditorCommand::InsertConstant},
        {117, 0, EditorCommand::Keypad},        {120, 0, EditorCommand::ColourConstants},
        {121, 0, EditorCommand::FunctionMenu},  {122, 1, EditorCommand::OperatorMenu},
        {123, 4, EditorCommand::NextAdvert},    {123, 2, EditorCommand::PreviousAdvert},
        {123, 0, EditorCommand::ConstantsMenu}, {123, 5, EditorCommand::ConstantsMenu},
        {'T', 2, std::nullopt},                 {'A', 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editorKeys::keyUpCommand(c.keyCode, c.shift), c.command)
            << c.keyCode << " " << c.shift;

    // Select all comes with the key release, not from the editor's own shortcut.
    QSignalSpy commands(&editor, &WorksheetEditor::commandRequested);
    // Cleared after typing, so that the count below comes from the shortcut alone.
    QSignalSpy lines(&editor, &WorksheetEditor::linesChanged);
    type("ab");
    lines.clear();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(editor.textCursor().hasSelection());
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].value<EditorCommand>(), EditorCommand::SelectAll);
    EXPECT_GE(lines.size(), 1); // the line numbers are redrawn after any key
}

} // namespace

namespace {

// A quick chord: the letter goes down with Ctrl, and Ctrl is let go before the letter.
void quickChord(QWidget& target, Qt::Key key)
{
    QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&target, &ctrlDown);
    QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(&target, &down);
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&target, &ctrlUp);
    // This release no longer carries Ctrl, so the command can be found only if the editor
    // remembers how the key went down.
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &up);
}

TEST_F(EditorKeys, AShortcutActsHoweverBrieflyCtrlIsHeld)
{
    QSignalSpy commands(&editor, &WorksheetEditor::commandRequested);
    type("3");
    for (const Qt::Key key : {Qt::Key_S, Qt::Key_O, Qt::Key_F, Qt::Key_H})
        quickChord(editor, key);
    // Four chords must give exactly four commands in the order sent; a chord that was lost, or
    // acted on both press and release, would change the count.
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands[0][0].value<EditorCommand>(), EditorCommand::SaveContentAs);
    EXPECT_EQ(commands[1][0].value<EditorCommand>(), EditorCommand::OpenContent);
    EXPECT_EQ(commands[2][0].value<EditorCommand>(), EditorCommand::Find);
    EXPECT_EQ(commands[3][0].value<EditorCommand>(), EditorCommand::Replace);
    // A letter typed without Ctrl stays a letter, even when Ctrl is down at its release.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    // The reverse of the quick chord: the press without Ctrl decides, so the count stays at four.
    // The final text 3s also shows that none of the chords left its letter behind.
    QApplication::sendEvent(&editor, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
    QApplication::sendEvent(&editor, &up);
    EXPECT_EQ(commands.size(), 4);
    EXPECT_EQ(text(), "3s");
}

} // namespace
