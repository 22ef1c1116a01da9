#pragma once

#include "matrixstore/dataexchange.h"
#include "platform/ui/keychord.h"
#include "worksheet/undostack.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QVariant>

class QAction;
class QLabel;
class QMenu;
class QTextEdit;
class QToolBar;

// What the editor windows need of the main window.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    // A picture of the main window's toolbar by its key ("open", "save", "clear", "cut", ...),
    // from the large or the small set.
    virtual QIcon editorToolbarPicture(const QString& key, bool large) const = 0;
    // Stores the text as the named matrix (modTextEditor::variableFromText).
    virtual void editorVariableFromText(const QString& text, const QString& name,
                                        const ColumnLabels& labels) = 0;
};

// A plain-text editor window frmEditor: one text box with its own undo and redo history, find
// and replace, the File commands on the whole text, a toolbar and a status panel with the caret
// position. Windows open through modTextEditor::showTextEditor, each in its slot of the main
// window's editor list; they dock to the main window and delete themselves on closing.
class frmEditor : public QMainWindow {
    Q_OBJECT
public:
    enum Task {
        taskRestorePosition = 0,
        taskLayout = 1,
        taskSetOnTop = 3,
        taskUpdateCaption = 25,
        taskRelabel = 78,
    };
    // Items of the File and Edit menus.
    enum FileItem { FileOpen = 0, FileSave = 1, FileClear = 2, FileVariable = 4, FileClose = 6 };
    enum EditItem {
        EditUndo = 0,
        EditRedo = 1,
        EditCut = 3,
        EditCopy = 4,
        EditPaste = 5,
        EditFind = 7,
        EditFindNext = 8,
        EditReplace = 9,
    };

    // index: the window's slot in the editor list.
    frmEditor(EditorHost& host, int index, QWidget* parent = nullptr);
    ~frmEditor() override;

    int index() const { return index_; }
    bool isLoaded() const { return loaded_; }

    // The Load handler: input font, docking, position, menus and toolbar, shown with a fade-in.
    void load();
    QVariant taskCom(int iTask, double V1 = 0, double V2 = 0);
    // A new text (recorded as the first undo state unless empty), the tag and the labels of the
    // matrix the text shows.
    void showText(const QString& text, const QString& tag, const ColumnLabels& labels = {});
    // The text as a file gets it: lines joined by the line break of the text that was shown or
    // opened last (CR LF by default).
    QString text() const;
    QString tag() const { return tag_; }

    // The menu and toolbar commands, by item index and button number (1 to 10).
    void mnuFileI_Click(int index);
    void mnuEditI_Click(int index);
    void mnuViewI_Click(int index);
    void mnuHelpI_Click(int index);
    void tlbM_ButtonClick(int button);
    // Closes the window as its Close command does: faded out.
    void closeWindow();

    QTextEdit* txtEdit() const { return txtEdit_; }
    QToolBar* tlbM() const { return tlbM_; }
    QAction* toolButton(int button) const { return buttons_.value(button - 1); }
    QLabel* statusPanel(const QString& key) const;
    QMenu* mMain(int index) const;
    QAction* mnuFileI(int index) const { return fileItems_.value(index); }
    QAction* mnuEditI(int index) const { return editItems_.value(index); }
    QAction* mnuViewI(int index) const { return viewItems_.value(index); }
    QAction* mnuHelpI(int index) const { return helpItems_.value(index); }
    const UndoHistory& history() const { return history_; }

    // The window's shortcut for a key with these modifiers, run when the key is released; false
    // when the key is none.
    bool runShortcut(int key, Qt::KeyboardModifiers modifiers);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void layout();
    void updateEditState();
    void restorePosition();
    void snapToMain();
    bool& docked();
    void textChanged();
    void undoRedo(bool redo);
    void setWholeText(const QString& text);
    // The File commands on the whole text.
    void openFile();
    void saveFile();
    void clearText();
    void variableFromText();

    EditorHost& host_;
    int index_;
    bool loaded_ = false;
    bool ownDocked_ = false;
    bool layoutRunning_ = false;
    QString tag_;
    // The data type and headers of the matrix shown; none once a file or nothing replaced it.
    ColumnLabels labels_;
    QString lineBreak_;
    UndoHistory history_{0};
    QTextEdit* txtEdit_ = nullptr;
    QToolBar* tlbM_ = nullptr;
    QList<QAction*> buttons_;
    QList<QLabel*> panels_;
    QMenu* menus_[4] = {};
    QList<QAction*> fileItems_, editItems_, viewItems_, helpItems_;
    KeyChord chord_;
};
