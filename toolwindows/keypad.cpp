/*
 * Shows a floating on-screen keyboard for the worksheet: clicks on its keys paste text, delete, or
 * evaluate the line through the KeypadHost, and keys typed while it has the focus are passed on to
 * the worksheet. The constructor builds the bars, the scroll bar and a hidden template; load()
 * then applies the stored size, registers the window and runs layoutKeys(), which turns the
 * computed layout into buttons. Button number n belongs to layout key n - 1, and clicks, hovering
 * and scrolling rely on that pairing. Size, offset and tick are written back when the loaded
 * window closes.
 */
#include "toolwindows/keypad.h"

#include "engine/userconsts.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/onscreen.h"
#include "services/ui/ontop.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"
#include "worksheet/keywords.h"
#include "worksheet/textcommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The settings entry holds one record: fields 0 and 1 are the left and top offset from the main
// window, 2 and 3 the width and height, all in twips, and 4 is the on-top tick. unloadHandler()
// writes these numbers, load() and taskRestorePosition read them, so both sides must change
// together.
constexpr int kEntry = 52;
constexpr int kCaption = 1380, kOnTop = 1381;
// Design measures, twips.
constexpr double kBarHeight = 495, kStripHeight = 60, kScrollWidth = 270;
// This comes to 1080 by 1485 twips, which also catches a stored size of 0, because Qt raises a
// smaller resize to the minimum.
constexpr double kMinInnerWidth = 4 * kScrollWidth, kMinInnerHeight = 3 * kBarHeight;

// The main window's place the keypad's offset is taken against: its normal placement, which a
// maximized or minimized main window keeps for the next start.
QPoint placementOrigin(const QWidget& main)
{
    // A minimized main window keeps its place, and the next start shows it normal there: its
    // place is the origin then as at that start, or the offset would move at every start.
    if (main.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return main.normalGeometry().topLeft();
    // The normal and the minimized case end here. unloadHandler() subtracts this origin and
    // taskRestorePosition adds it, so an unchanged main window gives the keypad its old place
    // back.
    return main.pos();
}

// The program's open diagram and editor windows.
QList<ComBas::OpenWindow> openToolWindows(const QWidget* self)
{
    // The keypad passes itself as self so that it does not count as an obstacle to its own
    // placement. Hidden windows are left out too, as they cover nothing on the screen.
    QList<ComBas::OpenWindow> open;
    const auto add = [&](const std::function<QList<QWidget*>()>& windows, bool editors) {
        // The window lists are optional callbacks, and calling an empty std::function would throw.
        if (windows)
            for (const QWidget* w : windows())
                if (w != self && w->isVisible()) {
                    const QRect frame = w->frameGeometry();
                    // The title bar is the part of the frame above the client area: a frame at y =
                    // 100 with its client area at y = 130 gives a title 30 pixels high.
                    const QRect title(frame.topLeft(),
                                      QSize(frame.width(), w->geometry().y() - frame.y()));
                    open.append({frame, title, editors});
                }
    };
    add(ComBas::appWindows().diagramWindows, false);
    add(ComBas::appWindows().editorWindows, true);
    return open;
}

QList<QRect> openToolFrames(const QWidget* self)
{
    QList<QRect> frames;
    for (const ComBas::OpenWindow& w : openToolWindows(self))
        frames.append(w.frame);
    return frames;
}

// Reads a number from the stored record. The clamp keeps a damaged value from reaching the pixel
// conversions and the geometry as a huge number.
double field(const QString& record, int index)
{
    return std::clamp(ComBas::recNumber(index, record), -60000.0, 60000.0); // missing: 0
}

// Rounds to whole twips, so the record holds plain integers without a decimal separator.
QString twipsText(double twips)
{
    return QString::number(std::lround(twips));
}

QFont designFont()
{
    QFont f(ComBas::substituteFamily(QStringLiteral("MS Sans Serif")));
    f.setPointSizeF(8.25);
    return f;
}

} // namespace

