#include "worksheet/lineevaluation.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/editorkeys.h"
#include "worksheet/faultplace.h"
#include "worksheet/highlighter.h"
#include "worksheet/linehelpers.h"
#include "worksheet/linestatements.h"
#include "worksheet/longlinelayout.h"
#include "worksheet/resultline.h"
#include "worksheet/worksheeteditor.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/readingnotes.h"
#include "engine/reservednames.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "platform/core/stopped.h"
#include "services/blanks.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kCalculationError = 3930; // "Fehler beim Berechnen"
constexpr int kLocalsTwice = 2520;
constexpr int kOutOfMemory = 3455;
constexpr int kMessageStyle = 103;
constexpr int kFaultPlace = 3308; // line and column of the fault, and the marked statement
// Characters of a result text inserted in one step: some tens of milliseconds.
constexpr qsizetype kInsertStep = qsizetype(1) << 18;
// Lines inserted in one step: each is a block of the document, so that short lines cost more
// than their characters tell.
constexpr qsizetype kInsertLines = 8192;
constexpr int kCutText = 3434; // the text form was stopped, the matrix is stored whole
constexpr int kCanceled = 3956;   // "Berechnung unterbrochen": Escape, no fault of the formula
constexpr int kCommentOnly = 3538; // fixP without a fixed point, assigned
constexpr int kNothingAssigned = 3181; // "name :=" with no formula after it
constexpr int kOtherCapitalsNote = 3838; // an assignment replaces a name with other capitals
constexpr int kComparisonNote = 3839;    // a comparison beside + or -, as it is read
constexpr int kThousandsMarks = 3890;    // a number typed with thousands separators
constexpr int kDefiningLine = 3749;      // an unknown name that another line gives a value
constexpr int kReservedDefiningLine = 3713; // ... where that line assigns a reserved name
constexpr int kSquareBrackets = 3748;    // a failed statement with [ or ]
// Characters of the defining statement quoted in that note.
constexpr qsizetype kQuotedStatement = 60;

// The decimal marks of block that the worksheet wrote for other typed ones: position in the
// line and the typed mark.
std::vector<std::pair<int, QChar>> typedMarks(const QTextBlock& block)
{
    std::vector<std::pair<int, QChar>> marks;
    const QString text = block.text();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString typed =
            fragment.charFormat().property(editorKeys::kTypedMarkProperty).toString();
        if (typed.size() != 1)
            continue;
        for (int p = fragment.position() - block.position(),
                 end = p + fragment.length();
             p < end && p < text.size(); ++p)
            if ((text[p] == u'.' || text[p] == u',') && text[p] != typed[0])
                marks.emplace_back(p, typed[0]);
    }
    return marks;
}

// The name already held under target's letters with other capitals: a user variable or a
// named matrix. Empty when there is none or it is written the same.
QString otherSpelling(const EvalState& state, const QString& target)
{
    QString held;
    if (state.userVars.Existence(target)) {
        for (int id = 1; id <= state.userVars.Count(); ++id)
            if (state.userVars.varnFromID(id).trimmed().compare(target.trimmed(),
                                                                Qt::CaseInsensitive) == 0)
                held = state.userVars.varnFromID(id);
    } else if (const std::optional<int> id = state.matrices.findMatrix(target);
             id && *id >= 0 && *id < int(state.matrices.userFields().size()))
        held = state.matrices.userFields()[size_t(*id)].name;
    held = held.trimmed();
    return held == target.trimmed() ? QString() : held;
}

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

} // namespace

LineEvaluation::LineEvaluation(WorksheetEditor& txtF) : txtF_(txtF), state_(txtF.evalState()) {}

