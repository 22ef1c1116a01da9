#pragma once

#include "printpreview/previewsource.h"

#include <QPointer>
#include <QString>

class frmDiag;

// What the print preview reaches of a diagram window: the size of its drawing, the drawing into
// the preview's page and the printing.
class DiagramPreview : public PreviewSource {
public:
    explicit DiagramPreview(frmDiag& window);

    QSize diagramSize() const override;
    void drawPreview(QPainter& page, QSize pageSize, double scale, PreviewLayout& layout) override;
    void printDiagram(QPrinter& printer, double scale, PreviewLayout& layout) override;
    void reportDone(const QString& text) override;

private:
    QPointer<frmDiag> window_;
};

// The opening argument of the preview: "p" (print) or "s" (save a picture), the window's slot
// and its title, joined by fieldSep.
QString printPreviewArgs(const frmDiag& window, bool print);

// The File menu's print and save-picture items: shows the preview modally for the window and
// redraws the window when it has closed.
void showDiagramPreview(frmDiag& window, bool print);
