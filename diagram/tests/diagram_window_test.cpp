#include "diagram/diagramcanvas.h"
#include "diagram/frmdiag.h"

#include "services/texts.h"
#include "services/ui/elidedlabel.h"
#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class DiagramWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    TestProgramFolder home;
};

void addCurve(DiagramModel& model, double (*f)(double), qint32 colour, const QString& style,
              int type = CurveType::Curve)
{
    std::vector<double> x(201), y(201);
    for (int k = 0; k <= 200; ++k) {
        x[size_t(k)] = -5 + k * 0.05;
        y[size_t(k)] = f(x[size_t(k)]);
    }
    CurveRequest c;
    c.x = x;
    c.y = y;
    c.lastIndex = 200;
    c.lineColor = colour;
    c.lineWidth = 2;
    c.lineStyle = style;
    c.plotType = type;
    c.fillColor = 0xFFC080;
    c.fillOpacity = 0.4;
    c.title = "curve";
    model.addNewPlot(c, "-");
}

// The window shows its model and the range text of the drawing in its status bar; with
// ZV_SCREENSHOT_DIR set the picture is kept there for a look.
TEST_F(DiagramWindow, ShowsItsCurves)
{
    frmDiag window(0);
    window.resize(520, 420);
    DiagramModel& model = window.model();
    model.squareView = false;
    addCurve(model, [](double x) { return std::sin(x) * std::exp(-x / 10); }, 255, "-",
             CurveType::Filled);
    addCurve(model, [](double x) { return std::cos(x) / 2; }, 0xFF0000, "---...");
    model.setLabel(int(DiagramLabel::Title), "Damped waves");
    model.setLabel(int(DiagramLabel::X), "x");
    model.setLabel(int(DiagramLabel::Y), "y");
    window.show();
    const QPixmap shot = window.grab();
    const auto* hint = window.statusBar()->findChild<QLabel*>("hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().startsWith("Diag.: x=-5..5; y=")) << hint->text().toStdString();
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath("diagram.png"));
}

// In a narrow window the range text ends in "…" where it runs out of room, not in the middle
// of a word, and its tooltip holds the whole text; a wide window shows it whole.
TEST_F(DiagramWindow, ANarrowWindowShortensTheRangeTextAndTellsItWhole)
{
    frmDiag window(0);
    window.model().squareView = false;
    addCurve(window.model(), [](double x) { return 1000.123 * x; }, 255, "-");
    window.show();
    auto* hint = window.statusBar()->findChild<ElidedLabel*>("hint");
    ASSERT_NE(hint, nullptr);
    for (const int width : {window.minimumWidth(), 900}) {
        window.resize(width, 300);
        QCoreApplication::processEvents();
        const QString whole = hint->text();
        ASSERT_TRUE(whole.startsWith("Diag.: x=-5..5; y=")) << whole.toStdString();
        EXPECT_EQ(hint->toolTip(), whole);
        const QString shown = hint->shownText();
        EXPECT_LE(hint->fontMetrics().horizontalAdvance(shown), hint->contentsRect().width());
        if (width == 900) {
            EXPECT_EQ(shown, whole);
        } else {
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        }
        EXPECT_LE(window.width(), std::max(width, window.minimumWidth())); // not widened by it
    }
}

// A range note comes first and whole: the pointer readout over the diagram gives way to it, and
// a note longer than the whole bar leaves the readout its room and ends in "…".
TEST_F(DiagramWindow, TheRangeNoteStaysWholeBesideThePointerReadout)
{
    frmDiag window(0);
    DiagramModel& model = window.model();
    model.squareView = false;
    model.setLimits(DiagramAxis::Y, 0, 10); // kept for the curve below, which it cuts
    addCurve(model, [](double x) { return std::sin(x); }, 255, "-");
    window.show();
    auto* hint = window.statusBar()->findChild<ElidedLabel*>("hint");
    auto* pos = window.statusBar()->findChild<ElidedLabel*>("pos");
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(pos, nullptr);
    const QString note = ComBas::resText(3850, QStringLiteral("1"));
    // Room for the note, and less than the readout needs beside it; then room for all.
    const int tight = hint->fontMetrics().horizontalAdvance(note) + 70;
    for (const int width : {std::max(tight, window.minimumWidth()), 900}) {
        window.resize(width, 360);
        QCoreApplication::processEvents();
        ASSERT_TRUE(hint->text().startsWith(note)) << hint->text().toStdString();
        QTest::mouseMove(window.canvas(), window.canvas()->rect().center());
        QCoreApplication::processEvents();
        ASSERT_FALSE(pos->text().isEmpty());
        EXPECT_TRUE(hint->shownText().startsWith(note)) << hint->shownText().toStdString();
        EXPECT_EQ(hint->toolTip(), hint->text());
    }
    window.resize(window.minimumWidth(), 360);
    QCoreApplication::processEvents();
    QTest::mouseMove(window.canvas(), window.canvas()->rect().center() + QPoint(1, 1));
    QCoreApplication::processEvents();
    ASSERT_GT(hint->fontMetrics().horizontalAdvance(note), window.statusBar()->width());
    EXPECT_EQ(pos->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(pos->shownText().isEmpty());
}

} // namespace
