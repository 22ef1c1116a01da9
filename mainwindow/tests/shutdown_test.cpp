#include "worksheet/worksheeteditor.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <sys/stat.h>

namespace {

using ShutdownTest = MainWindowTest;

TEST_F(ShutdownTest, RunsOnceAndSavesTheState)
{
    ComBas::writeSetting(59, QStringList{"200", "4", "10.25", "3"}.join(ComBas::fieldSep));
    frmZorv& w = load();
    w.txtF()->setPlainText("1+2");
    w.evalState().evalCount = 5;
    now += 90.0 / 86400; // 90 seconds of use
    ComBas::langOffset = 3000;
    w.close();      // the close box
    w.CMD_Click(0); // the close button
    w.taskCom(frmZorv::taskSaveAndExit);
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(w.shutdownRan());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(field(59, 1), "5");
    EXPECT_NEAR(field(59, 2).toDouble(), 100.25, 1e-6);
    EXPECT_EQ(field(59, 3), "8");
    EXPECT_EQ(ComBas::readSetting(8), "E");
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "1+2");
    EXPECT_EQ(ComBas::readSetting(53).split(ComBas::fieldSep).size(), 21);
}

TEST_F(ShutdownTest, KeepsTheNormalPlacementOfAMaximisedWindow)
{
    ComBas::writeSetting(50, "0;300;300;9000;6000");
    frmZorv& w = load();
    w.setWindowState(Qt::WindowMaximized);
    w.taskCom(frmZorv::taskSaveAndExit);
    EXPECT_EQ(ComBas::readSetting(50), "2;300;300;9000;6000");
    main.reset();

    ComBas::writeSetting(50, QString());
    frmZorv& fresh = load();
    fresh.setWindowState(Qt::WindowMaximized);
    fresh.taskCom(frmZorv::taskSaveAndExit);
    EXPECT_TRUE(ComBas::readSetting(50).startsWith("2;"));
    EXPECT_EQ(ComBas::readSetting(50).split(';').size(), 5);
}

TEST_F(ShutdownTest, LeavesTheAutosaveWhenTheContentIsNotKept)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
    ComBas::writeSetting(6, QString());
    frmZorv& w = load();
    w.txtF()->setPlainText("new");
    w.taskCom(frmZorv::taskSaveAndExit);
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "old");
    EXPECT_EQ(ComBas::readSetting(8), "D");
}

TEST_F(ShutdownTest, WritesSecondsOfUseWithAPointInEveryLocale)
{
    rt::setLocale(QLocale(QLocale::German, QLocale::Germany));
    ComBas::setSysDecimal(u',');
    frmZorv& w = load();
    now += 1.5 / 86400;
    w.taskCom(frmZorv::taskSaveAndExit);
    rt::setLocale(QLocale::c());
    ComBas::setSysDecimal(u'.');
    EXPECT_FALSE(field(59, 2).contains(u','));
    EXPECT_NEAR(field(59, 2).toDouble(), 1.5, 1e-6);
}

TEST_F(ShutdownTest, ClearContentAsksWhileTheWindowIsShown)
{
    frmZorv& w = load();
    for (int no : {1, -1}) {
        w.txtF()->setPlainText("keep me");
        answer = [no](const modal::Question&) { return no; };
        w.CMD_Click(2);
        EXPECT_EQ(w.txtF()->toPlainText(), "keep me");
    }
    answer = [](const modal::Question&) { return 0; };
    questions.clear();
    w.CMD_Click(2);
    EXPECT_EQ(w.txtF()->toPlainText(), "\n\n");
    EXPECT_EQ(w.txtF()->textCursor().position(), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].defaultButton, 1);
}

} // namespace

TEST_F(ShutdownTest, AFailedAutosaveNamesThePathAndOffersSaveAs)
{
    frmZorv& w = load();
    w.txtF()->setPlainText("edits");
    // A folder in the place of the autosave file: it cannot be written.
    ASSERT_TRUE(QDir(home()).mkdir("ZORV_TXT.TMP"));
    const QString elsewhere = home() + "/rescued.txt";
    ComBas::writeSetting(20, elsewhere);
    answer = [](const modal::Question&) { return 0; }; // Yes, then the save dialog's OK
    w.taskCom(frmZorv::taskSaveAndExit);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[0].text.contains(home() + "/ZORV_TXT.TMP gespeichert werden: "))
        << questions[0].text.toStdString();
    // The reason, in the program's language: a folder is no file to replace.
    EXPECT_TRUE(questions[0].text.contains("keine gewöhnliche Datei (ein Ordner"))
        << questions[0].text.toStdString();
    EXPECT_TRUE(questions[0].text.contains("Speichern unter"));
    EXPECT_EQ(questions[1].kind, "saveFile");
    QFile rescued(elsewhere);
    ASSERT_TRUE(rescued.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rescued.readAll().endsWith("edits"));
}

