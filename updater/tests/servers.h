#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTcpServer>

#include <atomic>
#include <thread>

// A tiny HTTP server on 127.0.0.1 that answers GET requests from a table of paths.
class LocalHttpServer {
public:
    LocalHttpServer();
    QMap<QString, QByteArray> files;     // path -> body; others get 404
    QMap<QString, QByteArray> redirects; // path -> Location of a 302
    QStringList requested;
    QString base() const; // "http://127.0.0.1:<port>"

private:
    QTcpServer server_;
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
