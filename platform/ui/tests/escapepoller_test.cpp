#include "platform/ui/escapepoller.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#if defined(ZV_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Records what reaches it: the text of key presses, "^" for releases, "@" for mouse presses.
class KeyCounter : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0;
    QString got;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        got += event->text();
    }
    void keyReleaseEvent(QKeyEvent*) override { got += u'^'; }
    void mousePressEvent(QMouseEvent*) override { got += u'@'; }
};

class EscapePollerTest : public ::testing::Test {
protected:
    void SetUp() override { keystate::setClock(&clock); }
    void TearDown() override
    {
        keystate::setClock(nullptr);
        QApplication::processEvents();
    }

    void post(QWidget* to, int key, QEvent::Type type = QEvent::KeyPress)
    {
        QApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier));
    }
    void postText(QWidget* to, const QString& text)
    {
        for (const QChar c : text) {
            const int key = c == u'\r' ? int(Qt::Key_Return) : c.toUpper().unicode();
            QApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, c));
        }
    }
    void postClick(QWidget* to)
    {
        QApplication::postEvent(to, new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2),
                                                    to->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                                                    Qt::LeftButton, Qt::NoModifier));
    }
    // Runs the event loop until the kept keys and whatever their handling posted are through.
    static void runEvents()
    {
        for (int round = 0; round < 64; ++round)
            QApplication::processEvents();
    }
    void pressEscape(QWidget* to)
    {
        post(to, Qt::Key_Escape);
        post(to, Qt::Key_Escape, QEvent::KeyRelease);
    }
    bool pollAfter(qint64 ms)
    {
        clock.advance(ms);
        return poller.escapePressed();
    }

    keystate::ManualClock clock{1000};
    EventEscapePoller poller;
    KeyCounter widget;
};

} // namespace

TEST_F(EscapePollerTest, EscapeIsSeenOtherKeysWait)
{
    EvaluationGuard guard;
    post(&widget, Qt::Key_A);
    pressEscape(&widget);
    post(&widget, Qt::Key_Return);
    EXPECT_TRUE(pollAfter(50));
    EXPECT_EQ(widget.keys, 0);
    EXPECT_FALSE(pollAfter(50)); // the query consumed the press
}

// Keys typed during the evaluation come after it in order, behind the events that the
// evaluation's caller posts on its return, and behind those that each key's handling posts;
// after Escape none come. Mouse input is dropped either way.
TEST_F(EscapePollerTest, KeysTypedDuringTheEvaluationFollowItEscapeDropsThoseBeforeIt)
{
    // Each key's handling posts a "|" to itself, as the worksheet posts its caret keys.
    class Follower : public KeyCounter {
    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            KeyCounter::keyPressEvent(event);
            if (event->text() != u'|')
                QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Bar,
                                                             Qt::NoModifier, QStringLiteral("|")));
        }
    };
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        Follower field;
        {
            EvaluationGuard guard;
            postText(&field, QStringLiteral("2+"));
            postClick(&field);
            post(&field, Qt::Key_Plus, QEvent::KeyRelease);
            EXPECT_FALSE(pollAfter(50));
            postText(&field, QStringLiteral("3\r"));
            if (stopped) {
                pressEscape(&field);
                postText(&field, QStringLiteral("7")); // after Escape: the next formula
            }
            EXPECT_EQ(pollAfter(50), stopped);
            EXPECT_EQ(field.got, QString());
        }
        QApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Bar,
                                                      Qt::NoModifier, QStringLiteral("|")));
        runEvents();
        EXPECT_EQ(field.got, stopped ? QStringLiteral("|7|") : QStringLiteral("|2|+|^3|\r|"));
    }
}

TEST_F(EscapePollerTest, KeysTypedWhileTheKeptKeysAreHandedOnQueueBehindThem)
{
    {
        EvaluationGuard guard;
        postText(&widget, QStringLiteral("ab"));
        pollAfter(50);
    }
    // Typed just after the end, from the window system.
    QTest::keyClick(&widget, Qt::Key_C, Qt::NoModifier);
    QApplication::processEvents();
    QTest::keyClick(&widget, Qt::Key_D, Qt::NoModifier);
    EXPECT_EQ(widget.got, QString());
    runEvents();
    EXPECT_EQ(widget.got, QStringLiteral("abc^d^"));
    postClick(&widget); // and the rest of the input is no longer held
    QApplication::processEvents();
    EXPECT_EQ(widget.got, QStringLiteral("abc^d^@"));
}

// The window system hands a key to the window, which passes it to its focus widget: kept, it
// goes to the widget that had the focus when it was typed.
TEST_F(EscapePollerTest, AKeptKeyGoesToTheWidgetThatHadTheFocus)
{
    QWidget window;
    auto* first = new KeyCounter(&window);
    auto* second = new KeyCounter(&window);
    first->setFocusPolicy(Qt::StrongFocus);
    second->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);
    {
        EvaluationGuard guard;
        QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::NoModifier);
        second->setFocus();
    }
    runEvents();
    EXPECT_EQ(first->got, QStringLiteral("a^"));
    EXPECT_EQ(second->got, QString());
}

