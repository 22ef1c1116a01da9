/*
 * Builds new matrix records, either from a kind word or from an existing record, and leaves the
 * input unchanged. New shapes start in zeros, which checks both last indices and the cell cap
 * before it allocates, and the caller then writes over the zeros. Flips and zeroing start from
 * copyOf instead, so they keep the record's texts and imagIndex. Long passes count their cells in
 * a local CellPoll, so a cancel leaves by exception and the unfinished record goes with it.
 */
#include "matrixstore/constructors.h"

#include "math/mathfailure.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"
#include "platform/core/memorypages.h"

#include <algorithm>

namespace modMathMatrix {

namespace {

constexpr size_t kPollCells = 4096; // Escape is polled after about this many cells
// 512 doubles fill 4096 bytes, so columns of 511 rows or fewer are filled directly in zeros,
// however many there are.
constexpr size_t kPageBytes = 4096;

// Polls Escape (CalculationCanceled) once per kPollCells cells counted.
class CellPoll {
public:
    void count(size_t cells)
    {
        cells_ += cells;
        if (cells_ < kPollCells)
            return;
        // The surplus is dropped: one column of 10000 cells asks once, not twice.
        cells_ = 0;
        throwIfEscapePressed();
    }

private:
    size_t cells_ = 0;
};

// columns x rows zeros, after the store's cap.
MatrixField zeros(int lastColumn, int lastRow)
{
    if (lastColumn < 0 || lastRow < 0)
        outOfRange();
    // Widened before the 1 is added, since the largest int plus 1 would overflow.
    MatrixStore::checkCellCount(std::int64_t(lastRow) + 1, std::int64_t(lastColumn) + 1);
    MatrixField m;
    const size_t rows = size_t(lastRow) + 1, cols = size_t(lastColumn) + 1;
    CellPoll poll;
    // Columns of less than a page each gain nothing from the mapping (they share their pages),
    // and a million of them would wait for it without answering Escape.
    if (rows * cols * sizeof(double) < memorypages::kPrepareBytes ||
        rows * sizeof(double) < kPageBytes) {
        m.columns.reserve(cols);
        for (size_t j = 0; j < cols; ++j) {
            m.columns.push_back(FieldColumn{QString(), std::vector<double>(rows, 0.0)});
            poll.count(rows);
        }
        return m;
    }
    // The pages of a large record's columns are mapped in one call before they are written.
    m.columns.resize(cols);
    memorypages::Span span;
    for (FieldColumn& c : m.columns) {
        // Reserving allocates without writing, and the later resize to the same count stays within
        // that capacity, so the addresses given to the span remain valid.
        c.values.reserve(rows);
        span.add(c.values.data(), rows * sizeof(double));
    }
    span.prepare();
    for (FieldColumn& c : m.columns) {
        c.values.resize(rows);
        poll.count(rows);
    }
    return m;
}

// A copy of the record made column by column.
MatrixField copyOf(const MatrixField& input)
{
    MatrixField copy;
    copy.name = input.name;
    copy.dataType = input.dataType;
    copy.source = input.source;
    copy.imagIndex = input.imagIndex;
    copy.columns.reserve(input.columns.size());
    CellPoll poll;
    for (const FieldColumn& c : input.columns) {
        copy.columns.push_back(c);
        poll.count(c.values.size());
    }
    return copy;
}

} // namespace

MatrixField makeMatrix(QStringView kind, int a, int b, double fill)
{
    if (isWord(kind, QLatin1StringView("id")) || isWord(kind, QLatin1StringView("identity"))) {
        MatrixField m = zeros(a, a);
        for (int j = 0; j <= a; ++j)
            m.columns[size_t(j)].values[size_t(j)] = 1.0;
        return m;
    }
    if (isWord(kind, QLatin1StringView("empty"))) {
        MatrixField m = zeros(a, b);
        CellPoll poll;
        // The cells are already 0, so a second pass is needed for other fills only.
        if (fill != 0.0)
            for (FieldColumn& c : m.columns) {
                c.values.assign(c.values.size(), fill);
                poll.count(c.values.size());
            }
        return m;
    }
    if (isWord(kind, QLatin1StringView("unitvec"))) {
        // This also refuses a negative a, since no b is then both at least 0 and at most a.
        if (b < 0 || b > a)
            outOfRange();
        MatrixField m = zeros(0, a);
        m.columns[0].values[size_t(b)] = 1.0;
        return m;
    }
    return {};
}

MatrixField makeMatrix(QStringView kind, int a, int b, std::span<const double> values)
{
    if (isWord(kind, QLatin1StringView("lspace"))) {
        if (values.size() < 2)
            outOfRange();
        MatrixField m = zeros(a, b);
        // For values (0, 10) and b = 4 the step is 10 / 5 = 2, giving rows 0, 2, 4, 6, 8. zeros
        // has already refused a negative b, so the divisor is at least 1. The difference of two
        // finite values can still overflow, hence the check.
        const double step = checked::finite(values[1] - values[0]) / (double(b) + 1.0);
        CellPoll poll;
        for (FieldColumn& c : m.columns)
            for (size_t k = 0; k < c.values.size(); ++k) {
                // Computed from k each time rather than by adding up steps, so rounding errors do
                // not accumulate down the column.
                c.values[k] = checked::finite(double(k) * step + values[0]);
                poll.count(1);
            }
        return m;
    }
    if (!isWord(kind, QLatin1StringView("arrayedMatrix")))
        return makeMatrix(kind, a, b, 0.0);
    MatrixField m = zeros(a, b);
    // Runs on across columns: with a = 1, b = 2 and values 1, 2, 3, 4 the columns are (1, 2, 3)
    // and (4, 0, 0). Surplus values are ignored.
    size_t p = 0;
    CellPoll poll;
    for (FieldColumn& c : m.columns) {
        for (double& v : c.values) {
            if (p < values.size())
                v = values[p];
            ++p;
        }
        poll.count(c.values.size());
    }
    return m;
}

MatrixField transposeMatrix(const MatrixField& input)
{
    if (input.columns.empty() || input.columns.front().values.empty())
        outOfRange();
    const int rows = input.rowCount();
    const int cols = input.columnCount();
    // zeros takes the last column first, so the input's row count becomes the column count here.
    MatrixField t = zeros(rows - 1, cols - 1);
    CellPoll poll;
    for (int j = 0; j < cols; ++j) {
        const std::vector<double>& source = input.columns[size_t(j)].values;
        // A column of another length would be read past its end or cut short by the loop below.
        if (int(source.size()) != rows)
            outOfRange();
        for (int i = 0; i < rows; ++i)
            t.columns[size_t(i)].values[size_t(j)] = source[size_t(i)];
        poll.count(size_t(rows));
    }
    return t;
}

MatrixField flipMatrix(const MatrixField& input, QStringView direction)
{
    MatrixField flipped = copyOf(input);
    if (isWord(direction, QLatin1StringView("lr"))) {
        // Whole columns change places, so each text moves with its values; in the other direction
        // the texts stay put.
        std::reverse(flipped.columns.begin(), flipped.columns.end());
        return flipped;
    }
    CellPoll poll;
    for (FieldColumn& c : flipped.columns) {
        std::reverse(c.values.begin(), c.values.end());
        poll.count(c.values.size());
    }
    return flipped;
}

MatrixField zeroedMatrix(QStringView mode, const MatrixField& input)
{
    MatrixField copy = copyOf(input);
    CellPoll poll;
    // Any other mode returns the plain copy.
    if (mode == QLatin1StringView("1"))
        for (FieldColumn& c : copy.columns) {
            c.values.assign(c.values.size(), 0.0);
            poll.count(c.values.size());
        }
    return copy;
}

} // namespace modMathMatrix
