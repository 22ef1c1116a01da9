/*
 * Runs one curl transfer from a Qt timer, so that a GET does not block the event loop. The
 * constructor starts the transfer, each tick lets curl work inside poll, and curl hands the body
 * bytes to write during that call. poll then reads the outcome, follows a redirect with a new
 * transfer on the same object, or checks the time limits. Each outcome goes through finish, which
 * frees the transfer before it answers.
 */
#include "internet/oncerequest.h"

#include "platform/core/keystate.h"

#include <curl/curl.h>

#include <QTimer>

#include <algorithm>

namespace internet {
namespace {

constexpr int kLookMs = 20;
constexpr int kMostRedirects = 5;

// The scheme counts too, so poll refuses a redirect from http to https on the same host.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(-1) == b.port(-1);
}

} // namespace

struct OnceRequest::Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool added = false;
    QByteArray address; // curl keeps a pointer to it

    void drop()
    {
        // curl wants an easy handle taken out of the multi handle before its cleanup. The multi
        // handle stays for the next transfer after a redirect.
        if (added)
            curl_multi_remove_handle(multi, easy);
        added = false;
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
    }
    ~Handles()
    {
        drop();
        if (multi)
            curl_multi_cleanup(multi);
    }
};

OnceRequest::OnceRequest(const QUrl& url, const Limits& limits, Done done, QObject* parent)
    : QObject(parent), handles_(std::make_unique<Handles>()), origin_(url), limits_(limits),
      done_(std::move(done)), look_(new QTimer(this))
{
    look_->setInterval(kLookMs);
    connect(look_, &QTimer::timeout, this, &OnceRequest::poll);
    startMs_ = lastProgressMs_ = keystate::clock().nowMs();
    // The answer always comes on the event loop, also for a request that cannot start.
    if (!start(url)) {
        QTimer::singleShot(0, this, [this] { finish(std::nullopt, End::Finished); });
        return;
    }
    look_->start();
}

// Defined here because unique_ptr needs the complete Handles to delete it; that ends a running
// transfer without calling done.
OnceRequest::~OnceRequest() = default;

bool OnceRequest::start(const QUrl& url)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Handles& h = *handles_;
    h.drop();
    if (!initialised)
        return false;
    if (!h.multi)
        h.multi = curl_multi_init();
    h.easy = curl_easy_init();
    if (!h.multi || !h.easy)
        return false;
    h.address = url.toEncoded();
    curl_easy_setopt(h.easy, CURLOPT_URL, h.address.constData());
    curl_easy_setopt(h.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.easy, CURLOPT_FOLLOWLOCATION, 0L); // followed here, within the origin
    curl_easy_setopt(h.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.easy, CURLOPT_WRITEFUNCTION, &OnceRequest::write);
    curl_easy_setopt(h.easy, CURLOPT_WRITEDATA, this);
    // What the server sends beyond the limit waits in the network, not in memory.
    curl_easy_setopt(h.easy, CURLOPT_BUFFERSIZE,
                     long(std::clamp<qint64>(limits_.maxBytes + 1, 1024, CURL_MAX_READ_SIZE)));
    h.added = curl_multi_add_handle(h.multi, h.easy) == CURLM_OK;
    return h.added;
}

size_t OnceRequest::write(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<OnceRequest*>(self);
    const qint64 bytes = qint64(size * count);
    request->lastProgressMs_ = keystate::clock().nowMs();
    request->mostHeld_ = std::max(request->mostHeld_, request->body_.size() + bytes);
    // With maxBytes 10, 8 bytes held and 5 arriving, room is 2: two bytes are kept, and the 0
    // returned makes curl fail the transfer. tooLong_ lets poll tell this from a network failure.
    const qint64 room = request->limits_.maxBytes - request->body_.size();
    request->body_.append(data, qsizetype(std::clamp<qint64>(bytes, 0, room)));
    if (bytes > room) {
        request->tooLong_ = true;
        return 0; // ends the transfer
    }
    return size * count;
}

void OnceRequest::poll()
{
    Handles& h = *handles_;
    int running = 0;
    const qint64 bodyBefore = body_.size();
    if (curl_multi_perform(h.multi, &running) != CURLM_OK)
        return finish(std::nullopt, End::Finished);
    if (body_.size() != bodyBefore)
        lastProgressMs_ = keystate::clock().nowMs();
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(h.multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != h.easy)
            continue;
        // The status came before the body: a refusal with a long page is still a refusal.
        long status = 0;
        curl_easy_getinfo(h.easy, CURLINFO_RESPONSE_CODE, &status);
        status_ = int(status);
        // A body cut at the limit ends the transfer with a write failure of our own.
        if (message->data.result != CURLE_OK && !tooLong_)
            return finish(std::nullopt, End::Finished);
        if (status >= 300 && status < 400) {
            const char* location = nullptr;
            curl_easy_getinfo(h.easy, CURLINFO_REDIRECT_URL, &location);
            // The text behind location belongs to the easy handle, which start frees, so it is
            // turned into a QUrl first.
            const QUrl to = location ? origin_.resolved(QUrl::fromEncoded(location)) : QUrl();
            // The order matters: another origin or a sixth redirect ends the request before start
            // can send anything more.
            if (!to.isValid() || !sameOrigin(origin_, to) || ++redirects_ > kMostRedirects
                || !start(to))
                return finish(std::nullopt, End::Finished);
            body_.clear();
            tooLong_ = false;
            // The message belonged to the transfer that start replaced, so the loop must not go
            // on.
            return;
        }
        const bool taken = status == 200 && (!tooLong_ || limits_.cutLonger);
        return finish(taken ? std::optional<QByteArray>(body_) : std::nullopt, End::Finished);
    }
    if (modal::programEnding())
        return finish(std::nullopt, End::ProgramEnding);
    const qint64 now = keystate::clock().nowMs();
    if (now - startMs_ >= limits_.deadlineMs || now - lastProgressMs_ >= limits_.stallMs)
        return finish(std::nullopt, End::TimedOut);
}

void OnceRequest::end()
{
    if (done_)
        finish(std::nullopt, End::ProgramEnding);
}

void OnceRequest::finish(std::optional<QByteArray> body, End end)
{
    // The timer stops first: a receiver that runs its own event loop would otherwise let poll work
    // on a freed transfer. Emptying done_ before the call prevents a second answer, and the local
    // copy lives on if the receiver deletes the request.
    look_->stop();
    handles_->drop();
    if (Done done = std::exchange(done_, nullptr))
        done(std::move(body), end);
}

} // namespace internet
