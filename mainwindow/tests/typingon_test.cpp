// Keys typed on at a typist's pace, through the real key path of the shown main window: each key
// goes to the widget that has the focus (the message box, while it is open), time comes from an
// injected clock, and the boxes are answered by keys as a person does after reading them.

#include "mainwindow/tests/mainwindowfixture.h"
#include "mainwindow/version.h"
#include "platform/ui/escapepoller.h"
#include "services/ui/msgdialog.h"
#include "tests/support/modalscript.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>

namespace {

constexpr qint64 kKeyMs = 60;      // a key every 60 ms
constexpr qint64 kReadingMs = 1500; // the user reads the box before answering it

class TypingOn : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        keystate::setClock(&clock);
        // Messages show for real; the other questions are answered.
        answer = [](const modal::Question&) { return 0; };
        realMessages_ = std::make_unique<modal::ScopedHook>(
            [this](const modal::Question& q) -> std::optional<int> {
                questions.push_back(q);
                if (q.kind == u"message" && showMessages)
                    return std::nullopt;
                if ((q.kind == u"openFile" || q.kind == u"saveFile") && showFileDialogs)
                    return std::nullopt;
                return answer(q);
            });
    }
    void TearDown() override
    {
        realMessages_.reset();
        keystate::setClock(nullptr);
        MainWindowTest::TearDown();
    }

    // A key typed by the typist: 60 ms after the one before, to the focus widget. "\n" is Enter,
    // "\b" Backspace.
    ModalScript::Step key(QChar c, bool afterTheBox = false)
    {
        return {[afterTheBox] {
                    return QApplication::focusWidget() != nullptr
                           && (!afterTheBox || ModalScript::front<frmAbf>() != nullptr);
                },
                [this, c] {
                    clock.advance(kKeyMs);
                    QWidget* target = QApplication::focusWidget();
                    if (ModalScript::front<frmAbf>() && target->window() == ModalScript::front<frmAbf>())
                        ++keysToTheBox;
                    press(c == u'\n' ? Qt::Key_Return : c == u'\b' ? Qt::Key_Backspace : Qt::Key(0), c);
                }};
    }

    // A key as the window system hands it on: to the window that has the focus, whose focus
    // widget gets it.
    static void press(Qt::Key key, QChar c, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow* window = QApplication::focusWidget()->window()->windowHandle();
        if (key != Qt::Key(0))
            QTest::keyClick(window, key, modifiers);
        else
            QTest::keyClick(window, c.toLatin1(), modifiers);
    }

    // The user reads the open box and answers it. (The test platform does not hand a key or a
    // click on to a dialog of a nested event loop, so its button is clicked.)
    ModalScript::Step answerTheBox()
    {
        return {[] {
                    frmAbf* box = ModalScript::front<frmAbf>();
                    return box && box->isVisible() && QApplication::focusWidget()
                           && QApplication::focusWidget()->window() == box;
                },
                [this] {
                    clock.advance(kReadingMs);
                    ++boxesAnswered;
                    ModalScript::front<frmAbf>()->button(0)->click();
                }};
    }

    // The keys, each 60 ms after the one before; with afterTheBox the first comes once the box
    // of the line before is there (it appears within milliseconds).
    std::vector<ModalScript::Step> typed(const QString& keys, bool afterTheBox = false)
    {
        std::vector<ModalScript::Step> steps;
        for (const QChar c : keys)
            steps.push_back(key(c, afterTheBox && steps.empty()));
        return steps;
    }

    static void append(std::vector<ModalScript::Step>& steps, std::vector<ModalScript::Step> more)
    {
        for (ModalScript::Step& step : more)
            steps.push_back(std::move(step));
    }

    // Runs the steps; afterwards no box is open and every kept key has been handed on.
    void play(std::vector<ModalScript::Step> steps)
    {
        ModalScript script(std::move(steps));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return script.finished() && !QApplication::activeModalWidget()
                       && !EvaluationGuard::busy();
            },
            60000));
        for (int round = 0; round < 64; ++round)
            QCoreApplication::processEvents();
    }

    // The sheet's lines, without the empty ones at its end.
    QStringList lines() const
    {
        QStringList all = main->txtF()->toPlainText().split(u'\n');
        while (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }

    keystate::ManualClock clock{100000};
    bool showMessages = true;
    bool showFileDialogs = false;
    int keysToTheBox = 0;
    int boxesAnswered = 0;
    QString nameInTheDialog;

private:
    std::unique_ptr<modal::ScopedHook> realMessages_;
};

