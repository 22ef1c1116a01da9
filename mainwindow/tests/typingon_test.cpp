// Keys typed on at a typist's pace, through the real key path of the shown main window: each key
// goes to the widget that has the focus (the message box, while it is open), time comes from an
// injected clock, and the boxes are answered by keys as a person does after reading them.

#include "mainwindow/statbar.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "mainwindow/version.h"
#include "platform/ui/escapepoller.h"
#include "services/ui/msgdialog.h"
#include "tests/support/modalscript.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <set>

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

    // A key typed by the typist: ms after the one before (60 unless told), to the focus widget.
    // "\n" is Enter, "\b" Backspace, "\x1b" Escape.
    ModalScript::Step key(QChar c, bool afterTheBox = false, qint64 ms = kKeyMs)
    {
        return {[afterTheBox] {
                    return QApplication::focusWidget() != nullptr
                           && (!afterTheBox || ModalScript::front<frmAbf>() != nullptr);
                },
                [this, c, ms] {
                    clock.advance(ms);
                    QWidget* target = QApplication::focusWidget();
                    if (ModalScript::front<frmAbf>() && target->window() == ModalScript::front<frmAbf>())
                        ++keysToTheBox;
                    press(c == u'\n'     ? Qt::Key_Return
                          : c == u'\b'   ? Qt::Key_Backspace
                          : c == u'\x1b' ? Qt::Key_Escape
                                         : Qt::Key(0),
                          c);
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

    // The user reads the open box and answers it with a key (Enter, Space, Escape) or, with
    // Qt::Key(0), a click on its button.
    ModalScript::Step answerTheBox(Qt::Key by = Qt::Key(0))
    {
        return {[] {
                    frmAbf* box = ModalScript::front<frmAbf>();
                    return box && box->isVisible() && QApplication::focusWidget()
                           && QApplication::focusWidget()->window() == box;
                },
                [this, by] {
                    clock.advance(kReadingMs);
                    ++boxesAnswered;
                    if (by == Qt::Key(0))
                        ModalScript::front<frmAbf>()->button(0)->click();
                    else
                        press(by, by == Qt::Key_Space ? QChar(u' ') : QChar());
                }};
    }

    // The keys, each ms after the one before; with afterTheBox the first comes once the box of
    // the line before is there (it appears within milliseconds).
    std::vector<ModalScript::Step> typed(const QString& keys, bool afterTheBox = false,
                                         qint64 ms = kKeyMs)
    {
        std::vector<ModalScript::Step> steps;
        for (const QChar c : keys)
            steps.push_back(key(c, afterTheBox && steps.empty(), ms));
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

// A line that fails at once opens its message before the next key comes. The keys typed on are
// neither eaten by the message nor taken as its answer, whatever the pauses between them: once a
// key that writes is typed on, the message closes and every key, Enter and Space included, goes
// to the worksheet in order, where it would have gone after a result. Read first, the message
// is answered by Enter or Space alone, and the keys typed next are a formula of their own.
TEST_F(TypingOn, EveryFormulaTypedOnAfterAQuickFailureGetsItsOwnLineAndResult)
{
    const QString times = QStringLiteral("4\u00b75");
    struct Row {
        QString failing;
        QString typedOn;   // typed on at once after the failing line's Enter
        qint64 pauseMs;    // between typedOn and its Enter
        QString then;      // the next formula, with its Enter
        qint64 keyMs;      // the typist's pace
        Qt::Key answer;    // the box read and answered by this key first; Key(0): typed on
        QStringList expected;
    };
    std::vector<Row> rows;
    const QStringList failures{u"1/0"_qs, u"foo(2)"_qs, u"sin("_qs, u"S:=2"_qs, u"2/0"_qs};
    for (const QString& failing : failures)
        for (const qint64 pause : {kKeyMs, qint64(1000), qint64(5000)})
            rows.push_back({failing, u"12 + 3"_qs, pause, u"4*5\n"_qs, kKeyMs, Qt::Key(0),
                            {failing, u"12 + 3"_qs, u" 15"_qs, times, u" 20"_qs}});
    rows.push_back({u"2/0"_qs, u"cos(0)+1"_qs, kKeyMs, {}, kKeyMs, Qt::Key(0),
                    {u"2/0"_qs, u"cos(0)+1"_qs, u" 2"_qs}});
    rows.push_back({u"1/0"_qs, u"12 + 4\b3"_qs, 1000, {}, kKeyMs, Qt::Key(0),
                    {u"1/0"_qs, u"12 + 3"_qs, u" 15"_qs}});
    rows.push_back({u"7/0"_qs, u"5*6"_qs, 600, u"2+2\n"_qs, 600, Qt::Key(0), // a slow typist
                    {u"7/0"_qs, QStringLiteral("5\u00b76"), u" 30"_qs, u"2+2"_qs, u" 4"_qs}});
    for (const Qt::Key answer : {Qt::Key_Space, Qt::Key_Return})
        rows.push_back({u"4/0"_qs, u"5+5"_qs, 1000, {}, kKeyMs, answer,
                        {u"4/0"_qs, u"5+5"_qs, u" 10"_qs}});
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 then %2 pause %3 pace %4 answer %5")
                         .arg(row.failing, row.typedOn)
                         .arg(row.pauseMs)
                         .arg(row.keyMs)
                         .arg(int(row.answer))
                         .toStdString());
        main.reset();
        questions.clear();
        keysToTheBox = boxesAnswered = 0;
        loadWithTheKeysInAnEmptySheet();
        std::vector<ModalScript::Step> steps = typed(row.failing + u'\n', false, row.keyMs);
        if (row.answer != Qt::Key(0))
            steps.push_back(answerTheBox(row.answer));
        append(steps, typed(row.typedOn, row.answer == Qt::Key(0), row.keyMs));
        steps.push_back(key(u'\n', false, row.pauseMs));
        append(steps, typed(row.then, false, row.keyMs));
        play(std::move(steps));

        EXPECT_EQ(lines(), row.expected) << main->txtF()->toPlainText().toStdString();
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_FALSE(QApplication::activeModalWidget());
        if (row.answer == Qt::Key(0)) {
            EXPECT_GT(keysToTheBox, 0); // typed on while the box was open
        }
        const QTextCursor caret = main->txtF()->textCursor();
        EXPECT_EQ(caret.blockNumber(), row.expected.size());
        EXPECT_TRUE(caret.block().text().isEmpty());
    }
}

// Escape drops the keys typed before it; the keys typed after it, before or after its message
// appeared, are the next formula: they close the message and reach the worksheet.
TEST_F(TypingOn, KeysTypedAfterEscapeAreTheNextFormula)
{
    // The injected clock goes on while the evaluation runs: a millisecond a poll.
    struct Polls : keystate::EscapePoller {
        EventEscapePoller real;
        keystate::ManualClock* clock = nullptr;
        bool escapePressed() override
        {
            clock->advance(1);
            return real.escapePressed();
        }
    } polls;
    polls.clock = &clock;
    keystate::setEscapePoller(&polls);
    const auto restore = qScopeGuard([] { keystate::setEscapePoller(nullptr); });
    for (const qint64 after : {qint64(50), qint64(1000)}) {
        SCOPED_TRACE(after);
        main.reset();
        questions.clear();
        loadWithTheKeysInAnEmptySheet();
        std::vector<ModalScript::Step> steps = typed(QStringLiteral("sum(k;k;1;1e11)\n"));
        append(steps, typed(QStringLiteral("9"))); // typed ahead: goes with the evaluation
        steps.push_back({[] { return EvaluationGuard::busy(); },
                         [this] {
                             clock.advance(300);
                             press(Qt::Key_Escape, {});
                         }});
        std::vector<ModalScript::Step> next = typed(QStringLiteral("7+1\n"), after > 100);
        next.front() = key(u'7', after > 100, after); // a second after: the message is there
        append(steps, std::move(next));
        play(std::move(steps));

        EXPECT_EQ(lines(), (QStringList{"sum(k;k;1;1e11)", "7+1", " 8"}))
            << main->txtF()->toPlainText().toStdString();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3956)));
    }
}

