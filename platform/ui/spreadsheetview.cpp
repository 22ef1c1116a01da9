#include "platform/ui/spreadsheetview.h"

#include <QProcess>
#include <QStringList>

namespace {

constexpr int kTimeoutMs = 5000;

QString quoted(QString field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')))
        return field;
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

} // namespace

bool DesktopSpreadsheet::available()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/csv")});
    if (!query.waitForFinished(kTimeoutMs) || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopSpreadsheet::open(const QString& path)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

namespace spreadsheet {

QByteArray csvOf(const QString& tabText, QChar displayDecimal)
{
    const QStringList rows = QString(tabText).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    QString csv;
    for (const QString& row : rows) {
        QStringList fields;
        for (const QString& cell : row.split(QLatin1Char('\t')))
            fields.append(quoted(cell.trimmed().replace(displayDecimal, QLatin1Char('.'))));
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv.toUtf8();
}

} // namespace spreadsheet
