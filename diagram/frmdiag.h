#pragma once

#include <QMainWindow>
#include <QVariant>

class QMenu;
class QAction;

// A diagram window. Until plotting arrives it is an empty drawing area with its menu bar that
// answers the numbered commands of the main window: 0 dock, 12 show the hold state, 78 relabel.
// The main window keeps it in its slot of diagForms; the window deletes itself when it closes.
class frmDiag : public QMainWindow {
    Q_OBJECT
public:
    enum Task { TaskDock = 0, TaskShowHold = 12, TaskRelabel = 78 };

    // index: the window's slot in diagForms.
    explicit frmDiag(int index, QWidget* parent = nullptr);
    ~frmDiag() override;

    int index() const { return index_; }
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
    void relabel();
    void dock();
    bool& docked();
    void unloadHandler();

    int index_;
    bool loaded_ = false;
    bool ownDocked_ = false; // for windows beyond the docking table
    QMenu* mnuFile_ = nullptr;
    QAction* mnuFileClose_ = nullptr;
};
