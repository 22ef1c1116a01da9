#include "diagram/diagrampreview.h"

#include "diagram/diagramcanvas.h"

#include "diagram/frmdiag.h"
#include "diagram/model/colortable.h"
#include "diagram/render/axes.h"
#include "diagram/render/renderer.h"
#include "platform/core/keystate.h"
#include "printpreview/frmprintv.h"
#include "printpreview/printjob.h"
#include "services/settings.h"
#include "services/texts.h"
#include "tests/support/poppler.h"
#include "tests/support/testprogramfolder.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include "tests/support/qstringprinter.h"

#include <gtest/gtest.h>

#include <functional>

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
        // The program's one colour table as at a start: a colour map of an earlier test fits it
        // to its values.
        modPlot::colorTables().table = modPlot::colorTables().chosen =
            modPlot::standardColorTable();
        modPlot::colorTables().rangeAuto = true;
        window = new frmDiag(0);
        window->resize(500, 400);
        CurveRequest c;
        const double x[] = {0, 1, 2, 3}, y[] = {0, 1, 4, 9};
        c.x = x;
        c.y = y;
        c.lastIndex = 3;
        c.lineColor = 255; // red
        c.lineWidth = 3;
        c.title = u"Quadrate"_qs;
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

// Printing from the preview into a PDF file: the page shows the title, the legend and the axis
// labels at an ordinary size, and the curve inside the plot area, upright and across.
TEST_F(DiagramPrinting, ThePrintedPageShowsTheAxesAndTheCurve)
{
    window->centralWidget()->resize(480, 320);
    window->model().squareView = false;
    frmPrintV::setPrinterSetup([this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    for (const QString& orientation : {QString(), u"L"_qs}) {
        SCOPED_TRACE(orientation.toStdString());
        QFile::remove(pdf);
        ComBas::writeSetting(3, orientation);
        bool clicked = false;
        QTimer::singleShot(0, [&clicked] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<frmPrintV*>(top); preview && preview->isVisible()) {
                    QTest::mouseClick(preview->cmd(2), Qt::LeftButton);
                    clicked = true;
                }
        });
        window->mnuFileI_Click(1);
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(QFile::exists(pdf));

        const QString text = pdfText(pdf);
        for (const char* word : {"Squares", "Quadrate", "0", "2", "4", "6", "8"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word << "\n"
                                                                  << text.toStdString();
        // Every word of the page is a line of ordinary text, not a page-high legend.
        const QString boxes = popplerOutput(u"pdftotext"_qs, {u"-bbox"_qs, pdf, u"-"_qs});
        const QRegularExpression word(
            QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re"));
        int words = 0;
        for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
            ++words;
            EXPECT_LT(m.captured(4).toDouble() - m.captured(2).toDouble(), 40)
                << m.captured(0).toStdString();
        }
        EXPECT_GE(words, 8);

        const QImage page = pdfPage(pdf, 30);
        ASSERT_FALSE(page.isNull());
        QRect red;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    red |= QRect(x, y, 1, 1);
            }
        // The curve rises from the lower left to the upper right across most of the page.
        EXPECT_GT(red.width(), page.width() / 2);
        EXPECT_GT(red.height(), page.height() / 3);
        const QRect inner = page.rect().adjusted(2, 2, -2, -2);
        EXPECT_TRUE(inner.contains(red)) << red.x() << "," << red.y() << " " << red.width()
                                         << "x" << red.height();
        const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            page.save(QDir(dir).filePath(u"diagram-print-%1.png"_qs.arg(
                orientation.isEmpty() ? u"portrait"_qs : u"landscape"_qs)));
    }
    frmPrintV::setPrinterSetup(nullptr);
}

// The preview window that is open, active, as a click on it makes it.
frmPrintV* openPreview()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<frmPrintV*>(top); preview && preview->isVisible()) {
            preview->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->isActiveWindow(); }))
                << "the preview never became active";
            return preview;
        }
    return nullptr;
}

// Clicks into the preview's title box and types the title over the one there; false when the
// box does not get the keys.
bool typeTitle(frmPrintV& preview, const QString& title)
{
    QTest::mouseClick(preview.txtT(), Qt::LeftButton);
    QWidget* focus = QApplication::focusWidget();
    if (focus != preview.txtT())
        return false;
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, title);
    return true;
}

