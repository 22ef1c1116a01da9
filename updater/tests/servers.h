#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

#include <atomic>
#include <functional>
#include <thread>

// A slow answer: status 200, a Content-Length header when length is not negative, then the body
// one byte per turn of the event loop, and the connection held open at the end. Before each
// byte, beforeByte(bytes sent so far) runs: tests move their clock or raise a signal there.
struct TrickleReply {
    QByteArray body;
    qint64 length = -1;
    std::function<void(int sent)> beforeByte;
};

// A tiny HTTP server on 127.0.0.1 that answers GET requests from a table of paths.
class LocalHttpServer {
public:
    LocalHttpServer();
    QMap<QString, QByteArray> files;     // path -> body; others get 404
    QMap<QString, QByteArray> anyQuery;  // path before "?" -> body, whatever the query
    QMap<QString, QByteArray> redirects; // path -> Location of a 302
    QMap<QString, TrickleReply> trickles; // path -> a slow answer
    QMap<QString, QByteArray> raw;       // path -> bytes sent as they stand, then hung up
    qsizetype longestPath = 0;            // a longer path and query get 414 (0: no limit)
    QByteArray tooLongPage;               // the body of that 414, as web servers send a page
    QStringList requested;
    int trickled = 0; // bytes of slow answers sent
    int closed = 0;   // connections that have ended, either side hanging up
    QString base() const; // "http://127.0.0.1:<port>"

private:
    void trickle(QTcpSocket* socket, const TrickleReply& reply);

    QTcpServer server_;
};

// An HTTP server on 127.0.0.1 in a thread of its own, so that what it sends costs the test's
// memory nothing. Every request gets status 200 without a length, then either data as fast as
// the client takes them, without end (Flood), or five bytes and silence with the connection
// held open until the client hangs up (Stall).
class LocalEndlessServer {
public:
    enum class Mode { Flood, Stall };
    explicit LocalEndlessServer(Mode mode);
    ~LocalEndlessServer();
    QString base() const; // "http://127.0.0.1:<port>"
    qint64 sent() const { return sent_; } // body bytes, all connections together

private:
    void serve();
    void answer(int client);

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};


// A tiny FTP responder on 127.0.0.1 in a thread of its own (the login test blocks): it knows
// USER, PASS, PWD and QUIT and accepts one user name and password.
class LocalFtpResponder {
public:
    LocalFtpResponder(QByteArray user, QByteArray password);
    ~LocalFtpResponder();
    int port() const { return port_; }
    int logins() const { return logins_; }

private:
    void serve();

    QByteArray user_;
    QByteArray password_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> logins_{0};
    std::thread thread_;
};
