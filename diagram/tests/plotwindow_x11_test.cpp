// Plot commands typed into the worksheet and drawn in a real diagram window on an X server: the
// labels are read back from the screen, keys go to the window's focus widget.
#include "diagram/diagramcanvas.h"
#include "diagram/frmdiag.h"
#include "diagram/render/axes.h"
#include "diagram/render/renderer.h"
#include "diagram/tests/diagramwindowfixture.h"

#include "services/ui/elidedlabel.h"
#include "services/ui/rtfplain.h"
#include "tests/driver/evaldriver.h"
#include "tests/support/qstringprinter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// The diagram slot of the worksheet: one real window, shown at 1024 x 768 when a plot needs it.
class WindowSlot final : public DiagramSlots {
public:
    int slotCount() const override { return 1; }
    DiagramModel* diagramAt(int) const override { return window ? &window->model() : nullptr; }
    int currentSlot() const override { return 0; }
    std::unique_ptr<frmDiag> window;

protected:
    void setCurrentSlot(int) override {}
    void createDiagram(int) override
    {
        window = std::make_unique<frmDiag>(0);
        window->load();
        window->model().squareView = false;
        window->model().showCurveLegend = false;
        window->setGeometry(0, 0, 1024, 768);
    }
    void showDiagram(int) override { window->show(); }
};

struct Label {
    bool xAxis = false;
    QString text;
    double pos = 0;
    QRectF box;
};

class PlotWindowX11 : public DiagramWindowTest {
protected:
    void SetUp() override
    {
        DiagramWindowTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        driver = std::make_unique<EvalDriver>(EvalDriver::Options{"en", "rad", "point", ""});
        driver->state().diagrams = &slot;
    }

    void TearDown() override
    {
        slot.window.reset();
        driver.reset();
        ComBas::numberDisplay() = {};
        DiagramWindowTest::TearDown();
    }

    frmDiag& window() { return *slot.window; }

    // Types the line and waits until the window shows its drawing; the labels of that drawing.
    void type(const QString& line)
    {
        SCOPED_TRACE(line.toStdString());
        const QString outcome = driver->evaluateLine(line);
        ASSERT_FALSE(outcome.startsWith(QLatin1String("! "))) << outcome.toStdString();
        ASSERT_TRUE(slot.window);
        watchLabels();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        window().canvas()->redraw();
    }

    // The labels of each drawing of the canvas, the last one kept.
    void watchLabels()
    {
        DiagramRenderer& r = window().canvas()->renderer();
        if (r.onAxisLabel)
            return;
        r.onAxisLabel = [this](bool xAxis, const QString& text, double pos) {
            drawing.push_back({xAxis, text, pos, {}});
        };
        r.onAxisBox = [this](bool, const QString&, const QRectF& box) {
            if (!drawing.empty())
                drawing.back().box = box;
        };
        QObject::connect(window().canvas(), &DiagramCanvas::drawn, [this](const QString&) {
            labels = std::move(drawing);
            drawing.clear();
        });
    }

