#include "worksheet/worksheeteditor.h"
#include "diagram/model/colortable.h"
#include "mainwindow/statbar.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "engine/userconsts.h"
#include "mainwindow/version.h"
#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/termsignal.h"
#include "mainwindow/entryfields.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"
#include "worksheet/contentfiles.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/highlighter.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

#include <cmath>
#include <csignal>
#include <sys/stat.h>

namespace {

class StartupTest : public MainWindowTest {
protected:
    // Loads the main window as the program does, with the desktop's end request (SIGTERM) at
    // the first Escape poll of the start-up load; the request takes the program's end path.
    frmZorv& loadWithAnEndRequestAtTheFirstPoll()
    {
        TerminationSignal termination; // wired as the program wires it
        QObject::connect(&termination, &TerminationSignal::requested, [this] {
            if (main && !main->shutdownRan())
                main->endOnRequest();
        });
        struct SignalAtFirstPoll : keystate::EscapePoller {
            EventEscapePoller real;
            int polls = 0;
            bool escapePressed() override
            {
                if (polls++ == 0)
                    std::raise(SIGTERM);
                return real.escapePressed();
            }
        } escape;
        keystate::setEscapePoller(&escape);
        frmZorv& w = load();
        keystate::setEscapePoller(nullptr);
        return w;
    }
};

QByteArray shipped(const char* name)
{
    QFile file(QStringLiteral(FIRSTRUN_DIR) + u'/' + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(StartupTest, FirstStartLoadsTheExampleAndResetsTheStatistics)
{
    writeFile(home() + "/ZORV_TXT.TMP", shipped("ZORV_TXT.TMP"));
    writeFile(home() + "/files/ZORV_default.TMP", shipped("ZORV_default.TMP"));
    ComBas::writeSetting(59, QStringList{"90", "7", "1234.5", "88", "x"}.join(ComBas::fieldSep));
    ComBas::writeSetting(66, "me@example.org");
    frmZorv& w = load();

    const QString example = w.txtF()->toPlainText();
    EXPECT_TRUE(example.contains("2*sin(pi/4)"));
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), example); // the marker is gone
    EXPECT_EQ(field(59, 0), "255");
    EXPECT_EQ(field(59, 1), "0");
    EXPECT_EQ(field(59, 2), "0");
    EXPECT_EQ(field(59, 3), "0");
    EXPECT_FALSE(field(59, 4).isEmpty());
    EXPECT_EQ(field(66, 0), "");
    EXPECT_FALSE(modSpecialEffects::effectsOn);
    EXPECT_EQ(field(40, 20), "0");
    const auto greeting = asked(program::title());
    ASSERT_EQ(greeting.size(), 1u);
    EXPECT_EQ(greeting[0].buttons, QStringList{ComBas::resText(1324)});
    // The desktop is German (the fixture's): so is the greeting.
    EXPECT_TRUE(greeting[0].text.contains("Bitte beachten Sie, dass dies eine BETA-Version ist"))
        << greeting[0].text.toStdString();
}

// The first start speaks the desktop's language unless the user has chosen one; later starts
// keep what entry 8 holds.
TEST_F(StartupTest, TheFirstStartSpeaksTheDesktopsLanguage)
{
    struct Case {
        const char* lang;
        const char* chosen; // entry 8 before the start
        bool firstStart;
        const char* language; // entry 8 after the start
        const char* exitCaption;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "", true, "E", "Exit"},  {"de_AT.UTF-8", "", true, "D", "Schließen"},
        {"de_DE.UTF-8", "", true, "D", "Schließen"},
        {"", "", true, "E", "Exit"},              {"en_US.UTF-8", "D", true, "D", "Schließen"},
        {"de_DE.UTF-8", "E", true, "E", "Exit"}, {"en_US.UTF-8", "", false, "", "Schließen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lang << " / " << c.chosen << " / " << c.firstStart);
        qputenv("LANG", c.lang);
        ComBas::writeSetting(8, c.chosen);
        ComBas::langOffset = QByteArray(c.chosen) == "E" ? 3000 : 0; // as the splash reads it
        writeFile(home() + "/ZORV_TXT.TMP",
                  c.firstStart ? shipped("ZORV_TXT.TMP") : richText("1+1"));
        writeFile(home() + "/files/ZORV_default.TMP", shipped("ZORV_default.TMP"));
        questions.clear();
        frmZorv& w = load();
        EXPECT_EQ(ComBas::readSetting(8), c.language);
        // The greeting of a first start speaks the language chosen.
        const auto greeting = asked(program::title());
        ASSERT_EQ(greeting.size(), c.firstStart ? 1u : 0u);
        if (c.firstStart) {
            EXPECT_TRUE(greeting[0].text.contains(QByteArray(c.language) == "E"
                                                      ? "Please note that this is a BETA release"
                                                      : "Bitte beachten Sie, dass dies"))
                << greeting[0].text.toStdString();
        }
        EXPECT_EQ(ComBas::langOffset, QByteArray(c.language) == "E" ? 3000 : 0);
        EXPECT_EQ(w.menus().mnuFileI[12]->text(), QString::fromUtf8(c.exitCaption));
        EXPECT_EQ(w.menus().toolButton(MainMenus::EnglishButton)->isChecked(),
                  QByteArray(c.language) == "E");
        main.reset();
    }
}

// Someone who starts the program and types a formula gets it on a line of its own behind the
// loaded sheet, whether that is the example of the first start or a saved sheet.
TEST_F(StartupTest, TheFirstFormulaTypedGoesBehindTheLoadedSheet)
{
    struct Start {
        QByteArray autosave;
        QString lastLoadedLine;
    };
    const Start starts[] = {
        {shipped("ZORV_TXT.TMP"), QStringLiteral(" 24")},
        {QByteArray("{\\rtf1 r := 2.5\\par  2.5\\par\\par }"), QStringLiteral(" 2.5")},
        // Saved with the caret behind a result: the line stays as it is and the formula goes below.
        {QByteArray("{\\rtf1 7*7\\par  49}"), QStringLiteral(" 49")},
        // One line longer than a load step, laid out only when it is shown.
        {QByteArray("1+").repeated(contentfiles::kStepCharacters) + '1',
         QStringLiteral("1+").repeated(contentfiles::kStepCharacters) + u'1'},
    };
    for (const Start& start : starts) {
        writeFile(home() + "/ZORV_TXT.TMP", start.autosave);
        writeFile(home() + "/files/ZORV_default.TMP", shipped("ZORV_default.TMP"));
        frmZorv& w = load();
        w.show();
        QApplication::setActiveWindow(&w);
        w.txtF()->setFocus();
        QCoreApplication::processEvents();
        const QString loaded = w.txtF()->toPlainText();
        if (start.lastLoadedLine == u" 49") {
            EXPECT_TRUE(loaded.endsWith(start.lastLoadedLine)) << "the start adds nothing";
        }

        for (const QChar c : QStringLiteral("2+3\n")) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_EQ(target, w.txtF());
            if (c == u'\n')
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::keyClicks(target, QString(c));
        }
        const QString text = w.txtF()->toPlainText();
        EXPECT_TRUE(text.startsWith(loaded.trimmed())) << text.toStdString();
        QStringList lines = text.split(u'\n');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.last(), " 5") << text.toStdString();
        EXPECT_EQ(lines[lines.size() - 2], "2+3");
        EXPECT_TRUE(lines.contains(start.lastLoadedLine));
        main.reset();
    }
}

