#include "mainwindow/diagramwindows.h"

frmDiag* frmZorv::DiagramWindows::window(int slot) const
{
    if (slot < 0 || slot >= slotCount())
        return nullptr;
    frmDiag* w = main_.diagForms_[std::size_t(slot)];
    return w && w->isLoaded() ? w : nullptr;
}

DiagramModel* frmZorv::DiagramWindows::diagramAt(int slot) const
{
    frmDiag* w = window(slot);
    return w ? &w->model() : nullptr;
}

void frmZorv::DiagramWindows::showHoldState()
{
    if (main_.menus_)
        main_.tlbC();
}

// A window that receives a plot comes to the front, also from behind the worksheet or from the
// task bar; the keyboard stays where it is.
void frmZorv::DiagramWindows::showDiagram(int slot)
{
    frmDiag* w = window(slot);
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
}
