#include "internet/updatecheck.h"

#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QWidget>

namespace ComBas {
namespace {
constexpr int kTextNotAvailable = 3470;
constexpr int kStyleInformation = 1;
} // namespace

void checkForUpdate(bool silent)
{
    if (silent)
        return;
    QWidget* main = appWindows().mainWindow;
    showMsg(resText(kTextNotAvailable), QStringLiteral("OO"), {}, {},
            main ? main->windowTitle() : QString(), 0, QStringLiteral("0"), kStyleInformation);
}

} // namespace ComBas
