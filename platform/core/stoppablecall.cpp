#include "platform/core/stoppablecall.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stoppable {

namespace {

bool workerProcess = false;
std::atomic<int> forcedWorkers = 0;
std::atomic<int> startedWorkers = 0;
std::atomic<int> liveWorkers = 0;
// The hold's pipe: a held worker reads from it until every write end is closed.
int holdRead = -1;
int holdWrite = -1;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// In the worker: the caller's signal handlers are not for it, and an end request sent to the
// whole process group is the caller's to take (it ends the worker then).
void becomeWorker(pid_t caller)
{
    workerProcess = true;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        std::signal(signal, SIG_IGN);
    for (const int signal : {SIGPIPE, SIGCHLD})
        std::signal(signal, SIG_DFL);
    // The worker never outlives its caller, however the caller ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != caller)
        ::_exit(1);
    keystate::setEscapePoller(nullptr);
    if (holdWrite >= 0)
        ::close(holdWrite);
    if (holdRead >= 0) {
        char c = 0;
        while (::read(holdRead, &c, 1) < 0 && errno == EINTR) {
        }
    }
}

} // namespace

void Sink::bytes(const void* data, std::size_t size)
{
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, from, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(3);
        from += written;
        size -= std::size_t(written);
    }
}

void Source::bytes(void* data, std::size_t size)
{
    char* to = static_cast<char*>(data);
    if (lastPollMs_ < 0)
        lastPollMs_ = nowMs();
    bool lost = false;
    while (size > 0 && !lost) {
        pollfd ready{fd_, POLLIN, 0};
        const int r = ::poll(&ready, 1, kPollMs);
        if (r > 0) {
            constexpr std::size_t kPiece = std::size_t(4) << 20;
            const ssize_t got = ::read(fd_, to, std::min(size, kPiece));
            if (got > 0) {
                to += got;
                size -= std::size_t(got);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                lost = true; // the worker ended early
            }
        } else if (r < 0 && errno != EINTR) {
            lost = true;
        }
        const long long now = nowMs();
        if (!lost && (r == 0 || now - lastPollMs_ >= kPollMs)) {
            lastPollMs_ = now;
            if (keystate::escapePoller().escapePressed())
                throw Stopped();
        }
    }
    if (!lost)
        return;
    // The worker ended without its results: killed (the system ran out of memory) or failed.
    // Its end is looked at, not taken: the caller's guard takes it.
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) == 0 && info.si_code == CLD_KILLED
        && info.si_status == SIGKILL)
        throw std::bad_alloc();
    throw std::runtime_error("the worker ended early");
}

void Transfer<QString>::write(Sink& sink, const QString& value)
{
    const qsizetype size = value.size();
    put(sink, size);
    sink.bytes(value.constData(), std::size_t(size) * sizeof(QChar));
}

void Transfer<QString>::read(Source& source, QString& value)
{
    qsizetype size = 0;
    get(source, size);
    value.resize(size);
    source.bytes(value.data(), std::size_t(size) * sizeof(QChar));
}

namespace detail {

bool inWorker()
{
    return workerProcess;
}

bool workersForced()
{
    return forcedWorkers > 0;
}

std::optional<Worker> startWorker(const std::function<void(Sink&)>& work)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t caller = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        becomeWorker(caller);
        Sink sink(fds[1]);
        work(sink);
        ::_exit(0);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20); // fewer rounds for large results
    ++startedWorkers;
    ++liveWorkers;
    return Worker{int(pid), fds[0]};
}

void endWorker(Worker& worker)
{
    if (worker.fd >= 0)
        ::close(worker.fd);
    worker.fd = -1;
    if (worker.pid > 0) {
        // A worker that sent everything is ending by itself; one that did not is stopped.
        ::kill(worker.pid, SIGKILL);
        int status = 0;
        while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        --liveWorkers;
    }
    worker.pid = -1;
}

namespace {
thread_local bool returnedSaid = false;
}

void sayReturned(Sink& sink)
{
    const Outcome outcome = Outcome::Returned;
    put(sink, outcome);
    returnedSaid = true;
}

void runInWorker(Sink& sink, const std::function<void(Sink&)>& call)
{
    const auto fail = [&sink](Outcome outcome) {
        if (returnedSaid)
            ::_exit(2); // the caller sees the values end early
        put(sink, outcome);
    };
    try {
        call(sink);
    } catch (const checked::ArithmeticError& e) {
        fail(Outcome::ArithmeticFailure);
        put(sink, e.kind());
    } catch (const std::bad_alloc&) {
        fail(Outcome::OutOfMemory);
    } catch (const std::exception& e) {
        fail(Outcome::Failure);
        put(sink, QString::fromUtf8(e.what()));
    } catch (...) {
        fail(Outcome::Failure);
        put(sink, QString());
    }
}

void readOutcome(Source& source)
{
    Outcome outcome = Outcome::Failure;
    get(source, outcome);
    switch (outcome) {
    case Outcome::Returned:
        return;
    case Outcome::ArithmeticFailure: {
        auto kind = checked::ArithmeticError::Kind::InvalidArgument;
        get(source, kind);
        throw checked::ArithmeticError(kind);
    }
    case Outcome::OutOfMemory:
        throw std::bad_alloc();
    default: {
        QString what;
        get(source, what);
        throw std::runtime_error(what.toStdString());
    }
    }
}

} // namespace detail

ScopedHold::ScopedHold(bool held)
{
    if (forcedWorkers++ == 0 && held) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            holdRead = fds[0];
            holdWrite = fds[1];
        }
    }
}

ScopedHold::~ScopedHold()
{
    if (--forcedWorkers > 0)
        return;
    release();
    if (holdRead >= 0)
        ::close(holdRead);
    holdRead = -1;
}

void ScopedHold::release()
{
    if (holdWrite >= 0)
        ::close(holdWrite);
    holdWrite = -1;
}

int ScopedHold::started()
{
    return startedWorkers;
}

int runningWorkers()
{
    return liveWorkers;
}

} // namespace stoppable
