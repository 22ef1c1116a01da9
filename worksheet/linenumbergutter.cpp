/*
 * Paints line numbers beside an editor, right-aligned and level with its text. The editor's line,
 * scroll and text signals lead to DrawLines, which only schedules a repaint. paintEvent then asks
 * numbers() for the lines visible at that moment, so no line data is kept between paints.
 */
#include "worksheet/linenumbergutter.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/worksheeteditor.h"

#include "services/ui/rtfplain.h"

#include <QPainter>
#include <QScrollBar>

namespace {

constexpr double kFontPoints = 9.75;
constexpr int kMargin = 2;

} // namespace

LineNumberGutter::LineNumberGutter(WorksheetEditor* editor, QWidget* parent)
    : QWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("picLines"));
    QFont numbersFont(ComBas::substituteFamily(QStringLiteral("Courier New")));
    numbersFont.setPointSizeF(kFontPoints);
    setFont(numbersFont);
    if (!editor)
        return;
    connect(editor, &WorksheetEditor::linesChanged, this, &LineNumberGutter::DrawLines);
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LineNumberGutter::DrawLines);
    connect(editor, &QPlainTextEdit::textChanged, this, &LineNumberGutter::DrawLines);
}

void LineNumberGutter::DrawLines()
{
    update();
}

std::vector<LineNumberGutter::Number> LineNumberGutter::numbers() const
{
    std::vector<Number> shown;
    // The QPointer turns null once the editor is destroyed; a repaint after that shows no numbers.
    if (!editor_)
        return shown;
    // The caret's line and that of the selection's last character.
    const crlf::Selection selection = crlf::selection(*editor_);
    const int caretLine = editor_->LineForCharacterIndex(selection.start);
    // An empty selection at 4 gives last = 3, below start, so only the caret's line is current;
    // length 3 gives 6, and that character's line ends the range.
    const int last = selection.start + selection.length - 1;
    const int lastLine = last > selection.start ? editor_->LineForCharacterIndex(last) : caretLine;

    const int offset =
        mapFromGlobal(editor_->viewport()->mapToGlobal(QPoint(0, 0))).y();
    for (const WorksheetEditor::VisibleLine& line : editor_->visibleLines()) {
        const int top = line.top + offset;
        // Relies on the lines coming from top to bottom: the first one below the gutter ends the
        // list.
        if (top > height())
            break;
        shown.push_back({line.number + 1, top + line.ascent,
                         line.number >= caretLine && line.number <= lastLine});
    }
    return shown;
}

void LineNumberGutter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QColor grey = palette().color(QPalette::Dark);
    const QColor text = palette().color(QPalette::WindowText);
    const QFontMetrics metrics(font());
    for (const Number& n : numbers()) {
        const QString digits = QString::number(n.number);
        painter.setPen(n.current ? text : grey);
        // With width 40 and digits 14 wide, x is 40 - 2 - 14 = 24.
        painter.drawText(width() - kMargin - metrics.horizontalAdvance(digits), n.baseline,
                         digits);
    }
    painter.setPen(grey);
    painter.drawLine(width() - 1, 0, width() - 1, height());
}
