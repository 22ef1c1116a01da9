/*
 * Builds the frame from a painted line and child widgets, eight grips and a caption label. A
 * resize or a new caption runs placeParts, which moves the children and then rebuilds the mask
 * from their new places; the mask is what opens the surface when the frame is not opaque. The
 * grips hand their mouse events on as signals of the frame and move nothing themselves.
 */
#include "printpreview/frame3d.h"

#include "printpreview/pagemodel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// One grip: white, with a filled inner square in the frame's edge colour.
class Grip : public QWidget {
public:
    Grip(Frame3D& frame, int index) : QWidget(&frame), frame_(frame), index_(index)
    {
        setFixedSize(Frame3D::kGripSize, Frame3D::kGripSize);
        // In grip order, counter-clockwise from the top left: corners 1 and 5 share one diagonal,
        // corners 3 and 7 the other.
        static constexpr Qt::CursorShape cursors[] = {
            Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
            Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor};
        setCursor(cursors[index - 1]);
        setObjectName(u"picE"_qs + QString::number(index));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A grip of 6 pixels gets a 4 x 4 square inside a white rim one pixel wide.
        painter.fillRect(1, 1, Frame3D::kGripSize - 2, Frame3D::kGripSize - 2, frame_.edgeColor());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        emit frame_.edgeMouseDown(e->button(), e->modifiers(), e->position(), index_);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        emit frame_.edgeMouseMove(e->buttons(), e->modifiers(), e->position(), index_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        emit frame_.edgeMouseUp(e->button(), e->modifiers(), e->position(), index_);
    }

private:
    Frame3D& frame_;
    int index_;
};

} // namespace

Frame3D::Frame3D(QWidget* parent) : QWidget(parent)
{
    backColor_ = palette().color(QPalette::Button);
    label_ = new QLabel(this);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->hide();
    for (int i = 1; i <= 8; ++i) {
        grips_[std::size_t(i - 1)] = new Grip(*this, i);
        grips_[std::size_t(i - 1)]->setMouseTracking(true);
    }
    // Needs the label and all eight grips, so it comes last.
    placeParts();
}

void Frame3D::setEdgeColor(const QColor& colour)
{
    edgeColor_ = colour;
    // The colour is painted by the grips, not by the frame, so they are what must be repainted.
    for (QWidget* grip : grips_)
        grip->update();
}

void Frame3D::setFrameColor(const QColor& colour)
{
    frameColor_ = colour;
    update();
}

void Frame3D::setBackColor(const QColor& colour)
{
    backColor_ = colour;
    update();
}

void Frame3D::setOpaque(bool opaque)
{
    opaque_ = opaque;
    updateMask();
    update();
}

QString Frame3D::caption() const
{
    return label_->text();
}

void Frame3D::setCaption(const QString& text)
{
    label_->setText(text);
    label_->adjustSize();
    label_->setVisible(!text.isEmpty());
    placeParts();
}

void Frame3D::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (opaque_)
        painter.fillRect(rect(), backColor_);
    const int e = kGripSize;
    if (width() > 2 * e && height() > 2 * e) {
        painter.setPen(frameColor_);
        // drawRect reaches one pixel beyond the size it is given, hence the -1: at a width of 100
        // the line runs from x = 6 to x = 93, the same ring that updateMask leaves open.
        painter.drawRect(e, e, width() - 2 * e - 1, height() - 2 * e - 1);
    }
}

void Frame3D::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void Frame3D::placeParts()
{
    const int w = width(), h = height(), e = kGripSize;
    const int midX = pagemodel::roundEven(w / 2.0 - e / 2.0);
    const int midY = pagemodel::roundEven(h / 2.0 - e / 2.0);
    const QPoint places[] = {{0, 0},         {0, midY},     {0, h - e},     {midX, h - e},
                             {w - e, h - e}, {w - e, midY}, {w - e, 0},     {midX, 0}};
    for (std::size_t i = 0; i < grips_.size(); ++i)
        grips_[i]->move(places[i]);
    label_->move(16, 0);
    updateMask();
}

void Frame3D::updateMask()
{
    if (opaque_) {
        clearMask();
        return;
    }
    const int e = kGripSize;
    // The inner rectangle is one pixel smaller on each side, which leaves a ring one pixel wide.
    QRegion region = QRegion(e, e, width() - 2 * e, height() - 2 * e)
                         .subtracted(QRegion(e + 1, e + 1, width() - 2 * e - 2, height() - 2 * e - 2));
    for (QWidget* grip : grips_)
        region += grip->geometry();
    // isVisibleTo also counts a caption set while the frame itself is still hidden, where
    // isVisible would be false.
    if (label_->isVisibleTo(this))
        region += label_->geometry();
    setMask(region);
}
