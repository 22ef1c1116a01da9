// Writes the installed settings file (files/C_DefTxt.fil) with the store's own encoder. An
// existing file is a user's settings and is never replaced.

#include "services/settingsfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksettings <settings file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    const QByteArray bytes = ComBas::encodeSettings(ComBas::defaultSettingsRecord());
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "mksettings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
