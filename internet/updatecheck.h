#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The update check: asks the update service for the newest version, offers a newer one and
// hands it to the update assistant lx_update, then saves the state and ends the program.
namespace ComBas {

// What the check needs of the running program; the main window installs it when it loads.
struct UpdateHost {
    QString title;   // "Zorvan Pro BETA"
    QString product; // "Zorvan Pro"
    QString version; // display form, "2.04.013"
    QString updater; // the path of lx_update beside the program
    // Starts the program detached with these arguments in the folder; false when it cannot.
    std::function<bool(const QString& program, const QStringList& arguments,
                       const QString& folder)> startDetached;
    std::function<void()> saveAndExit; // saves the state and ends the program
};
void setUpdateHost(UpdateHost host);

// silent: the check at start-up, which says nothing when there is no connection or no update.
// The question to the service returns at once: its answer comes on the event loop, while the
// window takes input. A silent check asked for while one waits for its answer does nothing;
// the user's own check takes the place of a waiting one and asks the service afresh.
void checkForUpdate(bool silent);
bool updateCheckRunning();

// The comparison number of a version: its digits without the points, "2.04.013" -> 204013.
// Nothing when the rest is not only digits or does not fit a signed 32-bit number.
std::optional<int> versionComparison(const QString& reply);

// The one argument of lx_update: six fields joined by fieldSep.
QString updaterCommandLine(const QString& title, const QString& product,
                           const QString& installedVersion, int updateNumber);

} // namespace ComBas
