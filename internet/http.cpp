#include "internet/http.h"

#include "platform/core/programfolder.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include <memory>

namespace internet {
namespace {

QString serviceKey(Service service)
{
    switch (service) {
    case Service::Update: return QStringLiteral("update");
    case Service::Relay: return QStringLiteral("relay");
    case Service::Picture: return QStringLiteral("picture");
    }
    return {};
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(-1) == b.port(-1);
}

constexpr int kTextNoConnection = 3060;
constexpr int kTextTryAgain = 3061;
constexpr int kStyleRetry = 3;
constexpr int kRetryWaitMs = 5000;

std::function<void(int)>& retryWait()
{
    static std::function<void(int)> wait;
    return wait;
}

void waitBeforeRetry()
{
    QCoreApplication::processEvents();
    if (retryWait()) {
        retryWait()(kRetryWaitMs);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(kRetryWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void setRetryWait(std::function<void(int ms)> wait)
{
    retryWait() = std::move(wait);
}

QString openInternet(Service service, const QString& caption, bool retry)
{
    QString title = caption;
    if (title.isEmpty() && ComBas::appWindows().mainWindow)
        title = ComBas::appWindows().mainWindow->windowTitle();
    for (;;) {
        QString base = serviceBase(service);
        if (!base.isEmpty() || !retry)
            return base;
        const QString text = ComBas::resText(kTextNoConnection) + QStringLiteral("0)")
                             + ComBas::resText(kTextTryAgain);
        if (ComBas::showMsg(text, QStringLiteral("JJ"), QStringLiteral("NN"), {}, title, 1,
                            QStringLiteral("0"), kStyleRetry)
            != 0)
            return {};
        waitBeforeRetry();
    }
}

QString serviceBase(Service service)
{
    const QSettings file(programfolder::filesPath() + QStringLiteral("/services.ini"),
                         QSettings::IniFormat);
    QString base = file.value(QStringLiteral("services/") + serviceKey(service)).toString().trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || url.host().isEmpty() || !url.path().isEmpty()
        || !url.query().isEmpty() || !url.userInfo().isEmpty())
        return {};
    return base;
}

std::optional<QByteArray> httpGet(const QString& base, const QString& pathAndQuery,
                                  const HttpLimits& limits)
{
    if (base.isEmpty())
        return std::nullopt;
    const QUrl url(base + pathAndQuery);
    if (!url.isValid())
        return std::nullopt;

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(limits.timeoutMs);

    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    QByteArray body;
    bool tooLong = false;
    const auto take = [&] {
        body += reply->read(limits.maxBytes + 1 - body.size());
        if (body.size() > limits.maxBytes) {
            tooLong = true;
            body.truncate(limits.maxBytes);
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, take);
    QObject::connect(reply.get(), &QNetworkReply::redirected, [&](const QUrl& target) {
        if (sameOrigin(url, url.resolved(target)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return std::nullopt;
    if (tooLong)
        return limits.cutLonger ? std::optional<QByteArray>(body) : std::nullopt;
    if (reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    take();
    if (tooLong && !limits.cutLonger)
        return std::nullopt;
    return body;
}

} // namespace internet
