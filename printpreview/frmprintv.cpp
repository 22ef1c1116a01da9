/*
 * Runs the dialog that previews a diagram and then prints it or saves it as a picture. load reads
 * the arguments and the stored settings; layoutPage fits the page, draws the diagram into page_
 * and puts the frame around the area being edited. Drags change the margins in layout_ and end in
 * another layoutPage, while edits in the boxes enable Apply, which stores them and lays out again.
 * print and save enlarge the margins in layout_ for the real output and put them back afterwards,
 * so the preview and the output share one layout.
 */
#include "printpreview/frmprintv.h"

#include "platform/core/runtime.h"
#include "printpreview/frame3d.h"
#include "printpreview/pagemodel.h"
#include "printpreview/pageview.h"
#include "printpreview/pictureoutput.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/commondialogs.h"
#include "services/ui/fading.h"
#include "services/ui/modalshow.h"
#include "services/ui/msgdialog.h"
#include "services/ui/twips.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <cmath>

using printpreview::PageBackground;
using printpreview::PageView;

namespace {

constexpr int kEntryOrientation = 3;
constexpr int kEntryLastPicture = 21;
constexpr int kEntryPreview = 40;
constexpr int kFieldQuality = 3, kFieldKeepAspect = 4, kFieldClipboard = 11;
// Each is the first of four consecutive fields: print margins take 5 to 8 and picture margins 16
// to 19, so both modes keep their own margins in the same entry.
constexpr int kFieldsPrintMargins = 5, kFieldsPictureMargins = 16; // bottom, left, right, top

constexpr int kTextSavePicture = 1121, kTextPrintPreview = 1122, kTextClose = 1310,
              kTextApply = 1328, kTextPrint = 1340, kTextSave = 1921, kTextSettings = 1430,
              kTextTitle = 1344, kTextOrientation = 3670, kTextWidth = 3671, kTextHeight = 3672,
              kTextKeepAspect = 3673, kTextQuality = 3674, kTextPictureSize = 3675,
              kTextClipboard = 3676, kTextNotSaved = 3475, kTextNoPictureType = 3476,
              kTextNotCopied = 3477, kTextCopied = 3603;
constexpr int kStyleWarning = 154;

// Design measures, twips.
constexpr double kDesignWidth = 9630, kDesignHeight = 7650;
constexpr double kButtonWidth = 1400, kButtonHeight = 345;
constexpr double kFrame1Width = 3100, kFrame1Height = 4500, kFrame2Height = 2400;
constexpr int kGap = 5; // pixels

const QString kFilter = u"JPEG File Interchange Format (*.JPG) |*.JPG|Windows Bitmap (*.BMP) "
                        u"|*.BMP|Graphic Interchange Format (*.GIF) |*.GIF"_qs;

// A static inside the function exists from the first call on, so the hook can be set at any point
// of start-up. It is shared by all dialogs and stays empty until setPrinterSetup fills it.
std::function<void(QPrinter&)>& printerSetup()
{
    static std::function<void(QPrinter&)> setup;
    return setup;
}

QString previewField(int field)
{
    return ComBas::recField(field, ComBas::readSetting(kEntryPreview));
}

// An empty or non-numeric field gives nullopt, so a caller can tell a missing value from a stored
// 0.
std::optional<double> numericField(int field)
{
    const QString text = previewField(field).trimmed();
    if (text.isEmpty() || !rt::isNumeric(text))
        return std::nullopt;
    return rt::cdbl(text);
}

// Replaces fields of entry 40 and writes it back once.
void writePreviewFields(const std::vector<std::pair<int, QString>>& fields)
{
    QString record = ComBas::readSetting(kEntryPreview);
    for (const auto& [field, value] : fields)
        record = ComBas::recField(field, record, false, true, value);
    ComBas::writeSetting(kEntryPreview, record);
}

// Just "N", in either case and with spaces ignored, means no. An empty field means yes, which is
// why apply stores an empty string for a ticked box.
bool keepAspectStored()
{
    QString text = previewField(kFieldKeepAspect);
    text.remove(u' ');
    return text.compare(u"N", Qt::CaseInsensitive) != 0;
}

QIcon orientationIcon(bool upright)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    const QRect sheet = upright ? QRect(6, 2, 12, 19) : QRect(2, 6, 19, 12);
    painter.drawRect(sheet);
    painter.setPen(QPen(QColor(0, 0, 160), 1));
    // QRect::bottom() is top + height - 1, so the upright sheet gets lines at 5, 8, 11, 14 and 17
    // and the lying one at 9, 12 and 15.
    for (int y = sheet.top() + 3; y < sheet.bottom() - 1; y += 3)
        painter.drawLine(sheet.left() + 3, y, sheet.right() - 3, y);
    return QIcon(pixmap);
}

} // namespace

void frmPrintV::setPrinterSetup(std::function<void(QPrinter&)> setup)
{
    printerSetup() = std::move(setup);
}

