/*
 * Draws a diagram window's live model, not a copy, onto the pages of the print preview and the
 * printer. Each drawing lends the model the page's title, margins and legend place, then puts the
 * window's values back. What has to last from page to page travels in the caller's PreviewLayout.
 * The window may close meanwhile, so the DiagramPreview methods test their guarded pointer before
 * using it.
 */
#include "diagram/diagrampreview.h"

#include "diagram/frmdiag.h"
#include "diagram/render/axes.h"
#include "diagram/render/legend.h"
#include "diagram/render/renderer.h"
#include "printpreview/frmprintv.h"
#include "printpreview/printjob.h"
#include "services/settings.h"

#include <QPainter>

DiagramPreview::DiagramPreview(frmDiag& window) : window_(&window) {}

QSize DiagramPreview::diagramSize() const
{
    return window_ && window_->centralWidget() ? window_->centralWidget()->size() : QSize();
}

namespace {

// Draws the window's diagram with the preview's margins, legend place and title, then gives the
// window its own back. The legend keeps its place relative to the plot area: from the window
// onto the first page, and from one page onto the next, whatever their shapes.
void drawWithLayout(DiagramModel& model, QSize windowSize, QPainter& painter, QSize size,
                    double scale, PreviewLayout& layout)
{
    // Whatever the drawing changes in the model needs its copy here and its restore at the end, or
    // a preview would alter the window.
    const PixelRect margins = model.userMargins;
    const PixelRect legend = model.legendBox;
    const PixelRect plotArea = model.plotArea;
    const PixelRect colorLegend = model.colorLegendBox;
    const auto colorLegendMargin = model.colorLegendMargin;
    const bool atDefault = model.curveLegendAtDefault;
    const QString title = model.diagTitle;
    if (layout.title)
        model.diagTitle = layout.title->trimmed();
    // Zero means no scale is known yet; it must be replaced before the legend step divides by it.
    if (layout.previewScale == 0)
        layout.previewScale = scale;
    model.userMargins = layout.printMargins[0];
    // The legend place comes from the last page drawn, as a share of it; failing that, from a box
    // without a known page, scaled by 1 / previewScale (0.5 at scale 2); on a first page, from the
    // window.
    if (layout.printMargins[1] != PixelRect{} && !layout.legendPage.isEmpty()) {
        model.legendShare = curvelegend::legendShare(layout.printMargins[1],
                                                     layout.legendPlotArea, layout.legendPage);
        model.curveLegendAtDefault = false; // the page's own legend place
    } else if (layout.printMargins[1] != PixelRect{}) {
        model.legendBox = modPlot::scaleRect(layout.printMargins[1], 1 / layout.previewScale);
        model.curveLegendAtDefault = false;
    } else if (!windowSize.isEmpty() && (!atDefault || legend != PixelRect{})) {
        // A legend at its default corner too keeps the corner the window chose: the page's
        // other shape could make another corner the emptiest.
        model.legendShare = curvelegend::legendShare(legend, plotArea, windowSize);
    }
    DiagramRenderer renderer;
    renderer.drawGraph(model, painter, size, scale, false);
    // Kept before the restore below overwrites them, so that the next page can take the first case
    // above.
    layout.printMargins[1] = model.legendBox;
    layout.legendPlotArea = model.plotArea;
    layout.legendPage = size;
    model.legendShare.reset();
    model.diagTitle = title;
    model.userMargins = margins;
    model.legendBox = legend;
    model.plotArea = plotArea;
    model.colorLegendBox = colorLegend;
    model.colorLegendMargin = colorLegendMargin;
    model.curveLegendAtDefault = atDefault;
}

} // namespace

void DiagramPreview::drawPreview(QPainter& page, QSize pageSize, double scale,
                                 PreviewLayout& layout)
{
    if (!window_) {
        layout.previewScale = scale;
        return;
    }
    drawWithLayout(window_->model(), diagramSize(), page, pageSize, scale, layout);
    // Set after the drawing, because the legend step converts with the scale in force before this
    // page.
    layout.previewScale = scale;
}

void DiagramPreview::printDiagram(QPrinter& printer, double scale, PreviewLayout& layout)
{
    if (layout.previewScale == 0)
        layout.previewScale = scale;
    if (!window_)
        return;
    DiagramModel& model = window_->model();
    const QSize windowSize = diagramSize();
    printpreview::printDiagram(printer, [&](QPainter& painter) {
        const QSize size(painter.device()->width(), painter.device()->height());
        // The drawing writes the printer page's legend box and size into its layout; the copy
        // keeps the preview's own.
        PreviewLayout printLayout = layout;
        drawWithLayout(model, windowSize, painter, size, scale, printLayout);
    });
}

void DiagramPreview::reportDone(const QString& text)
{
    if (window_)
        window_->showHint(text);
}

QString printPreviewArgs(const frmDiag& window, bool print)
{
    return (print ? u"p"_qs : u"s"_qs) + ComBas::fieldSep + QString::number(window.index()) +
           ComBas::fieldSep + window.model().diagTitle;
}

void showDiagramPreview(frmDiag& window, bool print)
{
    DiagramPreview source(window);
    // The window deletes itself on closing, perhaps while the preview is open: hence the guard,
    // and the slot number read beforehand.
    const QPointer<frmDiag> guard(&window);
    const int index = window.index();
    frmPrintV::showPreview(printPreviewArgs(window, print),
                           [&source, guard, index](int slot) -> PreviewSource* {
                               return guard && slot == index ? &source : nullptr;
                           });
    if (guard)
        guard->update();
}
