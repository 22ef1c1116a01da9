#pragma once

class QWidget;

namespace ComBas {

// True when the always-on-top option is on: the keypad's box when the keypad is loaded and
// ticked, otherwise the main window's item.
bool onTopOption();

// Makes the window stay on top when the option is on; never takes that state away. A window
// manager may ignore the request (Qt passes it on as a hint).
void applyOnTop(QWidget* window);

// Makes the window topmost or not, without moving or sizing it.
void setTopmost(QWidget* window, bool on);

} // namespace ComBas
