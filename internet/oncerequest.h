#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace internet {

// A GET that is sent exactly once: however garbled, cut or refused the reply, nothing sends it
// again behind the caller's back (the network layer of Qt repeats a request up to three times
// when a reply is no HTTP). For a request that acts, such as the relay's mail. It runs on the
// event loop: done comes once, unless the object is deleted first, which ends the request.
class OnceRequest : public QObject {
public:
    struct Limits {
        qint64 maxBytes = 0;
        bool cutLonger = true;
        qint64 deadlineMs = 20000;
        qint64 stallMs = 10000;
    };
    enum class End { Finished, TimedOut, ProgramEnding };
    // body: as httpGet answers it; nothing for a failure, a status other than 200 or (without
    // cutting) a reply that is too long.
    using Done = std::function<void(std::optional<QByteArray> body, End end)>;

    OnceRequest(const QUrl& url, const Limits& limits, Done done, QObject* parent = nullptr);
    ~OnceRequest() override;

    // The answer's receiver, when it was not given at construction (it may name the request).
    void setDone(Done done) { done_ = std::move(done); }
    // Ends the request now, as at the program's end: done comes at once.
    void end();
    // The most bytes of its reply this request held at once.
    qint64 mostHeld() const { return mostHeld_; }
    // The HTTP status of the reply that ended the request; 0 without one.
    int status() const { return status_; }

private:
    struct Handles;
    bool start(const QUrl& url);
    void poll();
    void finish(std::optional<QByteArray> body, End end);
    static size_t write(char* data, size_t size, size_t count, void* self);

    std::unique_ptr<Handles> handles_;
    QUrl origin_;
    Limits limits_;
    Done done_;
    QTimer* look_;
    QByteArray body_;
    bool tooLong_ = false;
    int redirects_ = 0;
    qint64 startMs_ = 0;
    qint64 lastProgressMs_ = 0;
    qint64 mostHeld_ = 0;
    int status_ = 0;
};

} // namespace internet
