/*
 * Drives the preview window through its two modes, print ("p") and picture ("s"), against a fake
 * diagram that records what it was asked to draw or print. The fixture gives every test its own
 * program folder, answers dialogs through a hook and sends printing into a PDF there. Settings are
 * the shared state: entry 3 holds the orientation, entry 21 the picture's file name and entry 40
 * the window's fields. Tests therefore write settings before they open a window, and read them
 * after Apply or closing.
 */
#include "printpreview/frmprintv.h"

#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "printpreview/frame3d.h"
#include "printpreview/pagemodel.h"
#include "printpreview/pictureoutput.h"
#include "printpreview/printjob.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/support/qstringprinter.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

// A diagram of 600 x 400 pixels that fills its area blue and keeps what it was asked.
class FakeDiagram : public PreviewSource {
public:
    QSize size{600, 400};
    PixelRect legend; // reported as the legend box of every drawing
    int draws = 0;
    double lastScale = 0;
    QImage lastPicture;
    QSize printerPage;
    PixelRect printMargins;
    double printScale = 0;
    QStringList reports; // what Save said in the diagram's status bar

    QSize diagramSize() const override { return size; }
    void reportDone(const QString& text) override { reports << text; }
    void drawPreview(QPainter& page, QSize pageSize, double scale, PreviewLayout& l) override
    {
        const PixelRect m = l.printMargins[0];
        page.fillRect(m.left, m.top, pageSize.width() - m.left - m.right,
                      pageSize.height() - m.top - m.bottom, QColor(0, 0, 160));
        // A legend of all zeros counts as unknown and leaves the layout's box alone, so a test can
        // place its own there.
        if (!(legend == PixelRect{}))
            l.printMargins[1] = legend;
        l.previewScale = lastScale = scale;
        ++draws;
        // The cast relies on the preview painting into a QImage. The copy keeps the pixels as they
        // were at this drawing, whatever is painted into the image later.
        lastPicture = static_cast<QImage*>(page.device())->copy();
    }
    void printDiagram(QPrinter& printer, double scale, PreviewLayout& l) override
    {
        // The page is measured before printpreview::printDiagram() presets the orientation, so a
        // wide page is seen here only when the caller has already turned the printer.
        printerPage = QSize(printer.width(), printer.height());
        printMargins = l.printMargins[0];
        printScale = scale;
        printpreview::printDiagram(printer, [&](QPainter& p) {
            p.fillRect(printMargins.left, printMargins.top, 100, 100, Qt::blue);
        });
    }
};

class PrintPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ComBas::langOffset = 0;
        rt::setLocale(QLocale::c());
        ComBas::setSysDecimal(u'.');
        ComBas::appWindows().reset();
        // With effects off and the opacity setter doing nothing, showing and closing need no
        // fading.
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        // Every question is noted by kind and gets the current answer: 0 accepts a save or printer
        // dialog, 1 cancels it.
        hook = std::make_unique<modal::ScopedHook>([this](const modal::Question& q) {
            asked.append(q.kind);
            return std::optional<int>(answer);
        });
        frmPrintV::setPrinterSetup([this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(home.filePath(u"print.pdf"_qs));
        });
    }
    // The installed setup captures this fixture, so it has to go before the fixture does.
    void TearDown() override { frmPrintV::setPrinterSetup(nullptr); }

    // Entry 40 is one text with many fields: the whole text is read, one field replaced and the
    // result written back, which keeps the others.
    void setEntry40(int field, const QString& value)
    {
        ComBas::writeSetting(40, ComBas::recField(field, ComBas::readSetting(40), false, true,
                                                   value));
    }
    QString entry40(int field) { return ComBas::recField(field, ComBas::readSetting(40)); }

    // A loaded window in print ("p") or picture ("s") mode for the fake diagram in slot 0.
    std::unique_ptr<frmPrintV> open(const QString& mode, bool show = true)
    {
        // The start text joins the mode, the diagram's slot and the title. Slot 0 is the only one
        // that yields a diagram.
        auto window = std::make_unique<frmPrintV>();
        window->load(mode + ComBas::fieldSep + u"0"_qs + ComBas::fieldSep + u"Titel"_qs,
                     [this](int index) -> PreviewSource* { return index == 0 ? &diagram : nullptr; });
        if (show)
            window->show();
        return window;
    }
    QStringList temporaryFiles() const
    {
        return QDir(home.filePath(u"Temporary"_qs)).entryList(QDir::Files);
    }

    TestProgramFolder home;
    FakeDiagram diagram;
    std::unique_ptr<modal::ScopedHook> hook;
    QStringList asked;
    int answer = 0;
};

