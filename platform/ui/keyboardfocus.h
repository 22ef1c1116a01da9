#pragma once

#include <functional>

class QWidget;

// Where the keyboard goes between the program's own windows, under X (elsewhere Qt's requests
// alone). The program never holds the keyboard: it only asks for it, as any window may.
namespace keyboardfocus {

// Target's window takes the keyboard now, before a window of the program that has it goes: the
// window system would otherwise leave the keys typed meanwhile to no window until a window
// manager moves the focus. Nothing happens while another program has the keyboard. The round
// trip makes every key sent before the move arrive first.
void giveTo(QWidget* target);

// While starting() answers true, window keeps the keyboard it asked for: a window manager that
// starts (or starts again) meanwhile and gives the keyboard to another program's window is
// answered by asking for it again. Once the user turns away (a chord of the window manager, a
// click into another window) the keyboard stays where the user put it. From then on, for the
// whole run, while no window manager runs, a keyboard that falls to no window goes back to the
// program's window that had it.
void keepWhileStarting(QWidget* window, std::function<bool()> starting);

// The input method (dead keys, compose sequences) follows the window that has the keyboard only.
// Qt leaves a window that had it announcing its focus changes to the input method: a box that has
// gone, deleted later, would take the input method from the sheet (a dead key then types nothing).
// Such a late word is answered by announcing the real focus object again.
void keepInputMethodWithKeyboard();

} // namespace keyboardfocus
