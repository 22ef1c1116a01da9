#include "diagram/frmdiag.h"

#include "diagram/diagramcanvas.h"
#include "diagram/diagramsettings.h"
#include "diagram/render/renderer.h"

#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/docking.h"
#include "services/ui/elidedlabel.h"
#include "services/ui/fading.h"
#include "services/ui/odmenus.h"
#include "services/ui/ontop.h"
#include "services/ui/twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>
#include <exception>

namespace {

constexpr int kMaxDocked = 100; // windows beyond this slot neither dock nor snap
constexpr double kCreatedWidth = 5850, kCreatedHeight = 5175; // twips

QRect screenArea(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

DiagramWindowHost& frmDiag::host()
{
    static DiagramWindowHost installed;
    return installed;
}

frmDiag::frmDiag(int index, QWidget* parent)
    : QMainWindow(parent), index_(index), model_(index)
{
    model_.setView(this);
    model_.limitsOf = [](const DiagramModel& m) {
        const DiagramLimits l = diagramdraw::drawingLimits(m);
        return DiagramModel::Limits{l.xMin, l.xMax, l.yMin, l.yMax};
    };
    setObjectName(QStringLiteral("frmDiag"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Opened by a formula: the keys stay in the worksheet until the user clicks into the window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(ComBas::resText(diagramsettings::kCaption));
    canvas_ = new DiagramCanvas(model_, this);
    setCentralWidget(canvas_);
    hint_ = new ElidedLabel(this); // a narrow window ends the range text in "…"
    hint_->setObjectName(QStringLiteral("hint"));
    pos_ = new ElidedLabel(this);
    pos_->setObjectName(QStringLiteral("pos"));
    pos_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // as wide as it reads
    // The range text takes the room the pointer readout leaves; the readout shows only while the
    // pointer is over the diagram.
    statusBar()->addWidget(hint_, 1);
    statusBar()->addWidget(pos_);
    connect(canvas_, &DiagramCanvas::drawn, this, [this](const QString& text) {
        rangeText_ = text;
        if (note_.isEmpty())
            hint_->setText(text);
        if (!canvas_->underMouse())
            pos_->clear();
        fitStatusPanels();
    });
    connect(canvas_, &DiagramCanvas::positionText, this, [this](const QString& text) {
        pos_->QLabel::setText(text);
        fitStatusPanels();
    });
    connect(canvas_, &DiagramCanvas::legendEntryLeftReleased, this,
            [this](int curve) { plotMenuCommand(8, curve); });
    connect(canvas_, &DiagramCanvas::legendEntryRightReleased, this, &frmDiag::showCurvePopup);
    tlbM_ = addToolBar(QString());
    tlbM_->setObjectName(QStringLiteral("tlbM"));
    tlbM_->setMovable(false);
    tlbM_->setFloatable(false);
    tlbM_->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The smallest window: a tenth of the screen, at least 1000 twips inside.
    const QRect screen = screenArea(this);
    setMinimumSize(screen.width() / 10,
                   std::max(screen.height() / 10, ComBas::toPixels(1000, this)));
    createMenus();
}

frmDiag::~frmDiag() = default;

bool& frmDiag::docked()
{
    auto& flags = ComBas::dockedFlags().diagDocked;
    return index_ >= 0 && index_ < int(flags.size()) ? flags[std::size_t(index_)] : ownDocked_;
}

void frmDiag::load()
{
    using namespace diagramsettings;
    loaded_ = true;
    try {
        const QString record = ComBas::readSetting(kWindowEntry);
        // Without a stored size the window keeps the size it was created with: a tenth of the
        // screen cannot show a diagram.
        const double width = std::clamp(numberField(record, 2, 0), 0.0, 60000.0);
        const double height = std::clamp(numberField(record, 3, 0), 0.0, 60000.0);
        resize(ComBas::toPixels(width > 0 ? width : kCreatedWidth, this),
               ComBas::toPixels(height > 0 ? height : kCreatedHeight, this));
        modDocking::dockForm(this);
        taskCom(taskRestorePosition);
        taskCom(taskClearDiagram);
        taskCom(taskRelabel);
        const ViewTicks ticks = readViewTicks(record);
        canvas_->setCrosshair(ticks.crosshairs);
        model_.showGrid = ticks.grid;
        model_.showScale = ticks.scale;
        model_.squareView = ticks.square;
        model_.trace = ticks.trace;
        model_.showCurveLegend = ticks.curveLegend;
        model_.showColorLegend = ticks.colorLegend;
        applyViewTicks();
        const bool toolbarShown = toolbarTick();
        setTick(menus_.mnuViewI, 7, toolbarShown);
        tlbM_->setVisible(toolbarShown);
        // Without a stored size the window is wide enough for every toolbar button, and it is
        // placed again at that width so that it stays on the screen.
        if (width <= 0 && toolbarShown && tlbM_->sizeHint().width() > this->width()) {
            resize(tlbM_->sizeHint().width(), this->height());
            taskCom(taskRestorePosition);
        }
        model_.legendBox.top = qint32(numberField(record, 11, 0));
        model_.legendBox.left = qint32(numberField(record, 12, 0));
        model_.curveLegendAtDefault = model_.legendBox.top == 0 && model_.legendBox.left == 0;
        resizeHandler();
        modODMenus::odmAttach(this, true);
        modSpecialEffects::fadeForm(this, true);
    } catch (const std::exception&) {
        // A step that fails leaves a window of a fifth of the screen; the rest of the load
        // is skipped and the resize that follows builds what is missing.
        const QRect screen = screenArea(this);
        resize(screen.width() / 5, screen.height() / 5);
        show();
        resizeHandler();
    }
}

QVariant frmDiag::taskCom(int iTask, double V1, double V2, const QVariant& S)
{
    switch (iTask) {
    case taskRestorePosition: restorePosition(); break;
    case taskLayout: resizeHandler(); break;
    case taskSetOnTop: ComBas::setTopmost(this, V1 != 0); break;
    case taskClearDiagram: model_.clear(V1 != 0); break;
    case taskShowHoldState:
        setTick(menus_.mnuPlotsI, 0, host().holdOn && host().holdOn());
        break;
    case taskSetXLimits: model_.setLimits(DiagramAxis::X, V1, V2); break;
    case taskSetYLimits: model_.setLimits(DiagramAxis::Y, V1, V2); break;
    case taskSetLabel: model_.setLabel(rt::clng(V1), S.toString()); break;
    case taskGetLimits: return diagramsettings::limitsText(model_);
    case taskGetMargins: return diagramsettings::marginsText(model_.userMargins);
    case taskFillCurve: {
        const QVariantList r = S.toList();
        FillRequest request;
        request.curve = r.value(0).toDouble();
        request.fillOn = r.value(1).toDouble();
        request.fillColor = r.value(2).toDouble();
        request.opacity = r.value(3).toDouble();
        model_.fillCurve(request, host().lastPlotCurve ? host().lastPlotCurve() : 0);
        break;
    }
    case taskCurveLegend:
    case taskColorLegend:
        model_.setLegendOptions(iTask == taskColorLegend, S.toString());
        applyViewTicks();
        break;
    case taskRelabel: relabel(); break;
    case taskClearMargins: model_.userMargins = {}; break;
    // 70 and 72: the print preview draws and prints through DiagramPreview.
    default: break;
    }
    return {};
}

void frmDiag::restorePosition()
{
    ComBas::placeOpenedWindow(
        this, ComBas::storedOffset(ComBas::readSetting(diagramsettings::kWindowEntry), this));
    // Windows beyond the docking table skip the snapping.
    if (index_ <= kMaxDocked)
        ComBas::snapToMainWindow(true, this, docked());
}

void frmDiag::resizeHandler()
{
    if (resizeBusy_)
        return;
    resizeBusy_ = true;
    if (!isMinimized()) {
        if (!menusBuilt_)
            taskCom(taskRelabel);
        if (isVisible())
            redraw();
        if (loaded_ && index_ <= kMaxDocked && isVisible())
            ComBas::snapToMainWindow(true, this, docked());
    }
    updateUndoButtons();
    resizeBusy_ = false;
}

void frmDiag::fitStatusPanels()
{
    // The notes before the range text come whole: the pointer readout beside them gives way,
    // ending in "…", and so does the range text.
    const QString shown = hint_->text();
    const qsizetype at = shown.lastIndexOf(QStringLiteral(" \u00b7 Diag.:"));
    if (at < 0 || !note_.isEmpty()) {
        pos_->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    // The two panels share the bar's room: the hint keeps what the notes need.
    const int notes = hint_->fontMetrics().horizontalAdvance(shown.left(at) +
                                                             QStringLiteral(" \u00b7 …")) +
                      (hint_->width() - hint_->contentsRect().width()) + 2;
    // Notes longer than the whole bar end in "…" anyway (their tooltip holds them whole): the
    // readout keeps its room then.
    const int room = hint_->width() + pos_->width() - notes;
    pos_->setMaximumWidth(room < 0 ? QWIDGETSIZE_MAX : room);
}

void frmDiag::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Once the status bar has laid out its panels at the new width.
    QMetaObject::invokeMethod(this, [this] { fitStatusPanels(); }, Qt::QueuedConnection);
    if (loaded_)
        resizeHandler();
}

void frmDiag::closeWindow()
{
    modSpecialEffects::fadeOnUnload = true;
    close();
    modSpecialEffects::fadeOnUnload = false;
}

void frmDiag::closeEvent(QCloseEvent* event)
{
    if (!loaded_) {
        QMainWindow::closeEvent(event);
        return;
    }
    if (event->spontaneous() || modSpecialEffects::fadeOnUnload)
        modSpecialEffects::fadeForm(this, false);
    unloadHandler();
    QMainWindow::closeEvent(event);
}

void frmDiag::unloadHandler()
{
    using namespace diagramsettings;
    modDocking::undockForm(this);
    WindowRecord w;
    if (QWidget* main = ComBas::appWindows().mainWindow) {
        w.left = ComBas::toTwips(x() - main->x(), this);
        w.top = ComBas::toTwips(y() - main->y(), this);
    }
    w.width = ComBas::toTwips(width(), this);
    w.height = ComBas::toTwips(height(), this);
    w.ticks = {model_.crosshairs,     model_.showGrid,       model_.showScale,
               model_.squareView,     model_.trace,          model_.showCurveLegend,
               model_.showColorLegend};
    // A legend at its default place leaves the next window its default place too.
    w.legendTop = model_.curveLegendAtDefault ? 0 : model_.legendBox.top;
    w.legendLeft = model_.curveLegendAtDefault ? 0 : model_.legendBox.left;
    ComBas::writeSetting(kWindowEntry, windowRecordText(w));
    writeMouseMode(mouseMode());
    modODMenus::odmDetach(this);
    loaded_ = false;
}

void frmDiag::keyPressEvent(QKeyEvent* event)
{
    chord_.pressed(*event);
    // "+" typed with Shift may come back as "=" when Shift is let go first: the release is
    // judged by the key its press gave.
    if (event->nativeScanCode() != 0 && !event->isAutoRepeat())
        pressedKeys_.insert(event->nativeScanCode(), event->key());
    QMainWindow::keyPressEvent(event);
}

void frmDiag::keyReleaseEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods =
        chord_.released(*event) & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    int key = event->key();
    if (const auto pressed = pressedKeys_.constFind(event->nativeScanCode());
        event->nativeScanCode() != 0 && pressed != pressedKeys_.cend()) {
        key = *pressed;
        if (!event->isAutoRepeat())
            pressedKeys_.erase(pressed);
    }
    switch (key) {
    case Qt::Key_Z: if (ctrl) mnuDiagI_Click(4); break;
    case Qt::Key_Y: if (ctrl) mnuDiagI_Click(5); break;
    case Qt::Key_1: if (ctrl) mnuDiagI_Click(0); break;
    // + and -, of the keypad and of the main keys alike, as the Diagram menu names them.
    case Qt::Key_Plus: mnuDiagI_Click(1); break;
    case Qt::Key_Minus: mnuDiagI_Click(2); break;
    case Qt::Key_N: if (ctrl) mnuFileI_Click(2); break;
    case Qt::Key_S: if (ctrl) mnuFileI_Click(0); break;
    case Qt::Key_P: if (ctrl) mnuFileI_Click(1); break;
    case Qt::Key_F1: mnuHelpI_Click(0); break;
    case Qt::Key_Escape: canvas_->escapeDrag(); break;
    default: QMainWindow::keyReleaseEvent(event); return;
    }
    event->accept();
}

bool frmDiag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
            dropNote();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmDiag::redraw()
{
    canvas_->redraw();
}

void frmDiag::viewStacksChanged()
{
    updateUndoButtons();
}

void frmDiag::curveAdded(int n)
{
    dropNote();
    setProperty(ComBas::kCommandDrawing, !model_.drawnBy.isEmpty());
    if (!menusBuilt_)
        taskCom(taskRelabel);
    if (n < 1 || n > curveItemCount)
        return;
    QAction* item = modODMenus::setMenuArrayItem(menus_.mMain[3], menus_.mnuPlotsI, 20 + n,
                                                 curveCaption(n - 1, true), 0);
    item->setVisible(true);
    fillPlotMenu(n, true, true);
    drawPlotMenuIcon(n - 1);
}

void frmDiag::cleared()
{
    dropNote();
    for (int i = 21; i < menus_.mnuPlotsI.size(); ++i)
        if (QAction* item = menus_.mnuPlotsI[i])
            item->setVisible(false);
}
