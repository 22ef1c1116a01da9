#include "functions/namedmatrixcall.h"

#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/variables.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"

namespace {

const QString kEnd = QStringLiteral("end");

[[noreturn]] void outOfRange()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
}

// A bound formula as a 0-based index; a failing formula counts as 0, which is out of range.
int indexOf(FunctionCall& call, const QString& formula)
{
    double imag = 0.0;
    const double value = modParser::evalToDouble(call.state(), formula, call.variables(), imag);
    return rt::clng(value - 1.0);
}

int checkedIndex(int index, int count)
{
    if (index < 0 || index >= count) outOfRange();
    return index;
}

struct Range {
    int first = 0;
    int last = 0;
};

// "from:to" with an empty side for the first or last index, or one index without ":".
Range rangeOf(FunctionCall& call, const QString& text, int count)
{
    if (text.isEmpty()) outOfRange();
    call.variables().Add(kEnd, count);
    const QStringList pieces = text.split(QLatin1Char(':'));
    Range r;
    r.first = pieces[0].trimmed().isEmpty() ? 0 : indexOf(call, pieces[0]);
    r.last = r.first;
    if (pieces.size() > 1)
        r.last = pieces[1].trimmed().isEmpty() ? count - 1 : indexOf(call, pieces[1]);
    if (r.first < 0 || r.last < r.first || r.last >= count) outOfRange();
    return r;
}

double element(const MatrixField& m, int row, int column)
{
    const FieldColumn& c = m.columns[size_t(checkedIndex(column, m.columnCount()))];
    return c.values[size_t(checkedIndex(row, int(c.values.size())))];
}

// The block of rows and columns that the two texts select, into a new temporary.
int cut(FunctionCall& call, int matrixId, const QString& rows, const QString& columns)
{
    MatrixStore& store = call.state().matrices;
    const int target = store.createNewTempMatrix();
    const MatrixField source = store.getMatrix(matrixId);
    const Range r = rangeOf(call, rows, source.rowCount());
    const Range c = rangeOf(call, columns, source.columnCount());
    MatrixField block;
    for (int j = c.first; j <= c.last; ++j) {
        FieldColumn column;
        for (int i = r.first; i <= r.last; ++i)
            column.values.push_back(element(source, i, j));
        block.columns.push_back(std::move(column));
    }
    return store.storeMatrix(target, block, false, QString());
}

} // namespace

void namedMatrixCall(FunctionCall& call)
{
    const QString columns = call.text(call.last().item);
    const QString rows = call.text(call.popNumber());
    MatrixStore& store = call.state().matrices;
    const auto realId = store.findMatrix(call.name(), false);
    if (!realId) outOfRange();
    const int imagId = store.findMatrix(call.name(), true).value_or(0);

    if (rows.contains(QLatin1Char(':')) || columns.contains(QLatin1Char(':'))) {
        const int imagCut = imagId > 0 ? cut(call, imagId, rows, columns) : 0;
        call.pushMatrix(cut(call, *realId, rows, columns), imagCut);
        return;
    }
    call.variables().Add(kEnd, store.field(*realId).columnCount());
    const int column = indexOf(call, columns);
    const MatrixField& m = store.field(*realId);
    call.variables().Add(
        kEnd, double(m.columns[size_t(checkedIndex(column, m.columnCount()))].values.size()));
    const int row = indexOf(call, rows);
    // The bounds may have made temporaries: look the matrices up afresh.
    const double value = element(store.field(*realId), row, column);
    const double imag = imagId > 0 ? element(store.field(imagId), row, column) : 0.0;
    call.push(value, imag);
}
