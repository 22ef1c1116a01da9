#include "worksheet/contentfiles.h"

#include "worksheet/crlfpositions.h"

#include "platform/core/ansi.h"
#include "platform/core/keystate.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/commondialogs.h"
#include "services/ui/msgdialog.h"

#include <QFile>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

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
};
constexpr int lastContentFile = 20;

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
            cursor.setPosition(start - from);
            cursor.setPosition(end - from, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(range.format);
        }
    }
}

void showSaveFailure(const QString& error)
{
    ComBas::showMsg(ComBas::resText(SaveFailed) + QStringLiteral(" \\par\\par ") +
                        ComBas::rtfEscape(error),
                    QStringLiteral("OO"), QString(), QString(), ComBas::resText(SaveTitleShort),
                    0, QString(), 154);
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

QByteArray encodePlainText(const QString& text)
{
    bool lossless = true;
    const QByteArray ansi = ansi::toCp1252(text, &lossless);
    if (lossless)
        return ansi;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString decodePlainText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return ansi::fromCp1252(bytes);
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
        bytes = encodePlainText(text);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool readContentFile(const QString& path, QString& text, QString& error, FileForm form)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    QString read;
    const bool rich = form == FileForm::RichText ? bytes.startsWith("{\\rtf") : isRichTextName(path);
    if (rich) {
        QTextDocument doc;
        rtf::readBytes(bytes, doc);
        read = crlf::text(doc);
    } else {
        read = decodePlainText(bytes);
    }
    // Any line break of the file becomes CR LF.
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text = read.replace(u'\n', crlf::lineBreak);
    return true;
}

bool saveContentAs(const QTextEdit& editor, const QFont& font, const QColor& colour,
                   const QDateTime& now)
{
    modComDLG::hookDialog();
    const QString path =
        modComDLG::showSaveDialog(ComBas::readSetting(lastContentFile),
                                  ComBas::resText(FileFilter), ComBas::resText(SaveTitle));
    modComDLG::unhookDialog();
    if (path.isEmpty())
        return false;
    const QString text = headerLine(now) + crlf::lineBreak + crlf::lineBreak +
                         crlf::text(*editor.document());
    QString error;
    if (!writeContentFile(path, text, font, colour, error)) {
        showSaveFailure(error);
        return false;
    }
    ComBas::writeSetting(lastContentFile, path);
    return true;
}

bool openContent(QTextEdit& editor)
{
    modComDLG::hookDialog();
    const QString path =
        modComDLG::showOpenDialog(ComBas::readSetting(lastContentFile),
                                  ComBas::resText(FileFilter), ComBas::resText(OpenTitle), false);
    modComDLG::unhookDialog();
    if (path.isEmpty())
        return false;
    QString text;
    QString error;
    if (!readContentFile(path, text, error))
        return false;
    QTextCursor cursor(editor.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    crlf::insert(cursor, text, QTextCharFormat());
    cursor.endEditBlock();
    crlf::placeCaret(editor, 0);
    ComBas::writeSetting(lastContentFile, path);
    return true;
}

void printContent(const QTextEdit& editor, QPagedPaintDevice& printer)
{
    const QTextCursor selection = editor.textCursor();
    const int from = selection.hasSelection() ? selection.selectionStart() : 0;
    const int to = selection.hasSelection() ? selection.selectionEnd()
                                            : editor.document()->characterCount();
    QTextDocument doc;
    doc.setDefaultFont(editor.document()->defaultFont());
    QTextCursor out(&doc);
    out.insertFragment(selection.hasSelection()
                           ? selection.selection()
                           : QTextDocumentFragment(editor.document()));
    copyLineColours(*editor.document(), from, to, doc);
    doc.print(&printer);
}

bool printWithDialog(QTextEdit& editor)
{
    QPrinter printer;
    const QString title = ComBas::resText(1408);
    if (const auto answer = modal::answer({QStringLiteral("print"), title, {}, {}, 0})) {
        if (*answer != 0)
            return false;
    } else {
        QPrintDialog dialog(&printer, &editor);
        dialog.setWindowTitle(title);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    printContent(editor, printer);
    return true;
}

} // namespace contentfiles
