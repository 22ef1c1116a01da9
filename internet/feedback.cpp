#include "internet/feedback.h"

#include "services/paths.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QUrl>
#include <QWidget>

namespace ComBas {
namespace {
constexpr int kTextNotAvailable = 3490, kUnits = 1197, kSystemInfo = 1198, kFeedback = 1942,
              kBugReport = 1943;
constexpr int kStyleInformation = 1;
} // namespace

QString feedbackMailAddress()
{
    return QStringLiteral("feedback@example.org");
}

void showInfoWindow(const QString& mode)
{
    const bool bugReport = mode.compare(u"EB", Qt::CaseInsensitive) == 0;
    if (bugReport || mode.compare(u"EF", Qt::CaseInsensitive) == 0) {
        const QString subject = resText(bugReport ? kBugReport : kFeedback);
        openDocument(QStringLiteral("mailto:") + feedbackMailAddress() +
                     QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)));
        return;
    }
    const int caption = mode.compare(u"units", Qt::CaseInsensitive) == 0 ? kUnits : kSystemInfo;
    QWidget* main = appWindows().mainWindow;
    showMsg(resText(kTextNotAvailable, resText(caption)), QStringLiteral("OO"), {}, {},
            main ? main->windowTitle() : QString(), 0, QStringLiteral("0"), kStyleInformation);
}

} // namespace ComBas
