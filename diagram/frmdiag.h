#pragma once

#include "diagram/model/diagrammodel.h"
#include "platform/ui/keychord.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QVariant>

#include <array>
#include <functional>

class DiagramCanvas;
class ElidedLabel;
class QActionGroup;
class QLabel;
class QMenu;
class QAction;
class QToolBar;

// What a diagram window reaches of the main window. The main window installs it; tests install
// their own. Every member may be empty.
struct DiagramWindowHost {
    std::function<bool()> holdOn;                           // holdFlags(0)
    std::function<void(bool)> setHold;                      // writes holdFlags(0)
    std::function<void()> showHelp;                         // the main window's command 7
    std::function<int()> lastPlotCurve;                     // number of the curve added last
    std::function<QIcon(const QString& key, bool large)> toolbarPicture;
    // Registers a 16 x 16 menu picture (with its mask) for every item with that caption.
    std::function<void(const QString& caption, const QImage& picture)> storeMenuPicture;
};

// A diagram window: shows its diagram model with menus, toolbar and status bar, and answers the
// numbered commands of taskCom. The main window keeps it in its slot of diagForms; the window
// deletes itself when it closes.
class frmDiag : public QMainWindow, private DiagramView {
    Q_OBJECT
public:
    enum Task {
        taskRestorePosition = 0,
        taskLayout = 1,
        taskSetOnTop = 3,
        taskClearDiagram = 10,
        taskShowHoldState = 12,
        taskSetXLimits = 14,
        taskSetYLimits = 15,
        taskSetLabel = 16,
        taskGetLimits = 18,
        taskGetMargins = 19,
        taskFillCurve = 20,
        taskCurveLegend = 33,
        taskColorLegend = 34,
        taskDrawPreview = 70,
        taskPrintDiagram = 72,
        taskRelabel = 78,
        taskClearMargins = 90,
    };
    // The mouse modes as settings entry 40 field 2 stores them (toolbar buttons 12 to 15).
    enum MouseMode { modePan = 1, modeZoomIn = 2, modeZoomOut = 3, modeZoomBox = 4 };
    // Toolbar buttons by their 1-based number.
    enum Button {
        btnSave = 1, btnPrint = 2, btnClear = 3, btnStandardZoom = 5, btnZoomIn = 6,
        btnZoomOut = 7, btnUndo = 9, btnRedo = 10, btnPan = 12, btnModeZoomIn = 13,
        btnModeZoomOut = 14, btnZoomBox = 15, btnSettings = 17, buttonCount = 17
    };
    static constexpr int curveItemCount = 21; // Curves items 21 to 41
    static constexpr int curveItemsPerMenu = 12;

    static DiagramWindowHost& host();

    // index: the window's slot in diagForms.
    explicit frmDiag(int index, QWidget* parent = nullptr);
    // A note in the status panel "hint" that must be read (a picture copied, curve data saved):
    // it stays through repaints until the user's next key or click in the window or the next
    // curve a command draws, then the range text is back.
    void showHint(const QString& text);
    ~frmDiag() override;

    int index() const { return index_; }
    DiagramModel& model() { return model_; }
    const DiagramModel& model() const { return model_; }
    DiagramCanvas* canvas() const { return canvas_; }
    // Loaded from load() until its unload handling ran.
    bool isLoaded() const { return loaded_; }

    // The Load handler: size, position and view ticks from settings entries 54 and 40, docking,
    // menus and toolbar, then shown with a fade-in.
    void load();
    // Missing arguments count as 0; a failing task throws back to the caller.
    QVariant taskCom(int iTask, double V1 = 0, double V2 = 0, const QVariant& S = {});
    // Closes the window as File, Close does: faded out.
    void closeWindow();

    // Menu handlers by item index; the keys and the toolbar call them too.
    void mnuFileI_Click(int index);
    void mnuViewI_Click(int index);
    void mnuDiagI_Click(int index);
    void mnuPlotsI_Click(int index);
    void mnuHelpI_Click(int index);
    // Opening a menu of the bar: ticks and enable states brought up to date.
    void mMain_Click();

    // The toolbar: its buttons by number, the click handler and the pressed mouse mode.
    QAction* toolbarButton(int number) const;
    void tlbM_ButtonClick(int number);
    MouseMode mouseMode() const;
    void updateUndoButtons();

    // Curve submenus and curve commands; curve is a slot (curve number - 1).
    void plotMenuCommand(int command, const QList<QAction*>& items, int curve);
    void plotMenuCommand(int command, int curve);
    void fillPlotMenu(int n, bool visibleChecked, bool legendChecked);
    void drawPlotMenuIcon(int curve);
    void rebuildPlotMenus();
    // The submenu of a curve as a pop-up at a screen point (a right release on its legend
    // entry).
    void showCurvePopup(int curve, const QPoint& globalPos);

    // The menu item arrays, open to tests.
    struct Menus {
        std::array<QMenu*, 5> mMain{}; // File, View, Diagram, Curves, Help
        QList<QAction*> mnuFileI, mnuViewI, mnuDiagI, mnuPlotsI, mnuHelpI;
        std::array<QMenu*, curveItemCount> plotMenus{};           // under mnuPlotsI 21..41
        std::array<QList<QAction*>, curveItemCount> mnuPlotsIU{}; // their items
    };
    const Menus& menus() const { return menus_; }
    QToolBar* toolbar() const { return tlbM_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // DiagramView
    void redraw() override;
    void curveAdded(int n) override;
    void cleared() override;
    void viewStacksChanged() override;

    void createMenus();
    void buildMenus();
    void relabel();
    void buildToolbar();
    void setToolbarButton(int number, const QString& tooltip, const QString& picture,
                          bool group, bool enabled);
    void restorePosition();
    void resizeHandler();
    void unloadHandler();
    bool& docked();
    void rangeDialog();
    void marginDialog();
    void textDialog(int item);
    void fillPlotMenuItems(QMenu* menu, QList<QAction*>& items, int n, bool visibleChecked,
                           bool legendChecked);
    void applyViewTicks();
    // Writes the status panel "hint".
    std::function<void(const QString&)> hintPanel();
    QString curveCaption(int curve, bool forList) const;
    bool tick(const QList<QAction*>& items, int index) const;
    void setTick(const QList<QAction*>& items, int index, bool on);
    void dropNote();
    void fitStatusPanels();

    int index_;
    DiagramModel model_;
    DiagramCanvas* canvas_ = nullptr;
    ElidedLabel* hint_ = nullptr; // the status bar's panels "hint" and "pos"
    ElidedLabel* pos_ = nullptr;
    QString note_;      // the note the panel "hint" holds, if any
    QString rangeText_; // the range text of the last drawing
    QToolBar* tlbM_ = nullptr;
    QActionGroup* modeGroup_ = nullptr;
    std::array<QAction*, buttonCount + 1> buttons_{};
    Menus menus_;
    bool loaded_ = false;
    bool menusBuilt_ = false;
    bool resizeBusy_ = false;
    bool ownDocked_ = false; // for windows beyond the docking table
    KeyChord chord_;
    QHash<quint32, int> pressedKeys_; // native scan code: the key its press gave
};