// On a sheet longer than the window, the line that the caret goes to after Enter at the end is
// wholly in view, whatever the outcome of the line and whatever part of a line the window's
// height leaves over below the last whole line.
TEST_F(TypingOn, TheCaretLineAfterEnterAtTheBottomIsWhollyInView)
{
    const QString rows[] = {
        u"2+3\n"_qs,
        u"matrix(1:2;3:4)\n"_qs, // a result of several lines
        u"1/0\n5+5\n"_qs,         // typed on after the message
        u"' a note\n"_qs,
        u"sum(k;k;1;2e5)\n5+5\n"_qs, // typed on while the sum runs
    };
    QString sheet;
    for (int k = 1; k <= 30; ++k)
        sheet += QStringLiteral("%1+1\n %2\n").arg(k).arg(k + 1);
    loadWithTheKeysInAnEmptySheet();
    const QSize size = main->size();
    const int pitch = QFontMetrics(main->txtF()->document()->defaultFont()).lineSpacing();
    std::set<int> heights; // of the viewport: every remainder of a line below the last whole one
    for (int more = 0; more < pitch; ++more) {
        for (const QString& row : rows) {
            SCOPED_TRACE(QStringLiteral("%1 px more, %2").arg(more).arg(row).toStdString());
            main.reset();
            frmZorv& w = loadWithTheKeysInAnEmptySheet();
            w.resize(size.width(), size.height() + more);
            WorksheetEditor& editor = *w.txtF();
            editor.setPlainText(sheet);
            editor.moveCursor(QTextCursor::End);
            play(typed(row));
            ASSERT_EQ(QApplication::focusWidget(), &editor);
            ASSERT_GT(editor.verticalScrollBar()->value(), 0);
            heights.insert(editor.viewport()->height());
            const QRect caret = editor.cursorRect();
            EXPECT_TRUE(editor.textCursor().block().text().isEmpty());
            EXPECT_GE(caret.top(), 0);
            EXPECT_LE(caret.bottom(), editor.viewport()->rect().bottom())
                << "viewport " << editor.viewport()->height() << ", line " << caret.top();
        }
    }
    EXPECT_EQ(int(heights.size()), pitch);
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

// The file dialog that an export opens is a box of the evaluation: with nothing typed on since
// the Enter, the name the user types goes into it, however long the pauses between the keys.
TEST_F(TypingOn, ANameTypedIntoTheFileDialogGoesIntoIt)
{
    showFileDialogs = true;
    std::vector<ModalScript::Step> steps;
    loadWithTheKeysInAnEmptySheet();
    steps = typed(QStringLiteral("save(2)\n"));
    steps.push_back({[] { return ModalScript::front<QFileDialog>() != nullptr
                                 && QApplication::focusWidget()
                                 && QApplication::focusWidget()->window()
                                        == ModalScript::front<QFileDialog>(); },
                     [] {}});
    append(steps, typed(QStringLiteral("werte"), false, 1000));
    steps.push_back({[] { return true; }, [this] {
                         auto* dialog = ModalScript::front<QFileDialog>();
                         nameInTheDialog = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs)->text();
                         dialog->reject();
                     }});
    steps.push_back(answerTheBox()); // the computation was cancelled
    play(std::move(steps));
    EXPECT_EQ(nameInTheDialog, u"werte"_qs);
    EXPECT_EQ(lines().value(0), u"save(2)"_qs);
    EXPECT_FALSE(main->txtF()->toPlainText().contains(u"werte"_qs));
}