QSize inner(frmPrintV& w)
{
    // The area without the border: margins and the page picture are measured in these pixels, not
    // in the widget's outer size.
    return w.picD()->contentsRect().size();
}

} // namespace

TEST_F(PrintPreview, CaptionsFollowTheMode)
{
    // The mode letter is accepted in either case.
    const auto print = open(u"P"_qs, false);
    EXPECT_TRUE(print->printMode());
    EXPECT_EQ(print->windowTitle(), u"Druckvorschau"_qs);
    EXPECT_EQ(print->cmd(2)->text(), u"Drucken"_qs);
    EXPECT_EQ(print->txtT()->text(), u"Titel"_qs);
    const auto picture = open(u"s"_qs, false);
    EXPECT_FALSE(picture->printMode());
    EXPECT_EQ(picture->windowTitle(), u"Diagrammbild speichern"_qs);
    EXPECT_EQ(picture->cmd(2)->text(), u"Speichern"_qs);
    EXPECT_EQ(picture->txtS(0)->text(), u"600"_qs); // the diagram's size, not the page's
    EXPECT_EQ(picture->txtS(1)->text(), u"400"_qs);
    // Apply stays disabled as long as nothing was changed.
    EXPECT_FALSE(picture->cmd(1)->isEnabled());
}

TEST_F(PrintPreview, LoadFitsTheMarginsFromOrientationAndKeepAspect)
{
    struct Case {
        QString entry3, field4;
        bool upright;
        double bottomShare; // of the page height; 0 for all margins 0
    };
    // The diagram's height is 400/600 = 0.667 of its width. On the upright page, 1.414 times as
    // high as wide, it takes 0.667/1.414 = 0.47 of the height and leaves 0.53 at the bottom. On
    // the wide page, 0.707, it takes 0.943 and leaves 0.057. "N" in field 4 turns the fit off.
    const Case cases[] = {
        {u"L"_qs, QString(), true, 0.53},
        {u" l "_qs, QString(), true, 0.53},
        {QString(), QString(), false, 0.057},
        {u"L"_qs, u"N"_qs, true, 0},
    };
    for (const Case& c : cases) {
        ComBas::writeSetting(3, c.entry3);
        setEntry40(4, c.field4);
        const auto w = open(u"p"_qs, false);
        const PixelRect m = w->previewLayout().printMargins[0];
        EXPECT_EQ(w->orientationButton(2)->isChecked(), c.upright);
        if (c.bottomShare > 0) { // laid out while hidden by the fit
            EXPECT_EQ(inner(*w).height() > inner(*w).width(), c.upright);
        }
        // The fit puts the whole rest into the bottom margin, since the diagram is flatter than
        // both papers.
        EXPECT_EQ(m.left + m.top + m.right, 0);
        EXPECT_NEAR(double(m.bottom) / inner(*w).height(), c.bottomShare, 0.005)
            << c.entry3.toStdString() << c.field4.toStdString();
    }
    // Stored margins win over the fit.
    for (int field = 5; field <= 8; ++field)
        setEntry40(field, QString::number(field));
    const auto w = open(u"p"_qs, false);
    // The values are left, top, right, bottom, while the fields run bottom, left, right, top:
    // field 5 is the bottom margin and field 8 the top one. Writing each field's own number into
    // it makes a mix-up visible.
    EXPECT_EQ(w->previewLayout().printMargins[0], (PixelRect{6, 8, 7, 5}));
}

TEST_F(PrintPreview, ShownPageHasThePapersProportionAndTheDiagramDrawn)
{
    ComBas::writeSetting(3, QString());
    const auto w = open(u"p"_qs);
    const QSize page = inner(*w);
    EXPECT_NEAR(double(w->picD()->height()) / w->picD()->width(), 21 / 29.7, 0.01);
    EXPECT_GT(diagram.draws, 0);
    EXPECT_EQ(w->page().size(), page);
    // The top margin is 0, so row 5 is already diagram; near the lower edge the bottom margin of
    // the fit shows white paper.
    EXPECT_EQ(w->page().pixelColor(page.width() / 2, 5), QColor(0, 0, 160));
    EXPECT_EQ(w->page().pixelColor(page.width() / 2, page.height() - 2), QColor(Qt::white));
    w->resize(100, 100); // never below the minimum
    // The minimum leaves room for four buttons in a row with gaps of 5 pixels.
    EXPECT_GE(w->width(), (w->cmd(0)->width() + 5) * 4 + 5);
    // Picture mode never fits margins when it loads.
    EXPECT_EQ(open(u"s"_qs, false)->previewLayout().printMargins[0], PixelRect{});
    // Screenshots are saved only when this environment variable names a folder.
    if (const QByteArray dir = qgetenv("ZV_SHOT_DIR"); !dir.isEmpty()) {
        w->grab().save(QString::fromLocal8Bit(dir) + u"/printpreview-print.png"_qs);
        const auto picture = open(u"s"_qs);
        picture->grab().save(QString::fromLocal8Bit(dir) + u"/printpreview-picture.png"_qs);
    }
}

