#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The program's windows that the window services reach: the main window and the keypad register
// themselves when they load, the diagram and editor windows through the two list functions, and
// the main window hands over its status panel "hint" and the always-on-top ticks. Tests fill it
// with widgets of their own and put it back with reset().
namespace ComBas {

struct AppWindows {
    QPointer<QWidget> mainWindow;                    // frmZorv
    QPointer<QWidget> keypad;                        // frmKeyBoard
    std::function<QList<QWidget*>()> diagramWindows; // loaded windows of diagForms, index order
    std::function<QList<QWidget*>()> editorWindows;  // loaded windows of editorForms
    std::function<QWidget*()> worksheet;              // the worksheet txtF, whose typed line stays in sight
    std::function<bool()> keypadOnTopTicked;         // the keypad's check box chkV
    std::function<bool()> mainOnTopTicked;           // the main window's item pkOnTop
    std::function<void(const QString&)> showHint;    // writes the status panel "hint"
    std::function<QString()> hintText;               // reads it
    // Shows the text of a message that typing on closed until the next evaluation: its reason
    // (the text without a heading that repeats the title) first, the whole text on demand.
    std::function<void(const QString& reason, const QString& whole)> keepMessage;

    void reset() { *this = AppWindows{}; }
};

AppWindows& appWindows();

// The window a dialog or message about to be shown belongs to: the modal dialog in front, else
// the active window, else the main window (nullptr when there is none).
QWidget* ownerWindow();

// Gives the top of the window order and the keyboard focus back to the owner of a dialog or
// message that has closed; nothing when it is gone or hidden.
void returnTo(QWidget* owner);

} // namespace ComBas