void LineEvaluation::run(int& keyAscii)
{
    try {
        evaluate(keyAscii);
    } catch (const stoppable::Stopped&) {
        keyAscii = 0;
        state_.evalErrorText = ComBas::resText(kCanceled);
        showFaultMessage(state_.evalErrorText, state_.evalErrorText);
    } catch (const checked::ArithmeticError& e) {
        keyAscii = 0;
        markFault();
        showFaultMessage(ComBas::resText(kCalculationError) + kBreak + ComBas::resText(e),
                         ComBas::resText(kCalculationError));
    } catch (const std::bad_alloc&) {
        keyAscii = 0;
        markFault();
        showFaultMessage(
            ComBas::resText(kCalculationError) + kBreak + ComBas::resText(kOutOfMemory),
            ComBas::resText(kCalculationError));
    }
    state_.continuePlotEvaluation = false;
    finish(keyAscii);
}

void LineEvaluation::evaluate(int& keyAscii)
{
    // An error text left by an earlier line says nothing about this one.
    state_.evalErrorText.clear();
    notes_.clear();
    setHidden(true);
    view_ = modRTFtxtHighlight::saveScrollPos(txtF_, true);
    locked_ = true;

    const QTextDocument& doc = *txtF_.document();
    const QTextBlock caretBlock = doc.findBlock(txtF_.textCursor().selectionStart());
    caretLine_ = caretBlock.blockNumber();
    lastLine_ = !caretBlock.next().isValid();
    nextLineAt_ = crlf::fromCursor(doc, caretBlock.position()) + caretBlock.length() + 1;
    int relPos = 0;
    QString line;
    {
        // Selecting the line needs no layout of it: a long one is laid out once, where the
        // caret goes when the line has ended.
        const LongLinesHeld held(txtF_);
        line = SelectLline(txtF_, relPos, true);
    }
    commentStartNote_ = readingnotes::commentStartNote(line);
    if (!commentStartNote_.isEmpty())
        notes_.append(commentStartNote_);
    marks_ = line == caretBlock.text() ? typedMarks(caretBlock) : decltype(marks_){};
    QString lineAsTyped = line;
    for (const auto& [p, mark] : marks_)
        lineAsTyped[p] = mark;
    lineStart_ = txtF_.textCursor().selectionStart();
    faultAt_ = lineStart_;

    // From here the line is evaluated: its reading answers Escape as its loops do.
    const keystate::EvaluationScope evaluation;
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
        typedMarks_ = lineAsTyped.mid(begin, end - begin);
        typedAt_ = int(begin);
        while (end > begin && line[end - 1].isSpace())
            --end;
        faultAt_ = lineStart_ + int(end);
        if (!runStatement(statements[k], k + 1 == statements.size(), keyAscii))
            break;
    }
    state_.continuePlotEvaluation = false;
    restoreDateMarks(lineAsTyped);
}

// A date keeps the marks it was typed with: 31.01.2026 stays under the decimal comma.
void LineEvaluation::restoreDateMarks(const QString& lineAsTyped)
{
    if (marks_.empty())
        return;
    static const QRegularExpression date(
        QStringLiteral(R"((?<![\d.,])\d{1,4}([.,])\d{1,2}\1\d{1,4}(?![\d.,]))"));
    decltype(marks_) dateMarks, others;
    for (const auto& mark : marks_) {
        bool inDate = false;
        for (auto it = date.globalMatch(lineAsTyped); it.hasNext() && !inDate;) {
            const QRegularExpressionMatch m = it.next();
            inDate = mark.first >= m.capturedStart() && mark.first < m.capturedEnd();
        }
        (inDate ? dateMarks : others).push_back(mark);
    }
    if (dateMarks.empty())
        return;
    marks_ = std::move(dateMarks);
    restoreTypedMarks();
    marks_ = std::move(others);
}

// Whatever the line ended in (a value, a matrix, a command without a value, a trailing ";", an
// error, a refused name, Escape), the next formula goes on an empty line directly below what the
// line wrote, so that the keys typed next never change the line evaluated. A line with nothing
// to evaluate (a comment, separators only, an empty line) gets the Enter key's own line break
// behind it.
void LineEvaluation::finish(int& keyAscii)
{
    if (locked_)
        restoreView();
    setHidden(false);
    txtF_.setFocus();
    const QTextDocument& doc = *txtF_.document();
    const QTextBlock line = doc.findBlockByNumber(caretLine_);
    const bool nothingEvaluated = keyAscii == 13;
    keyAscii = 0;
    // The editor walks from the top of the view to the caret below a result over every line
    // between; long rows of a matrix result are measured there, not laid out.
    const QTextBlock resultEnd = resultEnd_ >= 0 ? doc.findBlockByNumber(resultEnd_) : QTextBlock();
    const LongLineMeasure measure(txtF_, resultEnd);
    if (resultEnd.isValid())
        caretToLineBelow(txtF_, resultEnd);
    else if (line.isValid())
        caretToLineBelow(txtF_, line, nothingEvaluated);
    highlight::markFaults(line, faults_);
    txtF_.ensureCursorVisible();
}

