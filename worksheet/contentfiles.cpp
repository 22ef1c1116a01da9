#include "worksheet/contentfiles.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/highlighter.h"
#include "worksheet/linehelpers.h"
#include "worksheet/longlinelayout.h"
#include "worksheet/printlines.h"

#include "platform/core/atomicwrite.h"
#include "platform/core/ansi.h"
#include "platform/core/boundedread.h"
#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/printfile.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"
#include "services/readfailure.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/commondialogs.h"
#include "services/ui/msgdialog.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPlainTextDocumentLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace contentfiles {

namespace {

enum TextId {
    ContentCaption = 1361,
    OpenTitle = 1402,
    SaveTitle = 1404,
    FileFilter = 2525,
    SaveFailed = 3910,
    SaveTitleShort = 3911,
    OpenFailed = 3405,
    PartialQuestion = 3406,
    LargeFileQuestion = 3417,
    LoadProgress = 3419,
    LoadStopped = 3456,
};
constexpr int lastContentFile = 20;
// Bytes decoded or characters split into lines between two questions whether to go on: tens
// of milliseconds each.
constexpr qsizetype kPieceCharacters = qsizetype(1) << 20;
// Files larger than this take seconds to load; the user is asked first.
constexpr qint64 kAskAboveBytes = qint64(4) << 20;

// Sets the document to text (lines joined by CR LF) in one font and colour.
void fillDocument(QTextDocument& doc, const QString& text, const QFont& font, const QColor& colour)
{
    doc.clear();
    doc.setDefaultFont(font);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(colour);
    QTextCursor cursor(&doc);
    cursor.setBlockCharFormat(format);
    crlf::insert(cursor, text, format);
}

// The colours the highlighter lays over the lines of source between the positions from and to,
// made part of the text of copy (which holds that part of source from its position 0).
void copyLineColours(const QTextDocument& source, int from, int to, QTextDocument& copy)
{
    QTextCursor cursor(&copy);
    for (QTextBlock block = source.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            const int start = std::max(block.position() + range.start, from);
            const int end = std::min(block.position() + range.start + range.length, to);
            if (start >= end)
                continue;
            // The colours only: the red marks of faults belong to the screen, not to paper.
            if (!range.format.hasProperty(QTextFormat::ForegroundBrush))
                continue;
            QTextCharFormat colour;
            colour.setForeground(range.format.foreground());
            cursor.setPosition(start - from);
            cursor.setPosition(end - from, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(colour);
        }
    }
}

// Text files hold no NUL character, but for UTF-16 with its byte-order mark.
bool isPlainTextBytes(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || !bytes.contains('\0');
}

void showSaveFailure(const QString& path, const QString& error)
{
    ComBas::showMsg(ComBas::resText(SaveFailed) + QStringLiteral(" \\par\\par ") +
                        ComBas::rtfEscape(QDir::toNativeSeparators(path) + QStringLiteral(": ") + error),
                    QStringLiteral("OO"), QString(), QString(), ComBas::resText(SaveTitleShort),
                    0, QString(), 154);
}

QString quotedPath(const QString& path)
{
    return ComBas::rtfEscape(QDir::toNativeSeparators(path));
}

void showOpenFailure(const QString& path, const QString& reason)
{
    ComBas::showMsg(ComBas::resText(OpenFailed, {quotedPath(path), ComBas::rtfEscape(reason)}),
                    QStringLiteral("OO"), QString(), QString(), ComBas::resText(OpenTitle), 0,
                    QString(), 154);
}

bool askOpenLargeFile(const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    if (size <= kAskAboveBytes)
        return true;
    const QString megabytes = QLocale::system().toString(double(size) / (1 << 20), 'f', 1);
    return ComBas::showMsg(ComBas::resText(LargeFileQuestion, {quotedPath(path), megabytes}),
                           QStringLiteral("JJ"), QStringLiteral("NN"), QString(),
                           ComBas::resText(OpenTitle), 1, QStringLiteral("1"), 152) == 0;
}

bool askReplaceWithPart(const QString& path)
{
    return ComBas::showMsg(ComBas::resText(PartialQuestion, quotedPath(path)),
                           QStringLiteral("JJ"), QStringLiteral("NN"), QString(),
                           ComBas::resText(OpenTitle), 1, QStringLiteral("1"), 152) == 0;
}

// The format of the editor's text, for text that replaces it.
QTextCharFormat textFormat(QTextDocument& doc)
{
    QTextCursor first(&doc);
    first.movePosition(QTextCursor::NextCharacter);
    return first.charFormat();
}

// The format of the text that replaces the editor's.
QTextCharFormat newTextFormat(TextView editor, const OpenHooks& hooks)
{
    QTextCharFormat format = textFormat(*editor.document());
    if (hooks.format)
        format.merge(*hooks.format);
    return format;
}

void showProgress(const OpenHooks& hooks, const QString& text)
{
    if (hooks.showProgress)
        hooks.showProgress(text);
}

// Puts the document into the editor in place of its own, with the caret at the start.
void showDocument(TextView editor, std::unique_ptr<QTextDocument> doc, const OpenHooks& hooks)
{
    // Taken from the editor, which would delete it while it still shows it.
    std::unique_ptr<QTextDocument> old(editor.document());
    old->setParent(nullptr);
    doc->setParent(editor.widget());
    auto* layout = qobject_cast<LongLineLayout*>(doc->documentLayout());
    if (layout)
        layout->setHeld(true);
    editor.setDocument(doc.get());
    if (layout)
        layout->setHeld(false);
    (void)doc.release();
    if (hooks.replaced)
        hooks.replaced();
}

// While the steps run, events are let through (the progress shows) and user input waits, but
// for Escape, which stops the load.
std::unique_ptr<QTextDocument> loadInSteps(TextView editor, const QString& text,
                                           const OpenHooks& hooks)
{
    const EvaluationGuard guard;
    keystate::EscapePoller& escape = keystate::escapePoller();
    bool stopped = false;
    std::unique_ptr<QTextDocument> doc = buildDocument(
        text, newTextFormat(editor, hooks), *editor.document(), hooks.prepare,
        [&](qint64 done, qint64 total) {
            if (done < total)
                showProgress(hooks, ComBas::resText(
                                        LoadProgress,
                                        QString::number(hooks.progressFrom
                                                        + (100 - hooks.progressFrom) * done / total)));
            stopped = escape.escapePressed();
            return !stopped;
        });
    showProgress(hooks, stopped ? ComBas::resText(LoadStopped) : QString());
    return doc;
}

// Reads a file for the editor. A large one shows its progress, and Escape stops the read as it
// stops the build of the document afterwards: the editor keeps its text.
ContentRead readInSteps(const QString& path, OpenHooks& hooks)
{
    if (QFileInfo(path).size() <= kAskAboveBytes)
        return readContentFile(path);
    const EvaluationGuard guard;
    keystate::EscapePoller& escape = keystate::escapePoller();
    // Reading is the first half of the progress shown, building the document the second.
    hooks.progressFrom = 50;
    const ContentRead read = readContentFile(path, FileForm::ByName, [&](qint64 done, qint64 total) {
        showProgress(hooks, ComBas::resText(LoadProgress,
                                            QString::number(hooks.progressFrom * done / total)));
        return !escape.escapePressed();
    });
    if (read.stopped)
        showProgress(hooks, ComBas::resText(LoadStopped));
    return read;
}

} // namespace