// One Ctrl+Z after Enter takes back what the Enter did (the result line and the line breaks) and
// leaves the line as typed with the caret at its end, wherever in the sheet it stands and
// whatever the Enter wrote; Ctrl+Y does it again, the caret where the Enter left it, so that the
// next formula typed neither joins a line nor goes over a result. A further Ctrl+Z after keys
// typed takes them back first.
TEST_F(TypingOn, CtrlZAfterEnterGivesBackTheLineAsTyped)
{
    showMessages = false; // the message read and closed
    struct Row {
        const char* what;
        QString sheet; // before; the caret goes to the end of line `line`, where `typed` is typed
        int line;
        QString typed;
    };
    const Row rows[] = {
        {"a result at the end", u"7\n 7\n"_qs, 2, u"1+1"_qs},
        {"no result", u"7\n 7\n"_qs, 2, u"a:=3;"_qs},
        {"a message", u"7\n 7\n"_qs, 2, u"1/0"_qs},
        {"a diagram", u"7\n 7\n"_qs, 2, u"plot(x;x;0;1)"_qs},
        {"a comment", u"7\n 7\n"_qs, 2, u"' a note"_qs},
        {"a result of several lines", u"7\n 7\n"_qs, 2, u"matrix(1:2;3:4)"_qs},
        {"a result above a formula", u"2*sin(pi/4)\n 1.41421356\nsqr(2)^2 + 1/3"_qs, 0, {}},
        {"a result that begins as the old one", u"qq := 12\n 12\n"_qs, 0, u"3"_qs},
        {"a new result between formulas", u"5+5\n 10\n3*3\n 9\n"_qs, 0, u"+1"_qs},
        {"a message between formulas", u"5+5\n 10\n\n3*3\n 9\n"_qs, 2, u"1/0"_qs},
    };
    const auto lineEnd = [](WorksheetEditor* editor, int line) {
        const QTextBlock block = editor->document()->findBlockByNumber(line);
        return block.position() + block.length() - 1;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        main.reset();
        loadWithTheKeysInAnEmptySheet();
        WorksheetEditor* editor = main->txtF();
        editor->setPlainText(row.sheet);
        QTextCursor caret(editor->document());
        caret.setPosition(lineEnd(editor, row.line));
        editor->setTextCursor(caret);
        play(typed(row.typed));
        const QString asTyped = editor->toPlainText();
        std::vector<ModalScript::Step> steps = typed(u"\n"_qs);
        steps.push_back({[] { return true; }, [] {}});
        play(std::move(steps));
        QApplication::setActiveWindow(main.get()); // the diagram window took it
        editor->setFocus();
        const QString afterEnter = editor->toPlainText();
        ASSERT_NE(afterEnter, asTyped);
        const int caretAfterEnter = editor->textCursor().position();

        press(Qt::Key_Z, {}, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), asTyped);
        EXPECT_EQ(editor->textCursor().position(), lineEnd(editor, row.line));
        EXPECT_FALSE(editor->textCursor().hasSelection());
        press(Qt::Key_Y, {}, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), afterEnter);
        EXPECT_EQ(editor->textCursor().position(), caretAfterEnter);
        EXPECT_FALSE(editor->textCursor().hasSelection());
        press(Qt::Key(0), u'5');
        QString withFive = afterEnter;
        EXPECT_EQ(editor->toPlainText(), withFive.insert(caretAfterEnter, u'5'));
        press(Qt::Key_Z, {}, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), afterEnter);
        EXPECT_EQ(editor->textCursor().position(), caretAfterEnter);
        press(Qt::Key_Z, {}, Qt::ControlModifier);
        press(Qt::Key(0), u'9');
        press(Qt::Key(0), u'9');
        QStringList expected = asTyped.split(u'\n');
        expected[row.line] += u"99"_qs;
        EXPECT_EQ(editor->toPlainText(), expected.join(u'\n'));
    }
}

