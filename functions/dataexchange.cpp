#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "matrixstore/dataexchange.h"
#include "matrixstore/matrixtext.h"
#include "platform/core/runtime.h"
#include "services/names.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QFileInfo>

#include <utility>

namespace dataexchange {

namespace {

constexpr int kEditTitle = 1956;     // "Daten/Matrix bearbeiten"
constexpr int kImportTitle = 1950;   // "Daten/Matrix importieren"
constexpr int kNoSpreadsheet = 3441; // no application registered for CSV files
constexpr int kWriteFailed = 3459;   // the file could not be written
constexpr int kTextFile = 3648, kTextNotFound = 3649; // "Datei " ... " nicht gefunden!"
constexpr int kStyleWarning = 4;
constexpr int kRestrictedText = 3458;

// True when the formula names a matrix (data set): imported cells may not read the store.
bool namesMatrix(const MatrixStore& store, const QString& formula)
{
    QString name;
    for (const QChar c : formula + QLatin1Char(' ')) {
        if (ComBas::nameChars.contains(c, Qt::CaseInsensitive)) {
            name += c;
            continue;
        }
        if (!name.isEmpty() && store.isDataName(name))
            return true;
        name.clear();
    }
    return false;
}

// A cell of imported data that is no plain number: evaluated in the restricted mode.
std::optional<CellValue> evaluatePiece(FunctionCall& call, const QString& piece, QString& error)
{
    EvalState& state = call.state();
    if (namesMatrix(state.matrices, piece)) {
        error = ComBas::resText(kRestrictedText, ComBas::rtfEscape(piece.trimmed()));
        return std::nullopt;
    }
    // A failure before this piece (another cell's, while a proposal is checked) is no failure
    // of this one.
    const QString earlier = std::exchange(state.evalErrorText, QString());
    if (modParser::refuseReservedMark(state, piece)) {
        error = std::exchange(state.evalErrorText, earlier);
        return std::nullopt;
    }
    const bool restricted = state.restrictedEvaluation;
    const int resultType = state.resultType;
    state.restrictedEvaluation = true;
    state.resultType = -1;
    CellValue v;
    v.re = modParser::evalToDouble(state, modParser::normalizeFormula(piece, true), call.variables(),
                                  v.im);
    const bool matrix = state.resultType == ResultType::MatrixStored;
    state.restrictedEvaluation = restricted;
    state.resultType = resultType;
    const QString failed = std::exchange(state.evalErrorText, earlier);
    if (!failed.isEmpty()) {
        error = failed;
        return std::nullopt;
    }
    if (matrix) {
        error = ComBas::resText(kRestrictedText, ComBas::rtfEscape(piece.trimmed()));
        return std::nullopt;
    }
    return v;
}

void load(FunctionCall& call)
{
    ImportRequest request;
    request.separator = call.text(call.last().item);
    request.decimalSign = call.text(call.popNumber());
    request.headerLines = std::max(rt::clng(call.popNumber()), 0);
    request.dataType = call.text(call.popNumber()).trimmed();
    request.file = call.text(call.popNumber());
    EvalState& state = call.state();
    // A named file that is not there is said before the dialog offers to choose another.
    const QString file = fileNameOf(request.file);
    if (!file.isEmpty() && request.file.trimmed() != u"#" && !QFileInfo(file).isFile())
        state.messageDisplay().showMessage(
            ComBas::resText(kTextFile) + ComBas::rtfEscape(file) + ComBas::resText(kTextNotFound),
            QStringLiteral("OO"), ComBas::resText(kImportTitle), QStringLiteral("0"),
            kStyleWarning);
    const ImportResult r = importData(
        state.matrices, state.dataHost, state.progress,
        [&](const QString& piece, QString& error) { return evaluatePiece(call, piece, error); },
        request);
    if (r.id > 0 && r.errorText.isEmpty()) {
        state.resultType = ResultType::MatrixStored;
        state.resultComment = r.comment;
        call.pushMatrix(r.id, r.imagId);
        return;
    }
    state.resultType = ResultType::Command;
    call.push(1.0);
    state.evalErrorText = r.errorText.isEmpty() ? ComBas::resText(3956) : r.errorText;
}

void save(FunctionCall& call)
{
    ExportRequest request;
    request.separator = call.text(call.last().item);
    request.decimalSign = call.text(call.popNumber());
    request.numberFormat = call.text(call.popNumber());
    request.file = call.text(call.popNumber());
    const StackValue v = call.pop();
    request.value = v.item;
    request.isMatrix = v.isMatrix;
    request.imagPart = v.complexPart;
    call.push(1.0);
    EvalState& state = call.state();
    state.resultType = ResultType::Command;
    if (!state.evalErrorText.isEmpty())
        return;
    state.evalErrorText = exportData(state.matrices, state.dataHost, request);
}

void edit(FunctionCall& call)
{
    const int mode = rt::clng(call.last().item);
    const StackValue v = call.pop();
    call.push(1.0);
    if (!v.isMatrix)
        call.refuseNumber();
    EvalState& state = call.state();
    state.resultType = ResultType::Command;
    MatrixStore& store = state.matrices;
    const int id = rt::clng(v.item);
    const QString name = store.matrixCommand(QStringLiteral("getmatrixname"), id).value.toString();
    DataExchangeHost* host = state.dataHost;
    if (!host)
        return;
    // Both views get every digit: what is edited there and read back loses nothing.
    if (mode != 1) {
        const std::optional<QString> text = exactViewText(store, id);
        if (!text) // a part of the matrix is no matrix to edit
            throw EvaluationCanceled();
        const MatrixField& field = store.field(id);
        ColumnLabels labels{field.dataType, {}};
        for (const FieldColumn& column : field.columns)
            labels.headers.append(column.header);
        host->showTextEditor(*text, name, labels);
        return;
    }
    // The spreadsheet's file is written row by row: the matrix's text is never held whole.
    const SpreadsheetView view = host->showInSpreadsheet(
        [&store, id](const std::function<void(QByteArrayView)>& write) {
            return spreadsheetRows(store, id, write);
        },
        name);
    if (view.canceled)
        throw EvaluationCanceled();
    if (view.shown)
        return;
    const QString why = view.unwrittenFile.isEmpty()
                            ? ComBas::resText(kNoSpreadsheet)
                            : ComBas::resText(kWriteFailed, ComBas::rtfEscape(view.unwrittenFile));
    state.messageDisplay().showMessage(why, QStringLiteral("OO"), ComBas::resText(kEditTitle),
                                       QStringLiteral("0"), kStyleWarning);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Load: load(call); break;
    case Save: save(call); break;
    case Edit: edit(call); break;
    }
}

} // namespace dataexchange