void frmPrintV::showPreview(const QString& printPreviewArgs, const DiagramLookup& lookup)
{
    frmPrintV window(ComBas::ownerWindow()); // the diagram window that asked
    window.load(printPreviewArgs, lookup);
    ComBas::execDialog(window);
}

frmPrintV::frmPrintV(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmPrintV"_qs);
    createControls();
    resize(ComBas::toPixels(kDesignWidth, this), ComBas::toPixels(kDesignHeight, this));
}

frmPrintV::~frmPrintV() = default;

QWidget* frmPrintV::picB() const
{
    return picB_;
}

QWidget* frmPrintV::picD() const
{
    return picD_;
}

void frmPrintV::createControls()
{
    const auto button = [this](int index) {
        auto* b = new QPushButton(this);
        b->setObjectName(u"CMD"_qs + QString::number(index));
        // Push buttons in a dialog are auto-default, which would let Enter in a text box press one
        // of them; the size boxes give Enter a meaning of their own in eventFilter.
        b->setAutoDefault(false);
        b->resize(ComBas::toPixels(kButtonWidth, this), ComBas::toPixels(kButtonHeight, this));
        connect(b, &QPushButton::clicked, this, [this, index] { command(index); });
        return b;
    };
    // Button 0 closes, 1 applies, 2 prints or saves; command and setCaptions rely on these
    // numbers.
    for (int i = 0; i < 3; ++i)
        cmd_[std::size_t(i)] = button(i);

    frame1_ = new QGroupBox(this);
    frame1_->resize(ComBas::toPixels(kFrame1Width, this), ComBas::toPixels(kFrame1Height, this));
    labelTitle_ = new QLabel(frame1_);
    labelTitle_->setGeometry(8, 20, 155, 16);
    txtT_ = new QLineEdit(frame1_);
    txtT_->setObjectName(u"txtT0"_qs);
    txtT_->setGeometry(8, 37, 190, 22);
    txtT_->installEventFilter(this);
    connect(txtT_, &QLineEdit::textChanged, this, [this] {
        // load fills the box while the window is hidden, and that must not count as a change to
        // apply.
        if (isVisible())
            enableApply();
    });
    labelOrientation_ = new QLabel(frame1_);
    labelOrientation_->setGeometry(8, 68, 155, 16);
    tlbO_ = new QToolBar(frame1_);
    tlbO_->setIconSize(QSize(24, 24));
    tlbO_->setGeometry(8, 86, 80, 34);
    auto* group = new QActionGroup(tlbO_);
    // Button 1 shows the lying sheet and button 2 the upright one, so orient_[1] stands for
    // upright. The group is exclusive: checking one unchecks the other.
    for (int b = 1; b <= 2; ++b) {
        QAction* action = tlbO_->addAction(orientationIcon(b == 2), QString());
        action->setCheckable(true);
        group->addAction(action);
        orient_[std::size_t(b - 1)] = action;
        // triggered fires for the user's click but not for setChecked, so load can check a button
        // without writing the setting or turning the margins.
        connect(action, &QAction::triggered, this, [this, b] { chooseOrientation(b); });
    }
    tlbO_->setCursor(Qt::PointingHandCursor);

    // The keep-aspect box of print mode is never shown; its value still counts.
    chkProp_[1] = new QCheckBox(frame1_);
    chkProp_[1]->hide();

    frame2_ = new QGroupBox(this);
    frame2_->setAutoFillBackground(true); // it covers the lower part of the settings group
    frame2_->resize(frame1_->width(), ComBas::toPixels(kFrame2Height, this));
    // Index 0 is the width and 1 the height, here and in load, eventFilter and leaveSizeBox.
    for (int i = 0; i < 2; ++i) {
        labelSize_[std::size_t(i)] = new QLabel(frame2_);
        labelSize_[std::size_t(i)]->setGeometry(8, 24 + 28 * i, 52, 16);
        auto* box = new QLineEdit(frame2_);
        box->setObjectName(u"txtS"_qs + QString::number(i));
        box->setGeometry(62, 21 + 28 * i, 72, 22);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (isVisible())
                enableApply();
        });
        txtS_[std::size_t(i)] = box;
        labelPx_[std::size_t(i)] = new QLabel(u"px"_qs, frame2_);
        labelPx_[std::size_t(i)]->setGeometry(140, 24 + 28 * i, 24, 16);
    }
    chkProp_[0] = new QCheckBox(frame2_);
    chkProp_[0]->setGeometry(8, 78, 196, 20);
    label4_ = new QLabel(frame2_);
    label4_->setGeometry(8, 104, 180, 16);
    hScroll1_ = new QScrollBar(Qt::Horizontal, frame2_);
    hScroll1_->setRange(pagemodel::kQualityMin, pagemodel::kQualityMax);
    hScroll1_->setPageStep(10);
    hScroll1_->setSingleStep(1);
    hScroll1_->setValue(100);
    hScroll1_->setGeometry(8, 124, 130, 17);
    label3_ = new QLabel(frame2_);
    label3_->setGeometry(142, 124, 44, 17);
    // The slider does not enable Apply: storeQuality writes its value when the dialog closes.
    connect(hScroll1_, &QScrollBar::valueChanged, this,
            [this](int value) { label3_->setText(pagemodel::qualityLabel(value)); });

    // Slot 0 is keep-aspect for a picture, slot 1 the same for print, slot 2 the clipboard choice.
    // Slot 2 belongs to the dialog itself, as it sits in the button row.
    chkProp_[2] = new QCheckBox(this);
    chkProp_[2]->resize(220, 20);
    for (int i = 0; i < 3; ++i) {
        chkProp_[std::size_t(i)]->setObjectName(u"chkProp"_qs + QString::number(i));
        // toggled also fires for setChecked, so ticking a box in load runs checkBoxClicked as
        // well.
        connect(chkProp_[std::size_t(i)], &QCheckBox::toggled, this,
                [this, i] { checkBoxClicked(i); });
    }

    picB_ = new PageBackground(this);
    picD_ = new PageView(page_, picB_);
    // A sibling of picD_ made after it, so it lies above the page; being not opaque, it lets a
    // press inside the line through to picD_.
    fraArea_ = new Frame3D(picB_);
    fraArea_->setObjectName(u"fraArea"_qs);
    fraArea_->setOpaque(false);
    connect(picD_, &PageView::pressed, this, &frmPrintV::pageMouseDown);
    connect(picD_, &PageView::moved, this, &frmPrintV::pageMouseMove);
    connect(picD_, &PageView::released, this, &frmPrintV::pageMouseUp);
    connect(fraArea_, &Frame3D::edgeMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF pos, int index) {
                gripMouseDown(b, pos, index);
            });
    connect(fraArea_, &Frame3D::edgeMouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPointF pos, int index) {
                gripMouseMove(pos, index);
            });
    connect(fraArea_, &Frame3D::edgeMouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, QPointF, int index) {
                gripMouseUp(index);
            });

    const int b = cmd_[0]->height();
    // At the minimum height placeControls gives the page area exactly the height of the settings
    // group: h - b * 5 / 3 - kGap.
    setMinimumSize((cmd_[0]->width() + kGap) * 4 + kGap, b * 5 / 3 + frame1_->height() + kGap);
}

