#include "diagram/diagramcanvas.h"
#include "diagram/frmdiag.h"
#include "diagram/pointers.h"

#include "platform/core/runtime.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Redraws the canvas whenever the model asks, as the window does.
struct CanvasView : DiagramView {
    void redraw() override { canvas->redraw(); }
    DiagramCanvas* canvas = nullptr;
};

void addCurve(DiagramModel& model, const QString& title, double (*f)(double), qint32 colour)
{
    std::vector<double> x(101), y(101);
    for (int k = 0; k <= 100; ++k) {
        x[size_t(k)] = k * 0.1;
        y[size_t(k)] = f(x[size_t(k)]);
    }
    CurveRequest c;
    c.x = x;
    c.y = y;
    c.lastIndex = 100;
    c.lineColor = colour;
    c.lineWidth = 2;
    c.lineStyle = "-";
    c.title = title;
    model.addNewPlot(c, "-");
}

// x and y 0..10 on a 400 x 300 picture, the legend in the north-east corner.
class Canvas : public ::testing::Test {
protected:
    Canvas()
    {
        rt::setLocale(QLocale::c());
        view.canvas = &canvas;
        model.setView(&view);
        model.squareView = false;
        addCurve(model, "rising", [](double x) { return x; }, 0x0000FF);
        addCurve(model, "falling", [](double x) { return 10 - x; }, 0xFF0000);
        model.curveLegendOpts = {"northeast"};
        model.xRangeText = "0:10";
        model.yRangeText = "0:10";
        canvas.resize(400, 300);
        canvas.show();
        canvas.redraw();
    }
    // A button a case pressed last is let go, as the user does: the tests after this one find
    // no button held.
    ~Canvas() override
    {
        for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QGuiApplication::mouseButtons() & b)
                QTest::mouseRelease(&canvas, b, {}, QPoint(1, 1));
    }
    // The plot area's centre, to whole pixels as the mouse reports them.
    QPointF centre() const
    {
        return mousemodes::plotRect(model.plotArea, canvas.size()).center().toPoint();
    }
    double x(double column) const { return model.pixelToX(column); }
    double y(double row) const { return model.pixelToY(row, canvas.height()); }
    QString range(double from, double to) const { return rt::cstr(from) + ':' + rt::cstr(to); }

    void press(QPointF p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(&canvas, b, {}, p.toPoint());
    }
    // Sent as the window system does: QTest moves the system pointer when no button is down,
    // which the offscreen platform does not report.
    void move(QPointF p)
    {
        QMouseEvent event(QEvent::MouseMove, p, canvas.mapToGlobal(p), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &event);
    }
    void release(QPointF p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(&canvas, b, {}, p.toPoint());
    }

    TestProgramFolder home;
    DiagramModel model{0};
    DiagramCanvas canvas{model};
    CanvasView view;
};

TEST_F(Canvas, ZoomBoxIsKeptFromFiveByFourAndAppliedByAPressInside)
{
    const QPointF c = centre();
    const struct {
        QPointF drag;
        bool kept;
    } cases[] = {{{5, 4}, true}, {{-5, -4}, true}, {{4, 10}, false}, {{30, 3}, false},
                 {{-30, 20}, true}};
    for (const auto& k : cases) {
        move(c);
        EXPECT_EQ(canvas.pointerPicture(), diagrampointers::Crosshair);
        press(c);
        move(c + k.drag);
        EXPECT_EQ(canvas.pointerPicture(), diagrampointers::BoxCrosshair);
        release(c + k.drag);
        EXPECT_EQ(canvas.zoomBoxShown(), k.kept) << k.drag.x() << "," << k.drag.y();
        if (k.kept) {
            EXPECT_EQ(canvas.zoomBox(), QRectF(c, c + k.drag).normalized());
            press(c + QPointF(200, 0)); // outside: the box goes, the view stays
            EXPECT_FALSE(canvas.zoomBoxShown());
        }
    }
    EXPECT_EQ(model.xRangeText, "0:10");
    EXPECT_TRUE(model.undoViews().empty());

    // Along a row the box is one pixel high; a right press inside zooms to it.
    press(c);
    move(c + QPointF(-20, 6));
    move(c + QPointF(20, 0));
    EXPECT_EQ(canvas.zoomBox(), QRectF(c.x(), c.y(), 20, 1));
    move(c + QPointF(20, 10));
    release(c + QPointF(20, 10));
    ASSERT_TRUE(canvas.zoomBoxShown());
    const QRectF box = canvas.zoomBox();
    const QString xRange = range(x(box.left()), x(box.right()));
    const QString yRange = range(y(box.bottom()), y(box.top()));
    move(box.center());
    EXPECT_EQ(canvas.pointerPicture(), diagrampointers::Glass);
    press(box.center(), Qt::RightButton);
    EXPECT_FALSE(canvas.zoomBoxShown());
    EXPECT_EQ(model.xRangeText, xRange);
    EXPECT_EQ(model.yRangeText, yRange);
    EXPECT_EQ(model.undoViews().back(), DiagramModel::View("0:10", "0:10"));
    release(box.center(), Qt::RightButton); // no button stays down for the tests after this one
    EXPECT_EQ(model.xRangeText, xRange);

    // A right press while the box is drawn cancels it.
    press(c);
    move(c + QPointF(30, 30));
    press(c + QPointF(30, 30), Qt::RightButton);
    EXPECT_FALSE(canvas.zoomBoxShown());
    release(c + QPointF(30, 30));
    EXPECT_FALSE(canvas.zoomBoxShown());
    release(c + QPointF(30, 30), Qt::RightButton);
    EXPECT_FALSE(canvas.zoomBoxShown());
}

