#include "worksheet/lineevaluation.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/faultplace.h"
#include "worksheet/linehelpers.h"
#include "worksheet/linestatements.h"
#include "worksheet/resultline.h"
#include "worksheet/worksheeteditor.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/blanks.h"
#include "services/texts.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kCalculationError = 3930; // "Fehler beim Berechnen"
constexpr int kLocalsTwice = 2520;
constexpr int kOutOfMemory = 3455;
constexpr int kMessageStyle = 103;
constexpr int kFaultPlace = 3308; // the character where the fault is and the marked statement
constexpr int kCanceled = 3956;   // "Berechnung unterbrochen": Escape, no fault of the formula

const QString kBreak = QStringLiteral(" \\par\\par ");

// The value text of a user variable: "2", "3 - i·2".
QString userValueText(const QString& value, double imagPart)
{
    if (imagPart == 0.0)
        return value;
    QString text = value;
    if (!text.isEmpty())
        text += imagPart > 0 ? QStringLiteral(" + ") : QStringLiteral(" - ");
    return text + QStringLiteral("i·") + rt::cstr(std::fabs(imagPart));
}

// Whether nothing but blanks and empty lines follows the cursor: the end of the sheet as the
// user sees it (a sheet often ends in a few empty lines).
bool onlyBlanksFollow(const QTextCursor& cursor)
{
    QTextBlock block = cursor.block();
    int from = cursor.positionInBlock();
    for (; block.isValid(); block = block.next(), from = 0) {
        const QString text = block.text();
        for (qsizetype i = from; i < text.size(); ++i)
            if (!text[i].isSpace())
                return false;
    }
    return true;
}

} // namespace

LineEvaluation::LineEvaluation(WorksheetEditor& txtF) : txtF_(txtF), state_(txtF.evalState()) {}

std::vector<int> LineEvaluation::run(int& keyAscii)
{
    try {
        evaluate(keyAscii);
    } catch (const checked::ArithmeticError& e) {
        keyAscii = 0;
        showFaultMessage(ComBas::resText(kCalculationError) + kBreak + ComBas::resText(e.textId()),
                         ComBas::resText(kCalculationError));
    } catch (const std::bad_alloc&) {
        keyAscii = 0;
        showFaultMessage(
            ComBas::resText(kCalculationError) + kBreak + ComBas::resText(kOutOfMemory),
            ComBas::resText(kCalculationError));
    }
    return queuedKeys_;
}

void LineEvaluation::evaluate(int& keyAscii)
{
    // An error text left by an earlier line says nothing about this one.
    state_.evalErrorText.clear();
    setHidden(true);
    view_ = modRTFtxtHighlight::saveScrollPos(txtF_, true);
    locked_ = true;

    const QTextDocument& doc = *txtF_.document();
    const QTextBlock caretBlock = doc.findBlock(txtF_.textCursor().selectionStart());
    caretLine_ = caretBlock.blockNumber();
    lastLine_ = !caretBlock.next().isValid();
    nextLineAt_ = crlf::fromCursor(doc, caretBlock.position()) + caretBlock.length() + 1;
    int relPos = 0;
    const QString line = SelectLline(txtF_, relPos, true);
    lineStart_ = txtF_.textCursor().selectionStart();
    faultAt_ = lineStart_;

    QList<qsizetype> ends;
    const QStringList statements = lineStatements::split(lineStatements::formulaPart(line), &ends);
    // The statements of a line are one plot evaluation: its first curve clears the diagram.
    for (qsizetype k = 0; k < statements.size(); ++k) {
        state_.continuePlotEvaluation = k > 0;
        // A fault in this statement leaves the caret at the fault, or where it cannot be found
        // behind the statement's last non-blank character.
        const qsizetype begin = k > 0 ? ends[k - 1] + 1 : 0;
        qsizetype end = ends[k];
        typed_ = line.mid(begin, end - begin);
        typedAt_ = int(begin);
        while (end > begin && line[end - 1].isSpace())
            --end;
        faultAt_ = lineStart_ + int(end);
        if (!runStatement(statements[k], k + 1 == statements.size(), keyAscii))
            break;
    }
    state_.continuePlotEvaluation = false;

    setHidden(false);
    txtF_.setFocus();
    if (line.startsWith(QLatin1Char('\'')))
        caretToSelectionEnd();
    // A line without a statement to evaluate (only separators or closing brackets) keeps the
    // Enter key: its line break goes behind the line, as after a comment.
    if (keyAscii == 13 && !line.startsWith(QLatin1Char('\''))) {
        queuedKeys_.clear();
        caretToLineEnd();
    }
    // A result written at the end of the sheet leaves the caret on the empty line below it,
    // so that typing goes on in a line of its own; elsewhere it goes to the result line's end.
    if (resultAtEnd_)
        txtF_.ensureCursorVisible();
    else if (!workText_.isEmpty())
        queuedKeys_.push_back(Qt::Key_Left);
}

