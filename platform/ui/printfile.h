#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;

// Printing into a file goes through the atomic writer like every other file the program
// writes: when the printer prints into a PDF file, the pages are made in memory on a PDF
// writer with the printer's page layout and resolution, and the file is replaced only when all
// of it reached the disk. Any other printer gets the pages itself.
namespace printfile {

struct Outcome {
    bool printed = false;  // draw painted the pages
    QString unwrittenFile; // the file that could not be written (printed stays false)
    QString systemText;    // the system's description of that failure
    explicit operator bool() const { return printed; }
};

// draw paints the pages on the device it is given; false when it could not.
Outcome print(QPrinter& printer, const std::function<bool(QPagedPaintDevice&)>& draw);

} // namespace printfile
