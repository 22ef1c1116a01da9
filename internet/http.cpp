/*
 * Runs HTTP GETs under byte and time limits, either blocking in httpGet or answering a callback
 * through httpGetLater. Ordinary requests use a local class that collects and bounds the body,
 * while those marked once go to OnceRequest. Process-wide state holds the services that timed out,
 * the requests still unanswered, the stall window and the peak of held bytes. Both openInternet
 * and httpGetLater treat a timed-out service as having no address until askAgain clears its mark,
 * so a request made for the user goes through openInternet with tell first. The pending list lets
 * the program's end finish whatever is still waiting.
 */
#include "internet/http.h"

#include "internet/oncerequest.h"

#include "platform/core/keystate.h"
#include "platform/ui/replywait.h"
#include "services/rtfescape.h"
#include "services/serviceaddress.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"

#include <QWidget>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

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

constexpr qint64 kReadBufferBytes = qint64(1) << 20;

constexpr int kStallWindowMs = 10000;

int& stallWindowSetting()
{
    static int ms = kStallWindowMs;
    return ms;
}

// Resolves a stallMs of 0 or less to the shared window at the moment the request starts, so a
// later setStallWindowMs does not touch a running request. With the defaults this gives a 20000 ms
// deadline and a 10000 ms stall window.
replywait::Limits waitLimits(const HttpLimits& limits)
{
    return {.deadlineMs = limits.deadlineMs,
            .stallMs = limits.stallMs > 0 ? limits.stallMs : stallWindowMs()};
}

// The ports are compared as written, with -1 for none: an address without a port and the same one
// with an explicit :80 count as different origins.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(-1) == b.port(-1);
}

constexpr int kTextNotSetUp = 3438;
constexpr int kTextServiceUpdate = 3439;
constexpr int kTextServiceRelay = 3440;
constexpr int kTextServicePicture = 3420;
constexpr int kTextTimedOut = 3421;
constexpr int kTextInsecureAddress = 3865;
constexpr int kTextMalformedAddress = 3866;
constexpr int kStyleInfo = 151;

QString serviceName(Service service)
{
    switch (service) {
    case Service::Update: return ComBas::resText(kTextServiceUpdate);
    case Service::Relay: return ComBas::resText(kTextServiceRelay);
    case Service::Picture: return ComBas::resText(kTextServicePicture);
    }
    return {};
}

// Without a main window an empty caption stays empty.
QString captionOr(const QString& caption)
{
    if (caption.isEmpty() && ComBas::appWindows().mainWindow)
        return ComBas::appWindows().mainWindow->windowTitle();
    return caption;
}

qint64& mostHeld()
{
    static qint64 most = 0;
    return most;
}

std::set<Service>& timedOutServices()
{
    static std::set<Service> services;
    return services;
}

// The requests whose answer is still to come, each with what ends it at once.
std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& pendingRequests()
{
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> pending;
    return pending;
}

// Drops the given request and, in the same pass, entries whose object has been deleted. A caller
// may delete a request without telling this list, since its QPointer then reads null. Passing
// nullptr therefore only sweeps out the dead entries.
void forget(QObject* request)
{
    std::erase_if(pendingRequests(), [request](const auto& entry) {
        return entry.first.isNull() || entry.first.data() == request;
    });
}

// The program's end ends every request still waiting: its answer comes now, as cut off, and
// never on a later pass of the loop.
void endPendingRequests()
{
    while (!pendingRequests().empty()) {
        // The entry is moved out and popped before its function runs, because that function calls
        // forget() and so changes this same vector. Checking for empty on each turn also picks up
        // a request that a callback adds meanwhile.
        auto [request, end] = std::move(pendingRequests().back());
        pendingRequests().pop_back();
        if (request)
            end();
    }
}

void remember(QObject* request, std::function<void()> end)
{
    // A static initializer runs once, so the end handler is registered with the first remembered
    // request and not again for later ones.
    static const bool watching = [] {
        modal::atProgramEnding(endPendingRequests);
        return true;
    }();
    (void)watching;
    forget(nullptr);
    pendingRequests().emplace_back(request, std::move(end));
}

