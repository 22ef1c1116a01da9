#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

class QWidget;

// Magnetic snapping of the program's windows while the user moves or sizes them, and docking of
// tool windows to the main window.
//
// Window managers on Linux do not hand the program the rectangle they propose during a drag, so
// the snapping is applied once the user's move or size has settled: the window then jumps onto
// the edges in reach. A window manager may place the window a few pixels off or refuse the move.
namespace modDocking {

constexpr int snapReach = 15; // pixels

// A rectangle with exclusive right and bottom edges, as the snapping rules measure it.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    static Rect fromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.x() + r.width(), r.y() + r.height()};
    }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const Rect&) const = default;
};

// What one drag remembers between snapping steps; snappedX/Y outlive the drag.
struct SnapState {
    int cursorOffsetX = 0;
    int cursorOffsetY = 0;
    bool snappedX = false;
    bool snappedY = false;
};

enum SnapMode { Moving = 1, Sizing = 2 };

// Sizing edges, numbered as the window system numbers them.
enum SizeEdge {
    EdgeLeft = 1,
    EdgeRight,
    EdgeTop,
    EdgeTopLeft,
    EdgeTopRight,
    EdgeBottom,
    EdgeBottomLeft,
    EdgeBottomRight
};

// Snap targets: element 0 the work area, then the other visible windows' rectangles.
QList<Rect> collectSnapRects(const Rect& workArea, const QList<Rect>& otherWindows);
// The same for a window of this program: the primary screen's work area and its other windows.
QList<Rect> collectSnapRects(const QWidget* self);

// One snapping step on the proposed rectangle rc (screen pixels). Moving uses the cursor
// position and the offsets in state; sizing moves only the dragged edges. Any other mode leaves
// rc as it is.
Rect snapRect(int mode, Rect rc, int edge, const QList<Rect>& targets, SnapState& state,
              QPoint cursor);

// Follows one user drag of a window: begin() with the frame the window had at rest when it starts
// to move or size, settle() when it has come to rest again. settle() answers the snapped frame
// rectangle, or the same one.
class DragTracker {
public:
    void begin(const Rect& frame, QPoint cursor, QList<Rect> targets);
    bool active() const { return active_; }
    Rect settle(const Rect& frame);
    const SnapState& state() const { return state_; }

private:
    Rect start_;
    QList<Rect> targets_;
    SnapState state_;
    bool active_ = false;
};

// Enters a window into the docking table (once) and snaps its user moves and sizes.
void dockForm(QWidget* form);
// Takes it out again; a window that is not in the table is left alone.
void undockForm(QWidget* form);
int dockCount();
// Snapping waits until a window has not moved for a moment; this settles every pending move now.
void settlePendingMoves();

} // namespace modDocking

