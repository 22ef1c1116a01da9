/*
 * Chooses the folder that holds the program's state and fills it with the installed defaults where
 * they are missing. path() settles the choice in a fixed order: the test override, then
 * ZORVAN_HOME, then detail::resolve(), whose answer is kept until the process ends. resolve()
 * copies defaults only when it falls back to the per-user folder, through fillEmpty() for a folder
 * without files/ and seedMissing() for one that has it. Neither replaces a file already there, so
 * repeated runs keep the user's data.
 */
#include "platform/core/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace programfolder {

namespace {

// Empty means that no override is set; path() and installPath() both test for that.
QString& testOverride()
{
    static QString path;
    return path;
}

QString& installOverride()
{
    static QString path;
    return path;
}

QString clean(const QString& path)
{
    QString p = QDir::cleanPath(path);
    // Stops at one character so that the root "/" is not reduced to an empty path.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// Copies a file; the copy is the user's to change even when the installed one is read-only.
bool copyWritable(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite: it fails when the target exists.
    if (!QFile::copy(from, to))
        return false;
    QFile copy(to);
    return copy.setPermissions(copy.permissions() | QFile::WriteOwner | QFile::ReadOwner);
}

} // namespace

namespace detail {

QString resolve(const QString& home, const QString& executableDir, const QString& userDataDir)
{
    // Returns before the other arguments are looked at, so path() may pass them empty here.
    if (!home.isEmpty())
        return clean(home);
    if (!executableDir.isEmpty() && QFileInfo(executableDir).isDir()
        && QFileInfo(executableDir).isWritable())
        return clean(executableDir);
    // A new data folder starts as after an installation; an older one gets the files it lacks.
    if (!fillEmpty(userDataDir, executableDir)) {
        QDir().mkpath(userDataDir);
        if (!executableDir.isEmpty())
            seedMissing(executableDir + QStringLiteral("/files"),
                        userDataDir + QStringLiteral("/files"));
    }
    return clean(userDataDir);
}

bool seedMissing(const QString& from, const QString& to)
{
    // A source that is missing counts as success, since there is nothing to copy.
    if (!QFileInfo(from).isDir())
        return true;
    bool ok = QDir().mkpath(to);
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        // The part below from is carried over: with from "/a/files", the item "/a/files/x/y.fil"
        // goes to to + "/x/y.fil".
        const QString target = to + u'/' + source.relativeFilePath(item);
        const QFileInfo info = it.fileInfo();
        // isDir() follows links, so a link to a folder would otherwise turn into an empty folder
        // in the copy.
        if (info.isSymLink())
            continue;
        // ok stands last in each condition so that one failure does not stop the remaining items
        // from being copied.
        if (info.isDir())
            ok = QDir().mkpath(target) && ok;
        else if (!QFileInfo::exists(target))
            ok = copyWritable(item, target) && ok;
    }
    return ok;
}

bool fillEmpty(const QString& folder, const QString& install)
{
    const QString settings = QStringLiteral("/files/C_DefTxt.fil");
    // The settings file is the proof that install really holds an installation.
    if (install.isEmpty() || clean(folder) == clean(install)
        || !QFileInfo(install + settings).isFile())
        return false;
    // A folder without files/ is filled as an empty one is; what it holds stays.
    if (QFileInfo::exists(folder + QStringLiteral("/files")))
        return false;
    bool ok = QDir().mkpath(folder)
              && seedMissing(install + QStringLiteral("/files"), folder + QStringLiteral("/files"));
    // The autosave as installed: it carries the first-start marker.
    const QString autosave = QStringLiteral("/ZORV_TXT.TMP");
    if (QFileInfo(install + autosave).isFile() && !QFileInfo::exists(folder + autosave))
        ok = copyWritable(install + autosave, folder + autosave) && ok;
    // False here means a failed copy, not a folder left alone; resolve() treats both alike and
    // goes on to seedMissing().
    return ok;
}

} // namespace detail

bool fillFromInstallation()
{
    return detail::fillEmpty(path(), installPath());
}

QString path()
{
    if (!testOverride().isEmpty())
        return testOverride();
    // Read each time: tests point ZORVAN_HOME at a folder of their own.
    const QString home = qEnvironmentVariable("ZORVAN_HOME");
    if (!home.isEmpty())
        return detail::resolve(home, {}, {});
    // Worked out once, at the first call that gets this far. The application object must exist by
    // then, or the executable's folder is left out of the choice for the rest of the run.
    static const QString resolved = detail::resolve(
        {}, QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return resolved;
}

QString filesPath()
{
    return path() + QStringLiteral("/files");
}

QString tempPath()
{
    return path() + QStringLiteral("/Temporary");
}

QString nativePath(QStringView windowsPath)
{
    QString p = windowsPath.toString();
    p.replace(u'\\', u'/');
    return p;
}

QString installPath()
{
    // The install override comes first, so a test can keep the installed folder apart from the one
    // path() gives.
    if (!installOverride().isEmpty())
        return installOverride();
    if (!testOverride().isEmpty())
        return testOverride();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void setPathForTests(const QString& path)
{
    testOverride() = path.isEmpty() ? QString() : clean(path);
}

void setInstallPathForTests(const QString& path)
{
    installOverride() = path.isEmpty() ? QString() : clean(path);
}

} // namespace programfolder