// A shortcut's key typed during the evaluation runs the shortcut after it, in its place among
// the kept keys, and so does one typed while they are handed on; after Escape only the latter
// runs.
TEST_F(EscapePollerTest, AShortcutTypedDuringTheEvaluationRunsAfterItUnlessEscapeStoppedIt)
{
    QWidget window;
    auto* field = new KeyCounter(&window);
    field->setFocusPolicy(Qt::StrongFocus);
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
    QObject::connect(&shortcut, &QShortcut::activated, field, [field] { field->got += u'S'; });
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QWindow* handle = window.windowHandle();
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        field->got.clear();
        {
            EvaluationGuard guard;
            QTest::keyClick(handle, Qt::Key_A, Qt::NoModifier);
            QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(handle, Qt::Key_B, Qt::NoModifier);
            if (stopped)
                QTest::keyClick(handle, Qt::Key_Escape, Qt::NoModifier);
            EXPECT_EQ(pollAfter(50), stopped);
            EXPECT_EQ(field->got, QString());
        }
        QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier); // typed just after the end
        runEvents();
        // Ctrl's press types nothing; the shortcut takes the press of S, not its release.
        EXPECT_EQ(field->got, stopped ? QStringLiteral("S^^") : QStringLiteral("a^S^^b^S^^"));
    }
}

// A kept key that starts an evaluation of its own (a typed-ahead Enter): the keys behind it
// wait for that one too, and an Escape during it drops them.
TEST_F(EscapePollerTest, KeptKeysWaitForAnEvaluationThatAKeptKeyStarts)
{
    class Evaluator : public KeyCounter {
    public:
        std::function<void()> evaluation;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            KeyCounter::keyPressEvent(event);
            if (event->key() == Qt::Key_Return) {
                EvaluationGuard guard;
                evaluation();
            }
        }
    };
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        Evaluator field;
        field.evaluation = [&] {
            postText(&field, QStringLiteral("x"));
            if (stopped && field.got.endsWith(u"b\r"))
                pressEscape(&field);
            pollAfter(50);
            field.got += u'=';
        };
        QApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return,
                                                      Qt::NoModifier, QStringLiteral("\r")));
        postText(&field, QStringLiteral("a\rb\r"));
        // The first Enter's evaluation keeps "a\rb\r" and its own "x".
        QApplication::processEvents();
        runEvents();
        EXPECT_EQ(field.got, stopped ? QStringLiteral("\r=a\r=b\r=")
                                     : QStringLiteral("\r=a\r=b\r=xxx"));
    }
}

// Keys typed while the window is busy wait behind a kept key; an Escape among them, typed after
// an Enter that starts an evaluation, stops that evaluation at its first poll and drops the keys
// between them, as if it had been typed during it; the keys after it come after.
TEST_F(EscapePollerTest, AnEscapeKeptBehindAnEnterStopsTheEvaluationThatTheEnterStarts)
{
    class Evaluator : public KeyCounter {
    public:
        std::vector<bool> polls;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            KeyCounter::keyPressEvent(event);
            if (event->key() == Qt::Key_Return) {
                EvaluationGuard guard;
                poller->escapePressed(); // as the engine's first, which drops a press before it
                clock->advance(50);
                polls.push_back(poller->escapePressed());
                got += u'=';
            }
        }

    public:
        keystate::ManualClock* clock = nullptr;
        EventEscapePoller* poller = nullptr;
    };
    struct Case {
        bool escape;
        QString got;
    };
    for (const Case& c : {Case{false, QStringLiteral("ka^\r=^b^7^")},
                          Case{true, QStringLiteral("ka^\r=7^")}}) {
        SCOPED_TRACE(c.escape);
        Evaluator field;
        field.clock = &clock;
        field.poller = &poller;
        {
            EvaluationGuard guard; // "k" is typed during an evaluation and kept
            postText(&field, QStringLiteral("k"));
            pollAfter(50);
        }
        // Typed before the kept "k" is handed on, from the window system.
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_Return})
            QTest::keyClick(&field, key, Qt::NoModifier);
        if (!c.escape)
            QTest::keyClick(&field, Qt::Key_B, Qt::NoModifier);
        else
            QTest::keyClick(&field, Qt::Key_Escape, Qt::NoModifier);
        QTest::keyClick(&field, Qt::Key_7, Qt::NoModifier);
        EXPECT_EQ(field.got, QString());
        runEvents();
        EXPECT_EQ(field.polls, std::vector<bool>{c.escape});
        EXPECT_EQ(field.got, c.got);
    }
}

TEST_F(EscapePollerTest, HeldEscapeAnswersUntilReleased)
{
    EvaluationGuard guard;
    post(&widget, Qt::Key_Escape);
    EXPECT_TRUE(pollAfter(50));
    EXPECT_TRUE(pollAfter(50));
    post(&widget, Qt::Key_Escape, QEvent::KeyRelease);
    EXPECT_FALSE(pollAfter(50));
}

