/*
 * Checks the selection frame: where its eight grips sit, how they are coloured, which spots take
 * the mouse and what a drag reports. The grips are real child widgets, so the tests look them up
 * by number and grab, hit or drag them directly.
 */
#include "printpreview/frame3d.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(Frame3D, GripsSitAtCornersAndEdgeMiddles)
{
    Frame3D frame;
    frame.resize(112, 62);
    frame.show();
    EXPECT_EQ(frame.edgeSize(), 5);
    EXPECT_EQ(frame.grip(1)->size(), QSize(6, 6));
    // Grips are 6 pixels, so the far ones start at 112 - 6 = 106 and 62 - 6 = 56, and the middle
    // ones at half of that, 53 and 28. The order runs counter-clockwise from the top-left corner.
    const QPoint expected[] = {{0, 0},   {0, 28},   {0, 56}, {53, 56},
                               {106, 56}, {106, 28}, {106, 0}, {53, 0}};
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(frame.grip(i)->pos(), expected[i - 1]) << "grip " << i;
}

TEST(Frame3D, EdgeColourPaintsEveryGrip)
{
    Frame3D frame;
    frame.resize(60, 60);
    EXPECT_EQ(frame.grip(3)->grab().toImage().pixelColor(2, 2), QColor(Qt::black));
    frame.setEdgeColor(Qt::red);
    EXPECT_EQ(frame.edgeColor(), QColor(Qt::red));
    for (int i = 1; i <= 8; ++i) {
        const QImage grip = frame.grip(i)->grab().toImage();
        EXPECT_EQ(grip.pixelColor(1, 1), QColor(Qt::red));
        // The colour fills the inside; the grip's outermost pixel stays white.
        EXPECT_EQ(grip.pixelColor(0, 0), QColor(Qt::white));
    }
}

TEST(Frame3D, TransparentSurfaceTakesInputOnlyOnLineGripsAndCaption)
{
    QWidget host;
    host.resize(200, 200);
    Frame3D frame(&host);
    frame.setGeometry(10, 10, 100, 80);
    frame.setOpaque(false);
    host.show();
    EXPECT_EQ(host.childAt(60, 50), nullptr); // inside: reaches the host
    // Host column 16 is column 6 of the frame, just past the grips' columns 0 to 5.
    EXPECT_EQ(host.childAt(16, 50), &frame);  // the frame line
    EXPECT_EQ(host.childAt(12, 12), frame.grip(1));
    EXPECT_TRUE(frame.caption().isEmpty());
    frame.setCaption(u"Titel"_qs);
    EXPECT_EQ(frame.caption(), u"Titel"_qs);
    EXPECT_NE(host.childAt(30, 14), nullptr);
}

TEST(Frame3D, DragOnAGripReportsItsNumberAndGripPixels)
{
    QWidget host;
    host.resize(200, 200);
    Frame3D frame(&host);
    frame.setGeometry(10, 10, 100, 80);
    host.show();
    QSignalSpy down(&frame, &Frame3D::edgeMouseDown);
    QSignalSpy move(&frame, &Frame3D::edgeMouseMove);
    QSignalSpy up(&frame, &Frame3D::edgeMouseUp);
    QWidget* grip5 = frame.grip(5);
    QTest::mousePress(grip5, Qt::LeftButton, {}, QPoint(2, 3));
    QTest::mouseMove(grip5, QPoint(4, 5));
    QTest::mouseRelease(grip5, Qt::LeftButton, {}, QPoint(4, 5));
    ASSERT_EQ(down.size(), 1);
    // Argument 3 of the signal is the grip's number, argument 2 the position within that grip.
    EXPECT_EQ(down[0][3].toInt(), 5);
    EXPECT_EQ(down[0][2].toPointF(), QPointF(2, 3));
    ASSERT_FALSE(move.isEmpty());
    EXPECT_EQ(move.last()[3].toInt(), 5);
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up[0][3].toInt(), 5);
}
