/*
 * Checks the plain-text reports that frmTip builds: the list of matrices in the workspace, the
 * system information and the usage report. Each test makes its own input and compares the text,
 * tabs and line breaks included, so a changed layout fails here. The system facts are read below a
 * root folder passed in, which lets a temporary tree take the place of the machine's own /proc and
 * /etc. The facts read there then go through the formatter, while the usage report gets its system
 * text ready-made.
 */
#include "internet/reports.h"

#include "matrixstore/matrixstore.h"
#include "services/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The values stay default-constructed because the expected texts depend only on the name and the
// dimensions.
MatrixField matrix(const QString& name, int rows, int columns)
{
    MatrixField f;
    f.name = name;
    f.columns.resize(columns);
    for (FieldColumn& c : f.columns)
        c.values.resize(rows);
    return f;
}

TEST(Reports, WorkspaceListsNamedMatricesOnOneLine)
{
    // The name column is 28 characters wide: "A" and 27 blanks, or 25 characters and 3 blanks.
    const QString blanks27(27, u' ');
    EXPECT_EQ(frmTip::workspaceText({matrix("A", 2, 3), MatrixField{}, matrix("B", 1, 1)}),
              "A" + blanks27 + "2x3" + "B" + blanks27 + "1x1");
    EXPECT_EQ(frmTip::workspaceText({}), "N/A");
    EXPECT_EQ(frmTip::workspaceText({matrix(" ", 1, 1)}), "N/A");
    // A name of 26 characters is cut to 22 plus "...", which makes 25 again; 25 is the longest
    // name kept whole.
    EXPECT_EQ(frmTip::workspaceText({matrix(QString(26, u'n'), 1, 2)}),
              QString(22, u'n') + "...   1x2");
    EXPECT_EQ(frmTip::workspaceText({matrix(QString(25, u'n'), 1, 2)}),
              QString(25, u'n') + "   1x2");
}

TEST(Reports, SystemFactsComeFromTheLinuxSourcesAndMissingOnesSaySo)
{
    QTemporaryDir root;
    // The lambda must return void for ASSERT_TRUE to compile, and a failure leaves only the
    // lambda, not the test. The file is flushed and closed when it goes out of scope, before the
    // facts are read.
    const auto write = [&](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(root.filePath(path)).path());
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU 3000\ncpu MHz\t\t: 2394.456\n");
    write("proc/meminfo", "MemTotal:       16318480 kB\nSwapTotal:       2097148 kB\n");
    write("etc/os-release", "NAME=\"Test\"\nPRETTY_NAME=\"Test Linux 1.0\"\n");
    write("proc/sys/kernel/osrelease", "6.1.0-test\n");
    const frmTip::SystemFacts facts = frmTip::readSystemFacts(root.path());
    EXPECT_EQ(facts.processor, "Test CPU 3000");
    EXPECT_EQ(facts.clockMhz, "2394");
    EXPECT_EQ(facts.memoryKb, "16318480");
    EXPECT_EQ(facts.swapKb, "2097148");
    EXPECT_EQ(facts.osName, "Test Linux 1.0");
    EXPECT_EQ(facts.osVersion, "6.1.0-test");

    const QString text = frmTip::systemInfoText(facts);
    EXPECT_TRUE(text.startsWith("\r\nSYSTEM-INFORMATION\r\nProcessor:\tTest CPU 3000 @ 2394 MHz\r\n"
                                "Memory: \tPhys.: \t16318480 kB\r\n\t\tVirt.:\t2097148 kB\r\n"
                                "Operation System: \tTest Linux 1.0\r\nVersion: \t\t6.1.0-test\r\n"));
    EXPECT_TRUE(text.endsWith("\r\nDirectX Version: \tN/A"));

    // Empty facts give a bare N/A, without the "@ ... MHz" part.
    const QString bare = frmTip::systemInfoText({});
    EXPECT_TRUE(bare.contains("Processor:\tN/A\r\n"));
    EXPECT_TRUE(bare.contains("\r\n\r\nVideo-Controller:\r\nN/A\r\n"));
}

TEST(Reports, UsageReportAddsThisRunToTheStoredStatistics)
{
    // Empty statistics fields count as zero, so the starts become 0 + 1 and the evaluations 0 + 3.
    // Text sizes are two bytes a character: 5 and 40 give 10/80.
    frmTip::UsageFacts facts{.product = "Zorvan Pro", .title = "Zorvan Pro BETA",
                             .version = "2.04.013", .now = "now",
                             .statistics = QStringList{"255", "", "", "", "14.12.2026"}.join(ComBas::fieldSep),
                             .secondsThisRun = 12, .evaluationsThisRun = 3,
                             .plainTextChars = 5, .richTextChars = 40, .undoBytes = 99,
                             .workspace = {}, .systemInfo = "\r\nSYSTEM-INFORMATION"};
    const QString first = frmTip::usageReport(facts);
    EXPECT_TRUE(first.startsWith("Zorvan Pro - BENCHMARK\r\n==========================\r\n\r\n"
                                 "Version: \tZorvan Pro BETA 2.04.013\r\nDate:    \tnow\r\n\r\n"
                                 "Installation date: \t14.12.2026\r\nNumber of starts: \t1\r\n"
                                 "Total running time: \t12 sec\r\nNumber of evaluations: \t3\r\n"
                                 "Zorvan text size: \t10/80 Bytes\r\n\r\n"
                                 "Redo & undo stack size: \t99 Bytes\r\n\r\nWORK SPACE:\r\nN/A\r\n\r\n"
                                 "\r\nSYSTEM-INFORMATION\r\n\r\n"));
    // Only the statistics change: 4 + 1 starts and 7 + 3 evaluations. The malformed third field
    // and the absent fifth must not disturb these two.
    facts.statistics = QStringList{"255", "4", "100.5x", "7"}.join(ComBas::fieldSep);
    const QString later = frmTip::usageReport(facts);
    EXPECT_TRUE(later.contains("Number of starts: \t5\r\n"));
    EXPECT_TRUE(later.contains("Number of evaluations: \t10\r\n"));
}

} // namespace
