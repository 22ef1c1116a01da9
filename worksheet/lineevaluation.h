#pragma once

#include "worksheet/scrollpos.h"

#include <QString>
#include <QStringList>

#include <vector>

class WorksheetEditor;
struct EvalState;
struct ResultLine;

// One Enter on the worksheet: evaluates the statements of the caret line and writes the result
// of the last one as a new line directly below it. The editor does not paint meanwhile.
// Whatever the outcome, the line evaluated stays as typed, a fault in it is marked there until
// the line is edited, and the caret goes to a line of its own for the next formula.
class LineEvaluation {
public:
    explicit LineEvaluation(WorksheetEditor& txtF);

    // keyAscii (13) becomes 0: the Enter key's line break, where the line has nothing to
    // evaluate, is written here too.
    void run(int& keyAscii);

private:
    void evaluate(int& keyAscii);
    // false when the rest of the line is not to be processed.
    bool runStatement(const QString& statement, bool last, int& keyAscii);
    // The notes on a statement that succeeded: an assignment to a name written with other
    // capitals, a comparison beside + or -, the power of a vector.
    void noteReadings(const QString& replaced);
    bool writeResult(const QString& value, double imagPart);
    void writeLine(const QString& text, const ResultLine* rendered);
    void insertInSteps(QTextCursor& cursor, const QString& text, const QTextCharFormat& format,
                       const ResultLine* rendered);
    void writeNoLine();
    void showFormula(const ResultLine* rendered);
    // The one place that decides where the caret goes after Enter, and marks the faults.
    void finish(int& keyAscii);

    void showMessage(const QString& body, const QString& title);
    // Puts the caret at the fault of the statement that failed, and shows it there while the
    // message is open.
    void showFaultMessage(const QString& body, const QString& title);
    QString placeOfFault();
    // The message of the failed statement, with the place of its fault.
    void showCalculationError();
    // Marks characters [begin, end) of the caret line as faulty; the whole statement when
    // the range is empty.
    void markFault(qsizetype begin = 0, qsizetype end = 0);
    // The decimal marks that the worksheet wrote for others typed go back to the typed ones in
    // the caret line: a line that fails stays as typed.
    void restoreTypedMarks();
    void restoreDateMarks(const QString& lineAsTyped);
    // The message of a number refused for its marks, where they were typed as thousands
    // separators; empty otherwise.
    QString thousandsMessage(qsizetype begin, qsizetype end) const;
    QString definingLineNote() const;
    // The editor paints only while it is neither hidden nor locked by the scroll keeping.
    void setHidden(bool hidden);
    void restoreView();

    WorksheetEditor& txtF_;
    EvalState& state_;
    modRTFtxtHighlight::ScrollPoint view_;
    bool hidden_ = false;
    bool locked_ = false;
    int caretLine_ = 0;     // 0-based index of the logical line that holds the caret
    bool lastLine_ = false; // the caret line is the last line
    int nextLineAt_ = 0;    // where the line after the caret line started before the evaluation
    int lineStart_ = 0;     // document position of the caret line's start
    int faultAt_ = 0;       // document position where a fault of the statement puts the caret
    QString typed_;         // the statement being evaluated as typed
    QString typedMarks_;    // typed_ with the decimal marks as typed
    std::vector<std::pair<int, QChar>> marks_; // caret line positions of marks written for others
    int typedAt_ = 0;       // where it starts in the caret line
    int resultEnd_ = -1;    // block number of the last line of the result written, -1 for none
    std::vector<std::pair<qsizetype, qsizetype>> faults_; // faulty pieces of the caret line
    // Comment lines the result of the line shows: how its statements were read where that may
    // surprise.
    QStringList notes_;
    QString commentStartNote_; // a comment that starts inside a number, told with a fault too
};
