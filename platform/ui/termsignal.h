#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (the desktop's request to end the program), SIGHUP, SIGINT and SIGQUIT into one
// Qt signal delivered on the event loop, so that each takes the program's own end path. One object at a time; the default handling comes back when it is destroyed.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

    // True from the moment an end signal came in, before the event loop has taken it: long
    // steps that let no events through look at it to take the request at once.
    static bool pending();
    // How many end signals came in since the program started; reading it takes none of them,
    // and any thread may read it.
    static int received();

signals:
    void requested();

private:
    void readPending();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};
