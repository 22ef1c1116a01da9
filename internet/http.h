#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Blocking HTTP GET for the internet services. The request runs in a local event loop that
// lets no user input through, gives up after a timeout, follows redirects only within the
// same scheme, host and port, and never caches.
namespace internet {

enum class Service { Update, Relay, Picture };

// The base address (scheme, host, optional port) of a service from files/services.ini below the
// program folder; empty when the file or its entry is missing, empty or not http(s): the
// service is off.
QString serviceBase(Service service);

// The service address for a request, standing for an open connection. A service that is off is
// a missing connection: with retry the user is asked whether to try again (after 5 s) under the
// caption (empty: the main window's title); empty when there is no address in the end.
QString openInternet(Service service, const QString& caption, bool retry);
// Replaces the 5 s pause before a retry (tests); an empty function restores it.
void setRetryWait(std::function<void(int ms)> wait);

struct HttpLimits {
    qint64 maxBytes = 5000;   // the reply is read up to this size
    bool cutLonger = true;    // true: a longer reply is cut there; false: it fails
    int timeoutMs = 20000;
};

// The reply body of a GET of base + pathAndQuery, or nothing when the base is empty, the
// request fails, the status is not 200 or (without cutting) the reply is too long.
std::optional<QByteArray> httpGet(const QString& base, const QString& pathAndQuery,
                                  const HttpLimits& limits = {});

} // namespace internet
