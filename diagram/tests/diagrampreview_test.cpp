#include "diagram/diagrampreview.h"

#include "diagram/frmdiag.h"
#include "diagram/render/axes.h"
#include "diagram/render/renderer.h"
#include "platform/core/keystate.h"
#include "printpreview/printjob.h"
#include "services/settings.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "tests/support/qstringprinter.h"

#include <gtest/gtest.h>

TEST(DiagramPreview, ArgumentAndDrawingSizeComeFromTheWindow)
{
    auto* window = new frmDiag(2);
    window->resize(500, 400);
    window->centralWidget()->resize(480, 300);
    EXPECT_EQ(printPreviewArgs(*window, false),
              u"s"_qs + ComBas::fieldSep + u"2"_qs + ComBas::fieldSep);
    window->model().diagTitle = u"Wellen"_qs;
    EXPECT_EQ(printPreviewArgs(*window, false),
              u"s"_qs + ComBas::fieldSep + u"2"_qs + ComBas::fieldSep + u"Wellen"_qs);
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

namespace {

class DiagramPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        window = new frmDiag(0);
        window->resize(500, 400);
        CurveRequest c;
        const double x[] = {0, 1, 2, 3}, y[] = {0, 1, 4, 9};
        c.x = x;
        c.y = y;
        c.lastIndex = 3;
        window->model().addNewPlot(c, u"-"_qs);
        window->model().diagTitle = u"Squares"_qs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }
    void TearDown() override
    {
        printpreview::setPrintDialog(nullptr);
        delete window;
    }

    TestProgramFolder home;
    QString pdf = home.filePath(u"diagram.pdf"_qs);
    frmDiag* window = nullptr;
    QPrinter printer{QPrinter::HighResolution};
    modal::ScopedHook noQuestions{[this](const modal::Question& q) {
        asked.append(q.kind);
        return std::optional<int>(0);
    }};
    QStringList asked;
};

TEST_F(DiagramPrinting, ThePageComesOutInTheOrientationChosenInTheDialog)
{
    ComBas::writeSetting(3, u" l "_qs); // upright preset
    QPageLayout::Orientation preset = QPageLayout::Landscape;
    printpreview::setPrintDialog([&preset](QPrinter& p) {
        preset = p.pageLayout().orientation();
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    DiagramPreview source(*window);
    PreviewLayout layout;
    layout.printMargins[0] = {300, 300, 300, 300};
    source.printDiagram(printer, 8, layout);
    EXPECT_EQ(preset, QPageLayout::Portrait);
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 841") || bytes.contains("/MediaBox [0 0 842"))
        << "landscape A4";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();
    EXPECT_EQ(window->model().userMargins, PixelRect{}); // the window keeps its own
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); // kept for a look
    if (!dir.isEmpty())
        QFile::copy(pdf, QDir(dir).filePath(u"diagram-print.pdf"_qs));
}

TEST_F(DiagramPrinting, CancelPrintsNothingAndSaysNothing)
{
    printpreview::setPrintDialog([](QPrinter&) { return false; });
    DiagramPreview source(*window);
    PreviewLayout layout;
    source.printDiagram(printer, 8, layout);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(asked.isEmpty());
}

TEST(DiagramText, PrinterTextIsSizedByThePrintersResolution)
{
    QImage screen(10, 10, QImage::Format_RGB32); // 96 dpi
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(1200);
    const struct {
        const QPaintDevice& device;
        double scale, points;
        int pixels;
    } cases[] = {{screen, 1, 9, 12}, {screen, 2, 18, 24}, {printer, 1, 9, 150},
                 {printer, 20, 11, 183}}; // a printer font above 12 points becomes 11
    for (const auto& c : cases) {
        const double points = diagramdraw::surfaceFontPoints(c.scale, c.device);
        EXPECT_EQ(points, c.points) << c.scale;
        EXPECT_EQ(modPlot::fontPixels(points, c.device), c.pixels) << c.scale;
    }
}

} // namespace
