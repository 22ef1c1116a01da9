#include "platform/ui/termsignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int writeEnd = -1;
volatile sig_atomic_t signalled = 0;
std::atomic<int> receivedCount{0};
static_assert(std::atomic<int>::is_always_lock_free); // read and written in the handler

// The desktop's end (SIGTERM), the terminal's hang-up, Ctrl+C and Ctrl+Backslash.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Async-signal-safe: a flag, and one byte into the socket, read on the event loop.
void onSignal(int)
{
    signalled = 1;
    receivedCount.fetch_add(1, std::memory_order_relaxed);
    const char byte = 1;
    if (writeEnd >= 0)
        (void)!::write(writeEnd, &byte, 1);
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    if (writeEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
        return;
    writeEnd = fds_[0];
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::readPending);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (!notifier_)
        return;
    for (const int signal : kEndSignals)
        ::signal(signal, SIG_DFL);
    writeEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

bool TerminationSignal::pending()
{
    return signalled != 0;
}

int TerminationSignal::received()
{
    return receivedCount.load(std::memory_order_relaxed);
}

void TerminationSignal::readPending()
{
    signalled = 0; // taken now; a later signal sets it again before its byte comes
    char bytes[16];
    if (::read(fds_[1], bytes, sizeof bytes) > 0)
        emit requested();
}
