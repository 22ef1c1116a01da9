#include "matrixalgebra/polynom.h"

#include "matrixstore/constructors.h"

#include "engine/evalstate.h"
#include "math/arrayhelpers.h"
#include "math/complexmath.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"

namespace modMathGeneral {

namespace {

using checked::ArithmeticError;

// A matrix and, for a complex one, its imaginary parts (no columns when real).
struct Pair {
    MatrixField re;
    MatrixField im;
    bool complex = false;
};

Pair fetch(const MatrixStore& store, double id, double imagId)
{
    Pair p;
    p.re = store.getMatrix(rt::clng(id));
    if (imagId > 0) {
        p.im = store.getMatrix(rt::clng(imagId));
        p.complex = true;
    }
    return p;
}

// A single column becomes a row.
void columnToRow(Pair& p)
{
    if (p.re.columnCount() != 1) return;
    p.re = modMathMatrix::transposeMatrix(p.re);
    if (p.complex) p.im = modMathMatrix::transposeMatrix(p.im);
}

double& at(MatrixField& m, int row, int column)
{
    if (column >= m.columnCount() || row >= int(m.columns[size_t(column)].values.size()))
        modMathMatrix::outOfRange();
    return m.columns[size_t(column)].values[size_t(row)];
}

double at(const MatrixField& m, int row, int column)
{
    return at(const_cast<MatrixField&>(m), row, column);
}

Pair coefficients(const MatrixStore& store, std::span<const double> coefRe,
                  std::span<const double> coefIm, bool coefIsMatrix)
{
    if (coefRe.empty() || coefIm.size() != coefRe.size()) modMathMatrix::outOfRange();
    const int n = int(coefRe.size()) - 1;
    if (coefIsMatrix) {
        Pair c = fetch(store, coefRe[size_t(n)], coefIm[size_t(n)]);
        columnToRow(c);
        return c;
    }
    int count = 0;
    const bool complex = arrayMax(coefIm, count) != 0 || arrayMin(coefIm, count) != 0;
    Pair c{modMathMatrix::makeMatrix(u"empty", n, 0), {}, complex};
    if (complex) c.im = modMathMatrix::makeMatrix(u"empty", n, 0);
    for (int k = 0; k <= n; ++k) {
        at(c.re, 0, k) = coefRe[size_t(n - k)];
        if (complex) at(c.im, 0, k) = coefIm[size_t(n - k)];
    }
    return c;
}

// The elements of a matrix as one row, column by column.
MatrixField asRow(const MatrixField& m)
{
    std::vector<double> values;
    values.reserve(size_t(m.rowCount()) * size_t(m.columnCount()));
    for (const FieldColumn& c : m.columns)
        values.insert(values.end(), c.values.begin(), c.values.end());
    if (values.empty()) modMathMatrix::outOfRange();
    MatrixField row = modMathMatrix::makeMatrix(u"empty", int(values.size()) - 1, 0);
    for (size_t k = 0; k < values.size(); ++k)
        row.columns[k].values[0] = values[k];
    return row;
}

struct Shape {
    int rows = 0;
    int columns = 0;
};

// The inverse of asRow: a row of values in the shape, filled column by column.
MatrixField shapedLike(const MatrixField& row, Shape shape)
{
    MatrixField m = modMathMatrix::makeMatrix(u"empty", shape.columns - 1, shape.rows - 1);
    int k = 0;
    for (FieldColumn& c : m.columns)
        for (double& v : c.values)
            v = at(row, 0, k++);
    return m;
}

// Every element of a matrix of points is a point, in one row.
Pair points(const MatrixStore& store, double x, double xIm, bool xIsMatrix)
{
    if (xIsMatrix) {
        Pair p = fetch(store, x, xIm);
        p.re = asRow(p.re);
        if (p.complex) p.im = asRow(p.im);
        return p;
    }
    // A single point with any imaginary part, a negative one too, takes the complex path.
    Pair p{modMathMatrix::makeMatrix(u"empty", 0, 0, x), {}, xIm != 0};
    if (p.complex) p.im = modMathMatrix::makeMatrix(u"empty", 0, 0, xIm);
    return p;
}

// Row j of column i holds point i to the power s + j.
Pair powers(Pair& x, int n, double s)
{
    const int count = x.re.columnCount();
    if (count == 0) modMathMatrix::outOfRange();
    Pair p{modMathMatrix::makeMatrix(u"empty", count - 1, n), {}, x.complex};
    if (p.complex) p.im = modMathMatrix::makeMatrix(u"empty", count - 1, n);
    for (int i = 0; i < count; ++i) {
        const double a = at(x.re, 0, i);
        if (!x.complex) {
            double power = checked::pow(a, s);
            at(p.re, 0, i) = power;
            for (int j = 1; j <= n; ++j)
                at(p.re, j, i) = power = checked::finite(a * power);
            continue;
        }
        const double b = at(x.im, 0, i);
        Complex power{checked::pow(a, s), 0.0}; // 0 + 0i: the real power
        if (a != 0 || b != 0) power = cPow(a, b, s, 0);
        at(p.re, 0, i) = power.x;
        at(p.im, 0, i) = power.y;
        for (int j = 1; j <= n; ++j) {
            power = {checked::finite(a * power.x - b * power.y),
                     checked::finite(a * power.y + b * power.x)};
            at(p.re, j, i) = power.x;
            at(p.im, j, i) = power.y;
        }
    }
    return p;
}

int storeTemporary(MatrixStore& store, const MatrixField& record)
{
    return store.storeMatrix(store.createNewTempMatrix(), record, false, QString());
}

// The values of one coefficient set in the shape of the points: a temporary in place of the row
// of values, and a 1 x 1 matrix in place of a number.
PolynomResult shapedLike(MatrixStore& store, const PolynomResult& r, Shape like)
{
    if (!r.isMatrix) {
        const int re = storeTemporary(store, modMathMatrix::makeMatrix(u"empty", 0, 0, r.re));
        const int im = r.im != 0.0
            ? storeTemporary(store, modMathMatrix::makeMatrix(u"empty", 0, 0, r.im))
            : 0;
        return {double(re), double(im), true};
    }
    PolynomResult shaped = r;
    shaped.re = store.storeMatrix(rt::clng(r.re), shapedLike(store.field(rt::clng(r.re)), like),
                                  false, QString());
    if (r.im > 0)
        shaped.im = store.storeMatrix(rt::clng(r.im), shapedLike(store.field(rt::clng(r.im)), like),
                                      false, QString());
    return shaped;
}

} // namespace

PolynomResult polynom(EvalState& state, double x, double xIm, bool xIsMatrix,
                      std::span<const double> coefRe, std::span<const double> coefIm,
                      bool coefIsMatrix, double s)
{
    MatrixStore& store = state.matrices;
    const Pair c = coefficients(store, coefRe, coefIm, coefIsMatrix);
    Pair pointSet = points(store, x, xIm, xIsMatrix);
    Shape shape;
    if (xIsMatrix) {
        const MatrixField& m = store.field(rt::clng(x));
        shape = {m.rowCount(), m.columnCount()};
    }
    const Pair p = powers(pointSet, c.re.columnCount() - 1, s);

    double left = storeTemporary(store, c.re);
    double leftImag = c.complex ? storeTemporary(store, c.im) : 0.0;
    const double right = storeTemporary(store, p.re);
    const double rightImag = p.complex ? storeTemporary(store, p.im) : 0.0;
    bool isMatrix = true;
    state.matrixOps().matrixArithmetic(state, left, isMatrix, right, true, 2, leftImag, rightImag);
    const PolynomResult r{left, leftImag, isMatrix};
    if (!xIsMatrix || c.re.rowCount() != 1 || !state.evalErrorText.isEmpty())
        return r;
    return shapedLike(store, r, shape);
}

} // namespace modMathGeneral
