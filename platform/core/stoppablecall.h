#pragma once

#include "platform/core/stopped.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// A long call into the numerical library, which polls nothing itself, made stoppable: it runs
// in a worker process of its own, forked from the caller, so that it sees the caller's
// arguments as they are without a copy. Meanwhile the calling thread polls the Escape key
// (which also lets window events through, end requests among them). The results come back
// through a pipe, received whole between two polls, and then read into new values that take
// the place of the arguments (a swap, no copy). A stop ends the worker at once: the operating
// system frees everything it held, and nothing computes on. The worker is the first process
// the kernel ends when memory runs out, so that the program keeps its sheet.
// A call that ends well within the time Escape may take is not worth a process: it runs in
// place. What it costs is told by its work: about the multiply-adds of the dense routine.
namespace stoppable {

// Calls of less work run in place: 4e8 multiply-adds take the library about 0.15 s, well within
// the time Escape may take. A worker pays for the pages its arrays touch, little beside a
// longer call.
inline constexpr double kWorkerWork = 4.0e8;

// How often the waiting thread polls, in milliseconds of waiting.
inline constexpr int kPollMs = 20;

// The worker ended without its results, killed from outside (not for want of memory).
class WorkerEnded : public std::runtime_error {
public:
    explicit WorkerEnded(int signal);
    int signal() const { return signal_; }

private:
    int signal_;
};

// The worker ended without its results by a fault of its own inside the call (a crash, an
// abort): no argument of the caller was wrong.
class WorkerFailed : public std::runtime_error {
public:
    WorkerFailed();
};

// The work of the dense routines on a matrix of rows x cols: rows * cols * min(rows, cols)
// multiply-adds, times the routine's own factor.
inline double denseWork(double rows, double cols, double factor = 1.0)
{
    return factor * rows * cols * (rows < cols ? rows : cols);
}

class Sink;
class Source;

namespace detail {
struct Worker;
}

// How a value travels from the worker back: write(Sink&, const T&) in the worker,
// read(Source&, T&) in the caller into a fresh value, and take(T& target, T& fresh), which puts
// the fresh value in the place of the argument. Defined below for numbers, plain structs,
// QString, vectors, tuples and optionals; other types add their own.
template <typename T>
struct Transfer;

// The worker's end of the pipe. Values go in pieces, each its length and its bytes; small
// values are gathered into one piece. A piece of length 0 ends them: without it the caller
// takes none of the values.
class Sink {
public:
    explicit Sink(int fd) : fd_(fd) {}
    // A failed write ends the worker: the caller sees the pipe end too early.
    void bytes(const void* data, std::size_t size);
    // Sends what is gathered and the end of the values.
    void finish();

private:
    void flush();
    void piece(const void* data, std::size_t size);
    void write(const void* data, std::size_t size);

    int fd_;
    std::vector<char> gathered_;
};

// The caller's end of the pipe. It receives every value of the worker before the first is
// read; the worker has ended by then, and the caller's pages that it shared are the caller's
// alone again.
class Source {
public:
    explicit Source(detail::Worker& worker);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    // The next size bytes of the values. Waits for all of them first, polling Escape every
    // kPollMs: Escape ends the worker and throws Stopped; a worker that ended before its last
    // piece is a failure (see call).
    void bytes(void* data, std::size_t size);

private:
    // A piece as it came, in pages mapped for it alone: pages the fork never shared.
    struct Piece {
        char* data = nullptr;
        std::size_t size = 0;
    };

    void receive();
    // Reads exactly size bytes of the pipe to data; false when the pipe ended or failed.
    bool read(void* data, std::size_t size);
    // ended: the worker closed the pipe (else the pipe failed and the worker was ended).
    [[noreturn]] void endedEarly(bool ended);