// A line that fails at once opens its message before the next key comes: the keys typed on are
// neither eaten by the box nor taken as its answer. They reach the worksheet in order after the
// box is answered, on a line of their own, and are evaluated there.
TEST_F(TypingOn, KeysTypedOnAfterAQuickFailureReachTheWorksheetAfterTheBox)
{
    struct Row {
        const char* failing;
        const char* typedOn;
        QStringList expected; // the sheet's lines
    };
    const Row rows[] = {
        {"1/0", "12 + 3", {"1/0", "12 + 3", " 15"}},
        {"foo(2)", "12 + 3", {"foo(2)", "12 + 3", " 15"}},
        {"sin(", "12 + 3", {"sin(", "12 + 3", " 15"}},
        {"S:=2", "12 + 3", {"S:=2", "12 + 3", " 15"}},
        {"2/0", "cos(0)+1", {"2/0", "cos(0)+1", " 2"}},
        {"1/0", "5*6", {"1/0", QStringLiteral("5\u00b76"), " 30"}},
        {"1/0", "12 + 4\b3", {"1/0", "12 + 3", " 15"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.failing) + " then " + row.typedOn);
        main.reset();
        questions.clear();
        keysToTheBox = boxesAnswered = 0;
        loadWithTheKeysInAnEmptySheet();
        std::vector<ModalScript::Step> steps = typed(QLatin1String(row.failing) + u'\n');
        append(steps, typed(QLatin1String(row.typedOn) + u'\n', true));
        steps.push_back(answerTheBox());
        play(std::move(steps));

        EXPECT_EQ(lines(), row.expected) << main->txtF()->toPlainText().toStdString();
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(boxesAnswered, 1);
        EXPECT_GT(keysToTheBox, 0); // the keys typed on did go to the open box
        const QTextCursor caret = main->txtF()->textCursor();
        EXPECT_EQ(caret.blockNumber(), row.expected.size());
        EXPECT_TRUE(caret.block().text().isEmpty());
    }
}

// After the grace time the box still takes no letter or digit: typed later, they are text for the
// worksheet, not the button with that letter.
TEST_F(TypingOn, AfterTheGraceTimeALetterIsStillTextNotAnAnswer)
{
    loadWithTheKeysInAnEmptySheet();
    std::vector<ModalScript::Step> steps = typed(QStringLiteral("1/0\n"));
    steps.push_back({[] { return ModalScript::front<frmAbf>() != nullptr; },
                     [this] { clock.advance(EvaluationGuard::kBoxGraceMs + 100); }});
    append(steps, typed(QStringLiteral("o7"), true));
    steps.push_back(answerTheBox());
    play(std::move(steps));
    EXPECT_EQ(lines(), (QStringList{"1/0", "o7"})) << main->txtF()->toPlainText().toStdString();
    EXPECT_GT(keysToTheBox, 0);
}

