/*
 * Paints the preview page and the background behind it, and turns mouse events into signals. A
 * pointer position is moved by the border's offset before it is emitted, and the picture is drawn
 * at that same offset, so a reported point names the image pixel under it.
 */
#include "printpreview/pageview.h"

#include <QMouseEvent>
#include <QPainter>

namespace printpreview {

// The picture is held by reference: it must outlive this widget, and a repaint shows whatever it
// contains by then.
PageView::PageView(const QImage& page, QWidget* parent) : QFrame(parent), page_(page)
{
    setObjectName(u"picD"_qs);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // Without tracking, moves arrive only while a button is down.
    setMouseTracking(true);
}

void PageView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), palette().color(QPalette::Base));
    painter.drawImage(contentsRect().topLeft(), page_);
}

QPointF PageView::inPage(QPointF pos) const
{
    return pos - QPointF(contentsRect().topLeft());
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button(), inPage(event->position()));
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(inPage(event->position()));
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    emit released(event->button(), inPage(event->position()));
}

PageBackground::PageBackground(QWidget* parent) : QFrame(parent)
{
    setObjectName(u"picB"_qs);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Dark));
    setPalette(colours);
}

void PageBackground::setShadow(const QRect& page)
{
    page_ = page;
    update();
}

void PageBackground::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (page_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(91, 91, 94), 3));
    const int l = page_.left(), t = page_.top(), w = page_.width(), h = page_.height();
    // A page at left 10, 100 wide, ends at column 109; the 3 pixel pen centred on 111 covers 110
    // to 112, just outside it.
    painter.drawLine(l + w + 1, t + 6, l + w + 1, t + h + 1);
    painter.drawLine(l + 5, t + h + 1, l + w + 1, t + h + 1);
}

} // namespace printpreview