// Builds a window that is usable but not yet loaded: it is not docked, not registered and has no
// keys besides the template. The controls must exist before the first layout, since layoutKeys()
// uses them without null checks.
frmKeyBoard::frmKeyBoard(KeypadHost& host, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), host_(host)
{
    setObjectName(QStringLiteral("frmKeyBoard"));
    setWindowTitle(QStringLiteral("Keyboard"));
    setFont(designFont());
    createControls();
    setMinimumSize(ComBas::toPixels(kMinInnerWidth, this), ComBas::toPixels(kMinInnerHeight, this));
    resize(ComBas::toPixels(5040, this), ComBas::toPixels(4770, this));
}

// unloadHandler() undocks and clears loaded_, so this covers a window destroyed without being
// closed, for instance by its parent. In that case no settings are written.
frmKeyBoard::~frmKeyBoard()
{
    if (loaded_)
        modDocking::undockForm(this);
}

void frmKeyBoard::createControls()
{
    using ComBas::toPixels;
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setAutoFillBackground(true);
    picture1_->setBackgroundRole(QPalette::Light);
    // Without mouse tracking, moves arrive only while a button is held down, and eventFilter()
    // could not clear the hint when the mouse leaves a key for this bar.
    picture1_->setMouseTracking(true);
    picture1_->installEventFilter(this);
    picture1_->resize(toPixels(2595, this), toPixels(kBarHeight, this));
    chkV_ = new QCheckBox(QStringLiteral("Immer im Vordergrund"), picture1_);
    chkV_->setObjectName(QStringLiteral("chkV"));
    chkV_->installEventFilter(this);
    // The clicked signal comes from the user and not from setChecked(), so load() and taskSetOnTop
    // must tell the host themselves after they change the box.
    connect(chkV_, &QCheckBox::clicked, this, [this](bool ticked) {
        host_.keypadOnTopClicked(ticked);
    });
    picture2_ = new QFrame(this);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setFrameShape(QFrame::HLine);
    picture2_->setFrameShadow(QFrame::Sunken);
    picture2_->setMouseTracking(true);
    picture2_->installEventFilter(this);
    picture2_->resize(toPixels(1680, this), toPixels(kStripHeight, this));
    piC_ = new QWidget(this);
    piC_->setObjectName(QStringLiteral("piC"));
    piC_->setMouseTracking(true);
    piC_->installEventFilter(this);
    vsc_ = new QScrollBar(Qt::Vertical, this);
    vsc_->setObjectName(QStringLiteral("VSc"));
    vsc_->setPageStep(5);
    vsc_->resize(toPixels(kScrollWidth, this), vsc_->height());
    vsc_->setEnabled(false);
    vsc_->hide();
    // Scrolling moves the key area itself; the keys keep their places inside it.
    connect(vsc_, &QScrollBar::valueChanged, this, [this] { placeScrolledArea(); });

    // Member 0, the hidden template the keys are made from.
    auto* templ = new QPushButton(QStringLiteral("H"), piC_);
    templ->setObjectName(QStringLiteral("CMD0"));
    templ->resize(toPixels(keypad::unit, this), toPixels(keypad::unit, this));
    templ->hide();
    // The template takes index 0, so real keys start at 1. eventFilter() also searches from
    // begin() + 1, which needs this entry to exist.
    members_.push_back(templ);
}

// Gives null for an index outside the buttons made so far; 0 gives the hidden template.
QPushButton* frmKeyBoard::CMD(int index) const
{
    return index >= 0 && index < int(members_.size()) ? members_[std::size_t(index)] : nullptr;
}