TEST_F(ShutdownTest, AFailedAutosaveEndsTheProgramWhenTheUserLetsItGo)
{
    frmZorv& w = load();
    ASSERT_TRUE(QDir(home()).mkdir("ZORV_TXT.TMP"));
    answer = [](const modal::Question&) { return 1; }; // No
    w.CMD_Click(0);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(programEnds, 1);
}

namespace {

// The disk fills while the user types: the first failed autosave says so at once, naming the
// file and the reason, and its Save as keeps the text elsewhere; further failures are silent
// until an autosave succeeds again, and the next failure after that is said again.
TEST_F(ShutdownTest, AFailedAutosaveSaysSoOnceAndOffersSaveAs)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
    ComBas::writeSetting(6, "X");
    const QString elsewhere = home() + "/rescued.txt";
    ComBas::writeSetting(20, elsewhere);
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    w.autosaveTimer().setInterval(0); // the pause is over at once
    const auto typeAndPause = [&](const QString& keys) {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        for (int i = 0; i < 100 && w.autosaveTimer().isActive(); ++i)
            QCoreApplication::processEvents();
    };
    const auto notes = [this] {
        int count = 0;
        for (const modal::Question& q : questions)
            count += q.text.contains("konnte nicht automatisch in") ? 1 : 0;
        return count;
    };
    // The box's Save as: with room on the disk again, the save dialog's OK.
    answer = [](const modal::Question& q) {
        if (q.kind == "message")
            atomicwrite::setSpaceLeftForTests(-1);
        return 0;
    };
    atomicwrite::setSpaceLeftForTests(0);
    typeAndPause("1+2");
    ASSERT_EQ(notes(), 1);
    EXPECT_TRUE(questions[0].text.contains(QDir::toNativeSeparators(home() + "/ZORV_TXT.TMP")))
        << questions[0].text.toStdString();
    EXPECT_TRUE(questions[0].text.contains(qt_error_string(ENOSPC)))
        << questions[0].text.toStdString();
    EXPECT_EQ(questions[0].buttons, (QStringList{ComBas::resText(1304), ComBas::resText(1305)}));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].kind, "saveFile");
    QFile rescued(elsewhere);
    ASSERT_TRUE(rescued.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rescued.readAll().contains("1+2"));
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "old"); // kept whole

    // Still full: no word on each further failure.
    answer = [](const modal::Question&) { return 1; }; // No
    atomicwrite::setSpaceLeftForTests(0);
    typeAndPause("+3");
    typeAndPause("+4");
    EXPECT_EQ(notes(), 1);
    EXPECT_TRUE(w.autosaveFailing());
    // Room again: the autosave holds everything typed, and a later failure is said again.
    atomicwrite::setSpaceLeftForTests(-1);
    typeAndPause("+5");
    EXPECT_FALSE(w.autosaveFailing());
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "1+2+3+4+5");
    atomicwrite::setSpaceLeftForTests(0);
    typeAndPause("+6");
    EXPECT_EQ(notes(), 2);
    EXPECT_EQ(questions.size(), 3u); // No: no save dialog
    atomicwrite::setSpaceLeftForTests(-1);
}

TEST_F(ShutdownTest, TheAutosaveFollowsTypingAfterAShortPause)
{
    for (const bool kept : {true, false}) {
        writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
        ComBas::writeSetting(6, kept ? QStringLiteral("X") : QString());
        frmZorv& w = load();
        EXPECT_FALSE(w.autosaveTimer().isActive());
        EXPECT_EQ(w.autosaveTimer().interval(), frmZorv::autosaveDelayMs);
        w.autosaveTimer().setInterval(0); // the pause is over at once
        QTest::keyClicks(w.txtF(), "7+6");
        EXPECT_TRUE(w.autosaveTimer().isActive());
        for (int i = 0; i < 100 && w.autosaveTimer().isActive(); ++i)
            QCoreApplication::processEvents();
        const QString saved = rtfFilePlainText(home() + "/ZORV_TXT.TMP");
        EXPECT_EQ(saved.contains("7+6"), kept) << saved.toStdString();
        EXPECT_EQ(saved == "old", !kept) << saved.toStdString();
        main.reset();
    }
}