TEST_F(PrintPreview, ApplyLimitsTheSizeAndStoresThePageSettings)
{
    const auto w = open(u"s"_qs);
    // With the aspect released, neither box recalculates the other and both texts stand as typed.
    w->chkProp(0)->setChecked(false);
    w->txtS(0)->setText(u"6000"_qs);
    w->txtS(1)->setText(u"4000"_qs);
    w->previewLayout().printMargins[0] = {1, 2, 3, 4};
    w->command(1);
    // The width is cut from 6000 to 3000 and the height follows by the same half to 2000, which is
    // under its own limit of 2500.
    EXPECT_EQ(w->txtS(0)->text(), u"3000"_qs);
    EXPECT_EQ(w->txtS(1)->text(), u"2000"_qs);
    EXPECT_FALSE(w->cmd(1)->isEnabled());
    // Picture mode keeps its margins in fields 16 to 19, apart from the print margins in 5 to 8,
    // in the same order of bottom, left, right, top: 4, 1, 3, 2.
    EXPECT_EQ(entry40(16) + entry40(17) + entry40(18) + entry40(19), u"4132"_qs);
    // The released aspect is stored as "N".
    EXPECT_EQ(entry40(4), u"N"_qs);
    // A size without a height keeps the page and draws nothing.
    const QRect page = w->picD()->geometry();
    const int draws = diagram.draws;
    w->txtS(1)->setText(u"0"_qs);
    w->layoutPage();
    EXPECT_EQ(w->picD()->geometry(), page);
    EXPECT_EQ(diagram.draws, draws);
}

TEST_F(PrintPreview, SliderShowsThePercentAndEveryCloseStoresIt)
{
    const auto w = open(u"s"_qs);
    // The range 21 to 130 spans 109 steps, so position 100 is 79/109 = 72.5 percent, shown as 72.
    const std::pair<int, QString> labels[] = {{21, u" 0%"_qs}, {100, u" 72%"_qs}, {130, u" 100%"_qs}};
    for (const auto& [position, label] : labels) {
        w->hScroll1()->setValue(position);
        EXPECT_EQ(w->qualityLabel()->text(), label);
    }
    const std::function<void(frmPrintV&)> closers[] = {
        [](frmPrintV& v) { v.command(0); },
        [](frmPrintV& v) { v.close(); },
        [](frmPrintV& v) { v.command(2); }, // print ends by closing
    };
    // Each way of closing gets a new position, 31, 32 and 33, so a value left by the previous
    // window cannot pass for a stored one.
    int position = 30;
    for (const auto& closeIt : closers) {
        const auto v = open(u"p"_qs);
        v->hScroll1()->setValue(++position);
        closeIt(*v);
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(entry40(3), QString::number(position));
    }
    // The stored position comes back; one out of range leaves the start value.
    EXPECT_EQ(open(u"s"_qs, false)->hScroll1()->value(), position);
    // The two cases end differently: an out-of-range number gives 100, an empty field 130.
    setEntry40(3, u"500"_qs);
    EXPECT_EQ(open(u"s"_qs, false)->hScroll1()->value(), 100);
    setEntry40(3, QString());
    EXPECT_EQ(open(u"s"_qs, false)->hScroll1()->value(), 130);
}

TEST_F(PrintPreview, OrientationTurnsTheMarginsAndBack)
{
    ComBas::writeSetting(3, QString());
    const auto w = open(u"p"_qs);
    w->previewLayout().printMargins[0] = {10, 20, 30, 40};
    // Button 2 is the upright page and stores "L"; button 1 is the wide page and stores an empty
    // text.
    w->chooseOrientation(2);
    EXPECT_EQ(ComBas::readSetting(3), u"L"_qs);
    // Left and top change places, as do right and bottom. The margins are turned, not fitted anew,
    // so turning back restores them exactly.
    EXPECT_EQ(w->previewLayout().printMargins[0], (PixelRect{20, 10, 40, 30}));
    EXPECT_GT(inner(*w).height(), inner(*w).width());
    EXPECT_TRUE(w->cmd(1)->isEnabled());
    w->chooseOrientation(1);
    EXPECT_EQ(ComBas::readSetting(3), QString());
    EXPECT_EQ(w->previewLayout().printMargins[0], (PixelRect{10, 20, 30, 40}));
}