TEST_F(StartupTest, OnlyTheMarkerAtTheStartSelectsTheFirstStart)
{
    writeFile(home() + "/files/ZORV_default.TMP", richText("example"));
    struct Case {
        QByteArray autosave;
        bool firstStart;
    };
    const Case cases[] = {{"$%$first_start$%$", true},
                          {"   $%$FIRST_START$%$ rest", true},
                          {"\\par $%$FIRST_START$%$", false},
                          {"1+1", false}};
    for (const Case& c : cases) {
        writeFile(home() + "/ZORV_TXT.TMP", richText(c.autosave));
        questions.clear();
        frmZorv& w = load();
        EXPECT_EQ(asked(program::title()).size(), c.firstStart ? 1u : 0u) << c.autosave.data();
        EXPECT_EQ(w.txtF()->toPlainText().startsWith("example"), c.firstStart) << c.autosave.data();
        main.reset();
    }
}

TEST_F(StartupTest, ClearsTheContentWithoutAQuestionUnlessItIsKept)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("3*4"));
    for (const char* keep : {"", "0"}) {
        ComBas::writeSetting(6, keep);
        questions.clear();
        frmZorv& w = load();
        EXPECT_EQ(w.txtF()->toPlainText(), "\n\n");
        EXPECT_TRUE(questions.empty());
        main.reset();
    }
    ComBas::writeSetting(6, "x");
    EXPECT_EQ(load().txtF()->toPlainText(), "3*4");
}

