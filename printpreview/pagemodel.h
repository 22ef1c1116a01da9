#pragma once

#include "printpreview/previewsource.h"

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The arithmetic of the preview page: proportions, fitting, scales, the selection frame and
// the dragging of margins. Measures are pixels; rounding is to the nearest whole pixel with
// halves to the even neighbour.
namespace pagemodel {

// Settings entry 3 with blanks removed is "L" (any case): the upright page.
bool uprightPage(const QString& entry3);
// Page height / width of the paper: 29.7/21 upright, 21/29.7 wide.
float paperRatio(bool upright);
// Height / width of a picture whose sizes are positive whole numbers; nothing otherwise.
std::optional<float> pictureRatio(const QString& width, const QString& height);

int roundEven(double x);

// The keep-aspect fit: the right margin (diagram higher than the paper) or the bottom margin
// (otherwise) shrinks the area to the diagram's proportion; the other margins stay.
PixelRect fitMargins(PixelRect margins, QSize pageInner, float paper, QSize diagram);

// The page's outer rectangle inside a background of that inner size: as large as the
// background allows with gap pixels around, centred along the other axis.
QRect fitPage(QSize background, float ratio, int gap);

// The scale that makes the diagram fill the area inside the margins (print mode) or the whole
// page (picture mode): the mean of the horizontal and the vertical factor.
double drawingScale(bool printMode, QSize pageInner, QSize diagram, const PixelRect& margins);

// Where the selection frame goes around a rectangle of the page, in the page's container.
QRect frameGeometry(QPoint pageLeftTop, QSize pageInner, const PixelRect& m, int edgeSize);

// Whether p lies strictly inside the rectangle.
bool contains(const PixelRect& m, QSize pageInner, QPointF p);

// The smallest width (or height) the diagram area keeps on a page side of this extent: a tenth
// of it, at least 40 pixels, never more than the side itself.
int minimumSide(int extent);

// Margins that leave the diagram area at least its minimum size on the page, whatever a drag,
// a smaller window or the settings left: a negative margin becomes 0, and two opposite margins
// that leave too little are shrunk in their proportion.
PixelRect usableMargins(const PixelRect& m, QSize pageInner);

// A grip (1 to 8, counter-clockwise from the top-left corner) moved by (dx, dy): its margins
// change, none below 0, and none so far that the rectangle's width or height falls below its
// minimum side.
PixelRect dragGrip(PixelRect m, QSize pageInner, int grip, double dx, double dy);

// The rectangle moved whole by (dx, dy); a direction that would carry it past a page edge is
// refused alone, so it keeps its size and stays on the page.
PixelRect dragRect(PixelRect m, double dx, double dy);

// The margins turned with the page: left and top, right and bottom exchange their values.
PixelRect turnPage(const PixelRect& m);

// Each distance times its factor: left and right fx, top and bottom fy.
PixelRect scaleRect(const PixelRect& m, double fx, double fy);
// The page margins scaled from the preview page to a printer page.
PixelRect scaleMargins(const PixelRect& m, QSizeF printerPage, QSize previewPage);

// The picture size after Apply's limit: width at most 3000, then height at most 2500, the other
// side scaled with its fraction kept. Texts that are no numbers stay as they are.
struct PictureSize {
    QString width;
    QString height;
};
PictureSize limitPictureSize(const PictureSize& size);
// The picture size as whole pixels for the export; nothing when a side is not a number.
std::optional<QSize> exportSize(const PictureSize& size);

// The JPEG quality slider: 21 to 130.
inline constexpr int kQualityMin = 21;
inline constexpr int kQualityMax = 130;
// The slider position as a percentage 0 to 100, and as the label shows it (" 72%").
int qualityPercent(int position);
QString qualityLabel(int position);

// The other side of a picture size that keeps the diagram's proportion, as whole digits;
// nothing when the text is no number, the diagram has no size or the value does not fit.
std::optional<QString> aspectPartner(const QString& text, bool fromWidth, QSize diagram);

} // namespace pagemodel