TEST_F(PrintPreview, GripDragStopsTheMarginAtThePageEdge)
{
    // Without the aspect fit, the margins set by hand remain as they are when the page is laid
    // out.
    setEntry40(4, u"N"_qs);
    const auto w = open(u"p"_qs);
    w->previewLayout().printMargins[0] = {40, 30, 20, 10};
    w->layoutPage();
    // Grip 2 is the middle of the left edge and may change only the left margin. The drag of -302
    // pixels would take it from 40 to -262; it stops at 0.
    QWidget* grip = w->fraArea()->grip(2);
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(grip, QPoint(-300, 2));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(-300, 2));
    EXPECT_EQ(w->previewLayout().printMargins[0], (PixelRect{0, 30, 20, 10}));
    EXPECT_TRUE(w->cmd(1)->isEnabled());
    // The frame surrounds the area again: its line runs one grip size outside it.
    const QRect frame = w->fraArea()->geometry();
    EXPECT_EQ(frame.left(), w->picD()->x() - w->fraArea()->edgeSize());
}

// The top-left grip dragged past the bottom-right one leaves a frame of usable size with its
// grips apart; stored and opened again, or written damaged into the settings, the area stays
// usable and the diagram is drawn into it.
TEST_F(PrintPreview, NoDragOrSettingGivesAFrameBelowAUsableSize)
{
    setEntry40(4, u"N"_qs);
    // The minimum depends on the page: a side of 300 pixels must keep 40, one of 500 keeps a
    // tenth, 50. The lambda checks the margins, the frame on screen and the drawing, since margins
    // alone would not show a collapsed frame.
    const auto usable = [this](frmPrintV& w) {
        const QSize page = inner(w);
        const PixelRect m = w.previewLayout().printMargins[0];
        EXPECT_GE(page.width() - m.left - m.right, pagemodel::minimumSide(page.width()));
        EXPECT_GE(page.height() - m.top - m.bottom, pagemodel::minimumSide(page.height()));
        EXPECT_GE(m.left, 0);
        EXPECT_GE(m.bottom, 0);
        const QRect frame = w.fraArea()->geometry();
        EXPECT_GE(frame.width(), pagemodel::minimumSide(page.width()));
        EXPECT_GE(frame.height(), pagemodel::minimumSide(page.height()));
        EXPECT_TRUE(w.fraArea()->isVisible());
        // Grips 1 and 5 are opposite corners; at the same spot they could no longer be told apart
        // by the pointer.
        EXPECT_NE(w.fraArea()->grip(1)->geometry().topLeft(),
                  w.fraArea()->grip(5)->geometry().topLeft());
        // The diagram fills its area: the middle of the area is drawn.
        const QPoint middle(m.left + (page.width() - m.left - m.right) / 2,
                            m.top + (page.height() - m.top - m.bottom) / 2);
        EXPECT_EQ(diagram.lastPicture.pixelColor(middle), QColor(0, 0, 160));
    };
    {
        const auto w = open(u"p"_qs);
        const QSize page = inner(*w);
        QWidget* grip = w->fraArea()->grip(1);
        // Three page sizes away, far beyond the opposite corner, so both directions run into their
        // limit.
        const QPoint far(page.width() * 3, page.height() * 3);
        QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(grip, far);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, far);
        SCOPED_TRACE("dragged");
        usable(*w);
        // Dragged back, the frame grows again.
        const PixelRect squeezed = w->previewLayout().printMargins[0];
        QWidget* back = w->fraArea()->grip(1);
        QTest::mousePress(back, Qt::LeftButton, {}, QPoint(2, 2));
        // From (2, 2) this is a move by -42 and -32: a squeezed frame must still be able to open
        // again.
        QTest::mouseMove(back, QPoint(-40, -30));
        QTest::mouseRelease(back, Qt::LeftButton, {}, QPoint(-40, -30));
        EXPECT_LT(w->previewLayout().printMargins[0].left, squeezed.left);
        EXPECT_LT(w->previewLayout().printMargins[0].top, squeezed.top);
        QTest::mouseClick(w->cmd(1), Qt::LeftButton); // Apply stores the margins
    }
    // Read after Apply, in the fields' order of bottom, left, right, top.
    const QString stored[] = {entry40(5), entry40(6), entry40(7), entry40(8)};
    // The first row is what the drag above really stored. The others hold numbers beyond int, a
    // negative one, a text that is no number, one beyond the range of double, and the largest int,
    // where adding a second margin would overflow.
    const QStringList damaged[] = {
        {stored[0], stored[1], stored[2], stored[3]},
        {u"1e12"_qs, u"1e12"_qs, u"1e12"_qs, u"1e12"_qs},
        {u"-5"_qs, u"99999"_qs, u"99999"_qs, u"x"_qs},
        {u"1e400"_qs, u"2147483647"_qs, u"0"_qs, u"2147483647"_qs},
    };
    for (const QStringList& fields : damaged) {
        SCOPED_TRACE(fields.join(u' ').toStdString());
        // The fields are written before the window opens, because the margins are read while it
        // loads.
        for (int i = 0; i < 4; ++i)
            setEntry40(5 + i, fields[i]);
        const auto w = open(u"p"_qs);
        usable(*w);
    }
}