// Returns the button with this number and creates the missing ones up to it. Buttons are kept and
// reused by later layouts, so a changed layout does not connect a button twice.
QPushButton* frmKeyBoard::member(int index)
{
    while (int(members_.size()) <= index) {
        const int n = int(members_.size());
        auto* key = new QPushButton(piC_);
        key->setObjectName(QStringLiteral("CMD%1").arg(n));
        // Clicking a key must not take the focus from the text the user is working in.
        key->setFocusPolicy(Qt::NoFocus);
        key->setAutoDefault(false);
        key->setContextMenuPolicy(Qt::NoContextMenu);
        key->installEventFilter(this);
        // The number is captured by value and stays with the button, while the key it stands for
        // is looked up in the current layout at each click.
        connect(key, &QPushButton::clicked, this, [this, n] { keyClicked(n); });
        members_.push_back(key);
    }
    return members_[std::size_t(index)];
}

// Brings the window into service from its stored record. The size comes first because
// taskRestorePosition measures the window when it looks for a place; the position itself is not
// set here.
void frmKeyBoard::load()
{
    const QString record = ComBas::readSetting(kEntry);
    // Missing fields give the smallest size allowed.
    resize(std::max(ComBas::toPixels(field(record, 2), this), 0),
           std::max(ComBas::toPixels(field(record, 3), this), 0));
    loaded_ = true;
    ComBas::appWindows().keypad = this;
    // This callback is stored outside the window and may be called after the check box is gone.
    // The QPointer then turns null and the answer is false.
    ComBas::appWindows().keypadOnTopTicked = [box = QPointer<QCheckBox>(chkV_)] {
        return box && box->isChecked();
    };
    if (field(record, 4) == 1 && !chkV_->isChecked()) {
        // A stored tick turns the main window's always-on-top item on as a click would.
        chkV_->setChecked(true);
        host_.keypadOnTopClicked(true);
    }
    if (chkV_->isChecked())
        ComBas::setTopmost(this, true);
    modDocking::dockForm(this);
    relabel();
    layoutKeys(); // a hidden window gets no resize event until it is shown
}