// The window system goes on sending keys to a message's window for a moment after the message
// closed: whether typing on closed it or the user answered it (a click), those keys reach the
// worksheet behind the ones typed before, in order, and the line is evaluated as typed.
TEST_F(TypingOn, KeysStillSentToAClosedMessageReachTheWorksheetInOrder)
{
    struct Row {
        QString failing;
        bool typedOn; // the first key typed on closes the box, else a click on its button
        QString typed;  // the first key to the box, the rest to its window once it has closed
        QStringList expected;
    };
    const Row rows[] = {
        {u"4/0"_qs, false, u"5+5\n"_qs, {u"4/0"_qs, u"5+5"_qs, u" 10"_qs}},
        {u"1/0"_qs, true, u"11*3\n"_qs, {u"1/0"_qs, u"11\u00b73"_qs, u" 33"_qs}},
        {u"foo(2)"_qs, true, u"12*4\n"_qs, {u"foo(2)"_qs, u"12\u00b74"_qs, u" 48"_qs}},
        {u"(1+2"_qs, true, u"13*5\n"_qs, {u"(1+2"_qs, u"13\u00b75"_qs, u" 65"_qs}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing.toStdString());
        main.reset();
        questions.clear();
        loadWithTheKeysInAnEmptySheet();
        QPointer<QWindow> boxWindow;
        std::vector<ModalScript::Step> steps = typed(row.failing + u'\n');
        // The box, once it is there and has the keyboard, is closed by the first key.
        ModalScript::Step first =
            row.typedOn ? key(row.typed.front(), true) : answerTheBox();
        steps.push_back({first.ready, [&boxWindow, act = first.act] {
                             boxWindow = ModalScript::front<frmAbf>()->windowHandle();
                             act();
                         }});
        QString toTheClosedBox = row.typed;
        if (row.typedOn)
            toTheClosedBox.remove(0, 1);
        for (const QChar c : toTheClosedBox)
            steps.push_back({[&boxWindow] { return boxWindow && !boxWindow->isVisible(); },
                             [this, c, &boxWindow] {
                                 clock.advance(kKeyMs);
                                 if (c == u'\n')
                                     QTest::keyClick(boxWindow.data(), Qt::Key_Return);
                                 else
                                     QTest::keyClick(boxWindow.data(), c.toLatin1());
                             }});
        play(std::move(steps));

        EXPECT_EQ(lines(), row.expected) << main->txtF()->toPlainText().toStdString();
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_FALSE(QApplication::activeModalWidget());
        EXPECT_EQ(QApplication::focusWidget(), main->txtF());
    }
}

