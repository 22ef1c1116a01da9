/*
 * Shows a SystemBox as a Qt message box and opens addresses in the program the desktop has for
 * them. showBox builds the box with makeMessageBox, waits for the user and translates the pressed
 * button back with boxAnswer. openUrl falls back to a message from the text table when the desktop
 * takes nothing.
 */
#include "services/ui/runtimeerrorbox.h"

#include "services/rtfescape.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace ComBas {

namespace {

constexpr int kTextNoProgramFor = 3469;
constexpr int kTextNoPdfViewer = 3396;
constexpr int kTextNoProgramForFile = 3397;

QMessageBox::Icon messageIcon(SystemBox::Icon icon)
{
    switch (icon) {
    case SystemBox::Icon::Question:
        return QMessageBox::Question;
    case SystemBox::Icon::Information:
        return QMessageBox::Information;
    case SystemBox::Icon::Critical:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration.
        break;
    }
    return QMessageBox::Critical;
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const SystemBox& box, QWidget* parent)
{
    const bool retry = box.buttons == SystemBox::Buttons::RetryCancel;
    const bool yesNo = box.buttons == SystemBox::Buttons::YesNo;
    auto message = std::make_unique<QMessageBox>(parent);
    message->setIcon(messageIcon(box.icon));
    message->setWindowTitle(box.title);
    message->setTextFormat(Qt::PlainText);
    // The prompt breaks its lines with a carriage return alone.
    QString text = box.text;
    // "A\rB" becomes two lines; a "\r\n" pair would become two breaks, with an empty line between.
    message->setText(text.replace(u'\r', u'\n'));
    message->setStandardButtons(retry   ? QMessageBox::Retry | QMessageBox::Cancel
                                : yesNo ? QMessageBox::Yes | QMessageBox::No
                                        : QMessageBox::Ok);
    // Must follow setStandardButtons, since Qt looks the button up among those already in the box.
    // A default named by the box wins; without one, a Retry/Cancel box falls to Cancel.
    message->setDefaultButton(box.defaultAnswer == AnswerRetry ? QMessageBox::Retry
                              : box.defaultAnswer == AnswerYes ? QMessageBox::Yes
                              : box.defaultAnswer == AnswerNo  ? QMessageBox::No
                              : retry                          ? QMessageBox::Cancel
                                                               : QMessageBox::Ok);
    // Esc or closing the window then counts as Cancel, No or Ok, so exec still returns a button
    // that boxAnswer knows.
    message->setEscapeButton(retry   ? QMessageBox::Cancel
                             : yesNo ? QMessageBox::No
                                     : QMessageBox::Ok);
    // Captions in the program's language rather than the toolkit's.
    const std::pair<QMessageBox::StandardButton, int> captions[] = {
        {QMessageBox::Ok, 1324},     {QMessageBox::Retry, 3468}, {QMessageBox::Cancel, 1323},
        {QMessageBox::Yes, 1304},    {QMessageBox::No, 1305}};
    for (const auto& [button, textId] : captions) {
        // Null for a button this box does not have; a Yes/No box gets only two of the five
        // captions.
        if (QAbstractButton* shown = message->button(button))
            shown->setText(resText(textId));
    }
    return message;
}

int boxAnswer(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Retry:
        return AnswerRetry;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    // Cancel itself arrives here, together with any value that stands for no known button.
    default:
        return AnswerCancel;
    }
}

int MessageBoxDesktop::showBox(const SystemBox& box)
{
    // The box is answered with the normal arrow, whatever pointer a long task has set.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QWidget* owner = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> message = makeMessageBox(box, owner);
    // Without a window of its own program (a second start), the box must not open behind the
    // windows of another program, where nobody would see it.
    if (!owner)
        message->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const auto button = static_cast<QMessageBox::StandardButton>(message->exec());
    // Takes off only the arrow set above, so the pointer of a long task that was set before comes
    // back.
    QApplication::restoreOverrideCursor();
    return boxAnswer(button);
}

bool MessageBoxDesktop::openUrl(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    // No program took it: the user is told what is missing and gets the address instead.
    QString text;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        // The ending decides, in any letter case: "Plan.PDF" gets the text about a PDF viewer,
        // "plan.txt" the general one.
        const int id = path.endsWith(u".pdf", Qt::CaseInsensitive) ? kTextNoPdfViewer
                                                                   : kTextNoProgramForFile;
        text = resText(id, rtfEscape(path));
    } else {
        // For mail only the recipient is shown: "mailto:name?subject=x" gives "name". Other
        // addresses are shown whole.
        const QString address = url.scheme() == u"mailto" ? url.path() : url.toString();
        text = resText(kTextNoProgramFor, rtfEscape(address));
    }
    // May be null, in which case the message gets an empty title.
    QWidget* main = appWindows().mainWindow;
    showMsg(text, QStringLiteral("OO"), {}, {},
            main ? main->windowTitle() : QString(), 0, QStringLiteral("0"), 1);
    return false;
}

} // namespace ComBas
