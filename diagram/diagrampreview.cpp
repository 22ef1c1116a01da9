#include "diagram/diagrampreview.h"

#include "diagram/frmdiag.h"
#include "printpreview/frmprintv.h"
#include "printpreview/printjob.h"
#include "services/settings.h"

#include <QPainter>

DiagramPreview::DiagramPreview(frmDiag& window) : window_(&window) {}

QSize DiagramPreview::diagramSize() const
{
    return window_ && window_->centralWidget() ? window_->centralWidget()->size() : QSize();
}

// Until the diagram is drawn by a renderer the page stays blank; the layout is kept as the
// preview expects of every drawing.
void DiagramPreview::drawPreview(QPainter&, QSize, double scale, PreviewLayout& layout)
{
    layout.previewScale = scale;
}

void DiagramPreview::printDiagram(QPrinter& printer, double scale, PreviewLayout& layout)
{
    if (layout.previewScale == 0)
        layout.previewScale = scale;
    printpreview::printDiagram(printer, [](QPainter&) {});
}

// The window has no title of its own yet: the argument ends with the separator.
QString printPreviewArgs(const frmDiag& window, bool print)
{
    return (print ? u"p"_qs : u"s"_qs) + ComBas::fieldSep + QString::number(window.index()) +
           ComBas::fieldSep;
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
