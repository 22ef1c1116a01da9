#include "platform/ui/replywait.h"

#include "platform/core/keystate.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QTimer>

#include <optional>

namespace replywait {
namespace {

constexpr int kLookMs = 50;

// The busy pointer for the life of the wait, where there is a pointer.
class BusyPointer {
public:
    BusyPointer() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~BusyPointer()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool shown_;
};

// The outcome once the wait is over: nothing while the reply runs on.
class Deadline {
public:
    Deadline(const QNetworkReply& reply, qint64 deadlineMs)
        : reply_(reply), startMs_(keystate::clock().nowMs()), deadlineMs_(deadlineMs)
    {
    }
    std::optional<Outcome> over() const
    {
        if (reply_.isFinished())
            return Outcome::Finished;
        if (modal::programEnding())
            return Outcome::ProgramEnding;
        if (keystate::clock().nowMs() - startMs_ >= deadlineMs_)
            return Outcome::DeadlinePassed;
        return std::nullopt;
    }

private:
    const QNetworkReply& reply_;
    qint64 startMs_;
    qint64 deadlineMs_;
};

} // namespace

Outcome waitFor(QNetworkReply& reply, qint64 deadlineMs)
{
    const Deadline deadline(reply, deadlineMs);
    if (const std::optional<Outcome> outcome = deadline.over()) {
        if (*outcome != Outcome::Finished)
            reply.abort();
        return *outcome;
    }

    BusyPointer busy;
    QEventLoop loop;
    QTimer look;
    look.setInterval(kLookMs);
    std::optional<Outcome> outcome;
    const auto check = [&] {
        outcome = deadline.over();
        if (outcome)
            loop.quit();
    };
    QObject::connect(&look, &QTimer::timeout, &loop, check);
    QObject::connect(&reply, &QNetworkReply::readyRead, &loop, check);
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    look.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (reply.isFinished())
        return Outcome::Finished;
    // The loop also ends when the application quits: that is the program ending too.
    reply.abort();
    return outcome.value_or(Outcome::ProgramEnding);
}

void whenDone(QNetworkReply& reply, qint64 deadlineMs, std::function<void(Outcome)> done)
{
    auto* look = new QTimer(&reply);
    look->setInterval(kLookMs);
    const auto check = [&reply, look, deadline = Deadline(reply, deadlineMs),
                        done = std::move(done)] {
        const std::optional<Outcome> outcome = deadline.over();
        if (!outcome || !look->isActive())
            return;
        look->stop(); // once: the abort below finishes the reply and comes here again
        if (*outcome != Outcome::Finished)
            reply.abort();
        done(*outcome);
    };
    QObject::connect(look, &QTimer::timeout, look, check);
    QObject::connect(&reply, &QNetworkReply::readyRead, look, check);
    QObject::connect(&reply, &QNetworkReply::finished, look, check);
    look->start();
    if (reply.isFinished())
        QTimer::singleShot(0, look, check);
}

} // namespace replywait