// Runs one numbered task on the keypad; the result is an empty QVariant whichever task is run. V1
// matters to taskSetOnTop alone, where anything but 0 means on.
QVariant frmKeyBoard::taskCom(int iTask, int V1)
{
    switch (iTask) {
    case taskRestorePosition: {
        QWidget* main = ComBas::appWindows().mainWindow;
        if (!main)
            break;
        const QString record = ComBas::readSetting(kEntry);
        if (const QScreen* screen = main->screen()) {
            // No larger than the screen, which a size kept from a larger screen or scale may be.
            const QSize margins = ComBas::estimatedFrame(this).size() - size();
            const QSize room = screen->availableGeometry().size() - margins;
            // The minimum size is applied last and wins over the room on a very small screen.
            if (width() > room.width() || height() > room.height())
                resize(size().boundedTo(room).expandedTo(minimumSize()));
        }
        const QPoint origin = placementOrigin(*main);
        // The stored offset is added to the main window's origin. At 15 twips per pixel, an origin
        // of 100 pixels and an offset of 3000 twips give 1500 + 3000 = 4500 twips, or 300 pixels.
        double left = ComBas::toTwips(origin.x(), main) + field(record, 0);
        double top = ComBas::toTwips(origin.y(), main) + field(record, 1);
        left = std::max(left, 0.0);
        top = std::max(top, 0.0);
        if (const QScreen* screen = main->screen()) {
            const QSize size = screen->geometry().size();
            const QSize frame = ComBas::estimatedFrame(this).size();
            left = std::min(left, ComBas::toTwips(size.width() - frame.width(), main));
            top = std::min(top, ComBas::toTwips(size.height() - frame.height(), main));
        }
        move(ComBas::toPixels(left, this), ComBas::toPixels(top, this));
        ComBas::snapToMainWindow(true, this, ComBas::dockedFlags().keypadDocked);
        ComBas::keepOnScreen(this);
        // Without a place of its own, or where it would hide an open diagram or the line being
        // typed, it goes to free screen (leaving the main window's status bar), else over a diagram or
        // editor, and only where nothing else is left over the worksheet.
        QList<QRect> keepClear = openToolFrames(this);
        const QRect status = ComBas::mainStatusBar();
        if (const QRect line = ComBas::typedLine(host_.keypadTarget()); !line.isEmpty())
            keepClear.append(line);
        // Adds up the area in pixels that a frame would cover of the rectangles to keep clear.
        // Where two of them overlap, the shared part counts twice. The products are taken in 64
        // bits so that large areas cannot overflow.
        const auto hidden = [&keepClear](const QRect& frame) {
            qint64 area = 0;
            for (const QRect& r : std::as_const(keepClear))
                if (const QRect common = frame.intersected(r); !common.isEmpty())
                    area += qint64(common.width()) * common.height();
            return area;
        };
        const QRect frame = ComBas::estimatedFrame(this);
        if (const QScreen* screen = main->screen();
            screen && (hidden(frame) > 0 || !ComBas::storedOffset(record, this))) {
            const ComBas::PlaceWeights weights{
                {ComBas::typedLineStart(host_.keypadTarget()), status}, true};
            const QPoint place =
                ComBas::placeClear(screen->availableGeometry(), ComBas::estimatedFrame(main),
                                   frame.size(), keepClear, weights);
            // The window is shifted by the distance between the wanted corner and its estimated
            // frame corner, so it does not matter if that corner differs from pos().
            move(pos() + (place - frame.topLeft()));
            const QPoint placed = pos();
            const QRect sheet = ComBas::estimatedFrame(main);
            const auto overSheet = [&sheet](const QRect& f) {
                const QRect common = f.intersected(sheet);
                return common.isEmpty() ? qint64(0) : qint64(common.width()) * common.height();
            };
            // Two places are compared: apart is the one just found, flush is the one after
            // snapping to the main window. On a tie the flush place stays, because both tests ask
            // for strictly more covered area.
            const QRect apart = ComBas::estimatedFrame(this);
            ComBas::snapToMainWindow(true, this, ComBas::dockedFlags().keypadDocked);
            const QRect flush = ComBas::estimatedFrame(this);
            if (hidden(flush) > hidden(apart) || overSheet(flush) > overSheet(apart)) {
                // Pulled flush against the main window it would cover more: it stays apart.
                move(placed);
                ComBas::snapToMainWindow(false, this, ComBas::dockedFlags().keypadDocked);
            }
            // Its own toggle and the menus stay in reach, and the status bar in sight.
            const QRect there = ComBas::estimatedFrame(this);
            // The bars are cleared first and the status bar second, so the status bar has the last
            // word on the corner.
            const QPoint clear = ComBas::clearOfMainStatusBar(
                ComBas::clearOfMainBars(there.topLeft(), there.size(), screen->availableGeometry()),
                there.size(), screen->availableGeometry());
            if (clear != there.topLeft()) {
                move(pos() + (clear - there.topLeft()));
                ComBas::snapToMainWindow(false, this, ComBas::dockedFlags().keypadDocked);
            }
            // Still over a window to keep clear, the status bar or the sheet, it goes smaller
            // into room beside the main window where the screen has some: its keys flow into
            // the room, scrolling where they need more. Free room first, down to its smallest
            // size; else over the editors, then the diagrams, their title bars left in sight.
            const QRect placedFrame = ComBas::estimatedFrame(this);
            const QRect mainFrame = ComBas::estimatedFrame(main);
            if (hidden(placedFrame) > 0 || placedFrame.intersects(status)
                || placedFrame.intersects(mainFrame)) {
                const QSize margins = placedFrame.size() - size();
                // The search works with frame sizes: the margins are added to the smallest client
                // size here and taken off the found room before resize(). Without a result the
                // window keeps its size and place.
                if (const std::optional<QRect> room = ComBas::placeSmallerOver(
                        screen->availableGeometry(), mainFrame, placedFrame.size(),
                        openToolWindows(this), minimumSize() + margins)) {
                    resize(room->size() - margins);
                    move(pos() + (room->topLeft() - placedFrame.topLeft()));
                    ComBas::snapToMainWindow(false, this, ComBas::dockedFlags().keypadDocked);
                }
            }
        }
        break;
    }
    case taskLayout: layoutKeys(); break;
    case taskKeypadCaptions: relabel(); break;
    case taskSetOnTop: {
        const bool on = V1 != 0;
        // The host hears of a real change only, but the topmost state is set in either case, even
        // if the box already had the wanted value.
        if (chkV_->isChecked() != on) {
            chkV_->setChecked(on);
            host_.keypadOnTopClicked(on);
        }
        ComBas::setTopmost(this, on);
        break;
    }
    case taskReapplyOnTop:
        if (chkV_->isChecked())
            ComBas::setTopmost(this, true);
        break;
    default: break;
    }
    return {};
}