bool LineEvaluation::runStatement(const QString& statement, bool last, int& keyAscii)
{
    if (ComBas::trimBlanks(statement).isEmpty()) {
        restoreView();
        workText_.clear();
        if (!state_.evalErrorText.isEmpty()) {
            caretToSelectionEnd();
        } else {
            caretToSelectionStart();
            queuedKeys_.push_back(Qt::Key_Down);
            if (last)
                queuedKeys_.push_back(Qt::Key_Right);
        }
        return true;
    }

    workText_ = modParser::normalizeFormula(statement, true);
    keyAscii = 0;
    const lineStatements::Locals locals = lineStatements::splitLocals(workText_);
    if (locals.repeated) {
        showFaultMessage(ComBas::resText(kLocalsTwice, QStringLiteral("_$")),
                         ComBas::resText(kCalculationError));
        return false;
    }
    workText_ = locals.statement;
    if (ComBas::trimBlanks(workText_).isEmpty())
        return false;

    const lineStatements::Assignment assignment = lineStatements::splitAssignment(workText_);
    workText_ = assignment.formula;
    state_.assignTarget = assignment.target;
    if (assignment.present) {
        const QString refusal = lineStatements::acceptName(state_, assignment.target);
        if (!refusal.isEmpty()) {
            state_.evalErrorText = refusal;
            state_.assignTarget.clear();
            workText_.clear(); // as after an evaluation error: the caret goes behind the statement
            setHidden(false);
            showFaultMessage(refusal, QString());
            return true;
        }
    }

    setHidden(false);
    state_.resultCaption = modParser::typedText(workText_); // shown, never compiled
    QString varList = locals.varList;
    double imagPart = 0.0;
    const QString value = modParser::evalFormula(state_, workText_, varList, false, imagPart);
    // A matrix result went to the store under the name, which emptied assignTarget; it
    // replaces a variable of that name (case ignored). A number result replaces a matrix of
    // that name.
    if (state_.evalErrorText.isEmpty() && assignment.present && state_.assignTarget.isEmpty() &&
        state_.userVars.Existence(assignment.target))
        state_.userVars.Remove(assignment.target);
    if (state_.evalErrorText.isEmpty() && !state_.assignTarget.isEmpty()) {
        if (state_.matrices.isDataName(state_.assignTarget))
            state_.matrices.deleteMatrix(state_.assignTarget);
        // Binary, octal, hexadecimal and Roman values are read back in their notation.
        const QString digits = imagPart == 0.0 ? notationText(state_.resultType, value) : QString();
        state_.userVars.Add(state_.assignTarget,
                            digits.isEmpty() ? userValueText(value, imagPart) : digits,
                            state_.resultType, QString(), state_.overflowReached);
    }
    state_.assignTarget.clear();

    if (!state_.evalErrorText.isEmpty()) {
        workText_.clear();
        const QString place = placeOfFault();
        showFaultMessage(ComBas::resText(kCalculationError) + kBreak + state_.evalErrorText + place,
                         ComBas::resText(kCalculationError));
        return true;
    }
    if (!last) {
        caretToSelectionStart();
        return true;
    }
    return writeResult(value, imagPart);
}

bool LineEvaluation::writeResult(const QString& value, double imagPart)
{
    const StatementResult result{value, imagPart, state_.resultType, state_.resultComment,
                                 state_.resultCaption, state_.overflowReached};
    const FormulaDisplay* display = txtF_.formulaDisplay();
    const ResultLine rendered = renderResultLine(result, state_.matrices, txtF_.matrixTextForm(),
                                                 display && display->isShown());
    switch (rendered.kind) {
    case ResultLine::Kind::Line:
        writeLine(rendered.text, &rendered);
        return true;
    case ResultLine::Kind::NoLine:
        writeNoLine();
        return true;
    case ResultLine::Kind::Message:
        showMessage(rendered.messageBody, rendered.messageTitle);
        workText_.clear();
        return false;
    }
    return false;
}