// Keys typed while the program starts, here into the greeting of a first start: the greeting
// neither eats them nor takes a blank as its answer (only the click closes it); they wait and
// reach the worksheet once the start-up is done, in front of the keys typed after it.
TEST_F(TypingOn, KeysTypedWhileTheProgramStartsReachTheWorksheet)
{
    const auto shipped = [](const char* name) {
        QFile file(QStringLiteral(FIRSTRUN_DIR) + u'/' + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    writeFile(home() + "/ZORV_TXT.TMP", shipped("ZORV_TXT.TMP")); // a first start
    writeFile(home() + "/files/ZORV_default.TMP", shipped("ZORV_default.TMP"));
    std::vector<ModalScript::Step> steps = typed(QStringLiteral("6*7"), true); // in its grace
    steps.push_back({[] { return true; }, [this] { clock.advance(kReadingMs); }});
    append(steps, typed(QStringLiteral(" + 1"))); // after it: still no answer
    steps.push_back(answerTheBox());
    ModalScript script(std::move(steps));

    EvaluationGuard::holdStartupTyping(); // as the splash does
    frmZorv& w = load();
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(asked(program::title()).size(), 1u);
    EXPECT_EQ(keysToTheBox, 7);
    EXPECT_EQ(boxesAnswered, 1);
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(QApplication::focusWidget(), w.txtF());
    play(typed(QStringLiteral("\n")));

    const QStringList all = lines();
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all.mid(all.size() - 2), (QStringList{QStringLiteral("6\u00b77 + 1"), " 43"}))
        << w.txtF()->toPlainText().toStdString();
}

// The file dialog that an import or export opens (after the message about a missing file) is a
// box of the evaluation like the message: a formula typed on after the message was answered is
// kept for the worksheet, none of it is written into the dialog's name box; the user who reads
// the dialog and then types a name types into it.
TEST_F(TypingOn, KeysTypedOnIntoTheFileDialogReachTheWorksheetANameReadFirstTheDialog)
{
    showFileDialogs = true;
    const QString missing = home() + QStringLiteral("/noten.txt");
    for (const QString& failing : {u"load("_qs + missing + u')', u"save(2)"_qs}) {
        SCOPED_TRACE(failing.toStdString());
        main.reset();
        questions.clear();
        keysToTheBox = boxesAnswered = 0;
        loadWithTheKeysInAnEmptySheet();
        std::vector<ModalScript::Step> steps = typed(failing + u'\n');
        if (failing.startsWith(u"load"))
            steps.push_back(answerTheBox()); // the file is not there
        // Typed on at once: the first key reaches the dialog as soon as it has the keyboard.
        std::vector<ModalScript::Step> typedOn = typed(QStringLiteral("12 + 3\n"));
        typedOn.front().ready = [] {
            return ModalScript::front<QFileDialog>() && QApplication::focusWidget()
                   && QApplication::focusWidget()->window() == ModalScript::front<QFileDialog>();
        };
        append(steps, std::move(typedOn));
        steps.push_back({[] { return ModalScript::front<QFileDialog>() != nullptr; },
                         [this] {
                             clock.advance(kReadingMs);
                             auto* dialog = ModalScript::front<QFileDialog>();
                             nameInTheDialog =
                                 dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs)->text();
                             dialog->reject();
                         }});
        steps.push_back(answerTheBox()); // the computation was cancelled
        play(std::move(steps));

        EXPECT_FALSE(nameInTheDialog.contains(u'1')) << nameInTheDialog.toStdString();
        const QStringList all = lines();
        ASSERT_GE(all.size(), 2) << main->txtF()->toPlainText().toStdString();
        EXPECT_EQ(all.mid(all.size() - 2), (QStringList{"12 + 3", " 15"}))
            << main->txtF()->toPlainText().toStdString();
    }

    // Read first, then typed: the name goes into the dialog.
    main.reset();
    loadWithTheKeysInAnEmptySheet();
    std::vector<ModalScript::Step> steps = typed(QStringLiteral("save(2)\n"));
    steps.push_back({[] { return ModalScript::front<QFileDialog>() != nullptr
                                 && QApplication::focusWidget()
                                 && QApplication::focusWidget()->window()
                                        == ModalScript::front<QFileDialog>(); },
                     [this] { clock.advance(kReadingMs); }});
    append(steps, typed(QStringLiteral("werte")));
    steps.push_back({[] { return true; }, [this] {
                         auto* dialog = ModalScript::front<QFileDialog>();
                         nameInTheDialog = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs)->text();
                         dialog->reject();
                     }});
    steps.push_back(answerTheBox());
    play(std::move(steps));
    EXPECT_EQ(nameInTheDialog, u"werte"_qs);
    EXPECT_EQ(lines().value(0), u"save(2)"_qs);
    EXPECT_FALSE(main->txtF()->toPlainText().contains(u"werte"_qs));
}

// One Ctrl+Z after Enter takes back what the Enter did (the result line and the line breaks) and
// leaves the line as typed with the caret at its end; Ctrl+Y does it again, the caret on the line
// of its own where the Enter left it, so that the next formula typed neither joins the line nor
// goes over its result.
TEST_F(TypingOn, CtrlZAfterEnterGivesBackTheLineAsTyped)
{
    showMessages = false; // the message read and closed
    const std::pair<const char*, const char*> rows[] = {
        {"1+1", "1+1\n 2\n"},
        {"a:=3;", "a:=3;\n"},
        {"1/0", "1/0\n"},
        {"plot(x;x;0;1)", "plot(x;x;0;1)\n"},
    };
    for (const auto& [line, afterEnter] : rows) {
        SCOPED_TRACE(line);
        main.reset();
        loadWithTheKeysInAnEmptySheet();
        const QString before = QStringLiteral("7\n 7\n");
        main->txtF()->setPlainText(before);
        main->txtF()->moveCursor(QTextCursor::End);
        std::vector<ModalScript::Step> steps = typed(QLatin1String(line) + u'\n');
        steps.push_back({[] { return true; }, [] {}});
        play(std::move(steps));
        QApplication::setActiveWindow(main.get()); // the diagram window took it
        main->txtF()->setFocus();
        WorksheetEditor* editor = main->txtF();
        ASSERT_EQ(editor->toPlainText(), before + QLatin1String(afterEnter));
        const int caretAfterEnter = editor->textCursor().position();

        press(Qt::Key_Z, {}, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), before + QLatin1String(line));
        EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1);
        EXPECT_FALSE(editor->textCursor().hasSelection());
        press(Qt::Key_Y, {}, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), before + QLatin1String(afterEnter));
        EXPECT_EQ(editor->textCursor().position(), caretAfterEnter);
        EXPECT_FALSE(editor->textCursor().hasSelection());
        press(Qt::Key(0), u'5');
        EXPECT_EQ(editor->toPlainText(), before + QLatin1String(afterEnter) + u'5');
        press(Qt::Key_Z, {}, Qt::ControlModifier);
        press(Qt::Key_Z, {}, Qt::ControlModifier);
        press(Qt::Key_Z, {}, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), before + QString(QLatin1String(line)).chopped(1));
    }
}

} // namespace
