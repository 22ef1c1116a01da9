/*
 * Runs a matrix command by comparing its word with a chain of names and working on matrices held
 * in a MatrixStore. Operands come in by name or id and are copied out before the arithmetic, so
 * sums, differences and integrals leave the stored operands alone and put new matrices into
 * temporary slots. Small results (a number, a text, a truth value) go straight into result.value;
 * matrix results go there as an id. An unknown name is reported through result.errorText while the
 * command still runs on slot 0, whereas a bad index or shape leaves by exception.
 */
#include "matrixstore/datacommands.h"

#include "matrixstore/constructors.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/checked.h"
#include "services/texts.h"

#include <QVariantList>

namespace {

using checked::ArithmeticError;
using Kind = ArithmeticError::Kind;
using namespace modMathMatrix;

[[noreturn]] void outOfRange()
{
    throw ArithmeticError(Kind::SubscriptOutOfRange);
}

// The matrix a word names by name or id; an unknown name sets the error text and falls back
// on slot 0.
MatrixField matrixOf(const MatrixStore& store, const QVariant& key,
                     MatrixStore::CommandResult& result)
{
    const std::optional<int> id = store.findMatrix(key.toString(), false);
    if (!id)
        result.errorText = MatrixStore::notFoundText();
    return store.getMatrix(id.value_or(0));
}

// Puts the record into a fresh temporary slot, so no named matrix is overwritten; callers pass the
// returned id on as their result.
int keepAsTemporary(MatrixStore& store, const MatrixField& record)
{
    return store.storeMatrix(store.createNewTempMatrix(), record, false, QString());
}

// A count or index given as "value minus 1", rounded; fallback when value is not numeric.
int lastIndex(const QVariant& value, int fallback)
{
    const QString text = value.toString();
    if (!matrixvalue::isNumeric(text))
        return fallback;
    return matrixvalue::toWholeNumber(matrixvalue::readNumber(text) - 1.0);
}

// Bounds-checked access to a column. Some callers drop the result and use it only to reject a bad
// index before they index unchecked.
FieldColumn& columnOf(MatrixField& m, int c)
{
    if (c < 0 || c >= m.columnCount())
        outOfRange();
    return m.columns[size_t(c)];
}

// Builds one letter per column from the last column's index, not from a count: 2 and 0 give "xyy".
// A negative x column leaves every letter "y"; one beyond the last column throws.
QString dataTypeString(const QVariant& lastColumn, const QVariant& xColumn)
{
    const int count = matrixvalue::toWholeNumber(matrixvalue::readNumber(lastColumn) + 1.0);
    QString type(std::max(count, 0), QLatin1Char('y'));
    const double x = matrixvalue::readNumber(xColumn);
    if (x >= 0) {
        const int at = matrixvalue::toWholeNumber(x);
        if (at >= type.size())
            outOfRange();
        type[at] = QLatin1Char('x');
    }
    return type;
}

// "SUM" and "PROD" over the whole matrix, each column or each row.
QVariant reduce(MatrixStore& store, bool sum, const MatrixField& m, const QString& directionText,
                QVariant* reply)
{
    const QString direction = directionText.trimmed(); // "SUM(m; row)"
    const auto fold = [sum](double a, double b) { return sum ? a + b : a * b; };
    const int rows = m.rowCount();
    const int cols = m.columnCount();
    const bool vector = rows == 1 || cols == 1;
    // A single row or column has only one sensible total, so the direction is ignored for it. The
    // reply tells the caller how to read the result: false for a number, true for a matrix id.
    if (vector || direction.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        if (reply)
            *reply = false;
        // Column by column from the top, as the whole matrix's SUM and PROD take it.
        double total = sum ? 0.0 : 1.0;
        for (const FieldColumn& column : m.columns)
            for (const double v : column.values)
                total = fold(total, v);
        return total;
    }
    if (reply)
        *reply = true;
    // "row" yields one row with a total per column; any other word yields one column with a total
    // per row. A 2x3 matrix thus gives 1x3 or 2x1.
    const bool perColumn = direction.compare(QLatin1String("row"), Qt::CaseInsensitive) == 0;
    MatrixField r = perColumn ? makeMatrix(u"empty", cols - 1, 0) : makeMatrix(u"empty", 0, rows - 1);
    for (int c = 0; c < cols; ++c)
        for (int i = 0; i < rows; ++i) {
            const double v = m.columns[size_t(c)].values[size_t(i)];
            double& target = perColumn ? r.columns[size_t(c)].values[0] : r.columns[0].values[size_t(i)];
            // The first value is assigned, not folded, so the result does not depend on what
            // makeMatrix filled in; a 0 there would wipe out every product.
            target = (perColumn ? i : c) == 0 ? v : fold(target, v);
        }
    return keepAsTemporary(store, r);
}

// One pass of "diff": every column loses a row.
MatrixField differences(const MatrixField& m, int x)
{
    MatrixField n = m;
    const int rows = m.rowCount();
    // Two rows are needed for one difference. Without this check an empty matrix would turn rows -
    // 1 into a huge size below.
    if (rows < 2)
        outOfRange();
    // Checked once here, because the loop indexes column x directly.
    if (x >= 0)
        columnOf(n, x);
    for (int c = 0; c < m.columnCount(); ++c) {
        const std::vector<double>& v = m.columns[size_t(c)].values;
        std::vector<double>& out = n.columns[size_t(c)].values;
        out.assign(size_t(rows - 1), 0.0);
        for (int j = 0; j + 1 < rows; ++j) {
            if (c == x) {
                // The x column moves to the midpoints, where the slopes belong: x 0, 2, 4 with y
                // 0, 4, 16 becomes x 1, 3 with y 2, 6.
                out[size_t(j)] = (v[size_t(j) + 1] + v[size_t(j)]) / 2;
            } else if (x < 0) {
                out[size_t(j)] = v[size_t(j) + 1] - v[size_t(j)];
            } else {
                const std::vector<double>& xs = m.columns[size_t(x)].values;
                out[size_t(j)] = checked::divide(v[size_t(j) + 1] - v[size_t(j)],
                                                 xs[size_t(j) + 1] - xs[size_t(j)]);
            }
        }
    }
    return n;
}

// Repeats differences() order times, so the matrix needs more rows than passes; an order of 0 or
// less stores an unchanged copy. The x column counts from 1, and a null pointer or non-numeric
// value means plain differences.
QVariant diff(MatrixStore& store, MatrixField m, const QString& order, const QVariant* xColumn)
{
    const int x = xColumn ? lastIndex(*xColumn, -1) : -1;
    const bool transposed = m.rowCount() == 1;
    // A single row is worked on as a column and turned back at the end: 1x4 with one pass gives
    // 1x3. An x column therefore refers to the transposed matrix.
    if (transposed)
        m = transposeMatrix(m);
    const int passes = matrixvalue::readWholeNumber(order);
    for (int k = 0; k < passes; ++k)
        m = differences(m, x);
    if (transposed)
        m = transposeMatrix(m);
    return keepAsTemporary(store, m);
}

// Running integrals by the trapezoidal rule, with steps from the x column or of width 1 when xText
// is not numeric or is 0. Unlike in diff(), a single row stays a column in the result.
QVariant integrate(MatrixStore& store, MatrixField m, const QString& xText, QVariant* reply)
{
    const int x = lastIndex(xText, -1);
    if (m.rowCount() < 1)
        outOfRange();
    if (m.rowCount() == 1)
        m = transposeMatrix(m);
    if (x >= 0)
        columnOf(m, x);
    MatrixField r = m;
    int integrated = 0;
    double lastTotal = 0;
    for (int c = 0; c < m.columnCount(); ++c) {
        if (c == x)
            continue;
        ++integrated;
        const std::vector<double>& v = m.columns[size_t(c)].values;
        std::vector<double>& out = r.columns[size_t(c)].values;
        out[0] = 0;
        for (size_t j = 1; j < v.size(); ++j) {
            const double width = x < 0 ? 1.0
                                       : m.columns[size_t(x)].values[j] -
                                             m.columns[size_t(x)].values[j - 1];
            // With width 1, the values 1, 3, 5 accumulate to 0, 2, 6. Reads come from m and writes
            // go to r, so earlier results never feed into later averages.
            out[j] = width * (v[j] + v[j - 1]) / 2 + out[j - 1];
        }
        lastTotal = out.back();
    }
    r.dataType = dataTypeString(r.columnCount() - 1, x);
    const int t = keepAsTemporary(store, r);
    // The reply carries the id of the running integrals and, after the separator, whether the
    // returned value is itself a matrix id (True) or a plain number (False).
    if (reply)
        *reply = QString::number(t) + QStringLiteral("_#§&_") +
                 (integrated == 1 ? QStringLiteral("False") : QStringLiteral("True"));
    if (integrated == 1)
        return lastTotal;
    MatrixField totals = m;
    // One row of final totals, with 0 holding the x column's place so that column positions still
    // match.
    for (int c = 0; c < m.columnCount(); ++c)
        totals.columns[size_t(c)].values.assign(1, c == x ? 0.0 : r.columns[size_t(c)].values.back());
    return keepAsTemporary(store, totals);
}

bool sameSize(const MatrixField& a, const MatrixField& b)
{
    if (a.columnCount() != b.columnCount())
        return false;
    for (int c = 0; c < a.columnCount(); ++c)
        if (a.columns[size_t(c)].values.size() != b.columns[size_t(c)].values.size())
            return false;
    return true;
}

bool allZero(const MatrixField& m)
{
    for (const FieldColumn& c : m.columns)
        for (double v : c.values)
            if (v != 0.0)
                return false;
    return true;
}

// Exact comparison without tolerance: 0.1 + 0.2 differs from 0.3, and a NaN makes a matrix unequal
// even to itself.
bool sameValues(const MatrixField& a, const MatrixField& b)
{
    if (!sameSize(a, b))
        return false;
    for (int c = 0; c < a.columnCount(); ++c)
        if (a.columns[size_t(c)].values != b.columns[size_t(c)].values)
            return false;
    return true;
}

// "=": value holds the ids of both operands and of their imaginary parts (0: real).
QVariant equal(const MatrixStore& store, const QVariant& value, QVariant* reply)
{
    const QVariantList ids = value.toList();
    if (ids.size() != 4)
        outOfRange();
    const auto id = [&](int k) { return matrixvalue::readWholeNumber(ids[k]); };
    const MatrixField& a = store.field(id(0));
    const MatrixField& b = store.field(id(1));
    const int imagA = id(2);
    const int imagB = id(3);
    if (!sameSize(a, b)) {
        if (reply)
            *reply = ComBas::resText(3394);
        return 0;
    }
    bool same = sameValues(a, b);
    // Imaginary parts matter only once the real parts agree. If just one operand has one, it must
    // be zero throughout for the two to be equal.
    if (same && imagA > 0 && imagB > 0)
        same = sameValues(store.field(imagA), store.field(imagB));
    else if (same && imagA > 0)
        same = allZero(store.field(imagA));
    else if (same && imagB > 0)
        same = allZero(store.field(imagB));
    return same ? 1 : 0;
}

bool is(const QString& command, const char* word)
{
    return command.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

bool runDataCommand(MatrixStore& store, const QString& command, const QVariant& value,
                    const QString& text, QVariant* reply, MatrixStore::CommandResult& result)
{
    if (is(command, "id")) {
        const int target = store.createNewTempMatrix();
        result.value = store.storeMatrix(target, makeMatrix(u"id", lastIndex(value, 2), 0),
                                         false, QString());
    } else if (is(command, "unitvec")) {
        const int target = store.createNewTempMatrix();
        int a = lastIndex(value, 2);
        int b = 0;
        if (matrixvalue::isNumeric(text))
            b = lastIndex(text, 0);
        else
            a = 0;
        result.value = store.storeMatrix(target, makeMatrix(u"unitvec", a, b), false, QString());
    } else if (is(command, "getmatrixname")) {
        result.value = store.field(matrixvalue::readWholeNumber(value)).name;
    } else if (is(command, "getSizeString")) {
        const MatrixField m = matrixOf(store, value, result);
        result.value = QStringLiteral("%1x%2").arg(m.rowCount()).arg(m.columnCount());
    } else if (is(command, "checkSize")) {
        const MatrixField a = matrixOf(store, value, result);
        const MatrixField b = matrixOf(store, text, result);
        result.value = a.rowCount() == b.rowCount() && a.columnCount() == b.columnCount();
    } else if (is(command, "getDataTypeString")) {
        result.value = dataTypeString(value, text);
    } else if (is(command, "setDataType")) {
        store.mutableField(matrixvalue::readWholeNumber(value)).dataType = text;
    } else if (is(command, "SUM") || is(command, "PROD")) {
        result.value = reduce(store, is(command, "SUM"), matrixOf(store, value, result), text, reply);
    } else if (is(command, "diff")) {
        // Here reply is an input: it brings the x column and is not written, unlike in the other
        // commands that take it.
        result.value = diff(store, matrixOf(store, value, result), text, reply);
    } else if (is(command, "int")) {
        result.value = integrate(store, matrixOf(store, value, result), text, reply);
    } else if (is(command, "=")) {
        result.value = equal(store, value, reply);
    } else {
        return false;
    }
    return true;
}
