#include "services/ui/docking.h"

#include "platform/ui/windowsystem.h"
#include "services/settings.h"
#include "services/ui/appwindows.h"
#include "services/ui/onscreen.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace modDocking {
namespace {

// Best distance so far on one axis; a candidate must come strictly closer.
struct Axis {
    int best = snapReach;
    bool snapped = false;
    bool take(int distance)
    {
        if (distance >= best)
            return false;
        best = distance;
        snapped = true;
        return true;
    }
};

void moveSnapX(const Rect& p, const Rect& t, bool workArea, int w, Rect& rc, Axis& ax)
{
    const bool overlap = t.top < p.bottom + snapReach && t.bottom > p.top - snapReach;
    if (!overlap)
        return;
    if (ax.take(std::abs(p.left - t.left))) {
        rc.left = t.left;
        rc.right = t.left + w;
    } else if (!workArea && ax.take(std::abs(p.left - t.right))) {
        rc.left = t.right;
        rc.right = t.right + w;
    } else if (!workArea && ax.take(std::abs(p.right - t.left))) {
        rc.right = t.left;
        rc.left = t.left - w;
    } else if (ax.take(std::abs(p.right - t.right))) {
        rc.right = t.right;
        rc.left = t.right - w;
    }
}

void moveSnapY(const Rect& p, const Rect& t, bool workArea, int h, Rect& rc, Axis& ax)
{
    const bool overlap = t.left < p.right + snapReach && t.right > p.left - snapReach;
    if (!overlap)
        return;
    if (ax.take(std::abs(p.top - t.top))) {
        rc.top = t.top;
        rc.bottom = t.top + h;
    } else if (!workArea && ax.take(std::abs(p.top - t.bottom))) {
        rc.top = t.bottom;
        rc.bottom = t.bottom + h;
    } else if (!workArea && ax.take(std::abs(p.bottom - t.top))) {
        rc.bottom = t.top;
        rc.top = t.top - h;
    } else if (ax.take(std::abs(p.bottom - t.bottom))) {
        rc.bottom = t.bottom;
        rc.top = t.bottom - h;
    }
}

Rect snapMoving(Rect rc, const QList<Rect>& targets, SnapState& state, QPoint cursor)
{
    Rect p = rc;
    if (state.snappedX) {
        const int shift = (cursor.x() - p.left) - state.cursorOffsetX;
        p.left += shift, p.right += shift, rc.left += shift, rc.right += shift;
    } else {
        state.cursorOffsetX = cursor.x() - p.left;
    }
    if (state.snappedY) {
        const int shift = (cursor.y() - p.top) - state.cursorOffsetY;
        p.top += shift, p.bottom += shift, rc.top += shift, rc.bottom += shift;
    } else {
        state.cursorOffsetY = cursor.y() - p.top;
    }
    const int w = p.right - p.left;
    const int h = p.bottom - p.top;
    Axis ax, ay;
    for (int i = 0; i < targets.size(); ++i) {
        moveSnapX(p, targets[i], i == 0, w, rc, ax);
        moveSnapY(p, targets[i], i == 0, h, rc, ay);
    }
    state.snappedX = ax.snapped;
    state.snappedY = ay.snapped;
    return rc;
}

Rect snapSizing(Rect rc, int edge, const QList<Rect>& targets)
{
    const bool leftEdge = edge == EdgeLeft || edge == EdgeTopLeft || edge == EdgeBottomLeft;
    const bool topEdge = edge == EdgeTop || edge == EdgeTopLeft || edge == EdgeTopRight;
    const int ex = leftEdge ? rc.left : rc.right;
    const int ey = topEdge ? rc.top : rc.bottom;
    int nx = ex, ny = ey;
    Axis ax, ay;
    for (const Rect& t : targets) {
        if (ax.take(std::abs(ex - t.left)))
            nx = t.left;
        else if (ax.take(std::abs(ex - t.right)))
            nx = t.right;
        if (ay.take(std::abs(ey - t.top)))
            ny = t.top;
        else if (ay.take(std::abs(ey - t.bottom)))
            ny = t.bottom;
    }
    (leftEdge ? rc.left : rc.right) = nx;
    (topEdge ? rc.top : rc.bottom) = ny;
    return rc;
}

// The edge code of a size change, from the edges that moved.
int draggedEdge(const Rect& from, const Rect& to)
{
    const bool left = to.left != from.left;
    const bool top = to.top != from.top;
    const bool bottom = !top && to.bottom != from.bottom;
    const bool right = !left && to.right != from.right;
    if (top)
        return left ? EdgeTopLeft : right ? EdgeTopRight : EdgeTop;
    if (bottom)
        return left ? EdgeBottomLeft : right ? EdgeBottomRight : EdgeBottom;
    return left ? EdgeLeft : EdgeRight;
}

bool isSnapTarget(const QWidget* w, const QWidget* self)
{
    if (w == self || !w->isVisible() || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

} // namespace

QList<Rect> collectSnapRects(const Rect& workArea, const QList<Rect>& otherWindows)
{
    QList<Rect> targets{workArea};
    targets.append(otherWindows);
    return targets;
}

QList<Rect> collectSnapRects(const QWidget* self)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Rect work = Rect::fromQRect(screen ? screen->availableGeometry() : QRect());
    QList<Rect> others;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (isSnapTarget(w, self))
            others.append(Rect::fromQRect(w->frameGeometry()));
    return collectSnapRects(work, others);
}

Rect snapRect(int mode, Rect rc, int edge, const QList<Rect>& targets, SnapState& state,
              QPoint cursor)
{
    if (mode == Moving)
        return snapMoving(rc, targets, state, cursor);
    if (mode == Sizing)
        return snapSizing(rc, edge, targets);
    return rc;
}

void DragTracker::begin(const Rect& frame, QPoint cursor, QList<Rect> targets)
{
    start_ = frame;
    targets_ = std::move(targets);
    state_.cursorOffsetX = cursor.x() - frame.left;
    state_.cursorOffsetY = cursor.y() - frame.top;
    active_ = true;
}

Rect DragTracker::settle(const Rect& frame)
{
    if (!active_)
        return frame;
    active_ = false;
    const bool sized = frame.right - frame.left != start_.right - start_.left ||
                       frame.bottom - frame.top != start_.bottom - start_.top;
    if (sized)
        return snapRect(Sizing, frame, draggedEdge(start_, frame), targets_, state_, {});
    if (frame == start_)
        return frame;
    // The drag is over: the cursor stands where it held the window, so snapping never shifts
    // the window back to wherever the cursor went after the button was released.
    const QPoint cursor(frame.left + state_.cursorOffsetX, frame.top + state_.cursorOffsetY);
    return snapRect(Moving, frame, 0, targets_, state_, cursor);
}

namespace {

constexpr int settleMs = 200;

// Watches one window: spontaneous moves and sizes come from the user (through the window
// manager); the program's own move() and resize() calls arrive as non-spontaneous events.
class DockWatcher : public QObject {
public:
    explicit DockWatcher(QWidget* form) : QObject(form), form_(form), rest_(frame())
    {
        settleTimer_.setSingleShot(true);
        settleTimer_.setInterval(settleMs);
        connect(&settleTimer_, &QTimer::timeout, this, &DockWatcher::settle);
        form->installEventFilter(this);
    }
    ~DockWatcher() override
    {
        if (form_)
            form_->removeEventFilter(this);
    }
    QWidget* form() const { return form_; }
    void settleNow()
    {
        if (settleTimer_.isActive()) {
            settleTimer_.stop();
            settle();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool geometry = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        if (watched != form_ || !geometry)
            return false;
        // Until the window is on the screen, the window system's moves are the window manager
        // placing it, not the user dragging it.
        const QWindow* window = form_->windowHandle();
        if (event->spontaneous() && window && window->isExposed()) {
            if (!tracker_.active())
                tracker_.begin(rest_, QCursor::pos(), collectSnapRects(form_));
            settleTimer_.start();
        } else if (!tracker_.active()) {
            rest_ = frame();
        }
        return false; // never swallows the window's events
    }

private:
    Rect frame() const { return Rect::fromQRect(form_->frameGeometry()); }
    void settle()
    {
        const Rect now = frame();
        const Rect snapped = tracker_.settle(now);
        rest_ = snapped;
        if (snapped == now)
            return;
        if (snapped.right - snapped.left != now.right - now.left ||
            snapped.bottom - snapped.top != now.bottom - now.top) {
            const QSize frameExtra = form_->frameGeometry().size() - form_->size();
            form_->resize(snapped.toQRect().size() - frameExtra);
        }
        form_->move(snapped.left, snapped.top);
    }

    QPointer<QWidget> form_;
    Rect rest_; // the frame when the window last came to rest
    DragTracker tracker_;
    QTimer settleTimer_;
};

std::vector<QPointer<DockWatcher>>& dockTable()
{
    static std::vector<QPointer<DockWatcher>> table;
    std::erase_if(table, [](const QPointer<DockWatcher>& w) { return w.isNull(); });
    return table;
}

} // namespace

void dockForm(QWidget* form)
{
    if (!form || !windowsystem::placesWindows()) // the window system places the windows
        return;
    auto& table = dockTable();
    for (const auto& w : table)
        if (w->form() == form)
            return;
    table.emplace_back(new DockWatcher(form));
}

void undockForm(QWidget* form)
{
    auto& table = dockTable();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [form](const auto& w) { return w->form() == form; });
    if (it == table.end())
        return;
    delete it->data();
    table.erase(it);
}

int dockCount()
{
    return static_cast<int>(dockTable().size());
}

void settlePendingMoves()
{
    for (const auto& watcher : dockTable())
        watcher->settleNow();
}

} // namespace modDocking

