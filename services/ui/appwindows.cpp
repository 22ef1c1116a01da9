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
    if (keyboardfocus::mayTake()) // not from another program the user turned to
        owner->activateWindow();
}

} // namespace ComBas
