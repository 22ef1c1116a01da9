/*
 * Works out the page geometry of the print preview, free of widgets and shared state: each result
 * depends on the arguments alone. Margins are a PixelRect holding distances inward from the page
 * edges, not corner coordinates, so the rectangle they enclose shrinks as they grow. Paper shape
 * is a height-to-width ratio that fitPage turns into a centred page and fitMargins compares with
 * the diagram's own ratio. Size box texts pass through one parser, and unusable text comes back as
 * nullopt or unchanged.
 */
#include "printpreview/pagemodel.h"

#include "platform/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pagemodel {
namespace {

// Empty, non-numeric and non-finite text all give nullopt, so callers need only one test.
std::optional<double> number(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !rt::isNumeric(trimmed))
        return std::nullopt;
    const double value = rt::cdbl(trimmed);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString decimalText(double value)
{
    return rt::cstr(value);
}

} // namespace

// "L" in either case, spaces ignored, selects the upright page; any other entry, an empty one
// included, gives the wide page.
bool uprightPage(const QString& entry3)
{
    QString compact = entry3;
    compact.remove(u' ');
    return compact.compare(u"L", Qt::CaseInsensitive) == 0;
}

float paperRatio(bool upright)
{
    return upright ? float(29.7 / 21) : float(21 / 29.7);
}

std::optional<float> pictureRatio(const QString& width, const QString& height)
{
    const std::optional<double> w = number(width), h = number(height);
    if (!w || !h)
        return std::nullopt;
    // The cap precedes the rounding, and the test for zero follows it: "0.4" rounds to 0 and
    // yields no ratio.
    const int wi = roundEven(std::min(*w, 1e9)), hi = roundEven(std::min(*h, 1e9));
    if (wi <= 0 || hi <= 0)
        return std::nullopt;
    return float(hi) / float(wi);
}

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// clamp keeps the conversion to int within range.
int roundEven(double x)
{
    return int(std::nearbyint(std::clamp(x, -2147483648.0, 2147483647.0)));
}

// Widens the right or bottom margin until the space left has the diagram's proportions; left and
// top stay. With a 700 x 990 page, zero margins and a square diagram, bottom becomes 290, leaving
// 700 x 700.
PixelRect fitMargins(PixelRect m, QSize pageInner, float paper, QSize diagram)
{
    if (diagram.width() <= 0 || diagram.height() <= 0 || paper <= 0)
        return m;
    const float d = float(diagram.height()) / float(diagram.width());
    if (d > paper)
        m.right = roundEven((pageInner.width() - m.left) * (1 - double(paper / d)));
    else
        m.bottom = roundEven((pageInner.height() - m.top) * (1 - double(d / paper)));
    return m;
}

QRect fitPage(QSize background, float ratio, int gap)
{
    const int w = background.width(), h = background.height();
    if (w <= 0 || h <= 0 || ratio <= 0)
        return {};
    // A background flatter than the paper limits the height: 800 x 600 with ratio 1.414 and gap 10
    // gives a page 410 x 580 at x 195. Otherwise the width is the limit.
    if (float(h) / float(w) < ratio) {
        const int height = h - 2 * gap;
        const int width = roundEven(height / double(ratio));
        return {roundEven((w - width) / 2.0), gap, width, height};
    }
    const int width = w - 2 * gap;
    const int height = roundEven(width * double(ratio));
    return {gap, roundEven((h - height) / 2.0), width, height};
}

double drawingScale(bool printMode, QSize pageInner, QSize diagram, const PixelRect& m)
{
    if (diagram.width() <= 0 || diagram.height() <= 0)
        return 0;
    double w = pageInner.width(), h = pageInner.height();
    if (printMode) {
        w -= m.left + m.right;
        h -= m.top + m.bottom;
    }
    // The mean of both axis scales evens out the small differences that whole-pixel margins cause.
    return (w / diagram.width() + h / diagram.height()) / 2;
}

QRect frameGeometry(QPoint pageLeftTop, QSize pageInner, const PixelRect& m, int edgeSize)
{
    return {pageLeftTop.x() + m.left - edgeSize, pageLeftTop.y() + m.top - edgeSize,
            pageInner.width() - m.left - m.right + 2 * edgeSize + 2,
            pageInner.height() - m.top - m.bottom + 2 * edgeSize + 2};
}

bool contains(const PixelRect& m, QSize pageInner, QPointF p)
{
    return m.left < p.x() && p.x() < pageInner.width() - m.right && m.top < p.y() &&
           p.y() < pageInner.height() - m.bottom;
}

// A tenth of the extent but at least 40, and never more than the extent itself: 1000 gives 100,
// 300 gives 40, 30 gives 30.
int minimumSide(int extent)
{
    constexpr int kLeast = 40;
    return std::max(0, std::min(extent, std::max(kLeast, extent / 10)));
}

