#pragma once

#include <QLabel>

// A one-line label that a narrow window does not widen: a text longer than the room ends in "…"
// where a word would otherwise be cut, and the whole text is its tooltip. text() stays whole.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    // The text as it is painted at the label's width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