TEST_F(EscapePollerTest, EventsPassAtMostEveryFiftyMilliseconds)
{
    EvaluationGuard guard;
    pressEscape(&widget);
    EXPECT_FALSE(pollAfter(49)); // too early: nothing processed yet
    EXPECT_TRUE(pollAfter(1));
    pressEscape(&widget);
    EXPECT_FALSE(pollAfter(30));
    EXPECT_TRUE(pollAfter(20));
}

TEST_F(EscapePollerTest, OutsideAnEvaluationNothingIsFiltered)
{
    EXPECT_FALSE(EvaluationGuard::busy());
    pressEscape(&widget);
    EXPECT_FALSE(pollAfter(100));
    QApplication::processEvents();
    EXPECT_EQ(widget.keys, 1);
}

TEST_F(EscapePollerTest, GuardsNestAndMarkTheEvaluationBusy)
{
    {
        EvaluationGuard outer;
        {
            EvaluationGuard inner;
            EXPECT_TRUE(EvaluationGuard::busy());
        }
        EXPECT_TRUE(EvaluationGuard::busy());
        post(&widget, Qt::Key_A);
        pollAfter(50);
        EXPECT_EQ(widget.keys, 0);
    }
    EXPECT_FALSE(EvaluationGuard::busy());
    runEvents();
    EXPECT_EQ(widget.keys, 1);
}

TEST_F(EscapePollerTest, UserCloseRequestsWaitForTheEndOfTheEvaluation)
{
    QWidget window, other;
    window.show();
    other.show();
    {
        EvaluationGuard guard;
        // The user's request waits in the event queue like one from the window system.
        QWindow* handle = window.windowHandle();
        QMetaObject::invokeMethod(handle, [handle] { handle->close(); }, Qt::QueuedConnection);
        pollAfter(50);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(other.close()); // the program's own close is not held back
        EXPECT_FALSE(other.isVisible());
    }
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

// A stop request (the program is asked to end) ends the evaluation as Escape does, and its
// follow-up runs on the event loop once the evaluation has unwound.
TEST_F(EscapePollerTest, AStopRequestHoldsUntilTheEvaluationHasUnwound)
{
    int followUps = 0;
    {
        EvaluationGuard guard;
        post(&widget, Qt::Key_A);
        EXPECT_FALSE(pollAfter(50));
        EvaluationGuard::stop([&followUps] { ++followUps; });
        EXPECT_TRUE(poller.escapePressed());
        EXPECT_TRUE(poller.escapePressed()); // every poll, not once
    }
    EXPECT_EQ(followUps, 0);
    runEvents();
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(widget.keys, 0); // the keys typed meanwhile go, as after Escape
    {
        EvaluationGuard next;
        EXPECT_FALSE(pollAfter(50)); // the next evaluation runs on
    }
    EvaluationGuard::stop([&followUps] { ++followUps; }); // no evaluation: at once
    EXPECT_EQ(followUps, 2);
}

// The main window's close request during an evaluation goes to its handler at once; other
// windows' requests wait for the end of the evaluation.
TEST_F(EscapePollerTest, TheMainWindowsCloseRequestReachesItsHandlerDuringTheEvaluation)
{
    QWidget window, other;
    window.show();
    other.show();
    int handled = 0;
    EvaluationGuard::onCloseRequest(&window, [&handled] { ++handled; });
    {
        EvaluationGuard guard;
        for (QWindow* handle : {window.windowHandle(), other.windowHandle()})
            QMetaObject::invokeMethod(handle, [handle] { handle->close(); }, Qt::QueuedConnection);
        pollAfter(50);
        EXPECT_EQ(handled, 1);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(other.isVisible());
    }
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible()); // the handler decides what comes of it
    EXPECT_FALSE(other.isVisible());
    EvaluationGuard::onCloseRequest(nullptr, {});
}

TEST_F(EscapePollerTest, ADialogOpenedDuringTheEvaluationKeepsItsInput)
{
    EvaluationGuard guard;
    QDialog dialog;
    auto* field = new KeyCounter(&dialog);
    dialog.setModal(true);
    dialog.show();
    post(field, Qt::Key_A);
    post(&widget, Qt::Key_A);
    pollAfter(50);
    EXPECT_EQ(field->keys, 1);
    EXPECT_EQ(widget.keys, 0);
}

// The window system hands a key to the widget that has the focus when it is processed.
class FocusRouter : public QObject {
public:
    void type(const QString& text)
    {
        QApplication::postEvent(this, new KeyAtFocus(text));
    }

private:
    struct KeyAtFocus : QEvent {
        explicit KeyAtFocus(QString t) : QEvent(QEvent::User), text(std::move(t)) {}
        QString text;
    };
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        const QString& text = static_cast<KeyAtFocus*>(event)->text;
        const int key = text == u"\r" ? int(Qt::Key_Return) : text.toUpper()[0].unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        if (QWidget* focus = QApplication::focusWidget())
            QApplication::sendEvent(focus, &press);
        return true;
    }
};