    // Ctrl+Z to the widget that has the keys in the diagram window.
    void undo()
    {
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window(); }));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && focus->window() == &window());
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    }

    QString status()
    {
        const auto* hint = window().statusBar()->findChild<ElidedLabel*>(QStringLiteral("hint"));
        return hint ? hint->text() : QString();
    }

    // The text as the canvas writes it in a label's box, on white.
    QImage written(const Label& l) const
    {
        DiagramCanvas& canvas = *slot.window->canvas();
        QImage image(l.box.size().toSize() + QSize(2, 2), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(ComBas::substituteFamily(QStringLiteral("Arial")));
        font.setPixelSize(modPlot::fontPixels(diagramdraw::surfaceFontPoints(1.0, canvas), canvas));
        painter.setFont(font);
        const QFontMetricsF metrics(font, &canvas);
        painter.drawText(QPointF(0, metrics.ascent()), l.text);
        return image;
    }

    // How many pixels of the label's box on the screen, read from the X server, differ from
    // its text written alone; -1 before the window is on the screen there.
    int differingPixels(const Label& l)
    {
        const QImage want = written(l);
        const QPoint at = window().canvas()->mapToGlobal(l.box.topLeft().toPoint());
        const QImage got = window()
                               .screen()
                               ->grabWindow(0, at.x(), at.y(), want.width(), want.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
        if (got.size() != want.size())
            return -1;
        int differing = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                differing += std::abs(qGray(got.pixel(x, y)) - qGray(want.pixel(x, y))) > 64;
        return differing;
    }

    bool matches(const Label& l)
    {
        const int differing = differingPixels(l);
        return differing >= 0 && differing <= l.box.width() * l.box.height() / 50;
    }

    // Whether the screen shows the label's text in its box; waits for the server to show it.
    bool onScreen(const Label& l)
    {
        const bool shown = QTest::qWaitFor([&] { return matches(l); }, 5000);
        if (!shown)
            ADD_FAILURE() << l.text.toStdString() << ": " << differingPixels(l)
                          << " pixels differ";
        return shown;
    }

    // The "x=..; y=.." part of the status text.
    QString rangePart()
    {
        const QString s = status();
        return s.mid(s.indexOf(QLatin1String("Diag.: ")));
    }

    WindowSlot slot;
    std::unique_ptr<EvalDriver> driver;
    std::vector<Label> drawing, labels;
};

// Decade labels on the screen read as their powers of ten: "1E-50", never the binary noise of
// the tick (9.999999999999999E-51).
TEST_F(PlotWindowX11, DecadeLabelsOnTheScreenAreTheirPowersOfTen)
{
    struct Case {
        const char* line;
        int width;
    };
    for (const Case& c : {Case{"plotlogxy(x^2;x;1e-150;1e150)", 1024},
                          Case{"plotlogy(x;x;1e-80;1)", 1024},
                          Case{"plotlogxy(x^2;x;1e-150;1e150)", 1366},
                          Case{"plotlogy(x;x;1e-80;1)", 1366}}) {
        SCOPED_TRACE(c.line);
        SCOPED_TRACE(c.width);
        type(QString::fromLatin1(c.line));
        window().setGeometry(0, 0, c.width, 768);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().canvas()->width() > c.width - 40; }));
        window().canvas()->redraw();
        const DiagramModel& m = window().model();
        const int H = window().canvas()->height();
        int decades = 0;
        for (const Label& l : labels) {
            const double value = l.xAxis ? m.pixelToX(l.pos) : m.pixelToY(l.pos, H);
            const int k = int(std::lround(std::log10(value)));
            if (l.xAxis || std::abs(std::log10(value) - k) > 0.01)
                continue;
            ++decades;
            const QString want = k == 0 ? QStringLiteral("1")
                                        : QStringLiteral("1E%1%2")
                                              .arg(k < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                              .arg(std::abs(k), 2, 10, QLatin1Char('0'));
            EXPECT_EQ(l.text, want);
            EXPECT_TRUE(onScreen({l.xAxis, want, l.pos, l.box}));
            // The reading tells a digit apart.
            EXPECT_FALSE(matches({l.xAxis, QString(want).replace(QLatin1Char('1'), QLatin1Char('7')),
                                  l.pos, l.box}));
        }
        EXPECT_GE(decades, 5);
    }
}

// After a colour map in its automatic ranges and any plot command, one Ctrl+Z in the window
// brings back the map's whole view: its range text and its x labels on the screen.
TEST_F(PlotWindowX11, OneUndoAfterAMapBringsBackItsWholeView)
{
    for (const char* line :
         {"plot(sin(x);x;-5;5)", "hist(sin(x);x;-5;5)", "plotlogy(sin(x);x;-5;5)",
          "plotlogx(x;x;1;100)", "plotlogxy(x;x;1;100)", "plotxy(cos(t);sin(t);t;0;6)",
          "plotpolar(1;t;t;0;6)", "plotPC(x*y;x;y;#-3:0.5:3;#-2:0.5:2)"}) {
        SCOPED_TRACE(line);
        type(QStringLiteral("plotPC(sin(x)*cos(y);x;y)"));
        const QString mapView = rangePart();
        const auto xTexts = [this] {
            QStringList texts;
            for (const Label& l : labels)
                if (l.xAxis)
                    texts.append(l.text);
            return texts;
        };
        const QStringList mapX = xTexts();
        ASSERT_GE(mapX.size(), 3);
        type(QString::fromLatin1(line));
        EXPECT_NE(rangePart(), mapView);
        undo();
        // x=A..B; y=C..D: a logarithmic axis shows the lower end 0 as a millionth of the upper.
        const auto ends = [](const QString& range) {
            static const QRegularExpression form(
                QStringLiteral("x=(.+)\\.\\.(.+); y=(.+)\\.\\.(.+)$"));
            const QRegularExpressionMatch match = form.match(range);
            return match.capturedTexts().mid(1);
        };
        const QStringList back = ends(rangePart()), map = ends(mapView);
        ASSERT_EQ(back.size(), 4) << rangePart().toStdString();
        ASSERT_EQ(map.size(), 4) << mapView.toStdString();
        const DiagramModel& m = window().model();
        EXPECT_EQ(back[1], map[1]);
        EXPECT_EQ(back[3], map[3]);
        if (!m.logX) {
            EXPECT_EQ(back[0], map[0]);
        }
        if (!m.logY) {
            EXPECT_EQ(back[2], map[2]);
        }
        if (!window().model().logX) {
            EXPECT_EQ(xTexts(), mapX);
        }
        for (const Label& l : labels)
            EXPECT_TRUE(onScreen(l));
    }
}