namespace ComBas {

DockedFlags& dockedFlags()
{
    static DockedFlags flags;
    return flags;
}

DockPlacement dockPlacement(const QRect& mainWindow, const QRect& form)
{
    constexpr int d = dockReachTwips;
    const int mL = mainWindow.x(), mT = mainWindow.y();
    const int mR = mL + mainWindow.width(), mB = mT + mainWindow.height();
    const int fL = form.x(), fT = form.y();
    const int fR = fL + form.width(), fB = fT + form.height();
    const auto within = [](int lo, int v, int hi) { return lo < v && v < hi; };

    const bool vertical =
        within(mT - d, fB, mB + d) || within(mT - d, fT, mB + d) || (fB > mB && fT < mT);
    const bool horizontal =
        within(mL - d, fR, mR + d) || within(mL - d, fL, mR + d) || (fR > mR && fL < mL);
    const bool nearRight = vertical && within(mR - d, fL, mR + d);
    const bool nearLeft = vertical && within(mL - d, fR, mL + d);
    const bool nearBottom = horizontal && within(mB - d, fT, mB + d);
    const bool nearTop = horizontal && within(mT - d, fB, mT + d);

    DockPlacement place{QPoint(fL, fT), nearRight || nearLeft || nearBottom || nearTop};
    QPoint& p = place.topLeft;
    if (nearRight || nearLeft) {
        p.setX(nearRight ? mR : mL - form.width());
        if (within(mT - d, fT, mT + d))
            p.setY(mT);
    } else if (nearBottom || nearTop) {
        p.setY(nearBottom ? mB : mT - form.height());
        if (within(mR - d, fR, mR + d))
            p.setX(mR - form.width());
        if (within(mL - d, fL, mL + d))
            p.setX(mL);
    }
    return place;
}

void snapToMainWindow(bool doSnap, QWidget* form, bool& docked)
{
    QWidget* main = appWindows().mainWindow;
    if (!form || !main)
        return;
    if (!windowsystem::placesWindows()) {
        docked = false;
        return;
    }
    const double tpp = twipsPerPixel(main);
    const auto twips = [tpp](const QRect& r) {
        const auto t = [tpp](int v) { return static_cast<int>(std::lround(v * tpp)); };
        return QRect(t(r.x()), t(r.y()), t(r.width()), t(r.height()));
    };
    const DockPlacement place =
        dockPlacement(twips(estimatedFrame(main)), twips(estimatedFrame(form)));
    docked = place.docked;
    if (doSnap && place.docked) {
        form->move(toPixels(place.topLeft.x(), form), toPixels(place.topLeft.y(), form));
        keepOnScreen(form); // flush against a main window at the screen's edge is beyond it
    }
}

QPoint placeBeside(const QRect& available, const QRect& occupied, QSize frame,
                   const QList<QRect>& others)
{
    const auto areaOf = [](const QRect& r) {
        return r.isEmpty() ? qint64(0) : qint64(r.width()) * r.height();
    };
    const int w = frame.width(), h = frame.height();
    const QPoint sides[] = {{occupied.x() + occupied.width(), occupied.y()},
                            {occupied.x() - w, occupied.y()},
                            {occupied.x(), occupied.y() + occupied.height()},
                            {occupied.x(), occupied.y() - h}};
    // The left half of the main window holds the starts of the worksheet lines: covering it
    // counts twice, so that a window without room beside goes over the line ends.
    const QRect leftHalf(occupied.topLeft(), QSize(occupied.width() / 2, occupied.height()));
    QPoint best;
    std::pair<qint64, qint64> least{-1, -1}; // of the main window, then of the other windows
    for (const QPoint& side : sides) {
        // Pulled onto the available area, right and bottom edges first, so that a frame larger
        // than the area keeps its top-left corner on it.
        QPoint p = side;
        p.setX(std::max(std::min(p.x(), available.x() + available.width() - w), available.x()));
        p.setY(std::max(std::min(p.y(), available.y() + available.height() - h), available.y()));
        const QRect place(p, frame);
        const QRect covered = place.intersected(occupied);
        std::pair<qint64, qint64> cost{areaOf(covered) + areaOf(covered.intersected(leftHalf)), 0};
        for (const QRect& other : others)
            cost.second += areaOf(place.intersected(other));
        if (least.first < 0 || cost < least) {
            best = p;
            least = cost;
        }
        if (cost == std::pair<qint64, qint64>{0, 0})
            break;
    }
    return best;
}

QPoint placeClear(const QRect& available, const QRect& occupied, QSize frame,
                  const QList<QRect>& keepClear)
{
    return placeClear(available, occupied, frame, keepClear, QRect());
}

QPoint placeClear(const QRect& available, const QRect& occupied, QSize frame,
                  const QList<QRect>& keepClear, const QRect& keepInSight)
{
    return placeClear(available, occupied, frame, keepClear, PlaceWeights{{keepInSight}, false});
}

QPoint placeClear(const QRect& available, const QRect& occupied, QSize frame,
                  const QList<QRect>& keepClear, const PlaceWeights& weights)
{
    const auto areaOf = [](const QRect& r) {
        return r.isEmpty() ? qint64(0) : qint64(r.width()) * r.height();
    };
    const int w = frame.width(), h = frame.height();
    // Edges to lie against: each rectangle's far sides and its own edges, for both axes.
    QList<int> xs{occupied.x() + occupied.width(), occupied.x() - w, occupied.x(),
                  occupied.x() + occupied.width() - w};
    QList<int> ys{occupied.y(), occupied.y() + occupied.height(), occupied.y() - h,
                  occupied.y() + occupied.height() - h};
    for (const QRect& r : keepClear) {
        if (r.isEmpty())
            continue;
        xs << r.x() + r.width() << r.x() - w << r.x();
        ys << r.y() + r.height() << r.y() - h << r.y();
    }
    for (const QRect& keepInSight : weights.inSight) {
        if (keepInSight.isEmpty())
            continue;
        // right of it, above or below it
        xs << keepInSight.x() + keepInSight.width();
        ys << keepInSight.y() + keepInSight.height() << keepInSight.y() - h;
    }
    const QRect leftHalf(occupied.topLeft(), QSize(occupied.width() / 2, occupied.height()));
    const auto gap = [&occupied](const QRect& r) {
        const int dx = std::max({0, occupied.x() - (r.x() + r.width()),
                                 r.x() - (occupied.x() + occupied.width())});
        const int dy = std::max({0, occupied.y() - (r.y() + r.height()),
                                 r.y() - (occupied.y() + occupied.height())});
        // Touching first, then level with its top, as a docked window lies beside it.
        return std::pair<qint64, qint64>(qint64(dx) + dy, std::abs(r.y() - occupied.y()));
    };
    // The four sides of the occupied rectangle come first, then every pair of edges.
    QList<QPoint> candidates{{xs[0], ys[0]}, {xs[1], ys[0]}, {xs[2], ys[1]}, {xs[2], ys[2]}};
    for (int x : std::as_const(xs))
        for (int y : std::as_const(ys))
            candidates.append({x, y});
    QPoint best;
    using Cost = std::tuple<qint64, qint64, qint64, std::pair<qint64, qint64>>;
    Cost least{-1, 0, 0, {}};
    for (QPoint p : std::as_const(candidates)) {
        p.setX(std::max(std::min(p.x(), available.x() + available.width() - w), available.x()));
        p.setY(std::max(std::min(p.y(), available.y() + available.height() - h), available.y()));
        const QRect place(p, frame);
        qint64 hidden = 0;
        for (const QRect& r : keepClear)
            hidden += areaOf(place.intersected(r));
        const QRect covered = place.intersected(occupied);
        qint64 inSight = 0;
        for (const QRect& r : weights.inSight)
            inSight += areaOf(place.intersected(r));
        const qint64 main = areaOf(covered) + areaOf(covered.intersected(leftHalf));
        const Cost cost = weights.windowsBeforeOccupied
                              ? Cost{inSight, main, hidden, gap(place)}
                              : Cost{inSight, hidden, main, gap(place)};
        if (std::get<0>(least) < 0 || cost < least) {
            best = p;
            least = cost;
        }
    }
    return best;
}

std::optional<QRect> placeSmaller(const QRect& available, const QRect& occupied, QSize frame,
                                  const QList<QRect>& keepClear, QSize minimum)
{
    const qint64 area = qint64(frame.width()) * frame.height();
    const auto free = [&](const QRect& r) {
        return available.contains(r) && !r.intersects(occupied)
               && std::none_of(keepClear.begin(), keepClear.end(),
                               [&r](const QRect& k) { return r.intersects(k); });
    };
    std::optional<QRect> best;
    const auto consider = [&](const QRect& r) {
        if (r.width() >= minimum.width() && r.height() >= minimum.height() && free(r)
            && (!best || qint64(r.width()) * r.height() > qint64(best->width()) * best->height()))
            best = r;
    };
    const int availableRight = available.x() + available.width();
    const int availableBottom = available.y() + available.height();
    // The lengths to try from the longest down: steps of an eighth, the least one, and each span
    // between the area's edges and the windows to keep clear that holds the least one.
    const auto lengths = [](int longest, int least, const QList<int>& starts, const QList<int>& ends) {
        QList<int> tried;
        for (int length = longest; length >= least; length -= std::max(1, longest / 8))
            tried << length;
        tried << least;
        for (int start : std::as_const(starts))
            for (int end : std::as_const(ends))
                if (end - start >= least && end - start < longest)
                    tried << end - start;
        return tried;
    };
    // A column beside the occupied rectangle: as wide as the room, as tall as the area needs.
    const auto column = [&](int roomLeft, int roomRight, bool toTheRight) {
        const int w = std::min(frame.width(), roomRight - roomLeft);
        if (w <= 0)
            return;
        const int h = int(std::min<qint64>(available.height(),
                                           std::max<qint64>(frame.height(), (area + w - 1) / w)));
        const int x = toTheRight ? roomLeft : roomRight - w;
        QList<int> tops{available.y()}, bottoms{availableBottom};
        for (const QRect& k : keepClear) {
            tops << k.y() + k.height();
            bottoms << k.y();
        }
        for (int height : lengths(h, minimum.height(), tops, bottoms)) {
            // Level with the occupied rectangle's top, else below or above a window to keep clear.
            QList<int> ys{occupied.y()};
            for (const QRect& k : keepClear)
                ys << k.y() + k.height() << k.y() - height;
            for (int y : std::as_const(ys))
                consider(QRect(x, std::clamp(y, available.y(), availableBottom - height), w, height));
        }
    };
    // A band above or below it: as high as the room, as wide as the area needs.
    const auto band = [&](int roomTop, int roomBottom, bool below) {
        const int h = std::min(frame.height(), roomBottom - roomTop);
        if (h <= 0)
            return;
        const int w = int(std::min<qint64>(available.width(),
                                           std::max<qint64>(frame.width(), (area + h - 1) / h)));
        const int y = below ? roomTop : roomBottom - h;
        QList<int> lefts{available.x()}, rights{availableRight};
        for (const QRect& k : keepClear) {
            lefts << k.x() + k.width();
            rights << k.x();
        }
        for (int width : lengths(w, minimum.width(), lefts, rights)) {
            QList<int> xs{occupied.x()};
            for (const QRect& k : keepClear)
                xs << k.x() + k.width() << k.x() - width;
            for (int x : std::as_const(xs))
                consider(QRect(std::clamp(x, available.x(), availableRight - width), y, width, h));
        }
    };
    column(occupied.x() + occupied.width(), availableRight, true);
    column(available.x(), occupied.x(), false);
    band(occupied.y() + occupied.height(), availableBottom, true);
    band(available.y(), occupied.y(), false);
    return best;
}

std::optional<QRect> placeSmallerOver(const QRect& available, const QRect& occupied, QSize frame,
                                      const QList<OpenWindow>& windows, QSize minimum)
{
    // What stays in sight: each window whole, or only its title bar.
    const auto inSight = [&windows](bool editors, bool diagrams) {
        QList<QRect> keep;
        for (const OpenWindow& w : windows)
            keep.append((w.editor ? editors : diagrams) ? w.frame : w.titleBar);
        return keep;
    };
    for (const auto& [editors, diagrams] :
         {std::pair{true, true}, std::pair{false, true}, std::pair{false, false}})
        if (auto room = placeSmaller(available, occupied, frame, inSight(editors, diagrams), minimum))
            return room;
    return placeSmaller(available, occupied, frame, {}, minimum);
}

QPoint cascadePlace(QPoint start, QSize frame, const QRect& available, const QList<QPoint>& taken,
                    int step, const QRect& occupied)
{
    const auto isTaken = [&taken, step](QPoint p) {
        return std::any_of(taken.begin(), taken.end(), [p, step](QPoint t) {
            return std::abs(t.x() - p.x()) < step / 2 + 1 && std::abs(t.y() - p.y()) < step / 2 + 1;
        });
    };
    const auto fits = [&available, frame](QPoint p) {
        return available.contains(QRect(p, frame));
    };
    const auto covered = [&occupied, frame](QPoint p) {
        const QRect r = QRect(p, frame).intersected(occupied);
        return r.isEmpty() ? qint64(0) : qint64(r.width()) * r.height();
    };
    // One title bar at a time in one direction, down to the right first, until the place is free;
    // of the directions that reach a free place the one that covers least of the occupied
    // rectangle, so that a window in the way never pushes the next onto the main window.
    const QPoint steps[] = {{step, step},  {-step, step},  {0, step},
                            {step, -step}, {-step, -step}, {0, -step}};
    std::optional<QPoint> best, farthest;
    for (const QPoint& s : steps) {
        QPoint p = start;
        for (qsizetype k = 0; k <= taken.size() && isTaken(p) && fits(p + s); ++k)
            p += s;
        if (!isTaken(p) && (!best || covered(p) < covered(*best)))
            best = p;
        if (!farthest && p != start)
            farthest = p;
    }
    return best ? *best : farthest.value_or(start);
}

std::optional<QPoint> storedOffset(const QString& record, const QWidget* form)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double left = recNumber(0, record, nan), top = recNumber(1, record, nan);
    if (std::isnan(left) || std::isnan(top) || (left == 0 && top == 0))
        return std::nullopt;
    const auto pixels = [form](double twips) {
        return toPixels(std::clamp(twips, -60000.0, 60000.0), form);
    };
    return QPoint(pixels(left), pixels(top));
}

