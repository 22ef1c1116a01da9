#include "diagram/diagrampreview.h"

#include "diagram/frmdiag.h"
#include "diagram/render/axes.h"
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

// Draws the window's diagram with the preview's margins, legend box and title, then gives the
// window its own back.
void drawWithLayout(DiagramModel& model, QPainter& painter, QSize size, double scale,
                    PreviewLayout& layout)
{
    const PixelRect margins = model.userMargins;
    const PixelRect legend = model.legendBox;
    const bool atDefault = model.curveLegendAtDefault;
    const QString title = model.diagTitle;
    if (layout.title)
        model.diagTitle = layout.title->trimmed();
    if (layout.previewScale == 0)
        layout.previewScale = scale;
    model.userMargins = layout.printMargins[0];
    if (layout.printMargins[1] != PixelRect{}) {
        model.legendBox = modPlot::scaleRect(layout.printMargins[1], 1 / layout.previewScale);
        model.curveLegendAtDefault = false; // the page's own legend place
    }
    DiagramRenderer renderer;
    renderer.drawGraph(model, painter, size, scale, false);
    layout.printMargins[1] = model.legendBox;
    model.diagTitle = title;
    model.userMargins = margins;
    model.legendBox = legend;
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
    drawWithLayout(window_->model(), page, pageSize, scale, layout);
    layout.previewScale = scale;
}

void DiagramPreview::printDiagram(QPrinter& printer, double scale, PreviewLayout& layout)
{
    if (layout.previewScale == 0)
        layout.previewScale = scale;
    if (!window_)
        return;
    DiagramModel& model = window_->model();
    printpreview::printDiagram(printer, [&](QPainter& painter) {
        const QSize size(painter.device()->width(), painter.device()->height());
        PreviewLayout printLayout = layout;
        drawWithLayout(model, painter, size, scale, printLayout);
    });
}

QString printPreviewArgs(const frmDiag& window, bool print)
{
    return (print ? u"p"_qs : u"s"_qs) + ComBas::fieldSep + QString::number(window.index()) +
           ComBas::fieldSep + window.model().diagTitle;
}

void showDiagramPreview(frmDiag& window, bool print)
{
    DiagramPreview source(window);
    const QPointer<frmDiag> guard(&window);
    const int index = window.index();
    frmPrintV::showPreview(printPreviewArgs(window, print),
                           [&source, guard, index](int slot) -> PreviewSource* {
                               return guard && slot == index ? &source : nullptr;
                           });
    if (guard)
        guard->update();
}
