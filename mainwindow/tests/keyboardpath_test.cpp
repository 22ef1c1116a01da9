// The real program on the X server under openbox, typed at through the keyboard (xdotool): dead
// keys compose at the start-up picture, the window manager's chords reach it there and right
// after a message, Alt+F4 at the picture ends the program with what was typed,
// a window manager that starts at the picture does not take the keys, and a box a command typed at
// the picture opens takes the keys typed after it.
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/rtfplain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <signal.h>

namespace {

QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Waits for done, at most 60 s (a busy machine) unless told, while the process runs (when one is
// given).
bool waitFor(const std::function<bool()>& done, const QProcess* process = nullptr,
             qint64 limitMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        if (done())
            return true; // not asked again: what it saw may have passed since
        if (process && process->state() != QProcess::Running)
            break;
        QProcess idle; // a short wait on the wall clock, not a sleep of the test's own loop
        idle.start(tool("sleep"), {QStringLiteral("0.05")});
        idle.waitForFinished(1000);
    }
    return done();
}

// xev's window beside the program's: the names of the keys that reach it.
class OtherProgram {
public:
    OtherProgram()
    {
        // Line by line: xev writes into a pipe in blocks otherwise.
        xev_.start(tool("stdbuf"),
                   {"-oL", tool("xev"), "-geometry", "200x150+700+10", "-event", "keyboard"});
        xev_.waitForStarted(10000);
        waitFor([this] { return !id().isEmpty(); });
    }
    ~OtherProgram()
    {
        xev_.kill();
        xev_.waitForFinished(10000);
    }
    QString id() const
    {
        return run(tool("xdotool"), {"search", "--onlyvisible", "--name", "^Event Tester$"})
            .section(u'\n', 0, 0);
    }
    bool hasKeyboard() const { return run(tool("xdotool"), {"getwindowfocus"}) == id(); }
    // The letters that reached it (a chord's Alt pressed there is no letter).
    QStringList letters()
    {
        static const QRegularExpression letter(QStringLiteral("^[a-z]$"));
        return keys().filter(letter);
    }
    QStringList keys()
    {
        while (xev_.waitForReadyRead(100)) // no event loop runs here to read the pipe
            out_ += QString::fromUtf8(xev_.readAllStandardOutput());
        out_ += QString::fromUtf8(xev_.readAllStandardOutput());
        QStringList names;
        static const QRegularExpression press(
            QStringLiteral(R"(KeyPress event[^\n]*\n[^\n]*\n[^\n]*\(keysym 0x[0-9a-f]+, (\w+)\))"));
        for (auto m = press.globalMatch(out_); m.hasNext();)
            names << m.next().captured(1);
        return names;
    }

private:
    QProcess xev_;
    QString out_;
};

class KeyboardPathX11 : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        for (const char* needed : {"xdotool", "xprop", "xev", "setxkbmap", "sleep", "stdbuf"})
            if (tool(needed).isEmpty())
                GTEST_SKIP() << "needs " << needed;
        ComBas::writeSetting(6, "X");
        ComBas::writeSetting(7, "X"); // no question about updates
        writeFile(home() + "/ZORV_TXT.TMP", richText("5*5"));
    }
    void TearDown() override
    {
        if (zorvan_.state() != QProcess::NotRunning) {
            zorvan_.kill();
            zorvan_.waitForFinished(10000);
        }
        MainWindowTest::TearDown();
    }

    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZORVAN_HOME", home());
        environment.insert("QT_LOGGING_RULES", "zorvan.keys.debug=true");
        zorvan_.setProcessEnvironment(environment);
        zorvan_.setStandardErrorFile(home() + "/trace.txt");
        zorvan_.start(QStringLiteral(ZORVAN_BINARY), {});
        ASSERT_TRUE(zorvan_.waitForStarted(30000));
    }

    QStringList windows() const
    {
        return run(tool("xdotool"),
                   {"search", "--onlyvisible", "--pid", QString::number(zorvan_.processId())})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QString typeOf(const QString& id) const
    {
        return run(tool("xprop"), {"-id", id, "_NET_WM_WINDOW_TYPE"});
    }
    bool splashShows() const
    {
        for (const QString& id : windows())
            if (typeOf(id).contains(u"SPLASH"))
                return true;
        return false;
    }
    bool hasKeyboard() const
    {
        return windows().contains(run(tool("xdotool"), {"getwindowfocus"}));
    }
    bool boxShows() const
    {
        for (const QString& id : windows())
            if (typeOf(id).contains(u"DIALOG"))
                return true;
        return false;
    }
    // The start-up picture shows and the program (its main window) has the keyboard.
    void atTheSplash()
    {
        ASSERT_TRUE(waitFor([this] { return splashShows() && hasKeyboard(); }, &zorvan_))
            << "the start-up picture did not come with the keyboard";
    }
    void ready()
    {
        ASSERT_TRUE(waitFor([this] { return !splashShows() && hasKeyboard(); }, &zorvan_))
            << "the main window did not come with the keyboard";
        // The keys typed at the picture are handed on.
        ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    }
    int keysWaiting() const
    {
        QFile trace(home() + "/trace.txt");
        if (!trace.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = trace.readAll();
        return int(text.count("kept press")) - int(text.count("hands on press")) -
               int(text.count("no window takes press"));
    }
    static void keys(const QStringList& names)
    {
        QStringList args{"key", "--delay", "40"};
        run(tool("xdotool"), args + names);
    }
    // Alt+Tab as a person types it: Alt held, Tab down for 70 ms.
    static void altTab()
    {
        run(tool("xdotool"), {"keydown", "alt", "sleep", "0.03", "keydown", "Tab", "sleep", "0.07",
                              "keyup", "Tab", "sleep", "0.03", "keyup", "alt"});
    }
    // Where window id stands on the screen (without the window manager's frame).
    static QRect placeOf(const QString& id)
    {
        const QString info = run(tool("xwininfo"), {"-id", id});
        const auto field = [&info](const char* name) {
            return QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"))
                .match(info)
                .captured(1)
                .toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height")};
    }
    // A click as quick as a touchpad's tap, at the middle of window id, the pointer moved there.
    static void tap(const QString& id)
    {
        run(tool("xdotool"), {"mousemove", "--sync", "0", "0"});
        run(tool("xdotool"), {"mousemove", "--sync", "--window", id, "60", "60", "click", "1"});
    }
    // Letters typed one every 0.15 s into whichever window has the keyboard, from before the
    // start-up picture ends (or a box of the start-up shows) until well after it: the letters.
    QStringList typeAcrossThePicturesEnd()
    {
        QStringList typed;
        int afterTheEnd = 0;
        for (int i = 0; afterTheEnd < 12 && i < 400; ++i) {
            const QString letter(QChar(u'a' + i % 26));
            keys({letter});
            typed << letter;
            run(tool("sleep"), {QStringLiteral("0.15")});
            if (afterTheEnd > 0 || !splashShows() || boxShows())
                ++afterTheEnd;
        }
        return typed;
    }
    QString endAndRead()
    {
        if (zorvan_.state() == QProcess::Running) {
            ::kill(pid_t(zorvan_.processId()), SIGTERM);
            EXPECT_TRUE(zorvan_.waitForFinished(30000));
        }
        return rtfFilePlainText(home() + "/ZORV_TXT.TMP");
    }

    QProcess zorvan_;
};

// A German layout: ^ is a dead key. 3 ^ 2 gives 3² and 4 ^ ^ 2 gives 4^2 at the start-up picture,
// where the keys wait for the sheet, as in the ready window.
TEST_F(KeyboardPathX11, DeadKeysComposeAtThePictureAsInTheReadyWindow)
{
    run(tool("setxkbmap"), {"de"});
    const auto us = qScopeGuard([] { run(tool("setxkbmap"), {"us"}); });
    start();
    atTheSplash();
    keys({"3", "dead_circumflex", "2", "Return", "4", "dead_circumflex", "dead_circumflex", "2",
          "Return"});
    ready();
    keys({"3", "dead_circumflex", "2", "Return"});
    ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    EXPECT_EQ(endAndRead(), "5*5\n3²\n 9\n4^2\n 16\n3²\n 9\n");
}

// A German layout: dead keys compose in the sheet after a message, typed over it as it shows
// and typed once it was answered and has gone.
TEST_F(KeyboardPathX11, DeadKeysComposeOverAMessageAndAfterIt)
{
    run(tool("setxkbmap"), {"de"});
    const auto us = qScopeGuard([] { run(tool("setxkbmap"), {"us"}); });
    start();
    atTheSplash();
    ready();
    keys({"1", "slash", "0", "Return"});
    ASSERT_TRUE(waitFor([this] { return boxShows(); }, &zorvan_));
    keys({"4", "dead_circumflex", "2", "Return"});
    ASSERT_TRUE(waitFor([this] { return !boxShows() && hasKeyboard(); }, &zorvan_));
    ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    keys({"3", "dead_circumflex", "2", "Return"});
    keys({"1", "slash", "0", "Return"});
    ASSERT_TRUE(waitFor([this] { return boxShows(); }, &zorvan_));
    keys({"Return"});
    ASSERT_TRUE(waitFor([this] { return !boxShows() && hasKeyboard(); }, &zorvan_));
    keys({"5", "dead_circumflex", "2", "Return"});
    ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    EXPECT_EQ(endAndRead().toStdString(), "5*5\n1/0\n4²\n 16\n3²\n 9\n1/0\n5²\n 25\n");
}

// A German layout: 2 ^ 2 0 meant as 2^20 gives 2²0, which the box that takes the keys refuses
// with the message that names the dead key; the line gets no result.
TEST_F(KeyboardPathX11, APowerTypedWithTheDeadKeyGetsTheMessageThatNamesTheKey)
{
    run(tool("setxkbmap"), {"de"});
    const auto us = qScopeGuard([] { run(tool("setxkbmap"), {"us"}); });
    start();
    atTheSplash();
    ready();
    keys({"2", "dead_circumflex", "2", "0", "Return"});
    ASSERT_TRUE(waitFor([this] { return boxShows(); }, &zorvan_));
    QString shown;
    ASSERT_TRUE(waitFor([&] {
        QFile trace(home() + "/trace.txt");
        if (!trace.open(QIODevice::ReadOnly))
            return false;
        const QString text = QString::fromUtf8(trace.readAll());
        shown = text.mid(text.lastIndexOf(u"a box shows:")).section(u'\n', 0, 0);
        return shown.startsWith(u"a box shows:");
    }));
    EXPECT_TRUE(shown.contains(u"²0")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"2^20")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"^ then a blank types ^") ||
                shown.contains(u"^ und danach ein Leerzeichen ergibt ^"))
        << shown.toStdString();
    keys({"Return"});
    ASSERT_TRUE(waitFor([this] { return !boxShows() && hasKeyboard(); }, &zorvan_));
    EXPECT_EQ(endAndRead().toStdString(), "5*5\n2²0\n");
}