// One GET: the request, the reply and what arrived of its body.
class Get : public QObject {
public:
    Get(const QUrl& url, const HttpLimits& limits, QObject* parent = nullptr)
        : QObject(parent), url_(url), limits_(limits)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        // Together with AlwaysNetwork above, this neither reads a reply from a cache nor stores
        // one.
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        reply_.reset(network_.get(request));
        // What the server sends beyond the limit waits in the network, not in memory.
        reply_->setReadBufferSize(std::min<qint64>(limits.maxBytes + 1, kReadBufferBytes));
        QObject::connect(reply_.get(), &QNetworkReply::readyRead, this, [this] { take(); });
        // Under the user-verified policy a redirect waits until redirectAllowed() is emitted. The
        // target may be relative, so it is resolved first, and each hop is compared with the
        // address first requested, not with the hop before it.
        QObject::connect(reply_.get(), &QNetworkReply::redirected, this, [this](const QUrl& to) {
            if (sameOrigin(url_, url_.resolved(to)))
                emit reply_->redirectAllowed();
            else
                reply_->abort();
        });
    }

    QNetworkReply& reply() { return *reply_; }

    // Only a reply that came to its end counts: a cut-off body is no answer.
    std::optional<QByteArray> body(replywait::Outcome outcome)
    {
        if (outcome != replywait::Outcome::Finished)
            return std::nullopt;
        if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return std::nullopt;
        // Checked before the reply's error: take() aborts an overlong reply, which leaves an error
        // on it although the cut body is a valid answer when cutLonger is set.
        if (tooLong_)
            return limits_.cutLonger ? std::optional<QByteArray>(body_) : std::nullopt;
        if (reply_->error() != QNetworkReply::NoError)
            return std::nullopt;
        // Collects what is still buffered after the last readyRead. This read can itself pass the
        // limit, hence the second check.
        take();
        if (tooLong_ && !limits_.cutLonger)
            return std::nullopt;
        return body_;
    }

private:
    void take()
    {
        mostHeld() = std::max(mostHeld(), body_.size() + reply_->bytesAvailable());
        // Asks for one byte more than the limit allows, which tells an overlong body from one that
        // fits exactly. With a limit of 5000 and 4990 bytes held, up to 11 are read; at 5001 the
        // body is cut back to 5000.
        body_ += reply_->read(limits_.maxBytes + 1 - body_.size());
        if (body_.size() > limits_.maxBytes) {
            // The flag and the cut come before abort(), which can report the reply as finished
            // from within the call; body() must find both in place by then.
            tooLong_ = true;
            body_.truncate(limits_.maxBytes);
            reply_->abort();
        }
    }

    QUrl url_;
    HttpLimits limits_;
    QNetworkAccessManager network_;
    // Declared after network_ so that it is destroyed first: the manager is the reply's parent and
    // would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply_;
    QByteArray body_;
    bool tooLong_ = false;
};

} // namespace

QString openInternet(Service service, const QString& caption, bool tell)
{
    // A service that timed out is asked again only when the user asks for it.
    if (tell)
        askAgain(service);
    if (timedOut(service))
        return {};
    const ComBas::ServiceAddress address = ComBas::checkServiceAddress(serviceKey(service));
    if (address.base.isEmpty() && tell) {
        // The address comes from the settings as free text, so it is escaped before it goes into
        // the message text.
        const QString written = ComBas::rtfEscape(address.written);
        switch (address.refusal) {
        case ComBas::AddressRefusal::Insecure:
            ComBas::showMsg(ComBas::resText(kTextInsecureAddress, written), QStringLiteral("OO"),
                            {}, {}, captionOr(caption), 0, QStringLiteral("0"), kStyleInfo);
            break;
        case ComBas::AddressRefusal::Malformed:
            ComBas::showMsg(ComBas::resText(kTextMalformedAddress,
                                            QStringList{serviceName(service), written}),
                            QStringLiteral("OO"), {}, {}, captionOr(caption), 0,
                            QStringLiteral("0"), kStyleInfo);
            break;
        default: tellNotSetUp(service, caption); break;
        }
    }
    return address.base;
}

void tellNotSetUp(Service service, const QString& caption)
{
    ComBas::showMsg(ComBas::resText(kTextNotSetUp, serviceName(service)), QStringLiteral("OO"),
                    {}, {}, captionOr(caption), 0, QStringLiteral("0"), kStyleInfo);
}

QString timedOutText(Service service)
{
    return ComBas::resText(kTextTimedOut, serviceName(service));
}

// Only shows the message; the mark that keeps the service off is set in httpGetLater.
void tellTimedOut(Service service, const QString& caption)
{
    ComBas::showMsg(timedOutText(service), QStringLiteral("OO"), {}, {}, captionOr(caption), 0,
                    QStringLiteral("0"), kStyleInfo);
}

bool timedOut(Service service)
{
    return timedOutServices().contains(service);
}