bool LineEvaluation::runStatement(const QString& statement, bool last, int& keyAscii)
{
    // A trailing ";" keeps the line quiet, as does a statement of blanks and tabs alone.
    if (ComBas::trimBlanks(modParser::tabsAsBlanks(statement)).isEmpty()) {
        restoreView();
        return true;
    }

    keyAscii = 0;
    if (modParser::refuseReservedMark(state_, statement)) {
        setHidden(false);
        showCalculationError();
        return true;
    }
    QString formula = modParser::normalizeFormula(statement, true);
    const lineStatements::Locals locals = lineStatements::splitLocals(formula);
    if (locals.repeated) {
        markFault();
        showFaultMessage(ComBas::resText(kLocalsTwice, QStringLiteral("_$")),
                         ComBas::resText(kCalculationError));
        return false;
    }
    formula = locals.statement;
    if (ComBas::trimBlanks(formula).isEmpty())
        return false;

    const lineStatements::Assignment assignment = lineStatements::splitAssignment(formula);
    formula = assignment.formula;
    state_.assignTarget = assignment.target;
    if (assignment.present) {
        // The refusal quotes the name as typed: "2x", not the tidied "2*x".
        const qsizetype assign = typed_.indexOf(QStringLiteral(":="));
        const QString typedName =
            assign < 0 ? QString() : lineStatements::trimName(QStringView(typed_).left(assign));
        const QString refusal =
            lineStatements::acceptName(state_, assignment.target, typedName);
        if (!refusal.isEmpty()) {
            // A later use of a constant's name as a value reads the constant: it gets a note.
            if (lineStatements::isReservedName(state_, assignment.target) &&
                (state_.userConsts.find(assignment.target) ||
                 EngineReservedNames(state_).constantNameList().contains(
                     QLatin1Char('|') + assignment.target.trimmed() + QLatin1Char('|'),
                     Qt::CaseInsensitive))) {
                auto& refused = state_.refusedAssignments;
                const QString name = typedName.isEmpty() ? assignment.target : typedName;
                std::erase_if(refused, [&](const auto& r) {
                    return r.first.compare(name, Qt::CaseInsensitive) == 0;
                });
                refused.emplace_back(name, typed_.trimmed());
            }
            state_.evalErrorText = refusal;
            state_.assignTarget.clear();
            const QString marked = typedName.isEmpty() ? assignment.target : typedName;
            const qsizetype name = typed_.indexOf(marked);
            markFault(std::max<qsizetype>(name, 0), name < 0 ? 0 : name + marked.size());
            setHidden(false);
            showFaultMessage(refusal, QString());
            return true;
        }
    }

    if (assignment.present && ComBas::trimBlanks(formula).isEmpty()) {
        // "a :=" gives no value: the name keeps what it holds, a matrix its result block too.
        state_.assignTarget.clear();
        state_.evalErrorText =
            ComBas::resText(kNothingAssigned, {modParser::typedText(assignment.target)});
        markFault();
        setHidden(false);
        showFaultMessage(state_.evalErrorText, ComBas::resText(kCalculationError));
        return false;
    }
    const QString replaced =
        assignment.present ? otherSpelling(state_, assignment.target) : QString();
    setHidden(false);
    state_.resultCaption = modParser::typedText(formula); // shown, never compiled
    QString varList = locals.varList;
    double imagPart = 0.0;
    state_.namesReadAsValues.clear();
    state_.untakenBranches.clear();
    state_.branchChoices = 0;
    const QString value = modParser::evalFormula(state_, formula, varList, false, imagPart);
    // A matrix result went to the store under the name, which emptied assignTarget; it
    // replaces a variable of that name (case ignored). A number result replaces a matrix of
    // that name.
    if (state_.evalErrorText.isEmpty() && assignment.present && state_.assignTarget.isEmpty() &&
        state_.userVars.Existence(assignment.target))
        state_.userVars.Remove(assignment.target);
    // fixP's comment is no value when it found no fixed point.
    const bool message = state_.resultType == ResultType::Message;
    if (state_.evalErrorText.isEmpty() && !state_.assignTarget.isEmpty() && message &&
        state_.commentOnly)
        state_.evalErrorText = ComBas::resText(kCommentOnly);
    if (state_.evalErrorText.isEmpty() && !state_.assignTarget.isEmpty()) {
        if (state_.matrices.isDataName(state_.assignTarget))
            state_.matrices.deleteMatrix(state_.assignTarget);
        // Binary, octal, hexadecimal and Roman values are read back in their notation; a fixed
        // point is a plain number, its comment stays with this line.
        const QString digits = imagPart == 0.0 ? notationText(state_.resultType, value) : QString();
        state_.userVars.Add(state_.assignTarget,
                            digits.isEmpty() ? userValueText(value, imagPart) : digits,
                            message ? ResultType::Decimal : state_.resultType, QString(),
                            state_.overflowReached);
    }
    state_.assignTarget.clear();

    if (state_.evalErrorText == ComBas::resText(kCanceled)) {
        // The user's Escape is no error of the calculation: the box says only what happened,
        // once, and the line's later statements do not run.
        showFaultMessage(state_.evalErrorText, state_.evalErrorText);
        return false;
    }
    if (!state_.evalErrorText.isEmpty()) {
        showCalculationError();
        return true;
    }
    noteReadings(replaced);
    if (!last)
        return true;
    return writeResult(value, imagPart);
}