// A title typed into the preview's title box heads the printed page; the window keeps its own.
TEST_F(DiagramPrinting, TheTitleTypedInThePreviewHeadsThePrintedPage)
{
    window->centralWidget()->resize(480, 320);
    frmPrintV::setPrinterSetup([this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    bool typed = false;
    QTimer::singleShot(0, [&typed] {
        if (frmPrintV* preview = openPreview()) {
            typed = typeTitle(*preview, u"Parabeln"_qs);
            QTest::mouseClick(preview->cmd(typed ? 2 : 0), Qt::LeftButton);
        }
    });
    window->mnuFileI_Click(1);
    frmPrintV::setPrinterSetup(nullptr);
    ASSERT_TRUE(typed) << "the title box did not take the keys";
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"Parabeln"_qs)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Squares"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Quadrate"_qs)) << text.toStdString();
    EXPECT_EQ(window->model().diagTitle, u"Squares"_qs);
}

// A title typed into the preview and applied lays the page out as the same title given to the
// window does: the curve legend moves down with the plot area, given or taken away.
TEST_F(DiagramPrinting, ATitleTypedInThePreviewMovesTheLegendWithThePlotArea)
{
    window->centralWidget()->resize(480, 320);
    window->model().curveLegendAtDefault = true; // as a window loads without a dragged legend
    const auto pageOf = [this](const QString& typedTitle) {
        QImage page;
        QTimer::singleShot(0, [&page, typedTitle] {
            if (frmPrintV* preview = openPreview()) {
                if (typedTitle.isNull() || typeTitle(*preview, typedTitle)) {
                    if (!typedTitle.isNull())
                        QTest::mouseClick(preview->cmd(1), Qt::LeftButton);
                    page = preview->page();
                }
                QTest::mouseClick(preview->cmd(0), Qt::LeftButton);
            }
        });
        window->mnuFileI_Click(0);
        return page;
    };
    for (const QString& title : {u"Parabeln"_qs, u"   "_qs}) {
        SCOPED_TRACE(title.toStdString());
        window->model().diagTitle = u"Squares"_qs;
        const QImage typed = pageOf(title);
        window->model().diagTitle = title.trimmed();
        const QImage given = pageOf(QString());
        ASSERT_FALSE(typed.isNull()) << "the title box did not take the keys";
        ASSERT_FALSE(given.isNull());
        EXPECT_TRUE(typed == given);
    }
}

// The share of places where two pages, brought to one size, differ visibly, and the box of the
// coloured ink of each (curves and maps; black and grey are frame, axes and text), in parts of
// the page.
struct PageComparison {
    double differing = 0;
    QRectF colouredA, colouredB;
};

PageComparison comparePages(const QImage& a, const QImage& b)
{
    const QSize size(240, qRound(240.0 * a.height() / a.width()));
    const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    PageComparison c;
    QRect boxA, boxB;
    int differing = 0;
    const auto coloured = [](QColor p) {
        return std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()}) >
               120;
    };
    for (int j = 0; j < size.height(); ++j)
        for (int i = 0; i < size.width(); ++i) {
            const QColor p = x.pixelColor(i, j), q = y.pixelColor(i, j);
            if (std::abs(qGray(p.rgb()) - qGray(q.rgb())) > 64)
                ++differing;
            if (coloured(p))
                boxA |= QRect(i, j, 1, 1);
            if (coloured(q))
                boxB |= QRect(i, j, 1, 1);
        }
    const auto share = [&size](const QRect& r) {
        return QRectF(double(r.x()) / size.width(), double(r.y()) / size.height(),
                      double(r.width()) / size.width(), double(r.height()) / size.height());
    };
    c.differing = double(differing) / (size.width() * size.height());
    c.colouredA = share(boxA);
    c.colouredB = share(boxB);
    return c;
}