TEST_F(PrintPreview, FrameFollowsThePointerBetweenAreaAndLegend)
{
    setEntry40(4, u"N"_qs);
    const auto w = open(u"p"_qs);
    const QSize page = inner(*w);
    // No legend box known: the whole page is not taken for one.
    w->pageMouseMove(QPointF(page.width() / 2.0, page.height() / 2.0));
    EXPECT_EQ(w->frameTarget(), 0);
    // The box spans columns width - 60 to width - 10 and rows 10 to 40, so it is 50 by 30 pixels.
    w->previewLayout().printMargins[1] = {page.width() - 60, 10, 10, page.height() - 40};
    w->pageMouseMove(QPointF(page.width() - 30, 20));
    // The point lies in the diagram area as well, since its margins are all 0; the legend takes
    // precedence.
    EXPECT_EQ(w->frameTarget(), 1);
    w->pageMouseMove(QPointF(-5, -5)); // off both: stays
    EXPECT_EQ(w->frameTarget(), 1);
    // A drag in the legend moves it whole; a grip press starts nothing meanwhile.
    w->gripMouseDown(Qt::LeftButton, QPointF(1, 1), 2);
    w->gripMouseMove(QPointF(-40, 1), 2);
    // The frame stands around the legend, so the grip drag must leave the diagram's margins
    // untouched.
    EXPECT_EQ(w->previewLayout().printMargins[0], PixelRect{});
    w->pageMouseDown(Qt::LeftButton, QPointF(page.width() - 30, 20));
    w->pageMouseMove(QPointF(page.width() - 35, 25));
    w->pageMouseUp(Qt::LeftButton, QPointF(page.width() - 35, 25));
    // The move by (-5, 5) takes 5 from the left margin and adds it to the right one, and the
    // reverse for top and bottom, so the box keeps its 50 by 30 pixels.
    EXPECT_EQ(w->previewLayout().printMargins[1],
              (PixelRect{page.width() - 65, 15, 15, page.height() - 45}));
    // With the button released, a plain move chooses the target again.
    w->pageMouseMove(QPointF(20, page.height() / 2.0));
    EXPECT_EQ(w->frameTarget(), 0);
}

TEST_F(PrintPreview, SizeBoxesKeepTheDiagramsAspect)
{
    const auto w = open(u"s"_qs);
    w->chkProp(0)->setChecked(true);
    w->txtS(0)->setText(u"450"_qs);
    w->leaveSizeBox(0);
    // The diagram is 600 by 400, so 450 wide gives 450 * 400 / 600 = 300 high.
    EXPECT_EQ(w->txtS(1)->text(), u"300"_qs);
    w->txtS(1)->setText(u"301"_qs);
    w->leaveSizeBox(1);
    // 301 * 600 / 400 is 451.5, which goes to the even neighbour 452.
    EXPECT_EQ(w->txtS(0)->text(), u"452"_qs);
    // Two thirds of this number do not fit a height, so the box is marked and its text kept for
    // correction.
    w->txtS(0)->setText(u"99999999999"_qs);
    w->leaveSizeBox(0);
    EXPECT_TRUE(w->sizeBoxRejected(0));
    EXPECT_EQ(w->txtS(0)->text(), u"99999999999"_qs);
    // Escape gives back the text the box had when it got the focus; so does leaving it empty.
    for (QLineEdit* box : {w->txtS(1), w->txtT()}) {
        // The focus event is sent by hand because it is what makes the box remember its text.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(box, &in);
        const QString entered = box->text();
        box->setText(u"77"_qs);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
        EXPECT_EQ(box->text(), entered);
    }
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->txtS(1), &in);
    w->txtS(1)->setText(u" "_qs);
    w->leaveSizeBox(1);
    // 301 is still there from above: the rejected width did not change the height, and Escape put
    // it back.
    EXPECT_EQ(w->txtS(1)->text(), u"301"_qs);
    // Enter runs the leaving check at once.
    QCoreApplication::sendEvent(w->txtS(1), &in);
    w->txtS(1)->setText(u"200"_qs);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
    QCoreApplication::sendEvent(w->txtS(1), &enter);
    // Enter alone made the width follow: 200 * 600 / 400 = 300.
    EXPECT_EQ(w->txtS(0)->text(), u"300"_qs);
    EXPECT_TRUE(w->cmd(1)->isEnabled());
    // Typing: digits only; the first key clears the marking.
    w->txtS(0)->clear();
    // The letter and the percent sign are dropped.
    QTest::keyClicks(w->txtS(0), u"12a%"_qs);
    EXPECT_EQ(w->txtS(0)->text(), u"12"_qs);
    EXPECT_FALSE(w->sizeBoxRejected(0));
}