// Alt+Tab at the start-up picture goes to the window manager: the keyboard moves to the program
// beside, and the letters typed there reach it, not the sheet. Alt+Tab back, and the rows go on.
TEST_F(KeyboardPathX11, AltTabAtThePictureTurnsToTheProgramBeside)
{
    OtherProgram other;
    start();
    atTheSplash();
    keys({"5", "asterisk", "7", "Return"});
    altTab();
    EXPECT_TRUE(waitFor([&] { return other.hasKeyboard(); })) << "Alt+Tab did not turn away";
    keys({"q", "z"});
    EXPECT_TRUE(waitFor([&] { return other.letters().size() >= 2; }));
    altTab();
    ASSERT_TRUE(waitFor([this] { return hasKeyboard(); }, &zorvan_));
    ready();
    keys({"2", "asterisk", "3", "Return"});
    ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    EXPECT_EQ(other.letters(), QStringList({"q", "z"}));
    EXPECT_EQ(endAndRead(), "5*5\n5·7\n 35\n2·3\n 6\n");
}

// Alt+Tab 0.1 s after typing over a message: no tab in the sheet, no menu opened by Alt; the
// keyboard moves to the program beside.
TEST_F(KeyboardPathX11, AltTabRightAfterAMessageTypedOverTurnsToTheProgramBeside)
{
    OtherProgram other;
    start();
    // A window manager may keep the keyboard with the program beside: the user turns to the sheet.
    ASSERT_TRUE(waitFor([this] { return !splashShows() && !windows().isEmpty(); }, &zorvan_));
    for (const QString& id : windows())
        if (!typeOf(id).contains(u"SPLASH"))
            run(tool("xdotool"), {"windowactivate", id});
    ready();
    keys({"1", "slash", "0", "Return"});
    ASSERT_TRUE(waitFor([this] { return boxShows(); }, &zorvan_));
    keys({"7"});
    run(tool("sleep"), {"0.1"});
    altTab();
    EXPECT_TRUE(waitFor([&] { return other.hasKeyboard(); })) << "Alt+Tab did not turn away";
    keys({"q", "z"});
    EXPECT_TRUE(waitFor([&] { return other.letters().size() >= 2; }));
    altTab();
    ASSERT_TRUE(waitFor([this] { return hasKeyboard() && !boxShows(); }, &zorvan_));
    keys({"asterisk", "3", "Return", "2", "asterisk", "4", "Return"});
    ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    EXPECT_EQ(other.letters(), QStringList({"q", "z"}));
    EXPECT_EQ(endAndRead(), "5*5\n1/0\n7·3\n 21\n2·4\n 8\n");
}

