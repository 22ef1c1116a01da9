#include "internet/http.h"

#include "platform/core/programfolder.h"
#include "platform/ui/replywait.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QWidget>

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

constexpr int kTextNotSetUp = 3438;
constexpr int kTextServiceUpdate = 3439;
constexpr int kTextServiceRelay = 3440;
constexpr int kStyleInfo = 151;

} // namespace

QString openInternet(Service service, const QString& caption, bool tell)
{
    QString base = serviceBase(service);
    if (base.isEmpty() && tell)
        tellNotSetUp(service, caption);
    return base;
}

void tellNotSetUp(Service service, const QString& caption)
{
    QString title = caption;
    if (title.isEmpty() && ComBas::appWindows().mainWindow)
        title = ComBas::appWindows().mainWindow->windowTitle();
    const int name = service == Service::Update ? kTextServiceUpdate : kTextServiceRelay;
    ComBas::showMsg(ComBas::resText(kTextNotSetUp, ComBas::resText(name)), QStringLiteral("OO"),
                    {}, {}, title, 0, QStringLiteral("0"), kStyleInfo);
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
    // Only a reply that came to its end counts: a cut-off body is no answer.
    if (replywait::waitFor(*reply, limits.deadlineMs) != replywait::Outcome::Finished)
        return std::nullopt;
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