// The desktop asks the program to end while keys typed over a message still wait to be handed
// on: they stand in the saved sheet as typed, evaluated no more; each Enter among them ends its
// line. A Backspace takes back the character before it, and a command key (Ctrl+S) is no text.
TEST_F(TypingOn, KeysKeptWhenTheProgramIsAskedToEndStandInTheSavedSheetUnevaluated)
{
    struct Row {
        QString typed; // "\n" Enter, "\b" Backspace, "\x13" Ctrl+S
        QStringList saved;
    };
    const Row rows[] = {
        {u"45*3\n7"_qs, {u"1/0"_qs, u"45\u00b73"_qs, u"7"_qs}},
        {u"12\b3+1\n\n"_qs, {u"1/0"_qs, u"13+1"_qs}},
        {u"2,5\x13*2\n"_qs, {u"1/0"_qs, u"2.5\u00b72"_qs}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        main.reset();
        programEnds = 0;
        modal::setProgramEnding(false); // the row before ended the program
        frmZorv& w = loadWithTheKeysInAnEmptySheet();
        std::vector<ModalScript::Step> steps = typed(u"1/0\n"_qs);
        ModalScript::Step first = key(row.typed.front(), true);
        // The first key closes the box; the end request comes before any key is handed on.
        steps.push_back({first.ready, [this, &row, &w] {
                             // To the box's window, as the window system sends them there
                             // until the window manager has moved the keyboard on.
                             QWindow* window = QGuiApplication::focusWindow();
                             for (const QChar c : row.typed) {
                                 clock.advance(kKeyMs);
                                 if (c == u'\x13')
                                     QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
                                 else if (c == u'\n')
                                     QTest::keyClick(window, Qt::Key_Return);
                                 else if (c == u'\b')
                                     QTest::keyClick(window, Qt::Key_Backspace);
                                 else
                                     QTest::keyClick(window, c.toLatin1());
                             }
                             w.endOnRequest();
                         }});
        play(std::move(steps));

        EXPECT_EQ(programEnds, 1);
        QStringList saved = rtfFilePlainText(home() + "/ZORV_TXT.TMP").split(u'\n');
        while (!saved.isEmpty() && saved.last().isEmpty())
            saved.removeLast();
        EXPECT_EQ(saved, row.saved);
    }
}

// A message that typing on closed was hardly read: its reason (not the box's title) stays where
// the user looks while the user types on, until the next evaluation: at the start of the status
// bar, whose panel shows the whole message when the pointer rests on it, and whole in the two
// lines of the help bar.
TEST_F(TypingOn, TheReasonOfAMessageClosedByTypingOnStaysReadableUntilTheNextEvaluation)
{
    enum Bars { Both, StatusOnly, HelpOnly };
    for (const Bars bars : {Both, StatusOnly, HelpOnly}) {
        const std::pair<QString, QString> rows[] = {
            {u"1/0"_qs, u"Division durch Null"_qs},
            {u"plot(x;x;0;1;zzz)"_qs, u"zzz ist kein Wert des Arguments 5."_qs},
        };
        for (const auto& [failing, cause] : rows) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(int(bars)).arg(failing).toStdString());
            main.reset();
            questions.clear();
            frmZorv& w = loadWithTheKeysInAnEmptySheet();
            if (w.statBar()->isHidden() != (bars == HelpOnly))
                w.menus().pkViewStat->trigger();
            if (w.picHelp()->isHidden() != (bars == StatusOnly))
                w.menus().pkViewIH->trigger();
            ASSERT_EQ(w.statBar()->isHidden(), bars == HelpOnly);
            ASSERT_EQ(w.picHelp()->isHidden(), bars == StatusOnly);
            QString statusWhileTyping, helpWhileTyping;
            std::vector<ModalScript::Step> steps = typed(failing + u'\n');
            append(steps, typed(u"12 + 3"_qs, true)); // closes the box
            steps.push_back({[] { return !QApplication::activeModalWidget(); }, [&] {
                                 statusWhileTyping = w.statBar()->shownText(u"hint"_qs);
                                 helpWhileTyping = w.rTxt()->toPlainText().simplified();
                             }});
            play(std::move(steps));
            ASSERT_EQ(questions.size(), 1u);
            const QString message = questions[0].text.simplified();
            const QString title = questions[0].title;
            ASSERT_TRUE(message.startsWith(title)); // the engine's messages repeat their title
            ASSERT_TRUE(message.contains(cause));
            if (bars != HelpOnly) {
                const QString reason = w.statBar()->panelText(u"hint"_qs);
                EXPECT_TRUE(reason.startsWith(cause)) << reason.toStdString();
                for (const QString& part :
                     message.split(QRegularExpression(u" -( -)* "_qs), Qt::SkipEmptyParts)) {
                    if (part != title) {
                        EXPECT_TRUE(reason.contains(part)) << part.toStdString();
                    }
                }
                // At the window's width the status bar shows the cause, not the title.
                EXPECT_EQ(statusWhileTyping.left(cause.size()), cause) << statusWhileTyping.toStdString();
                // The whole message when the pointer rests on the panel.
                const QRect panel = w.statBar()->panelRect(u"hint"_qs);
                QTest::mouseMove(w.statBar(), panel.center() - QPoint(5, 0));
                QTest::mouseMove(w.statBar(), panel.center());
                EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
                EXPECT_EQ(QToolTip::text(), message);
                QToolTip::hideText();
            }
            if (bars != StatusOnly) {
                EXPECT_TRUE(helpWhileTyping.startsWith(cause)) << helpWhileTyping.toStdString();
                EXPECT_EQ(w.rTxt()->verticalScrollBar()->value(), 0);
                EXPECT_EQ(w.rTxt()->toolTip(), message);
            }
            play(typed(u"\n"_qs));
            EXPECT_EQ(lines(), (QStringList{failing, u"12 + 3"_qs, u" 15"_qs}));
            EXPECT_FALSE(w.statBar()->panelText(u"hint"_qs).contains(cause));
            EXPECT_FALSE(w.rTxt()->toPlainText().contains(cause));
            EXPECT_TRUE(w.rTxt()->toolTip().isEmpty());
        }
    }
}

