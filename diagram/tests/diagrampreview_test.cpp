#include "diagram/diagrampreview.h"

#include "diagram/frmdiag.h"
#include "services/settings.h"

#include <QImage>
#include <QPainter>

#include "tests/support/qstringprinter.h"

#include <gtest/gtest.h>

TEST(DiagramPreview, ArgumentAndDrawingSizeComeFromTheWindow)
{
    auto* window = new frmDiag(2);
    window->resize(500, 400);
    window->centralWidget()->resize(480, 300);
    EXPECT_EQ(printPreviewArgs(*window, false),
              u"s"_qs + ComBas::fieldSep + u"2"_qs + ComBas::fieldSep);
    EXPECT_TRUE(printPreviewArgs(*window, true).startsWith(u"p"_qs + ComBas::fieldSep));

    DiagramPreview source(*window);
    EXPECT_EQ(source.diagramSize(), QSize(480, 300));
    PreviewLayout layout;
    QImage page(100, 80, QImage::Format_RGB32);
    QPainter painter(&page);
    source.drawPreview(painter, page.size(), 0.25, layout);
    EXPECT_DOUBLE_EQ(layout.previewScale, 0.25);
    delete window;
    EXPECT_EQ(source.diagramSize(), QSize()); // a closed window has no drawing
}
