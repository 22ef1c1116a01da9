#pragma once

#include <QMainWindow>
#include <QVariant>

class QAction;
class QMenu;
class QPlainTextEdit;

// A text editor window frmEditor as the main window drives it, until the editor windows arrive:
// a plain text area with its File menu, answering task 0 (dock to the main window) and 78
// (relabel). The main window keeps it in its slot of editorForms; it deletes itself on closing.
class frmEditor : public QMainWindow {
    Q_OBJECT
public:
    enum Task { TaskDock = 0, TaskRelabel = 78 };

    // index: the window's slot in editorForms.
    explicit frmEditor(int index, QWidget* parent = nullptr);
    ~frmEditor() override;

    int index() const { return index_; }
    bool isLoaded() const { return loaded_; }

    // The Load handler: docking, menus, shown with a fade-in.
    void load();
    QVariant taskCom(int fTask, double V1 = 0, double V2 = 0, double V3 = 0);
    // The text of the text area and the window's tag (the name of what it shows).
    void showText(const QString& text, const QString& tag);
    QString text() const;
    // Closes the window as its close command does: faded out.
    void closeWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relabel();
    bool& docked();

    int index_;
    bool loaded_ = false;
    bool ownDocked_ = false;
    QPlainTextEdit* text_ = nullptr;
    QMenu* mnuFile_ = nullptr;
    QAction* mnuFileClose_ = nullptr;
};
