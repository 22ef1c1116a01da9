#include "worksheet/printlines.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace printlines {
namespace {

// A long line is measured in a piece of this many characters, a larger one when all of it fits.
constexpr int kMeasureWindow = 512;

bool blank(QChar c)
{
    return c.isSpace();
}

// A character of a number or a name.
bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'#';
}

QList<QTextLayout::FormatRange> formatsOf(const QTextBlock& block)
{
    QList<QTextLayout::FormatRange> ranges;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            ranges.append({fragment.position() - block.position(), fragment.length(),
                           fragment.charFormat()});
    }
    return ranges;
}

// The formats of the characters from..to, counted from from.
QList<QTextLayout::FormatRange> slice(const QList<QTextLayout::FormatRange>& ranges, int from,
                                      int to)
{
    QList<QTextLayout::FormatRange> part;
    for (const QTextLayout::FormatRange& range : ranges) {
        const int start = std::max(range.start, from);
        const int end = std::min(range.start + range.length, to);
        if (start < end)
            part.append({start - from, end - start, range.format});
    }
    return part;
}

// A layout of one line of text, laid out at the width (wrapping anywhere) or unwrapped.
struct LineLayout {
    LineLayout(const QString& text, const QFont& font, QPaintDevice& device,
               const QList<QTextLayout::FormatRange>& formats, QTextOption option, qreal width)
        : layout(text, font, &device)
    {
        layout.setFormats(formats);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(width);
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

class Pages {
public:
    Pages(QPagedPaintDevice& device, QPainter& painter, const QFont& font, const QRectF& body)
        : device_(device), painter_(painter), font_(font), body_(body),
          ranges_(device.pageRanges())
    {
        used_ = wanted();
    }

    // Room for a line of this height: the next page when this one is full.
    void makeRoom(qreal height)
    {
        if (y_ > 0 && y_ + height > body_.height()) {
            finishPage();
            ++page_;
            y_ = 0;
            if (wanted()) {
                if (used_)
                    device_.newPage();
                used_ = true;
            }
        }
    }
    bool wanted() const { return ranges_.isEmpty() || ranges_.contains(page_); }
    QPointF at(qreal x) const { return body_.topLeft() + QPointF(x, y_); }
    void advance(qreal height) { y_ += height; }

    // The page number at the bottom right, below the text.
    void finishPage()
    {
        if (!wanted())
            return;
        painter_.setFont(font_);
        const QFontMetricsF metrics(font_, &device_);
        const QString number = QString::number(page_);
        painter_.drawText(QPointF(body_.right() - metrics.horizontalAdvance(number),
                                  body_.bottom() + metrics.ascent() + 5 * device_.logicalDpiY() / 72.0),
                          number);
    }

private:
    QPagedPaintDevice& device_;
    QPainter& painter_;
    QFont font_;
    QRectF body_;
    QPageRanges ranges_;
    int page_ = 1;
    qreal y_ = 0;
    bool used_ = false; // the device's current page holds a printed page
};

// Where the printed line that starts at start ends, when at most fits characters fit.
int lineEnd(const QString& text, int start, int fits)
{
    const int end = start + std::max(fits, 1);
    if (end >= text.size())
        return int(text.size());
    for (int pos = end; pos > start; --pos)
        if (breakAllowed(text, pos))
            return pos;
    return end; // one word wider than the line
}

} // namespace

bool breakAllowed(const QString& text, int pos)
{
    if (pos <= 0 || pos >= text.size())
        return false;
    const QChar a = text[pos - 1];
    const QChar b = text[pos];
    if (blank(a))
        return true;
    if (blank(b))
        return false;
    if (wordCharacter(a) && wordCharacter(b))
        return false;
    // Closing signs and separators stay with what they follow.
    if (QStringView(u")]};:,").contains(b))
        return false;
    // A decimal comma.
    if (a == u',' && b.isDigit() && pos >= 2 && text[pos - 2].isDigit())
        return false;
    // A sign stays with its number, an exponent's sign with its mantissa.
    if ((a == u'+' || a == u'-') && (b.isDigit() || b == u'.'))
        return false;
    if ((b == u'+' || b == u'-') && (a == u'e' || a == u'E') && pos >= 2
        && (text[pos - 2].isDigit() || text[pos - 2] == u'.'))
        return false;
    // Operators of two characters.
    const QStringView joined(u"<>=:!*&|");
    if (joined.contains(a) && joined.contains(b))
        return false;
    return true;
}

void print(const QTextDocument& document, QPagedPaintDevice& device)
{
    if (device.pageLayout().margins(QPageLayout::Millimeter).isNull())
        device.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device))
        return;
    painter.setPen(Qt::black);
    const qreal dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    const qreal marginX = 2 / 2.54 * dpiX, marginY = 2 / 2.54 * dpiY;
    const QRectF body(marginX, marginY, std::max(device.width() - 2 * marginX, dpiX),
                      std::max(device.height() - 2 * marginY, dpiY));
    const QFont font(document.defaultFont(), &device);
    const QFontMetricsF metrics(font, &device);
    const QString markText = continuationMark + QStringLiteral("  ");
    const qreal indent = metrics.horizontalAdvance(markText);

    // Tab stops as far apart as the window has them (the layout scales them to the device).
    QTextOption wrapped = document.defaultTextOption();
    wrapped.setWrapMode(QTextOption::WrapAnywhere);
    QTextOption unwrapped = wrapped;
    unwrapped.setWrapMode(QTextOption::NoWrap);

    Pages pages(device, painter, font, body);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QList<QTextLayout::FormatRange> formats = formatsOf(block);
        int start = 0;
        do {
            const qreal x = start > 0 ? indent : 0;
            const qreal width = body.width() - x;
            const int rest = int(text.size()) - start;
            int window = std::min(rest, kMeasureWindow);
            std::optional<LineLayout> measured;
            for (;;) {
                measured.emplace(text.mid(start, window), font, device,
                                 slice(formats, start, start + window), wrapped, width);
                if (measured->line.textLength() < window || window == rest)
                    break;
                window = window > rest / 4 ? rest : window * 4;
            }
            const int end = lineEnd(text, start, measured->line.textLength());
            // A line that fits whole is shown as it was measured.
            std::optional<LineLayout> piece;
            if (end - start != window)
                piece.emplace(text.mid(start, end - start), font, device,
                              slice(formats, start, end), unwrapped, width);
            const LineLayout& shown = piece ? *piece : *measured;
            const qreal height = std::max<qreal>(shown.line.height(), 1);
            pages.makeRoom(height);
            if (pages.wanted()) {
                shown.layout.draw(&painter, pages.at(x));
                if (start > 0) {
                    painter.setFont(font);
                    painter.drawText(pages.at(0) + QPointF(0, shown.line.ascent()),
                                     continuationMark);
                }
            }
            pages.advance(height);
            start = end;
        } while (start < text.size());
    }
    pages.finishPage();
    painter.end();
}

} // namespace printlines
