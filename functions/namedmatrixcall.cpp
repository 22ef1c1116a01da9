/*
 * Resolves an indexed read of a stored matrix, looked up under the call's name, into a pushed
 * number or a pushed temporary matrix. The texts come off the call's stack, and their bounds are
 * evaluated by the parser with the call's own state and variables. A range goes through the
 * sub-matrix code, once for each part; a single element is read directly from the stored fields
 * after its indices are checked.
 */
#include "functions/namedmatrixcall.h"

#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/variables.h"
#include "matrixstore/submatrix.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"

namespace {

[[noreturn]] void outOfRange()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
}

// Indices count from 0: with a count of 3, 0 to 2 pass while -1 and 3 throw. A count of 0 refuses
// every index.
int checkedIndex(int index, int count)
{
    if (index < 0 || index >= count) outOfRange();
    return index;
}

// Bound formulas in the caller's variables, "end" among them.
class CallBounds final : public IndexBounds {
public:
    explicit CallBounds(FunctionCall& call) : call_(call) {}
    void setEnd(int count) override { call_.variables().Add(QStringLiteral("end"), count); }
    // A failing bound ends the call with the bound's own message.
    double value(const QString& formula) override
    {
        double imag = 0.0;
        const double v =
            modParser::evalToNumber(call_.state(), formula, call_.variables(), imag);
        // The parser's failure is read from the state's error text; an imaginary part of the bound
        // is dropped.
        if (!call_.state().evalErrorText.isEmpty()) throw NestedTermFailed();
        return v;
    }

private:
    FunctionCall& call_;
};

// The block of rows and columns that the two texts select, into a new temporary.
int cut(FunctionCall& call, int matrixId, const QString& rows, const QString& columns)
{
    MatrixStore& store = call.state().matrices;
    const int target = store.createNewTempMatrix();
    CallBounds bounds(call);
    const MatrixField block = subMatrix(store.getMatrix(matrixId), rows, columns, bounds);
    return store.storeMatrix(target, block, false, QString());
}

double element(const MatrixField& m, int row, int column)
{
    const FieldColumn& c = m.columns[size_t(checkedIndex(column, m.columnCount()))];
    return c.values[size_t(checkedIndex(row, int(c.values.size())))];
}

} // namespace

void namedMatrixCall(FunctionCall& call)
{
    const QString columns = call.text(call.last().item);
    const QString rows = call.text(call.popNumber());
    MatrixStore& store = call.state().matrices;
    const auto realId = store.findMatrix(call.name(), false);
    // A missing real part is an error, a missing imaginary part just gives id 0, read below as a
    // real matrix.
    if (!realId) outOfRange();
    const int imagId = store.findMatrix(call.name(), true).value_or(0);

    if (rows.contains(QLatin1Char(':')) || columns.contains(QLatin1Char(':'))) {
        const int imagCut = imagId > 0 ? cut(call, imagId, rows, columns) : 0;
        call.pushMatrix(cut(call, *realId, rows, columns), imagCut);
        return;
    }
    CallBounds bounds(call);
    // "end" must be set before each formula is evaluated. With 4 columns, "end-1" gives 3, so
    // index 2.
    bounds.setEnd(store.field(*realId).columnCount());
    const int column = rt::clng(bounds.value(columns) - 1.0);
    const MatrixField& m = store.field(*realId);
    // The column comes first because "end" for the rows is the length of that column.
    bounds.setEnd(int(m.columns[size_t(checkedIndex(column, m.columnCount()))].values.size()));
    const int row = rt::clng(bounds.value(rows) - 1.0);
    // The bounds may have made temporaries: look the matrices up afresh.
    const double value = element(store.field(*realId), row, column);
    const double imag = imagId > 0 ? element(store.field(imagId), row, column) : 0.0;
    call.push(value, imag);
}
