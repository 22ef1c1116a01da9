/*
 * Draws on the printer itself unless it prints PDF into a named file; that PDF is built in memory
 * first, so a failed draw leaves the old file untouched.
 */
#include "platform/ui/printfile.h"

#include "platform/core/atomicwrite.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrinter>

namespace printfile {

Outcome print(QPrinter& printer, const std::function<bool(QPagedPaintDevice&)>& draw)
{
    Outcome outcome;
    const QString file = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || file.isEmpty()) {
        outcome.printed = draw(printer);
        return outcome;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends before the buffer is read because the writer completes the PDF in its
        // destructor.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setTitle(printer.docName());
        pdf.setCreator(printer.creator());
        if (!draw(pdf))
            return outcome;
    }
    const atomicwrite::Result written = atomicwrite::writeFile(file, buffer.data());
    outcome.printed = written.ok;
    if (!written) {
        // Set only for a failed write; a failed draw leaves it empty.
        outcome.unwrittenFile = file;
        outcome.systemText = written.systemText;
    }
    return outcome;
}

} // namespace printfile
