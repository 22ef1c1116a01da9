/*
 * Runs the choice, seeding and lookup of the program's folder against temporary directories that
 * vanish with each test. Most tests lay out a small tree with writeFile, call one function of
 * programfolder::detail and compare the outcome through readFile. The last test goes through the
 * public functions instead, which depend on an environment variable and a path override shared by
 * the whole process, so it has to put both back before it ends.
 */
#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from this helper alone: a file that cannot be opened is recorded as a fatal
// failure, but the calling test still runs on. The parent folders are made first because
// QFile::open does not create them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as empty, so comparing with a non-empty text also proves that the file
// exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProgramFolder, ChoosesHomeThenExecutableThenUserFolder)
{
    using programfolder::detail::resolve;
    QTemporaryDir exe, data;
    EXPECT_EQ(resolve("/some/home/", exe.path(), data.path()), "/some/home");
    EXPECT_EQ(resolve("", exe.path(), data.path()), exe.path());
    const QString user = data.path() + "/Zorvan";
    // Neither a home nor an existing executable folder is given, so the user folder is taken. It
    // did not exist before this call; resolve itself creates it.
    EXPECT_EQ(resolve("", exe.path() + "/missing", user), user);
    EXPECT_TRUE(QFileInfo(user).isDir());
}

TEST(ProgramFolder, SeedingCopiesOnlyMissingFiles)
{
    QTemporaryDir from, to;
    writeFile(from.path() + "/C_DefTxt.fil", "installed");
    writeFile(from.path() + "/sub/gVars.fil", "constants");
    writeFile(to.path() + "/C_DefTxt.fil", "user's own");
    // QFile::copy carries the permissions over, so a read-only installed file would give the user
    // a copy that cannot be changed. Seeding has to add the owner's write permission.
    QFile::setPermissions(from.path() + "/sub/gVars.fil", QFile::ReadOwner);
    EXPECT_TRUE(programfolder::detail::seedMissing(from.path(), to.path()));
    EXPECT_EQ(readFile(to.path() + "/C_DefTxt.fil"), "user's own");
    EXPECT_EQ(readFile(to.path() + "/sub/gVars.fil"), "constants");
    EXPECT_TRUE(QFile::permissions(to.path() + "/sub/gVars.fil") & QFile::WriteOwner);
    // A source folder that does not exist counts as success with nothing to copy.
    EXPECT_TRUE(programfolder::detail::seedMissing(from.path() + "/none", to.path()));
}

// An empty or missing program folder, or one without files/, gets the installed files and the
// first-start autosave; a folder with files/, or an installation without settings, changes
// nothing.
TEST(ProgramFolder, AnEmptyFolderIsFilledFromTheInstallation)
{
    using programfolder::detail::fillEmpty;
    QTemporaryDir install, homes;
    writeFile(install.path() + "/files/C_DefTxt.fil", "settings");
    writeFile(install.path() + "/files/ZORV_default.TMP", "example");
    writeFile(install.path() + "/ZORV_TXT.TMP", "$%$FIRST_START$%$");
    writeFile(install.path() + "/Zorvan", "program");
    const QString empty = homes.path() + "/empty", missing = homes.path() + "/a/b";
    QDir().mkpath(empty);
    for (const QString& home : {empty, missing}) {
        EXPECT_TRUE(fillEmpty(home, install.path())) << home.toStdString();
        EXPECT_EQ(readFile(home + "/files/C_DefTxt.fil"), "settings");
        EXPECT_EQ(readFile(home + "/files/ZORV_default.TMP"), "example");
        EXPECT_EQ(readFile(home + "/ZORV_TXT.TMP"), "$%$FIRST_START$%$");
        EXPECT_FALSE(QFile::exists(home + "/Zorvan"));
    }
    // A folder in use keeps what it holds; one without files/ gets them, its worksheet kept.
    const QString used = homes.path() + "/used";
    // One file below files/ is enough to mark the folder as in use. Unlike seedMissing, fillEmpty
    // then does not add even the files that are missing.
    writeFile(used + "/files/gVars.fil", "constants");
    EXPECT_FALSE(fillEmpty(used, install.path()));
    EXPECT_FALSE(QFile::exists(used + "/files/C_DefTxt.fil"));
    EXPECT_FALSE(QFile::exists(used + "/ZORV_TXT.TMP"));
    const QString unfiled = homes.path() + "/unfiled";
    writeFile(unfiled + "/ZORV_TXT.TMP", "1+1");
    writeFile(unfiled + "/Zorvan.lock", "");
    EXPECT_TRUE(fillEmpty(unfiled, install.path()));
    EXPECT_EQ(readFile(unfiled + "/files/C_DefTxt.fil"), "settings");
    EXPECT_EQ(readFile(unfiled + "/ZORV_TXT.TMP"), "1+1");
    // Without installed settings the call must not leave an empty home folder behind.
    EXPECT_FALSE(fillEmpty(homes.path() + "/other", homes.path() + "/noinstall"));
    EXPECT_FALSE(QFile::exists(homes.path() + "/other"));
    EXPECT_FALSE(fillEmpty(install.path(), install.path()));
}

TEST(ProgramFolder, PathsBelowTheFolder)
{
    // An unset variable reads as a null array, which lets the end of the test tell "remove it
    // again" from "set the old value".
    const QByteArray savedHome = qgetenv("ZORVAN_HOME");
    qputenv("ZORVAN_HOME", "/tmp/zv-home");
    EXPECT_EQ(programfolder::path(), "/tmp/zv-home");
    programfolder::setPathForTests("/tmp/zv-test/");
    EXPECT_EQ(programfolder::path(), "/tmp/zv-test");
    EXPECT_EQ(programfolder::filesPath(), "/tmp/zv-test/files");
    EXPECT_EQ(programfolder::tempPath(), "/tmp/zv-test/Temporary");
    // An empty path lifts the override, and the environment variable counts again.
    programfolder::setPathForTests({});
    EXPECT_EQ(programfolder::path(), "/tmp/zv-home");
    if (savedHome.isNull())
        qunsetenv("ZORVAN_HOME");
    else
        qputenv("ZORVAN_HOME", savedHome);

    EXPECT_EQ(programfolder::nativePath(u"files\\gVars.fil"), "files/gVars.fil");
    EXPECT_EQ(programfolder::nativePath(u"ZORV_TXT.TMP"), "ZORV_TXT.TMP");
}
