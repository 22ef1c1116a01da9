/*
 * Builds, joins, measures, renames and deletes the matrices of the store for a formula. evaluate
 * picks a branch by code; arguments come off the stack last first, so a branch reads them against
 * the typed order. The branches share the EvalState: its store, resultType for the kind of answer
 * meant, and evalErrorText for a term that failed. Matrix results are pushed as store ids, while
 * rename and delete push 1 and mark the result as a command. A failure is either raised with a
 * number and text, or left in evalErrorText with 0 pushed as the result.
 */
#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/readingnotes.h"
#include "engine/reservednames.h"
#include "engine/textargs.h"
#include "matrixstore/matrixdefinition.h"
#include "matrixstore/submatrix.h"
#include "platform/core/runtime.h"
#include "platform/core/shownwhole.h"
#include "services/names.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <cmath>
#include <optional>
#include <vector>

namespace datasets {

namespace {

constexpr int kNoMatrixText = 3944;  // argument %1 is no matrix

// Failure numbers of the data-set branches.
constexpr int kNotAMatrix = 4001;
constexpr int kNotFound = 4004;
constexpr int kBadName = 4011;
constexpr int kBadDimension = 4012;
constexpr int kStoreFailure = 4019;

// Numbers of message texts, separate from the failure numbers above: kBadDimension goes out with
// kNoCountText, with kPositionBeyondText or with the error matrixSize reports.
constexpr int kTooFewArgumentsText = 3952;
constexpr int kNoCountText = 3350;        // a size that is no whole number from 1 on
constexpr int kPositionBeyondText = 3351; // the 1 of unitvec beyond its dimension
// Sizes beyond a whole number of 32 bits; the store refuses large matrices on its own.
constexpr double kLargestCount = 2147483647.0;

// Cells and arguments in the caller's variables; a matrix result comes back by its ids.
CellValue evaluateCell(FunctionCall& call, const QString& formula)
{
    EvalState& state = call.state();
    // Evaluating a cell may change resultType, which belongs to the function around it, so the
    // earlier value is put back.
    const int resultType = state.resultType;
    CellValue v;
    v.re = modParser::evalToValue(state, formula, call.variables(), v.im, v.isMatrix);
    state.resultType = resultType;
    return v;
}

// A cell, size or count: a 1 x 1 matrix counts as its value, any other matrix is refused.
CellValue evaluateNumber(FunctionCall& call, const QString& formula)
{
    CellValue v;
    v.re = modParser::evalToNumber(call.state(), formula, call.variables(), v.im);
    return v;
}

// The last value on the stack is the number of rows, and the row texts lie below it. They pop from
// the last row to the first; prepend restores the typed order.
void defineMatrix(FunctionCall& call)
{
    const int rows = rt::clng(call.last().item);
    QStringList args;
    for (int k = 0; k < rows; ++k)
        args.prepend(call.text(call.popNumber()));
    EvalState& state = call.state();
    state.resultType = ResultType::MatrixStored;
    int imagId = 0;
    QString error;
    std::vector<CellsLeftOut> leftOut;
    // The first evaluator accepts only what counts as one number; the second also lets a matrix
    // through, by its ids.
    const int id = ::defineMatrix(
        state.matrices, args, [&](const QString& f) { return evaluateNumber(call, f); },
        [&](const QString& f) { return evaluateCell(call, f); }, imagId, error, &leftOut);
    // The notes gather in the state beyond this call, so one that is already there is not added
    // again.
    for (const CellsLeftOut& row : leftOut)
        if (const QString note = readingnotes::matrixRowNote(row.columns, row.row, row.cells);
            !state.matrixCellsLeftOut.contains(note))
            state.matrixCellsLeftOut.append(note);
    // The result is pushed before the error is raised, so the order of these two steps matters to
    // whoever handles the failure.
    call.pushMatrix(id, imagId);
    if (!error.isEmpty())
        FunctionCall::raise(kNotAMatrix, error);
}

// The last value counts the arguments including the direction, but not itself. For two matrices it
// is 3: the direction pops first, then k = 2 fills ids[1] and k = 1 fills ids[0]. So k is also the
// argument's position in the failure text.
void merge(FunctionCall& call)
{
    const int count = rt::clng(call.last().item);
    const QString direction = call.text(call.popNumber());
    // The lower bound of 0 keeps a count below 1 from turning into a huge unsigned size.
    std::vector<int> ids(size_t(std::max(count - 1, 0)));
    std::vector<int> imagIds(ids.size());
    for (int k = count - 1; k >= 1; --k) {
        const StackValue v = call.pop();
        if (!v.isMatrix)
            FunctionCall::raise(kNotAMatrix, ComBas::resText(kNoMatrixText, QString::number(k)));
        ids[size_t(k - 1)] = rt::clng(v.item);
        imagIds[size_t(k - 1)] = rt::clng(v.complexPart);
    }
    EvalState& state = call.state();
    state.resultType = ResultType::MatrixStored;
    MatrixStore& store = state.matrices;
    MatrixField imag;
    bool complex = false;
    QString error;
    const MatrixField merged = mergeMatrices(store, ids, direction, imagIds, imag, complex, error);
    const int id = store.storeMatrix(ids.at(0), merged, false, QString());
    // The imaginary part gets a new temporary matrix only for a complex result without error;
    // otherwise 0 says there is none.
    const int imagId = complex && error.isEmpty()
        ? store.storeMatrix(store.createNewTempMatrix(), imag, false, QString())
        : 0;
    call.pushMatrix(id, imagId);
    if (!error.isEmpty())
        FunctionCall::raise(kStoreFailure, error);
}

// A size or position as typed: a number, or a term ("nn", "2+2") with the caller's variables.
// Empty when the term failed (its error text stands); a value that is no whole number from 1
// on is refused.
std::optional<QString> countArgument(FunctionCall& call, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) { // unitvec(2; ): no default stands in
        call.state().evalErrorText = engineText(kTooFewArgumentsText, {shownFormulaText(call.name().toLower())});
        return std::nullopt;
    }
    double value = 0.0;
    // A plain number skips the evaluator; everything else is normalised and evaluated as a term.
    if (const std::optional<double> number = callargs::numberOf(text)) {
        value = *number;
    } else {
        const CellValue v = evaluateNumber(call, modParser::normalizeFormula(text, true));
        if (!call.state().evalErrorText.isEmpty())
            return std::nullopt;
        // A count cannot be complex: a value with an imaginary part becomes 0, which the range
        // check below refuses.
        value = v.im != 0.0 ? 0.0 : v.re;
    }
    const std::optional<double> n = rt::shownWhole(value);
    // 0, -3 and 3000000000 are refused, as is a value shownWhole gives nothing for. The upper
    // bound also makes the conversion to qint64 below exact.
    if (!(n && *n >= 1.0 && *n <= kLargestCount))
        FunctionCall::raise(kBadDimension, ComBas::resText(kNoCountText, ComBas::rtfEscape(text)));
    return QString::number(qint64(*n));
}

void identity(FunctionCall& call)
{
    const QString typed = call.text(call.last().item);
    EvalState& state = call.state();
    state.resultType = ResultType::MatrixStored; // also when the size fails: a matrix is meant
    const std::optional<QString> order = countArgument(call, typed);
    // The term's error text already stands in the state; the 0 only gives the call a result.
    if (!order) {
        call.push(0.0);
        return;
    }
    call.pushMatrix(state.matrices.matrixCommand(QStringLiteral("id"), *order).value.toInt(), 0);
}

// The position is typed first and the dimension last, so the dimension is read first.
void unitvec(FunctionCall& call)
{
    const QString typedDimension = call.text(call.last().item);
    const QString typedPosition = call.text(call.popNumber());
    EvalState& state = call.state();
    state.resultType = ResultType::MatrixStored; // also when a size fails: a matrix is meant
    // Evaluated in typed order, and the dimension only after the position succeeded, so the error
    // text of the first failure stays. An empty dimension therefore covers both failures.
    const std::optional<QString> position = countArgument(call, typedPosition);
    const std::optional<QString> dimension =
        position ? countArgument(call, typedDimension) : std::nullopt;
    if (!dimension) {
        call.push(0.0);
        return;
    }
    // Compared as numbers, since as text "10" would come before "9". Position 3 in dimension 2 is
    // refused, 2 in 2 is allowed.
    if (dimension->toLongLong() < position->toLongLong())
        FunctionCall::raise(kBadDimension, ComBas::resText(kPositionBeyondText,
                                                           {*position, *dimension}));
    const QVariant id =
        state.matrices.matrixCommand(QStringLiteral("unitvec"), *dimension, *position).value;
    call.pushMatrix(id.toInt(), 0);
}

void size(FunctionCall& call)
{
    QString dimension = call.text(call.last().item).trimmed();
    const StackValue v = call.pop();
    // A plain number has size 1 whatever dimension was asked for; the dimension is not even
    // evaluated.
    if (!v.isMatrix) {
        call.push(1.0);
        return;
    }
    EvalState& state = call.state();
    state.resultType = ResultType::MatrixStored;
    MatrixStore& store = state.matrices;
    const int id = rt::clng(v.item);
    // A dimension written as a term ("1+1") is its value, never its first digit.
    if (dimension.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0 &&
        !callargs::numberOf(dimension)) {
        const CellValue d = evaluateNumber(call, modParser::normalizeFormula(dimension, true));
        if (!state.evalErrorText.isEmpty()) {
            call.push(0.0);
            return;
        }
        // matrixSize takes the dimension as text: "1+1" arrives as "2", with a point as decimal
        // sign whatever the display uses. A complex value is sent as "0" rather than cut to its
        // real part.
        dimension = d.im != 0.0 ? QStringLiteral("0") : rt::cstr(d.re, QLatin1Char('.'));
    }
    QString error;
    const MatrixField result = matrixSize(store.field(id), dimension, error);
    call.pushMatrix(store.storeMatrix(id, result, false, QString()), 0);
    if (!error.isEmpty())
        FunctionCall::raise(kBadDimension, error);
}

// The name rules of an assignment; a name already taken counts as reserved.
QString nameError(EvalState& state, const QString& name)
{
    // The rules test the name itself; shown is only its form for the message. The form is checked
    // before the name is looked up, and an empty return means it may be used.
    const QString shown = shownFormulaText(name);
    if (QString error = ComBas::nameFormError(name, shown); !error.isEmpty())
        return error;
    if (!ComBas::isFreeName(name, false, EngineReservedNames(state)))
        return ComBas::resText(reservedNameText(state, name), shown);
    return {};
}

// The new name is the last argument. The old name is checked before the new one, so when both are
// wrong the missing matrix is reported; the store can still refuse after both checks.
void rename(FunctionCall& call)
{
    const QString newName = call.text(call.last().item).trimmed();
    const QString oldName = call.text(call.popNumber()).trimmed();
    call.push(1.0);
    EvalState& state = call.state();
    state.resultType = ResultType::Command;
    if (!state.matrices.isDataName(oldName))
        FunctionCall::raise(kBadName, MatrixStore::notFoundText());
    if (const QString error = nameError(state, newName); !error.isEmpty())
        FunctionCall::raise(kBadName, error);
    const MatrixStore::CommandResult r =
        state.matrices.matrixCommand(QStringLiteral("rename"), oldName, newName);
    if (!r.errorText.isEmpty())
        FunctionCall::raise(kBadName, r.errorText);
}

void deleteMatrix(FunctionCall& call)
{
    const QString name = call.text(call.last().item).trimmed();
    call.push(1.0);
    EvalState& state = call.state();
    state.resultType = ResultType::Command;
    // The store answers a deletion through this fourth argument, not through errorText as rename
    // reads it. Any text in it is the failure message.
    QVariant reply;
    state.matrices.matrixCommand(QStringLiteral("delete"), name, {}, &reply);
    if (!reply.toString().isEmpty())
        FunctionCall::raise(kNotFound, reply.toString());
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Matrix: defineMatrix(call); break;
    case Merge: merge(call); break;
    case Identity: identity(call); break;
    case Unitvec: unitvec(call); break;
    case Size: size(call); break;
    case Rename: rename(call); break;
    case Delete: deleteMatrix(call); break;
    }
}

} // namespace datasets
