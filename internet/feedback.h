#pragma once

#include <QString>

// The info window: the feedback form ("EF"), the bug report ("EB"), the list of units ("units")
// and the system information ("SYS"), and the maker's two mail addresses.
namespace ComBas {

QString feedbackMailAddress();
QString supportMailAddress();

// Shows the info window in the mode modally over the main window.
void showInfoWindow(const QString& mode);

} // namespace ComBas
