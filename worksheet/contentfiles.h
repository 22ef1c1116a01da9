#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;
class QTextEdit;

// The worksheet content as a file: rich text when the name ends in ".RTF" (any case), plain
// text otherwise; the file starts with a comment line naming the content and the time it was
// saved, then an empty line, then the worksheet.
namespace contentfiles {

// "'" + the content caption + " " + date + " " + time + ":" (the system's short date and
// long time).
QString headerLine(const QDateTime& when);

bool isRichTextName(const QString& path);

// The form of a file: by its name, or rich text whatever the name (the autosave file).
enum class FileForm { ByName, RichText };

// Writes text (lines joined by CR LF) to the file; rich text carries font and colour for the
// whole text. False with error set when it cannot be written.
bool writeContentFile(const QString& path, const QString& text, const QFont& font,
                      const QColor& colour, QString& error, FileForm form = FileForm::ByName);

// What reading a content file gave.
struct ContentRead {
    bool ok = false;
    QString text;         // lines joined by CR LF
    QString error;        // why nothing could be read, for the user (ok false)
    bool partial = false; // a damaged rich-text file of which only a part was read
    bool missing = false; // nothing of that name (ok false)
};

// Reads a content file: only a regular file within the size bound. A file named ".rtf" that
// does not begin as rich text is read as plain text; with RichText (the autosave) any file that
// does not begin as rich text is. Bytes holding NUL characters are no text; an empty file
// fails unless it is the autosave.
ContentRead readContentFile(const QString& path, FileForm form = FileForm::ByName);

// Replaces the whole text of the editor by text (lines joined by CR LF) in one undo step; the
// caret goes to the start.
void setContentText(QTextEdit& editor, const QString& text);

// The worksheet commands. saveContentAs and openContent ask for the file (starting from the
// last content file, settings entry 20) and remember it there. A failure names the file and
// the reason and leaves the editor as it was; a damaged rich-text file replaces the text only
// when the user agrees. True when a file was written or read.
bool saveContentAs(const QTextEdit& editor, const QFont& font, const QColor& colour,
                   const QDateTime& now = QDateTime::currentDateTime());
bool openContent(QTextEdit& editor);

// Prints the selection of the editor, or its whole text when nothing is selected, in its
// font, on a printer (QPrinter) or a PDF writer.
void printContent(const QTextEdit& editor, QPagedPaintDevice& printer);

// The worksheet's print command: the print dialog (text 1408 as its title; the modal test hook
// answers kind "print": 0 prints to the default printer), then printContent. False on cancel.
bool printWithDialog(QTextEdit& editor);

} // namespace contentfiles
