#include "internet/updatecheck.h"

#include "internet/http.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <limits>

namespace ComBas {
namespace {

constexpr int kTextConnect = 3700;
constexpr int kTextConnecting = 3701;
constexpr int kTextQuerying = 3703;
constexpr int kTextNoUpdate = 3704;
constexpr int kTextTransmissionError = 3705;
constexpr int kTextTitleSuffix = 3706;
constexpr int kTextOffer = 3707;
constexpr int kTextOfferVersions = 3708;
constexpr int kTextOfferQuestion = 3709;
constexpr int kStyleInfo = 151;
constexpr int kStyleQuestion = 152;
constexpr qint64 kReplyLimit = 5000;

UpdateHost& updateHost()
{
    static UpdateHost host;
    return host;
}

void showHint(const QString& text)
{
    if (appWindows().showHint)
        appWindows().showHint(text);
}

void endCheck()
{
    const AppWindows& app = appWindows();
    if (app.showHint && !(app.hintText && app.hintText().startsWith(u'>')))
        app.showHint(QString());
}

QString versionQuery()
{
    return QStringLiteral("/lx/zvUpdate/version.php?un=");
}

bool& checkRunning()
{
    static bool running = false;
    return running;
}

// The question to the service while it waits for its answer.
QPointer<QObject>& pendingQuestion()
{
    static QPointer<QObject> pending;
    return pending;
}

void askForVersion(bool silent);

// The reply of the update service: an offer, a question or the end of the check.
void answerVersion(bool silent, const internet::Reply& version)
{
    const UpdateHost& host = updateHost();
    const QString title = host.title;
    const QString boxTitle = title + resText(kTextTitleSuffix);
    const QString installed = host.version;
    checkRunning() = false;
    if (modal::programEnding()) // the reply was cut off; nothing waits for the user any more
        return endCheck();
    if (version.timedOut) {
        internet::tellTimedOut(internet::Service::Update, title);
        return endCheck();
    }
    const QString reply = version.body ? QString::fromLatin1(*version.body).trimmed() : QString();
    // Anything but the digits of a version is a transmission error, also a number such as
    // "nan", "1e10" or one too large for a version.
    const std::optional<int> offered = versionComparison(reply);
    if (!offered) {
        if (showMsg(resText(kTextTransmissionError), QStringLiteral("JJ"), QStringLiteral("NN"), {},
                    boxTitle, 1, QStringLiteral("1"), kStyleQuestion)
            == 0)
            return askForVersion(silent);
        return endCheck();
    }
    const std::optional<int> own = versionComparison(installed);
    if (!own || *offered <= *own) {
        if (!silent)
            showMsg(resText(kTextNoUpdate), QStringLiteral("OO"), {}, {}, boxTitle, 0,
                    QStringLiteral("0"), kStyleInfo);
        return endCheck();
    }
    const QString offer = resText(kTextOffer, title)
                          + resText(kTextOfferVersions, QStringList{installed, reply.left(8)})
                          + resText(kTextOfferQuestion, title);
    // Yes ends the program: No is the default, so that a typed Enter cannot.
    if (showMsg(offer, QStringLiteral("JJ"), QStringLiteral("NN"), {}, boxTitle, 1,
                QStringLiteral("1"), kStyleQuestion)
        != 0)
        return endCheck();

    const QString folder = programfolder::path();
    const QString& program = host.updater;
    const QStringList arguments{updaterCommandLine(title, host.product, installed, *offered)};
    const bool started = host.startDetached ? host.startDetached(program, arguments, folder)
                                            : QProcess::startDetached(program, arguments, folder);
    if (!started)
        return endCheck();
    if (host.saveAndExit)
        host.saveAndExit();
}

// Sends the question for the newest version; the answer comes on the event loop.
void askForVersion(bool silent)
{
    showHint(resText(kTextConnecting));
    if (internet::openInternet(internet::Service::Update, QStringLiteral("Internet-Update"),
                               !silent)
            .isEmpty())
        return endCheck();
    showHint(resText(kTextQuerying));
    checkRunning() = true;
    pendingQuestion() = internet::httpGetLater(
        internet::Service::Update, versionQuery(), {.maxBytes = kReplyLimit, .cutLonger = true},
        nullptr, [silent](const internet::Reply& reply) { answerVersion(silent, reply); });
}

} // namespace

void setUpdateHost(UpdateHost host)
{
    updateHost() = std::move(host);
}

std::optional<int> versionComparison(const QString& reply)
{
    const QString digits = QString(reply).remove(u'.').trimmed();
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 value = digits.toLongLong();
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

QString updaterCommandLine(const QString& title, const QString& product,
                           const QString& installedVersion, int updateNumber)
{
    QString field0 = installedVersion;
    if (title.size() > product.size())
        field0 += u' ' + title.mid(product.size()).trimmed();
    return QStringList{field0, product, QString(), QStringLiteral("0"),
                       QString::number(updateNumber), QString::number(langOffset)}
        .join(fieldSep);
}

bool updateCheckRunning()
{
    return checkRunning();
}

void checkForUpdate(bool silent)
{
    // The check at start-up gives way to the user's own: its question is dropped unanswered
    // and the user's is sent afresh, so that its answer is shown.
    if (checkRunning() && silent)
        return;
    const QString title = updateHost().title;
    if (!silent
        && showMsg(resText(kTextConnect), QStringLiteral("OO"), QStringLiteral("AA"), {}, title,
                   1, QStringLiteral("0"), kStyleInfo)
               != 0) {
        if (!checkRunning())
            endCheck();
        return;
    }
    if (checkRunning()) {
        delete pendingQuestion().data();
        checkRunning() = false;
    }
    QCoreApplication::processEvents();
    askForVersion(silent);
}

} // namespace ComBas