void LineEvaluation::noteReadings(const QString& replaced)
{
    const qsizetype assign = typed_.indexOf(QStringLiteral(":="));
    if (!replaced.isEmpty() && assign >= 0) {
        const QString typedName = lineStatements::trimName(QStringView(typed_).left(assign));
        notes_.append(ComBas::resText(kOtherCapitalsNote, QStringList{typedName, replaced}));
    }
    // The branch an "if" did not take was not evaluated: how its text reads says nothing.
    const QString typed =
        readingnotes::withoutUntakenBranches(typed_, state_.untakenBranches, state_.branchChoices);
    const QString typedMarks = readingnotes::withoutUntakenBranches(
        typedMarks_, state_.untakenBranches, state_.branchChoices);
    for (const readingnotes::ComparisonReading& r : readingnotes::comparisonReadings(typed))
        notes_.append(ComBas::resText(kComparisonNote, QStringList{r.typed, r.read, r.meant}));
    if (state_.vectorPowered) {
        const QString note = readingnotes::vectorPowerNote(state_.vectorExponent);
        if (!notes_.contains(note))
            notes_.append(note);
    }
    for (const QString& note : readingnotes::statementNotes(typed, state_.slashDatesRead))
        if (!notes_.contains(note))
            notes_.append(note);
    // Typed marks: "2,500" that the worksheet shows as 2.500 under the decimal point.
    const QChar decimal = ComBas::numberDisplay().decimalMode == 1 ? u',' : u'.';
    for (const QString& note : readingnotes::groupOfThreeNotes(typedMarks, decimal))
        if (!notes_.contains(note))
            notes_.append(note);
    // Only where the name was read as the constant: a call that binds it (a running variable, a
    // local) has its own.
    for (const auto& [name, refused] : state_.refusedAssignments)
        if (state_.namesReadAsValues.contains(name.trimmed(), Qt::CaseInsensitive) &&
            readingnotes::usesNameAsValue(typed, name))
            notes_.append(readingnotes::refusedNameNote(name, refused));
    for (const QString& note : std::as_const(state_.matrixCellsLeftOut))
        if (!notes_.contains(note))
            notes_.append(note);
}