// A dialog of the evaluation takes the keys typed into it unless a key that writes was typed on
// after the Enter: then every key but Escape goes to the worksheet, in order, whatever the pause
// (typed before the dialog appeared or into it), until the user clicks into the dialog.
TEST_F(EscapePollerTest, ADialogOfTheEvaluationTakesNoKeyOnceTheUserHasTypedOn)
{
    struct Row {
        const char* name;
        QString before;    // typed on during the evaluation, before the dialog
        QString into;      // typed while the dialog is open, a long pause before each key
        bool click;        // the user clicks into the dialog before typing into it
        QString toDialog;
        QString toWorksheet;
    } const rows[] = {
        {"nothing typed on", {}, u"ab"_qs, false, u"ab"_qs, {}},
        {"typed on before it", u"2\r"_qs, u"15\ro"_qs, false, {}, u"2\r15\ro"_qs},
        {"typed into it", {}, u"1 2\r"_qs, false, u"1 2\r"_qs, {}},
        {"Enter alone is not typing on", u"\r"_qs, u"ab"_qs, false, u"ab"_qs, u"\r"_qs},
        {"clicked into after typing on", u"7"_qs, u"ab"_qs, true, u"@ab"_qs, u"7"_qs},
    };
    FocusRouter keyboard;
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        widget.got.clear();
        QApplication::setActiveWindow(&widget);
        widget.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
        QDialog dialog;
        auto* field = new KeyCounter(&dialog);
        field->setFocusPolicy(Qt::StrongFocus);
        {
            EvaluationGuard guard;
            for (const QChar c : row.before)
                keyboard.type(c);
            EvaluationGuard::keepTypedAhead(&dialog);
            dialog.setModal(true);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            field->setFocus();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            if (row.click)
                QTest::mouseClick(field, Qt::LeftButton);
            for (const QChar c : row.into) {
                clock.advance(5000);
                keyboard.type(c);
                pollAfter(50);
            }
            EXPECT_EQ(field->got, row.toDialog);
            dialog.hide();
            QApplication::setActiveWindow(&widget);
            widget.setFocus();
        }
        runEvents();
        EXPECT_EQ(widget.got, row.toWorksheet);
    }
}

// A box that asks only for an answer takes only the keys that answer it or move between its
// buttons, whenever they come; every other key is kept for the worksheet. Once a key that writes
// was typed on, only Escape answers it. A message closes then (as Escape does), at once when the
// typing came before it.
TEST_F(EscapePollerTest, ABoxThatAsksForAnAnswerTakesOnlyItsAnsweringKeys)
{
    using K = EvaluationGuard::BoxKeys;
    struct Row {
        const char* name;
        QString typedBefore; // typed on during the evaluation, before the box
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        K kind;
        bool toTheBox;
        bool closes; // the box closes without the key
    };
    const Row rows[] = {
        {"letter", {}, Qt::Key_O, Qt::NoModifier, K::AnswersOnly, false, false},
        {"digit", {}, Qt::Key_7, Qt::NoModifier, K::AnswersOnly, false, false},
        {"Backspace", {}, Qt::Key_Backspace, Qt::NoModifier, K::AnswersOnly, false, false},
        {"Enter", {}, Qt::Key_Return, Qt::NoModifier, K::AnswersOnly, true, false},
        {"Escape", {}, Qt::Key_Escape, Qt::NoModifier, K::AnswersOnly, true, false},
        {"Alt+letter", {}, Qt::Key_O, Qt::AltModifier, K::AnswersOnly, true, false},
        {"Space", {}, Qt::Key_Space, Qt::NoModifier, K::AnswersOnly, true, false},
        {"Enter after Enter", u"\r"_qs, Qt::Key_Return, Qt::NoModifier, K::AnswersOnly, true, false},
        {"Space while typing on", u"1"_qs, Qt::Key_Space, Qt::NoModifier, K::AnswersOnly, false, false},
        {"Enter while typing on", u"1"_qs, Qt::Key_Return, Qt::NoModifier, K::AnswersOnly, false, false},
        {"Alt+letter while typing on", u"1"_qs, Qt::Key_O, Qt::AltModifier, K::AnswersOnly, false, false},
        {"Escape while typing on", u"1"_qs, Qt::Key_Escape, Qt::NoModifier, K::AnswersOnly, true, false},
        {"a message: Space", {}, Qt::Key_Space, Qt::NoModifier, K::Message, true, false},
        {"a message: a letter closes it", {}, Qt::Key_O, Qt::NoModifier, K::Message, false, true},
        {"a message typed on before it", u"1"_qs, Qt::Key_Return, Qt::NoModifier, K::Message, false, true},
    };
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.show();
    QApplication::setActiveWindow(&widget);
    widget.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        widget.got.clear();
        widget.keys = 0;
        QDialog box;
        auto* button = new KeyCounter(&box);
        button->setFocusPolicy(Qt::StrongFocus);
        int closed = 0;
        bool pressed = false;
        QObject::connect(&box, &QDialog::rejected, [&closed] { ++closed; });
        {
            EvaluationGuard guard;
            postText(&widget, row.typedBefore);
            EvaluationGuard::keepTypedAhead(&box, row.kind);
            box.setModal(true);
            box.show();
            QApplication::processEvents();
            // A message typed on before it closes as soon as it is on the screen.
            if (row.kind == K::Message && !row.typedBefore.isEmpty()) {
                EXPECT_TRUE(QTest::qWaitFor([&box] { return !box.isVisible(); }, 5000));
            }
            pressed = box.isVisible(); // not closed as it appeared
            if (pressed) {
                QApplication::setActiveWindow(&box);
                button->setFocus();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
                QTest::keyClick(button, row.key, row.modifiers);
                QApplication::processEvents();
            }
            EXPECT_EQ(button->keys > 0, row.toTheBox);
            EXPECT_EQ(closed, int(row.closes));
            box.hide();
            QApplication::setActiveWindow(&widget);
            widget.setFocus();
        }
        runEvents();
        EXPECT_EQ(widget.keys > int(row.typedBefore.size()), pressed && !row.toTheBox);
        EXPECT_GE(widget.keys, int(row.typedBefore.size())); // the keys typed before it arrive
    }
}