TEST_F(PrintPreview, SaveWritesThePictureOfTheEnteredSize)
{
    const auto save = [&](const QString& name, int slider) {
        const auto w = open(u"s"_qs);
        // 321 by 123 is not the diagram's proportion, so it can reach the file only with the
        // aspect released.
        w->chkProp(0)->setChecked(false);
        w->txtS(0)->setText(u"321"_qs);
        w->txtS(1)->setText(u"123"_qs);
        w->hScroll1()->setValue(slider);
        // The save dialog proposes the name in entry 21, and the hook accepts it.
        ComBas::writeSetting(21, home.filePath(name));
        w->command(2);
        EXPECT_FALSE(w->isVisible()) << name.toStdString();
        EXPECT_EQ(ComBas::readSetting(21), home.filePath(name));
        // Read back from the disk, so the format and size are those of the written file and not of
        // the window.
        QImageReader reader(home.filePath(name));
        const QByteArray format = reader.format();
        EXPECT_EQ(reader.read().size(), QSize(321, 123)) << name.toStdString();
        return format;
    };
    EXPECT_EQ(save(u"x.BMP"_qs, 100), QByteArray("bmp"));
    EXPECT_EQ(save(u"x.gif"_qs, 100), QByteArray("gif"));
    EXPECT_EQ(save(u"x.jpeg"_qs, 100), QByteArray("jpeg"));
    EXPECT_EQ(save(u"x.jpg"_qs, 130), QByteArray("jpeg"));
    // No helper file may be left behind by the four saves.
    EXPECT_TRUE(temporaryFiles().isEmpty());
    // Slider 130 is quality 100.
    const QString reference = home.filePath(u"ref.jpg"_qs);
    // The last recorded drawing is the exported picture itself, so encoding it again at quality
    // 100 must give the same bytes as the saved file.
    ASSERT_TRUE(pictureoutput::saveJpg(diagram.lastPicture, reference, 100));
    QFile a(reference), b(home.filePath(u"x.jpg"_qs));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_FALSE(asked.contains(u"message"_qs));
}

TEST_F(PrintPreview, AFailedSaveIsReportedAndTheWindowStaysOpen)
{
    // One name points into a folder that does not exist, the other has an extension that is no
    // supported kind. Both must end in exactly one message.
    for (const QString& name : {u"missing/x.bmp"_qs, u"x.png"_qs}) {
        const auto w = open(u"s"_qs);
        asked.clear();
        // The save dialog proposes entry 21's name, and the hook takes it.
        ComBas::writeSetting(21, home.filePath(name));
        w->command(2);
        EXPECT_EQ(asked.count(u"message"_qs), 1) << name.toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(QFile::exists(home.filePath(name)));
    }
    // Cancel in the save dialog: nothing, no message, the window stays.
    const auto w = open(u"s"_qs);
    // From here on the hook cancels whatever is asked.
    answer = 1;
    asked.clear();
    w->command(2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(asked.contains(u"message"_qs));
}

TEST_F(PrintPreview, AFullDiskKeepsTheOldPictureAndNamesTheFile)
{
    const QString name = home.filePath(u"x.bmp"_qs);
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    QStringList messages;
    // The disk fills while the save dialog is open: after the window stored its fields.
    modal::ScopedHook report([&](const modal::Question& q) {
        if (q.kind == u"message"_qs)
            messages.append(q.text);
        else
            atomicwrite::setSpaceLeftForTests(1000);
        return std::optional<int>(0);
    });
    const auto w = open(u"s"_qs);
    ComBas::writeSetting(21, name);
    w->command(2);
    // The limit is global, so it must be lifted before another test writes a file.
    atomicwrite::setSpaceLeftForTests(-1);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(messages.size(), 1);
    // The message has to name the file, so that the user knows which one was not written.
    EXPECT_TRUE(messages[0].contains(name)) << messages[0].toStdString();
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old content shows that the failed save never opened the target for writing.
    EXPECT_EQ(old.readAll(), QByteArray("old picture"));
}

TEST_F(PrintPreview, ClipboardModeLeavesNoFileAndKeepsEntry21)
{
    ComBas::writeSetting(21, home.filePath(u"last.jpg"_qs));
    const auto w = open(u"s"_qs);
    w->chkProp(0)->setChecked(false);
    // Box 2 sends the picture to the clipboard instead of a file.
    w->chkProp(2)->setChecked(true);
    w->txtS(0)->setText(u"222"_qs);
    w->txtS(1)->setText(u"111"_qs);
    asked.clear();
    w->command(2);
    EXPECT_FALSE(w->isVisible());
    // An empty list also rules out an error message.
    EXPECT_TRUE(asked.isEmpty()); // no save dialog
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(222, 111));
    // A clipboard save chooses no file, so the last file name must survive it.
    EXPECT_EQ(ComBas::readSetting(21), home.filePath(u"last.jpg"_qs));
    EXPECT_EQ(entry40(11), u"1"_qs);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    // The box stays ticked for the next time, and Save says where the picture went.
    EXPECT_EQ(diagram.reports, QStringList{ComBas::resText(3603)});
    EXPECT_TRUE(open(u"s"_qs, false)->chkProp(2)->isChecked());
}

