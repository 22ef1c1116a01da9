#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QTextDocument;
#include "worksheet/textview.h"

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
    bool stopped = false; // goOn said no (ok false)
};

// Asked now and then while a large file is read: (work done, work in all); false stops.
using ReadGoOn = std::function<bool(qint64 done, qint64 total)>;

// Reads a content file: only a regular file within the size bound. A file named ".rtf" that
// does not begin as rich text is read as plain text; with RichText (the autosave) any file that
// does not begin as rich text is. Bytes holding NUL characters are no text; an empty file
// fails unless it is the autosave.
ContentRead readContentFile(const QString& path, FileForm form = FileForm::ByName,
                            const ReadGoOn& goOn = {});

// Builds a document of text (lines joined by CR LF) apart from any editor, in steps of lines: the
// characters in format, with the default font and options of like. The document gets no layout
// until an editor shows it. prepare sees it still empty (to attach its colouring, which then
// follows each step); after each step but the last, goOn(characters done, characters in all)
// decides whether to continue. Nothing when a step said no.
std::unique_ptr<QTextDocument>
buildDocument(const QString& text, const QTextCharFormat& format, const QTextDocument& like,
              const std::function<void(QTextDocument&)>& prepare,
              const std::function<bool(qint64, qint64)>& goOn);

// Characters that one step of buildDocument adds, at most (and at least one line).
inline constexpr qint64 kStepCharacters = qint64(1) << 18;

// How openContent brings a file into the editor. The new document is built apart and shown
// only when it is complete, so that the editor keeps the old text until then.
struct OpenHooks {
    // Merged into the format of the text it replaces, for the new text: the font and colour
    // the editor applies afterwards, so that applying them changes nothing.
    std::optional<QTextCharFormat> format;
    // The new, still empty document (to attach its colouring).
    std::function<void(QTextDocument&)> prepare;
    // A text for the status bar while a large file loads; empty at the end.
    std::function<void(const QString&)> showProgress;
    // The percentage the progress starts from while the document is built: what reading a
    // large file showed before.
    int progressFrom = 0;
    // The editor shows the new document; the old one is deleted right after this.
    std::function<void()> replaced;
};

// Shows text (lines joined by CR LF) in the editor as a document built apart in one go, as
// openContent does, with the caret at the start (openContent then puts it on a line of its own
// behind the text).
void showContent(TextView editor, const QString& text, const OpenHooks& hooks);

// The same in steps, as openContent brings in a file: a text that takes several steps shows its
// progress, and Escape stops it with the editor unchanged (false).
bool loadContent(TextView editor, const QString& text, const OpenHooks& hooks);

// The worksheet commands. saveContentAs and openContent ask for the file (starting from the
// last content file, settings entry 20) and remember it there. A failure names the file and
// the reason and leaves the editor as it was; a damaged rich-text file replaces the text only
// when the user agrees. A file that takes several steps to build shows its progress, and
// Escape stops it with the editor unchanged. True when a file was written or read.
bool saveContentAs(TextView editor, const QFont& font, const QColor& colour,
                   const QDateTime& now = QDateTime::currentDateTime());
bool openContent(TextView editor, const OpenHooks& hooks = {});

// Prints the selection of the editor, or its whole text when nothing is selected, in its
// font, on a printer (QPrinter) or a PDF writer; a line wider than the page goes on behind
// continuation marks (printlines.h).
void printContent(TextView editor, QPagedPaintDevice& printer);

// The worksheet's print command: the print dialog (text 1408 as its title; the modal test hook
// answers kind "print": 0 prints to the default printer), then printContent. False on cancel,
// and when the file printed into could not be written (that is reported with its name).
bool printWithDialog(TextView editor);

} // namespace contentfiles