// Keys typed while the program starts stand in the worksheet as typed, whole lines included: an
// Escape among them (typed to wave the start-up picture away) stops no evaluation that a kept
// Enter starts and drops nothing; it reaches the worksheet in its turn, as in the ready window.
// An Escape typed during such an evaluation stops it and leaves the start-up keys after it.
TEST_F(EscapePollerTest, KeysTypedWhileTheProgramStartsStandAsTypedEscapeAmongThem)
{
    class Evaluator : public KeyCounter {
    public:
        std::vector<bool> polls;
        QString typedDuring; // typed during the first evaluation
        keystate::ManualClock* clock = nullptr;
        EventEscapePoller* poller = nullptr;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            got += event->key() == Qt::Key_Escape ? QStringLiteral("<esc>") : event->text();
            if (event->key() != Qt::Key_Return)
                return;
            EvaluationGuard guard;
            poller->escapePressed();
            for (const QChar c : std::exchange(typedDuring, QString()))
                QTest::keyClick(this, c == u'\x1b' ? Qt::Key_Escape : Qt::Key(c.unicode()));
            clock->advance(50);
            polls.push_back(poller->escapePressed());
            got += u'=';
        }
        void keyReleaseEvent(QKeyEvent*) override {}
    };
    struct Case {
        QString atStartup, duringFirst, got;
        std::vector<bool> polls;
    };
    const Case cases[] = {
        {u"31*4\r32*\x1b" "5\r"_qs, {}, u"31*4\r=32*<esc>5\r="_qs, {false, false}},
        {u"31*4\r\x1b" "32*5\r"_qs, {}, u"31*4\r=<esc>32*5\r="_qs, {false, false}},
        {u"\x1b" "6*7\r"_qs, {}, u"<esc>6*7\r="_qs, {false}},
        {u"1\r2\r"_qs, u"\x1b"_qs, u"1\r=2\r="_qs, {true, false}},
    };
    for (const Case& c : cases) {
        Evaluator sheet;
        sheet.clock = &clock;
        sheet.poller = &poller;
        sheet.typedDuring = c.duringFirst;
        EvaluationGuard::holdStartupTyping();
        for (const QChar k : c.atStartup) // from the window system, as the splash shows
            QTest::keyClick(&sheet, k == u'\x1b'   ? Qt::Key_Escape
                                    : k == u'\r' ? Qt::Key_Return
                                                 : Qt::Key(k.unicode()),
                            Qt::NoModifier);
        EXPECT_EQ(sheet.got, QString());
        EvaluationGuard::endStartupTyping(&sheet);
        runEvents();
        EXPECT_EQ(sheet.got.toStdString(), c.got.toStdString());
        EXPECT_EQ(sheet.polls, c.polls);
    }
}

#if defined(ZV_WITH_XCB)
namespace {

// A window manager of the test's own on the X server: it holds every window that asks to be
// mapped until mapAll(), as a busy or stopped one does, then maps it and gives it the keyboard.
class LateWindowManager {
public:
    LateWindowManager() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
        running_ = error == nullptr; // none when another manager runs
        std::free(error);
    }
    ~LateWindowManager()
    {
        // The redirect ends before the next window asks to be mapped.
        const uint32_t none = 0;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &none);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_disconnect(connection_);
    }
    LateWindowManager(const LateWindowManager&) = delete;
    LateWindowManager& operator=(const LateWindowManager&) = delete;

    bool running() const { return running_; }

    // The windows that asked to be mapped so far.
    size_t held()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_REQUEST)
                held_.push_back(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
            std::free(event);
        }
        return held_.size();
    }

    void mapAll()
    {
        held();
        for (const xcb_window_t window : held_) {
            xcb_map_window(connection_, window);
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        }
        held_.clear();
        xcb_flush(connection_);
    }

    // Maps the held windows as a manager that keeps them in its care: WM_STATE Normal, the
    // keyboard given so that it falls to the pointer's window when the window goes.
    void manageAll()
    {
        held();
        for (const xcb_window_t window : held_) {
            const uint32_t normal[2] = {1, XCB_NONE};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, wmState(), wmState(),
                                32, 2, normal);
            xcb_map_window(connection_, window);
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                XCB_CURRENT_TIME);
        }
        held_.clear();
        sync();
    }