// Alt+F4 at the start-up picture ends the program as its File menu says; what was typed stands in
// the saved sheet as typed.
TEST_F(KeyboardPathX11, AltF4AtThePictureEndsTheProgramWithWhatWasTyped)
{
    start();
    atTheSplash();
    keys({"6", "asterisk", "7", "Return", "8"});
    keys({"alt+F4"});
    ASSERT_TRUE(zorvan_.waitForFinished(60000)) << "Alt+F4 did not end the program";
    EXPECT_EQ(zorvan_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "5*5\n6·7\n8");
}

// Ctrl+S at the start-up picture: the Save box it opens takes the keys typed after it, in order
// (here Escape, which waves it away), and the rows after reach the sheet.
TEST_F(KeyboardPathX11, TheBoxOfACommandTypedAtThePictureTakesTheKeysTypedAfterIt)
{
    start();
    atTheSplash();
    keys({"3", "asterisk", "6", "Return", "ctrl+s", "Escape", "9", "asterisk", "3", "7", "Return"});
    ASSERT_TRUE(waitFor([this] { return !splashShows(); }, &zorvan_));
    const bool waved = waitFor([this] { return !boxShows() && keysWaiting() == 0; }, &zorvan_);
    if (!waved)
        keys({"Escape"});
    EXPECT_TRUE(waved) << "the Save box did not get the Escape typed after Ctrl+S";
    ASSERT_TRUE(waitFor([this] { return keysWaiting() == 0; }, &zorvan_));
    EXPECT_EQ(endAndRead(), "5*5\n3·6\n 18\n9·37\n 333\n");
}