// Replaces the texts given in the constructor by the resource texts; load() calls it, and
// taskKeypadCaptions repeats it when the texts have to be fetched again.
void frmKeyBoard::relabel()
{
    setWindowTitle(ComBas::resText(kCaption));
    chkV_->setText(ComBas::resText(kOnTop));
}

// Computes the keys for the present width, fits them to the buttons and then arranges bars, scroll
// bar and key area. It can be repeated at will, and it is needed after a change of size, shown
// groups or user constants.
void frmKeyBoard::layoutKeys()
{
    // The flag drops a resize event that arrives during the pass, for instance from the snapping
    // at its end. It is cleared on the last line, so a return added in between would block later
    // layouts.
    if (isMinimized() || layingOut_)
        return;
    layingOut_ = true;
    using ComBas::toPixels;
    piC_->hide();
    const double W = ComBas::toTwips(width(), this);
    const double Hi = ComBas::toTwips(height(), this);
    // Room for the scroll bar is left even when none is shown. Otherwise showing it would narrow
    // the area, rearrange the keys and could change the answer to whether scrolling is needed.
    const double areaWidth = W - kScrollWidth; // the keys leave room for the scroll bar

    keypad::LayoutInput in;
    for (int g = keypad::firstGroup; g <= keypad::lastGroup; ++g)
        in.groups[std::size_t(g)] = host_.keypadGroupShown(g);
    in.decimalComma = ComBas::numberDisplay().decimalMode == 1;
    in.keywords = &keywordTables();
    for (const UserConstant& c : host_.keypadUserConstants().all())
        in.userConstants.push_back({c.name, c.description});
    const QFontMetricsF metrics(font());
    // The lambda refers to the local metrics object and is valid during this call alone.
    in.textWidth = [&metrics, this](const QString& text) {
        return ComBas::toTwips(metrics.horizontalAdvance(text), this);
    };
    in.areaWidth = areaWidth;
    keypad::Layout layout = keypad::layoutKeys(in);

    QFont normal = font(), bold = font();
    bold.setBold(true);
    for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        keypad::Key& k = layout.keys[i];
        // Layout key i goes to button i + 1, since button 0 is the template.
        QPushButton* button = member(int(i) + 1);
        button->setFont(k.bold ? bold : normal);
        button->setText(k.caption);
        if (k.hint)
            button->setToolTip(*k.hint);
        else
            k.hint = button->toolTip(); // the key keeps its earlier hint
        button->setGeometry(toPixels(k.left, this), toPixels(k.top, this),
                            toPixels(k.width, this), toPixels(keypad::unit, this));
        button->show();
    }
    // Members left over from a longer layout go out of sight.
    for (std::size_t i = layout.keys.size() + 1; i < members_.size(); ++i)
        members_[i]->hide();
    // The new keys and the area height are stored before the scroll bar is touched, because its
    // signal runs placeScrolledArea(), which reads the height.
    keys_ = std::move(layout.keys);
    areaHeight_ = layout.areaHeight;

    // The keys below the window's lower edge are reached by scrolling; when every key fits
    // there is no scroll bar, and the bars take its place.
    const bool scrolls = Hi - kBarHeight - kStripHeight < areaHeight_;
    const double barWidth = scrolls ? areaWidth : W;
    vsc_->setGeometry(toPixels(W - kScrollWidth, this), 0, toPixels(kScrollWidth, this), height());
    picture1_->setGeometry(0, 0, toPixels(barWidth, this), toPixels(kBarHeight, this));
    // The line straddles the lower edge of the bar: it runs from 465 to 525 twips, with its middle
    // at 495. The key area begins at 495 + 60 = 555.
    picture2_->setGeometry(0, toPixels(kBarHeight - kStripHeight / 2, this),
                           toPixels(barWidth, this), toPixels(kStripHeight, this));
    chkV_->setGeometry(toPixels(20, this), toPixels(20, this),
                       std::max(picture1_->width() - toPixels(40, this), 0),
                       std::max(picture1_->height() - toPixels(40, this), 0));
    piC_->setGeometry(0, toPixels(kBarHeight + kStripHeight, this), toPixels(barWidth, this),
                      toPixels(areaHeight_, this));
    vsc_->setVisible(scrolls);
    vsc_->setEnabled(scrolls);
    if (scrolls) {
        vsc_->setRange(0, 100);
        // The geometry call above has put the key area back to its top position. If the scroll
        // value did not change there is no signal, so the old scroll position must be applied by
        // hand.
        placeScrolledArea();
    } else {
        vsc_->setValue(0);
    }
    piC_->show();
    if (loaded_ && isVisible())
        ComBas::snapToMainWindow(true, this, ComBas::dockedFlags().keypadDocked);
    layingOut_ = false;
}