private:
    xcb_atom_t wmState()
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 8, "WM_STATE"),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    bool running_ = false;
    std::vector<xcb_window_t> held_;
};

// Another program on the X server.
class OtherProgram {
public:
    OtherProgram() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Sets the keyboard to no window, as the X server does when the window that had it goes off
    // the screen (a dying window manager takes the frames away).
    void dropKeyboard()
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        sync();
    }

private:
    void sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
};

// Under X only (QT_QPA_PLATFORM=xcb on a server without a window manager; skipped elsewhere).
class StartupKeysX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection = x11 ? x11->connection() : nullptr;
        ASSERT_NE(connection, nullptr);
    }

    xcb_keycode_t keycodeOf(char c) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
            xcb_get_keyboard_mapping_reply(
                connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count),
                nullptr),
            &std::free);
        if (!map)
            return 0;
        const xcb_keysym_t wanted = c == '\r' ? 0xff0d : xcb_keysym_t(c); // Return, Latin-1
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int k = 0; k < count; ++k)
            if (syms[k * map->keysyms_per_keycode] == wanted)
                return xcb_keycode_t(setup->min_keycode + k);
        return 0;
    }

    // The keys as the keyboard types them: to the window that has the X keyboard focus; a key
    // typed while no window has it is lost.
    void type(const char* keys)
    {
        for (const char* c = keys; *c; ++c) {
            const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
                &std::free);
            if (!focus || focus->focus == XCB_NONE || focus->focus == 1 /* PointerRoot */) {
                lost += *c;
                continue;
            }
            for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
                xcb_key_press_event_t key{};
                key.response_type = type;
                key.detail = keycodeOf(*c);
                key.time = XCB_CURRENT_TIME;
                key.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
                key.event = focus->focus;
                key.same_screen = 1;
                char bytes[32] = {};
                std::memcpy(bytes, &key, sizeof key);
                xcb_send_event(connection, false, focus->focus, XCB_EVENT_MASK_NO_EVENT, bytes);
            }
            xcb_flush(connection);
        }
    }

    // The keys as a keyboard types them (XTEST): the X server brings them where it brings a
    // real keyboard's, to the program holding the keyboard or to the focus window, or to none.
    // Returns false where the server has no XTEST.
    bool press(const char* keys)
    {
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> xtest(
            xcb_query_extension_reply(connection, xcb_query_extension(connection, 5, "XTEST"),
                                      nullptr),
            &std::free);
        if (!xtest || !xtest->present)
            return false;
        const xcb_keycode_t shift = keycodeOfSym(0xffe1, 0); // Shift_L
        const xcb_keycode_t alt = keycodeOfSym(0xffe9, 0);   // Alt_L
        bool altDown = false; // '\a' holds Alt for the next key
        for (const char* c = keys; *c; ++c) {
            if (*c == '\a') {
                if (alt == 0)
                    return false;
                fakeKey(xtest->major_opcode, XCB_KEY_PRESS, alt);
                altDown = true;
                continue;
            }
            const xcb_keysym_t sym = *c == '\r'     ? 0xff0d
                                     : *c == '\x1b' ? 0xff1b
                                     : *c == '\t'   ? 0xff09
                                                    : xcb_keysym_t(*c);
            bool shifted = false;
            xcb_keycode_t code = keycodeOfSym(sym, 0);
            if (code == 0) {
                code = keycodeOfSym(sym, 1);
                shifted = true;
            }
            if (code == 0 || shift == 0)
                return false;
            if (shifted)
                fakeKey(xtest->major_opcode, XCB_KEY_PRESS, shift);
            fakeKey(xtest->major_opcode, XCB_KEY_PRESS, code);
            fakeKey(xtest->major_opcode, XCB_KEY_RELEASE, code);
            pressed += 1 + int(shifted) + int(altDown);
            if (shifted)
                fakeKey(xtest->major_opcode, XCB_KEY_RELEASE, shift);
            if (std::exchange(altDown, false))
                fakeKey(xtest->major_opcode, XCB_KEY_RELEASE, alt);
        }
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return true;
    }

    xcb_connection_t* connection = nullptr;
    std::string lost;
    int pressed = 0; // key presses press() typed so far

    // A splash of the start-up, shown and active.
    static QWidget* showSplash()
    {
        auto* splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
        splash->resize(200, 100);
        splash->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(splash));
        splash->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(splash));
        return splash;
    }
    // The start-up ends: the sheet takes the keys, the splash goes.
    static void splashGoes(QWidget* splash, QWidget* sheet)
    {
        EvaluationGuard::endStartupTyping(sheet);
        EvaluationGuard::windowGoes(splash, sheet);
        EvaluationGuard::disposeBox(splash);
    }

    xcb_keycode_t keycodeOfSym(xcb_keysym_t wanted, int column) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
            xcb_get_keyboard_mapping_reply(
                connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count),
                nullptr),
            &std::free);
        if (!map || column >= map->keysyms_per_keycode)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int k = 0; k < count; ++k)
            if (syms[k * map->keysyms_per_keycode + column] == wanted)
                return xcb_keycode_t(setup->min_keycode + k);
        return 0;
    }

