#include "services/settingsfile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the tool on path; its exit code.
int runTool(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral(MKSETTINGS_PATH), {path});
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

} // namespace
