#include "platform/ui/replywait.h"

#include "platform/core/keystate.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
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

// The outcome once the wait is over: nothing while the reply runs on. Every piece that arrives
// starts the stall window again.
class Deadline {
public:
    Deadline(QNetworkReply& reply, const Limits& limits)
        : reply_(reply), limits_(limits), startMs_(keystate::clock().nowMs()),
          lastProgressMs_(startMs_)
    {
        const auto progress = [this] { lastProgressMs_ = keystate::clock().nowMs(); };
        QObject::connect(&reply, &QNetworkReply::readyRead, &guard_, progress);
        QObject::connect(&reply, &QNetworkReply::downloadProgress, &guard_, progress);
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, &guard_, progress);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    std::optional<Outcome> over() const
    {
        if (reply_.isFinished())
            return Outcome::Finished;
        if (modal::programEnding())
            return Outcome::ProgramEnding;
        const qint64 now = keystate::clock().nowMs();
        if (now - startMs_ >= limits_.deadlineMs)
            return Outcome::DeadlinePassed;
        if (now - lastProgressMs_ >= limits_.stallMs)
            return Outcome::Stalled;
        return std::nullopt;
    }

private:
    QNetworkReply& reply_;
    Limits limits_;
    qint64 startMs_;
    qint64 lastProgressMs_;
    QObject guard_; // the progress connections end with the wait
};

// Holds back the user's input while the wait runs, except what goes to the cancel button (and to
// its window, which hands a click on to it).
class OnlyCancel : public QObject {
public:
    explicit OnlyCancel(QAbstractButton* cancel) : cancel_(cancel)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~OnlyCancel() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!event->isInputEvent() || !cancel_)
            return false;
        if (watched == cancel_.data())
            return false;
        return !(watched->isWindowType() && watched == cancel_->window()->windowHandle());
    }

private:
    QPointer<QAbstractButton> cancel_;
};

// Runs the wait's event loop, with the busy pointer and the user's input held back but for
// cancel, until look (asked every 50 ms, and whenever a caller's signal quits the loop after
// setting nothing) answers an outcome, cancel is clicked or the application quits. wire
// connects the caller's own signals to the loop.
std::optional<Outcome> runWait(const std::function<std::optional<Outcome>()>& look,
                               QAbstractButton* cancel,
                               const std::function<void(QEventLoop&, std::optional<Outcome>&)>& wire)
{
    BusyPointer busy;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kLookMs);
    std::optional<Outcome> outcome;
    // The first outcome holds: events delivered in the same pass after a click of cancel must
    // not undo it.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!outcome)
            outcome = look();
        if (outcome)
            loop.quit();
    });
    if (wire)
        wire(loop, outcome);
    std::optional<OnlyCancel> onlyCancel;
    if (cancel) {
        onlyCancel.emplace(cancel);
        QObject::connect(cancel, &QAbstractButton::clicked, &loop, [&] {
            outcome = Outcome::Canceled;
            loop.quit();
        });
    }
    timer.start();
    loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

} // namespace

Outcome waitFor(QNetworkReply& reply, const Limits& limits, QAbstractButton* cancel)
{
    const Deadline deadline(reply, limits);
    if (const std::optional<Outcome> outcome = deadline.over()) {
        if (*outcome != Outcome::Finished)
            reply.abort();
        return *outcome;
    }
    const std::optional<Outcome> outcome = runWait(
        [&deadline] { return deadline.over(); }, cancel,
        [&reply, &deadline](QEventLoop& loop, std::optional<Outcome>& outcome) {
            QObject::connect(&reply, &QNetworkReply::readyRead, &loop, [&] {
                if (!outcome)
                    outcome = deadline.over();
                if (outcome)
                    loop.quit();
            });
            QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        });
    if (reply.isFinished() && outcome != Outcome::Canceled)
        return Outcome::Finished;
    // The loop also ends when the application quits: that is the program ending too.
    reply.abort();
    return outcome.value_or(Outcome::ProgramEnding);
}

Outcome waitUntil(const std::function<bool()>& done, QAbstractButton* cancel)
{
    if (done())
        return Outcome::Finished;
    const std::optional<Outcome> outcome = runWait(
        [&done]() -> std::optional<Outcome> {
            if (done())
                return Outcome::Finished;
            if (modal::programEnding())
                return Outcome::ProgramEnding;
            return std::nullopt;
        },
        cancel, {});
    // The loop also ends when the application quits: that is the program ending too.
    return outcome.value_or(Outcome::ProgramEnding);
}

void whenDone(QNetworkReply& reply, const Limits& limits, std::function<void(Outcome)> done)
{
    auto* look = new QTimer(&reply);
    look->setInterval(kLookMs);
    auto deadline = std::make_shared<Deadline>(reply, limits);
    const auto check = [&reply, look, deadline, done = std::move(done)] {
        const std::optional<Outcome> outcome = deadline->over();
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