void frmPrintV::load(const QString& printPreviewArgs, const DiagramLookup& lookup)
{
    lookup_ = lookup;
    // Quality: missing gives the slider's maximum, a stored value out of range leaves it.
    if (const std::optional<double> quality = numericField(kFieldQuality)) {
        if (*quality >= pagemodel::kQualityMin && *quality <= pagemodel::kQualityMax)
            hScroll1_->setValue(pagemodel::roundEven(*quality));
    } else {
        hScroll1_->setValue(pagemodel::kQualityMax);
    }
    // The fields are the mode ("p" in either case prints, anything else saves a picture), the
    // diagram's index and the title. A field left out reads as an empty string.
    const QStringList args = printPreviewArgs.split(ComBas::fieldSep);
    printMode_ = args.value(0).compare(u"p", Qt::CaseInsensitive) == 0;
    const QString index = args.value(1).trimmed();
    // A missing or non-numeric index becomes 0. It must be set before diagramSize below, which
    // looks the diagram up with it.
    diagIndex_ = rt::isNumeric(index) ? pagemodel::roundEven(rt::cdbl(index)) : 0;
    txtT_->setText(args.value(2));
    // A picture starts at the diagram's own size; without a diagram the boxes stay as they are.
    if (const QSize size = diagramSize(); size.isValid()) {
        txtS_[0]->setText(QString::number(size.width()));
        txtS_[1]->setText(QString::number(size.height()));
    }
    setCaptions();
    if (printMode_) {
        frame2_->hide();
        chkProp_[1]->setChecked(keepAspectStored());
    } else {
        tlbO_->hide();
        labelOrientation_->hide();
        chkProp_[0]->setChecked(keepAspectStored());
        chkProp_[2]->setChecked(numericField(kFieldClipboard).value_or(0) != 0);
    }
    chkProp_[2]->setVisible(!printMode_);
    const bool upright = pagemodel::uprightPage(ComBas::readSetting(kEntryOrientation));
    orient_[upright ? 1 : 0]->setChecked(true);
    const QColor highlight = palette().color(QPalette::Highlight);
    fraArea_->setEdgeColor(highlight);
    fraArea_->setFrameColor(highlight);
    // setValue sends no signal when the value stays the same, so the label is filled here in any
    // case.
    label3_->setText(pagemodel::qualityLabel(hScroll1_->value()));
    // layoutPage does nothing while this button is disabled, so it has to be enabled before
    // checkBoxClicked below.
    cmd_[2]->setEnabled(true);
    cmd_[1]->setEnabled(false);
    picD_->setCursor(Qt::OpenHandCursor);

    // printMargins[0] is the diagram area and printMargins[1] the legend box; frameTarget_ says
    // which of the two the frame surrounds.
    layout_ = PreviewLayout{};
    layout_.title = args.value(2);
    legendMoved_ = false;
    frameTarget_ = 0;
    // Ticking the box above may have fitted the margins already, but layout_ was reset since. The
    // fit made here stays for each margin that has no usable stored value below.
    checkBoxClicked(1);
    PixelRect& m = layout_.printMargins[0];
    const int first = printMode_ ? kFieldsPrintMargins : kFieldsPictureMargins;
    // In the order of the stored fields, so field first + i belongs to stored[i]: in print mode
    // field 7 is the right margin.
    qint32* const stored[] = {&m.bottom, &m.left, &m.right, &m.top};
    for (int i = 0; i < 4; ++i) {
        // The page is not laid out yet: the layout keeps these to a usable area.
        if (const std::optional<double> value = numericField(first + i);
            value && std::isfinite(*value))
            *stored[i] = std::max(0, pagemodel::roundEven(*value));
    }
}

