/*
 * Splits paths, creates temporary files, and opens documents and the manual through the desktop
 * object. openDocument turns a name into a URL with documentUrl first; showHelp looks for the
 * manual in two folders and falls back to a message box. Without a desktop object nothing opens
 * and no message appears.
 */
#include "services/paths.h"

#include "services/blanks.h"
#include "services/desktop.h"
#include "services/texts.h"

#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace ComBas {
namespace {

constexpr int kTextHelpMissing = 3460;
constexpr int kTextHelpTitle = 3461;

// newTempName gives up after this many names in use.
constexpr qint64 kMaxTempCounter = 10'000'000;

QUrl documentUrl(const QString& name)
{
    const QDir folder(programfolder::path());
    // An existing file wins over a scheme, so a file with a colon in its name still opens. An
    // absolute name is not joined to the folder.
    if (QFileInfo::exists(folder.absoluteFilePath(name)))
        return QUrl::fromLocalFile(folder.absoluteFilePath(name));
    // At least two characters must precede the colon: "mailto:" is a scheme, the drive letter of
    // "C:/a.txt" is not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(name).hasMatch())
        return QUrl(name);
    return QUrl::fromLocalFile(folder.absoluteFilePath(name));
}

} // namespace

QString getFileName(const QString& path)
{
    const QString trimmed = trimBlanks(path);
    // Without "/" lastIndexOf gives -1, so the slice starts at 0 and keeps the whole name.
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1);
}

QString getFilePath(const QString& path)
{
    const QString trimmed = trimBlanks(path);
    return trimmed.left(trimmed.lastIndexOf(u'/') + 1);
}

QString newTempName(const QString& prefix, const QString& suffix)
{
    const QDir folder(programfolder::tempPath());
    for (qint64 k = 1; k <= kMaxTempCounter; ++k) {
        // Six is the least width: 1 gives "000001", 1000000 takes seven digits.
        const QString name = prefix + QStringLiteral("%1").arg(k, 6, 10, QLatin1Char('0')) + suffix;
        QFile file(folder.filePath(name));
        // NewOnly tests and creates in one step, so two callers cannot get the same name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!file.exists()) // the folder is missing or cannot be written
            return {};
    }
    return {};
}

void openDocument(const QString& documentName)
{
    if (Desktop* shell = desktop())
        shell->openUrl(documentUrl(documentName));
}

HelpState& helpState()
{
    static HelpState state;
    return state;
}

bool sendHelpTopic(int, const QString&)
{
    return false;
}

void showHelp(int topic)
{
    if (sendHelpTopic(1, QString::number(topic)))
        return;
    // Set before the search, so it holds even when no manual is found.
    helpState().viewerStarted = true;
    // zv_Help.pdf is the German manual; the English one is named alike.
    const QString manualName =
        langOffset == 0 ? QStringLiteral("zv_Help.pdf") : QStringLiteral("zv_Help_en.pdf");
    // The program folder may be elsewhere (ZORVAN_HOME): the manual installed beside the
    // program serves then.
    for (const QString& folder : {programfolder::path(), programfolder::installPath()}) {
        const QString manual = folder + u'/' + manualName;
        if (!folder.isEmpty() && QFileInfo(manual).isFile()) {
            if (Desktop* shell = desktop())
                shell->openUrl(QUrl::fromLocalFile(manual));
            return;
        }
    }
    SystemBox box;
    box.kind = QStringLiteral("message");
    box.title = resText(kTextHelpTitle);
    box.text = resText(kTextHelpMissing, manualName);
    box.icon = SystemBox::Icon::Information;
    showSystemBox(box);
}

bool isWindowsVersion(int)
{
    return false;
}

} // namespace ComBas