TEST_F(ShutdownTest, SteadyTypingIsSavedAtTheLatestTheMaximumWaitAfterTheFirstUnsavedChange)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
    ComBas::writeSetting(6, "X");
    keystate::ManualClock clock(1000);
    keystate::setClock(&clock);
    frmZorv& w = load();
    // A line every 70 ms for 21 s, never the pause: each save holds every line typed so far.
    QString saved = "old";
    qint64 firstUnsaved = -1;
    int saves = 0;
    for (int line = 0; line < 300; ++line) {
        clock.advance(70);
        if (firstUnsaved < 0)
            firstUnsaved = clock.nowMs();
        QTest::keyClicks(w.txtF(), QString::number(line) + "+1");
        QTest::keyClick(w.txtF(), Qt::Key_Return);
        QCoreApplication::processEvents();
        const QString now = rtfFilePlainText(home() + "/ZORV_TXT.TMP");
        if (now != saved) {
            // The clock is looked at on each change, so at most one line later than the bound.
            EXPECT_LE(clock.nowMs() - firstUnsaved, frmZorv::autosaveMaxWaitMs + 70) << line;
            // Written at the change at which it was due: all lines before, this one up to it.
            EXPECT_TRUE(now.contains(QString::number(line - 1) + "+1\n")) << line;
            EXPECT_TRUE(w.txtF()->toPlainText().startsWith(now)) << line;
            saved = now;
            firstUnsaved = -1;
            ++saves;
        }
    }
    EXPECT_LT(clock.nowMs() - firstUnsaved, frmZorv::autosaveMaxWaitMs);
    EXPECT_GE(saves, 4);
    keystate::setClock(nullptr);
}

// Lines typed faster than they are evaluated reach the window back to back: each Enter evaluates
// its line as it comes, and the event loop, with its timers and queued calls, does not run in
// between. However many lines follow, no evaluated line is missing from the autosave longer
// than its maximum wait (plus the one step in which the clock is looked at).
TEST_F(ShutdownTest, LinesEvaluatedBackToBackReachTheAutosaveWithinTheMaximumWait)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
    ComBas::writeSetting(6, "X");
    keystate::ManualClock clock(1000);
    keystate::setClock(&clock);
    frmZorv& w = load();
    w.txtF()->setPlainText(QString());
    constexpr int kLines = 300;
    constexpr int kKeyMs = 4;         // between two keys
    constexpr int kEvaluationMs = 25; // each line's evaluation, too short to let events through
    std::vector<qint64> evaluatedAt;
    int saves = 0;
    QString saved = "old";
    for (int line = 0; line < kLines; ++line) {
        for (const QChar c : QStringLiteral("q%1:=%1+1").arg(line)) {
            clock.advance(kKeyMs);
            QTest::keyClick(w.txtF(), c.toLatin1());
        }
        QTest::keyClick(w.txtF(), Qt::Key_Return);
        clock.advance(kEvaluationMs);
        evaluatedAt.push_back(clock.nowMs());
        const QString now = rtfFilePlainText(home() + "/ZORV_TXT.TMP");
        if (now != saved) {
            saved = now;
            ++saves;
        }
        // The lines the autosave holds; the first one it lacks was evaluated at most the
        // maximum wait ago.
        const int held = int(saved.count(":="));
        ASSERT_LE(held, line + 1);
        if (held <= line) {
            ASSERT_LE(clock.nowMs() - evaluatedAt[size_t(held)],
                      frmZorv::autosaveMaxWaitMs + 12 * kKeyMs + kEvaluationMs)
                << "line " << line << ", the autosave holds " << held;
        }
    }
    EXPECT_GE(saves, 3);
    EXPECT_TRUE(saved.contains(" 2\n")) << saved.left(200).toStdString(); // with the results
    keystate::setClock(nullptr);
}