TEST_F(Canvas, PanShiftsTheViewWithThePointer)
{
    canvas.setMouseMode(DiagramCanvas::ModePan);
    const QPointF c = centre();
    const QRectF plot = mousemodes::plotRect(model.plotArea, canvas.size());
    const QString xRange = range(x(plot.left() - 40), x(plot.right() - 40));
    const QString yRange = range(y(plot.bottom() + 30), y(plot.top() + 30));
    move(c);
    EXPECT_EQ(canvas.pointerPicture(), diagrampointers::Hand);
    press(c);
    EXPECT_TRUE(canvas.panning());
    EXPECT_EQ(canvas.pointerPicture(), diagrampointers::HandHold);
    move(c + QPointF(40, -30));
    EXPECT_EQ(model.xRangeText, xRange);
    EXPECT_EQ(model.yRangeText, yRange);
    move(c + QPointF(40, -30)); // the same pixel: no further shift
    EXPECT_EQ(model.xRangeText, xRange);
    release(c + QPointF(40, -30));
    EXPECT_FALSE(canvas.panning());
    ASSERT_EQ(model.undoViews().size(), 1u); // the press pushed the view once
    EXPECT_EQ(model.undoViews().back(), DiagramModel::View("0:10", "0:10"));
    model.undoView();
    EXPECT_EQ(model.xRangeText, "0:10");
}

TEST_F(Canvas, ClickZoomCentresOnThePress)
{
    const struct {
        int mode;
        Qt::MouseButton button;
        double factor; // 0: nothing
    } cases[] = {
        {DiagramCanvas::ModeZoomIn, Qt::LeftButton, 0.5},
        {DiagramCanvas::ModeZoomIn, Qt::RightButton, 2},
        {DiagramCanvas::ModeZoomOut, Qt::LeftButton, 2},
        {DiagramCanvas::ModeZoomOut, Qt::RightButton, 0.5},
        {DiagramCanvas::ModeZoomIn, Qt::MiddleButton, 0},
    };
    const QPointF p = centre() + QPointF(-37, 21);
    for (const auto& k : cases) {
        canvas.setMouseMode(k.mode);
        model.xRangeText = "0:10";
        model.yRangeText = "0:10";
        model.redraw();
        const double px = x(p.x()), py = y(p.y());
        press(p, k.button);
        release(p, k.button);
        if (k.factor == 0) {
            EXPECT_EQ(model.xRangeText, "0:10");
            continue;
        }
        const QRectF plot = mousemodes::plotRect(model.plotArea, canvas.size());
        EXPECT_NEAR(x(plot.right()) - x(plot.left()), 10 * k.factor, 1e-9) << k.mode;
        EXPECT_NEAR(y(plot.top()) - y(plot.bottom()), 10 * k.factor, 1e-9) << k.mode;
        EXPECT_NEAR(x(plot.center().x()), px, 1e-9);
        EXPECT_NEAR(y(plot.center().y()), py, 1e-9);
    }
    // Diagram items 1 and 2 zoom about the plot-area centre.
    model.xRangeText = "0:10";
    canvas.zoomOut();
    EXPECT_EQ(model.xRangeText, "-5:15");
    canvas.zoomIn();
    EXPECT_EQ(model.xRangeText, "0:10");
}