TEST_F(StartupTest, AnAutosaveNotReadWholeIsKeptAsideWithAMessage)
{
    const QByteArray cut = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard 1+1\\par 2*";
    struct Case {
        QByteArray bytes; // empty: a FIFO
        const char* loaded;
        const char* message; // empty: none
    };
    const Case cases[] = {
        {"1+2\r\n 3\r\nmy notes\r\n", "1+2\n 3\nmy notes\n", ""},
        {cut, "1+1\n2*", "ist beschädigt"},
        {QByteArray("\0\x01\x02", 3), "\n\n", "keinen Text"},
        {QByteArray(), "\n\n", "keine gewöhnliche Datei"},
    };
    const QString autosave = home() + "/ZORV_TXT.TMP";
    for (const Case& c : cases) {
        QFile::remove(autosave);
        QFile::remove(autosave + ".bak");
        if (c.bytes.isEmpty())
            ASSERT_EQ(::mkfifo(QFile::encodeName(autosave).constData(), 0600), 0);
        else
            writeFile(autosave, c.bytes);
        questions.clear();
        frmZorv& w = load();
        EXPECT_EQ(w.txtF()->toPlainText(), c.loaded) << c.loaded;
        const auto shown = asked("Rechnerinhalt");
        if (*c.message == 0) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(QFileInfo(autosave).isFile());
            EXPECT_FALSE(QFileInfo::exists(autosave + ".bak"));
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.message;
            EXPECT_TRUE(shown[0].text.contains(c.message)) << shown[0].text.toStdString();
            EXPECT_TRUE(shown[0].text.contains(autosave + ".bak")) << shown[0].text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(autosave));
            if (!c.bytes.isEmpty()) {
                QFile kept(autosave + ".bak");
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), c.bytes);
            }
        }
        main.reset();
    }
}

// Escape held during the start-up stops the load of a large autosave as it stops Open: the
// worksheet starts empty, and the file is kept aside whole, so that no autosave overwrites it.
TEST_F(StartupTest, EscapeStopsTheLoadOfALargeAutosaveAndTheFileIsKept)
{
    QString text;
    while (text.size() < 2 * contentfiles::kStepCharacters)
        text += "r*2 ' a note\r\n 1\r\n";
    const QString autosave = home() + "/ZORV_TXT.TMP";
    writeFile(autosave, text.toLatin1());
    struct HeldDown : keystate::EscapePoller {
        bool escapePressed() override { return true; }
    } escape;
    keystate::setEscapePoller(&escape);
    frmZorv& w = load();
    keystate::setEscapePoller(nullptr);

    EXPECT_EQ(w.txtF()->toPlainText(), "\n\n");
    const auto shown = asked("Rechnerinhalt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains("mit Esc abgebrochen")) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(autosave + ".bak")) << shown[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(autosave));
    QFile kept(autosave + ".bak");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), text.toLatin1());
}

// The read of an autosave of megabytes (a single line: its document is built in one step, with
// no question between) goes in steps as well: Escape held stops it before any text comes in,
// the sheet starts empty and the file is kept aside whole.
TEST_F(StartupTest, EscapeStopsTheReadOfALargeAutosaveAndTheFileIsKept)
{
    const QByteArray line = QByteArray("1+").repeated(5 << 19) + '1';
    const QString autosave = home() + "/ZORV_TXT.TMP";
    writeFile(autosave, line);
    struct HeldDown : keystate::EscapePoller {
        bool escapePressed() override { return true; }
    } escape;
    keystate::setEscapePoller(&escape);
    frmZorv& w = load();
    keystate::setEscapePoller(nullptr);

    EXPECT_EQ(w.txtF()->toPlainText(), "\n\n");
    const auto shown = asked("Rechnerinhalt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains("mit Esc abgebrochen")) << shown[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(autosave));
    QFile kept(autosave + ".bak");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == line);
}

