#include "services/ui/docking.h"

#include "services/ui/appwindows.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using modDocking::Rect;

const Rect workArea{0, 0, 1000, 800};
const Rect farAway{-5000, -5000, 9000, 9000}; // a work area that attracts nothing

struct MoveCase {
    const char* what;
    QList<Rect> targets;
    Rect proposed;
    Rect expected;
};

TEST(Snapping, MovingPullsEdgesWithinReach)
{
    const Rect other{300, 100, 500, 400};
    const MoveCase cases[] = {
        {"14 px from the work area's left edge",
         {workArea},
         {14, 100, 214, 300},
         {0, 100, 200, 300}},
        {"15 px stays", {workArea}, {15, 100, 215, 300}, {15, 100, 215, 300}},
        {"bottom onto the work area's bottom",
         {workArea},
         {400, 590, 600, 790},
         {400, 600, 600, 800}},
        {"work area never takes the left edge to its right edge",
         {workArea},
         {995, 300, 1195, 400},
         {995, 300, 1195, 400}},
        {"left edge onto another window's right edge",
         {farAway, other},
         {505, 200, 605, 300},
         {500, 200, 600, 300}},
        {"right edge onto another window's left edge",
         {farAway, other},
         {190, 200, 290, 300},
         {200, 200, 300, 300}},
        {"no vertical overlap, no snap",
         {farAway, other},
         {505, 416, 605, 516},
         {505, 416, 605, 516}},
        {"overlap within reach snaps",
         {farAway, other},
         {505, 414, 605, 514},
         {500, 400, 600, 500}},
        {"the nearer of two targets wins",
         {farAway, {0, 0, 95, 800}, {0, 0, 103, 800}},
         {100, 300, 200, 400},
         {103, 300, 203, 400}},
        {"at equal distance the earlier target wins",
         {farAway, {0, 0, 97, 800}, {0, 0, 103, 800}},
         {100, 300, 200, 400},
         {97, 300, 197, 400}},
        {"within one target the first candidate counts, not the nearest",
         {farAway, {100, 0, 300, 800}},
         {110, 300, 298, 400},
         {100, 300, 288, 400}},
        {"a later target must beat the first candidate's distance",
         {farAway, {100, 0, 300, 800}, {0, 0, 119, 800}},
         {110, 300, 298, 400},
         {119, 300, 307, 400}},
        {"but not equal it",
         {farAway, {100, 0, 300, 800}, {0, 0, 120, 800}},
         {110, 300, 298, 400},
         {100, 300, 288, 400}},
    };
    for (const MoveCase& c : cases) {
        modDocking::SnapState state;
        const QPoint cursor(c.proposed.left + 20, c.proposed.top + 5);
        EXPECT_EQ(modDocking::snapRect(modDocking::Moving, c.proposed, 0, c.targets, state, cursor),
                  c.expected)
            << c.what;
    }
}

TEST(Snapping, SnappedWindowFollowsTheCursorWithItsOffsetUntilPulledAway)
{
    modDocking::SnapState state;
    const QList<Rect> targets{workArea};
    // Taken at 10 px: snapped, offset 20 from the cursor remembered.
    Rect rc =
        modDocking::snapRect(modDocking::Moving, {10, 300, 110, 400}, 0, targets, state, {30, 310});
    EXPECT_EQ(rc, (Rect{0, 300, 100, 400}));
    EXPECT_TRUE(state.snappedX);
    EXPECT_EQ(state.cursorOffsetX, 20);
    // The system proposes the snapped place while the cursor moved on to 42: realigned to
    // 42 - 20 = 22, out of reach, so the window follows the cursor.
    rc = modDocking::snapRect(modDocking::Moving, {0, 300, 100, 400}, 0, targets, state, {42, 310});
    EXPECT_EQ(rc, (Rect{22, 300, 122, 400}));
    EXPECT_FALSE(state.snappedX);
    // Pulled away: the offset is taken afresh from the proposed rectangle.
    rc =
        modDocking::snapRect(modDocking::Moving, {40, 300, 140, 400}, 0, targets, state, {45, 310});
    EXPECT_EQ(state.cursorOffsetX, 5);
    EXPECT_EQ(rc, (Rect{40, 300, 140, 400}));
}