// On logarithmic axes every zoom works in decades: a click zooms about the pressed value, the
// keypad's keys about the middle, and no zoom out reaches 0 or below or turns the view over.
TEST_F(Canvas, ZoomOnLogarithmicAxesWorksInDecades)
{
    model.logX = model.logY = true;
    const auto decades = [this](QPointF p) {
        return QPointF(std::log10(x(p.x())), std::log10(y(p.y())));
    };
    const auto shown = [&] {
        const QRectF plot = mousemodes::plotRect(model.plotArea, canvas.size());
        return QRectF(decades(plot.bottomLeft()), decades(plot.topRight()));
    };
    const struct {
        int mode;
        Qt::MouseButton button;
        double factor;
    } cases[] = {
        {DiagramCanvas::ModeZoomIn, Qt::LeftButton, 0.5},
        {DiagramCanvas::ModeZoomOut, Qt::LeftButton, 2},
        {DiagramCanvas::ModeZoomIn, Qt::RightButton, 2},
    };
    for (const auto& k : cases) {
        canvas.setMouseMode(k.mode);
        model.xRangeText = "1:1000";
        model.yRangeText = "0.01:100";
        model.redraw();
        const QRectF before = shown();
        ASSERT_NEAR(before.width(), 3, 1e-9);
        const QPointF p = centre() + QPointF(-61, 23);
        const QPointF at = decades(p);
        press(p, k.button);
        release(p, k.button);
        const QRectF after = shown();
        EXPECT_NEAR(after.width(), before.width() * k.factor, 1e-9) << k.mode;
        EXPECT_NEAR(after.height(), before.height() * k.factor, 1e-9) << k.mode;
        EXPECT_NEAR(after.center().x(), at.x(), 1e-9) << k.mode;
        EXPECT_NEAR(after.center().y(), at.y(), 1e-9) << k.mode;
    }

    // Zooming out again and again near the lower left corner: the limits stay above 0.
    canvas.setMouseMode(DiagramCanvas::ModeZoomOut);
    model.xRangeText = "1:1000";
    model.yRangeText = "0.01:100";
    model.redraw();
    for (int k = 0; k < 4; ++k) {
        const QPointF corner = mousemodes::plotRect(model.plotArea, canvas.size()).bottomLeft() +
                               QPointF(3, -3);
        press(corner);
        release(corner);
        for (const QString& range : {model.xRangeText, model.yRangeText}) {
            const double from = range.section(':', 0, 0).toDouble();
            const double to = range.section(':', 1, 1).toDouble();
            EXPECT_GT(from, 0) << range.toStdString();
            EXPECT_LT(from, to) << range.toStdString();
        }
    }
    EXPECT_NEAR(shown().width(), 3 * 16, 1e-6);
    // A zoom box shows the values at its edges.
    canvas.setMouseMode(DiagramCanvas::ModeZoomBox);
    model.xRangeText = "1:1000";
    model.yRangeText = "0.01:100";
    model.redraw();
    const QPointF from = centre() + QPointF(-80, 40), to = centre() + QPointF(30, -20);
    const QPointF low = decades(from), high = decades(to);
    press(from);
    move(to);
    release(to);
    press(centre());
    EXPECT_NEAR(shown().left(), low.x(), 1e-9);
    EXPECT_NEAR(shown().right(), high.x(), 1e-9);
    EXPECT_NEAR(shown().top(), low.y(), 1e-9);
    EXPECT_NEAR(shown().bottom(), high.y(), 1e-9);

    // Diagram items 1 and 2 zoom about the middle of the plot area, in decades as well.
    model.xRangeText = "1:1000";
    model.yRangeText = "0.01:100";
    model.redraw();
    canvas.zoomOut();
    EXPECT_NEAR(shown().left(), -1.5, 1e-9);
    EXPECT_NEAR(shown().right(), 4.5, 1e-9);
    canvas.zoomIn();
    EXPECT_NEAR(shown().left(), 0, 1e-9);
    EXPECT_NEAR(shown().right(), 3, 1e-9);
}

TEST_F(Canvas, CrosshairLinesOnlyOverThePlotAreaSpans)
{
    const QRectF plot = mousemodes::plotRect(model.plotArea, canvas.size());
    canvas.setCrosshair(true);
    QCoreApplication::processEvents();
    QSignalSpy drawings(&canvas, &DiagramCanvas::drawn);
    const struct {
        QPointF at;
        bool vertical, horizontal;
    } cases[] = {
        {centre(), true, true},
        {{centre().x(), plot.top() - 5}, true, false}, // above the plot area
        {{plot.left() - 5, centre().y()}, false, true},
        {plot.topLeft(), false, false}, // the edges are outside
        {{plot.right() + 5, plot.bottom() + 5}, false, false},
    };
    for (const auto& k : cases) {
        move(k.at);
        EXPECT_EQ(bool(canvas.crosshair().vertical), k.vertical) << k.at.x() << "," << k.at.y();
        EXPECT_EQ(bool(canvas.crosshair().horizontal), k.horizontal);
    }
    move(centre());
    QCoreApplication::processEvents(); // the lines are painted over the kept picture
    EXPECT_EQ(drawings.count(), 0);
    EXPECT_EQ(canvas.crosshair().vertical->x1(), centre().x());
    EXPECT_EQ(canvas.crosshair().horizontal->y1(), centre().y());
    canvas.setCrosshair(false);
    EXPECT_FALSE(canvas.crosshair().vertical || canvas.crosshair().horizontal);
}

