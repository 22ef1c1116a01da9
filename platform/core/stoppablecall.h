#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

// A long call into the numerical library, which polls nothing itself, made stoppable: it runs
// on a worker thread of its own with copies of its arguments, while the calling thread polls
// the Escape key (which also lets window events through, end requests among them). The
// results are copied back only when the call returned; on a stop the caller goes on at once
// and the worker finishes in the background with its copies, whose result nobody takes.
// Small arguments are not worth a thread: the call runs in place.
namespace stoppable {

// Thrown by call() when Escape (or an end request, which answers the poll as Escape does)
// stopped the wait.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "library call stopped"; }
};

// Matrices with at least this many cells in all go to a worker.
inline constexpr std::size_t kWorkerCells = 64 * 64;

namespace detail {

// Runs on the worker before the call; tests hold a call there to make it long. While one is
// set, every call goes to a worker.
using Gate = std::function<void()>;
void setGate(Gate gate);
Gate gate();

// How often the waiting thread polls, in milliseconds of waiting.
inline constexpr int kPollMs = 20;

// Asks the installed Escape poller.
bool stopRequested();

template <typename T>
std::size_t cellsOf(const T& value)
{
    if constexpr (requires { value.rows(); value.cols(); })
        return std::size_t(value.rows()) * std::size_t(value.cols());
    else
        return 0;
}

template <typename Result>
struct Outcome {
    std::optional<Result> value;
};
template <>
struct Outcome<void> {
    std::optional<bool> value;
};

// What the worker owns: the call, the copies of its arguments and its outcome.
template <typename F, typename Copies, typename Result>
struct Task {
    Task(F f, Copies c) : function(std::move(f)), copies(std::move(c)) {}
    F function;
    Copies copies;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Outcome<Result> outcome;
    std::exception_ptr error;
};

template <std::size_t... I, typename Copies, typename... Args>
void copyBack(std::index_sequence<I...>, Copies& copies, Args&&... args)
{
    const auto one = [](auto&& target, auto& copy) {
        using Target = decltype(target);
        if constexpr (std::is_lvalue_reference_v<Target>
                      && !std::is_const_v<std::remove_reference_t<Target>>)
            target = std::move(copy);
    };
    (one(std::forward<Args>(args), std::get<I>(copies)), ...);
}

} // namespace detail

// Calls function(args...) and answers its result. Arguments taken by non-const reference are
// results of the call: they receive the worker's values when it returned. Throws Stopped when
// the poll answered true first; the arguments are then unchanged. An exception of the call
// reaches the caller.
template <typename F, typename... Args>
auto call(F function, Args&&... args) -> decltype(function(args...))
{
    using Result = decltype(function(args...));
    const detail::Gate gate = detail::gate();
    const std::size_t cells = (std::size_t(0) + ... + detail::cellsOf(args));
    if (!gate && cells < kWorkerCells)
        return function(args...);

    using Copies = std::tuple<std::decay_t<Args>...>;
    using Task = detail::Task<F, Copies, Result>;
    auto task = std::make_shared<Task>(std::move(function), Copies(args...));
    std::thread([task, gate] {
        try {
            if (gate)
                gate();
            if constexpr (std::is_void_v<Result>) {
                std::apply(task->function, task->copies);
                task->outcome.value = true;
            } else {
                task->outcome.value = std::apply(task->function, task->copies);
            }
        } catch (...) {
            task->error = std::current_exception();
        }
        const std::lock_guard lock(task->mutex);
        task->done = true;
        task->finished.notify_all();
    }).detach();

    for (;;) {
        {
            std::unique_lock lock(task->mutex);
            if (task->finished.wait_for(lock, std::chrono::milliseconds(detail::kPollMs),
                                        [&] { return task->done; }))
                break;
        }
        if (detail::stopRequested())
            throw Stopped();
    }
    if (task->error)
        std::rethrow_exception(task->error);
    detail::copyBack(std::index_sequence_for<Args...>{}, task->copies,
                     std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*task->outcome.value);
}

// While it lives, every call goes to a worker that first runs gate (which may hold it as long
// as a test needs).
class ScopedGate {
public:
    explicit ScopedGate(std::function<void()> gate) { detail::setGate(std::move(gate)); }
    ~ScopedGate() { detail::setGate(nullptr); }
    ScopedGate(const ScopedGate&) = delete;
    ScopedGate& operator=(const ScopedGate&) = delete;
};

} // namespace stoppable
