#include "updater/tests/servers.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

LocalHttpServer::LocalHttpServer()
{
    // No port is given, so the system picks a free one; base() reads it back.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Deletion waits for the event loop, so the counter connected next still runs for the
            // same signal.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++closed; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Peeking leaves the bytes in place, so a head that arrives in pieces is seen
                // whole on a later readyRead.
                const QByteArray head = socket->peek(8192);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->readAll();
                // "GET /a?b=1 HTTP/1.1" gives "/a?b=1"; the method is not looked at.
                const QString path = QString::fromLatin1(head.split(' ').value(1));
                // Noted before any table is consulted, so refused and unknown paths count too.
                requested << path;
                // The first matching case wins, from here down to the plain files. With a limit of
                // 20, a path of 20 characters passes and one of 21 gets the 414.
                if (longestPath > 0 && path.size() > longestPath) {
                    socket->write("HTTP/1.1 414 URI Too Long\r\nContent-Type: text/html\r\n"
                                  "Content-Length: "
                                  + QByteArray::number(tooLongPage.size())
                                  + "\r\nConnection: close\r\n\r\n" + tooLongPage);
                    // Closes only after the bytes still queued have been written.
                    socket->disconnectFromHost();
                    return;
                }
                if (trickles.contains(path)) {
                    trickle(socket, trickles.value(path));
                    return;
                }
                if (raw.contains(path)) {
                    socket->write(raw.value(path));
                    socket->disconnectFromHost();
                    return;
                }
                if (redirects.contains(path)) {
                    socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirects.value(path)
                                  + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                // "/a?b=1" becomes "/a". An exact entry in files, query included, goes before this
                // one.
                const QString bare = path.section(u'?', 0, 0);
                const bool found = files.contains(path) || anyQuery.contains(bare);
                const QByteArray body = files.contains(path) ? files.value(path)
                                        : found              ? anyQuery.value(bare)
                                                             : QByteArray("missing");
                socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                              + QByteArray("Content-Length: ") + QByteArray::number(body.size())
                              + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });
}

void LocalHttpServer::trickle(QTcpSocket* socket, const TrickleReply& reply)
{
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    // The declared length is not compared with the body, so a test can announce more or less than
    // it sends.
    if (reply.length >= 0)
        head += "Content-Length: " + QByteArray::number(reply.length) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n");
    // As a child of the socket, the timer goes when the connection does.
    auto* timer = new QTimer(socket);
    // The reply is copied because the timer outlives this call, and sent belongs to this one
    // connection. A body of 3 bytes goes out in three turns; the fourth stops the timer.
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, reply, sent = 0]() mutable {
        // A client that hung up gets no more: later cases count only their own bytes.
        if (sent >= reply.body.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        if (reply.beforeByte)
            reply.beforeByte(sent);
        socket->write(reply.body.mid(sent, 1));
        ++sent;
        ++trickled;
    });
    // An interval of 0 fires once per pass of the event loop, so a client on the same thread can
    // read between bytes.
    timer->start(0);
}

QString LocalHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

namespace {

// A listening socket on 127.0.0.1 at a free port.
int listenLocally(int& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one, which getsockname then reports.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace

LocalEndlessServer::LocalEndlessServer(Mode mode) : mode_(mode)
{
    // The port is known before the thread starts, so base() is valid as soon as the constructor
    // returns.
    listener_ = listenLocally(port_);
    thread_ = std::thread([this] { serve(); });
}

LocalEndlessServer::~LocalEndlessServer()
{
    stop_ = true;
    // Joining first keeps the thread from polling a descriptor that is already closed.
    thread_.join();
    ::close(listener_);
}

QString LocalEndlessServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void LocalEndlessServer::serve()
{
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        // Leaves the client open on every return path; closing it is done here.
        answer(client);
        ::close(client);
    }
}

void LocalEndlessServer::answer(int client)
{
    // The request up to its empty line.
    std::string request;
    char chunk[4096];
    // The whole text is searched after each read, since the empty line may be split between two
    // reads.
    while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(client, chunk, sizeof chunk);
        if (n <= 0)
            return;
        request.append(chunk, size_t(n));
    }
    // Without a length, only the end of the connection would mark the end of the body.
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const std::string data(64 * 1024, 'x');
    // MSG_NOSIGNAL turns a client that hung up into an error return; otherwise SIGPIPE would end
    // the test process.
    if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) < 0)
        return;
    if (mode_ == Mode::Stall) {
        if (::send(client, "12345", 5, MSG_NOSIGNAL) == 5)
            sent_ += 5;
        // Silence until the client hangs up.
        while (!stop_) {
            pollfd closed{client, POLLIN, 0};
            // A read of 0 bytes or an error means the client is gone; anything else it sends is
            // dropped.
            if (::poll(&closed, 1, 50) > 0 && ::read(client, chunk, sizeof chunk) <= 0)
                return;
        }
        return;
    }
    while (!stop_) {
        pollfd writable{client, POLLOUT, 0};
        if (::poll(&writable, 1, 50) <= 0)
            continue;
        const ssize_t n = ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        // Counts what the system accepted, which may run ahead of what the client has read.
        sent_ += n;
    }
}

LocalFtpResponder::LocalFtpResponder(QByteArray user, QByteArray password)
    : user_(std::move(user)), password_(std::move(password))
{
    listener_ = listenLocally(port_);
    thread_ = std::thread([this] { serve(); });
}

LocalFtpResponder::~LocalFtpResponder()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void LocalFtpResponder::serve()
{
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        // The "!" quiets the unused-result warning that a cast to void alone may leave.
        const auto say = [client](const std::string& line) {
            (void)!::write(client, line.data(), line.size());
        };
        say("220 ready\r\n");
        std::string buffer;
        // Kept per connection, so a name given in one session does not carry into the next.
        QByteArray user;
        char chunk[512];
        bool open = true;
        while (open && !stop_) {
            const ssize_t n = ::read(client, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer.append(chunk, size_t(n));
            // One read may hold several commands or part of one. "USER a\r\nPA" yields "USER a",
            // drops 8 bytes and keeps "PA" for the next read.
            for (size_t end; open && (end = buffer.find("\r\n")) != std::string::npos;) {
                const QByteArray line = QByteArray::fromStdString(buffer.substr(0, end));
                buffer.erase(0, end + 2);
                const QByteArray command = line.split(' ').value(0).toUpper();
                // For "USER zv" the argument starts at 5; a command without one gives an empty
                // argument.
                const QByteArray argument = line.mid(command.size() + 1);
                if (command == "USER") {
                    user = argument;
                    say("331 password please\r\n");
                } else if (command == "PASS") {
                    // A wrong name and a wrong password get the same reply, and the session stays
                    // open for another try.
                    const bool ok = user == user_ && argument == password_;
                    logins_ += ok ? 1 : 0;
                    say(ok ? "230 logged in\r\n" : "530 login incorrect\r\n");
                } else if (command == "PWD") {
                    say("257 \"/\"\r\n");
                } else if (command == "QUIT") {
                    say("221 bye\r\n");
                    // Ends both loops, so commands already buffered after QUIT go unanswered.
                    open = false;
                } else {
                    say("502 not here\r\n");
                }
            }
        }
        ::close(client);
    }
}