// Where the ends of a plot overflow, the x axis is still the typed range: its last label stands
// on the right edge of the plot area.
TEST_F(PlotWindowX11, TheXAxisShowsTheTypedRangeWithItsGaps)
{
    struct Row {
        const char* line;
        const char* range;
        const char* last;
    } rows[] = {{"plot(exp(x);x;690;720;m~;30)", "x=690..720;", "720"},
                {"plot(x^400;x;0;10)", "x=0..10;", "10"},
                {"plotxy(t;exp(t);t;690;720;30)", "x=690..720;", "720"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        type(QString::fromLatin1(r.line));
        EXPECT_TRUE(status().contains(QLatin1String(r.range))) << status().toStdString();
        EXPECT_TRUE(status().contains(QLatin1String("without a value"))) << status().toStdString();
        const DiagramModel& m = window().model();
        const double right = window().canvas()->width() - m.plotArea.right;
        const Label* last = nullptr;
        for (const Label& l : labels)
            if (l.xAxis)
                last = &l;
        ASSERT_TRUE(last);
        EXPECT_EQ(last->text, QLatin1String(r.last));
        EXPECT_NEAR(last->pos, right, 1);
        EXPECT_TRUE(onScreen(*last));
    }
}

// A subnormal range says why it is not drawn; on logarithmic axes it is drawn and labelled.
TEST_F(PlotWindowX11, ASubnormalRangeIsNamedOrDrawn)
{
    type(QStringLiteral("plot(x;x;5e-324;1e-322)"));
    EXPECT_TRUE(status().startsWith(QLatin1String("Range x=4.941E-324..9.881E-323 too narrow to draw")))
        << status().toStdString();
    EXPECT_TRUE(labels.empty());
    type(QStringLiteral("plotlogxy(x;x;5e-324;1e-322)"));
    EXPECT_FALSE(status().contains(QLatin1String("too narrow"))) << status().toStdString();
    ASSERT_GE(labels.size(), 2u);
    // Each a decimal of one digit that its tick stands for, as 1E-323 (a double of 9.88E-324).
    const QStringList want{QStringLiteral("5E-324"), QStringLiteral("1E-323"),
                           QStringLiteral("2E-323"), QStringLiteral("5E-323"),
                           QStringLiteral("1E-322")};
    for (const Label& l : labels) {
        EXPECT_TRUE(want.contains(l.text)) << l.text.toStdString();
        EXPECT_TRUE(onScreen(l));
    }
}

// A logarithmic axis counts the points it leaves out in the status bar.
TEST_F(PlotWindowX11, ALogAxisCountsThePointsItLeavesOut)
{
    int below = 0;
    for (int i = 0; i <= 100; ++i)
        below += std::sin(0 + i * 0.2) <= 0 ? 1 : 0;
    type(QStringLiteral("plotlogy(sin(x);x;0;20)"));
    EXPECT_TRUE(status().contains(
        QStringLiteral("Curve 1: %1 points ≤ 0 have no place on the logarithmic axis").arg(below)))
        << status().toStdString();
    for (const Label& l : labels)
        EXPECT_TRUE(onScreen(l));
}

// A key to the widget that has the keys in the diagram window.
void pressInDiagram(frmDiag& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && focus->window() == &w);
    QTest::keyClick(focus, key, modifiers);
}

// A new colour map shows its own grid after a zoom with + in the window, or after a plot taken
// back with Ctrl+Z: the frame's range and its x labels on the screen are the map's.
TEST_F(PlotWindowX11, ANewMapShowsItsGridAfterAZoomOrAnUndo)
{
    for (const bool zoom : {true, false}) {
        SCOPED_TRACE(zoom ? "zoom" : "undo");
        type(QStringLiteral("plotPC(sin(x)*cos(y);x;y)"));
        if (zoom) {
            pressInDiagram(window(), Qt::Key_Plus);
        } else {
            type(QStringLiteral("plot(sin(x);x;-5;5)"));
            undo();
        }
        type(QStringLiteral("plotPC(x*y;x;y;#-2:0.5:2;#-3:0.5:3)"));
        EXPECT_TRUE(rangePart().endsWith(QLatin1String("x=-2..2; y=-3..3")))
            << status().toStdString();
        EXPECT_FALSE(status().contains(QLatin1String("outside"))) << status().toStdString();
        QStringList x;
        for (const Label& l : labels)
            if (l.xAxis) {
                x.append(l.text);
                EXPECT_TRUE(onScreen(l));
            }
        ASSERT_FALSE(x.isEmpty());
        EXPECT_EQ(x.first(), QLatin1String("-2"));
        EXPECT_EQ(x.last(), QLatin1String("2"));
    }
}

