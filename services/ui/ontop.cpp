#include "services/ui/ontop.h"

#include "services/ui/appwindows.h"

namespace ComBas {

bool onTopOption()
{
    const AppWindows& app = appWindows();
    if (app.keypad && app.keypadOnTopTicked && app.keypadOnTopTicked())
        return true;
    return app.mainWindow && app.mainOnTopTicked && app.mainOnTopTicked();
}

void applyOnTop(QWidget* window)
{
    if (window && onTopOption())
        setTopmost(window, true);
}

void setTopmost(QWidget* window, bool on)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing the flags of a shown window hides it; show it again without moving it.
    const bool wasVisible = window->isVisible();
    const QPoint pos = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) {
        window->move(pos);
        window->show();
    }
}

} // namespace ComBas