void askAgain(Service service)
{
    timedOutServices().erase(service);
}

void resetTimedOutForTests()
{
    timedOutServices().clear();
}

qint64 mostHeldReplyBytes()
{
    return mostHeld();
}

void resetMostHeldReplyBytes()
{
    mostHeld() = 0;
}

int stallWindowMs()
{
    return stallWindowSetting();
}

// Zero or a negative value restores the 10000 ms default.
void setStallWindowMs(int ms)
{
    stallWindowSetting() = ms > 0 ? ms : kStallWindowMs;
}

QString serviceBase(Service service)
{
    return ComBas::serviceAddress(serviceKey(service));
}

std::optional<QByteArray> httpGet(const QString& base, const QString& pathAndQuery,
                                  const HttpLimits& limits)
{
    if (base.isEmpty())
        return std::nullopt;
    const QUrl url(base + pathAndQuery);
    if (!url.isValid())
        return std::nullopt;
    // The request lives on the stack, so it ends with this call whatever the outcome. No service
    // is known here, and a timeout leaves no mark.
    Get get(url, limits);
    return get.body(replywait::waitFor(get.reply(), waitLimits(limits)));
}

QObject* httpGetLater(Service service, const QString& pathAndQuery, const HttpLimits& limits,
                      QObject* context, std::function<void(const Reply&)> done)
{
    const QString base = timedOut(service) ? QString() : serviceBase(service);
    const QUrl url(base + pathAndQuery);
    // The base is tested on its own because a path without a host can still be a valid relative
    // URL.
    if (base.isEmpty() || !url.isValid()) {
        // The answer comes on the event loop all the same, or at once at the program's end.
        auto* later = new QObject(context ? context : QCoreApplication::instance());
        auto answer = std::make_shared<std::function<void(const Reply&)>>(std::move(done));
        // Both the queued call and the program's end may run this; std::exchange empties the
        // shared function, so whichever comes second does nothing. The empty Reply has timedOut
        // false, as this request turned nothing off.
        const auto once = [later, answer] {
            forget(later);
            later->deleteLater();
            if (const auto run = std::exchange(*answer, nullptr))
                run({});
        };
        remember(later, once);
        QMetaObject::invokeMethod(later, once, Qt::QueuedConnection);
        return nullptr;
    }
    if (limits.once) {
        const replywait::Limits wait = waitLimits(limits);
        auto* request = new OnceRequest(
            url, {.maxBytes = limits.maxBytes, .cutLonger = limits.cutLonger,
                  .deadlineMs = wait.deadlineMs, .stallMs = wait.stallMs},
            {}, context);
        // Set apart from the constructor: the answer comes on the event loop in every case.
        request->setDone([request, service, done = std::move(done)](
                             std::optional<QByteArray> body, OnceRequest::End end) {
            forget(request);
            mostHeld() = std::max(mostHeld(), request->mostHeld());
            Reply reply{.body = std::move(body), .status = request->status()};
            if (end == OnceRequest::End::TimedOut) {
                timedOutServices().insert(service);
                reply.timedOut = true;
            }
            // Deletion is deferred because this callback is still running on behalf of the
            // request.
            request->deleteLater();
            done(reply);
        });
        remember(request, [request] { request->end(); });
        return request;
    }
    auto* get = new Get(url, limits, context);
    // Answered once: by the reply's end, or by the program's end before it.
    auto answer = std::make_shared<std::function<void(replywait::Outcome)>>(
        [get, service, done = std::move(done)](replywait::Outcome outcome) {
            Reply reply{.body = get->body(outcome)};
            if (outcome == replywait::Outcome::DeadlinePassed
                || outcome == replywait::Outcome::Stalled) {
                // Marked before done runs, so a callback that asks timedOut() already sees the
                // service as off.
                timedOutServices().insert(service);
                reply.timedOut = true;
            }
            get->deleteLater();
            done(reply);
        });
    const auto once = [get, answer](replywait::Outcome outcome) {
        forget(get);
        if (const auto run = std::exchange(*answer, nullptr))
            run(outcome);
    };
    replywait::whenDone(get->reply(), waitLimits(limits), once);
    remember(get, [get, once] {
        // Answers before aborting: the outcome is then ProgramEnding, which gives no body and no
        // timeout mark, and the end that abort() signals finds the answer already taken. The
        // object is still there for the abort, since the answer only schedules its deletion.
        once(replywait::Outcome::ProgramEnding);
        get->reply().abort();
    });
    return get;
}

} // namespace internet
