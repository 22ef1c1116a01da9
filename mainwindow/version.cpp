/*
 * Builds the title from the product name and the caption from both plus the version number, so a
 * changed name or number reaches the caption by itself.
 */
#include "mainwindow/version.h"

namespace program {

QString productName()
{
    return QStringLiteral("Zorvan Pro");
}

QString title()
{
    return productName() + QStringLiteral(" BETA");
}

QString versionNumber(int major, int minor, int revision)
{
    return QStringLiteral("%1.%2.%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 3, 10, QLatin1Char('0'));
}

QString versionCaption(const QString& title, const QString& product, int major, int minor,
                       int revision)
{
    QString suffix;
    // The title is cut by length alone, so it has to begin with the product name: "Zorvan Pro
    // BETA" without its first 10 characters leaves " BETA".
    if (title.compare(product, Qt::CaseInsensitive) != 0)
        suffix = title.mid(product.size()) + u' ';
    return QStringLiteral("Version ") + suffix + versionNumber(major, minor, revision);
}

QString versionCaption()
{
    return versionCaption(title(), productName(), versionMajor, versionMinor, versionRevision);
}

} // namespace program
