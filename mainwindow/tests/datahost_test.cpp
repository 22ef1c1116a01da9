#include "mainwindow/datahost.h"
#include "toolwindows/editor.h"
#include "services/ui/msgdialog.h"
#include <QTextEdit>
#include <QPushButton>
#include "mainwindow/tests/mainwindowfixture.h"
#include "platform/core/atomicwrite.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/spreadsheetview.h"
#include "services/numberformat.h"
#include "worksheet/worksheeteditor.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <charconv>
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
    EXPECT_EQ(csv.readAll(), QByteArray("1,2\n3,4\n"));
    EXPECT_TRUE(questions.empty());
}

// A file of one line of 10 MB, loaded with a separator it does not hold: the message box (the
// real one) appears at once, quotes the line short and fits the screen.
TEST_F(DataHostTest, AHugeLineUnderTheWrongSeparatorGivesAShortMessageAtOnce)
{
    frmZorv& w = load();
    w.show();
    const QString f = QDir(home()).filePath(u"wide.tsv"_qs);
    QByteArray line;
    line.reserve(10'500'000);
    for (int j = 0; line.size() < 10'000'000; ++j)
        line += QByteArray::number(j * 0.125) + '\t';
    line += "1\n";
    writeFile(f, line);

    modal::ScopedHook realBox([](const modal::Question&) { return std::optional<int>(); });
    QString shownText;
    QRect shownAt;
    QRect screen;
    bool shown = false;
    QTimer look; // the box appears inside the evaluation: its button is clicked when it is up
    int boxes = 0;
    QPointer<frmAbf> last;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<frmAbf*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != last)
            ++boxes;
        last = box;
        if (boxes == 1) {
            shown = true;
            shownText = box->messageBox()->toPlainText();
            shownAt = box->frameGeometry();
            screen = box->screen()->availableGeometry();
        }
        // A click, as a key pressed the moment the box appears belongs to the worksheet.
        QTest::mouseClick(box->button(0), Qt::LeftButton);
    });
    w.activateWindow();
    w.txtF()->setFocus();
    QTest::keyClicks(w.txtF(), u"W := load("_qs + f + u"; all; 0; point; comma)"_qs);
    look.start(5);
    QTest::keyClick(w.txtF(), Qt::Key_Return);
    look.stop();
    EXPECT_EQ(boxes, 1);
    ASSERT_TRUE(shown) << "no message box";
    // The box comes at once because its text is short, whatever the line holds.
    EXPECT_TRUE(screen.contains(shownAt)) << shownAt.height() << " " << screen.height();
    // With the call that loads the file's first lines, still a box on the screen.
    EXPECT_LT(shownText.size(), 900) << shownText.left(1000).toStdString();
    EXPECT_TRUE(shownText.contains(u"\u2026"_qs)) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QStringLiteral("(%1 Zeichen)").arg(line.size() - 1)))
        << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(u"kein Trennzeichen comma, sie enthält: tab"_qs))
        << shownText.toStdString();
}

// The spreadsheet gets every digit of the matrix, not the display's, in the sheet's decimal
// sign: "," between the cells under the decimal point, ";" under the decimal comma, as a
// spreadsheet of that language opens the file.
TEST_F(DataHostTest, TheSpreadsheetFileHoldsTheExactDigits)
{
    frmZorv& w = load();
    w.show();
    RecordingSpreadsheet sheet;
    static_cast<MainDataHost*>(w.evalState().dataHost)->setOpener(&sheet);
    enterLine(w, u"U := matrix(1,2345678901234567E-11:-0,1; 2/3:1E300)"_qs);
    const int decimalMode = ComBas::numberDisplay().decimalMode;
    const double expected[] = {1.2345678901234567E-11, -0.1, 2.0 / 3.0, 1E300};
    for (const bool comma : {false, true}) {
        ComBas::numberDisplay().decimalMode = comma ? 1 : 0;
        enterLine(w, u"edit(U; 1)"_qs);
        ASSERT_EQ(sheet.opened.size(), comma ? 2 : 1);
        QFile csv(sheet.opened.back());
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        ASSERT_GE(rows.size(), 2);
        int k = 0;
        for (int r = 0; r < 2; ++r) {
            for (QByteArray cell : rows[r].split(comma ? ';' : ',')) {
                ASSERT_LT(k, 4);
                EXPECT_FALSE(cell.contains(comma ? '.' : ',')) << cell.toStdString();
                cell.replace(',', '.');
                double read = 0;
                const auto [end, ec] =
                    std::from_chars(cell.constData(), cell.constData() + cell.size(), read);
                EXPECT_TRUE(ec == std::errc() && end == cell.constData() + cell.size())
                    << cell.toStdString();
                EXPECT_EQ(read, expected[k]) << cell.toStdString();
                ++k;
            }
        }
        EXPECT_EQ(k, 4);
    }

    // A complex matrix: each cell as a formula that load() reads back.
    enterLine(w, u"V := matrix(1+2i:-3; 0,5-1E-7i:0)"_qs);
    enterLine(w, u"edit(V; 1)"_qs);
    ASSERT_EQ(sheet.opened.size(), 3);
    QFile complexCsv(sheet.opened.back());
    ASSERT_TRUE(complexCsv.open(QIODevice::ReadOnly));
    EXPECT_EQ(complexCsv.readAll(),
              QByteArray("1 + i\xC2\xB7" "2;-3 + i\xC2\xB7" "0\n0,5 - i\xC2\xB7" "1e-07;0 + i\xC2\xB7" "0\n"));
    ComBas::numberDisplay().decimalMode = decimalMode;
    enterLine(w, u"edit(V; 1)"_qs);
    ASSERT_EQ(sheet.opened.size(), 4);
    QFile pointCsv(sheet.opened.back());
    ASSERT_TRUE(pointCsv.open(QIODevice::ReadOnly));
    EXPECT_EQ(pointCsv.readAll(),
              QByteArray("1 + i\xC2\xB7" "2,-3 + i\xC2\xB7" "0\n0.5 - i\xC2\xB7" "1e-07,0 + i\xC2\xB7" "0\n"));
}