// What is printed is what the preview shows: a zoomed curve, whose points run far beyond the
// frame, and a colour map with its legend come out on paper as on the preview's page, the curve
// inside its frame and nothing in the paper's margins.
TEST_F(DiagramPrinting, ThePrintedPageIsThePreviewsPage)
{
    window->centralWidget()->resize(480, 320);
    frmPrintV::setPrinterSetup([this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    // Margins of the page in the preview (bottom, left, right, top), as a user leaves them.
    for (int field = 5; field <= 8; ++field)
        ComBas::writeSetting(40, ComBas::recField(field, ComBas::readSetting(40), false, true,
                                                  u"25"_qs));
    frmDiag colourMap(1);
    colourMap.resize(500, 400);
    colourMap.centralWidget()->resize(480, 320);
    {
        std::vector<double> grid;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
                grid.push_back(std::sin(i / 3.0) * std::cos(j / 3.0));
        CurveRequest c;
        c.x = grid;
        c.lastIndex = c.lineColor = 20;
        c.plotType = CurveType::ColorMap;
        c.yRange = c.gridYRange = u"0:0.5:10"_qs;
        c.gridX = c.gridY = {0, 0.5, 10};
        colourMap.model().addNewPlot(c, u"-"_qs);
        colourMap.model().setLegendOptions(true, u"right"_qs);
    }
    window->model().squareView = false;
    window->model().xRangeText = u"1:2"_qs; // zoomed in: the curve runs on past both sides
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    for (frmDiag* shown : {window, &colourMap}) {
        SCOPED_TRACE(shown->index());
        QFile::remove(pdf);
        QImage preview;
        QTimer::singleShot(0, [&preview] {
            if (frmPrintV* open = openPreview()) {
                preview = open->page().copy();
                QTest::mouseClick(open->cmd(2), Qt::LeftButton);
            }
        });
        shown->mnuFileI_Click(1);
        ASSERT_FALSE(preview.isNull());
        ASSERT_TRUE(QFile::exists(pdf));
        const QImage paper = pdfPage(pdf, 60);
        ASSERT_FALSE(paper.isNull());
        const PageComparison c = comparePages(preview, paper);
        EXPECT_LT(c.differing, 0.05); // the edges of lines and letters
        ASSERT_FALSE(c.colouredA.isEmpty());
        for (const auto& [a, b] : {std::pair{c.colouredA.left(), c.colouredB.left()},
                                   {c.colouredA.top(), c.colouredB.top()},
                                   {c.colouredA.right(), c.colouredB.right()},
                                   {c.colouredA.bottom(), c.colouredB.bottom()}})
            EXPECT_NEAR(a, b, 0.012);
        if (!dir.isEmpty()) {
            preview.save(QDir(dir).filePath(u"print-preview-%1.png"_qs.arg(shown->index())));
            paper.save(QDir(dir).filePath(u"print-page-%1.png"_qs.arg(shown->index())));
        }
    }
    frmPrintV::setPrinterSetup(nullptr);
}

// The plot's frame on a page and the curve legend's box inside it: the frame holds the longest
// dark lines of the page, the legend's box the dark lines inside the frame that are longer than
// a tick. Dark is a grey that is not a colour (the curve is red). Null rectangles when not found.
struct FramedLegend {
    QRect frame, legend;
};

FramedLegend findFramedLegend(const QImage& page)
{
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    const auto dark = [&img](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        const int hi = std::max({c.red(), c.green(), c.blue()});
        const int lo = std::min({c.red(), c.green(), c.blue()});
        return hi < 170 && hi - lo < 50;
    };
    // The longest dark run of each row between two columns: start and length.
    const auto longestRun = [&](int y, int from, int to) {
        std::pair<int, int> best{0, 0};
        for (int x = from, start = -1; x <= to; ++x) {
            const bool d = x < to && dark(x, y);
            if (d && start < 0)
                start = x;
            if (!d && start >= 0) {
                if (x - start > best.second)
                    best = {start, x - start};
                start = -1;
            }
        }
        return best;
    };
    FramedLegend found;
    std::vector<std::pair<int, int>> rows(size_t(img.height()));
    int longest = 0;
    for (int y = 0; y < img.height(); ++y) {
        rows[size_t(y)] = longestRun(y, 0, img.width());
        longest = std::max(longest, rows[size_t(y)].second);
    }
    for (int y = 0; y < img.height(); ++y)
        if (rows[size_t(y)].second >= longest * 9 / 10)
            found.frame |= QRect(rows[size_t(y)].first, y, rows[size_t(y)].second, 1);
    if (found.frame.height() < 10)
        return found;
    const QRect inside = found.frame.adjusted(3, 3, -3, -3);
    const int atLeast = std::max(12, inside.width() / 25);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto [start, length] = longestRun(y, inside.left(), inside.right() + 1);
        if (length >= atLeast)
            found.legend |= QRect(start, y, length, 1);
    }
    return found;
}

// Where a legend stands in the plot's frame: 0 flush with its left (top) edge, 1 with its right
// (bottom) edge.
QPointF shareInFrame(const FramedLegend& f)
{
    return {double(f.legend.left() - f.frame.left()) / (f.frame.width() - f.legend.width()),
            double(f.legend.top() - f.frame.top()) / (f.frame.height() - f.legend.height())};
}

// A curve legend dragged into the plot area, with the colour legend beside the plot, is printed
// where the preview shows it, inside the plot's frame, on a wide and on an upright page: not
// scaled twice when the colour legend widens the margin, and not left at its window-pixel place
// on a page of another shape.
TEST_F(DiagramPrinting, ADraggedLegendIsPrintedWhereThePreviewShowsIt)
{
    window->centralWidget()->resize(480, 320);
    DiagramModel& model = window->model();
    model.squareView = false;
    model.setLegendOptions(true, u"east"_qs); // the colour legend
    frmPrintV::setPrinterSetup([this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    window->show();
    window->model().redraw();
    // Dragged with the mouse from its corner to the right half of the plot, low down.
    auto* canvas = window->centralWidget();
    const PixelRect before = model.legendBox;
    const QPoint grip(before.left + 3, before.top + 2);
    const PixelRect& a = model.plotArea;
    const QPoint to(a.left + (canvas->width() - a.left - a.right) * 6 / 10,
                    a.top + (canvas->height() - a.top - a.bottom) * 6 / 10);
    const auto move = [canvas](QPoint p) {
        QMouseEvent event(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    move(grip);
    QTest::mousePress(canvas, Qt::LeftButton, {}, grip);
    move(to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    ASSERT_EQ(model.curveLegendOpts.value(0), u"manual"_qs);
    ASSERT_EQ(model.legendBox.left, before.left + to.x() - grip.x());
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");

    for (const QString& orientation : {QString(), u"L"_qs}) {
        SCOPED_TRACE(orientation.toStdString());
        QFile::remove(pdf);
        ComBas::writeSetting(3, orientation);
        QImage preview;
        QTimer::singleShot(0, [&preview] {
            if (frmPrintV* open = openPreview()) {
                preview = open->page().copy();
                QTest::mouseClick(open->cmd(2), Qt::LeftButton);
            }
        });
        window->mnuFileI_Click(1);
        ASSERT_FALSE(preview.isNull());
        ASSERT_TRUE(QFile::exists(pdf));
        const int dpi = 100;
        const QImage paper = pdfPage(pdf, dpi);
        ASSERT_FALSE(paper.isNull());
        const bool upright = paper.height() > paper.width();
        SCOPED_TRACE(upright ? "upright page" : "wide page");
        const FramedLegend shown = findFramedLegend(preview);
        const FramedLegend printed = findFramedLegend(paper);
        ASSERT_FALSE(shown.legend.isNull());
        ASSERT_FALSE(printed.legend.isNull());
        EXPECT_TRUE(shown.frame.contains(shown.legend));
        EXPECT_TRUE(printed.frame.contains(printed.legend))
            << printed.legend.x() << "," << printed.legend.y() << " " << printed.legend.width()
            << "x" << printed.legend.height() << " in " << printed.frame.x() << ","
            << printed.frame.y() << " " << printed.frame.width() << "x"
            << printed.frame.height();
        const QPointF a = shareInFrame(shown), b = shareInFrame(printed);
        EXPECT_NEAR(a.x(), b.x(), 0.04);
        EXPECT_NEAR(a.y(), b.y(), 0.04);
        // The legend as dragged: right of the middle, low down.
        EXPECT_GT(b.x(), 0.4);
        EXPECT_GT(b.y(), 0.4);

        // The title of the legend's curve is printed inside the legend's box. A drawing that
        // widens its margin for the colour legend starts again over a white page, and the text
        // of the first start stays in the file beneath it: one of the words is the one shown.
        const QString boxes = popplerOutput(u"pdftotext"_qs, {u"-bbox"_qs, pdf, u"-"_qs});
        const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Quadrate<)re"));
        const double px = dpi / 72.0; // points to pixels of the rendered page
        QStringList centres;
        bool inside = false;
        for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
            const QPointF centre((m.captured(1).toDouble() + m.captured(3).toDouble()) / 2 * px,
                                 (m.captured(2).toDouble() + m.captured(4).toDouble()) / 2 * px);
            centres << u"%1,%2"_qs.arg(centre.x()).arg(centre.y());
            inside = inside || QRectF(printed.legend).contains(centre);
        }
        ASSERT_FALSE(centres.isEmpty()) << boxes.toStdString();
        EXPECT_TRUE(inside) << centres.join(u' ').toStdString();
        if (!dir.isEmpty()) {
            const QString name = upright ? u"upright"_qs : u"wide"_qs;
            preview.save(QDir(dir).filePath(u"legend-preview-%1.png"_qs.arg(name)));
            paper.save(QDir(dir).filePath(u"legend-page-%1.png"_qs.arg(name)));
        }
    }
    frmPrintV::setPrinterSetup(nullptr);
}

// Where the pixels of a picture lie that pass a test.
QRect extent(const QImage& picture, bool (*passes)(const QColor&))
{
    QRect found;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (passes(picture.pixelColor(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

// The top of the Standard colour table, and a dark red that none of its blends has.
bool magenta(const QColor& c)
{
    return c.red() > 200 && c.blue() > 200 && c.green() < 60;
}
bool darkRed(const QColor& c)
{
    return c.red() > 90 && c.red() < 170 && c.green() < 40 && c.blue() < 40;
}

// A diagram with a colour legend that needs a wider right margin: the printed page, and the
// picture the preview saves, hold one drawing, made with the margin the legend needs. Before,
// the first drawing stayed in the file under a white rectangle and its words came out twice.
TEST_F(DiagramPrinting, AColourLegendPageHoldsOneDrawing)
{
    DiagramModel& model = window->model();
    CurveRequest c;
    const double x[] = {100, 150, 200, 300}, y[] = {3000, 1000, 9000, 6000};
    c.x = x;
    c.y = y;
    c.lastIndex = 3;
    c.lineColor = 0x000080;
    c.lineWidth = 3;
    c.title = u"Wurzeln"_qs;
    model.addNewPlot(c, u"-"_qs);
    // Hidden, and the other far from the colour legend's numbers (0 to 58): every number of
    // the page is drawn once.
    model.plots[0].visible = false;
    // The legend explains a colour map (of 0 to 58, hidden here: it draws nothing).
    const double grid[] = {0, 20, 40, 58};
    CurveRequest map;
    map.plotType = CurveType::ColorMap;
    map.x = grid;
    map.lastIndex = 1;
    map.lineColor = 1;
    map.gridX = {0, 1, 1};
    map.gridY = {0, 1, 1};
    map.yRange = u"0:1"_qs;
    map.gridYRange = u"0:1"_qs;
    const int n = model.addNewPlot(map, u"-"_qs);
    model.plots[size_t(n - 1)].visible = false;
    model.yRangeText = u"m~"_qs;
    model.squareView = false;
    model.setLegendOptions(true, u""_qs);
    ASSERT_TRUE(model.showColorLegend);
    const PixelRect margins = model.userMargins;
    printpreview::setPrintDialog([](QPrinter&) { return true; });
    DiagramPreview source(*window);
    PreviewLayout layout;
    layout.printMargins[0] = {300, 300, 300, 300};
    source.printDiagram(printer, 8, layout);
    ASSERT_TRUE(QFile::exists(pdf));

    const QString boxes = popplerOutput(u"pdftotext"_qs, {u"-bbox"_qs, pdf, u"-"_qs});
    const QRegularExpression word(QStringLiteral(R"re(<word [^>]*>([^<]*)</word>)re"));
    QMap<QString, int> counts;
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes))
        ++counts[m.captured(1)];
    // Title, curve title, the colour legend's labels and the axes' numbers: each once.
    for (const char* expected : {"Squares", "Wurzeln", "0", "10", "20", "30", "40", "50"})
        EXPECT_EQ(counts.value(QString::fromLatin1(expected)), 1) << expected;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << "\n" << boxes.toStdString();
    EXPECT_GE(counts.size(), 12);
    EXPECT_EQ(model.userMargins, margins); // the window keeps its own

    // The page and the saved picture: the colour bar right of the curve, beside the plot area.
    const QImage page = pdfPage(pdf, 40);
    QImage picture(600, 450, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        PreviewLayout pictureLayout;
        source.drawPreview(painter, picture.size(), 1, pictureLayout);
    }
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));
    for (const QImage& drawn : {page, picture}) {
        ASSERT_FALSE(drawn.isNull());
        const QRect bar = extent(drawn, magenta), curve = extent(drawn, darkRed);
        ASSERT_FALSE(bar.isEmpty() || curve.isEmpty());
        EXPECT_GT(bar.left(), drawn.width() * 3 / 4);
        EXPECT_LT(curve.right(), bar.left()) << curve.right() << " " << bar.left();
    }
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

// Save with "Copy to clipboard" ticked writes no file and asks nothing: the diagram's status bar
// says where the picture went, through the repaints that follow, until the user's next key or
// click in the window brings the range text back. Each action that ends the note is one case.
TEST_F(DiagramPrinting, TheClipboardNoteStaysReadableUntilTheNextAction)
{
    window->show();
    auto* hint = window->findChild<QLabel*>(u"hint"_qs);
    ASSERT_NE(hint, nullptr);
    const QString copied = ComBas::resText(3603);
    const std::function<void()> actions[] = {
        [this] { QTest::keyClick(window->canvas(), Qt::Key_Shift); },
        [this] { QTest::mouseClick(window->canvas(), Qt::LeftButton, {}, QPoint(5, 5)); },
        [this] { QTest::mouseClick(window->menuBar(), Qt::LeftButton, {}, QPoint(-1, -1)); },
    };
    for (const auto& action : actions) {
        bool saved = false;
        QTimer::singleShot(0, [&saved] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<frmPrintV*>(top);
                    preview && preview->isVisible()) {
                    preview->chkProp(2)->setChecked(true);
                    QTest::mouseClick(preview->cmd(2), Qt::LeftButton);
                    saved = true;
                }
        });
        window->mnuFileI_Click(0);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString(); // no file dialog
        EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
        // The repaints after the preview and a resize keep the note.
        window->resize(520, 410);
        window->canvas()->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(hint->text(), copied);
        action();
        QCoreApplication::processEvents();
        EXPECT_TRUE(hint->text().startsWith(u"Diag.: x="_qs)) << hint->text().toStdString();
        window->resize(500, 400);
    }
    QMenu* open = QApplication::activePopupWidget() ? qobject_cast<QMenu*>(
                                                          QApplication::activePopupWidget())
                                                    : nullptr;
    if (open)
        open->hide();
}

// The surface font keeps its share of the drawing on every device: scale counts the device's
// pixels per screen pixel, whatever kind of device it is.
TEST(DiagramText, SurfaceTextIsSizedByTheDevicesResolution)
{
    QImage screen(10, 10, QImage::Format_RGB32); // 96 dpi
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(1200);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(1200);
    const struct {
        const QPaintDevice& device;
        double scale, points;
        int pixels;
    } cases[] = {{screen, 1, 9, 12},     {screen, 2, 18, 24},  {printer, 1, 0.72, 12},
                 {printer, 20, 14.4, 240}, {pdf, 20, 14.4, 240}, {pdf, 12.5, 9, 150}};
    for (const auto& c : cases) {
        const double points = diagramdraw::surfaceFontPoints(c.scale, c.device);
        EXPECT_NEAR(points, c.points, 1e-9) << c.scale;
        EXPECT_EQ(modPlot::fontPixels(points, c.device), c.pixels) << c.scale;
    }
}

} // namespace
