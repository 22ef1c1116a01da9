#pragma once

#include <QGroupBox>
#include <QVariant>
#include <QWidget>

#include <map>

class QCheckBox;
class QGridLayout;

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
};

// The keypad window frmKeyBoard as the main window drives it, until the keys arrive: a tool
// window with its always-on-top box chkV and one frame per key group shown. It answers task 0
// (restore its position beside the main window), 1 (lay out the groups) and 2 (caption).
class frmKeyBoard : public QWidget {
    Q_OBJECT
public:
    enum Task { TaskRestorePosition = 0, TaskLayout = 1, TaskRelabel = 2 };
    static constexpr int firstGroup = 3;
    static constexpr int lastGroup = 10;

    frmKeyBoard(KeypadHost& host, QWidget* mainWindow);
    ~frmKeyBoard() override;

    // The Load handler: docking; the window stays hidden until shown.
    void load();
    QVariant taskCom(int fTask, int V1 = 0);
    // Unloads the keypad as the program does (no question, no fade): saves its placement in
    // settings entry 52 and leaves the docking table.
    void unload();
    bool isLoaded() const { return loaded_; }

    QCheckBox* chkV() const { return chkV_; }
    // The group frame shown for a group, or nullptr.
    QGroupBox* groupFrame(int group) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutGroups();
    void relabel();
    void unloadHandler();

    KeypadHost& host_;
    QCheckBox* chkV_ = nullptr;
    QGridLayout* groups_ = nullptr;
    std::map<int, QGroupBox*> frames_;
    bool loaded_ = false;
    bool closingByProgram_ = false;
    int lastLeft_ = 0; // twips, as restored
    int lastTop_ = 0;
};
