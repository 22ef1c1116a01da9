#include "tools/mkmanual/pdfbook.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace manual {
namespace {

constexpr int kResolution = 300;   // dots per inch
constexpr double kFooterMm = 12.0; // the band under the text that holds the page number
constexpr int kMostRounds = 200;   // of moving blocks and rows past the page breaks

// The manual's fonts, taken by name (scripts/deps installs them): another font would move its
// lines and pages.
const QString kTextFont = QStringLiteral("DejaVu Sans");
const QString kCodeFont = QStringLiteral("DejaVu Sans Mono");

const QString kStyle = QStringLiteral(
    "h1 { font-size: 20pt; } h2 { font-size: 14pt; margin-top: 14px; } "
    "th { font-weight: bold; } td { font-size: 9pt; } code { font-family: '%1'; }")
                           .arg(kCodeFont);

struct Heading {
    int level;
    QString text;
    int page; // from 1
};

// Inserts a part as blocks of their own: the part's first block keeps its format (a heading
// stays one) instead of merging into the block before.
void insertPart(QTextCursor& cursor, const QTextDocument& part)
{
    if (cursor.position() == 0 && cursor.block().text().isEmpty())
        cursor.setBlockFormat(part.begin().blockFormat());
    else
        cursor.insertBlock(part.begin().blockFormat(), part.begin().charFormat());
    cursor.insertFragment(QTextDocumentFragment(&part));
}

QString contentsHtml(const std::vector<Heading>& headings)
{
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\">");
    for (const Heading& h : headings) {
        const QString text = h.text.toHtmlEscaped();
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
                    .arg(h.level == 1 ? QStringLiteral("<b>%1</b>").arg(text)
                                      : QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") + text,
                         QString::number(h.page));
    }
    return html + QStringLiteral("</table>");
}

// A block taller than a page ends where its first page ends, and its next line starts a block of
// its own (in a list item, without a second mark): the layout draws the last line before the
// page's top along with a block's lines on the page, so it would be written on both pages.
// True when the block was split.
bool splitAtPageBreak(QTextCursor& cursor, const QTextLayout& lines, double pageHeight)
{
    const QTextBlock b = cursor.block();
    const double y = lines.position().y();
    const int firstPage = int((y + lines.lineAt(0).y()) / pageHeight);
    for (int i = 1; i < lines.lineCount(); ++i) {
        const QTextLine line = lines.lineAt(i);
        if (int((y + line.y()) / pageHeight) == firstPage)
            continue;
        QTextBlockFormat format = b.blockFormat();
        format.setTopMargin(0);
        format.setTextIndent(0);
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        QTextList* list = b.textList();
        cursor.setPosition(b.position() + line.textStart());
        cursor.insertBlock(format);
        if (list)
            list->remove(cursor.block()); // indented as the item's text
        return true;
    }
    return false;
}

// A block outside the tables that a page break would cut starts the next page instead: the
// layout draws a block's every line, so a cut one would be written on both pages. A single line
// that a break would cut moves as well, and a block taller than a page is split at the break.
// True when a block moved.
bool keepBlocksWhole(QTextDocument& doc)
{
    bool moved = false;
    const double pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextCursor cursor(b);
        if (cursor.currentTable())
            continue;
        layout->blockBoundingRect(b); // lays the block out
        const QTextLayout* lines = b.layout();
        if (!lines || lines->lineCount() < 1)
            continue;
        const double top = lines->position().y() + lines->lineAt(0).y();
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        const double bottom = lines->position().y() + last.y() + last.height();
        if (bottom - top >= pageHeight) {
            moved = splitAtPageBreak(cursor, *lines, pageHeight) || moved;
            continue;
        }
        if (int(top / pageHeight) == int(bottom / pageHeight)
            || std::fmod(bottom, pageHeight) == 0.0)
            continue;
        QTextBlockFormat format = b.blockFormat();
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            continue; // moved already: it starts a page
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
        moved = true;
    }
    return moved;
}

// The top of a block's first line and the bottom of its last, in the document.
std::pair<double, double> lineSpan(const QTextDocument& doc, const QTextBlock& b)
{
    const QRectF rect = doc.documentLayout()->blockBoundingRect(b);
    const QTextLayout* lines = b.layout();
    if (!lines || lines->lineCount() == 0)
        return {rect.top(), rect.bottom()};
    const QTextLine last = lines->lineAt(lines->lineCount() - 1);
    return {rect.top() + lines->lineAt(0).y(), rect.top() + last.y() + last.height()};
}

// The top of a table row's first text line and the bottom of its last.
std::pair<double, double> rowSpan(const QTextDocument& doc, QTextTable& table, int row)
{
    double top = 1e300, bottom = -1e300;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        if (cell.row() != row) // covered by a cell of a row above
            continue;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            if (!it.currentBlock().isValid())
                continue;
            const auto [t, b] = lineSpan(doc, it.currentBlock());
            top = std::min(top, t);
            bottom = std::max(bottom, b);
        }
    }
    return {top, bottom};
}

