#pragma once

#include "services/desktop.h"
#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

// Points one service of files/services.ini in the program folder at a base address.
inline void setServiceAddress(const TestProgramFolder& folder, const QString& service,
                              const QString& base)
{
    QDir().mkpath(folder.filePath(QStringLiteral("files")));
    QSettings ini(folder.filePath(QStringLiteral("files/services.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("services/") + service, base);
}

// The path and query of a request as the server sees them: letters such as "." and "-" need no
// encoding there.
inline QString onTheWire(const QString& pathAndQuery)
{
    return QString::fromLatin1(QUrl(QStringLiteral("http://h") + pathAndQuery)
                                   .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
}

// A desktop that answers every box with its default and records the addresses it is asked to
// open.
class RecordingDesktop : public ComBas::Desktop {
public:
    int showBox(const ComBas::SystemBox& box) override { return box.defaultAnswer; }
    bool openUrl(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// Runs the event loop until done() holds, at most boundMs; false when the bound passed first.
inline bool waitUntil(const std::function<bool()>& done, int boundMs = 30000)
{
    QTimer wake; // looks again when no event comes
    wake.start(20);
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