// The desktop's end request (SIGTERM) while the start-up loads a large autosave: the load stops
// at its next step, nothing is asked, the program ends, and the saved worksheet stays as it was,
// neither put aside nor written over.
TEST_F(StartupTest, AnEndRequestDuringTheLoadOfALargeAutosaveEndsTheProgramAndKeepsTheFile)
{
    ComBas::writeSetting(6, "X");
    QString text;
    while (text.size() < 4 * contentfiles::kStepCharacters)
        text += "r*2 ' a note\r\n 1\r\n";
    const QString autosave = home() + "/ZORV_TXT.TMP";
    writeFile(autosave, text.toLatin1());
    frmZorv& w = loadWithAnEndRequestAtTheFirstPoll(); // the load's first step

    EXPECT_EQ(w.txtF()->toPlainText(), "\n\n"); // the load stopped at the step after the signal
    EXPECT_TRUE(w.shutdownRan());
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(questions.empty()) << questions[0].text.toStdString();
    QFile kept(autosave);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), text.toLatin1());
    EXPECT_FALSE(QFileInfo::exists(autosave + ".bak"));
}

// The desktop's end request while a saved sheet of one long line comes in: the program ends
// without laying the line out (that takes seconds for a line of megabytes), and the saved
// worksheet stays as it was.
TEST_F(StartupTest, AnEndRequestWhileALongLineComesInEndsTheStartBeforeTheLineIsLaidOut)
{
    ComBas::writeSetting(6, "X");
    const QByteArray line = QByteArray("1+").repeated(contentfiles::kStepCharacters) + '1';
    const QString autosave = home() + "/ZORV_TXT.TMP";
    writeFile(autosave, line);
    // The line comes in as one step: the signal comes at the first poll after it.
    frmZorv& w = loadWithAnEndRequestAtTheFirstPoll();

    EXPECT_TRUE(w.shutdownRan());
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(questions.empty()) << questions[0].text.toStdString();
    const QTextBlock loaded = w.txtF()->document()->firstBlock();
    EXPECT_EQ(loaded.text(), QString::fromLatin1(line));
    EXPECT_EQ(loaded.layout()->lineCount(), 0) << "laid out after the end request";
    QFile kept(autosave);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), line);
    EXPECT_FALSE(QFileInfo::exists(autosave + ".bak"));
}

TEST_F(StartupTest, ALargeAutosaveComesInAsANewDocumentThatStaysColouredAndSaved)
{
    QString text = "speed*2\r\n";
    while (text.size() < contentfiles::kStepCharacters + 1000)
        text += "r*2 ' a note\r\n 1\r\n";
    writeFile(home() + "/ZORV_TXT.TMP", text.toLatin1());
    main = std::make_unique<frmZorv>();
    const QPointer<QTextDocument> built = main->txtF()->document();
    main->load();
    WorksheetEditor& editor = *main->txtF();

    // Shown whole in a document of its own, coloured as it came in, the caret at the end.
    EXPECT_TRUE(built.isNull());
    EXPECT_EQ(crlf::text(*editor.document()), text);
    EXPECT_TRUE(editor.textCursor().atEnd());
    const QTextBlock note = editor.document()->lastBlock().previous().previous();
    const auto isComment = [&](const QTextLayout::FormatRange& r) {
        return r.start == note.text().indexOf('\'') &&
               r.format.foreground().color() == highlight::colour(highlight::Comment);
    };
    const QList<QTextLayout::FormatRange> colours = note.layout()->formats();
    EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), isComment));

    // Its colouring learns new names, and an edit is saved again.
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, "speed := 3");
    EXPECT_TRUE(main->autosaveTimer().isActive());
    QTest::keyClick(&editor, Qt::Key_Return);
    const QList<QTextLayout::FormatRange> known = editor.document()->firstBlock().layout()->formats();
    EXPECT_TRUE(std::any_of(known.begin(), known.end(), [](const QTextLayout::FormatRange& r) {
        return r.start == 0 && r.length == 5 &&
               r.format.foreground().color().rgb() == highlight::colour(highlight::KnownName).rgb();
    }));
}

