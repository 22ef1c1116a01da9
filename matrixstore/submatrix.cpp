/*
 * Cuts a block out of a matrix and answers size queries. subMatrix turns each index text into a
 * zero-based, inclusive Range through the caller's IndexBounds, checks it, then copies the
 * columns. Range failures throw, while matrixSize reports a bad dimension through errorText and
 * still returns a matrix.
 */
#include "matrixstore/submatrix.h"

#include "matrixstore/constructors.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <array>

namespace {

[[noreturn]] void outOfRange()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
}

struct Range {
    int first = 0;
    int last = 0;
};

int indexOf(IndexBounds& bounds, const QString& formula)
{
    return rt::clng(bounds.value(formula) - 1.0);
}

Range rangeOf(IndexBounds& bounds, const QString& text, int count)
{
    if (text.isEmpty())
        outOfRange();
    // Set before a formula is evaluated, since a bound that uses "end" reads it.
    bounds.setEnd(count);
    const QStringList pieces = text.split(QLatin1Char(':'));
    Range r;
    // For a count of 4, "2:3" gives 1 and 2, and ":" gives 0 and 3. For a count of 0 the open end
    // is -1, which the check below rejects.
    r.first = pieces[0].trimmed().isEmpty() ? 0 : indexOf(bounds, pieces[0]);
    r.last = r.first;
    if (pieces.size() > 1)
        r.last = pieces[1].trimmed().isEmpty() ? count - 1 : indexOf(bounds, pieces[1]);
    if (r.first < 0 || r.last < r.first || r.last >= count)
        outOfRange();
    return r;
}

} // namespace

MatrixField subMatrix(const MatrixField& matrix, const QString& rowsText, const QString& colsText,
                      IndexBounds& bounds)
{
    // Rows come first, and each call sets the one "end" that both share in bounds.
    const Range r = rangeOf(bounds, rowsText, matrix.rowCount());
    const Range c = rangeOf(bounds, colsText, matrix.columnCount());
    MatrixField block;
    block.columns.reserve(size_t(c.last - c.first + 1));
    for (int j = c.first; j <= c.last; ++j) {
        const std::vector<double>& source = matrix.columns[size_t(j)].values;
        // The range was checked against rowCount() only; a shorter column would be read past its
        // end.
        if (r.last >= int(source.size()))
            outOfRange();
        block.columns.push_back(
            FieldColumn{QString(), std::vector<double>(source.begin() + r.first,
                                                       source.begin() + r.last + 1)});
    }
    return block;
}

MatrixField matrixSize(const MatrixField& matrix, const QString& dimension, QString& errorText)
{
    const std::array<double, 2> size{double(matrix.rowCount()), double(matrix.columnCount())};
    if (dimension.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return modMathMatrix::makeMatrix(u"arrayedMatrix", 1, 0, size);
    // Text without a number reads as 0 and ends in the error branch, as 1.5 does.
    const double d = matrixvalue::readNumber(dimension);
    if (d == 1 || d == 2)
        return modMathMatrix::makeMatrix(u"arrayedMatrix", 0, 0,
                                         std::span<const double>(&size[size_t(d) - 1], 1));
    errorText = ComBas::resText(3361);
    return modMathMatrix::makeMatrix(u"arrayedMatrix", 0, 0, std::span<const double>());
}