QString headerLine(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return u'\'' + ComBas::resText(ContentCaption) + u' ' +
           locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           when.time().toString(QStringLiteral("HH:mm:ss")) + u':';
}

bool isRichTextName(const QString& path)
{
    return path.right(4).compare(u".RTF", Qt::CaseInsensitive) == 0;
}

bool writeContentFile(const QString& path, const QString& text, const QFont& font,
                      const QColor& colour, QString& error, FileForm form)
{
    QByteArray bytes;
    if (form == FileForm::RichText || isRichTextName(path)) {
        QTextDocument doc;
        fillDocument(doc, text, font, colour);
        bytes = rtf::write(doc);
    } else {
        bytes = ansi::encodePlainText(text);
    }
    const atomicwrite::Result written = atomicwrite::writeFile(path, bytes);
    if (!written)
        error = ComBas::writeFailureText(written);
    return written.ok;
}

ContentRead readContentFile(const QString& path, FileForm form, const ReadGoOn& goOn)
{
    ContentRead result;
    // The parts of the work, as goOn counts them: reading the rich text (or decoding the plain
    // text) is the bulk, taking its lines out the rest.
    constexpr qint64 kParts = 100, kParsed = 90;
    const auto stop = [&](qint64 done) {
        if (!goOn || goOn(done, kParts))
            return false;
        result.stopped = true;
        result.text.clear();
        return true;
    };
    std::optional<boundedread::Result> pieces = boundedread::readFile(
        path, boundedread::kContentBound,
        goOn ? std::function<bool()>([&] { return !stop(0); }) : std::function<bool()>());
    if (!pieces)
        return result;
    boundedread::Result& read = *pieces;
    if (const auto* failure = std::get_if<boundedread::Failure>(&read)) {
        result.missing = failure->kind == boundedread::Failure::Missing;
        result.error = ComBas::readFailureText(*failure, boundedread::kContentBound);
        return result;
    }
    const QByteArray& bytes = std::get<QByteArray>(read);
    if (bytes.isEmpty() && form == FileForm::ByName) {
        result.error = ComBas::emptyFileText();
        return result;
    }
    // The RTF reader decides on its own bytes: a \bin group may hold a NUL.
    const bool richText =
        (form == FileForm::RichText || isRichTextName(path)) && bytes.startsWith("{\\rtf");
    if (!richText && !isPlainTextBytes(bytes)) {
        result.error = ComBas::noTextFileText();
        return result;
    }
    QString text;
    if (stop(0))
        return result;
    if (richText) {
        QTextDocument doc;
        const rtf::ReadResult parsed =
            rtf::readBytes(bytes, doc, goOn ? [&](qint64 done, qint64 total) {
                return goOn(done * kParsed / std::max<qint64>(total, 1), kParts);
            } : rtf::GoOn());
        if (parsed.stopped) {
            result.stopped = true;
            return result;
        }
        result.partial = !parsed.complete;
        if (stop(kParsed))
            return result;
        // The soft line break of word processors (\line) ends a worksheet line as well.
        text = crlf::text(doc).replace(QChar::LineSeparator, u'\n');
    } else {
        std::optional<QString> decoded =
            ansi::decodePlainText(bytes, kPieceCharacters, [&](qint64 done, qint64 total) {
                return !stop(done * kParsed / std::max<qint64>(total, 1));
            });
        if (!decoded)
            return result;
        text = std::move(*decoded);
    }
    if (stop(kParsed))
        return result;
    // The lines in pieces, each closed behind a character that is no CR of a CR LF.
    QString lines;
    lines.reserve(text.size() + text.size() / 16);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + kPieceCharacters);
        if (end < text.size() && text[end - 1] == u'\r' && text[end] == u'\n')
            ++end;
        lines += crlf::withCrLf(QStringView(text).sliced(at, end - at));
        at = end;
        if (at < text.size() && stop(kParsed + (kParts - kParsed) * at / text.size()))
            return result;
    }
    result.text = std::move(lines);
    result.ok = true;
    return result;
}

