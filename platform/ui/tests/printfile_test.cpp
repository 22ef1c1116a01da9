/*
 * Prints through printfile::print and checks both what is left on disk and what the returned
 * Outcome says. The output file changes only when a complete PDF can take its place, so a full
 * disk and a failed draw both leave the earlier bytes there. A printer without a file name is
 * itself passed to the drawing callback.
 */
#include "platform/ui/printfile.h"

#include "platform/core/atomicwrite.h"

#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a lost file fails the comparisons below.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool drawPage(QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.drawText(100, 100, QStringLiteral("page"));
    return painter.end();
}

TEST(PrintFile, APdfFileIsWrittenWholeOrTheOldOneStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old pdf");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);

    // Once with no room at all and once with room for only a part of the PDF.
    for (const qint64 space : {0, 500}) {
        atomicwrite::setSpaceLeftForTests(space);
        const printfile::Outcome full = printfile::print(printer, drawPage);
        // Lifted again, since the print after the loop has to succeed.
        atomicwrite::setSpaceLeftForTests(-1);
        EXPECT_FALSE(full.printed);
        EXPECT_EQ(full.unwrittenFile, path);
        EXPECT_FALSE(full.systemText.isEmpty());
        EXPECT_EQ(bytesOf(path), QByteArray("old pdf"));
    }

    const printfile::Outcome written = printfile::print(printer, drawPage);
    EXPECT_TRUE(written.printed);
    const QByteArray pdf = bytesOf(path);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));

    // Pages that could not be drawn write nothing.
    const printfile::Outcome failed =
        printfile::print(printer, [](QPagedPaintDevice&) { return false; });
    EXPECT_FALSE(failed.printed);
    // An empty unwrittenFile tells a failed draw from a failed write, which names the path.
    EXPECT_TRUE(failed.unwrittenFile.isEmpty());
    EXPECT_EQ(bytesOf(path), pdf);
}

TEST(PrintFile, APrinterWithoutAFileGetsThePagesItself)
{
    QPrinter printer;
    QPagedPaintDevice* given = nullptr;
    const printfile::Outcome outcome = printfile::print(printer, [&](QPagedPaintDevice& device) {
        given = &device;
        return true;
    });
    EXPECT_TRUE(outcome.printed);
    EXPECT_EQ(given, &printer);
}

} // namespace