namespace ComBas {

// Flags of the tool windows that lie against an edge of the main window, by window number.
struct DockedFlags {
    bool keypadDocked = false;
    std::array<bool, 101> diagDocked{};
    std::array<bool, 101> editorDocked{};
};
DockedFlags& dockedFlags();

constexpr int dockReachTwips = 300;

struct DockPlacement {
    QPoint topLeft; // twips
    bool docked = false;
};

// Where a tool window with the rectangle form (twips) goes beside the main window's rectangle.
DockPlacement dockPlacement(const QRect& mainWindow, const QRect& form);

// Moves the tool window flush against a near edge of the main window (when doSnap) and sets
// docked; does nothing when the window or the main window is not loaded.
void snapToMainWindow(bool doSnap, QWidget* form, bool& docked);

// Where a new window with this frame size goes beside the occupied rectangle (the main window,
// with its docked keypad): right of it, else left, below or above, the first side where the whole
// frame fits on the available area and covers none of the other windows; without room anywhere,
// the side that covers least of the main window (its left half, the line starts, counted twice),
// and of those the one that covers least of the other windows.
QPoint placeBeside(const QRect& available, const QRect& occupied, QSize frame,
                   const QList<QRect>& others = {});
// Where a tool window with this frame size goes that must leave keepClear in sight (the open
// diagrams, the line being typed): beside the occupied rectangle (the main window) or beside one
// of the rectangles to keep clear, wholly on the available area. Of these places the one that
// covers least of keepClear, then least of the occupied rectangle (its left half, the line
// starts, counted twice), then lies nearest to it and nearest to level with its top; among equals
// the first of right of, left of, below and above the occupied rectangle.
QPoint placeClear(const QRect& available, const QRect& occupied, QSize frame,
                  const QList<QRect>& keepClear);
// As above, and first of all leaving keepInSight free (the start of the line being typed): a place
// that covers it is taken only where every place does, and then the one that covers least of it.
QPoint placeClear(const QRect& available, const QRect& occupied, QSize frame,
                  const QList<QRect>& keepClear, const QRect& keepInSight);
// How a place that covers something is weighed.
struct PlaceWeights {
    // Covered only where every place covers them, and then as little as may be: the start of the
    // line being typed, the main window's status bar.
    QList<QRect> inSight;
    // Free screen first, then over the windows to keep clear, and only then over the occupied
    // rectangle (the worksheet); by default the other way round.
    bool windowsBeforeOccupied = false;
};
QPoint placeClear(const QRect& available, const QRect& occupied, QSize frame,
                  const QList<QRect>& keepClear, const PlaceWeights& weights);
// Where a tool window that every place of its own size leaves covering something fits smaller:
// in the free column left or right of the occupied rectangle (the main window), or the free band
// above or below it, on the available area and over none of keepClear. Its frame there is
// narrowed (lowered) to the room and made taller (wider) by as much as keeps its area, but never
// smaller than minimum nor larger than the room. The largest such frame; among equals the first
// of right of, left of, below and above the occupied rectangle. None when no room is that large.
std::optional<QRect> placeSmaller(const QRect& available, const QRect& occupied, QSize frame,
                                  const QList<QRect>& keepClear, QSize minimum);
// A diagram or editor window that is open: its frame and the title bar across its top.
struct OpenWindow {
    QRect frame;
    QRect titleBar;
    bool editor = false;
};
// Where a tool window goes smaller beside the occupied rectangle (the main window), as
// placeSmaller, when no place of its own size leaves everything in sight: in free room first;
// where not even the minimum fits there, over the editors, then over the diagrams too, their title
// bars left in sight so that a click brings them back; last over any of them. Never over the
// occupied rectangle. None when the screen has no room of the minimum beside it.
std::optional<QRect> placeSmallerOver(const QRect& available, const QRect& occupied, QSize frame,
                                      const QList<OpenWindow>& windows, QSize minimum);
// The main window's status bar in screen pixels; empty when it is hidden.
QRect mainStatusBar();
// start moved on by step, to the lower right where the available area leaves room, while a window
// of the program already has its top-left corner there; of the directions that reach a free place
// the one that covers least of occupied (the main window), straight up or down when the
// diagonals cover more.
QPoint cascadePlace(QPoint start, QSize frame, const QRect& available, const QList<QPoint>& taken,
                    int step, const QRect& occupied = {});

// Fields 0 and 1 of a window record (settings entry 54), twips, in pixels: where the last closed
// window stood relative to the main window. None when they are missing, or both 0, the corner
// where a window covers the main window's menus and typed line.
std::optional<QPoint> storedOffset(const QString& record, const QWidget* form);

// The line being typed in the worksheet target, across the sheet's width, in screen pixels; empty
// when the sheet is not shown.
QRect typedLine(const QWidget* target);
// The start of that line: its left half, or as far as its text and a few characters more reach.
QRect typedLineStart(const QWidget* target);

// topLeft moved down, as far as the available area leaves room, where a window of this frame size
// there would cover the main window's menu bar or the tool bar under it.
QPoint clearOfMainBars(QPoint topLeft, QSize frame, const QRect& available);

// topLeft moved up above (else down below) the main window's status bar where a window of this
// frame size there would cover it, and the place is on the available area and clear of the bars.
QPoint clearOfMainStatusBar(QPoint topLeft, QSize frame, const QRect& available);

// Places a window that the program opens (diagram, editor) before it is shown: at offset (pixels)
// from the main window's top-left corner when a place was stored, kept on the screen, else beside
// the main window; cascaded over the program's other diagram and editor windows. Where that place
// would cover one of them or the line being typed, it goes where it covers none of them
// (placeClear) and no more of the main window; without such a place the cascade stays.
// A window whose dynamic property kCommandDrawing is true holds only a command's own drawing:
// where no place leaves every window in sight, the new window goes over it rather than over
// another.
void placeOpenedWindow(QWidget* form, std::optional<QPoint> offset);
inline constexpr char kCommandDrawing[] = "commandDrawing";

} // namespace ComBas
