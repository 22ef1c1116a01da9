#pragma once

// What the benchmarks of the main window share: an offscreen application and a program folder
// with the installed settings.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace windowbench {

// The application, made once and kept to the end of the program, as the windows are.
inline void ensureApplication(const char* program)
{
    static int argc = 1;
    static QByteArray name = program;
    static char* argv[] = {name.data(), nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// A program folder with the installed settings, beside the benchmark program.
inline QString programFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        const QString files = QCoreApplication::applicationDirPath() + QStringLiteral("/files");
        QDir().mkpath(dir.filePath(QStringLiteral("files")));
        for (const QString& name : QDir(files).entryList(QDir::Files))
            QFile::copy(files + u'/' + name, dir.filePath(QStringLiteral("files/") + name));
        made = true;
    }
    return dir.path();
}

} // namespace windowbench