std::unique_ptr<QTextDocument>
buildDocument(const QString& text, const QTextCharFormat& format, const QTextDocument& like,
              const std::function<void(QTextDocument&)>& prepare,
              const std::function<bool(qint64, qint64)>& goOn)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(like.defaultFont());
    doc->setDefaultTextOption(like.defaultTextOption());
    doc->setDocumentMargin(like.documentMargin());
    doc->setIndentWidth(like.indentWidth());
    {
        // Made now, while empty: made later, it would hand the colouring the whole text again
        // and drop the colours of every line.
        const QSignalBlocker quiet(doc.get());
        if (qobject_cast<QPlainTextDocumentLayout*>(like.documentLayout())) {
            // A plain-text layout takes the text in steps without laying it out; the editor
            // lays out the lines it shows.
            doc->setDocumentLayout(new LongLineLayout(doc.get()));
        } else {
            // A page of no size keeps the layout idle while the text comes in; the editor that
            // shows the document gives it its own size and lays it out from the top, as far as
            // it is seen.
            doc->setPageSize(QSizeF(0, 0));
            doc->documentLayout();
        }
    }
    if (prepare)
        prepare(*doc);
    QTextCursor cursor(doc.get());
    cursor.setBlockCharFormat(format);
    const qint64 total = text.size();
    qint64 done = 0;
    while (done < total) {
        qint64 end = std::min(total, done + kStepCharacters);
        if (end < total) {
            const qsizetype lineEnd = text.indexOf(crlf::lineBreak, end - 1);
            end = lineEnd < 0 ? total : lineEnd + crlf::lineBreak.size();
        }
        crlf::insert(cursor, text.sliced(done, end - done), format);
        done = end;
        if (done < total && goOn && !goOn(done, total))
            return nullptr; // once the text is in, it is shown
    }
    return doc;
}