private:
    // XTEST FakeInput: one key going down or up, now.
    void fakeKey(uint8_t major, uint8_t type, xcb_keycode_t code)
    {
        uint8_t request[36] = {};
        request[0] = major;
        request[1] = 2; // FakeInput
        request[2] = 9; // length in 4-byte units
        request[4] = type;
        request[5] = code;
        iovec parts[3];
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof request;
        xcb_protocol_request_t info{1, nullptr, 0, 1};
        xcb_send_request(connection, XCB_REQUEST_RAW, &parts[2], &info);
    }
};

class Sheet : public QWidget {
public:
    QString got;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        got += event->key() == Qt::Key_Escape ? QStringLiteral("<esc>") : event->text();
    }
};

// A sheet whose Enter runs an evaluation that polls Escape once, as a short line's does.
class EvaluatingSheet : public Sheet {
public:
    std::vector<bool> polls;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        Sheet::keyPressEvent(event);
        if (event->key() != Qt::Key_Return)
            return;
        keystate::ManualClock clock(1000);
        keystate::setClock(&clock);
        {
            const EvaluationGuard evaluation;
            EventEscapePoller poller;
            clock.advance(EventEscapePoller::kPumpIntervalMs);
            polls.push_back(poller.escapePressed());
        }
        keystate::setClock(nullptr);
        got += u'=';
    }
};

// Counts the key presses that the window system brings to a window of the program.
class KeyArrival : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && event->spontaneous() && watched->isWindowType())
            ++presses;
        return false;
    }
};

} // namespace

// The main window comes up while the window manager stalls: it maps the window late. The keys
// typed at the splash, before and while the worksheet waits for the screen, are held (none
// reaches a worksheet that is not on the screen yet) and the splash stays, holding the keyboard;
// once the window is mapped they reach the worksheet in order, followed by the keys typed then.
TEST_F(StartupKeysX11, KeysTypedWhileTheWindowManagerMapsTheMainWindowLateReachTheWorksheet)
{
    ASSERT_NE(keycodeOf('1'), 0);
    auto* splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->resize(200, 100);
    splash->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    splash->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
    LateWindowManager manager; // from now on
    if (!manager.running()) {
        delete splash;
        GTEST_SKIP() << "another window manager runs";
    }

    EvaluationGuard::holdStartupTyping();
    type("1-1\r");
    Sheet sheet;
    sheet.setFocusPolicy(Qt::StrongFocus);
    sheet.resize(300, 200);
    sheet.show();
    sheet.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.held() > 0; }, 5000));
    EvaluationGuard::endStartupTyping(&sheet); // the start-up is done; its window is not there
    type("2-2\r");
    for (int round = 0; round < 64; ++round)
        QApplication::processEvents();
    EXPECT_EQ(sheet.got.toStdString(), "");

    // The splash goes once the window is on the screen: meanwhile more is typed, and the window
    // manager maps the window.
    QTimer::singleShot(0, [&] {
        type("3\r");
        EXPECT_TRUE(splash->isVisible());
        manager.mapAll();
    });
    EvaluationGuard::windowGoes(splash, &sheet);
    EXPECT_TRUE(sheet.windowHandle()->isExposed());
    EvaluationGuard::disposeBox(splash);
    type("4\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= 12; }, 5000));
    EXPECT_EQ(sheet.got.toStdString(), "1-1\r2-2\r3\r4\r");
    EXPECT_EQ(lost, "");
}