TEST_F(StartupTest, ADamagedSettingsFileStillLoadsAndKeepsTheWorksheet)
{
    writeFile(home() + "/ZORV_TXT.TMP", richText("3*4"));
    writeFile(ComBas::settingsFilePath(), QByteArray::fromHex("0100ffffffff00000000"));
    answer = [](const modal::Question& q) { return q.kind == "error" || q.kind == "settings"; };
    frmZorv& w = load();
    EXPECT_EQ(w.txtF()->toPlainText(), "3*4");
    const auto settingsQuestions = [this] {
        return std::count_if(questions.begin(), questions.end(), [](const modal::Question& q) {
            return q.kind == "error" || q.kind == "settings";
        });
    };
    EXPECT_EQ(settingsQuestions(), 2); // the failure, and whether to write a fresh file
    w.txtF()->setPlainText("5*6");
    w.taskCom(frmZorv::taskSaveAndExit);
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "5*6");
    EXPECT_EQ(settingsQuestions(), 2);
}

// The settings hold the chosen language: what is said about a file that cannot be read follows
// the desktop's language, the failure and the question whether to write a fresh file alike.
TEST_F(StartupTest, ADamagedSettingsFileIsReportedInTheDesktopsLanguage)
{
    const QByteArray lang = qgetenv("LANG"), all = qgetenv("LC_ALL");
    qunsetenv("LC_ALL");
    for (const auto& [desktop, offset] : {std::pair{"en_US.UTF-8", 3000}, {"de_DE.UTF-8", 0}}) {
        SCOPED_TRACE(desktop);
        qputenv("LANG", desktop);
        ComBas::langOffset = 3000 - offset; // the other language, as a start before might leave
        const TestProgramFolder fresh; // a program folder whose settings were never read
        writeFile(ComBas::settingsFilePath(), QByteArray::fromHex("0100ffffffff00000000"));
        questions.clear();
        answer = [](const modal::Question& q) { return q.kind == "error" || q.kind == "settings"; };
        load();
        main.reset();
        const auto in = [offset](int id) {
            const int chosen = std::exchange(ComBas::langOffset, offset);
            const QString text = ComBas::rtfToPlain(ComBas::resText(id));
            ComBas::langOffset = chosen;
            return text;
        };
        const auto offer = asked(in(3413)); // "Settings"
        ASSERT_EQ(offer.size(), 1u);
        EXPECT_TRUE(offer[0].text.startsWith(in(3411).left(15))) << offer[0].text.toStdString();
        const auto failure = std::find_if(questions.begin(), questions.end(),
                                          [](const modal::Question& q) { return q.kind == "error"; });
        ASSERT_NE(failure, questions.end());
        EXPECT_TRUE(failure->text.contains(in(3410))) << failure->text.toStdString();
        // Why, too: no part of the box in the other language.
        EXPECT_TRUE(failure->text.contains(in(3462))) << failure->text.toStdString();
    }
    qputenv("LANG", lang);
    if (!all.isEmpty())
        qputenv("LC_ALL", all);
}

