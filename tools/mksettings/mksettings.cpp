// Writes the installed settings file (files/C_DefTxt.fil) with the store's own encoder, and with
// it the rest of the installed state: each further pair of arguments names a file to copy and
// where to. An existing settings file is a user's settings: then nothing is written at all, so a
// user who merely deleted the autosave does not get the first start again.

#include "platform/core/atomicwrite.h"
#include "services/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && atomicwrite::writeFile(path, bytes);
}

// Copies from to to unless to exists already.
bool installFile(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to))
        return true;
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && writeFile(to, source.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: mksettings <settings file> [<source> <target>]...\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!installFile(QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i + 1]))) {
            std::fprintf(stderr, "mksettings: cannot install %s\n", argv[i + 1]);
            return 1;
        }
    }
    // The settings file comes last: after a failure the next build tries everything again.
    if (!writeFile(path, ComBas::encodeSettings(ComBas::defaultSettingsRecord()))) {
        std::fprintf(stderr, "mksettings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