void frmKeyBoard::placeScrolledArea()
{
    const double Hi = ComBas::toTwips(height(), this);
    const double p1 = kBarHeight, p2 = kStripHeight;
    const double range = std::max(vsc_->maximum() - vsc_->minimum(), 1);
    // At value 0 the area starts at 555 twips, below the bars. With a window height of 4770, 4215
    // are visible; an area of 5215 then exceeds that by 1000, so value 50 gives 55 and value 100
    // gives -445. There the area ends at -445 + 5215 = 4770, the window's lower edge.
    const double top = p2 + p1 - (areaHeight_ - (Hi - p1 - p2)) * vsc_->value() / range;
    piC_->move(0, ComBas::toPixels(top, this));
    piC_->update();
}

// Carries out the key behind a button and hands the focus back to the worksheet text. The template
// and buttons beyond the current layout are ignored. Evaluating does not need a target here; the
// deleting keys do.
void frmKeyBoard::keyClicked(int index)
{
    if (index < 1 || index > keyCount())
        return;
    const keypad::Key& k = key(index);
    QWidget* target = host_.keypadTarget();
    switch (k.action) {
    case keypad::KeyAction::Evaluate: host_.keypadEvaluateLine(); break;
    case keypad::KeyAction::Backspace:
    case keypad::KeyAction::Delete:
        if (target) {
            target->setFocus(Qt::OtherFocusReason);
            // Queued, as a key the user typed.
            const int code = k.action == keypad::KeyAction::Backspace ? Qt::Key_Backspace
                                                                       : Qt::Key_Delete;
            // The event queue takes ownership of posted events, so they must be created with new.
            // Press and release are both sent, as with a real key.
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier));
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier));
        }
        break;
    case keypad::KeyAction::Insert:
        // A target that offers no text view gets nothing inserted.
        if (const TextView view = TextView::of(target); !view.isNull())
            textcommands::pasteTxt(view, k.text);
        break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Shows a description for the key under the mouse. The host is asked by the inserted text without