void LineEvaluation::showCalculationError()
{
    QString place = placeOfFault();
    // "max(1'234.5; 3)": the comment cut the line, which is why it fails.
    if (!commentStartNote_.isEmpty()) {
        static const QRegularExpression commentMark(QStringLiteral("^'\\s*"));
        place += kBreak + QString(commentStartNote_).remove(commentMark);
    }
    if (const QString defining = definingLineNote(); !defining.isEmpty())
        place += kBreak + defining;
    // Not those of a text argument, a file name or a label, which are read as typed.
    if (const QString formula = modParser::holdTextArguments(typed_);
        formula.contains(u'[') || formula.contains(u']'))
        place += kBreak + ComBas::resText(kSquareBrackets);
    showFaultMessage(ComBas::resText(kCalculationError) + kBreak + state_.evalErrorText + place,
                     ComBas::resText(kCalculationError));
}

bool LineEvaluation::writeResult(const QString& value, double imagPart)
{
    const StatementResult result{value,
                                 imagPart,
                                 state_.resultType,
                                 state_.resultComment,
                                 state_.resultCaption,
                                 state_.overflowReached,
                                 state_.zeroByZero,
                                 notes_,
                                 state_.resultValue};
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
        markFault();
        restoreTypedMarks();
        showMessage(rendered.messageBody, rendered.messageTitle);
        return false;
    }
    return false;
}

// Inserts the text and a line break at the start of the line after the caret line (after a
// line break of its own when the caret line is the last). A result line is noted for the caret.
void LineEvaluation::writeLine(const QString& text, const ResultLine* rendered)
{
    QTextCursor cursor(txtF_.document());
    cursor.setPosition(crlf::toCursor(*txtF_.document(), nextLineAt_));
    QTextCharFormat format = cursor.charFormat();
    format.setForeground(Qt::black);
    if (text.size() > kInsertStep || text.count(crlf::lineBreak) > kInsertLines) {
        insertInSteps(cursor, text, format, rendered);
    } else {
        // One edit, the text not copied: the line break a last line lacks, the text, its break.
        cursor.beginEditBlock();
        if (lastLine_)
            crlf::insert(cursor, crlf::lineBreak, format);
        crlf::insert(cursor, text, format);
        crlf::insert(cursor, crlf::lineBreak, format);
        cursor.endEditBlock();
    }
    if (rendered)
        resultEnd_ = cursor.block().previous().blockNumber();

    restoreView();
    showFormula(rendered);
}

