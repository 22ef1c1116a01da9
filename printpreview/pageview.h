#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>

namespace printpreview {

// The page of the preview: a sunken box that shows the page picture the layout drew, and
// reports the mouse in page pixels (inside its border).
class PageView : public QFrame {
    Q_OBJECT
public:
    PageView(const QImage& page, QWidget* parent);

signals:
    void pressed(Qt::MouseButton button, QPointF pos);
    void moved(QPointF pos);
    void released(Qt::MouseButton button, QPointF pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF inPage(QPointF pos) const;

    const QImage& page_;
};

// The grey background of the page with the page's shadow along its right and bottom edge.
class PageBackground : public QFrame {
public:
    explicit PageBackground(QWidget* parent);
    // The page's outer rectangle, in this widget's coordinates.
    void setShadow(const QRect& page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect page_;
};

} // namespace printpreview
