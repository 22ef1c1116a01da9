#pragma once

#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextDocument;
class QWidget;

// A text control of the program as the worksheet's helpers see it: the worksheet is a
// plain-text editor (laid out only where it is seen), the editor windows and message boxes are
// rich-text editors. A view converts from either; it goes null when its control is deleted.
class TextView {
public:
    TextView() = default;
    // Taken const as well: a view of a control given read-only is used read-only.
    TextView(const QTextEdit& editor);      // NOLINT(google-explicit-constructor)
    TextView(const QPlainTextEdit& editor); // NOLINT(google-explicit-constructor)
    // The view of the widget when it is one of the two controls, else a null view.
    static TextView of(QWidget* widget);

    bool isNull() const { return area_.isNull(); }
    QAbstractScrollArea* widget() const { return area_.data(); }
    QTextDocument* document() const;
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor& cursor) const;
    // Shows the document (one with a plain-text layout in a plain-text editor).
    void setDocument(QTextDocument* document) const;
    void ensureCursorVisible() const;
    bool isReadOnly() const;
    void setExtraSelections(const QList<QTextEdit::ExtraSelection>& selections) const;

    friend bool operator==(const TextView& a, const TextView& b) { return a.area_ == b.area_; }

private:
    QTextEdit* rich() const;
    QPlainTextEdit* plain() const;

    QPointer<QAbstractScrollArea> area_;
    bool plain_ = false;
};
