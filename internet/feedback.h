#pragma once

#include <QString>

// The info window: the feedback form ("EF"), the bug report ("EB"), the list of units ("units")
// and the system information ("SYS"). Until it arrives, a feedback or bug report opens a mail to
// the feedback address in the desktop's mail program, and the other modes say that they are not
// available in this version.
namespace ComBas {

QString feedbackMailAddress();
void showInfoWindow(const QString& mode);

} // namespace ComBas
