#pragma once

#include "diagram/model/diagrammodel.h"

#include <QMainWindow>
#include <QVariant>

class DiagramCanvas;
class QLabel;
class QMenu;
class QAction;

// A diagram window: shows its diagram model, answers the numbered commands of the main window
// (0 dock, 12 show the hold state, 78 relabel). The main window keeps it in its slot of
// diagForms; the window deletes itself when it closes.
class frmDiag : public QMainWindow, private DiagramView {
    Q_OBJECT
public:
    enum Task { TaskDock = 0, TaskShowHold = 12, TaskRelabel = 78 };

    // index: the window's slot in diagForms.
    explicit frmDiag(int index, QWidget* parent = nullptr);
    ~frmDiag() override;

    int index() const { return index_; }
    DiagramModel& model() { return model_; }
    // Loaded from load() until its unload handling ran.
    bool isLoaded() const { return loaded_; }

    // The Load handler: size and position relative to the main window from settings entry 54,
    // docking, menus, then shown with a fade-in.
    void load();
    QVariant taskCom(int fTask, double V1 = 0, double V2 = 0, double V3 = 0);
    // Closes the window as its close command does: faded out.
    void closeWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw() override;
    void relabel();
    void dock();
    bool& docked();
    void unloadHandler();

    int index_;
    DiagramModel model_;
    DiagramCanvas* canvas_ = nullptr;
    QLabel* hint_ = nullptr; // the status bar's "hint" panel
    bool loaded_ = false;
    bool ownDocked_ = false; // for windows beyond the docking table
    QMenu* mnuFile_ = nullptr;
    QAction* mnuFileClose_ = nullptr;
};