// Inserts the text and a line break at the start of the line after the caret line (after a
// line break of its own when the caret line is the last); the caret goes behind it.
void LineEvaluation::writeLine(const QString& text, const ResultLine* rendered)
{
    QTextCursor cursor(txtF_.document());
    cursor.setPosition(crlf::toCursor(*txtF_.document(), nextLineAt_));
    QTextCharFormat format = cursor.charFormat();
    format.setForeground(Qt::black);
    // One edit, the text not copied: the line break a last line lacks, the text, its break.
    cursor.beginEditBlock();
    if (lastLine_)
        crlf::insert(cursor, crlf::lineBreak, format);
    crlf::insert(cursor, text, format);
    crlf::insert(cursor, crlf::lineBreak, format);
    cursor.endEditBlock();
    txtF_.setTextCursor(cursor);
    resultAtEnd_ = rendered && onlyBlanksFollow(cursor);

    restoreView();
    showFormula(rendered);
    workText_ = text.isEmpty() ? crlf::lineBreak : text; // never empty: a line was written
}

// A result without a line: the caret goes to the start of the next line, or on the last line
// two line breaks are written.
void LineEvaluation::writeNoLine()
{
    caretToSelectionEnd();
    const int caret = crlf::selection(txtF_).start;
    if (caret >= crlf::length(*txtF_.document())) {
        writeLine(QString(), nullptr);
        return;
    }
    crlf::placeCaret(txtF_, caret + 2);
    restoreView();
    showFormula(nullptr);
    workText_.clear();
}

void LineEvaluation::showFormula(const ResultLine* rendered)
{
    FormulaDisplay* display = txtF_.formulaDisplay();
    if (!display || !display->isShown())
        return;
    if (rendered && !ComBas::trimBlanks(rendered->displayText).isEmpty())
        display->showFormulaImage(rendered->displayCaption, rendered->displayText);
    else if (!state_.plotFormulaText.isEmpty())
        display->showFormulaImage(state_.plotFormulaText, QString());
}

void LineEvaluation::showMessage(const QString& body, const QString& title)
{
    state_.messageDisplay().showMessage(body, QStringLiteral("OO"), title, QStringLiteral("0"),
                                        kMessageStyle);
}

// The paragraph that names where the engine's fault lies in the typed statement, to follow the
// error text; the caret is moved there. Nothing when the fault cannot be found there.
QString LineEvaluation::placeOfFault()
{
    if (state_.evalErrorText == ComBas::resText(kCanceled))
        return {};
    const std::optional<FaultPlace> place = locateFault(typed_, state_.currentFaults());
    if (!place)
        return {};
    faultAt_ = lineStart_ + typedAt_ + int(place->caret);
    // A statement that is nothing but the faulty piece ("x") needs no marking.
    if (typed_.trimmed() == typed_.mid(place->begin, place->end - place->begin))
        return {};
    // A message that ends in a paragraph break needs one more, not two.
    static const QRegularExpression endsInBreak(QStringLiteral("\\\\par\\s*$"));
    const QString separator = state_.evalErrorText.contains(endsInBreak) ? QStringLiteral(" \\par ") : kBreak;
    return separator + ComBas::resText(kFaultPlace,
                                    {QString::number(typedAt_ + place->begin + 1),
                                     markedStatement(typed_, *place)});
}

void LineEvaluation::caretToSelectionStart()
{
    QTextCursor cursor = txtF_.textCursor();
    cursor.setPosition(cursor.selectionStart());
    txtF_.setTextCursor(cursor);
}

void LineEvaluation::showFaultMessage(const QString& body, const QString& title)
{
    QTextCursor cursor = txtF_.textCursor();
    cursor.setPosition(std::min(faultAt_, txtF_.document()->characterCount() - 1));
    txtF_.setTextCursor(cursor);
    txtF_.setCaretShownForMessage(true);
    showMessage(body, title);
    txtF_.setCaretShownForMessage(false);
}

void LineEvaluation::caretToSelectionEnd()
{
    QTextCursor cursor = txtF_.textCursor();
    cursor.setPosition(cursor.selectionEnd());
    txtF_.setTextCursor(cursor);
}

void LineEvaluation::caretToLineEnd()
{
    const QTextBlock block = txtF_.document()->findBlockByNumber(caretLine_);
    if (!block.isValid())
        return;
    QTextCursor cursor = txtF_.textCursor();
    cursor.setPosition(block.position() + block.length() - 1);
    txtF_.setTextCursor(cursor);
}

void LineEvaluation::setHidden(bool hidden)
{
    hidden_ = hidden;
    txtF_.setUpdatesEnabled(!hidden_ && !locked_);
}

void LineEvaluation::restoreView()
{
    modRTFtxtHighlight::restoreScrollPos(txtF_, view_);
    locked_ = false;
    setHidden(hidden_);
}
