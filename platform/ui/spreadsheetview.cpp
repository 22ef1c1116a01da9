/*
 * Asks xdg-mime for the default text/csv application and starts xdg-open detached for a file,
 * without waiting for its result.
 */
#include "platform/ui/spreadsheetview.h"

#include <QProcess>

namespace {

constexpr int kTimeoutMs = 5000;

} // namespace

bool DesktopSpreadsheet::available()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/csv")});
    if (!query.waitForFinished(kTimeoutMs) || query.exitCode() != 0)
        return false;
    // Exit code 0 with blank output counts as no application.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopSpreadsheet::open(const QString& path)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}