void frmPrintV::setCaptions()
{
    cmd_[0]->setText(ComBas::resText(kTextClose));
    cmd_[1]->setText(ComBas::resText(kTextApply));
    frame1_->setTitle(ComBas::resText(kTextSettings) + u':');
    labelTitle_->setText(ComBas::resText(kTextTitle) + u':');
    frame2_->setTitle(ComBas::resText(kTextPictureSize));
    labelSize_[0]->setText(ComBas::resText(kTextWidth));
    labelSize_[1]->setText(ComBas::resText(kTextHeight));
    chkProp_[0]->setText(ComBas::resText(kTextKeepAspect));
    chkProp_[1]->setText(ComBas::resText(kTextKeepAspect));
    chkProp_[2]->setText(ComBas::resText(kTextClipboard));
    label4_->setText(ComBas::resText(kTextQuality));
    labelOrientation_->setText(ComBas::resText(kTextOrientation));
    // printMode_ must be set by now, as it decides the window title and the text of button 2.
    setWindowTitle(ComBas::resText(printMode_ ? kTextPrintPreview : kTextSavePicture));
    cmd_[2]->setText(ComBas::resText(printMode_ ? kTextPrint : kTextSave));
}

// Looks the diagram up anew on each call, so the dialog keeps no pointer to it between events. The
// result is null without a lookup function or when the lookup returns null.
PreviewSource* frmPrintV::source() const
{
    return lookup_ ? lookup_(diagIndex_) : nullptr;
}

QSize frmPrintV::diagramSize() const
{
    PreviewSource* diagram = source();
    // A default QSize is -1 x -1, so a missing diagram fails isValid in load and passes isEmpty in
    // print and save.
    return diagram ? diagram->diagramSize() : QSize();
}

void frmPrintV::enableApply()
{
    cmd_[1]->setEnabled(true);
}

void frmPrintV::checkBoxClicked(int index)
{
    if (isVisible())
        enableApply();
    // Only ticking the keep-aspect box of print mode refits the margins; the other two boxes just
    // enable Apply.
    if (index != 1 || !chkProp_[1]->isChecked())
        return;
    // The fit needs the page's size in pixels, but layoutPage skips a hidden window. The flag lets
    // this one call through, so load can fit before the dialog is shown.
    if (!isVisible()) {
        layoutWhileHidden_ = true;
        layoutPage();
        layoutWhileHidden_ = false;
    }
    fitKeepAspect();
}

void frmPrintV::fitKeepAspect()
{
    const bool upright = pagemodel::uprightPage(ComBas::readSetting(kEntryOrientation));
    // Changes the diagram area alone and takes the page size from picD_, so the page must have
    // been laid out before.
    layout_.printMargins[0] =
        pagemodel::fitMargins(layout_.printMargins[0], picD_->contentsRect().size(),
                              pagemodel::paperRatio(upright), diagramSize());
}

void frmPrintV::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutPage();
}

void frmPrintV::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Resizes that came while the window was hidden were skipped by layoutPage, so the page is
    // laid out on showing.
    layoutPage();
}

void frmPrintV::placeControls()
{
    const int w = width(), h = height(), g = kGap;
    const int b = cmd_[0]->height(), bw = cmd_[0]->width();
    frame1_->move(w - frame1_->width() - g, g);
    // Aligned with the lower edge of the settings group, whose lower part it covers.
    frame2_->move(frame1_->x(), frame1_->y() + frame1_->height() - frame2_->height());
    // The row below takes b * 5 / 3: with buttons 24 pixels high that is 40, namely 8 above the
    // button, 24 for it and 8 below. The three gaps in the width are left of the page, between
    // page and group, and right of the group.
    picB_->setGeometry(g, g, w - frame1_->width() - 3 * g, h - b * 5 / 3 - g);
    const int top = picB_->y() + picB_->height() + b / 3;
    // From right to left come close, apply, and print or save, each b / 3 apart.
    cmd_[0]->move(w - bw - b / 3, top);
    cmd_[1]->move(cmd_[0]->x() - bw - b / 3, top);
    cmd_[2]->move(cmd_[0]->x() - 2 * (bw + b / 3), top);
    chkProp_[2]->move(b / 3, top + b / 2 - chkProp_[2]->height() / 2);
}

