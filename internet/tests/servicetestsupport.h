#pragma once

#include "services/desktop.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QUrl>

// Points one service of files/services.ini in the program folder at a base address.
inline void setServiceAddress(const TestProgramFolder& folder, const QString& service,
                              const QString& base)
{
    QDir().mkpath(folder.filePath(QStringLiteral("files")));
    QSettings ini(folder.filePath(QStringLiteral("files/services.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("services/") + service, base);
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