TEST(Snapping, SizingMovesOnlyTheDraggedEdges)
{
    modDocking::SnapState state;
    const QList<Rect> targets{farAway, {0, 0, 300, 100}};
    // The top edge alone drags the right edge too.
    EXPECT_EQ(modDocking::snapRect(modDocking::Sizing, {100, 108, 293, 400}, modDocking::EdgeTop,
                                   targets, state, {}),
              (Rect{100, 100, 300, 400}));
    EXPECT_EQ(modDocking::snapRect(modDocking::Sizing, {7, 90, 200, 400},
                                   modDocking::EdgeBottomLeft, targets, state, {}),
              (Rect{0, 90, 200, 400}));
    EXPECT_EQ(modDocking::snapRect(3, {7, 90, 200, 400}, 1, targets, state, {}),
              (Rect{7, 90, 200, 400}));
}

TEST(Snapping, SettledDragSnapsOnceAndNeverJumpsToTheCursor)
{
    modDocking::DragTracker drag;
    drag.begin({100, 100, 300, 300}, {150, 110}, {workArea});
    EXPECT_EQ(drag.settle({12, 200, 212, 400}), (Rect{0, 200, 200, 400}));
    EXPECT_FALSE(drag.active());
    drag.begin({0, 200, 200, 400}, {50, 210}, {workArea});
    EXPECT_EQ(drag.settle({300, 200, 500, 400}), (Rect{300, 200, 500, 400}));
    drag.begin({300, 200, 500, 400}, {499, 300}, {workArea});
    EXPECT_EQ(drag.settle({300, 200, 991, 400}), (Rect{300, 200, 1000, 400}));
}

TEST(Snapping, DockTableHoldsEachWindowOnceAndPassesEveryEvent)
{
    struct Recorder : QObject {
        int moves = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            moves += e->type() == QEvent::Move;
            return false;
        }
    } recorder;
    QWidget window;
    window.installEventFilter(&recorder);
    const int before = modDocking::dockCount();
    modDocking::dockForm(&window);
    modDocking::dockForm(&window);
    EXPECT_EQ(modDocking::dockCount(), before + 1);
    QMoveEvent move(QPoint(10, 10), QPoint(0, 0));
    QSpontaneKeyEvent::setSpontaneous(&move);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(recorder.moves, 1);
    QWidget stranger;
    modDocking::undockForm(&stranger);
    EXPECT_EQ(modDocking::dockCount(), before + 1);
    modDocking::undockForm(&window);
    EXPECT_EQ(modDocking::dockCount(), before);
}

struct DockCase {
    const char* what;
    QRect form; // twips
    QPoint expected;
    bool docked;
};

TEST(Docking, ToolWindowsGoFlushAgainstTheMainWindow)
{
    const QRect main(0, 0, 6000, 4000);
    const DockCase cases[] = {
        {"200 right and 100 below the top: docks right, aligned to the top",
         {6200, 100, 3000, 2000},
         {6000, 0},
         true},
        {"300 away stays", {6300, 100, 3000, 2000}, {6300, 100}, false},
        {"left side, top not near", {-3100, 1000, 3000, 2000}, {-3000, 1000}, true},
        {"below with both sides near: the left edge wins",
         {100, 4100, 5950, 1000},
         {0, 4000},
         true},
        {"below, right edges near", {3000, 4250, 2900, 1000}, {3100, 4000}, true},
        {"above", {1000, -2150, 2000, 2000}, {1000, -2000}, true},
    };
    for (const DockCase& c : cases) {
        const ComBas::DockPlacement place = ComBas::dockPlacement(main, c.form);
        EXPECT_EQ(place.topLeft, c.expected) << c.what;
        EXPECT_EQ(place.docked, c.docked) << c.what;
    }
}