// The autosave's pause runs out while a calculation lets events through for Escape: the window
// thread writes nothing during the calculation, and once it has ended the autosave holds its
// line and result.
TEST_F(ShutdownTest, TheAutosaveWaitsForARunningCalculationAndThenHoldsItsResult)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
    ComBas::writeSetting(6, "X");
    keystate::ManualClock clock(1000);
    keystate::setClock(&clock);
    frmZorv& w = load();
    w.autosaveTimer().setInterval(0); // the pause is over at once
    struct Polls : keystate::EscapePoller {
        EventEscapePoller real;
        keystate::ManualClock* clock = nullptr;
        std::function<void()> each;
        int count = 0;
        bool escapePressed() override
        {
            ++count;
            clock->advance(EventEscapePoller::kPumpIntervalMs); // each poll lets events through
            const bool pressed = real.escapePressed();
            each();
            return pressed;
        }
    } polls;
    polls.clock = &clock;
    QStringList savedDuring;
    bool ranOut = false; // the autosave's timers ran out during the calculation
    polls.each = [&] {
        savedDuring << rtfFilePlainText(home() + "/ZORV_TXT.TMP");
        ranOut = ranOut || !w.autosaveTimer().isActive();
    };
    keystate::setEscapePoller(&polls);
    const QString line = "SUM(k;k;1;30000)";
    QTest::keyClicks(w.txtF(), line);
    QTest::keyClick(w.txtF(), Qt::Key_Return);
    keystate::setEscapePoller(nullptr);

    ASSERT_GT(polls.count, 2);
    EXPECT_TRUE(ranOut);
    // The window thread writes nothing during the calculation; the writer thread may have
    // written the line that runs, without its result.
    // (On a busy machine its pause may even end while the line is typed.)
    for (const QString& during : std::as_const(savedDuring)) {
        const QString typed = during.startsWith(u"old\n") ? during.mid(4) : during;
        EXPECT_TRUE(during == "old" || (line + "\n").startsWith(typed)) << during.toStdString();
    }
    QString saved;
    QDeadlineTimer limit(std::chrono::seconds(60));
    while ((saved = rtfFilePlainText(home() + "/ZORV_TXT.TMP")) != w.txtF()->toPlainText()
           && !limit.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(saved, w.txtF()->toPlainText());
    EXPECT_TRUE(saved.contains(line + "\n 4.50015E+8")) << saved.toStdString(); // with its result
    keystate::setClock(nullptr);
}

// The program dies (killed, crashed) while a line runs long: what is left is the copy the
// writer thread wrote meanwhile. It is the sheet as the full autosave writes it, in its fonts and
// colours (formulas in the editor's, results black), not the text in one format.
TEST_F(ShutdownTest, TheWritersCopyDuringALongLineKeepsTheSheetsFontsAndColours)
{
    ComBas::writeSetting(6, "X");
    ComBas::writeSetting(48, ComBas::fontToSetting({.name = "DejaVu Serif", .size = 14}));
    ComBas::writeSetting(49, "0|0|32768|16777215"); // the editor's text green
    writeFile(home() + "/ZORV_TXT.TMP", richText("old"));
    frmZorv& w = load();
    WorksheetEditor& editor = *w.txtF();
    for (const char* line : {"a := 2+3", "a*2", "' a note"}) {
        QTest::keyClicks(&editor, line);
        QTest::keyClick(&editor, Qt::Key_Return);
    }
    // The line runs until the writer's copy is on the disk, then stops as with Escape.
    struct Polls : keystate::EscapePoller {
        QString path;
        const QTextDocument* sheet = nullptr;
        QByteArray written; // the file once the writer has written the running line
        QByteArray full;    // the sheet as the full autosave writes it then
        QDeadlineTimer limit{std::chrono::seconds(60)};
        bool escapePressed() override
        {
            if (written.isEmpty() && rtfFilePlainText(path).contains("SUM(k;k;1;1e15)")) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    written = file.readAll();
                full = rtf::write(*sheet);
            }
            return !written.isEmpty() || limit.hasExpired();
        }
    } polls;
    polls.path = home() + "/ZORV_TXT.TMP";
    polls.sheet = editor.document();
    keystate::setEscapePoller(&polls);
    QTest::keyClicks(&editor, "SUM(k;k;1;1e15)");
    QTest::keyClick(&editor, Qt::Key_Return);
    keystate::setEscapePoller(nullptr);

    ASSERT_FALSE(polls.written.isEmpty()) << "the writer wrote no copy within a minute";
    EXPECT_EQ(polls.written, polls.full);
    QTextDocument back;
    ASSERT_TRUE(rtf::readBytes(polls.written, back).complete);
    const auto look = [&back](const QString& line) {
        for (QTextBlock block = back.begin(); block.isValid(); block = block.next())
            if (block.text() == line && !block.begin().atEnd())
                return block.begin().fragment().charFormat();
        ADD_FAILURE() << "no line " << line.toStdString();
        return QTextCharFormat();
    };
    EXPECT_EQ(look("a := 2+3").foreground().color(), QColor(0, 0x80, 0));
    EXPECT_EQ(look("a := 2+3").fontFamilies().toStringList().value(0), "DejaVu Serif");
    EXPECT_EQ(look("a := 2+3").fontPointSize(), 14);
    EXPECT_EQ(look(" 5").foreground().color(), QColor(Qt::black)); // its result
}

