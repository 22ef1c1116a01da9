#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// The program's hold of the keyboard under X (elsewhere these do nothing). A window manager moves
// the keyboard in its own time: while a box of the program goes, or while the program starts, it
// may leave the keyboard with no window of the program for a while, and the keys typed then would
// be lost. The program holds the keyboard meanwhile, and lets go as soon as the keyboard is with
// one of its windows again for a while, or a window of another program has it (the user turned
// there, or it asked for it), or the window manager that was to take in the box's going is gone.
// A window manager's chord (Alt+Tab) typed while it is held goes to the window manager.
namespace keyboardhold {

// The window system gives the keyboard to target's window now, before the window that has it
// goes: it would otherwise keep sending keys to the gone window until its manager moves the
// focus. The round trip makes every key sent before the move arrive first.
void takeKeyboard(QWidget* target);

// Holds the keyboard for to's window while box goes. The box's window stays (hidden) until then.
void holdWhileGoing(QWidget* box, QWidget* to);

// While starting() answers true, the window that has the keyboard (the splash) holds it, except
// while the user works in another program or holds the modifier of a chord sent on to the window
// manager. From then on, while no window manager runs, a keyboard that falls to no window goes
// back to the program's window that had it.
void holdForStartup(std::function<bool()> starting);

// Whether the program holds the keyboard now, and whether for box's going.
bool held();
bool holdsFor(const QWidget* box);

// A window manager's chord typed while the program holds the keyboard: the hold lets go, and the
// chord is typed again for the window manager to take.
void leaveChord(const QKeyEvent& key);

// handler runs with the box whose going a hold covered, once that hold ends.
void onEnd(std::function<void(QWidget* box)> handler);

} // namespace keyboardhold