// Ten mixed commands and zooms, then Ctrl+Z in the window again and again: each one changes the
// range on the screen until nothing is left to undo.
TEST_F(PlotWindowX11, EveryCtrlZOfAChainChangesTheView)
{
    type(QStringLiteral("plotPC(sin(x)*cos(y);x;y)"));
    pressInDiagram(window(), Qt::Key_Plus);
    type(QStringLiteral("plot(sin(x);x;-5;5)"));
    pressInDiagram(window(), Qt::Key_Minus);
    type(QStringLiteral("plotPC(x*y;x;y;#-2:0.5:2;#-3:0.5:3)"));
    pressInDiagram(window(), Qt::Key_Plus);
    type(QStringLiteral("plot(x^2;x;0;3)"));
    type(QStringLiteral("ylimit(0;4)"));
    pressInDiagram(window(), Qt::Key_Plus);
    type(QStringLiteral("plot(cos(x);x;-5;5)"));
    const DiagramModel& m = window().model();
    int undone = 0;
    while (!m.undoViews().empty() && undone < 30) {
        const QString before = rangePart();
        undo();
        window().canvas()->redraw();
        ++undone;
        EXPECT_TRUE(rangePart() != before || m.undoViews().empty())
            << "Ctrl+Z " << undone << ": " << before.toStdString();
    }
    EXPECT_GE(undone, 4);
}

// A family of curves: each legend entry on the screen names the running variable's value.
TEST_F(PlotWindowX11, AFamilyOfCurvesNamesEachValueInTheLegend)
{
    type(QStringLiteral("plot(x;x;0;1)"));
    window().model().showCurveLegend = true;
    type(QStringLiteral("sum(plot(a*x; x; 0; 1); a; 1; 3)"));
    const DiagramModel& m = window().model();
    ASSERT_EQ(m.plotCount, 3);
    for (int k = 0; k < 3; ++k) {
        const PlotData& p = m.plots[size_t(k)];
        const QString want = QStringLiteral("a*x, a=%1").arg(k + 1);
        EXPECT_EQ(p.title, want);
        const PixelRect& b = p.legendBox;
        ASSERT_GT(b.right, b.left);
        const QRectF box(b.left, b.top, b.right - b.left, b.bottom - b.top);
        EXPECT_TRUE(onScreen({false, want, 0, box}));
    }
}

// Spans of about 1E-15 of their value on small and wide screens: the labels on the screen each
// read as their own tick, and the status bar names two different ends.
TEST_F(PlotWindowX11, SpansNearTheDoublesAreLabelledApartOnTheScreen)
{
    for (const int width : {1024, 1366}) {
        for (const char* line : {"plot(x;x;1;1.000000000000001)", "plot(x;x;1e15;1e15+1)",
                                 "plotlogy(x;x;1;1.000000000000001)"}) {
            SCOPED_TRACE(line);
            SCOPED_TRACE(width);
            type(QString::fromLatin1(line));
            window().setGeometry(0, 0, width, 768);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window().canvas()->width() > width - 40; }));
            window().canvas()->redraw();
            for (const bool xAxis : {true, false}) {
                QStringList texts;
                for (const Label& l : labels)
                    if (l.xAxis == xAxis) {
                        EXPECT_FALSE(texts.contains(l.text)) << l.text.toStdString();
                        texts.append(l.text);
                        EXPECT_TRUE(onScreen(l));
                    }
                EXPECT_GE(texts.size(), 2) << (xAxis ? "x" : "y");
            }
            static const QRegularExpression form(
                QStringLiteral("x=(.+)\\.\\.(.+); y=(.+)\\.\\.(.+)$"));
            const QRegularExpressionMatch match = form.match(rangePart());
            ASSERT_TRUE(match.hasMatch()) << status().toStdString();
            EXPECT_NE(match.captured(1), match.captured(2)) << status().toStdString();
            EXPECT_NE(match.captured(3), match.captured(4)) << status().toStdString();
        }
    }
}

} // namespace
