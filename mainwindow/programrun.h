#pragma once

#include <functional>

class QApplication;
class QString;

// The main program's run from its application object to its end: the lock of the program
// folder, the splash, the main window and the event loop. The desktop's request to end (SIGTERM;
// also SIGHUP, SIGINT, SIGQUIT) is taken from the start: before the main window is loaded the
// program quits with nothing written and its lock released, afterwards it takes the main window's
// end path.
namespace program {

// The points of the start-up that tests act at.
enum class StartStep { Locked, SplashShown, MainWindowMade, EventLoop };

struct RunOptions {
    int splashMs = 5000; // how long the splash stands before the main window loads
    std::function<void(StartStep)> reached;
    // How an end request that the start-up cannot take up in time ends the program, given the
    // lock's path; empty: the lock is removed and the process ends at once. Tests record it.
    std::function<void(const QString& lockPath)> endAtOnce;
};

// The program's exit code.
int run(QApplication& app, const RunOptions& options = {});

} // namespace program
