/*
 * Builds new matrix records by keyword and returns transposed, flipped or cleared copies of
 * existing ones. The new shapes and the transpose start in zeros, which checks the size and
 * allocates, and the calling function then writes its cells. Sizes are passed as last indices, so
 * 2 stands for three columns or rows. The inputs are left unchanged.
 */
#include "matrixalgebra/constructors.h"

#include "matrixalgebra/recordchecks.h"
#include "platform/core/checked.h"

#include <algorithm>

namespace modMathMatrix {

namespace {

// columns x rows zeros, after the store's cap.
MatrixField zeros(int lastColumn, int lastRow)
{
    if (lastColumn < 0 || lastRow < 0)
        outOfRange();
    // Widened before 1 is added, since the largest int would overflow; the cap is tested before
    // anything is allocated.
    MatrixStore::checkCellCount(std::int64_t(lastRow) + 1, std::int64_t(lastColumn) + 1);
    MatrixField m;
    m.columns.assign(size_t(lastColumn) + 1,
                     FieldColumn{QString(), std::vector<double>(size_t(lastRow) + 1, 0.0)});
    return m;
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
        if (fill != 0.0)
            for (FieldColumn& c : m.columns)
                c.values.assign(c.values.size(), fill);
        return m;
    }
    if (isWord(kind, QLatin1StringView("unitvec"))) {
        // b is the row of the 1 and a the last row: a = 2, b = 1 gives the column 0, 1, 0.
        if (b < 0 || b > a)
            outOfRange();
        MatrixField m = zeros(0, a);
        m.columns[0].values[size_t(b)] = 1.0;
        return m;
    }
    // An unknown kind gives a record without columns, not an error.
    return {};
}

MatrixField makeMatrix(QStringView kind, int a, int b, std::span<const double> values)
{
    if (isWord(kind, QLatin1StringView("lspace"))) {
        if (values.size() < 2)
            outOfRange();
        MatrixField m = zeros(a, b);
        // The second value is not reached: b = 4 with the values 0 and 10 gives step 2 and the
        // cells 0, 2, 4, 6, 8. zeros has refused a negative b, so the divisor is at least 1.
        const double step = checked::finite(values[1] - values[0]) / (double(b) + 1.0);
        for (FieldColumn& c : m.columns)
            for (size_t k = 0; k < c.values.size(); ++k)
                c.values[k] = checked::finite(double(k) * step + values[0]);
        return m;
    }
    if (!isWord(kind, QLatin1StringView("arrayedMatrix")))
        return makeMatrix(kind, a, b, 0.0);
    MatrixField m = zeros(a, b);
    size_t p = 0;
    for (FieldColumn& c : m.columns)
        for (double& v : c.values) {
            // Surplus values are ignored and missing ones leave zeros: 1, 2, 3 in a 2 x 2 matrix
            // give the columns 1, 2 and 3, 0.
            if (p < values.size())
                v = values[p];
            ++p;
        }
    return m;
}

MatrixField transposeMatrix(const MatrixField& input)
{
    if (input.columns.empty() || input.columns.front().values.empty())
        outOfRange();
    const int rows = input.rowCount();
    const int cols = input.columnCount();
    MatrixField t = zeros(rows - 1, cols - 1);
    for (int j = 0; j < cols; ++j) {
        const std::vector<double>& source = input.columns[size_t(j)].values;
        // A shorter column would be read past its end below.
        if (int(source.size()) != rows)
            outOfRange();
        for (int i = 0; i < rows; ++i)
            t.columns[size_t(i)].values[size_t(j)] = source[size_t(i)];
    }
    return t;
}

MatrixField flipMatrix(const MatrixField& input, QStringView direction)
{
    MatrixField flipped = input;
    if (isWord(direction, QLatin1StringView("lr")))
        std::reverse(flipped.columns.begin(), flipped.columns.end());
    else
        for (FieldColumn& c : flipped.columns)
            std::reverse(c.values.begin(), c.values.end());
    return flipped;
}

MatrixField zeroedMatrix(QStringView mode, const MatrixField& input)
{
    MatrixField copy = input;
    if (mode == QLatin1StringView("1"))
        for (FieldColumn& c : copy.columns)
            c.values.assign(c.values.size(), 0.0);
    return copy;
}

} // namespace modMathMatrix