// The reason of a message typed over stays in sight while the user types the next formula,
// beside the help on the function typed: the help bar shows both, the status bar begins with
// the reason (followed by the help where the help bar is hidden), until the next Enter.
TEST_F(TypingOn, TheKeptReasonStaysBesideTheHelpOnTheFunctionTypedNext)
{
    const QString cause = u"Division durch Null"_qs;
    for (const bool helpBarShown : {true, false}) {
        SCOPED_TRACE(helpBarShown);
        main.reset();
        questions.clear();
        frmZorv& w = loadWithTheKeysInAnEmptySheet();
        if (w.picHelp()->isHidden() == helpBarShown)
            w.menus().pkViewIH->trigger();
        ASSERT_TRUE(w.statBar()->isVisible());
        QString status, help;
        std::vector<ModalScript::Step> steps = typed(u"1/0\n"_qs);
        append(steps, typed(u"sum(k; "_qs, true));
        steps.push_back({[&w] {
                             return !QApplication::activeModalWidget()
                                    && w.txtF()->toPlainText().contains(u"sum(k; "_qs);
                         },
                         [&] {
                             status = w.statBar()->shownText(u"hint"_qs);
                             help = w.rTxt()->toPlainText().simplified();
                         }});
        play(std::move(steps));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(status.startsWith(cause)) << status.toStdString();
        if (helpBarShown) {
            EXPECT_TRUE(help.contains(u"Syntax"_qs)) << help.toStdString();
            EXPECT_TRUE(help.contains(cause)) << help.toStdString();
        } else {
            EXPECT_TRUE(w.statBar()->panelText(u"hint"_qs).contains(u"Syntax"_qs))
                << w.statBar()->panelText(u"hint"_qs).toStdString();
        }
        play(typed(u"k; 1; 3)\n"_qs));
        EXPECT_EQ(lines(), (QStringList{u"1/0"_qs, u"sum(k; k; 1; 3)"_qs, u" 6"_qs}));
        EXPECT_FALSE(w.statBar()->panelText(u"hint"_qs).contains(cause));
        EXPECT_FALSE(w.rTxt()->toPlainText().contains(cause));
    }
}

