#include "platform/core/stoppablecall.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/memorypages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <csignal>
#include <signal.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace stoppable {

namespace {

bool workerProcess = false;
std::atomic<int> forcedWorkers = 0;
std::atomic<int> startedWorkers = 0;
std::atomic<int> liveWorkers = 0;
std::atomic<int> lastWorkerPid = -1;
// Workers that were ended and that the system has not yet freed.
std::vector<pid_t> endedWorkers;
std::function<long long()> oomKillsForTests;
thread_local int inPlaceDepth = 0; // calls running in place on this thread
// The hold's pipe: a held worker reads from it until every write end is closed.
int holdRead = -1;
int holdWrite = -1;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The signals the worker handles as its own.
constexpr int kWorkerSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGSEGV,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGSYS,  SIGTRAP};

// The exit status of a worker that a fault signal sent from outside ended: this base plus the
// signal. A fault of its own ends it by the signal itself.
constexpr int kSentFaultExit = 100;

bool isFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL
           || signal == SIGABRT || signal == SIGSYS || signal == SIGTRAP;
}

// A fault signal in the worker: one that another process sent ends it as sent from outside;
// its own fault ends it by the signal (the handler is reset to the default by now).
void onFaultSignal(int signal, siginfo_t* info, void*)
{
    if (info && info->si_code <= 0 && info->si_pid != ::getpid())
        ::_exit(kSentFaultExit + signal);
    ::raise(signal);
}

// In the worker: the caller's signal handlers are not for it. It leaves the caller's process
// group, so that an end request sent to the whole group is the caller's to take (it ends the
// worker then); a request sent to the worker alone ends it.
void becomeWorker(pid_t caller)
{
    workerProcess = true;
    ::setpgid(0, 0);
    // When memory runs out, the kernel ends the worker, not the program: the worker shares the
    // program's pages and would otherwise look as large to it.
    const int score = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (score >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(score, "1000", 4);
        ::close(score);
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2})
        std::signal(signal, SIG_DFL);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
        struct sigaction action {};
        action.sa_sigaction = onFaultSignal;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    // Large buffers of the worker on new pages of its own, not in the caller's free memory,
    // whose pages it would copy as it writes them.
    ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
    // A crash of the worker leaves no core: it would be the size of the whole program.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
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

// The number after "key " in a small file of the system, -1 when there is none.
long long countIn(const std::string& path, std::string_view key)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 16))
        text.append(buffer, std::size_t(got));
    ::close(fd);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key
            && line[key.size()] == ' ')
            return std::strtoll(line.data() + key.size() + 1, nullptr, 10);
        at = end + 1;
    }
    return -1;
}

// Where the system counts the out-of-memory kills of the program's memory group:
// memory.oom_control of the memory controller, or memory.events of the unified hierarchy, for
// the group that /proc/self/cgroup names. Empty when there is none.
std::string groupOomFile()
{
    std::string text;
    const int fd = ::open("/proc/self/cgroup", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 16))
        text.append(buffer, std::size_t(got));
    ::close(fd);
    std::vector<std::string> candidates;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (group.find("..") != std::string::npos)
            continue;
        if (controllers.empty()) {
            candidates.push_back("/sys/fs/cgroup" + group + "/memory.events");
            candidates.push_back("/sys/fs/cgroup/unified" + group + "/memory.events");
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            candidates.insert(candidates.begin(),
                              "/sys/fs/cgroup/memory" + group + "/memory.oom_control");
        }
    }
    for (std::string& candidate : candidates)
        if (countIn(candidate, "oom_kill") >= 0)
            return std::move(candidate);
    return {};
}

