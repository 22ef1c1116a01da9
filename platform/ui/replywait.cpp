#include "platform/ui/replywait.h"

#include "platform/core/keystate.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QTimer>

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

} // namespace

Outcome waitFor(QNetworkReply& reply, qint64 deadlineMs)
{
    const qint64 startMs = keystate::clock().nowMs();
    Outcome outcome = Outcome::Finished;
    const auto over = [&] {
        if (reply.isFinished())
            return false;
        if (modal::programEnding())
            outcome = Outcome::ProgramEnding;
        else if (keystate::clock().nowMs() - startMs >= deadlineMs)
            outcome = Outcome::DeadlinePassed;
        else
            return false;
        return true;
    };
    if (over()) {
        reply.abort();
        return outcome;
    }
    if (reply.isFinished())
        return Outcome::Finished;

    BusyPointer busy;
    QEventLoop loop;
    QTimer look;
    look.setInterval(kLookMs);
    const auto check = [&] {
        if (over())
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
    if (outcome == Outcome::Finished)
        outcome = Outcome::ProgramEnding;
    reply.abort();
    return outcome;
}

} // namespace replywait
