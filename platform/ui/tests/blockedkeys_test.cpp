#include "platform/ui/blockedkeys.h"

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#if defined(ZV_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace {

// Records the text of the key presses that reach it.
class KeyRecorder : public QWidget {
public:
    QString got;

protected:
    void keyPressEvent(QKeyEvent* event) override { got += event->text(); }
};

// Which window's keys go to a shown modal box: every window of the program an application-modal
// box stands over, only the windows under a window-modal one, never the box's own windows.
TEST(BlockedKeys, KeysForAWindowThatABoxBlocksGoToTheBox)
{
    QWidget main, other;
    main.show();
    other.show();
    QDialog box(&main);
    box.setModal(true);
    box.show();
    QDialog opened(&box); // a window the box opened
    opened.show();
    ASSERT_TRUE(main.windowHandle() && other.windowHandle() && box.windowHandle());

    EXPECT_EQ(windowsystem::blockingModal(main.windowHandle()), box.windowHandle());
    EXPECT_EQ(windowsystem::blockingModal(other.windowHandle()), box.windowHandle());
    EXPECT_EQ(windowsystem::blockingModal(box.windowHandle()), nullptr);
    EXPECT_EQ(windowsystem::blockingModal(opened.windowHandle()), nullptr);
    EXPECT_EQ(windowsystem::blockingModal(nullptr), nullptr);

    opened.hide();
    box.hide();
    EXPECT_EQ(windowsystem::blockingModal(main.windowHandle()), nullptr);

    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_EQ(windowsystem::blockingModal(main.windowHandle()), sheet.windowHandle());
    EXPECT_EQ(windowsystem::blockingModal(other.windowHandle()), nullptr);
}

#if defined(ZV_WITH_XCB)
// Under X only (the program run with QT_QPA_PLATFORM=xcb on an X server; skipped elsewhere): the
// events are sent through the X server and come back as the window system's.
class BlockedKeysX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection = x11 ? x11->connection() : nullptr;
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
    }

    // The key code that types c in the server's keyboard map, 0 when none does.
    xcb_keycode_t keycodeOf(char c) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_generic_error_t* error = nullptr;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
            xcb_get_keyboard_mapping_reply(
                connection,
                xcb_get_keyboard_mapping(connection, setup->min_keycode, count), &error),
            &std::free);
        std::free(error);
        if (!map)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int k = 0; k < count; ++k)
            if (syms[k * map->keysyms_per_keycode] == xcb_keysym_t(c)) // Latin-1 keysyms
                return xcb_keycode_t(setup->min_keycode + k);
        return 0;
    }

    // window shown, active and holding the keys.
    static void showWithTheKeys(QWidget& window)
    {
        window.setFocusPolicy(Qt::StrongFocus);
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setFocus();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // What the redirect sends to a box: a focus change, then the key, pressed and released.
    void sendAsTheRedirectDoes(const QWidget& to, char c) const
    {
        const auto window = xcb_window_t(to.winId());
        xcb_focus_in_event_t focusIn{};
        focusIn.response_type = XCB_FOCUS_IN;
        focusIn.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        focusIn.event = window;
        focusIn.mode = XCB_NOTIFY_MODE_NORMAL;
        send(window, &focusIn);
        sendKey(to, c);
    }

    // The key c, pressed and released, sent to the window of to.
    void sendKey(const QWidget& to, char c) const
    {
        const auto window = xcb_window_t(to.winId());
        for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = keycodeOf(c);
            key.time = XCB_CURRENT_TIME;
            key.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            key.event = window;
            key.same_screen = 1;
            send(window, &key);
        }
        xcb_flush(connection);
    }

    template <typename Event>
    void send(xcb_window_t to, const Event* event) const
    {
        char bytes[32] = {};
        std::memcpy(bytes, event, sizeof(Event));
        xcb_send_event(connection, false, to, XCB_EVENT_MASK_NO_EVENT, bytes);
    }

    xcb_connection_t* connection = nullptr;
};

// Just as the key that the redirect sent to box comes back, box closes and the evaluation that
// showed it ends (the redirect is turned off).
class EndsAsTheKeyComesBack : public QAbstractNativeEventFilter {
public:
    explicit EndsAsTheKeyComesBack(QWidget& box) : box_(box) {}
    bool ended = false;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (ended || type != "xcb_generic_event_t" || event->response_type != (XCB_KEY_PRESS | 0x80)
            || reinterpret_cast<const xcb_key_press_event_t*>(event)->event
                   != xcb_window_t(box_.winId()))
            return false;
        ended = true;
        box_.hide();
        windowsystem::redirectBlockedKeys(false);
        return false;
    }

private:
    QWidget& box_;
};

// A key that the redirect sent to a box comes back after the box has closed (its answer was
// typed just before), or after it was deleted too: it reaches the window the box stood over.
TEST_F(BlockedKeysX11, AKeySentToABoxThatWentMeanwhileReachesTheWindowBelow)
{
    ASSERT_NE(keycodeOf('9'), 0);
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the box deleted" : "the box hidden");
        KeyRecorder main;
        ASSERT_NO_FATAL_FAILURE(showWithTheKeys(main));
        // An evaluation runs, and a box of it shows.
        windowsystem::redirectBlockedKeys(true);
        const auto off = qScopeGuard([] { windowsystem::redirectBlockedKeys(false); });
        auto* box = new QDialog(&main);
        box->setModal(true);
        box->resize(100, 50);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));

        box->hide();
        sendAsTheRedirectDoes(*box, '9');
        if (deleted) {
            // The events are with the program before its window is destroyed.
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection),
                                                nullptr));
            delete box;
        }
        EXPECT_TRUE(QTest::qWaitFor([&main] { return main.got == u"9"; }, 5000))
            << "the window got \"" << main.got.toStdString() << "\"";
    }
}

// A key typed for the window that a box blocks is sent again to the box; the box closes and the
// evaluation ends before it comes back: it still reaches the window.
TEST_F(BlockedKeysX11, AKeyOnItsWayWhenTheEvaluationEndsReachesTheWindow)
{
    ASSERT_NE(keycodeOf('9'), 0);
    KeyRecorder main;
    ASSERT_NO_FATAL_FAILURE(showWithTheKeys(main));
    windowsystem::redirectBlockedKeys(true);
    QDialog box(&main);
    box.setModal(true);
    box.resize(100, 50);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EndsAsTheKeyComesBack ending(box);
    QCoreApplication::instance()->installNativeEventFilter(&ending); // before the redirect
    const auto cleanUp = qScopeGuard([&ending] {
        QCoreApplication::instance()->removeNativeEventFilter(&ending);
        if (!ending.ended)
            windowsystem::redirectBlockedKeys(false);
    });

    sendKey(main, '9'); // as the window system sends it while the box blocks the window
    EXPECT_TRUE(QTest::qWaitFor([&main] { return main.got == u"9"; }, 5000))
        << "the window got \"" << main.got.toStdString() << "\"";
    EXPECT_TRUE(ending.ended);
}
#endif

} // namespace