TEST_F(StartupTest, ConstantsNotReadWholeAreToldAndTheFileIsKept)
{
    UserConstants written;
    written.add({"g", "", 9.81, 0});
    written.add({"bad", "", std::nan(""), 0});
    const QString path = UserConstants::defaultPath();
    ASSERT_TRUE(written.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray full = file.readAll();
    file.close();
    const std::pair<QByteArray, const char*> cases[] = {{full, "bad ist keine endliche Zahl"},
                                                        {full.left(12), "unvollständig"}};
    for (const auto& [bytes, reason] : cases) {
        QFile::remove(path + ".bak");
        writeFile(path, bytes);
        questions.clear();
        frmZorv& w = load();
        ASSERT_EQ(questions.size(), 1u) << reason;
        EXPECT_TRUE(questions[0].text.contains(path)) << questions[0].text.toStdString();
        EXPECT_TRUE(questions[0].text.contains(QString::fromUtf8(reason)))
            << questions[0].text.toStdString();
        EXPECT_EQ(w.evalState().userConsts.size(), bytes == full ? 1 : 0);
        w.taskCom(frmZorv::taskSaveUserConsts);
        QFile kept(path + ".bak");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        main.reset();
    }
}

TEST_F(StartupTest, AsksOnceWhetherToLookForUpdates)
{
    const QString question = ComBas::rtfToPlain(ComBas::resText(2511));
    struct Case {
        QString entry;
        int answer;
        QString stored;
        bool asked;
    };
    const Case cases[] = {{"f", 0, "X", true},
                          {"F", 1, "", true},
                          {"F", -1, "", true},
                          {"X", 0, "X", false},
                          {"", 0, "", false}};
    for (const Case& c : cases) {
        ComBas::writeSetting(7, c.entry);
        questions.clear();
        answer = [&c](const modal::Question&) { return c.answer; };
        load();
        const bool seen = std::any_of(questions.begin(), questions.end(),
                                      [&](const modal::Question& q) { return q.text == question; });
        EXPECT_EQ(seen, c.asked) << c.entry.toStdString();
        EXPECT_EQ(ComBas::readSetting(7), c.stored) << c.entry.toStdString();
        main.reset();
    }
}

TEST_F(StartupTest, AsksForFeedbackAfterTheTenthRun)
{
    struct Case {
        QString runs;
        bool asked;
    };
    const Case cases[] = {{"10.0", true}, {"100", true}, {"1000", true},
                          {"9", false},   {"11", false}, {"10000", false}};
    for (const Case& c : cases) {
        ComBas::writeSetting(59, QStringList{"255", c.runs}.join(ComBas::fieldSep));
        questions.clear();
        answer = [](const modal::Question&) { return 2; }; // "Copy email"
        QApplication::clipboard()->clear();
        load();
        const auto request = asked("Post Feedback");
        ASSERT_EQ(request.size(), c.asked ? 1u : 0u) << c.runs.toStdString();
        if (c.asked) {
            EXPECT_EQ(request[0].buttons, (QStringList{"Yes", "No", "Copy email"}));
            EXPECT_EQ(QApplication::clipboard()->text(), "feedback@example.org");
        }
        main.reset();
    }
}

TEST_F(StartupTest, RestoresTheViews)
{
    ComBas::writeSetting(53, QString());
    frmZorv& empty = load();
    EXPECT_FALSE(empty.picHelp()->isHidden());
    EXPECT_FALSE(empty.picFun()->isHidden());
    EXPECT_TRUE(empty.statBar()->isHidden());
    EXPECT_TRUE(empty.tlbM()->isHidden());
    EXPECT_EQ(empty.keypad(), nullptr);
    EXPECT_FALSE(empty.menus().pkViewAD->isChecked());
    EXPECT_FALSE(empty.menus().pkOnTop->isChecked());
    EXPECT_TRUE(empty.picLines()->isHidden());
    EXPECT_FALSE(ComBas::numberDisplay().autoExponent);
    EXPECT_TRUE(empty.menus().pkViewMenu->isChecked());
    main.reset();

    QStringList views(21, "0");
    for (int f : {0, 1, 2, 4, 9, 15, 17, 20})
        views[f] = "-1";
    ComBas::writeSetting(53, views.join(ComBas::fieldSep));
    frmZorv& all = load();
    ASSERT_NE(all.keypad(), nullptr);
    EXPECT_TRUE(all.keypad()->isVisible()); // shown with the main window
    EXPECT_TRUE(all.menus().toolButton(MainMenus::KeypadButton)->isChecked());
    EXPECT_TRUE(keypadHasKey(*all.keypad(), u"exp"_qs));
    EXPECT_FALSE(keypadHasKey(*all.keypad(), u"7"_qs));
    EXPECT_FALSE(all.statBar()->isHidden());
    EXPECT_FALSE(all.tlbM()->isHidden());
    EXPECT_TRUE(all.picHelp()->isHidden());
    EXPECT_TRUE(all.menus().pkViewAD->isChecked());
    EXPECT_FALSE(all.picLines()->isHidden());
    EXPECT_TRUE(ComBas::numberDisplay().autoExponent);
    EXPECT_TRUE(ComBas::numberDisplay().tenPowerNotation);
}

// A fresh start shows two lines of the help bar's text; a height the user set with the splitter
// is used as stored, and the run leaves it stored as it was.
TEST_F(StartupTest, TheHelpBarShowsTwoLinesUnlessTheUserSetItsHeight)
{
    for (const QString& stored : {QString(), u"360"_qs, u"1200"_qs}) {
        SCOPED_TRACE(stored.toStdString());
        main.reset();
        ComBas::writeSetting(40, QString());
        if (!stored.isEmpty())
            mainwindow::writeEntryField(40, 9, stored);
        frmZorv& w = load();
        w.show();
        ASSERT_TRUE(w.picHelp()->isVisible());
        w.txtF()->setPlainText(u"binCoeff(5;2)"_qs);
        QTextCursor caret = w.txtF()->textCursor();
        caret.setPosition(9);
        w.txtF()->setTextCursor(caret);
        QCoreApplication::processEvents();
        ASSERT_FALSE(w.rTxt()->toPlainText().trimmed().isEmpty()); // the description of binCoeff
        const QFont font = w.rTxt()->document()->begin().begin().fragment().charFormat().font();
        const int line = QFontMetrics(font).lineSpacing();
        // The text's top margin is in sight; below the last whole line the view ends.
        const int room = w.rTxt()->viewport()->height() - int(w.rTxt()->document()->documentMargin());
        if (stored.isEmpty()) {
            EXPECT_GE(room, 2 * line);
            EXPECT_LT(room, 3 * line);
        } else {
            EXPECT_EQ(w.picHelp()->height(), std::lround(stored.toDouble() / ComBas::twipsPerPixel(&w)));
        }
        w.taskCom(frmZorv::taskSaveAndExit);
        EXPECT_EQ(field(40, 9), stored);
    }
}

TEST_F(StartupTest, RestoresPlacementAngleAndFormat)
{
    ComBas::writeSetting(50, "0;-500;300;6000;4500");
    ComBas::writeSetting(2, "1");
    ComBas::writeSetting(51, "   ");
    frmZorv& w = load();
    EXPECT_DOUBLE_EQ(w.placementTwips().left(), 0);
    EXPECT_NEAR(w.placementTwips().top(), 300, 15);
    EXPECT_NEAR(w.placementTwips().width(), 6000, 15);
    EXPECT_EQ(w.statBar()->panelText("WiMa"), "DEG");
    EXPECT_DOUBLE_EQ(w.evalState().angleFactor, 3.14159265358979 / 180);
    EXPECT_EQ(ComBas::numberDisplay().numberFormat, "0.########");
    main.reset();

    ComBas::writeSetting(50, "2;100;100;6000;4500");
    ComBas::writeSetting(2, "2");
    frmZorv& maximized = load();
    EXPECT_TRUE(maximized.isMaximized());
    EXPECT_EQ(maximized.statBar()->panelText("WiMa"), "RAD");
    EXPECT_DOUBLE_EQ(maximized.evalState().angleFactor, 1);
}

// A font of 10^9 points in the settings: the least window still fits the screen, also when the
// stored placement asks for more, and the size it saves fits too.
TEST_F(StartupTest, AHugeFontKeepsTheWindowOnTheScreen)
{
    ComBas::writeSetting(48, ComBas::fontToSetting({.name = "DejaVu Sans", .size = 1e9}));
    ComBas::writeSetting(50, "0;100;100;6000;4500");
    frmZorv& w = load();
    w.show();
    QCoreApplication::processEvents();
    const QRect room = w.screen()->availableGeometry();
    EXPECT_LE(w.frameGeometry().height(), room.height());
    EXPECT_LE(w.frameGeometry().width(), room.width());
    EXPECT_LE(w.minimumSizeHint().height(), room.height());
    main.reset(); // saves the placement
    const QStringList placement = ComBas::readSetting(50).split(';');
    ASSERT_EQ(placement.size(), 5);
    const double tpp = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_LE(placement[4].toDouble() / tpp, room.height() + 1) << placement.join(';').toStdString();
}

// A program ended while minimized starts normal at its place, its keypad shown beside it: never
// minimized with the keypad alone on the screen.
TEST_F(StartupTest, EndedMinimizedItStartsNormalWithItsKeypad)
{
    ComBas::writeSetting(50, "1;600;300;6000;4500");
    QStringList views(21, "0");
    views[0] = "-1";
    ComBas::writeSetting(53, views.join(ComBas::fieldSep));
    frmZorv& w = load();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_NEAR(w.placementTwips().left(), 600, 15);
    EXPECT_NEAR(w.placementTwips().top(), 300, 15);
    ASSERT_NE(w.keypad(), nullptr);
    EXPECT_TRUE(w.keypad()->isVisible());
    EXPECT_FALSE(w.keypad()->isMinimized());
}

TEST_F(StartupTest, ChoosesTheStandardColourTable)
{
    EvalState state;
    qint32 count = 2;
    modPlot::chooseColorTable(state, "copper", count, "0:1", nullptr);
    load();
    const modPlot::ColorTableState& colors = modPlot::colorTables();
    EXPECT_EQ(colors.table.name, "Standard");
    EXPECT_TRUE(colors.rangeAuto);
    EXPECT_EQ(colors.count, 1000);
    EXPECT_EQ(colors.gradientLast, 995);
}

TEST_F(StartupTest, ANewUpdateAssistantReplacesTheOldOneAtStart)
{
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const QString current = home() + "/lx_update";
    const QString fresh = home() + "/lx_update1";
    writeFile(current, "old");
    load();
    EXPECT_EQ(contents(current), "old"); // nothing to swap
    main.reset();

    writeFile(fresh, "new");
    load();
    EXPECT_EQ(contents(current), "new");
    EXPECT_FALSE(QFileInfo::exists(fresh));
    main.reset();

    QFile::remove(current);
    writeFile(fresh, "newer");
    load();
    EXPECT_EQ(contents(current), "newer");
}

} // namespace