// A clock that moves on by a millisecond at every reading: the Escape poll of a long run lets
// the events through after a known number of polls, however fast the run is.
class SteppingClock : public keystate::Clock {
public:
    qint64 nowMs() const override { return ++now_; }

private:
    mutable qint64 now_ = 0;
};

// The program's own Escape poller, as program::run installs it, over a SteppingClock; both are
// installed for the life of the object.
struct SteppedEscapePoller {
    SteppedEscapePoller()
    {
        keystate::setEscapePoller(&escape);
        keystate::setClock(&clock);
    }
    ~SteppedEscapePoller()
    {
        keystate::setClock(nullptr);
        keystate::setEscapePoller(nullptr);
    }
    EventEscapePoller escape;
    SteppingClock clock;
};

// Enters line with Escape typed while its run lets events through: it ends with "Berechnung
// unterbrochen" and nothing else is asked.
void expectEscapeStops(std::vector<modal::Question>& questions, frmZorv& w, const QString& line)
{
    questions.clear();
    w.txtF()->clear();
    QTest::keyClicks(w.txtF(), line);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    QTest::keyClick(w.txtF(), Qt::Key_Return);
    EXPECT_FALSE(EvaluationGuard::busy());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3956)))
        << questions[0].text.toStdString();
}

// Escape typed while a large matrix is made, reversed or transposed: the evaluation ends with
// "Berechnung unterbrochen" and no matrix B is kept.
TEST_F(DataHostTest, EscapeStopsTheMakingOfALargeMatrix)
{
    const SteppedEscapePoller escape;
    frmZorv& w = load();
    w.show();
    enterLine(w, u"A := matrix(rand; 700)"_qs);
    ASSERT_TRUE(w.evalState().matrices.isDataName(u"A"_qs));

    for (const QString& line : {u"B := matrix(rand; 700)"_qs, u"B := lspace(0; 1; 500000)"_qs,
                                u"B := transpose(A)"_qs, u"B := flip(A)"_qs}) {
        SCOPED_TRACE(line.toStdString());
        expectEscapeStops(questions, w, line);
        EXPECT_FALSE(w.evalState().matrices.isDataName(u"B"_qs));
    }
}

// Escape typed while save() writes a large matrix into a file or onto the clipboard, or while
// edit() makes its text for the spreadsheet or the text editor: the evaluation ends with
// "Berechnung unterbrochen", the file holds what it held, the clipboard, the spreadsheet and the
// editor get nothing.
TEST_F(DataHostTest, EscapeStopsTheTextOfALargeMatrix)
{
    const SteppedEscapePoller escape;
    frmZorv& w = load();
    w.show();
    RecordingSpreadsheet sheet;
    static_cast<MainDataHost*>(w.evalState().dataHost)->setOpener(&sheet);
    enterLine(w, u"A := matrix(rand; 400)"_qs);
    const QString file = QDir(home()).filePath(u"saved.txt"_qs);
    writeFile(file, "before");
    QGuiApplication::clipboard()->setText(u"before"_qs);

    for (const QString& line : {u"save(A; "_qs + file + u")"_qs, u"save(A; #)"_qs,
                                u"edit(A; 1)"_qs, u"edit(A)"_qs}) {
        SCOPED_TRACE(line.toStdString());
        expectEscapeStops(questions, w, line);
    }
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "before");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_qs);
    EXPECT_TRUE(sheet.opened.isEmpty());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && qobject_cast<frmEditor*>(window))
            << window->windowTitle().toStdString();
}

} // namespace