// A message that is typed over before the window manager has put it on the screen stays until the
// manager has mapped it and given it the keyboard: gone before, it would be mapped and take the
// keyboard after it has gone, and the next keys would reach no window. Every key typed before,
// meanwhile and after reaches the sheet in order.
TEST_F(StartupKeysX11, AMessageTypedOverBeforeTheWindowManagerMapsItGoesOnceItIsThere)
{
    ASSERT_NE(keycodeOf('1'), 0);
    Sheet sheet;
    sheet.setFocusPolicy(Qt::StrongFocus);
    sheet.resize(300, 200);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.setFocus();
    LateWindowManager manager; // from now on
    if (!manager.running())
        GTEST_SKIP() << "another window manager runs";

    bool goneBeforeMapped = false;
    {
        EvaluationGuard evaluation;
        QDialog box(&sheet);
        box.resize(200, 100);
        box.setWindowModality(Qt::ApplicationModal);
        EvaluationGuard::keepTypedAhead(&box, EvaluationGuard::BoxKeys::Message);
        KeyArrival arrival; // the filters installed last see the keys first
        qApp->installEventFilter(&arrival);
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([&] { return manager.held() > 0; }, 5000))
                return box.reject();
            type("1"); // typed over while the manager holds it
            EXPECT_TRUE(QTest::qWaitFor([&] { return arrival.presses > 0; }, 5000));
            for (int round = 0; round < 16; ++round)
                QApplication::processEvents();
            goneBeforeMapped = !box.isVisible();
            manager.mapAll(); // late: maps it and gives it the keyboard
            type("2");
        });
        box.exec();
        EXPECT_TRUE(EvaluationGuard::closedByTyping(&box));
    }
    EXPECT_FALSE(goneBeforeMapped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= 2; }, 5000)) << sheet.got.toStdString();
    type("3\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= 4; }, 5000));
    EXPECT_EQ(sheet.got.toStdString(), "123\r");
    EXPECT_EQ(lost, "");
}
// The start-up restores a large sheet under an evaluation's Escape poll. An Escape typed at the
// start-up picture meanwhile (to wave it away) stops nothing and drops nothing: the keys typed
// before, during and after the restore, the Escape among them, reach the sheet in order.
TEST_F(StartupKeysX11, AnEscapeWhileTheStartUpRestoresTheSheetStopsNothingAndDropsNoKey)
{
    QWidget* splash = showSplash();
    if (!press("")) {
        delete splash;
        GTEST_SKIP() << "no XTEST on this X server";
    }
    EvaluationGuard::holdStartupTyping();
    KeyArrival arrival;
    qApp->installEventFilter(&arrival);
    press("31*4\r");
    bool stopped = false;
    {
        const EvaluationGuard restore;
        EventEscapePoller poller;
        press("32*5\r\x1b" "33*6\r");
        // Polled as the restore's read polls, until every key has come.
        QElapsedTimer waited;
        waited.start();
        while (arrival.presses < pressed && waited.elapsed() < 5000)
            stopped = poller.escapePressed() || stopped;
        stopped = poller.escapePressed() || stopped;
    }
    qApp->removeEventFilter(&arrival);
    press("34*5\r");
    Sheet sheet;
    sheet.setFocusPolicy(Qt::StrongFocus);
    sheet.resize(300, 200);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.setFocus();
    splashGoes(splash, &sheet);
    const std::string typed = "31*4\r32*5\r<esc>33*6\r34*5\r";
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= int(typed.size()); }, 5000))
        << sheet.got.toStdString();
    EXPECT_EQ(sheet.got.toStdString(), typed);
    EXPECT_FALSE(stopped);
}

// Keys typed in the first moments of the ready window, while the start-up's keys are still handed
// on, queue behind them and stand as typed too: an Escape among them reaches the sheet in its turn
// and stops no evaluation that a kept Enter starts, and no key is dropped or glued to a line.
TEST_F(StartupKeysX11, AnEscapeTypedWhileTheStartUpKeysAreHandedOnKeepsTheOrder)
{
    QWidget* splash = showSplash();
    if (!press("")) {
        delete splash;
        GTEST_SKIP() << "no XTEST on this X server";
    }
    EvaluationGuard::holdStartupTyping();
    KeyArrival arrival;
    qApp->installEventFilter(&arrival);
    press("7/0\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrival.presses >= pressed; }, 5000));
    qApp->removeEventFilter(&arrival);
    EvaluatingSheet sheet;
    sheet.setFocusPolicy(Qt::StrongFocus);
    sheet.resize(300, 200);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.setFocus();
    EvaluationGuard::endStartupTyping(&sheet);
    press("37*\x1b" "3\r");
    EvaluationGuard::windowGoes(splash, &sheet);
    EvaluationGuard::disposeBox(splash);
    const std::string typed = "7/0\r=37*<esc>3\r=";
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= int(typed.size()); }, 5000))
        << sheet.got.toStdString();
    EXPECT_EQ(sheet.got.toStdString(), typed);
    EXPECT_EQ(sheet.polls, std::vector<bool>({false, false}));
}

// The window manager dies during the start-up: the keys typed then reach the sheet, also after the
// keyboard fell to no window, with no manager left to hand it on.
TEST_F(StartupKeysX11, AWindowManagerThatDiesDuringTheStartUpLosesNoKey)
{
    auto manager = std::make_unique<LateWindowManager>();
    if (!manager->running() || !press(""))
        GTEST_SKIP() << "another window manager runs, or no XTEST";
    auto* splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->resize(200, 100);
    splash->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->held() > 0; }, 5000));
    manager->manageAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == splash->windowHandle(); }, 5000));
    EvaluationGuard::holdStartupTyping();
    Sheet sheet;
    sheet.setFocusPolicy(Qt::StrongFocus);
    sheet.resize(300, 200);
    sheet.show();
    sheet.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->held() > 0; }, 5000));
    manager->manageAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    manager.reset(); // it dies
    splashGoes(splash, &sheet);
    OtherProgram other;
    press("4\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= 2; }, 5000))
        << sheet.got.toStdString();
    // With no window manager left, a keyboard that falls to no window comes back to the sheet.
    other.dropKeyboard();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
                &std::free);
            return focus && focus->focus == xcb_window_t(sheet.winId());
        },
        5000))
        << "the keyboard stays with no window";
    press("5\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.got.size() >= 4; }, 5000))
        << sheet.got.toStdString();
    EXPECT_EQ(sheet.got.toStdString(), "4\r5\r");
}
#endif