// A text of megabytes (the text form of a large matrix) takes seconds in one insert: it goes in
// in steps of lines, each an edit of its own, and Escape between them stops it. The text then
// ends with "#" and, for a matrix, the comment that the matrix itself is stored whole.
void LineEvaluation::insertInSteps(QTextCursor& cursor, const QString& text,
                                   const QTextCharFormat& format, const ResultLine* rendered)
{
    if (lastLine_)
        crlf::insert(cursor, crlf::lineBreak, format);
    // Each step would lay out the long line before the end of the sheet again (the editor
    // measures the lines at the end for its scroll bar): the layout waits until the text is in.
    struct Held {
        LongLineLayout* layout;
        explicit Held(LongLineLayout* l) : layout(l)
        {
            if (layout)
                layout->setHeld(true);
        }
        ~Held()
        {
            if (layout)
                layout->setHeld(false);
        }
    } held(qobject_cast<LongLineLayout*>(txtF_.document()->documentLayout()));
    // Each step would colour its whole line again: the text is coloured once, when it is in.
    const WorksheetHighlighter::Held colouring(*txtF_.document());
    keystate::EscapePoller& escape = keystate::escapePoller();
    bool stopped = false;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = std::min(text.size(), at + kInsertStep);
        // At most kInsertLines lines: the step then ends behind a line break.
        // Each search looks no further than the step: a text without line breaks is read once.
        const auto findBreak = [&text](qsizetype from, qsizetype to) -> qsizetype {
            const qsizetype found = QStringView(text).sliced(from, to - from).indexOf(crlf::lineBreak);
            return found < 0 ? -1 : from + found;
        };
        qsizetype behind = at;
        for (qsizetype lines = 0; lines < kInsertLines; ++lines) {
            const qsizetype lineBreak = findBreak(behind, std::min(text.size(), end + 1));
            if (lineBreak < 0 || lineBreak >= end) {
                behind = -1;
                break;
            }
            behind = lineBreak + crlf::lineBreak.size();
        }
        if (behind > at && behind < end) {
            end = behind;
        } else if (end < text.size()) {
            // Behind a line break, so that the next step does not change the line before it
            // (each change lays its line out again); within a line too long for a step,
            // between two characters.
            const qsizetype lineBreak =
                findBreak(end, std::min(text.size(), end + kInsertStep + 1));
            if (lineBreak >= 0 && lineBreak - end < kInsertStep)
                end = lineBreak + crlf::lineBreak.size();
            else if (text[end - 1] == u'\r' || text[end - 1].isHighSurrogate())
                --end;
        }
        crlf::insert(cursor, text.sliced(at, end - at), format);
        at = end;
        if (at < text.size() && escape.escapePressed()) {
            stopped = true;
            break;
        }
    }
    if (stopped) {
        // The "#" ends the last line that came in.
        const bool lineEnded = text.sliced(0, at).endsWith(crlf::lineBreak);
        if (lineEnded)
            cursor.movePosition(QTextCursor::PreviousCharacter);
        crlf::insert(cursor, QStringLiteral("#"), format);
        if (lineEnded)
            cursor.movePosition(QTextCursor::NextCharacter);
        else
            crlf::insert(cursor, crlf::lineBreak, format);
        const bool matrix = rendered && state_.resultType == ResultType::MatrixStored;
        if (matrix && !rendered->cut)
            crlf::insert(cursor, ComBas::resText(kCutText, state_.resultCaption) + crlf::lineBreak,
                         format);
    }
    crlf::insert(cursor, crlf::lineBreak, format);
}