// The program starts without a window manager, while another program's window had the keyboard;
// openbox starts at the start-up picture and gives the keyboard back to that window. The program
// asks for it again: the rows typed at the picture all reach the sheet, none the other program.
// (A key typed in the moment between openbox putting the keyboard on its own window and the
// program's request goes to openbox, which drops it: the rows follow once openbox has framed a
// window of the program.)
TEST_F(KeyboardPathX11,
       NoWindowManagerX11AWindowManagerStartingAtThePictureLeavesTheKeysWithTheSheet)
{
    const QString openboxPath = tool("openbox");
    if (openboxPath.isEmpty())
        GTEST_SKIP() << "needs openbox";
    OtherProgram other;
    run(tool("xdotool"), {"windowfocus", "--sync", other.id()});
    start();
    atTheSplash();
    keys({"1", "1", "asterisk", "7", "Return"});
    QProcess openbox;
    openbox.start(openboxPath, {});
    ASSERT_TRUE(openbox.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        openbox.terminate();
        openbox.waitForFinished(10000);
    });
    const auto framed = [this] {
        for (const QString& id : windows())
            if (run(tool("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"}).contains(u'='))
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return framed() && hasKeyboard(); }, &zorvan_))
        << "the program did not get the keyboard back once openbox ran";
    for (int row = 0; row < 6; ++row)
        keys({"2", "asterisk", QString::number(row + 1), "Return"});
    ready();
    EXPECT_TRUE(other.keys().isEmpty()) << other.keys().join(u' ').toStdString();
    EXPECT_EQ(endAndRead(), "5*5\n11·7\n 77\n2·1\n 2\n2·2\n 4\n2·3\n 6\n2·4\n 8\n2·5\n 10\n2·6\n 12\n");
}

