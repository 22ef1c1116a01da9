#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <array>

class QLabel;

// A rectangular frame line with eight square grips at its corners and edge middles and an
// optional caption. It reports presses, moves and releases on a grip with the grip's number
// (1 to 8, counter-clockwise from the top-left corner) and the position in the grip's own
// pixels; the host decides what a drag means. With a transparent surface only the line, the
// grips and a shown caption take mouse input: a press elsewhere reaches the widget beneath.
class Frame3D : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGripSize = 6;

    explicit Frame3D(QWidget* parent = nullptr);

    // The grip size minus 1.
    int edgeSize() const { return kGripSize - 1; }

    QColor edgeColor() const { return edgeColor_; }
    void setEdgeColor(const QColor& colour);
    QColor frameColor() const { return frameColor_; }
    void setFrameColor(const QColor& colour);
    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    // false: transparent surface.
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque);
    QString caption() const;
    void setCaption(const QString& text);

    QWidget* grip(int index) const { return grips_[std::size_t(index - 1)]; }

signals:
    void edgeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF pos, int index);
    void edgeMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPointF pos,
                       int index);
    void edgeMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF pos, int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeParts();
    void updateMask();

    std::array<QWidget*, 8> grips_{};
    QLabel* label_ = nullptr;
    QColor edgeColor_ = Qt::black;
    QColor frameColor_ = Qt::black;
    QColor backColor_;
    bool opaque_ = true;
};