QRect typedLine(const QWidget* target)
{
    const auto* sheet = qobject_cast<const QPlainTextEdit*>(target);
    if (!sheet || !sheet->isVisible())
        return {};
    const QRect caret = sheet->cursorRect();
    const QWidget* view = sheet->viewport();
    return QRect(view->mapToGlobal(QPoint(0, caret.top())), QSize(view->width(), caret.height()));
}

// A window over the right part of the sheet leaves the start of the line readable.
QRect typedLineStart(const QWidget* target)
{
    const QRect line = typedLine(target);
    if (line.isEmpty())
        return {};
    const auto* sheet = static_cast<const QPlainTextEdit*>(target);
    QTextCursor end = sheet->textCursor();
    end.movePosition(QTextCursor::EndOfBlock);
    const int textEnd = std::max(sheet->cursorRect(end).right(), sheet->cursorRect().right())
                        + 4 * sheet->fontMetrics().averageCharWidth();
    const int width = std::clamp(textEnd, line.width() / 2, line.width());
    return QRect(line.topLeft(), QSize(width, line.height()));
}

namespace {

// The main window's menu bar and the tool bar under it, in screen pixels; empty when it has no
// menu bar in sight.
QRect mainBarsOf(const QWidget* main)
{
    const auto* window = qobject_cast<const QMainWindow*>(main);
    const QWidget* menu = window ? window->menuWidget() : nullptr;
    if (!menu || !menu->isVisible())
        return {};
    QRect bars(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    for (const QToolBar* bar : main->findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        const QRect r(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        if (r.top() <= bars.bottom() + 4 && r.bottom() > bars.bottom())
            bars = bars.united(r);
    }
    return bars;
}

} // namespace

QRect mainStatusBar()
{
    const QWidget* main = appWindows().mainWindow;
    const QWidget* bar = main ? main->findChild<QWidget*>(QStringLiteral("StatBar")) : nullptr;
    if (!bar || !bar->isVisible())
        return {};
    return {bar->mapToGlobal(QPoint(0, 0)), bar->size()};
}

QPoint clearOfMainStatusBar(QPoint topLeft, QSize frame, const QRect& available)
{
    const QRect status = mainStatusBar();
    if (status.isEmpty() || !QRect(topLeft, frame).intersects(status))
        return topLeft;
    const QRect bars = mainBarsOf(appWindows().mainWindow);
    const auto free = [&](QPoint p) {
        const QRect r(p, frame);
        return available.contains(r) && !r.intersects(status) && !r.intersects(bars);
    };
    const QPoint above(topLeft.x(), status.y() - frame.height());
    const QPoint below(topLeft.x(), status.y() + status.height());
    return free(above) ? above : free(below) ? below : topLeft;
}

QPoint clearOfMainBars(QPoint topLeft, QSize frame, const QRect& available)
{
    const QRect bars = mainBarsOf(appWindows().mainWindow);
    if (bars.isEmpty() || !QRect(topLeft, frame).intersects(bars))
        return topLeft;
    const int below = std::min(bars.y() + bars.height(),
                               available.y() + available.height() - frame.height());
    return {topLeft.x(), std::max(topLeft.y(), below)};
}

void placeOpenedWindow(QWidget* form, std::optional<QPoint> offset)
{
    QWidget* main = appWindows().mainWindow;
    if (!form)
        return;
    const QScreen* screen = main ? main->screen() : form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the first show the window has no frame yet: it gets the main window's.
    const QSize margins = main ? main->frameGeometry().size() - main->size() : QSize();
    const QSize frame = form->size() + margins;
    const QRect available = screen->availableGeometry();
    QRect occupied = main ? main->frameGeometry() : QRect(available.topLeft(), QSize());
    const QWidget* keypad = appWindows().keypad;
    if (main && keypad && keypad->isVisible() && dockedFlags().keypadDocked)
        occupied = occupied.united(keypad->frameGeometry());
    QPoint place;
    if (offset) {
        const QRect area = screen->geometry();
        const QPoint mainPos = main ? main->pos() : QPoint();
        place = mainPos + *offset;
        place.setX(std::max(std::min(std::max(place.x(), 0),
                                     area.x() + area.width() - frame.width()), 0));
        place.setY(std::max(std::min(std::max(place.y(), 0),
                                     area.y() + area.height() - frame.height()), 0));
    }
    QList<QRect> opened;
    // Windows that hold only a command's own drawing (a cobweb, an integral's area): where no
    // place is free, covering one of them costs the user less than covering one of theirs.
    QList<QRect> commandDrawings;
    for (const auto& windows : {appWindows().diagramWindows, appWindows().editorWindows})
        if (windows)
            for (const QWidget* w : windows())
                if (w != form && w->isVisible()) {
                    opened.append(w->frameGeometry());
                    if (w->property(kCommandDrawing).toBool())
                        commandDrawings.append(w->frameGeometry());
                }
    if (!offset)
        place = placeBeside(available, occupied, frame, opened);
    QList<QPoint> taken;
    for (const QRect& r : opened)
        taken.append(r.topLeft());
    // One title bar further for each window in the way, so that its caption stays in sight.
    const int step = std::max(margins.height() > 0 ? main->geometry().y() - main->y() : 0, 24);
    const QPoint cascaded = cascadePlace(place, frame, available, taken, step, occupied);

    // The open windows and the line being typed stay in sight where there is room for that.
    QWidget* sheet = appWindows().worksheet ? appWindows().worksheet() : nullptr;
    const QRect line = typedLine(sheet), lineStart = typedLineStart(sheet);
    QList<QRect> keepClear = opened;
    if (!line.isEmpty())
        keepClear.append(line);
    const auto areaOf = [](const QRect& r) {
        return r.isEmpty() ? qint64(0) : qint64(r.width()) * r.height();
    };
    const auto hides = [&](QPoint p) {
        const QRect r(p, frame);
        return std::any_of(keepClear.begin(), keepClear.end(),
                           [&r](const QRect& k) { return r.intersects(k); });
    };
    QPoint chosen = cascaded;
    if (hides(cascaded)) {
        const QPoint clear = placeClear(available, occupied, frame, keepClear, lineStart);
        if (!hides(clear) && available.contains(QRect(clear, frame))
            && areaOf(QRect(clear, frame).intersected(occupied))
                   <= areaOf(QRect(cascaded, frame).intersected(occupied)))
            chosen = clear;
    }
    if (hides(chosen) && !commandDrawings.isEmpty()) {
        // Over a command drawing, where that leaves the user's windows and the typed line in
        // sight and covers no more of the main window.
        QList<QRect> users = keepClear;
        for (const QRect& r : std::as_const(commandDrawings))
            users.removeOne(r);
        const auto hidesUsers = [&](QPoint p) {
            const QRect r(p, frame);
            return std::any_of(users.begin(), users.end(),
                               [&r](const QRect& k) { return r.intersects(k); });
        };
        // One title bar aside from the latest one, so that its caption stays in sight, else
        // right over one of them.
        QList<QPoint> candidates{cascadePlace(commandDrawings.back().topLeft(), frame, available,
                                              taken, step, occupied)};
        for (auto r = commandDrawings.crbegin(); r != commandDrawings.crend(); ++r)
            candidates.append(r->topLeft());
        if (hidesUsers(chosen))
            for (const QPoint& over : std::as_const(candidates))
                if (!hidesUsers(over) && available.contains(QRect(over, frame)) &&
                    areaOf(QRect(over, frame).intersected(occupied)) <=
                        areaOf(QRect(chosen, frame).intersected(occupied))) {
                    chosen = over;
                    break;
                }
    }
    // Without a free place it covers part of the main window, but never its menu bar and tool
    // bar: it goes down below them, as far as the screen leaves room.
    if (const QPoint below = clearOfMainBars(chosen, frame, available); below != chosen) {
        chosen = below;
        // Down there it keeps the cascade: not on the corner of a window already there.
        while (taken.contains(chosen) && chosen.y() + step + frame.height()
                                             <= available.y() + available.height())
            chosen.ry() += step;
    }
    // Nor its status bar, where the message of a line typed over stands.
    chosen = clearOfMainStatusBar(chosen, frame, available);
    // Still over another window (a small screen, or a large one at a high scale), it goes smaller
    // into a free column (or band) beside the main window where the screen has one, as the keypad
    // does: half its size at least, else down to its smallest size.
    const auto coversAWindow = [&](const QRect& r) {
        return std::any_of(opened.begin(), opened.end(),
                           [&r](const QRect& o) { return r.intersects(o); });
    };
    if (coversAWindow(QRect(chosen, frame))) {
        const QSize smallest = form->minimumSizeHint().expandedTo(form->minimumSize()) + margins;
        std::optional<QRect> room;
        for (const QSize least : {(frame / 2).expandedTo(smallest), smallest})
            if (!room)
                room = placeSmaller(available, occupied, frame, keepClear, least);
        if (room) {
            form->resize(room->size() - margins);
            chosen = room->topLeft();
        }
    }
    form->move(chosen);
}

} // namespace ComBas
