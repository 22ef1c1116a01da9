#include "mainwindow/datahost.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "platform/core/atomicwrite.h"
#include "platform/ui/spreadsheetview.h"
#include "worksheet/worksheeteditor.h"

#include <QDir>
#include <QTest>

namespace {

using DataHostTest = MainWindowTest;

// A spreadsheet application that is there; the disk fills to spaceLeft when it is asked for.
class RecordingSpreadsheet : public SpreadsheetOpener {
public:
    bool available() override
    {
        atomicwrite::setSpaceLeftForTests(spaceLeft);
        return true;
    }
    bool open(const QString& path) override
    {
        opened.append(path);
        return true;
    }
    qint64 spaceLeft = -1;
    QStringList opened;
};

void enterLine(frmZorv& w, const QString& line)
{
    w.activateWindow();
    w.txtF()->setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, w.txtF());
    w.txtF()->clear();
    QTest::keyClicks(focus, line);
    QTest::keyClick(focus, Qt::Key_Return);
}

TEST_F(DataHostTest, TheSpreadsheetFileIsWrittenWholeOrTheFailureNamesIt)
{
    frmZorv& w = load();
    w.show();
    RecordingSpreadsheet sheet;
    static_cast<MainDataHost*>(w.evalState().dataHost)->setOpener(&sheet);
    enterLine(w, u"A := matrix(1:2; 3:4)"_qs);

    for (const qint64 space : {0, 5}) { // the file is 8 bytes
        questions.clear();
        sheet.spaceLeft = space;
        enterLine(w, u"edit(A; 1)"_qs);
        atomicwrite::setSpaceLeftForTests(-1);
        EXPECT_TRUE(sheet.opened.isEmpty());
        ASSERT_FALSE(questions.empty());
        const QString text = questions.back().text;
        EXPECT_TRUE(text.contains(u"konnte nicht geschrieben werden"_qs)) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir(programfolder::tempPath()).filePath(u"matrix"_qs)))
            << text.toStdString();
    }

    questions.clear();
    sheet.spaceLeft = -1;
    enterLine(w, u"edit(A; 1)"_qs);
    ASSERT_EQ(sheet.opened.size(), 1);
    QFile csv(sheet.opened[0]);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), spreadsheet::csvOf(u" 1\t 2\r\n 3\t 4"_qs, u'.'));
    EXPECT_TRUE(questions.empty());
}

} // namespace