PixelRect usableMargins(const PixelRect& m, QSize pageInner)
{
    // Sums in 64 bits: a damaged setting may hold margins near the range of a Long.
    const auto pair = [](qint32& first, qint32& second, int extent) {
        const qint64 a = std::max<qint32>(first, 0), b = std::max<qint32>(second, 0);
        const qint64 room = std::max(0, extent - minimumSide(extent));
        if (a + b <= room) {
            first = qint32(a);
            second = qint32(b);
            return;
        }
        // Shrinks both in proportion: 900 and 600 on an extent of 1000 have room for 900 and
        // become 540 and 360. The second takes the remainder, so the sum is exact. The divisor is
        // positive because it exceeds room.
        first = qint32(room * a / (a + b));
        second = qint32(room - first);
    };
    PixelRect usable = m;
    pair(usable.left, usable.right, pageInner.width());
    pair(usable.top, usable.bottom, pageInner.height());
    return usable;
}

// Grips run anticlockwise from 1 at the top left, odd ones being corners that move two margins.
// Right and bottom subtract the movement, since they are measured from the far edges.
PixelRect dragGrip(PixelRect m, QSize pageInner, int grip, double dx, double dy)
{
    // A margin may grow until the rectangle has its minimum size, never past it.
    const auto moved = [](double value, qint32 opposite, int extent) {
        const int most = std::max(0, extent - minimumSide(extent) - std::max<qint32>(opposite, 0));
        return std::clamp(roundEven(value), 0, most);
    };
    const int w = pageInner.width(), h = pageInner.height();
    if (grip == 1 || grip == 7 || grip == 8)
        m.top = moved(m.top + dy, m.bottom, h);
    if (grip == 3 || grip == 4 || grip == 5)
        m.bottom = moved(m.bottom - dy, m.top, h);
    if (grip == 1 || grip == 2 || grip == 3)
        m.left = moved(m.left + dx, m.right, w);
    if (grip == 5 || grip == 6 || grip == 7)
        m.right = moved(m.right - dx, m.left, w);
    return m;
}

// Shifts opposite margins by opposite amounts, keeping the rectangle's size apart from rounding. A
// step past the page edge is refused whole for that axis, while the other axis still moves.
PixelRect dragRect(PixelRect m, double dx, double dy)
{
    if (m.bottom - dy >= 0 && m.top + dy >= 0) {
        m.bottom = roundEven(m.bottom - dy);
        m.top = roundEven(m.top + dy);
    }
    if (m.left + dx >= 0 && m.right - dx >= 0) {
        m.left = roundEven(m.left + dx);
        m.right = roundEven(m.right - dx);
    }
    return m;
}

// Swaps the axes, left with top and right with bottom, so a second call restores the margins.
PixelRect turnPage(const PixelRect& m)
{
    return {m.top, m.left, m.bottom, m.right};
}

PixelRect scaleMargins(const PixelRect& m, QSizeF printerPage, QSize previewPage)
{
    if (previewPage.width() <= 0 || previewPage.height() <= 0)
        return m;
    return scaleRect(m, printerPage.width() / previewPage.width(),
                     printerPage.height() / previewPage.height());
}

PixelRect scaleRect(const PixelRect& m, double fx, double fy)
{
    return {roundEven(m.left * fx), roundEven(m.top * fy), roundEven(m.right * fx),
            roundEven(m.bottom * fy)};
}

PictureSize limitPictureSize(const PictureSize& size)
{
    PictureSize limited = size;
    std::optional<double> w = number(size.width), h = number(size.height);
    if (!w || !h)
        return limited;
    // Width is limited first, and the height test then sees the reduced height: 6000 x 6000
    // becomes 3000 x 3000, then 2500 x 2500.
    if (roundEven(*w) > 3000) {
        h = *h * 3000 / *w;
        w = 3000;
        limited = {u"3000"_qs, decimalText(*h)};
    }
    if (roundEven(*h) > 2500) {
        limited = {decimalText(*w * 2500 / *h), u"2500"_qs};
    }
    return limited;
}

std::optional<QSize> exportSize(const PictureSize& size)
{
    const std::optional<double> w = number(size.width), h = number(size.height);
    if (!w || !h)
        return std::nullopt;
    return QSize(roundEven(*w), roundEven(*h));
}

int qualityPercent(int position)
{
    return roundEven(double(position - kQualityMin) / (kQualityMax - kQualityMin) * 100);
}

QString qualityLabel(int position)
{
    return u' ' + QString::number(qualityPercent(position)) + u'%';
}

// Keeps the diagram's proportions: for an 800 x 600 diagram, a width of "400" gives "300".
std::optional<QString> aspectPartner(const QString& text, bool fromWidth, QSize diagram)
{
    const std::optional<double> value = number(text);
    if (!value || diagram.width() <= 0 || diagram.height() <= 0)
        return std::nullopt;
    const double single = float(*value);
    const double partner = fromWidth ? single * diagram.height() / diagram.width()
                                     : single * diagram.width() / diagram.height();
    const double rounded = std::nearbyint(partner);
    // Written as a negated comparison so that NaN is refused too, along with infinity and results
    // beyond 32 bits.
    if (!(std::abs(rounded) <= std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return QString::number(qint64(rounded));
}

} // namespace pagemodel