// its opening bracket, so "sin(" is looked up as "sin"; without an answer, and for keys that
// insert nothing, the tooltip text is used.
void frmKeyBoard::keyHovered(int index)
{
    if (!ComBas::appWindows().mainWindow || index < 1 || index > keyCount())
        return;
    const keypad::Key& k = key(index);
    QString description;
    if (k.action == keypad::KeyAction::Insert)
        description = host_.keypadDescription(QString(k.text).remove(u'('));
    if (description.isEmpty()) {
        const QString hint = k.hint.value_or(QString());
        // The plain hint is escaped when the help bar shows it, since backslashes and braces would
        // be read as RTF there. The host's own description is passed on unchanged.
        description = host_.keypadHelpBarShown() ? ComBas::rtfEscape(hint) : hint;
    }
    host_.keypadShowDescription(description);
}

// Passes a typed key to the worksheet text. sendEvent() delivers at once and does not take
// ownership, so a local copy will do. The focus moves at the release, so that the press and its
// release take the same way.
void frmKeyBoard::forwardKey(QKeyEvent* event)
{
    QWidget* target = host_.keypadTarget();
    if (!target)
        return;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat(), ushort(event->count()));
    QCoreApplication::sendEvent(target, &copy);
    if (event->type() == QEvent::KeyRelease)
        target->setFocus(Qt::OtherFocusReason);
}

bool frmKeyBoard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The window sees every key first and hands it to the worksheet.
        forwardKey(static_cast<QKeyEvent*>(event));
        // The key stops here even without a target. The check box therefore does not react to the
        // space bar.
        return true;
    case QEvent::Enter:
        for (std::size_t i = 1; i < members_.size(); ++i)
            if (watched == members_[i])
                keyHovered(int(i));
        break;
    case QEvent::MouseMove:
        if (watched == piC_ || watched == picture1_ || watched == picture2_)
            host_.keypadClearHint();
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The gaps between the keys count as well, so the group menu opens by a right click
        // anywhere in the key area.
        const bool overKeys =
            watched == piC_ || std::find(members_.begin() + 1, members_.end(), watched) !=
                                   members_.end();
        if (mouse->button() == Qt::RightButton && overKeys) {
            host_.keypadGroupMenu(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Closes the window for the program, without the notice to the host and the fading of a user's
// close. close() calls closeEvent() directly and deletion is deferred, so the flag can still be
// reset afterwards.
void frmKeyBoard::unload()
{
    closingByProgram_ = true;
    close();
    closingByProgram_ = false;
}

// loaded_ keeps the saving to one run, as unloadHandler() clears it. The window deletes itself
// once control is back in the event loop, so pointers to it must not be kept after closing.
void frmKeyBoard::closeEvent(QCloseEvent* event)
{
    if (loaded_ && !closingByProgram_) {
        host_.keypadClosedByUser();
        modSpecialEffects::fadeForm(this, false);
    }
    if (loaded_)
        unloadHandler();
    event->accept();
    deleteLater();
}

void frmKeyBoard::unloadHandler()
{
    modDocking::undockForm(this);
    // The old record is read first and changed field by field. If there is no main window to
    // measure against, the earlier offset thus stays in it.
    QString record = ComBas::readSetting(kEntry);
    const auto set = [&record](int index, const QString& value) {
        record = ComBas::recField(index, record, false, true, value);
    };
    if (QWidget* main = ComBas::appWindows().mainWindow) {
        const QPoint origin = placementOrigin(*main);
        set(0, twipsText(ComBas::toTwips(x() - origin.x(), this)));
        set(1, twipsText(ComBas::toTwips(y() - origin.y(), this)));
    }
    set(2, twipsText(ComBas::toTwips(width(), this)));
    set(3, twipsText(ComBas::toTwips(height(), this)));
    set(4, chkV_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ComBas::writeSetting(kEntry, record);
    loaded_ = false;
    // The global entries are cleared only if they still belong to this window, so another keypad
    // registered in the meantime keeps its own.
    if (ComBas::appWindows().keypad == this) {
        ComBas::appWindows().keypad = nullptr;
        ComBas::appWindows().keypadOnTopTicked = nullptr;
    }
    hide();
}

// The row breaks depend on the width and the need for a scroll bar on the height, so a new size
// calls for a full layout.
void frmKeyBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutKeys();
}
