/*
 * Checks how paths are split, how numbered temporary files are made and what is handed to the
 * desktop when a document or the manual is opened. The fixture points the program folder at a
 * fresh temporary directory and installs a desktop that only records. A test then calls a service
 * and looks at the recorded addresses and boxes, or at the files on disk. Program folder, desktop
 * and language are shared by the whole process, so they are set before each fixture test and put
 * back after it.
 */
#include "services/paths.h"

#include "services/desktop.h"
#include "services/texts.h"

#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <tuple>

#include <gtest/gtest.h>

namespace {

TEST(FileNames, SplitAtTheLastSlash)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // Blanks at the ends are dropped and the folder keeps its slash, so folder plus name gives the
    // trimmed path again: "/home/u/" + "a.txt".
    const Case cases[] = {
        {" /home/u/a.txt ", "a.txt", "/home/u/"},
        {"/home/u/", "", "/home/u/"},
        {"a.txt", "a.txt", ""},
        {"", "", ""},
        {"/a", "a", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComBas::getFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ComBas::getFilePath(c.path), c.folder) << c.path;
    }
}

// Records what the services hand to the desktop.
class RecordingDesktop : public ComBas::Desktop {
public:
    int showBox(const ComBas::SystemBox& box) override
    {
        boxes.push_back(box);
        return ComBas::AnswerOk;
    }
    bool openUrl(const QUrl& url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<ComBas::SystemBox> boxes;
    std::vector<QUrl> urls;
};

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so nothing runs against an invalid
        // folder.
        ASSERT_TRUE(home.isValid());
        programfolder::setPathForTests(home.path());
        ComBas::setDesktop(&desktop);
        ComBas::langOffset = 3000;
    }
    void TearDown() override
    {
        ComBas::langOffset = 0;
        // The desktop is a member of the fixture, so the services must let go of its address
        // before the fixture is destroyed.
        ComBas::setDesktop(nullptr);
        programfolder::setPathForTests(QString());
    }

    QTemporaryDir home;
    RecordingDesktop desktop;
};

TEST_F(ProgramFolderTest, NewTempNameCreatesTheFirstFreeName)
{
    ASSERT_TRUE(QDir(home.path()).mkdir("Temporary"));
    // Numbers 1, 2 and 4 are taken. The first call fills the gap at 3, and because it also creates
    // that file, the next call moves on to 5.
    for (const char* taken : {"tmpF000001.png", "tmpF000002.png", "tmpF000004.png"}) {
        QFile file(home.path() + "/Temporary/" + taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ComBas::newTempName("tmpF", ".png"), "tmpF000003.png");
    EXPECT_TRUE(QFile::exists(home.path() + "/Temporary/tmpF000003.png"));
    EXPECT_EQ(ComBas::newTempName("tmpF", ".png"), "tmpF000005.png");
    // Another prefix and extension count from 1 again.
    EXPECT_EQ(ComBas::newTempName("pic", ""), "pic000001");
}

TEST_F(ProgramFolderTest, NewTempNameFailsWithoutTheFolder)
{
    // The Temporary folder is not created on demand: without it the name comes back empty.
    EXPECT_EQ(ComBas::newTempName("tmpF", ".png"), "");
}

TEST_F(ProgramFolderTest, OpenDocumentHandsFilesAndAddressesToTheDesktop)
{
    // A relative name is resolved against the program folder; an absolute path and a text with a
    // scheme keep their target.
    ComBas::openDocument("files/manual.txt");
    ComBas::openDocument("https://example.org/a?b=c");
    ComBas::openDocument("mailto:someone@example.org");
    ComBas::openDocument("/abs/file.pdf");
    ASSERT_EQ(desktop.urls.size(), 4u);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(home.path() + "/files/manual.txt"));
    EXPECT_EQ(desktop.urls[1], QUrl("https://example.org/a?b=c"));
    EXPECT_EQ(desktop.urls[2].scheme(), "mailto");
    EXPECT_EQ(desktop.urls[3], QUrl::fromLocalFile("/abs/file.pdf"));
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(ProgramFolderTest, HelpOpensTheManualOfTheLanguageOrSaysItIsMissing)
{
    EXPECT_FALSE(ComBas::sendHelpTopic(1, "42"));

    const std::tuple<int, QString, QString> languages[] = {
        {0, "zv_Help.pdf",
         "Die Hilfe ist nicht verfügbar: die Datei zv_Help.pdf fehlt im Programmordner."},
        {3000, "zv_Help_en.pdf",
         "Help is not available: the file zv_Help_en.pdf is missing from the program folder."}};
    // Each language runs twice: first without its manual, which gives a box and no address, then
    // with it.
    for (const auto& [offset, name, missing] : languages) {
        desktop.urls.clear();
        desktop.boxes.clear();
        ComBas::langOffset = offset;
        ComBas::showHelp(42);
        EXPECT_TRUE(desktop.urls.empty());
        ASSERT_EQ(desktop.boxes.size(), 1u);
        EXPECT_EQ(desktop.boxes[0].text, missing);
        EXPECT_EQ(desktop.boxes[0].title, offset ? "Help" : "Hilfe");
        EXPECT_EQ(desktop.boxes[0].buttons, ComBas::SystemBox::Buttons::Ok);
        EXPECT_TRUE(ComBas::helpState().viewerStarted);

        // An empty file will do, as only its address is handed on.
        QFile manual(home.path() + "/" + name);
        ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
        manual.close();
        ComBas::showHelp(42);
        ASSERT_EQ(desktop.urls.size(), 1u);
        EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(home.path() + "/" + name));
        // The boxes were not cleared since the first call, so a count of 1 means the second call
        // showed none.
        EXPECT_EQ(desktop.boxes.size(), 1u);
    }

    // A program folder elsewhere (ZORVAN_HOME) has no manual: the one beside the program serves.
    ComBas::langOffset = 0;
    QTemporaryDir elsewhere;
    // The manual found here is the zv_Help.pdf that the first pass of the loop left in home.
    programfolder::setPathForTests(elsewhere.path());
    programfolder::setInstallPathForTests(home.path());
    desktop.urls.clear();
    desktop.boxes.clear();
    ComBas::showHelp(42);
    // Both paths are put back before the checks: a failing ASSERT leaves the test, and TearDown
    // does not reset the install path.
    programfolder::setInstallPathForTests({});
    programfolder::setPathForTests(home.path());
    ASSERT_EQ(desktop.urls.size(), 1u);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(home.path() + "/zv_Help.pdf"));
    EXPECT_TRUE(desktop.boxes.empty());
}

} // namespace