void showContent(TextView editor, const QString& text, const OpenHooks& hooks)
{
    showDocument(
        editor,
        buildDocument(text, newTextFormat(editor, hooks), *editor.document(), hooks.prepare, {}),
        hooks);
}

bool loadContent(TextView editor, const QString& text, const OpenHooks& hooks)
{
    std::unique_ptr<QTextDocument> doc = loadInSteps(editor, text, hooks);
    if (!doc)
        return false;
    showDocument(editor, std::move(doc), hooks);
    return true;
}

bool saveContentAs(TextView editor, const QFont& font, const QColor& colour, const QDateTime& now)
{
    modComDLG::hookDialog();
    const QString path =
        modComDLG::showSaveDialog(ComBas::readSetting(lastContentFile),
                                  ComBas::resText(FileFilter), ComBas::resText(SaveTitle), true);
    modComDLG::unhookDialog();
    if (path.isEmpty())
        return false;
    const QString text = headerLine(now) + crlf::lineBreak + crlf::lineBreak +
                         crlf::text(*editor.document());
    QString error;
    if (!writeContentFile(path, text, font, colour, error)) {
        showSaveFailure(path, error);
        return false;
    }
    ComBas::writeSetting(lastContentFile, path);
    return true;
}

bool openContent(TextView editor, const OpenHooks& hooks)
{
    modComDLG::hookDialog();
    const QString path =
        modComDLG::showOpenDialog(ComBas::readSetting(lastContentFile),
                                  ComBas::resText(FileFilter), ComBas::resText(OpenTitle), false);
    modComDLG::unhookDialog();
    if (path.isEmpty())
        return false;
    if (!askOpenLargeFile(path))
        return false;
    OpenHooks steps = hooks;
    const ContentRead read = readInSteps(path, steps);
    if (read.stopped)
        return false;
    if (!read.ok) {
        showOpenFailure(path, read.error);
        return false;
    }
    if (read.partial && !askReplaceWithPart(path))
        return false;
    if (!loadContent(editor, read.text, steps))
        return false;
    caretBehindText(editor); // the next formula typed gets a line of its own
    ComBas::writeSetting(lastContentFile, path);
    return true;
}

void printContent(TextView editor, QPagedPaintDevice& printer)
{
    const QTextCursor selection = editor.textCursor();
    const int from = selection.hasSelection() ? selection.selectionStart() : 0;
    const int to = selection.hasSelection() ? selection.selectionEnd()
                                            : editor.document()->characterCount();
    // Lines left to be coloured when shown are coloured now.
    if (auto* colouring = editor.document()->findChild<WorksheetHighlighter*>(
            QString(), Qt::FindDirectChildrenOnly))
        colouring->colourRange(from, to);
    QTextDocument doc;
    doc.setDefaultFont(editor.document()->defaultFont());
    QTextCursor out(&doc);
    out.insertFragment(selection.hasSelection()
                           ? selection.selection()
                           : QTextDocumentFragment(editor.document()));
    copyLineColours(*editor.document(), from, to, doc);
    printlines::print(doc, printer);
}

bool printWithDialog(TextView editor)
{
    QPrinter printer;
    const QString title = ComBas::resText(1408);
    if (const auto answer = modal::answer({QStringLiteral("print"), title, {}, {}, 0})) {
        if (*answer != 0)
            return false;
    } else {
        QPrintDialog dialog(&printer, editor.widget());
        dialog.setWindowTitle(title);
        // What is printed is the selection, or the whole content without one: the dialog offers
        // no current page or selection of its own, and its page range is honoured.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                          QAbstractPrintDialog::PrintShowPageSize |
                          QAbstractPrintDialog::PrintCollateCopies);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    const printfile::Outcome printed = printfile::print(printer, [&](QPagedPaintDevice& device) {
        // A file is written by a device of its own, which takes the chosen pages too.
        if (printer.printRange() == QPrinter::PageRange)
            device.setPageRanges(printer.pageRanges());
        printContent(editor, device);
        return true;
    });
    if (!printed.unwrittenFile.isEmpty())
        showSaveFailure(printed.unwrittenFile, printed.systemText);
    return printed.printed;
}

} // namespace contentfiles
