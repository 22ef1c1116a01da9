#include "services/settingsfile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the tool on path (and pairs of files to install); its exit code.
int runTool(const QString& path, const QStringList& installs = {})
{
    QProcess tool;
    tool.start(QStringLiteral(MKSETTINGS_PATH), QStringList{path} + installs);
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitCode();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MkSettings, WritesTheInstalledFileOnlyWhenAbsent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/bin/files/C_DefTxt.fil";

    ASSERT_EQ(runTool(path), 0);
    const QByteArray installed = readAll(path);
    EXPECT_EQ(installed.left(10), QByteArray::fromHex("01006500000000000000"));
    EXPECT_EQ(installed, ComBas::encodeSettings(ComBas::defaultSettingsRecord()));

    // A user's settings stay as they are.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("user");
    }
    ASSERT_EQ(runTool(path), 0);
    EXPECT_EQ(readAll(path), installed + "user");
}

TEST(MkSettings, InstallsTheFirstStartFilesOnlyWithAFreshSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.path() + "/bin";
    const QString autosave = bin + "/ZORV_TXT.TMP";
    const QString example = bin + "/files/ZORV_default.TMP";
    const QString firstRun = QStringLiteral(FIRSTRUN_DIR);
    const QStringList installs{firstRun + "/ZORV_TXT.TMP", autosave, firstRun + "/ZORV_default.TMP",
                               example};

    ASSERT_EQ(runTool(bin + "/files/C_DefTxt.fil", installs), 0);
    EXPECT_EQ(readAll(autosave), readAll(firstRun + "/ZORV_TXT.TMP"));
    EXPECT_EQ(readAll(example), readAll(firstRun + "/ZORV_default.TMP"));
    EXPECT_TRUE(readAll(autosave).contains("$%$FIRST_START$%$"));

    // A user who deleted the autosave keeps the settings and gets no first start again.
    ASSERT_TRUE(QFile::remove(autosave));
    ASSERT_EQ(runTool(bin + "/files/C_DefTxt.fil", installs), 0);
    EXPECT_FALSE(QFile::exists(autosave));

    // A missing source is an error, and no settings file is written then.
    const QString other = dir.path() + "/other/files/C_DefTxt.fil";
    EXPECT_EQ(runTool(other, {dir.path() + "/missing", dir.path() + "/other/x"}), 1);
    EXPECT_FALSE(QFile::exists(other));
}

} // namespace