// The layout breaks a table row between its text lines and moves a row whole to the next page
// only when none of its cells' first lines fits on the page. A row that a page break would cut
// is therefore pushed past the break by the bottom padding of the row above (which reaches to
// the page's foot); a table whose first row would be cut starts the next page.
bool keepRowsWhole(QTextDocument& doc)
{
    bool moved = false;
    const double pageHeight = doc.pageSize().height();
    std::vector<QTextTable*> tables;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextTable* table = QTextCursor(b).currentTable();
        if (table && (tables.empty() || tables.back() != table))
            tables.push_back(table);
    }
    for (QTextTable* table : tables) {
        for (int row = 0; row < table->rows(); ++row) {
            const auto [top, bottom] = rowSpan(doc, *table, row);
            if (top > bottom || bottom - top >= pageHeight
                || int(top / pageHeight) == int(bottom / pageHeight))
                continue;
            if (row == 0) {
                QTextTableFormat format = table->format();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                table->setFormat(format);
                moved = true;
                continue;
            }
            const double push = (int(top / pageHeight) + 1) * pageHeight - top + 1;
            std::set<int> padded; // a cell spanning columns is padded once
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell above = table->cellAt(row - 1, column);
                if (!padded.insert(above.firstPosition()).second)
                    continue;
                QTextTableCellFormat format = above.format().toTableCellFormat();
                format.setBottomPadding(format.bottomPadding() + push);
                above.setFormat(format);
            }
            moved = true;
        }
    }
    return moved;
}

// The document of the parts, with the contents given; contentsStart receives the position
// where the contents begins.
void compose(QTextDocument& doc, const QList<Part>& parts, const QString& contents,
             int& contentsStart)
{
    doc.clear();
    QTextCursor cursor(&doc);
    for (const Part& part : parts) {
        cursor.movePosition(QTextCursor::End);
        QTextDocument piece;
        piece.setDefaultFont(doc.defaultFont());
        piece.setDefaultStyleSheet(kStyle);
        switch (part.kind) {
        case Part::Kind::Markdown:
            piece.setMarkdown(part.text, QTextDocument::MarkdownDialectGitHub);
            break;
        case Part::Kind::Html: piece.setHtml(part.text); break;
        case Part::Kind::Contents:
            piece.setHtml(contents);
            contentsStart = cursor.position() + 1;
            break;
        }
        insertPart(cursor, piece);
    }
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() != 1 || b == doc.begin())
            continue;
        QTextCursor c(b);
        QTextBlockFormat format = b.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.setBlockFormat(format);
    }
    // A block or row pushed down moves the text after it, which may bring another to a break:
    // until nothing moves. Each round moves something only further down, so it ends.
    for (int round = 0; round < kMostRounds; ++round) {
        const bool blocks = keepBlocksWhole(doc);
        const bool rows = keepRowsWhole(doc);
        if (!blocks && !rows)
            break;
    }
}

std::vector<Heading> headingsAfter(const QTextDocument& doc, int position, double pageHeight)
{
    std::vector<Heading> found;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock b = doc.findBlock(position); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if ((level == 1 || level == 2) && !b.text().trimmed().isEmpty())
            found.push_back({level, b.text().trimmed(),
                             int(layout->blockBoundingRect(b).top() / pageHeight) + 1});
    }
    return found;
}

bool samePages(const std::vector<Heading>& a, const std::vector<Heading>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].page != b[i].page)
            return false;
    return true;
}

} // namespace

QStringList missingFonts()
{
    QStringList missing;
    for (const QString& family : {kTextFont, kCodeFont})
        if (!QFontDatabase::hasFamily(family))
            missing.append(family);
    return missing;
}

QByteArray renderPdf(const QString& title, const QList<Part>& parts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 18, 20, 10), QPageLayout::Millimeter));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Zorvan Pro"));
        const double footer = kFooterMm / 25.4 * kResolution;
        const QSizeF page(writer.width(), writer.height() - footer);

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        // Without ligatures: names such as "fillCurve" copy and search as they are written.
        QFont font(kTextFont, 10);
        font.setStyleStrategy(QFont::PreferNoShaping);
        doc.setDefaultFont(font);
        doc.setDefaultStyleSheet(kStyle);
        doc.setPageSize(page);

        // The contents lists page numbers that its own length may move: lay out until they hold.
        std::vector<Heading> headings;
        int contentsStart = 0;
        compose(doc, parts, QString(), contentsStart);
        for (int pass = 0; pass < 4; ++pass) {
            std::vector<Heading> placed = headingsAfter(doc, contentsStart, page.height());
            if (pass > 0 && samePages(placed, headings))
                break;
            headings = std::move(placed);
            compose(doc, parts, contentsHtml(headings), contentsStart);
        }

        QPainter painter(&writer);
        QFont numberFont = doc.defaultFont();
        numberFont.setPointSizeF(9);
        const int pages = doc.pageCount();
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -p * page.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, p * page.height(), page.width(), page.height());
            context.palette.setColor(QPalette::Text, Qt::black);
            painter.setClipRect(context.clip); // a line at the page's edge shows on one page
            doc.documentLayout()->draw(&painter, context);
            painter.restore();
            if (p > 0) {
                painter.setFont(numberFont);
                painter.drawText(QRectF(0, page.height(), page.width(), footer),
                                 Qt::AlignHCenter | Qt::AlignBottom, QString::number(p + 1));
            }
        }
    }
    return buffer.data();
}

} // namespace manual