TEST_F(PrintPreview, PrintScalesTheMarginsAndTheDrawingToThePrinterPage)
{
    ComBas::writeSetting(3, QString());
    const auto w = open(u"p"_qs);
    const PixelRect margins{10, 20, 30, 40};
    // Set directly in the layout, so printing has to take the margins as they stand and not fit
    // them again.
    w->previewLayout().printMargins[0] = margins;
    const QSize page = inner(*w);
    w->command(2);
    EXPECT_FALSE(w->isVisible());
    ASSERT_FALSE(diagram.printerPage.isEmpty());
    EXPECT_GT(diagram.printerPage.width(), diagram.printerPage.height()); // landscape
    // The diagram receives margins in printer pixels: each one grows with its own axis, horizontal
    // and vertical apart.
    EXPECT_EQ(diagram.printMargins, pagemodel::scaleMargins(margins, diagram.printerPage, page));
    // The preview's scale, grown as the page grows to the paper.
    const double grown = (double(diagram.printerPage.width()) / page.width() +
                          double(diagram.printerPage.height()) / page.height()) / 2;
    // The preview's scale is multiplied by the mean of the two growth factors, because the
    // whole-pixel preview page need not match the paper's proportion exactly.
    EXPECT_DOUBLE_EQ(diagram.printScale,
                     pagemodel::drawingScale(true, page, QSize(600, 400), margins) * grown);
    // The preview's own margins must not be left in printer pixels.
    EXPECT_EQ(w->previewLayout().printMargins[0], margins);
    QFile pdf(home.filePath(u"print.pdf"_qs));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Shows that a document was really written, not just that the window closed.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(PrintPreview, PrintingIntoAFileOnAFullDiskKeepsTheOldFileAndNamesIt)
{
    const QString path = home.filePath(u"print.pdf"_qs);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old pdf");
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QStringList messages;
    // The disk fills while the printer dialog is open.
    modal::ScopedHook report([&](const modal::Question& q) {
        if (q.kind == u"message"_qs)
            messages.append(q.text);
        else
            atomicwrite::setSpaceLeftForTests(200);
        return std::optional<int>(0);
    });
    // Called without a window: printing into a file must protect the old file by itself.
    EXPECT_FALSE(printpreview::printDiagram(printer, [](QPainter& p) { p.drawLine(0, 0, 9, 9); }));
    atomicwrite::setSpaceLeftForTests(-1);
    ASSERT_EQ(messages.size(), 1);
    // The unwritten file is named in place of the general printer error.
    EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old pdf"));
}

TEST_F(PrintPreview, CancelledPrinterDialogPrintsNothingAndSaysNothing)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home.filePath(u"none.pdf"_qs));
    // For a printer question, anything but 0 cancels.
    answer = 1;
    bool drawn = false;
    EXPECT_FALSE(printpreview::printDiagram(printer, [&](QPainter&) { drawn = true; }));
    EXPECT_FALSE(drawn);
    // The printer question is the only one: cancelling is no failure and brings no message.
    EXPECT_EQ(asked, QStringList{u"print"_qs});
    // This check must come before the second print below, which is accepted and uses the same
    // printer.
    EXPECT_FALSE(QFile::exists(home.filePath(u"none.pdf"_qs)));
    // Entry 3 "L" presets the upright page.
    ComBas::writeSetting(3, u" l "_qs);
    // Accepted this time, so the preset orientation is still on the printer afterwards.
    answer = 0;
    printpreview::printDiagram(printer, [](QPainter&) {});
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