// A result without a line writes nothing; the line for the next formula comes with the caret.
void LineEvaluation::writeNoLine()
{
    restoreView();
    showFormula(nullptr);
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

// The paragraph that names where the engine's fault lies in the typed statement (line, column
// and the statement with the piece marked), to follow the error text; the caret is moved there
// while the message is open, and the piece is marked in the line. Escape is no fault.
QString LineEvaluation::placeOfFault()
{
    if (state_.evalErrorText == ComBas::resText(kCanceled))
        return {};
    const std::optional<FaultPlace> place = locateFault(typed_, state_.currentFaults());
    if (!place) {
        markFault();
        return {};
    }
    faultAt_ = lineStart_ + typedAt_ + int(place->caret);
    markFault(place->begin, place->end);
    if (const QString thousands = thousandsMessage(place->begin, place->end); !thousands.isEmpty())
        state_.evalErrorText = thousands;
    // A message that ends in a paragraph break needs one more, not two.
    static const QRegularExpression endsInBreak(QStringLiteral("\\\\par\\s*$"));
    const QString separator = state_.evalErrorText.contains(endsInBreak) ? QStringLiteral(" \\par ") : kBreak;
    return separator + ComBas::resText(kFaultPlace,
                                    {QString::number(caretLine_ + 1),
                                     QString::number(typedAt_ + place->begin + 1),
                                     markedStatement(typedMarks_, *place)});
}

void LineEvaluation::markFault(qsizetype begin, qsizetype end)
{
    if (begin >= end) {
        begin = 0;
        end = typed_.size();
        while (begin < end && typed_[begin].isSpace())
            ++begin;
        while (end > begin && typed_[end - 1].isSpace())
            --end;
    }
    if (begin < end)
        faults_.emplace_back(typedAt_ + begin, typedAt_ + end);
}

QString LineEvaluation::thousandsMessage(qsizetype begin, qsizetype end) const
{
    const QString converted = typed_.mid(begin, end - begin);
    const QString typed = typedMarks_.mid(begin, end - begin);
    // Groups of three behind one mark, typed again and again or followed by the other mark.
    static const QRegularExpression grouped(
        QStringLiteral("^\\d{1,3}(([.,])\\d{3})(\\2\\d{3})*([.,]\\d+)?$"));
    const QRegularExpressionMatch match = grouped.match(typed);
    if (typed == converted || !match.hasMatch())
        return {};
    const QString separator = match.captured(2);
    const QString fraction = match.captured(4);
    if (!fraction.isEmpty() && fraction.front() == separator.front())
        return {};
    if (fraction.isEmpty() && match.captured(3).isEmpty())
        return {}; // one mark: a decimal mark, not refused
    QString digits = typed.left(typed.size() - fraction.size());
    digits.remove(separator.front());
    if (!fraction.isEmpty())
        digits += ComBas::numberDisplay().displayDecimal + fraction.mid(1);
    return ComBas::resText(kThousandsMarks, QStringList{typed, separator, digits});
}

// A name the engine did not know that another line of the sheet assigns: a sheet kept from the
// last session or opened from a file holds its assignments as text until they are evaluated.
// Names the nearest such line, above the caret line first.
QString LineEvaluation::definingLineNote() const
{
    const QTextDocument& document = *txtF_.document();
    const auto assigns = [&](int line, const QString& name, Qt::CaseSensitivity cs) -> QString {
        const QTextBlock block = document.findBlockByNumber(line);
        if (!block.isValid())
            return {};
        for (const QString& statement : lineStatements::split(lineStatements::formulaPart(block.text()))) {
            const lineStatements::Assignment a = lineStatements::splitAssignment(statement);
            // " M := " heads the text of a matrix result: no assignment.
            if (a.present && !a.formula.trimmed().isEmpty() && a.target.compare(name, cs) == 0)
                return statement.trimmed();
        }
        return {};
    };
    for (const EvalFault& fault : state_.currentFaults()) {
        if (fault.kind != EvalFault::Kind::Name || fault.token.trimmed().isEmpty())
            continue;
        const QString name = fault.token.trimmed();
        std::vector<int> lines;
        for (int line = caretLine_ - 1; line >= 0; --line)
            lines.push_back(line);
        for (int line = caretLine_ + 1; line < document.blockCount(); ++line)
            lines.push_back(line);
        // Names do not tell capitals apart; the spelling as typed is the likelier meaning.
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            for (const int line : lines) {
                QString statement = assigns(line, name, cs);
                if (statement.isEmpty())
                    continue;
                if (statement.size() > kQuotedStatement)
                    statement = statement.left(kQuotedStatement) + QChar(0x2026);
                // That line is refused whenever it runs.
                if (lineStatements::isReservedName(state_, name))
                    return ComBas::resText(
                        kReservedDefiningLine,
                        {QString::number(line + 1), shownTypedText(name),
                         shownTypedText(statement), shownTypedText(name + QLatin1Char('1'))});
                return ComBas::resText(kDefiningLine,
                                       {QString::number(line + 1), shownTypedText(name),
                                        shownTypedText(statement)});
            }
        }
    }
    return {};
}

void LineEvaluation::restoreTypedMarks()
{
    const QTextBlock block = txtF_.document()->findBlockByNumber(caretLine_);
    if (!block.isValid())
        return;
    for (const auto& [p, mark] : std::exchange(marks_, {})) {
        if (p >= block.length() - 1)
            continue;
        QTextCursor cursor(txtF_.document());
        cursor.setPosition(block.position() + p);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        format.clearProperty(editorKeys::kTypedMarkProperty);
        cursor.insertText(QString(mark), format);
    }
}

void LineEvaluation::showFaultMessage(const QString& body, const QString& title)
{
    if (state_.evalErrorText != ComBas::resText(kCanceled))
        restoreTypedMarks();
    QTextCursor cursor = txtF_.textCursor();
    cursor.setPosition(std::min(faultAt_, txtF_.document()->characterCount() - 1));
    txtF_.setTextCursor(cursor);
    txtF_.setCaretShownForMessage(true);
    showMessage(body, title);
    txtF_.setCaretShownForMessage(false);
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
