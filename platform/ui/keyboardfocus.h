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

// The user's turning away is final: once the keyboard leaves the program's windows for another
// program's window (a click, however short, or a chord of the window manager), the program asks
// for it no more until one of its windows has it again. While starting() answers true, window
// keeps the keyboard it asked for against a window manager that starts (or starts again) meanwhile
// and gives the keyboard to another program's window: that one alone is answered by asking for it
// again. For the whole run, while no window manager runs, a keyboard that falls to no window goes
// back to the program's window that had it, unless another program's had it last.
void keepWhileStarting(QWidget* window, std::function<bool()> starting);

// Whether the program may ask for the keyboard now: the user did not turn to another program, or
// a window of the program has the keyboard again since.
bool mayTake();

// Window asks for the keyboard where mayTake() allows it; every such request goes through here.
void ask(QWidget* window);

// Shows window; where the program may not take the keyboard, it comes up without it (the window
// manager gives it none).
void show(QWidget* window);

// The input method (dead keys, compose sequences) follows the window that has the keyboard only.
// Qt leaves a window that had it announcing its focus changes to the input method: a box that has
// gone, deleted later, would take the input method from the sheet (a dead key then types nothing).
// Such a late word is answered by announcing the real focus object again.
void keepInputMethodWithKeyboard();

} // namespace keyboardfocus
