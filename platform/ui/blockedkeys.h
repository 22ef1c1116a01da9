#pragma once

#include <QtGlobal>

class QEvent;
class QWindow;

// While a modal window is shown and before the window manager has moved the keyboard to it, the
// window system still sends keys to the window that had it, which the modal window blocks: Qt
// drops those keys before any event filter sees them. The redirect gives them to the modal
// window instead, where they are handled as keys typed into it.
namespace windowsystem {

// The modal window that blocks window's input, or nullptr: window is no window that a shown
// modal window blocks (the modal window itself, a window it opened, or a window that a
// window-modal one leaves free).
QWindow* blockingModal(const QWindow* window);

// Starts watching the keys the window system sends the program (X11, once; elsewhere nothing
// happens).
void watchKeyOrder();

// Where event stands among the keys the window system sent the program (the first is 1): a key
// event where its key came, an input method's text where the key press Qt handles as it comes
// (the one that completed it) came. Qt may deliver them out of that order: an input method sends
// its text at once, while the keys read before that press still wait in Qt's queue. 0 where
// unknown (a key the program sent, or one typed before the watch began).
quint64 keyOrder(const QEvent& event);

// Turns the redirect on or off (X11; elsewhere nothing happens). Calls nest: it stays on until
// each on has its off, and after the last off until the keys it sent again have come back.
void redirectBlockedKeys(bool on);

} // namespace windowsystem