void frmPrintV::layoutPage()
{
    // resizeBusy_ turns away a call that arrives while a layout is running, for example from an
    // event that its own geometry changes set off.
    if ((!isVisible() && !layoutWhileHidden_) || !cmd_[2]->isEnabled() || resizeBusy_)
        return;
    resizeBusy_ = true;
    float ratio = 0;
    if (printMode_) {
        ratio = pagemodel::paperRatio(
            pagemodel::uprightPage(ComBas::readSetting(kEntryOrientation)));
    } else if (const std::optional<float> picture =
                   pagemodel::pictureRatio(txtS_[0]->text(), txtS_[1]->text())) {
        ratio = *picture;
    }
    // A picture size without a width or height keeps the last page and draws nothing.
    const bool drawable = ratio > 0;
    if (drawable)
        lastRatio_ = ratio;
    placeControls();
    // Zero until a first usable ratio is known; there is no page to place before that.
    if (lastRatio_ > 0) {
        const QPoint origin = picB_->contentsRect().topLeft();
        const QRect pageRect =
            pagemodel::fitPage(picB_->contentsRect().size(), lastRatio_, kGap);
        // fitPage gets just the size of the contents area, so its result is shifted by that area's
        // corner.
        picD_->setGeometry(pageRect.translated(origin));
        const QSize inner = picD_->contentsRect().size();
        // However the margins came (a drag, a smaller window, the settings), the diagram area
        // keeps a usable size on the page.
        layout_.printMargins[0] = pagemodel::usableMargins(layout_.printMargins[0], inner);
        // At least 1 x 1, because an image without width or height would be null.
        page_ = QImage(inner.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        // A new QImage has undefined pixels, and the page must be white also when nothing is drawn
        // on it below.
        page_.fill(Qt::white);
        // Comes after usableMargins, so the frame shows the margins the diagram is drawn with.
        placeFrame();
        fraArea_->show();
        const QSize diagram = diagramSize();
        const double scale =
            pagemodel::drawingScale(printMode_, inner, diagram, layout_.printMargins[0]);
        if (drawable && scale > 0 && inner.width() > 0 && inner.height() > 0) {
            QPainter painter(&page_);
            source()->drawPreview(painter, inner, scale, layout_);
        }
        picB_->setShadow(picD_->geometry());
    }
    picD_->update();
    resizeBusy_ = false;
}

void frmPrintV::placeFrame()
{
    const PixelRect& m = layout_.printMargins[std::size_t(frameTarget_)];
    // frameGeometry works from the corner of picB_'s contents area: the offset is taken off here
    // and added again to its result.
    const QPoint pageLeftTop = picD_->pos() - picB_->contentsRect().topLeft();
    const QRect place = pagemodel::frameGeometry(pageLeftTop, picD_->contentsRect().size(), m,
                                                 fraArea_->edgeSize());
    fraArea_->setGeometry(place.translated(picB_->contentsRect().topLeft()));
}

void frmPrintV::chooseOrientation(int button)
{
    orient_[std::size_t(button - 1)]->setChecked(true);
    enableApply();
    // Written at once, without waiting for Apply, because layoutPage below reads the orientation
    // from the setting and not from the buttons. "L" goes with the upright button and an empty
    // entry with the lying one.
    ComBas::writeSetting(kEntryOrientation, orient_[1]->isChecked() ? u"L"_qs : QString());
    layout_.printMargins[0] = pagemodel::turnPage(layout_.printMargins[0]);
    layoutPage();
}

// ---- mouse on the page and on the grips

void frmPrintV::pageMouseDown(Qt::MouseButton button, QPointF pos)
{
    // A second button pressed during a drag must not start it again from another point.
    if (pageDrag_)
        return;
    const QSize inner = picD_->contentsRect().size();
    if (button == Qt::LeftButton &&
        pagemodel::contains(layout_.printMargins[std::size_t(frameTarget_)], inner, pos)) {
        pageDrag_ = true;
        // Set before the call below, which measures the drag from this point.
        dragStart_ = pos;
        pageMouseMove(pos);
    }
}

void frmPrintV::pageMouseMove(QPointF pos)
{
    bool hover = false;
    if (pos != lastMove_) {
        const QSize inner = picD_->contentsRect().size();
        if (!pageDrag_) {
            // The legend is tested last, so it wins where it overlaps the diagram area. Over
            // neither, the frame keeps its last target.
            for (int k = 0; k < 2; ++k) {
                const PixelRect& m = layout_.printMargins[std::size_t(k)];
                // A legend box of four zeros is no box at all, not the whole page.
                if (k == 1 && m == PixelRect{})
                    continue;
                if (pagemodel::contains(m, inner, pos)) {
                    frameTarget_ = k;
                    hover = true;
                }
            }
            placeFrame();
        }
        if (pageDrag_) {
            PixelRect& m = layout_.printMargins[std::size_t(frameTarget_)];
            // The page stays still under the pointer, so each move adds just the step since the
            // last one and dragStart_ follows: a press at x = 50 with moves to 53 and 57 adds 3
            // and then 4, 7 in all.
            m = pagemodel::dragRect(m, pos.x() - dragStart_.x(), pos.y() - dragStart_.y());
            placeFrame();
            dragStart_ = pos;
        }
        if (pageDrag_)
            picD_->setCursor(Qt::ClosedHandCursor);
        else if (hover)
            picD_->setCursor(Qt::OpenHandCursor);
        else
            picD_->unsetCursor();
    }
    lastMove_ = pos;
}

void frmPrintV::pageMouseUp(Qt::MouseButton, QPointF pos)
{
    if (!pageDrag_)
        return;
    // With the flag cleared, pageMouseMove below no longer shifts the box; it picks the hover
    // target and the cursor again.
    pageDrag_ = false;
    // Noted before pageMouseMove, which may change frameTarget_. From now on apply leaves the
    // legend where the user put it.
    legendMoved_ = legendMoved_ || frameTarget_ == 1;
    pageMouseMove(pos);
    layoutPage();
    enableApply();
}

void frmPrintV::gripMouseDown(Qt::MouseButton button, QPointF pos, int index)
{
    // Grips resize the diagram area only; while the frame surrounds the legend, it can be moved
    // but not resized.
    if (frameTarget_ != 0 || button != Qt::LeftButton || pageDrag_)
        return;
    // Grips count from 1, so 0 means that no grip is being dragged.
    gripDrag_ = index;
    dragStart_ = pos;
}

void frmPrintV::gripMouseMove(QPointF pos, int index)
{
    if (gripDrag_ == 0)
        return;
    // dragStart_ stays put here, unlike in pageMouseMove, because pos counts from the grip and the
    // grip travels with the frame. Pressed at x = 3 and moved to 8, the distance is 5; once
    // placeFrame has carried the grip 5 pixels along, the same pointer reads 3 again.
    layout_.printMargins[0] =
        pagemodel::dragGrip(layout_.printMargins[0], picD_->contentsRect().size(), index,
                            pos.x() - dragStart_.x(), pos.y() - dragStart_.y());
    placeFrame();
}

void frmPrintV::gripMouseUp(int)
{
    if (gripDrag_ == 0)
        return;
    gripDrag_ = 0;
    // During the drag only the frame moved; the diagram is drawn anew once, on release.
    layoutPage();
    enableApply();
}

// ---- the fields

bool frmPrintV::eventFilter(QObject* watched, QEvent* event)
{
    // 0 for the width box, 1 for the height box, -1 for the title box or any other object.
    const int size = watched == txtS_[0] ? 0 : watched == txtS_[1] ? 1 : -1;
    if (size < 0 && watched != txtT_)
        return QDialog::eventFilter(watched, event);
    auto* box = static_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // The text on entry is what Escape restores and what a later change is measured against.
        if (!holdFocusChecks_)
            focusText_ = box->text();
        break;
    case QEvent::FocusOut:
        if (holdFocusChecks_)
            break;
        if (size >= 0)
            leaveSizeBox(size);
        else if (box->text().trimmed().compare(focusText_.trimmed(), Qt::CaseInsensitive) != 0)
            enableApply();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any key takes the refusal mark off; the text is judged again when the box is left.
        if (size >= 0)
            markSizeBox(size, false);
        if (key->key() == Qt::Key_Escape) {
            box->setText(focusText_);
            // Swallowed, since Escape would otherwise go on to the dialog and close it.
            return true;
        }
        if (size < 0)
            break;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Checked before the focus moves, so a refused size keeps the user in the box.
            leaveSizeBox(size);
            if (!sizeRejected_[std::size_t(size)])
                (cmd_[1]->isEnabled() ? cmd_[1] : cmd_[0])->setFocus(Qt::TabFocusReason);
            return true;
        }
        const QString text = key->text();
        // Stops printable characters other than digits. Arrows, Backspace and Ctrl shortcuts pass,
        // so pasted text can still be non-numeric, which leaveSizeBox checks.
        const bool character = !text.isEmpty() && text.at(0).isPrint();
        if (character && !(key->modifiers() & Qt::ControlModifier) &&
            !(text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9'))
            return true;
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPrintV::leaveSizeBox(int index)
{
    QLineEdit* box = txtS_[std::size_t(index)];
    // An emptied box is no refusal: it gets back the text it had on entry.
    if (box->text().trimmed().isEmpty()) {
        box->setText(focusText_);
        return;
    }
    bool ok = rt::isNumeric(box->text().trimmed());
    // Only a size the user changed sets its partner: a box passed through unchanged would work
    // the typed size back out of its rounded partner (800 wide coming back as 799 or 801).
    const bool changed =
        box->text().trimmed().compare(focusText_.trimmed(), Qt::CaseInsensitive) != 0;
    if (ok && changed && chkProp_[0]->isChecked()) {
        const std::optional<QString> partner =
            pagemodel::aspectPartner(box->text(), index == 0, diagramSize());
        // No partner means the size cannot be used with the aspect kept, and it is refused like a
        // non-numeric one.
        ok = partner.has_value();
        if (ok)
            txtS_[std::size_t(1 - index)]->setText(*partner);
    }
    if (!ok) {
        // Kept aside because a box that gets the focus before the timer fires stores its own text
        // in focusText_. The timer puts this one back, so Escape still restores the text from
        // before the refused entry.
        const QString entered = focusText_;
        // The focus leaves and comes back without a check of any box on its way: a box left
        // in passing would rewrite the refused text or start this pass again.
        holdFocusChecks_ = true;
        setEnabled(false);
        QApplication::processEvents();
        setEnabled(true);
        holdFocusChecks_ = false;
        markSizeBox(index, true);
        // Left to the event loop, as the focus change that led here may still be under way. With
        // box as the context, the call is dropped if the box is destroyed first.
        QTimer::singleShot(0, box, [this, box, entered] {
            holdFocusChecks_ = true;
            box->setFocus(Qt::OtherFocusReason);
            holdFocusChecks_ = false;
            focusText_ = entered;
        });
        return;
    }
    if (changed)
        enableApply();
}

bool frmPrintV::sizeBoxRejected(int index) const
{
    return sizeRejected_[std::size_t(index)];
}

void frmPrintV::markSizeBox(int index, bool rejected)
{
    QLineEdit* box = txtS_[std::size_t(index)];
    // eventFilter calls this on each key press, so an unchanged mark returns before the palette is
    // touched.
    if (sizeRejected_[std::size_t(index)] == rejected)
        return;
    sizeRejected_[std::size_t(index)] = rejected;
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, rejected ? QColor(255, 128, 128)
                                              : palette().color(QPalette::Base));
    box->setPalette(colours);
}

// ---- the commands

void frmPrintV::command(int index)
{
    switch (index) {
    case 0: reject(); break;
    case 1: apply(); break;
    case 2:
        // Changes not yet applied are applied first, so the output follows what the boxes show.
        if (cmd_[1]->isEnabled())
            apply();
        printMode_ ? print() : save();
        break;
    default: break;
    }
}

void frmPrintV::apply()
{
    // The limited size goes back into the boxes, so the user sees the values that will be used.
    const pagemodel::PictureSize limited =
        pagemodel::limitPictureSize({txtS_[0]->text(), txtS_[1]->text()});
    txtS_[0]->setText(limited.width);
    txtS_[1]->setText(limited.height);
    const PixelRect& m = layout_.printMargins[0];
    const int first = printMode_ ? kFieldsPrintMargins : kFieldsPictureMargins;
    const bool keep = (printMode_ ? chkProp_[1] : chkProp_[0])->isChecked();
    // The same order as in load: bottom, left, right, top.
    writePreviewFields({{first, QString::number(m.bottom)},
                        {first + 1, QString::number(m.left)},
                        {first + 2, QString::number(m.right)},
                        {first + 3, QString::number(m.top)},
                        {kFieldKeepAspect, keep ? QString() : u"N"_qs}});
    ComBas::writeSetting(kEntryOrientation, orient_[1]->isChecked() ? u"L"_qs : QString());
    // A title given or taken away moves the plot area: a legend not placed by hand follows it.
    const QString title = txtT_->text().trimmed();
    // Four zeros mean that there is no legend box, and pageMouseMove skips it as a target. The
    // comparison must come before layout_.title takes the new title.
    if (title != layout_.title.value_or(QString()).trimmed() && !legendMoved_)
        layout_.printMargins[1] = {};
    layout_.title = title;
    // Comes after the setText calls above, whose textChanged would enable the button again.
    cmd_[1]->setEnabled(false);
    layoutPage();
}

void frmPrintV::print()
{
    PreviewSource* diagram = source();
    const QSize drawing = diagramSize();
    if (!diagram || drawing.isEmpty()) {
        reject();
        return;
    }
    const PixelRect kept = layout_.printMargins[0];
    QPrinter printer(QPrinter::HighResolution);
    // The hook runs first, so the orientation and the full page set below win over its choices.
    if (printerSetup())
        printerSetup()(printer);
    printer.setPageOrientation(orient_[0]->isChecked() ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait);
    // The sheet is the preview's page enlarged: the whole paper, margins and scale grown by the
    // same factor, so that what is printed is what the preview shows.
    printer.setFullPage(true);
    // Read after orientation and full page are set, since both change the printer's width and
    // height.
    const QSizeF paper(printer.width(), printer.height());
    const QSize page = picD_->contentsRect().size();
    layout_.printMargins[0] = pagemodel::scaleMargins(kept, paper, page);
    // The preview's scale times the mean of the two enlargements: a page of 400 x 600 on paper of
    // 4800 x 7260 dots gives (12 + 12.1) / 2 = 12.05. A page without size gives 0 instead of a
    // division by zero.
    const double scale =
        pagemodel::drawingScale(true, page, drawing, kept) *
        (page.width() > 0 && page.height() > 0
             ? (paper.width() / page.width() + paper.height() / page.height()) / 2
             : 0);
    diagram->printDiagram(printer, scale, layout_);
    layout_.printMargins[0] = kept;
    reject();
}

void frmPrintV::save()
{
    const bool toClipboard = chkProp_[2]->isChecked();
    const QString last = ComBas::readSetting(kEntryLastPicture);
    // Stored before the file dialog, so the choice is remembered even if the user cancels there.
    writePreviewFields({{kFieldClipboard, toClipboard ? u"1"_qs : u"0"_qs}});
    QString destination;
    if (!toClipboard) {
        destination = modComDLG::showSaveDialog(last, kFilter, ComBas::resText(kTextSavePicture),
                                                true);
        // Cancelled: the preview stays open and nothing is drawn.
        if (destination.trimmed().isEmpty())
            return;
        // Checked by name before the picture is drawn, so a wrong type costs no waiting.
        if (pictureoutput::kindOf(destination) == pictureoutput::Kind::Unknown) {
            reportNotSaved(kTextNoPictureType, destination);
            return;
        }
    }
    // No return may come between this and restoreOverrideCursor, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage picture;
    PreviewSource* diagram = source();
    const QSize drawing = diagramSize();
    const std::optional<QSize> size =
        pagemodel::exportSize({txtS_[0]->text(), txtS_[1]->text()});
    // If a condition fails, picture stays null; writePicture then returns false and the user gets
    // the message below.
    if (diagram && !drawing.isEmpty() && size && !size->isEmpty() && size->width() <= 30000 &&
        size->height() <= 30000) {
        picture = QImage(*size, QImage::Format_RGB32);
        // A QImage is null when its memory cannot be had, which is possible within the limit of
        // 30000 a side.
        if (!picture.isNull()) {
            picture.fill(Qt::white);
            // The mean of both directions: a diagram of 800 x 600 saved at 1600 x 1200 gives a
            // scale of 2.
            const double scale = (double(size->width()) / drawing.width() +
                                  double(size->height()) / drawing.height()) / 2;
            // The preview's margins grow with the picture as the scale does.
            const PixelRect kept = layout_.printMargins[0];
            if (layout_.previewScale > 0) {
                // With a scale of 2 and a preview scale of 0.5 the factor is 4, so a margin of 10
                // pixels becomes 40.
                const double f = scale / layout_.previewScale;
                layout_.printMargins[0] = pagemodel::scaleRect(kept, f, f);
            }
            QPainter painter(&picture);
            diagram->drawPreview(painter, *size, scale, layout_);
            layout_.printMargins[0] = kept;
        }
    }
    // The painter ended with its block above, so the picture is finished when it is read here.
    const bool written = writePicture(picture, destination, toClipboard);
    QApplication::restoreOverrideCursor();
    if (!written) {
        reportNotSaved(toClipboard ? kTextNotCopied : kTextNotSaved, destination);
        // The dialog stays open after a failure, so another name or the clipboard can be tried.
        return;
    }
    if (!toClipboard)
        ComBas::writeSetting(kEntryLastPicture, destination);
    else if (diagram)
        diagram->reportDone(ComBas::resText(kTextCopied)); // no file, no dialog: said here
    reject();
}

bool frmPrintV::writePicture(const QImage& image, const QString& destination, bool toClipboard)
{
    // Covers both a size that was refused and an image that could not be allocated.
    if (image.isNull())
        return false;
    const int quality = pagemodel::qualityPercent(hScroll1_->value());
    if (toClipboard)
        return pictureoutput::copyAsJpeg(image, quality);
    switch (pictureoutput::kindOf(destination)) {
    case pictureoutput::Kind::Jpeg: return pictureoutput::saveJpg(image, destination, quality);
    case pictureoutput::Kind::Bmp: return pictureoutput::saveBmp(image, destination);
    case pictureoutput::Kind::Gif: return pictureoutput::saveGif(image, destination);
    case pictureoutput::Kind::Unknown: break;
    }
    return false;
}

void frmPrintV::reportNotSaved(int textId, const QString& fileName)
{
    // The name is escaped because backslashes and braces, as in a Windows path, are control
    // characters in RTF.
    ComBas::showMsg(ComBas::resText(textId, ComBas::rtfEscape(fileName)), u"OO"_qs, {}, {},
                    ComBas::resText(kTextSavePicture), 0, {}, kStyleWarning);
}

void frmPrintV::storeQuality()
{
    // Keeps it to one write per dialog, even if done runs again.
    if (qualityStored_)
        return;
    qualityStored_ = true;
    writePreviewFields({{kFieldQuality, QString::number(hScroll1_->value())}});
}

// reject ends here, and so does closing the window, which QDialog turns into reject; the quality
// is therefore stored whichever way the dialog is left.
void frmPrintV::done(int r)
{
    storeQuality();
    // Must come before QDialog::done, which hides the window and would leave nothing to fade.
    if (isVisible())
        modSpecialEffects::fadeForm(this, false);
    QDialog::done(r);
    if (QWidget* main = ComBas::appWindows().mainWindow)
        main->raise();
}