// A window the program opens goes beside the main window, on the first side with room for all
// of it; without room, on the side where it covers least of the main window, where covering the
// starts of the worksheet lines (its left half) counts twice.
TEST(OpenedWindows, GoBesideTheMainWindowWhereTheScreenHasRoom)
{
    const QRect screen(0, 0, 1280, 800);
    const struct {
        const char* what;
        QRect occupied;
        QSize frame;
        QPoint expected;
    } cases[] = {
        {"room on the right", {0, 0, 500, 450}, {400, 350}, {500, 0}},
        {"right at the edge, then left", {800, 100, 400, 300}, {400, 300}, {400, 100}},
        {"wide main window: below", {0, 0, 1000, 400}, {400, 350}, {0, 400}},
        {"low main window: above", {0, 450, 1000, 350}, {400, 350}, {0, 100}},
        {"no room anywhere: the least covered, the line starts counted twice",
         {100, 50, 1100, 700}, {400, 350}, {880, 50}},
        {"no room anywhere, the right side much worse: left", {700, 50, 500, 700}, {750, 350},
         {0, 50}},
        {"centred, no room beside: right, so that the lines' starts stay in sight",
         {400, 280, 480, 460}, {437, 380}, {843, 280}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComBas::placeBeside(screen, c.occupied, c.frame), c.expected) << c.what;
}

// A window that fits beside the main window on more than one side takes the side where it covers
// none of the windows already open there.
TEST(OpenedWindows, GoToASideWhereTheyCoverNoOtherWindow)
{
    const QRect screen(0, 0, 1280, 1024);
    const QRect main(400, 292, 482, 465);
    const QRect diagramOnTheRight(846, 292, 434, 370);
    EXPECT_EQ(ComBas::placeBeside(screen, main, {392, 370}, {diagramOnTheRight}), QPoint(8, 292));
    EXPECT_EQ(ComBas::placeBeside(screen, main, {392, 370}), QPoint(882, 292));
    // Without a side clear of the main window, covering the main window weighs first.
    EXPECT_EQ(ComBas::placeBeside(screen, main, {434, 370}, {diagramOnTheRight}),
              QPoint(846, 292));
}

// The keypad leaves the open diagrams and the line being typed in sight when the screen has room
// for that anywhere, and never stands beyond the screen's edge.
TEST(OpenedWindows, TheKeypadGoesWhereItHidesNoDiagramNorTheTypedLine)
{
    const QRect screen(0, 0, 1400, 1000);
    const QRect main(21, 18, 902, 722); // frame of a 900 x 700 window at +21+40
    const QRect typed(23, 300, 880, 18);
    const QSize keypad(390, 340);
    const struct {
        const char* what;
        QRect occupied;
        QList<QRect> keepClear;
        QRect expectedIn; // the place lies wholly in it and hides none of keepClear
    } cases[] = {
        {"a diagram right of the main window: below the diagram", main,
         {QRect(923, 18, 420, 400), typed}, QRect(923, 418, 477, 582)},
        {"no diagram: right of the main window", main, {typed}, QRect(923, 18, 390, 340)},
        {"a diagram below it too: left of the main window has no room, below the main window",
         QRect(300, 18, 700, 600), {QRect(1000, 18, 400, 600), QRect(300, 300, 680, 18)},
         QRect(0, 618, 1400, 382)},
    };
    for (const auto& c : cases) {
        const QPoint at = ComBas::placeClear(screen, c.occupied, keypad, c.keepClear);
        const QRect place(at, keypad);
        EXPECT_TRUE(screen.contains(place)) << c.what;
        EXPECT_TRUE(c.expectedIn.contains(place))
            << c.what << " at " << at.x() << "," << at.y();
        for (const QRect& r : c.keepClear)
            EXPECT_FALSE(place.intersects(r)) << c.what;
    }
    // Without a free place anywhere: the least of the diagrams hidden, and still on the screen.
    const QRect small(0, 0, 800, 600);
    const QList<QRect> diagrams{QRect(0, 0, 400, 600), QRect(400, 0, 400, 300),
                                QRect(400, 300, 400, 300)};
    const QPoint at = ComBas::placeClear(small, QRect(100, 100, 300, 300), {390, 340}, diagrams);
    EXPECT_TRUE(small.contains(QRect(at, QSize(390, 340))));
    // A place flush against the main window's right edge at the screen's edge stays inside.
    const QPoint edge =
        ComBas::placeClear(screen, QRect(1000, 100, 400, 500), keypad, {QRect(1010, 300, 380, 18)});
    EXPECT_TRUE(screen.contains(QRect(edge, keypad)));
    EXPECT_FALSE(QRect(edge, keypad).intersects(QRect(1010, 300, 380, 18)));
}

// On a 1024 x 768 screen with a diagram beside the main window there is no free place: the keypad
// covers the diagram or the right part of the sheet rather than the start of the typed line.
TEST(OpenedWindows, WithoutAFreePlaceTheKeypadLeavesTheStartOfTheTypedLine)
{
    const QRect screen(0, 0, 1024, 768);
    const QRect main(272, 165, 482, 463);
    const QRect diagram(590, 165, 434, 368);
    const QSize keypad(392, 505);
    for (const int lineY : {250, 400, 531}) {
        SCOPED_TRACE(lineY);
        const QRect typed(276, lineY, 474, 15);
        const QRect start(276, lineY, 237, 15); // its left half
        const QPoint at = ComBas::placeClear(screen, main, keypad, {diagram, typed}, start);
        const QRect place(at, keypad);
        EXPECT_TRUE(screen.contains(place));
        EXPECT_FALSE(place.intersects(start)) << at.x() << "," << at.y();
    }
}

// Where every place of the keypad's size covers something, a free column (or band) beside the main
// window that holds at least half its width and height takes it smaller, as tall as keeps its area.
TEST(OpenedWindows, AKeypadWithoutAFreePlaceGoesSmallerIntoTheFreeRoomBesideTheMainWindow)
{
    const QRect screen(0, 0, 1024, 768);
    const QRect main(272, 165, 482, 463);
    const QRect diagram(590, 165, 434, 368);
    const QSize keypad(392, 505), least(196, 252);
    struct Case {
        const char* what;
        QRect screen;
        QRect occupied;
        QList<QRect> keepClear;
        std::optional<QRect> room; // where the smaller keypad lies wholly
        qint64 leastArea;
    } cases[] = {
        {"1024 x 768, a diagram right: the column left of the main window, the whole area",
         screen, main, {diagram}, QRect(0, 0, 272, 768), qint64(keypad.width()) * keypad.height()},
        {"a diagram in the left column too: the column below it", screen, main,
         {diagram, QRect(0, 0, 272, 300)}, QRect(0, 300, 272, 468), qint64(least.width()) * 300},
        {"no room of half its size", QRect(0, 0, 800, 600), QRect(100, 0, 600, 600), {},
         std::nullopt, 0},
        {"a wide band below the main window", QRect(0, 0, 1400, 900), QRect(0, 0, 1400, 600),
         {}, QRect(0, 600, 1400, 300), qint64(keypad.width()) * keypad.height()},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> place =
            ComBas::placeSmaller(c.screen, c.occupied, keypad, c.keepClear, least);
        ASSERT_EQ(place.has_value(), c.room.has_value()) << c.what;
        if (!place)
            continue;
        EXPECT_TRUE(c.room->contains(*place))
            << c.what << ": " << place->x() << "," << place->y() << " " << place->width() << "x"
            << place->height();
        EXPECT_FALSE(place->intersects(c.occupied)) << c.what;
        for (const QRect& r : c.keepClear)
            EXPECT_FALSE(place->intersects(r)) << c.what;
        EXPECT_GE(place->width(), least.width()) << c.what;
        EXPECT_GE(place->height(), least.height()) << c.what;
        EXPECT_LE(place->width(), std::max(keypad.width(), c.room->width())) << c.what;
        EXPECT_GE(qint64(place->width()) * place->height(), c.leastArea) << c.what;
    }
}

// Where not even the keypad's least size fits in free room beside the main window (a 1920 x 1080
// screen at scale 2 holds 960 x 540), it goes over an editor before a diagram, below its title bar,
// and never over the main window; free room of the least size comes first however small.
TEST(OpenedWindows, WithoutFreeRoomTheKeypadGoesOverAnEditorBeforeADiagram)
{
    const QRect screen(0, 0, 960, 540);
    const QRect main(240, 50, 482, 453);
    const QSize keypad(392, 493), least(74, 110);
    const auto window = [](QRect frame, bool editor) {
        return ComBas::OpenWindow{frame, QRect(frame.topLeft(), QSize(frame.width(), 10)), editor};
    };
    const ComBas::OpenWindow diagramRight = window({526, 106, 434, 358}, false);
    const ComBas::OpenWindow editorLeft = window({0, 106, 390, 358}, true);
    const ComBas::OpenWindow diagramLeft = window({0, 106, 390, 358}, false);
    struct Case {
        const char* what;
        QList<ComBas::OpenWindow> windows;
        std::optional<QRect> room; // where it lies wholly
        QList<QRect> inSight;      // what it leaves in sight
    } cases[] = {
        {"a diagram right, an editor left, 4 px short of free room above them",
         {diagramRight, editorLeft}, QRect(0, 116, 240, 424),
         {diagramRight.frame, editorLeft.titleBar}},
        {"the same, the editor first", {editorLeft, diagramRight}, QRect(0, 116, 240, 424),
         {diagramRight.frame, editorLeft.titleBar}},
        {"the diagram lower: free room of its least size above it", 
         {window({526, 130, 434, 358}, false), editorLeft}, QRect(722, 0, 238, 130),
         {QRect(526, 130, 434, 358), editorLeft.frame}},
        {"diagrams on both sides: over one, below its title bar",
         {diagramRight, diagramLeft}, std::nullopt,
         {diagramRight.titleBar, diagramLeft.titleBar}},
        {"no window: the free column", {}, QRect(0, 0, 240, 540), {}},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> place =
            ComBas::placeSmallerOver(screen, main, keypad, c.windows, least);
        ASSERT_TRUE(place.has_value()) << c.what;
        SCOPED_TRACE(testing::Message() << c.what << ": " << place->x() << "," << place->y() << " "
                                        << place->width() << "x" << place->height());
        if (c.room) {
            EXPECT_TRUE(c.room->contains(*place));
        }
        EXPECT_TRUE(screen.contains(*place));
        EXPECT_FALSE(place->intersects(main));
        for (const QRect& r : c.inSight)
            EXPECT_FALSE(place->intersects(r));
        EXPECT_GE(place->width(), least.width());
        EXPECT_GE(place->height(), least.height());
    }
    // The main window across the screen but for margins narrower than the least size.
    EXPECT_FALSE(ComBas::placeSmallerOver(screen, screen.adjusted(20, 40, -20, -20), keypad,
                                          {diagramRight, editorLeft}, least));
}

// Where no free place is big enough, the keypad covers a diagram or an editor before the
// worksheet, and the main window's status bar stays in sight; with free screen it takes that.
TEST(OpenedWindows, TheKeypadCoversOpenWindowsBeforeTheWorksheet)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect main(0, 0, 1000, 700);
    const QRect status(0, 680, 1000, 20);
    const QList<QRect> opened{QRect(1000, 0, 600, 500), QRect(1000, 500, 590, 500)};
    const QRect typed(4, 300, 990, 18);
    const QList<QRect> keepClear = opened + QList<QRect>{typed};
    const ComBas::PlaceWeights weights{{QRect(4, 300, 495, 18), status}, true};
    struct Case {
        const char* what;
        QSize keypad;
        bool freePlace;
    } cases[] = {{"too big for the free strips", {390, 505}, false},
                 {"fits right of the editors", {300, 505}, true},
                 {"fits below the main window", {600, 360}, true}};
    for (const Case& c : cases) {
        const QRect place(ComBas::placeClear(screen, main, c.keypad, keepClear, weights), c.keypad);
        EXPECT_TRUE(screen.contains(place)) << c.what;
        EXPECT_FALSE(place.intersects(main)) << c.what << " at " << place.x() << "," << place.y();
        EXPECT_FALSE(place.intersects(status)) << c.what;
        if (c.freePlace) {
            for (const QRect& r : opened)
                EXPECT_FALSE(place.intersects(r)) << c.what;
        }
    }
}