TEST_F(ShutdownTest, TheDesktopsEndRequestSavesAtOnceAndEndsTheProgram)
{
    frmZorv& w = load();
    w.txtF()->setPlainText("1+1\n2");
    EXPECT_TRUE(w.autosaveTimer().isActive());
    w.endOnRequest();
    EXPECT_FALSE(w.autosaveTimer().isActive());
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(w.shutdownRan());
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "1+1\n2");
    w.txtF()->setPlainText("after the end");
    EXPECT_FALSE(w.autosaveTimer().isActive());
}

// The end request saves the sheet at once, and the end path that follows writes it only when it
// changed since (a sheet of megabytes takes seconds to write).
TEST_F(ShutdownTest, TheEndWritesTheSheetOnlyWhenItChangedSinceTheLastAutosave)
{
    const QString path = home() + "/ZORV_TXT.TMP";
    const auto fileId = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    };
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince);
        frmZorv& w = load();
        w.txtF()->setPlainText("1+1\n2");
        w.autosaveNow();
        const auto saved = fileId();
        if (changedSince)
            w.txtF()->setPlainText("3+3");
        w.taskCom(frmZorv::taskSaveAndExit);
        EXPECT_EQ(fileId() != saved, changedSince);
        EXPECT_EQ(rtfFilePlainText(path), changedSince ? "3+3" : "1+1\n2");
        main.reset();
    }
}

// The autosave of a sheet of megabytes goes in steps that Escape and the desktop's end request
// stop. Escape leaves the autosave before it whole, and the next change writes the sheet whole;
// an end request ends the program with the sheet saved whole.
TEST_F(ShutdownTest, EscapeOrAnEndRequestStopsTheAutosaveOfALargeSheetAndNothingIsLost)
{
    const QString path = home() + "/ZORV_TXT.TMP";
    QString sheet;
    while (sheet.size() < (3 << 19))
        sheet += "area := pi*r^2 ' a circle\n 12.56637061\n";
    for (const bool endRequest : {false, true}) {
        SCOPED_TRACE(endRequest);
        writeFile(path, richText("old"));
        ComBas::writeSetting(6, QStringLiteral("X"));
        frmZorv& w = load();
        // The second question of the autosave whether to go on, in the midst of the sheet.
        struct SecondPoll : keystate::EscapePoller {
            EventEscapePoller real;
            std::function<bool()> press;
            int polls = 0;
            bool escapePressed() override
            {
                const bool pressed = ++polls == 2 && press();
                return real.escapePressed() || pressed;
            }
        } escape;
        escape.press = [&] {
            if (!endRequest)
                return true;
            w.endOnRequest();
            return false;
        };
        keystate::setEscapePoller(&escape);
        w.autosaveTimer().setInterval(0); // the pause is over at once
        w.txtF()->setPlainText(sheet);
        QDeadlineTimer limit(std::chrono::seconds(60));
        while ((w.autosaveTimer().isActive() || escape.polls < 2) && !limit.hasExpired())
            QCoreApplication::processEvents();
        while (endRequest && programEnds == 0 && !limit.hasExpired())
            QCoreApplication::processEvents();
        keystate::setEscapePoller(nullptr);
        EXPECT_GE(escape.polls, 2);
        if (endRequest) {
            EXPECT_EQ(programEnds, 1);
            EXPECT_EQ(rtfFilePlainText(path), w.txtF()->toPlainText());
        } else {
            // The stopped autosave leaves the old file; the writer thread may have put the
            // sheet's copy there meanwhile (its pause runs on the real clock), never a part.
            const QString held = rtfFilePlainText(path);
            EXPECT_TRUE(held == "old" || held == w.txtF()->toPlainText()) << held.left(80).toStdString();
            w.txtF()->moveCursor(QTextCursor::End);
            QTest::keyClicks(w.txtF(), "7");
            for (int i = 0; i < 100 && w.autosaveTimer().isActive(); ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(rtfFilePlainText(path), w.txtF()->toPlainText());
            EXPECT_TRUE(rtfFilePlainText(path).endsWith("7"));
        }
        main.reset();
        programEnds = 0;
    }
}

} // namespace
