/*
 * Builds the temporary matrices of matrix(...) and the merged record of merge(...). defineMatrix
 * looks at the first argument and hands over to one of three builders; each fills a local record,
 * stores it as a temporary and returns its id, while an imaginary part goes into a second
 * temporary reported through imagId. mergeMatrices works on a const store and returns its records
 * by value: it compares the sizes of all matrices first and appends only after that. Random fills
 * and merge copies poll Escape as they go, before any result of theirs is stored.
 */
#include "matrixstore/matrixdefinition.h"

#include "math/mathfailure.h"
#include "matrixstore/constructors.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <cmath>

namespace {

constexpr int kNoMatrixText = 3944; // argument %1 is no matrix
constexpr size_t kPollCells = 4096; // Escape is polled after about this many cells

using modMathMatrix::makeMatrix;
using modMathMatrix::transposeMatrix;

bool is(const QString& text, const char* word)
{
    return text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The blank added at the end goes to the last cell, so an empty row still gives one cell and
// "1:2:" gives three, the last of them a blank.
QStringList cellsOf(const QString& row)
{
    return (row + QLatin1Char(' ')).split(QLatin1Char(':'));
}

// The first row fixes the width. After "1:2:3", a row "4:5" leaves its third cell as makeMatrix
// made it, and a row "4:5:6:7" loses the 7, which is reported in leftOut with columns 3. imagId
// must be 0 on entry, since any other value is taken as the matrix for the imaginary parts.
int rowsOfCells(MatrixStore& store, const QStringList& args, const CellEvaluator& evaluate,
                int& imagId, std::vector<CellsLeftOut>* leftOut)
{
    const int target = store.createNewTempMatrix();
    const int columns = int(cellsOf(args.value(0)).size());
    const int rows = int(args.size());
    // makeMatrix takes the last column index before the last row index, while createNewTempMatrix
    // below takes the row first.
    MatrixField m = makeMatrix(u"empty", columns - 1, rows - 1);
    m.dataType = QStringLiteral("yy");
    for (int i = 0; i < rows; ++i) {
        const QStringList cells = cellsOf(args[i]);
        if (leftOut && cells.size() > columns)
            leftOut->push_back({columns, args[i].trimmed(),
                                cells.mid(columns).join(QLatin1Char(':')).trimmed()});
        for (int j = 0; j < columns && j < cells.size(); ++j) {
            const CellValue v = evaluate(cells[j]);
            m.columns[size_t(j)].values[size_t(i)] = v.re;
            if (v.im == 0.0)
                continue;
            if (imagId == 0) // the same size, made before the real part is kept
                imagId = store.createNewTempMatrix(rows - 1, columns - 1);
            // The field is looked up again for each cell: an evaluation in between may add
            // temporaries to the store, and a reference held across it would dangle. Cells with no
            // imaginary part keep the zeros the matrix was created with.
            store.mutableField(imagId).columns[size_t(j)].values[size_t(i)] = v.im;
        }
    }
    return store.storeMatrix(target, m, false, QString());
}

// A count argument of matrix(rand; ...): its magnitude rounded, 0 when absent.
int countOf(const QStringList& args, int k, const CellEvaluator& evaluate)
{
    if (k >= args.size())
        return 0;
    return matrixvalue::toWholeNumber(std::fabs(evaluate(args[k]).re));
}

// Missing or zero counts fall back: "rand" alone gives 3 by 3, "rand" with 2 gives 2 by 2, and
// "rand" with 2 and 5 gives 2 rows of 5 columns. The temporary is created after the fill, so an
// Escape during it leaves no half-made matrix in the store.
int randomMatrix(MatrixStore& store, const QStringList& args, const CellEvaluator& evaluate)
{
    int rows = countOf(args, 1, evaluate);
    if (rows < 1)
        rows = 3;
    int columns = countOf(args, 2, evaluate);
    if (columns <= 0)
        columns = rows;
    MatrixField m = makeMatrix(u"empty", columns - 1, rows - 1);
    size_t cells = 0;
    for (FieldColumn& c : m.columns) {
        for (double& v : c.values)
            v = rt::rnd();
        cells += c.values.size();
        // The count is looked at between columns: with 1000 rows the poll comes after every fifth
        // column, and a longer column is filled whole before it.
        if (cells >= kPollCells) {
            cells = 0;
            throwIfEscapePressed();
        }
    }
    return store.storeMatrix(store.createNewTempMatrix(), std::move(m), false, QString());
}

// A single column is turned into a row first, then the first value of each column goes on the
// diagonal: a column of 3 values and a row of 3 values both give 3 by 3. Of a matrix with several
// rows and columns only the first row is used.
MatrixField diagonalOf(const MatrixField& vector)
{
    const MatrixField row = vector.columnCount() == 1 ? transposeMatrix(vector) : vector;
    const int n = row.columnCount();
    MatrixField d = makeMatrix(u"empty", n - 1, n - 1);
    for (int k = 0; k < n; ++k)
        d.columns[size_t(k)].values[size_t(k)] = row.columns[size_t(k)].values.at(0);
    d.dataType = QStringLiteral("yy");
    return d;
}

int diagonalMatrix(MatrixStore& store, const QStringList& args, const CellEvaluator& evaluate,
                   int& imagId, QString& errorText)
{
    const CellValue v = evaluate(args.value(1));
    const int target = store.createNewTempMatrix();
    if (!v.isMatrix) {
        // The caller still gets a valid id, of a one-cell matrix, beside the error text.
        errorText = ComBas::resText(kNoMatrixText, QStringLiteral("2"));
        return store.storeMatrix(target, makeMatrix(u"empty", 0, 0), false, QString());
    }
    // For a matrix value, re and im carry ids and not numbers.
    const int vectorId = matrixvalue::toWholeNumber(v.re);
    const int vectorImag = matrixvalue::toWholeNumber(v.im);
    // diagonalOf returns its own record, so the reference from field() is no longer in use when
    // the next temporary is created and the store's vector may move.
    const MatrixField real = diagonalOf(store.field(vectorId));
    if (vectorImag > 0) {
        const MatrixField imag = diagonalOf(store.field(vectorImag));
        imagId = store.storeMatrix(store.createNewTempMatrix(), imag, false, QString());
    }
    return store.storeMatrix(target, real, false, QString());
}

// Counts the cells a merge copied and polls Escape after about every kPollCells of them.
class CopyPoll {
public:
    void copied(size_t cells)
    {
        cells_ += cells;
        if (cells_ >= kPollCells) {
            cells_ = 0;
            throwIfEscapePressed();
        }
    }

private:
    size_t cells_ = 0;
};

// Needs at least as many columns in m as in result. The two must be different records, because the
// insert reads from m while the result's column grows.
void appendBelow(MatrixField& result, const MatrixField& m, CopyPoll& poll)
{
    for (int j = 0; j < result.columnCount(); ++j) {
        std::vector<double>& to = result.columns[size_t(j)].values;
        const std::vector<double>& from = m.columns[size_t(j)].values;
        to.insert(to.end(), from.begin(), from.end());
        poll.copied(from.size());
    }
}

void appendBeside(MatrixField& result, const MatrixField& m, CopyPoll& poll)
{
    result.columns.reserve(result.columns.size() + m.columns.size());
    for (const FieldColumn& c : m.columns) {
        result.columns.push_back(c);
        poll.copied(c.values.size());
    }
}

// A real matrix's imaginary part in a merge: zeros of its shape.
MatrixField imaginaryOf(const MatrixStore& store, int id, int imagId)
{
    // Both ways give an own copy, so the caller can append to it without touching the store.
    if (imagId > 0)
        return store.getMatrix(imagId);
    return modMathMatrix::zeroedMatrix(u"1", store.getMatrix(id));
}

} // namespace

int defineMatrix(MatrixStore& store, const QStringList& args, const CellEvaluator& evaluateNumber,
                 const CellEvaluator& evaluate, int& imagId, QString& errorText,
                 std::vector<CellsLeftOut>* leftOut)
{
    // The keywords are compared with the whole first argument: "rand" alone is a keyword, "rand:1"
    // is an ordinary row of two cells.
    if (is(args.value(0), "rand"))
        return randomMatrix(store, args, evaluateNumber);
    if (is(args.value(0), "diag"))
        return diagonalMatrix(store, args, evaluate, imagId, errorText);
    return rowsOfCells(store, args, evaluateNumber, imagId, leftOut);
}

MatrixField mergeMatrices(const MatrixStore& store, const std::vector<int>& ids,
                          const QString& option, const std::vector<int>& imagIds,
                          MatrixField& imagResult, bool& complex, QString& errorText)
{
    complex = false;
    for (int imag : imagIds)
        complex = complex || imag > 0;
    const bool stacked = is(option, "bottom");
    // The first matrix is copied and the others are appended to it, so merging a matrix with
    // itself reads from the store and writes to the copy. An empty ids throws here.
    MatrixField result = store.getMatrix(ids.at(0));
    const int rows = result.rowCount();
    for (size_t k = 1; k < ids.size(); ++k) {
        const MatrixField& m = store.field(ids[k]);
        bool fits = true;
        if (stacked) {
            fits = m.columnCount() == result.columnCount();
        } else {
            // Each column's own length is compared, since every column is taken over as it is.
            for (const FieldColumn& c : m.columns)
                fits = fits && int(c.values.size()) == rows;
        }
        if (!fits) {
            errorText = stacked
                ? ComBas::resText(3392)
                : ComBas::resText(3393);
            imagResult = {};
            return {};
        }
    }
    // Once one matrix is complex, all of them need an entry in imagIds, 0 for a real one.
    if (complex)
        imagResult = imaginaryOf(store, ids[0], imagIds.at(0));
    // One counter serves the whole merge, so many small matrices add up to a poll as well.
    CopyPoll poll;
    for (size_t k = 1; k < ids.size(); ++k) {
        const MatrixField& m = store.field(ids[k]);
        // The size after this append is checked before it is made: 1000 by 3 with 500 by 3 below
        // asks for 1500 by 3, and beside a matrix of 1000 by 2 it asks for 1000 by 5.
        MatrixStore::checkCellCount(result.rowCount() + (stacked ? m.rowCount() : 0),
                                    result.columnCount() + (stacked ? 0 : m.columnCount()));
        if (stacked)
            appendBelow(result, m, poll);
        else
            appendBeside(result, m, poll);
        if (!complex)
            continue;
        // The imaginary part has to have the shape of its real part, as only the real parts were
        // compared above.
        const MatrixField imag = imaginaryOf(store, ids[k], imagIds.at(k));
        if (stacked)
            appendBelow(imagResult, imag, poll);
        else
            appendBeside(imagResult, imag, poll);
    }
    return result;
}
