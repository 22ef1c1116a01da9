/*
 * Holds the one shared AppWindows, created on first use, and decides which window owns a dialog.
 */
#include "services/ui/appwindows.h"

#include "platform/ui/keyboardfocus.h"

#include <QApplication>

namespace ComBas {

AppWindows& appWindows()
{
    static AppWindows windows;
    return windows;
}

QWidget* ownerWindow()
{
    // Asked first, so a message opened from a modal dialog belongs to that dialog.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active->window();
    return appWindows().mainWindow;
}

void returnTo(QWidget* owner)
{
    if (!owner || !owner->isVisible())
        return;
    owner->raise();
    keyboardfocus::ask(owner); // not from another program the user turned to
}

} // namespace ComBas