// At the start-up picture the user turns to the program beside, with Alt+Tab or a quick click,
// also at a first start, where the update question comes up: the letters typed there across the
// picture's end all stay there, none reaches the sheet; the rows typed before stand in the sheet.
TEST_F(KeyboardPathX11, TheUserTurningAwayAtThePictureKeepsTheKeyboardAwayAcrossItsEnd)
{
    for (const char* way : {"Alt+Tab", "a click", "a click at a first start"}) {
        SCOPED_TRACE(way);
        const bool firstStart = QByteArray(way).contains("first");
        writeFile(home() + "/ZORV_TXT.TMP", richText("5*5"));
        ComBas::writeSetting(7, firstStart ? "F" : "X"); // "F": the update question at the start
        OtherProgram other;
        start();
        atTheSplash();
        keys({"1", "1", "asterisk", "2", "Return"});
        if (QByteArray(way).contains("click"))
            tap(other.id());
        else
            altTab();
        ASSERT_TRUE(waitFor([&] { return other.hasKeyboard(); })) << "did not turn away";
        const QStringList typed = typeAcrossThePicturesEnd();
        if (firstStart) {
            EXPECT_TRUE(waitFor([this] { return boxShows(); }, &zorvan_));
        }
        // A window manager under load may focus the new question for a moment before the program
        // hands the keyboard back; it ends with the program beside.
        EXPECT_TRUE(waitFor([&] { return other.hasKeyboard(); }));
        EXPECT_EQ(other.letters(), typed);
        const QString sheet = endAndRead();
        EXPECT_TRUE(sheet.startsWith("5*5\n11")) << sheet.toStdString();
        EXPECT_FALSE(sheet.contains(QRegularExpression("[a-z]"))) << sheet.toStdString();
    }
}

// The update question of a first start shows (Escape, Escape typed at the picture before it);
// the user maximises the main window by a double-click on its title bar, clicks into it (beside
// the question, or at its middle, where the question stands) and types a line with blanks at a
// person's pace: every blank stands in the sheet, none answers the question; Escape then does.
TEST_F(KeyboardPathX11, BlanksTypedAfterAClickIntoTheSheetOverTheUpdateQuestionAreText)
{
    if (tool("xwininfo").isEmpty())
        GTEST_SKIP() << "needs xwininfo";
    for (const bool middle : {false, true}) {
        SCOPED_TRACE(middle ? "a click at the middle, on the question" : "a click beside it");
        writeFile(home() + "/ZORV_TXT.TMP", richText("5*5"));
        ComBas::writeSetting(7, "F");        // the update question at the start
        ComBas::writeSetting(50, QString()); // the window's design placement, not maximised
        start();
        atTheSplash();
        keys({"Escape", "Escape"});
        ASSERT_TRUE(waitFor([this] { return boxShows(); }, &zorvan_)) << "no update question";
        QString sheet, question;
        for (const QString& id : windows()) {
            const QString type = typeOf(id);
            if (type.contains(u"DIALOG"))
                question = id;
            else if (!type.contains(u"SPLASH"))
                sheet = id;
        }
        ASSERT_FALSE(sheet.isEmpty());
        ASSERT_FALSE(question.isEmpty());
        // A double-click on the title bar: the window manager maximises the window (on a busy
        // machine it may see two clicks; the question stands over the window's middle either way).
        const QRect before = placeOf(sheet);
        run(tool("xdotool"), {"mousemove", "--sync", QString::number(before.center().x()),
                              QString::number(before.top() - 8), "click", "--repeat", "2",
                              "--delay", "80", "1"});
        waitFor(
            [&] {
                return run(tool("xprop"), {"-id", sheet, "_NET_WM_STATE"})
                    .contains(u"MAXIMIZED_VERT");
            },
            &zorvan_, 10000);
        if (middle) {
            const QRect place = placeOf(sheet);
            const QPoint at = place.center();
            ASSERT_TRUE(placeOf(question).contains(at));
            run(tool("xdotool"), {"mousemove", "--sync", QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
        } else {
            tap(sheet);
        }
        ASSERT_TRUE(boxShows());
        run(tool("xdotool"), {"key", "--delay", "120", "q", "1", "space", "colon", "equal", "space",
                              "4", "space", "plus", "space", "5", "Return", "Escape"});
        ASSERT_TRUE(waitFor([this] { return !boxShows() && keysWaiting() == 0; }, &zorvan_));
        const QString text = endAndRead();
        EXPECT_TRUE(text.startsWith("5*5\nq1 := 4 + 5\n")) << text.toStdString();
        EXPECT_EQ(ComBas::readSetting(7).toStdString(), "") << "not answered by Escape (No)";
    }
}

} // namespace
