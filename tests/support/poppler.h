#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the poppler tools read from a written PDF file: a test of a writer reads its pages back.

// The standard output of a poppler tool on the file, empty when it failed.
inline QString popplerOutput(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF file, pages separated by form feeds.
inline QString pdfText(const QString& pdf)
{
    return popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf,
                                                       QStringLiteral("-")});
}

// The first page of a PDF file as a picture at dpi dots per inch; null when it failed.
inline QImage pdfPage(const QString& pdf, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    popplerOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                               QStringLiteral("-r"), QString::number(dpi), pdf,
                                               stem});
    return QImage(stem + QStringLiteral(".png"));
}
