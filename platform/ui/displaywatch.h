#pragma once

#include <functional>

// The connection to the X server, watched from any thread: at a logout the server ends, and Qt
// ends the program at once (exit with code 1) as soon as its event loop sees that, with no end
// path of the program's own. The program ends as at an end request instead: whatever is set
// with setEnd runs in place of that exit, and whenever a watch finds the display gone first.
namespace displaywatch {

// Notes the application's X connection (on the window thread, once the application exists);
// nothing happens on other window systems.
void start();

// True once the X connection broke. Any thread may ask.
bool lost();

// The end that runs once the display is gone: it writes what is unsaved, removes the lock and
// ends the process; it never returns. Run once: a second caller waits for the first.
void setEnd(std::function<void()> end);
[[noreturn]] void endNow();

} // namespace displaywatch