namespace {

// A width too large for the kept aspect, typed and confirmed as a person does, with Enter and
// with Tab: the box keeps the typed text and the focus, marked, and every other control stays
// usable.
// A size typed with the aspect kept is the picture's size: the other box follows it, and passing
// through that box on the way to Save does not work the typed size back out of the rounded one.
TEST_F(PrintPreview, ATypedSizeIsThePicturesSize)
{
    diagram.size = QSize(600, 350); // 800 wide is 466.67 high: 467 would give back 801
    const struct {
        int box;
        const char* typed;
        QSize picture;
    } cases[] = {{0, "800", {800, 467}}, {1, "467", {801, 467}}, {0, "1000", {1000, 583}}};
    // 467 high gives 467 * 600 / 350 = 800.57, so 801 wide. 1000 wide gives 583 high, from which
    // the width would come back as 999: a second calculation would show in every first and last
    // case.
    for (const auto& c : cases) {
        const auto w = open(u"s"_qs);
        w->chkProp(0)->setChecked(true);
        // The clipboard receives the finished picture, so its size can be checked without a file.
        w->chkProp(2)->setChecked(true);
        // Key presses go to the focus widget, which exists only in an active window.
        QApplication::setActiveWindow(w.get());
        w->txtS(c.box)->setFocus();
        // Selecting everything first lets the typed digits replace the old size.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        // Through the other box and out of it again, as Tab and Shift+Tab do.
        w->txtS(1 - c.box)->setFocus(Qt::TabFocusReason);
        w->cmd(2)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // The other box was entered and left unchanged, so leaving it must not recalculate this
        // one.
        EXPECT_EQ(w->txtS(c.box)->text(), QString::fromLatin1(c.typed)) << c.typed;
        QTest::mouseClick(w->cmd(2), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible()) << c.typed;
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), c.picture) << c.typed;
    }
}

TEST_F(PrintPreview, ARefusedWidthKeepsItsTextAndLeavesTheOtherControlsUsable)
{
    // Enter checks the box while it has the focus, Tab on leaving it; both must end in the same
    // state.
    for (const Qt::Key confirm : {Qt::Key_Return, Qt::Key_Tab}) {
        const auto w = open(u"s"_qs);
        w->chkProp(0)->setChecked(true);
        QApplication::setActiveWindow(w.get());
        w->txtS(0)->setFocus();
        const QString entered = w->txtS(0)->text();
        w->txtS(0)->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), u"99999999999"_qs);
        QTest::keyClick(QApplication::focusWidget(), confirm);
        QCoreApplication::processEvents(); // the focus comes back
        EXPECT_EQ(w->txtS(0)->text(), u"99999999999"_qs) << confirm;
        EXPECT_TRUE(w->sizeBoxRejected(0)) << confirm;
        EXPECT_EQ(QApplication::focusWidget(), w->txtS(0)) << confirm;
        // The height still belongs to the last accepted width.
        EXPECT_EQ(w->txtS(1)->text(), u"400"_qs) << confirm;
        // A refused size must not lock the user in: the other box, the aspect, the quality, the
        // clipboard and Cancel stay within reach.
        const QWidget* controls[] = {w->txtS(1), w->chkProp(0), w->hScroll1(), w->chkProp(2),
                                     w->cmd(0)};
        for (const QWidget* control : controls)
            EXPECT_TRUE(control->isEnabled()) << confirm << ' ' << control->objectName().toStdString();

        // Escape gives back the text it had on entering, no longer marked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(w->txtS(0)->text(), entered) << confirm;
        EXPECT_FALSE(w->sizeBoxRejected(0)) << confirm;
        // Escape was used up by the box and did not close the window.
        EXPECT_TRUE(w->isVisible()) << confirm;

        // Corrected, the width is taken and the height follows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), u"300"_qs);
        QTest::keyClick(QApplication::focusWidget(), confirm);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->txtS(0)->text(), u"300"_qs) << confirm;
        // 300 * 400 / 600 = 200.
        EXPECT_EQ(w->txtS(1)->text(), u"200"_qs) << confirm;
        EXPECT_FALSE(w->sizeBoxRejected(0)) << confirm;
        // An accepted size lets the focus move on, with Enter as well as with Tab.
        EXPECT_NE(QApplication::focusWidget(), w->txtS(0)) << confirm;
    }
}

} // namespace