namespace {

using WelcomeSheet = MainWindowTest;

// The first start shows the welcome sheet in the language of the interface, and every line of it
// runs as shown: Enter on a formula line writes the result that stands below it.
TEST_F(WelcomeSheet, SpeaksTheInterfacesLanguageAndRunsAsShown)
{
    const QString firstRun = QStringLiteral(FIRSTRUN_DIR);
    struct Case {
        const char* lang;
        const char* welcome;
        const char* other;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "' Willkommen", "Welcome"},
                          Case{"en_US.UTF-8", "' Welcome", "Willkommen"}}) {
        SCOPED_TRACE(c.lang);
        qputenv("LANG", c.lang);
        ComBas::writeSetting(8, QString());
        QFile::remove(home() + "/ZORV_TXT.TMP");
        ASSERT_TRUE(QFile::copy(firstRun + "/ZORV_TXT.TMP", home() + "/ZORV_TXT.TMP"));
        for (const char* name : {"ZORV_default.TMP", "ZORV_default_en.TMP"}) {
            QFile::remove(home() + "/files/" + name);
            ASSERT_TRUE(QFile::copy(firstRun + '/' + name, home() + "/files/" + name));
        }
        frmZorv& w = load();
        const QString sheet = w.txtF()->toPlainText();
        EXPECT_TRUE(sheet.startsWith(QLatin1String(c.welcome))) << sheet.toStdString();
        EXPECT_FALSE(sheet.contains(QLatin1String(c.other)));

        const QStringList lines = sheet.split(u'\n');
        int formulas = 0;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].isEmpty() || lines[i].startsWith(u' ') || lines[i].startsWith(u'\''))
                continue;
            SCOPED_TRACE(lines[i].toStdString());
            ++formulas;
            questions.clear();
            w.txtF()->setPlainText(sheet);
            QTextCursor caret(w.txtF()->document()->findBlockByNumber(i));
            w.txtF()->setTextCursor(caret);
            w.taskCom(frmZorv::taskEvaluateLine);
            EXPECT_TRUE(questions.empty());
            const QStringList after = w.txtF()->toPlainText().split(u'\n');
            ASSERT_GT(after.size(), i + 2);
            EXPECT_EQ(after[i + 1], lines[i + 1]); // the new result, above the one shown
        }
        EXPECT_EQ(formulas, 7);
        main.reset();
    }
}

// A language chosen with the toolbar's flag is written at once, not only at a normal end.
TEST_F(WelcomeSheet, AChosenLanguageIsWrittenAtOnce)
{
    frmZorv& w = load();
    ComBas::writeSetting(8, QStringLiteral("D"));
    w.pkSP_Click(2);
    EXPECT_EQ(ComBas::readSetting(8), "E");
    w.pkSP_Click(1);
    EXPECT_EQ(ComBas::readSetting(8), "D");
}

} // namespace
