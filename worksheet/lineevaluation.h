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
class LineEvaluation {
public:
    explicit LineEvaluation(WorksheetEditor& txtF);

    // keyAscii (13) becomes 0 once a statement is evaluated, so that Enter adds no line break
    // of its own. Returns the keys (Qt key codes) the editor is to handle after the Enter key.
    std::vector<int> run(int& keyAscii);

private:
    void evaluate(int& keyAscii);
    // false when the rest of the line is not to be processed.
    bool runStatement(const QString& statement, bool last, int& keyAscii);
    bool writeResult(const QString& value, double imagPart);
    void writeLine(const QString& text, const ResultLine* rendered);
    void writeNoLine();
    void showFormula(const ResultLine* rendered);

    void showMessage(const QString& body, const QString& title);
    void caretToSelectionStart();
    void caretToSelectionEnd();
    // Puts the caret at the fault of the statement that failed, so that the user sees what to
    // correct, and shows it there while the message is open.
    void showFaultMessage(const QString& body, const QString& title);
    QString placeOfFault();
    void caretToLineEnd();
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
    int typedAt_ = 0;       // where it starts in the caret line
    QString workText_;      // of the last statement processed: what it wrote, or its text
    bool resultAtEnd_ = false; // a result line was written at the end of the sheet
    std::vector<int> queuedKeys_;
};
