#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Blocking HTTP GET for the internet services. The request runs in a local event loop that
// lets no user input through and shows the busy pointer, gives up when its overall deadline
// passes or the program is ending, follows redirects only within the same scheme, host and
// port, and never caches.
namespace internet {

enum class Service { Update, Relay, Picture };

// The base address (scheme, host, optional port) of a service from files/services.ini below the
// program folder; empty when the file or its entry is missing, empty or not http(s): the
// service is off.
QString serviceBase(Service service);

// The service address for a request, standing for an open connection; empty when the service
// is off. With tell, a service that is off is said once (tellNotSetUp): there is nothing to
// retry, since no address will come by waiting.
QString openInternet(Service service, const QString& caption, bool tell);
// Says that the service is not set up, under the caption (empty: the main window's title).
void tellNotSetUp(Service service, const QString& caption);

struct HttpLimits {
    qint64 maxBytes = 5000;   // the reply is read up to this size
    bool cutLonger = true;    // true: a longer reply is cut there; false: it fails
    int deadlineMs = 20000;   // the whole request, however slowly the reply trickles in
};

// The reply body of a GET of base + pathAndQuery, or nothing when the base is empty, the
// request fails or did not finish (deadline, program ending), the status is not 200 or
// (without cutting) the reply is too long.
std::optional<QByteArray> httpGet(const QString& base, const QString& pathAndQuery,
                                  const HttpLimits& limits = {});

} // namespace internet