// A further window steps one title bar down to the right of a window already there, and back up
// or to the left where the screen ends; a free place is kept. A step never covers more of the
// main window than another step that fits: then the window goes straight down.
TEST(OpenedWindows, CascadeOverWindowsAlreadyThere)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize frame(400, 350);
    const QRect mainInMiddle(380, 0, 500, 450);
    const struct {
        const char* what;
        QPoint start;
        QList<QPoint> taken;
        QRect occupied;
        QPoint expected;
    } cases[] = {
        {"free", {500, 0}, {{100, 100}}, {}, {500, 0}},
        {"one there", {500, 0}, {{500, 0}}, {}, {524, 24}},
        {"two there", {500, 0}, {{500, 0}, {524, 24}}, {}, {548, 48}},
        {"a few pixels off counts as there", {500, 0}, {{503, 2}}, {}, {524, 24}},
        {"at the right edge: down to the left", {880, 0}, {{880, 0}}, {}, {856, 24}},
        {"in the lower right corner: up to the left", {880, 450}, {{880, 450}}, {}, {856, 426}},
        {"left of the main window: straight down", {0, 0}, {{0, 0}}, mainInMiddle, {0, 24}},
        {"right of it at the edge: straight down", {880, 0}, {{880, 0}}, mainInMiddle, {880, 24}},
        {"two there: further down", {0, 0}, {{0, 0}, {0, 24}}, mainInMiddle, {0, 48}},
        {"main window out of reach: down to the left", {880, 0}, {{880, 0}}, {0, 0, 500, 450},
         {856, 24}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComBas::cascadePlace(c.start, frame, screen, c.taken, 24, c.occupied),
                  c.expected)
            << c.what;
}

