#pragma once

#include "services/pixelrect.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

class QPainter;
class QPrinter;

// The page layout that the preview shares with the diagram it shows: element 0 of printMargins
// is the diagram area, element 1 the curve-legend box of the last drawing (all 0 while none is
// known); previewScale is the scale of the last drawing into the preview, 0 before the first;
// title is the page's title, the diagram's own while none was given.
struct PreviewLayout {
    std::array<PixelRect, 2> printMargins{};
    // The plot area and the page size of the drawing that left printMargins[1]: the legend keeps
    // its place relative to the plot area on the next page, whatever its shape.
    PixelRect legendPlotArea{};
    QSize legendPage;
    double previewScale = 0;
    std::optional<QString> title;
};

// What the print preview needs of a diagram window.
class PreviewSource {
public:
    virtual ~PreviewSource() = default;

    // The size of the diagram's own drawing in pixels.
    virtual QSize diagramSize() const = 0;

    // Draws the whole diagram onto a page of pageSize pixels at scale. The diagram takes
    // printMargins[0] as its margins as they stand (pixels of this page) and, when it is known,
    // places its legend where printMargins[1] stood in the plot area of the page it was drawn on
    // (previewScale = scale when it is still 0); afterwards it stores the legend box as drawn in
    // printMargins[1], with that page's plot area and size, and sets previewScale to scale. A title of the layout stands in for the diagram's. The diagram's own margins, legend
    // box and title stay as they were.
    virtual void drawPreview(QPainter& page, QSize pageSize, double scale,
                             PreviewLayout& layout) = 0;

    // Prints the diagram on printer at scale with printMargins[0] as its margins in printer
    // pixels and the legend where printMargins[1] stands in the preview's plot area (see printDiagram() in
    // printpreview/printjob.h for the printer dialog and the page).
    virtual void printDiagram(QPrinter& printer, double scale, PreviewLayout& layout) = 0;

    // Says in the diagram's status bar what Save did where no dialog showed it.
    virtual void reportDone(const QString& text) {}
};
