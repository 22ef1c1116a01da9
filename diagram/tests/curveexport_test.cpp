/*
 * Checks how a curve becomes tab-separated text and how that text reaches the clipboard or a file.
 * The fixture holds a three-point curve, collects the hint texts and answers modal questions
 * through a hook, so no dialog waits for a user. Setting 23 carries the file path that the save
 * dialog proposes, so a test writes it before calling saveToFile. A separate test covers the grid
 * form used for colour maps.
 */
#include "diagram/curveexport.h"

#include "diagram/model/diagrammodel.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/settings.h"
#include "services/texts.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/testprogramfolder.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class CurveExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Numbers are written with the decimal sign of the current locale, so the expected texts
        // need a fixed one.
        rt::setLocale(QLocale::c());
        CurveRequest c;
        const double x[] = {0, 0.5, 1}, y[] = {0, 1, 4};
        c.x = x;
        c.y = y;
        // This is the highest index, not the count: 2 for three points.
        c.lastIndex = 2;
        model.addNewPlot(c, u"-"_qs);
    }
    void TearDown() override
    {
        // Locale and language offset are global and would otherwise carry over into the next test.
        rt::setLocale(QLocale::c());
        ComBas::langOffset = 0;
    }

    QByteArray fileBytes(const QString& name)
    {
        QFile f(home.filePath(name));
        // The word "missing" keeps an unreadable file apart from an empty one when a comparison
        // fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }

    TestProgramFolder home;
    DiagramModel model{0};
    QStringList hints;
    curveexport::HintPanel hint = [this](const QString& t) { hints.append(t); };
    // Answer 0 accepts a question, so the save dialog takes the path it proposes.
    modal::ScopedHook answers{[this](const modal::Question& q) {
        asked.append(q.kind);
        return std::optional<int>(0);
    }};
    QStringList asked;
    QStringList messages;
};

TEST_F(CurveExport, CurveTextClipboardAndFile)
{
    const QString expected = u"x\ty\r\n0\t0\r\n0.5\t1\r\n1\t4"_qs;
    EXPECT_EQ(curveexport::plotDataAsText(model, 0), expected);
    rt::setLocale(QLocale(QLocale::German));
    EXPECT_EQ(curveexport::plotDataAsText(model, 0), u"x\ty\r\n0\t0\r\n0,5\t1\r\n1\t4"_qs);
    rt::setLocale(QLocale::c());
    // Without a curve at the index there is not even a header line, unlike the deleted curve at
    // the end of this test.
    EXPECT_EQ(curveexport::plotDataAsText(model, 5), u""_qs);

    ASSERT_TRUE(curveexport::copyToClipboard(model, 0, hint));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    // The empty second hint clears the panel once the work is done.
    EXPECT_EQ(hints, (QStringList{u"Daten werden in die Zwischenablage kopiert..."_qs, u""_qs}));

    hints.clear();
    const QString file = home.filePath(u"curve.txt"_qs);
    ComBas::writeSetting(23, file);
    ASSERT_TRUE(curveexport::saveToFile(model, 0, hint));
    // The file ends with a line break that the clipboard text does not have.
    EXPECT_EQ(fileBytes(u"curve.txt"_qs), QByteArray("x\ty\r\n0\t0\r\n0.5\t1\r\n1\t4\r\n"));
    EXPECT_EQ(hints, (QStringList{u"Daten werden in die Datei geschrieben..."_qs, u""_qs}));
    EXPECT_EQ(ComBas::readSetting(23), file);
    EXPECT_FALSE(asked.contains(u"message"_qs));

    model.plots[0].pointUBound = -1; // deleted
    EXPECT_EQ(curveexport::plotDataAsText(model, 0), u"x\ty"_qs);
}

TEST_F(CurveExport, FailedWriteIsReportedAndEntryKept)
{
    const QString kept = home.filePath(u"kept.txt"_qs);
    ComBas::writeSetting(23, kept);
    modal::ScopedHook saveElsewhere([this](const modal::Question& q) -> std::optional<int> {
        asked.append(q.kind);
        if (q.kind == u"message"_qs)
            messages.append(q.text);
        return 0;
    });
    // The dialog proposes entry 23; a folder cannot be written as a file.
    ComBas::writeSetting(23, home.path());
    EXPECT_FALSE(curveexport::saveToFile(model, 0, hint));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(u"konnten nicht"_qs)) << messages[0].toStdString();
    EXPECT_EQ(ComBas::readSetting(23), home.path()); // not replaced by a failed save
    EXPECT_EQ(hints.last(), u""_qs);

    // Cancel: nothing written, nothing said.
    messages.clear();
    // This hook takes over from the one above while it is in scope; answer 1 cancels the dialog.
    modal::ScopedHook cancel([](const modal::Question&) { return std::optional<int>(1); });
    EXPECT_FALSE(curveexport::saveToFile(model, 0, hint));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CurveExport, FullDiskKeepsTheOldFileAndNamesIt)
{
    const QString file = home.filePath(u"curve.txt"_qs);
    {
        // The inner block closes the file, so the old data is on disk before the save starts.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old data");
    }
    ComBas::writeSetting(23, file);
    qint64 space = 0;
    // The disk fills while the save dialog is open.
    modal::ScopedHook report([&](const modal::Question& q) -> std::optional<int> {
        if (q.kind == u"message"_qs)
            messages.append(q.text);
        else
            atomicwrite::setSpaceLeftForTests(space);
        return 0;
    });
    // The new text needs 22 bytes, so 0 fails at once and 10 would break off in the middle; in
    // both cases the old content must survive.
    for (const qint64 left : {0, 10}) {
        messages.clear();
        space = left;
        EXPECT_FALSE(curveexport::saveToFile(model, 0, hint));
        // Ends the simulated shortage before the next round or test.
        atomicwrite::setSpaceLeftForTests(-1);
        EXPECT_EQ(fileBytes(u"curve.txt"_qs), QByteArray("old data"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(file)) << messages[0].toStdString();
    }
}

TEST(CurveExportText, ColourMapGrid)
{
    DiagramModel model(0);
    PlotData& p = model.plots[0];
    p.curveType = CurveType::ColorMap;
    p.gridLastX = 1;
    p.gridLastY = 2;
    p.xRange[0] = 1;
    p.xStep = 0.5;
    p.yRange[0] = 10;
    p.yStep = 2;
    // With three y values per x, the value for x index 1 and y index 0 is at 1 * 3 + 0 = 3, which
    // is 4. It opens the row of 1 + 1 * 0.5 = 1.5, under the head 10.
    p.xValues = {1, 2, 3, 4, 5, 6}; // x index first
    rt::setLocale(QLocale::c());
    EXPECT_EQ(curveexport::plotDataAsText(model, 0),
              u"x\\y\t10\t12\t14\r\n1\t1\t2\t3\r\n1.5\t4\t5\t6"_qs);
    // Two rows of 1000001 values are claimed but six are held, so the export has to stop at the
    // data; a short text shows that it did.
    p.gridLastY = 1000000; // never beyond the values held
    EXPECT_LT(curveexport::plotDataAsText(model, 0).size(), 100);
}

} // namespace