// Where every place hides an open window, a new one goes over a window that holds only a
// command's own drawing rather than over one of the user's; without such a window it goes where
// it went before.
TEST(OpenedWindows, WithoutAFreePlaceANewWindowCoversACommandsDrawing)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize quarter(screen.width() / 2, screen.height() / 2);
    // Windows placed and sized by their frames, which tile the screen.
    const auto frameAt = [](QWidget& w, QPoint at, QSize frame) {
        w.resize(frame);
        w.show();
        w.resize(frame - (w.frameGeometry().size() - w.size()));
        w.move(at);
    };
    QWidget main;
    frameAt(main, screen.topLeft() + QPoint(quarter.width() / 2, 0),
            QSize(quarter.width(), screen.height()));
    // The four quarters of the screen, each holding a window.
    std::vector<std::unique_ptr<QWidget>> quarters;
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        auto w = std::make_unique<QWidget>();
        frameAt(*w, screen.topLeft() + QPoint(corner.x() * quarter.width(),
                                              corner.y() * quarter.height()),
                quarter);
        quarters.push_back(std::move(w));
    }
    ComBas::appWindows().mainWindow = &main;
    ComBas::appWindows().diagramWindows = [&quarters] {
        QList<QWidget*> windows;
        for (const auto& w : quarters)
            windows.append(w.get());
        return windows;
    };
    for (int drawing = 0; drawing < 4; ++drawing) {
        for (int k = 0; k < 4; ++k)
            quarters[size_t(k)]->setProperty(ComBas::kCommandDrawing, k == drawing);
        QWidget opened;
        opened.resize(quarters[0]->size());
        ComBas::placeOpenedWindow(&opened, std::nullopt);
        EXPECT_EQ(opened.pos(), quarters[size_t(drawing)]->frameGeometry().topLeft()) << drawing;
    }
    ComBas::appWindows().reset();
}

