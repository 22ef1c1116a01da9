#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class WorksheetEditor;

// The line-number gutter picLines beside the worksheet: the number of every visible line,
// level with it; the lines from the caret's to the selection's last character in the window
// text colour, the others grey; a grey line along its right edge.
class LineNumberGutter : public QWidget {
public:
    explicit LineNumberGutter(WorksheetEditor* editor, QWidget* parent = nullptr);

    struct Number {
        int number = 0;   // as shown, from 1
        int baseline = 0; // in the gutter's coordinates
        bool current = false;
    };
    // What the gutter paints now.
    std::vector<Number> numbers() const;

    // Paints the gutter again (after keys, clicks, caret moves, scrolling and text changes).
    void DrawLines();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<WorksheetEditor> editor_;
};