// In a fresh start the help bar has two lines: the reason of a long message typed over begins
// there, its cause whole at the window's first size, wrapped onto the second line.
TEST_F(TypingOn, AFreshHelpBarHoldsTheWholeCauseOfALongMessageTypedOver)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    ASSERT_TRUE(w.picHelp()->isVisible() && w.statBar()->isVisible());
    std::vector<ModalScript::Step> steps = typed(u"plot(x;x;0;1;zzz)\n"_qs);
    append(steps, typed(u"1+1"_qs, true));
    play(std::move(steps));
    ASSERT_EQ(questions.size(), 1u);
    const QString reason = w.statBar()->panelText(u"hint"_qs);
    const QString cause = reason.section(u" - "_qs, 0, 0);
    ASSERT_TRUE(cause.startsWith(u"zzz ist kein Wert des Arguments 5. Erlaubt sind"_qs)) << reason.toStdString();

    QTextEdit* help = w.rTxt();
    ASSERT_EQ(help->toPlainText().simplified(), reason);
    const QFont font = help->document()->begin().begin().fragment().charFormat().font();
    const int line = QFontMetrics(font).lineSpacing();
    const int margin = int(help->document()->documentMargin());
    EXPECT_GE(help->viewport()->height() - margin, 2 * line);
    // Only whole lines are in sight: none begins in the room below the second.
    EXPECT_LE(help->viewport()->height(), margin + 2 * line + 1);
    EXPECT_EQ(help->verticalScrollBar()->value(), 0);
    QTextCursor end(help->document());
    end.setPosition(help->toPlainText().indexOf(cause) + cause.size());
    const QRect last = help->cursorRect(end), first = help->cursorRect(QTextCursor(help->document()));
    EXPECT_GT(last.top(), first.top()) << "wrapped onto the second line";
    EXPECT_LE(last.bottom(), help->viewport()->height()) << reason.toStdString();
}

// The keys typed while the program starts wait for the worksheet; an Enter that the window
// system still sends to the splash as the start-up hands them on follows them there, and the
// line is evaluated, not joined to the next one.
TEST_F(TypingOn, AnEnterSentToTheSplashDuringTheHandOverReachesTheWorksheet)
{
    QWidget splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash.resize(200, 100);
    EvaluationGuard::holdStartupTyping();
    splash.show();
    splash.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    for (const char c : std::string("6*7"))
        QTest::keyClick(splash.windowHandle(), c);
    frmZorv& w = load(); // hands the keys on as it ends
    QTest::keyClick(splash.windowHandle(), Qt::Key_Return);
    splash.close();
    w.show();
    QApplication::setActiveWindow(&w);
    play(typed(u"1+1\n"_qs));
    EXPECT_EQ(lines().mid(lines().size() - 4),
              (QStringList{u"6\u00b77"_qs, u" 42"_qs, u"1+1"_qs, u" 2"_qs}))
        << w.txtF()->toPlainText().toStdString();
}

} // namespace

// A message that a command shows, outside any evaluation (here: the formula display switched on
// without its picture service), neither eats the keys typed on nor takes them as its answer:
// they close it and reach the worksheet.
TEST_F(TypingOn, KeysTypedOnAfterACommandsMessageReachTheWorksheet)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    ASSERT_FALSE(w.menus().pkViewIF->isChecked());
    QTimer::singleShot(0, w.menus().mnuViewIF, &QAction::trigger);
    // No evaluation runs meanwhile: what waits for one (the autosave) does not wait for it.
    bool busyWhileOpen = true;
    std::vector<ModalScript::Step> steps{{[] { return ModalScript::front<frmAbf>() != nullptr; },
                                          [&busyWhileOpen] {
                                              busyWhileOpen = EvaluationGuard::busy();
                                          }}};
    append(steps, typed(QStringLiteral("2+3\n"), true));
    steps.push_back({[] { return true; }, [] { // a message still open is closed by a click
                         if (frmAbf* box = ModalScript::front<frmAbf>())
                             box->button(0)->click();
                     }});
    play(std::move(steps));

    EXPECT_EQ(lines(), (QStringList{"2+3", " 5"})) << w.txtF()->toPlainText().toStdString();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_GT(keysToTheBox, 0); // typed on while the message was open
    EXPECT_FALSE(busyWhileOpen);
    EXPECT_TRUE(w.menus().pkViewIF->isChecked());
}