// Frees the ended workers the system is done with; with wait, waits for every one.
void reapEnded(bool wait)
{
    for (auto it = endedWorkers.begin(); it != endedWorkers.end();) {
        pid_t got = 0;
        while ((got = ::waitpid(*it, nullptr, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        if (got == 0) {
            ++it;
            continue;
        }
        --liveWorkers;
        it = endedWorkers.erase(it);
    }
}

} // namespace

WorkerEnded::WorkerEnded(int signal)
    : std::runtime_error("the worker was ended from outside"), signal_(signal)
{
}

WorkerFailed::WorkerFailed() : std::runtime_error("the worker failed inside the call") {}

long long outOfMemoryKills()
{
    if (oomKillsForTests)
        return oomKillsForTests();
    static const std::string groupFile = groupOomFile();
    if (!groupFile.empty())
        if (const long long kills = countIn(groupFile, "oom_kill"); kills >= 0)
            return kills;
    return countIn("/proc/vmstat", "oom_kill");
}

void setOutOfMemoryKillsForTests(std::function<long long()> count)
{
    oomKillsForTests = std::move(count);
}

namespace {

// Values below this size go together in pieces of up to kPieceBytes; larger ones go alone.
constexpr std::size_t kAloneBytes = std::size_t(64) << 10;
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
// The caller maps a piece of this size and more in one call before it reads it.
constexpr std::size_t kPreparedPieceBytes = std::size_t(64) << 10;

// How long the caller waits for the end of a worker that sent its last piece: it is leaving
// then, and once it has left, the caller's pages are its own again.
constexpr int kLeavingMs = 100;

} // namespace

void Sink::bytes(const void* data, std::size_t size)
{
    if (size >= kAloneBytes) {
        flush();
        piece(data, size);
        return;
    }
    if (gathered_.size() + size > kPieceBytes)
        flush();
    if (gathered_.capacity() == 0)
        gathered_.reserve(kPieceBytes);
    const char* from = static_cast<const char*>(data);
    gathered_.insert(gathered_.end(), from, from + size);
}

void Sink::finish()
{
    flush();
    const std::uint64_t end = 0;
    write(&end, sizeof end);
}

void Sink::flush()
{
    if (gathered_.empty())
        return;
    piece(gathered_.data(), gathered_.size());
    gathered_.clear();
}

void Sink::piece(const void* data, std::size_t size)
{
    const std::uint64_t length = size;
    write(&length, sizeof length);
    write(data, size);
}

void Sink::write(const void* data, std::size_t size)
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

Source::Source(detail::Worker& worker) : worker_(worker) {}

Source::~Source()
{
    for (const Piece& p : pieces_)
        if (p.data)
            ::munmap(p.data, p.size);
}

void Source::bytes(void* data, std::size_t size)
{
    if (!received_)
        receive();
    char* to = static_cast<char*>(data);
    while (size > 0) {
        if (piece_ == pieces_.size())
            endedEarly(true); // its values end before the caller's
        const Piece& p = pieces_[piece_];
        const std::size_t n = std::min(size, p.size - at_);
        std::memcpy(to, p.data + at_, n);
        to += n;
        size -= n;
        at_ += n;
        if (at_ == p.size) { // read: its pages go back at once
            ::munmap(p.data, p.size);
            pieces_[piece_++] = Piece();
            at_ = 0;
        }
    }
}

void Source::receive()
{
    for (;;) {
        std::uint64_t length = 0;
        if (!read(&length, sizeof length))
            break;
        if (length == 0) {
            received_ = true;
            break;
        }
        pieces_.emplace_back();
        void* data = length <= std::numeric_limits<std::size_t>::max() / 2
                         ? ::mmap(nullptr, std::size_t(length), PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                         : MAP_FAILED;
        if (data == MAP_FAILED) {
            pieces_.pop_back();
            throw std::bad_alloc(); // the guard ends the worker
        }
        pieces_.back() = {static_cast<char*>(data), std::size_t(length)};
        if (length >= kPreparedPieceBytes)
            memorypages::prepareForWriting(data, std::size_t(length));
        if (!read(data, std::size_t(length)))
            break;
    }
    if (!received_) {
        if (!pipeEnded_)
            ::kill(worker_.pid, SIGKILL); // the pipe failed: the results cannot come
        endedEarly(pipeEnded_);
    }
    // The worker leaves now; the end of its pipe says that its memory is gone.
    for (const long long until = nowMs() + kLeavingMs; nowMs() < until;) {
        pollfd ready{worker_.fd, POLLIN, 0};
        const int r = ::poll(&ready, 1, int(std::max(1LL, until - nowMs())));
        if (r == 0 || (r < 0 && errno == EINTR))
            continue;
        char c = 0;
        const ssize_t got = r > 0 ? ::read(worker_.fd, &c, 1) : -1;
        if (got == 0) {
            memorypages::makeHeapWritable(memorypages::kWritableHeapBytes);
            break;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break; // a failed pipe, or bytes after the end: the worker may still hold the pages
    }
}

bool Source::read(void* data, std::size_t size)
{
    char* to = static_cast<char*>(data);
    if (lastPollMs_ < 0)
        lastPollMs_ = nowMs();
    while (size > 0) {
        pollfd ready{worker_.fd, POLLIN, 0};
        const int r = ::poll(&ready, 1, kPollMs);
        if (r > 0) {
            const ssize_t got = ::read(worker_.fd, to, size);
            if (got > 0) {
                to += got;
                size -= std::size_t(got);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipeEnded_ = got == 0; // the worker ended early, or the pipe failed
                return false;
            }
        } else if (r < 0 && errno != EINTR) {
            return false;
        }
        const long long now = nowMs();
        if (r == 0 || now - lastPollMs_ >= kPollMs) {
            lastPollMs_ = now;
            if (keystate::escapePoller().escapePressed())
                throw Stopped();
        }
    }
    return true;
}

// The worker ended without its results: the kernel ended it for want of memory, something
// outside ended it, or it failed. It is reaped first, before anything here allocates: when the
// kernel ended it for want of memory, the system gives its memory back only then, and an
// allocation of the program before that would make the program the next to go.
void Source::endedEarly(bool ended)
{
    siginfo_t info{};
    int reaped = -1;
    while ((reaped = ::waitid(P_PID, id_t(worker_.pid), &info, WEXITED)) < 0 && errno == EINTR) {
    }
    if (reaped == 0) {
        worker_.pid = -1; // gone: nothing is left to end
        --liveWorkers;
    }
    if (!ended)
        throw WorkerFailed();
    const bool killed = reaped == 0 && (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED);
    const int signal = killed ? info.si_status : 0;
    if (signal == SIGKILL) {
        // The killer counts its kill right after it sent it; a moment covers the rare case that
        // the worker's end is seen first.
        for (int look = 0; look < 5; ++look) {
            const long long kills = outOfMemoryKills();
            if (worker_.oomKills < 0 || kills < 0 || kills > worker_.oomKills)
                throw std::bad_alloc(); // the count says so, or nothing tells otherwise
            const timespec moment{0, 2'000'000};
            ::nanosleep(&moment, nullptr);
        }
        throw WorkerEnded(signal);
    }
    if (killed && !isFault(signal))
        throw WorkerEnded(signal);
    const int status = reaped == 0 && info.si_code == CLD_EXITED ? info.si_status : -1;
    if (status > kSentFaultExit && isFault(status - kSentFaultExit))
        throw WorkerEnded(status - kSentFaultExit); // a fault signal sent from outside
    throw WorkerFailed();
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
    return workerProcess || inPlaceDepth > 0;
}

bool inWorkerProcess()
{
    return workerProcess;
}

bool workersForced()
{
    return forcedWorkers > 0;
}

std::optional<Worker> startWorker(const std::function<void(Sink&)>& work)
{
    // An Escape that came before the call (typed while the window was busy) stops it before
    // the fork.
    if (keystate::escapePoller().escapePressed())
        throw Stopped();
    reapEnded(false);
    const long long oomKills = outOfMemoryKills();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t caller = ::getpid();
    // The worker takes the signals from outside only once its own handlers are in place (the
    // caller's are not for it): until then they wait.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    for (const int signal : kWorkerSignals)
        sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    const pid_t pid = ::fork();
    if (pid != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
        sink.finish();
        ::_exit(0);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20); // fewer rounds for large results
    ++startedWorkers;
    ++liveWorkers;
    lastWorkerPid = int(pid);
    return Worker{int(pid), fds[0], oomKills};
}

void endWorker(Worker& worker)
{
    if (worker.fd >= 0)
        ::close(worker.fd);
    worker.fd = -1;
    if (worker.pid > 0) {
        // A worker that sent everything is ending by itself; one that did not is stopped. The
        // system frees it meanwhile: the caller goes on at once, the next start takes it in.
        ::kill(worker.pid, SIGKILL);
        endedWorkers.push_back(worker.pid);
        reapEnded(false);
    }
    worker.pid = -1;
}

InPlace::InPlace()
{
    ++inPlaceDepth;
}

InPlace::~InPlace()
{
    --inPlaceDepth;
}

namespace {
thread_local bool returnedSaid = false;
}

void sayReturned(Sink& sink)
{
    // What the call freed goes back to the system before its results are sent: meanwhile the
    // caller takes as much again to receive them, and the worker would hold both.
    ::malloc_trim(0);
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

int ScopedHold::lastWorker()
{
    return lastWorkerPid;
}

int runningWorkers()
{
    reapEnded(true);
    return liveWorkers;
}

} // namespace stoppable