TEST(Docking, SnapToMainWindowMovesTheWindowAndSetsItsFlag)
{
    QWidget main;
    QWidget keypad;
    main.setGeometry(0, 0, 400, 300);
    const double tpp = ComBas::twipsPerPixel(&main);
    keypad.setGeometry(ComBas::toPixels(6000 + 200, &main), ComBas::toPixels(100, &main), 100, 100);
    bool& docked = ComBas::dockedFlags().keypadDocked;
    docked = false;
    ComBas::snapToMainWindow(true, &keypad, docked); // no main window registered: nothing
    EXPECT_FALSE(docked);
    ComBas::appWindows().mainWindow = &main;
    ComBas::snapToMainWindow(true, &keypad, docked);
    EXPECT_TRUE(docked);
    EXPECT_EQ(keypad.frameGeometry().topLeft(), QPoint(ComBas::toPixels(400 * tpp, &main), 0));
    ComBas::appWindows().reset();
}

TEST(Snapping, UserMovesSnapWhenSettledAndProgramMovesDoNot)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(work.x() + 200, work.y() + 200, 200, 100);
    window.show();
    modDocking::dockForm(&window);
    const QPoint frameOffset = window.frameGeometry().topLeft() - window.pos();
    const auto moveTo = [&](int x, bool byUser) {
        if (byUser) { // through the platform window, as a drag reports it
            window.windowHandle()->setPosition(x, work.y() + 200);
            QCoreApplication::processEvents();
        } else {
            window.move(x, work.y() + 200);
        }
        modDocking::settlePendingMoves();
        return window.frameGeometry().x();
    };
    EXPECT_EQ(moveTo(work.x() + 12 - frameOffset.x(), false), work.x() + 12);
    EXPECT_EQ(moveTo(work.x() + 11 - frameOffset.x(), true), work.x());
    modDocking::undockForm(&window);
}

} // namespace