TEST_F(Canvas, LegendDragPlacesItManually)
{
    const PixelRect before = model.legendBox;
    const QPointF grip(before.left + 3, before.top + 2); // inside the box, off the entries
    move(grip);
    EXPECT_EQ(canvas.hoverCurve(), 0);
    EXPECT_EQ(canvas.pointerPicture(), DiagramCanvas::PointerSizeAll);

    // Esc before the release leaves the legend where it was.
    press(grip);
    move(grip + QPointF(-60, 40));
    EXPECT_TRUE(canvas.legendDragging());
    EXPECT_EQ(canvas.zoomBox().topLeft(), QPointF(before.left - 60, before.top + 40));
    canvas.escapeDrag();
    EXPECT_FALSE(canvas.zoomBoxShown());
    release(grip + QPointF(-60, 40));
    EXPECT_EQ(model.legendBox, before);
    EXPECT_EQ(model.curveLegendOpts.value(0), "northeast");

    press(grip);
    move(grip + QPointF(-60, 40));
    release(grip + QPointF(-60, 40));
    EXPECT_FALSE(canvas.legendDragging());
    EXPECT_EQ(model.curveLegendOpts.value(0), "manual");
    EXPECT_EQ(model.legendBox.left, before.left - 60);
    EXPECT_EQ(model.legendBox.top, before.top + 40);
    canvas.redraw(); // later drawings keep the place
    EXPECT_EQ(model.legendBox.left, before.left - 60);
}

TEST_F(Canvas, ReleaseOnALegendEntryActsOnItsCurve)
{
    QSignalSpy rename(&canvas, &DiagramCanvas::legendEntryLeftReleased);
    QSignalSpy popup(&canvas, &DiagramCanvas::legendEntryRightReleased);
    const PixelRect& entry = model.plots[1].legendBox;
    const QPointF on(entry.left + 2, (entry.top + entry.bottom) / 2.0);
    move(on);
    EXPECT_EQ(canvas.hoverCurve(), 2);
    EXPECT_EQ(canvas.pointerPicture(), DiagramCanvas::PointerIBeam);
    press(on);
    EXPECT_FALSE(canvas.legendDragging() || canvas.zoomBoxShown()); // the press does nothing
    EXPECT_EQ(rename.count(), 0);
    release(on);
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename.at(0).at(0).toInt(), 1); // the curve's slot
    press(on, Qt::RightButton);
    release(on, Qt::RightButton);
    ASSERT_EQ(popup.count(), 1);
    EXPECT_EQ(popup.at(0).at(0).toInt(), 1);

    // A hidden curve's stale entry box is no entry.
    model.plots[1].visible = false;
    model.redraw();
    move(on);
    EXPECT_NE(canvas.hoverCurve(), 2);
}

// The window with a legend and a zoom box being drawn; kept in ZV_SCREENSHOT_DIR when set.
TEST(DiagramCanvasShot, LegendAndZoomBox)
{
    TestProgramFolder home;
    frmDiag window(0);
    window.resize(520, 420);
    DiagramModel& model = window.model();
    model.squareView = false;
    addCurve(model, "sin(x)", [](double x) { return std::sin(x); }, 0xC00000);
    addCurve(model, "cos(x)/2", [](double x) { return std::cos(x) / 2; }, 0x0000FF);
    model.setLegendOptions(false, "southwest");
    window.show();
    auto* canvas = window.findChild<DiagramCanvas*>();
    ASSERT_NE(canvas, nullptr);
    canvas->redraw();
    const QRectF plot = mousemodes::plotRect(model.plotArea, canvas->size());
    const QPoint from = (plot.topLeft() + QPointF(plot.width() * 0.45, 30)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(120, 90));
    EXPECT_TRUE(canvas->zoomBoxShown());
    const QPixmap shot = window.grab();
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath("diagram-legend-zoombox.png"));
    // The button goes up again: a later test's pointer moves carry no button held.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(120, 90));
}

} // namespace
