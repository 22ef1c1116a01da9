#pragma once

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

// Turns the redirect on or off (X11; elsewhere nothing happens). Calls nest: it stays on until
// each on has its off, and after the last off until the keys it sent again have come back.
void redirectBlockedKeys(bool on);

} // namespace windowsystem
