#pragma once

#include "toolwindows/keypadlayout.h"

#include <QPoint>
#include <QVariant>
#include <QWidget>

#include <vector>

class QCheckBox;
class QFrame;
class QPushButton;
class QScrollBar;
class QTextEdit;
class UserConstants;

// What the keypad needs of the main window.
class KeypadHost {
public:
    virtual ~KeypadHost() = default;
    // The tick of the main window's group item pkVIAV(group), groups 3 to 10.
    virtual bool keypadGroupShown(int group) const = 0;
    // The user closed the keypad: the keypad switch is unticked.
    virtual void keypadClosedByUser() = 0;
    // The keypad's always-on-top box was clicked.
    virtual void keypadOnTopClicked(bool ticked) = 0;
    // The worksheet editor the keys type into.
    virtual QWidget* keypadTarget() const = 0;
    // Evaluates the worksheet's caret line as Enter does.
    virtual void keypadEvaluateLine() = 0;
    virtual const UserConstants& keypadUserConstants() const = 0;
    // The description of a name: rich text while the help bar is shown, else plain text that
    // begins with ">"; empty when nothing describes the name.
    virtual QString keypadDescription(const QString& name) const = 0;
    virtual bool keypadHelpBarShown() const = 0;
    // A description for the help bar (a rich-text fragment) or, with the help bar hidden, for
    // the status panel "hint".
    virtual void keypadShowDescription(const QString& text) = 0;
    // Clears the status panel "hint" unless it holds a name description.
    virtual void keypadClearHint() = 0;
    // The keypad-group menu at a screen position.
    virtual void keypadGroupMenu(QPoint globalPos) = 0;
};

// The on-screen keypad frmKeyBoard: a tool window beside the main window whose keys type into
// the worksheet, evaluate its caret line or send Backspace and Delete to it. Keys typed while it
// has the focus go on to the worksheet. It docks to the main window's edges and keeps its place
// relative to the main window, its size and its always-on-top box in settings entry 52.
class frmKeyBoard : public QWidget {
    Q_OBJECT
public:
    enum Task {
        taskRestorePosition = 0,
        taskLayout = 1,
        taskKeypadCaptions = 2,
        taskSetOnTop = 3,
        taskReapplyOnTop = 4,
    };

    frmKeyBoard(KeypadHost& host, QWidget* mainWindow);
    ~frmKeyBoard() override;

    // The Load handler: size and always-on-top box from entry 52, docking, captions. The window
    // stays hidden until shown.
    void load();
    QVariant taskCom(int iTask, int V1 = 0);
    // Unloads the keypad as the program does (no question, no fade): saves its placement in
    // settings entry 52 and leaves the docking table.
    void unload();
    bool isLoaded() const { return loaded_; }

    // The layout of the keys (Form_Resize).
    void layoutKeys();

    QCheckBox* chkV() const { return chkV_; }
    QScrollBar* VSc() const { return vsc_; }
    QWidget* piC() const { return piC_; }
    // Member index of the key set: 1 to the number of keys of the layout.
    QPushButton* CMD(int index) const;
    int keyCount() const { return int(keys_.size()); }
    const keypad::Key& key(int index) const { return keys_[std::size_t(index - 1)]; }

    // A click on key index, and the pointer arriving over it.
    void keyClicked(int index);
    void keyHovered(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void placeScrolledArea();
    void relabel();
    void unloadHandler();
    QPushButton* member(int index);
    void forwardKey(QKeyEvent* event);

    KeypadHost& host_;
    QWidget* picture1_ = nullptr;
    QFrame* picture2_ = nullptr;
    QCheckBox* chkV_ = nullptr;
    QWidget* piC_ = nullptr;
    QScrollBar* vsc_ = nullptr;
    std::vector<QPushButton*> members_; // 1 to n, index 0 the template
    std::vector<keypad::Key> keys_;
    double areaHeight_ = 0; // twips
    bool loaded_ = false;
    bool closingByProgram_ = false;
    bool layingOut_ = false;
};
