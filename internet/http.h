#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// HTTP GET for the internet services. A request gives up when its overall deadline passes,
// nothing arrives over its stall window or the program is ending; what it has not read waits
// in the network, not in memory. It follows redirects only within the same scheme, host and
// port, and never caches. httpGet waits in a local event loop that lets no user input through;
// httpGetLater returns at once and answers on the event loop while the window takes input.
namespace internet {

enum class Service { Update, Relay, Picture };

// The base address (scheme, host, optional port) of a service from files/services.ini below the
// program folder; empty when the file or its entry is missing, empty or not http(s): the
// service is off.
QString serviceBase(Service service);

// The service address for a request, standing for an open connection; empty when the service
// is off, its address is refused or it timed out. tell marks the user's own request: a service
// that is off or refused is said (the address and why), and one that timed out is tried again.
// Without tell (a request the program makes by itself) a timed-out service stays off.
QString openInternet(Service service, const QString& caption, bool tell);
// Says that the service is not set up, under the caption (empty: the main window's title).
void tellNotSetUp(Service service, const QString& caption);

// A service whose request of httpGetLater passed its deadline or stalled is off for the requests
// the program makes by itself until the next start; the user's own request (openInternet with
// tell) tries it again.
bool timedOut(Service service);
// The user asks for the service again (a retry of theirs): one that timed out is tried anew.
void askAgain(Service service);
QString timedOutText(Service service);
// Says that the service did not answer in time and stays off, under the caption.
void tellTimedOut(Service service, const QString& caption);
void resetTimedOutForTests();

struct HttpLimits {
    qint64 maxBytes = 5000;   // the reply is read up to this size
    bool cutLonger = true;    // true: a longer reply is cut there; false: it fails
    int deadlineMs = 20000;   // the whole request, however slowly the reply trickles in
    int stallMs = 0;          // given up when nothing arrives for this long; 0: stallWindowMs()
    // A request that acts (the relay sends a mail): sent exactly once, never repeated by the
    // network layer for a garbled or cut reply. httpGetLater only.
    bool once = false;
};

// The most bytes of a reply that a request held at once (its body so far and what waits
// unread in its buffer) since the last reset: what the limits bound, whatever the server sends.
qint64 mostHeldReplyBytes();
void resetMostHeldReplyBytes();

// The stall window of a request that names none: 10 s; tests set a shorter one (0 restores it).
int stallWindowMs();
void setStallWindowMs(int ms);

// The reply body of a GET of base + pathAndQuery, or nothing when the base is empty, the
// request fails or did not finish (deadline, program ending), the status is not 200 or
// (without cutting) the reply is too long.
std::optional<QByteArray> httpGet(const QString& base, const QString& pathAndQuery,
                                  const HttpLimits& limits = {});

struct Reply {
    std::optional<QByteArray> body; // as httpGet answers
    bool timedOut = false;          // this request turned its service off
    int status = 0;                 // the HTTP status of a request sent once; 0 without one
};

// The request of httpGet to the service's base address without waiting: done runs on the event
// loop (also for a service that is off: with nothing). Answers the pending request, a child of
// context (nullptr when done comes without one); deleting it or context ends the request
// without done.
QObject* httpGetLater(Service service, const QString& pathAndQuery, const HttpLimits& limits,
                      QObject* context, std::function<void(const Reply&)> done);

} // namespace internet