    detail::Worker& worker_;
    long long lastPollMs_ = -1;
    bool received_ = false;
    bool pipeEnded_ = false;
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0; // the piece read next, and where in it
    std::size_t at_ = 0;
};

template <typename T>
void put(Sink& sink, const T& value)
{
    Transfer<T>::write(sink, value);
}

template <typename T>
void get(Source& source, T& value)
{
    Transfer<T>::read(source, value);
}

template <typename T>
concept PlainValue = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

template <PlainValue T>
struct Transfer<T> {
    static void write(Sink& sink, const T& value) { sink.bytes(&value, sizeof value); }
    static void read(Source& source, T& value) { source.bytes(&value, sizeof value); }
    static void take(T& target, T& fresh) { target = fresh; }
};

template <>
struct Transfer<QString> {
    static void write(Sink& sink, const QString& value);
    static void read(Source& source, QString& value);
    static void take(QString& target, QString& fresh) { target.swap(fresh); }
};

template <typename T>
struct Transfer<std::vector<T>> {
    static void write(Sink& sink, const std::vector<T>& value)
    {
        const std::size_t size = value.size();
        put(sink, size);
        if constexpr (PlainValue<T>)
            sink.bytes(value.data(), size * sizeof(T));
        else
            for (const T& element : value)
                put(sink, element);
    }
    static void read(Source& source, std::vector<T>& value)
    {
        std::size_t size = 0;
        get(source, size);
        value.clear();
        if constexpr (PlainValue<T>) {
            value.resize(size);
            source.bytes(value.data(), size * sizeof(T));
        } else {
            value.reserve(size);
            for (std::size_t k = 0; k < size; ++k)
                get(source, value.emplace_back());
        }
    }
    static void take(std::vector<T>& target, std::vector<T>& fresh) { target.swap(fresh); }
};

template <typename T>
    requires(!PlainValue<std::optional<T>>)
struct Transfer<std::optional<T>> {
    static void write(Sink& sink, const std::optional<T>& value)
    {
        put(sink, value.has_value());
        if (value)
            put(sink, *value);
    }
    static void read(Source& source, std::optional<T>& value)
    {
        bool present = false;
        get(source, present);
        value.reset();
        if (present)
            get(source, value.emplace());
    }
    static void take(std::optional<T>& target, std::optional<T>& fresh) { target = std::move(fresh); }
};

template <typename... T>
    requires(!PlainValue<std::tuple<T...>>)
struct Transfer<std::tuple<T...>> {
    static void write(Sink& sink, const std::tuple<T...>& value)
    {
        std::apply([&sink](const auto&... v) { (put(sink, v), ...); }, value);
    }
    static void read(Source& source, std::tuple<T...>& value)
    {
        std::apply([&source](auto&... v) { (get(source, v), ...); }, value);
    }
    static void take(std::tuple<T...>& target, std::tuple<T...>& fresh) { target = std::move(fresh); }
};

namespace detail {

// The work of a dense routine on an argument that is a matrix, 0 for any other.
template <typename T>
double workOf(const T& value)
{
    if constexpr (requires { value.rows(); value.cols(); })
        return denseWork(double(value.rows()), double(value.cols()));
    else if constexpr (requires { value.rowCount(); value.columnCount(); })
        return denseWork(double(value.rowCount()), double(value.columnCount()));
    else
        return 0.0;
}

// True in a worker process, and within a call that runs in place: calls there run in place.
bool inWorker();
// True in a worker process only.
bool inWorkerProcess();

// Marks a call that runs in place for its lifetime: the calls it makes run in place as well.
class InPlace {
public:
    InPlace();
    ~InPlace();
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;
};

// True while a ScopedHold lives: every call goes to a worker.
bool workersForced();

// A running worker: its process and the caller's end of its pipe.
struct Worker {
    int pid = -1;
    int fd = -1;
    long long oomKills = -1; // outOfMemoryKills() when it started
};

// Forks a worker that runs work(sink) and ends; in the caller, answers the worker (or no
// worker when none could be started: the caller then runs the call in place). Escape pressed
// already throws Stopped before the fork.
std::optional<Worker> startWorker(const std::function<void(Sink&)>& work);
// Ends the worker at once (when it still runs). The system frees it meanwhile; the caller does
// not wait for that (runningWorkers() does).
void endWorker(Worker& worker);

// The first message of a worker: the call returned, or how it failed.
enum class Outcome : unsigned char { Returned, ArithmeticFailure, OutOfMemory, Failure };

// Runs call in the worker, which says when the call returned and then writes the values; an
// exception before that becomes the failure's message.
void runInWorker(Sink& sink, const std::function<void(Sink&)>& call);
void sayReturned(Sink& sink);
// Reads the outcome in the caller; throws the worker's failure.
void readOutcome(Source& source);

// An output of the call: an argument taken by non-const reference.
template <typename Arg>
inline constexpr bool isOutput =
    std::is_lvalue_reference_v<Arg> && !std::is_const_v<std::remove_reference_t<Arg>>;

// The fresh value of an output, nothing for an input.
template <typename Arg>
using Slot = std::conditional_t<isOutput<Arg>, std::decay_t<Arg>, std::monostate>;

template <typename Arg>
void putOutput(Sink& sink, const std::remove_reference_t<Arg>& value)
{
    if constexpr (isOutput<Arg>)
        put(sink, value);
}

template <typename Arg>
void getOutput(Source& source, Slot<Arg>& slot)
{
    if constexpr (isOutput<Arg>)
        get(source, slot);
}

template <typename Arg>
void takeOutput(Arg&& target, Slot<Arg>& slot)
{
    if constexpr (isOutput<Arg>)
        Transfer<std::decay_t<Arg>>::take(target, slot);
}

// Reads every output's fresh value, then puts them in the places of the arguments.
template <std::size_t... I, typename Outputs, typename... Args>
void takeOutputs(std::index_sequence<I...>, Source& source, Outputs& outputs, Args&&... args)
{
    (getOutput<Args>(source, std::get<I>(outputs)), ...);
    (takeOutput(std::forward<Args>(args), std::get<I>(outputs)), ...);
}

// Ends a worker whose caller leaves early (a stop, a failure).
class WorkerGuard {
public:
    explicit WorkerGuard(Worker worker) : worker_(worker) {}
    ~WorkerGuard() { endWorker(worker_); }
    WorkerGuard(const WorkerGuard&) = delete;
    WorkerGuard& operator=(const WorkerGuard&) = delete;
    Source source() { return Source(worker_); }

private:
    Worker worker_;
};

} // namespace detail

// Calls function(args...), which does about work multiply-adds, and answers its result.
// Arguments taken by non-const reference are results of the call: they receive the worker's
// values when it returned. Throws Stopped when the poll answered true first; the arguments are
// then unchanged. A failure of the call reaches the caller: checked::ArithmeticError and
// std::bad_alloc as they are (a worker the kernel ended for want of memory as std::bad_alloc),
// a worker killed from outside as WorkerEnded, a worker that crashed as WorkerFailed, anything
// else as std::runtime_error.
template <typename F, typename... Args>
auto callWithWork(double work, F function, Args&&... args) -> decltype(function(args...))
{
    using Result = decltype(function(args...));
    if (detail::inWorker())
        return function(args...);
    if (!detail::workersForced() && work < kWorkerWork) {
        const detail::InPlace inPlace;
        return function(args...);
    }

    const auto job = [&](Sink& sink) {
        detail::runInWorker(sink, [&](Sink& out) {
            if constexpr (std::is_void_v<Result>) {
                function(args...);
                detail::sayReturned(out);
            } else {
                const Result result = function(args...);
                detail::sayReturned(out);
                put(out, result);
            }
            (detail::putOutput<Args>(out, args), ...);
        });
    };
    const std::optional<detail::Worker> worker = detail::startWorker(job);
    if (!worker) {
        const detail::InPlace inPlace;
        return function(args...);
    }
    detail::WorkerGuard guard(*worker);
    Source source = guard.source();
    detail::readOutcome(source);
    std::conditional_t<std::is_void_v<Result>, std::monostate, Result> result{};
    if constexpr (!std::is_void_v<Result>)
        get(source, result);
    std::tuple<detail::Slot<Args>...> outputs;
    detail::takeOutputs(std::index_sequence_for<Args...>{}, source, outputs,
                        std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<Result>)
        return result;
}

// As callWithWork, the work that of a dense routine on the matrices among the arguments.
template <typename F, typename... Args>
auto call(F function, Args&&... args) -> decltype(function(args...))
{
    const double work = (0.0 + ... + detail::workOf(args));
    return callWithWork(work, std::move(function), std::forward<Args>(args)...);
}

// While it lives, every call goes to a worker, which waits before the call until release() (or
// the end of the hold) lets it go on, as a call that would run for hours; started() counts the
// workers started meanwhile. A hold made released sends calls to workers without holding them.
class ScopedHold {
public:
    explicit ScopedHold(bool held = true);
    ~ScopedHold();
    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

    void release();
    static int started();
    // The process of the worker started last (-1 before the first).
    static int lastWorker();
};

// The workers that run now; waits until every ended one is gone (0 once every stopped one has
// been ended).
int runningWorkers();

// How many processes the kernel's out-of-memory killer has ended, as the system counts them for
// the program's memory group (or, where it keeps no such count, for the whole system); -1 when
// it cannot be read. A worker killed while this count rose ran out of memory.
long long outOfMemoryKills();

// Replaces the count above (tests); an empty function restores it.
void setOutOfMemoryKillsForTests(std::function<long long()> count);

} // namespace stoppable
