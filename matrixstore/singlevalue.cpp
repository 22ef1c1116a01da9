/*
 * Resolves a matrix id to the one element of a 1 x 1 matrix, and words the refusal from the
 * matrix's size for any other shape.
 */
#include "matrixstore/singlevalue.h"

#include "platform/core/runtime.h"
#include "services/texts.h"

#include <cmath>

namespace matrixvalue {

namespace {

constexpr int kNoNumberText = 3535; // a larger matrix where a number is asked

const MatrixField& fieldOf(const MatrixStore& store, double item)
{
    // The sign of an id only means negation, so the lookup uses its magnitude.
    return store.field(rt::clng(std::fabs(item)));
}

}  // namespace

std::optional<Number> numberOf(const MatrixStore& store, double item, bool isMatrix,
                               double complexPart)
{
    if (!isMatrix)
        return Number{item, complexPart};
    const MatrixField& m = fieldOf(store, item);
    if (m.columnCount() != 1 || m.columns.front().values.size() != 1)
        return std::nullopt;
    // signbit also sees the minus of -0, matrix 0 negated, which a test for < 0 would miss.
    const double sign = std::signbit(item) ? -1.0 : 1.0;
    Number n{sign * m.columns.front().values.front(), 0.0};
    if (complexPart > 0) {
        const MatrixField& imag = fieldOf(store, complexPart);
        // An imaginary part of another shape is ignored and n.im stays 0.
        if (imag.columnCount() == 1 && imag.columns.front().values.size() == 1)
            n.im = sign * imag.columns.front().values.front();
    }
    return n;
}

QString notANumberText(const MatrixStore& store, double item, const QString& shown)
{
    const MatrixField& m = fieldOf(store, item);
    return ComBas::resText(kNoNumberText, {shown, QString::number(m.rowCount()),
                                           QString::number(m.columnCount())});
}

}  // namespace matrixvalue
