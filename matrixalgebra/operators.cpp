#include "matrixalgebra/operators.h"

#include "denselinalg/denseroutines.h"
#include "matrixstore/constructors.h"
#include "matrixstore/recordchecks.h"
#include "matrixalgebra/stepprogress.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/memorypages.h"
#include "platform/core/runtime.h"
#include "platform/core/shownwhole.h"
#include "platform/core/stopped.h"
#include "services/texts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <utility>

namespace {

using checked::ArithmeticError;
using Kind = ArithmeticError::Kind;
using cplx = std::complex<double>;

constexpr int kMatrixExponentText = 3495;
constexpr int kPowerProgressText = 3338;

constexpr int kDimensionsText = 3340;
constexpr int kQuadraticText = 3379;
constexpr int kExponentText = 3341;
constexpr int kInverseText = 3747; // -1 as the exponent of a square matrix: inv

enum Operation { Difference = -1, Sum = 1, Product = 2, Quotient = 3, Power = 4 };

// A working copy of a matrix operand: real parts, and imaginary parts when it has them.
struct Operand {
    int id = 0;       // the store id (absolute value for a negated name)
    bool negated = false;
    int imagId = 0;   // above 0: the id of the imaginary-part matrix
    MatrixField re;
    MatrixField im;   // no columns for a real operand

    bool complex() const { return !im.columns.empty(); }
    int rows() const { return re.rowCount(); }
    int cols() const { return re.columnCount(); }
    double r(int row, int col) const { return re.columns[size_t(col)].values[size_t(row)]; }
    double i(int row, int col) const
    {
        return im.columns.empty() ? 0.0 : im.columns[size_t(col)].values[size_t(row)];
    }
};

// Every column must hold as many values as the first; an imaginary part has the same shape.
void checkShape(const MatrixField& f, int rows, int cols)
{
    if (f.columnCount() != cols) modMathMatrix::outOfRange();
    for (const FieldColumn& c : f.columns)
        if (int(c.values.size()) != rows) modMathMatrix::outOfRange();
}

void throwIfStopped();

// Escape is polled after every block of this many cells.
constexpr std::size_t kPolledCells = std::size_t(1) << 18;

void negate(MatrixField& f)
{
    for (FieldColumn& c : f.columns)
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (i % kPolledCells == kPolledCells - 1) throwIfStopped();
            c.values[i] = -c.values[i];
        }
}

Operand loadOperand(const MatrixStore& store, double id, double imagId)
{
    Operand m;
    m.negated = std::signbit(id);
    m.id = rt::clng(std::fabs(id));
    m.re = store.getMatrix(m.id);
    if (m.re.columns.empty() || m.re.rowCount() == 0) modMathMatrix::outOfRange();
    checkShape(m.re, m.rows(), m.cols());
    if (imagId > 0) {
        m.imagId = rt::clng(imagId);
        m.im = store.getMatrix(m.imagId);
        checkShape(m.im, m.rows(), m.cols());
    }
    if (m.negated) {
        negate(m.re);
        negate(m.im);
    }
    return m;
}

MatrixField zeros(int rows, int cols)
{
    return modMathMatrix::makeMatrix(u"empty", cols - 1, rows - 1);
}

// Keeps a result in a new temporary.
int storeNew(MatrixStore& store, MatrixField f)
{
    return store.storeMatrix(store.createNewTempMatrix(), std::move(f), false, QString());
}

// Keeps a result over a temporary operand, or in a new temporary for a named one.
int storeOver(MatrixStore& store, int id, bool reusable, MatrixField f)
{
    return reusable && id >= MatrixStore::kFirstTempId
               ? store.storeMatrix(id, std::move(f), false, QString())
               : storeNew(store, std::move(f));
}

double finite(double x)
{
    return checked::finite(x);
}

cplx quotient(cplx a, cplx b, bool complex)
{
    if (!complex) return checked::divide(a.real(), b.real());
    const cplx q = checked::divide(a, b);
    return {finite(q.real()), finite(q.imag())};
}

// The result of an operation before it is written back.
struct Result {
    MatrixField re;
    MatrixField im;
    bool complex = false;
};

// A view of a matrix operand that may read it transposed (the vector rule of the product).
struct View {
    const Operand* m;
    bool transposed;
    int rows() const { return transposed ? m->cols() : m->rows(); }
    int cols() const { return transposed ? m->rows() : m->cols(); }
    double r(int row, int col) const { return transposed ? m->r(col, row) : m->r(row, col); }
    double i(int row, int col) const { return transposed ? m->i(col, row) : m->i(row, col); }
};

// Products of at least this many multiplications poll Escape after each column.
constexpr double kPolledProductSize = double(1 << 24);

void throwIfStopped()
{
    if (keystate::escapePoller().escapePressed()) throw stoppable::Stopped();
}

// Counts the cells of an element-wise loop and polls Escape after every kPolledCells of them.
class CellPoll {
public:
    void operator()()
    {
        if (--left_ == 0) {
            left_ = kPolledCells;
            throwIfStopped();
        }
    }

private:
    std::size_t left_ = kPolledCells;
};

// The copies of the operands and results of a large product poll Escape after this many cells.
constexpr size_t kPolledCopy = size_t(1) << 18;

// An operand of a large product as the store holds it, read in place: its parts (im null for a
// real one) and its sign.
struct StoredOperand {
    const MatrixField* re = nullptr;
    const MatrixField* im = nullptr;
    bool negated = false;

    bool complex() const { return im != nullptr; }
    int rows() const { return re->rowCount(); }
    int cols() const { return re->columnCount(); }
    bool operator==(const StoredOperand&) const = default;
};

// The values of an operand's parts column by column in one block (negated for a negated
// operand); for a complex product each value as its real and imaginary part (0 where the part
// is missing). Written once, never cleared first.
denseroutines::RealColumns packed(const StoredOperand& m, bool complex)
{
    const size_t rows = size_t(m.rows());
    denseroutines::RealColumns out(m.rows() * (complex ? 2 : 1), m.cols());
    double* to = out.data();
    const double sign = m.negated ? -1.0 : 1.0;
    size_t cells = 0; // Escape is polled after every kPolledCopy of them
    for (size_t c = 0; c < m.re->columns.size(); ++c) {
        const std::vector<double>& re = m.re->columns[c].values;
        if ((cells += rows) >= kPolledCopy) {
            cells = 0;
            throwIfStopped();
        }
        if (!complex) {
            if (m.negated)
                std::transform(re.begin(), re.end(), to, [](double v) { return -v; });
            else
                std::copy(re.begin(), re.end(), to);
            to += rows;
            continue;
        }
        const std::vector<double>* im = m.complex() ? &m.im->columns[c].values : nullptr;
        for (size_t r = 0; r < rows; ++r) {
            *to++ = sign * re[r];
            *to++ = im ? sign * (*im)[r] : 0.0;
        }
    }
    return out;
}

// The columns of a result from a block of its values (every second one from offset on when
// step is 2); a value beyond the range is an overflow.
MatrixField columnsOf(const double* values, int rows, int cols, int step, int offset)
{
    MatrixField out;
    out.columns.resize(size_t(cols));
    // The pages of a large result mapped in one call before they are written.
    memorypages::Span span;
    for (FieldColumn& column : out.columns) {
        column.values.reserve(size_t(rows));
        span.add(column.values.data(), size_t(rows) * sizeof(double));
    }
    span.prepare();
    bool finiteValues = true;
    const double* from = values + offset;
    size_t cells = 0; // Escape is polled after every kPolledCopy of them
    for (FieldColumn& column : out.columns) {
        std::vector<double>& v = column.values;
        if ((cells += size_t(rows)) >= kPolledCopy) {
            cells = 0;
            throwIfStopped();
        }
        if (step == 1) { // copied as a whole, not cleared first
            for (int r = 0; r < rows; ++r) finiteValues &= std::isfinite(from[r]);
            v.assign(from, from + rows);
            from += rows;
            continue;
        }
        v.resize(size_t(rows));
        double* to = v.data();
        for (int r = 0; r < rows; ++r, from += step) {
            finiteValues &= std::isfinite(*from);
            to[r] = *from;
        }
    }
    if (!finiteValues) finite(std::numeric_limits<double>::infinity()); // throws
    return out;
}

// The product of two large operands through the dense routines; a square of one operand packs
// it once.
Result denseProduct(const StoredOperand& a, const StoredOperand& b, bool complex)
{
    const int rows = a.rows(), inner = a.cols(), cols = b.cols();
    const int parts = complex ? 2 : 1;
    const denseroutines::RealColumns left = packed(a, complex);
    const denseroutines::RealColumns rightPacked =
        a == b ? denseroutines::RealColumns() : packed(b, complex);
    const double* right = a == b ? left.data() : rightPacked.data();
    denseroutines::RealColumns result(rows * parts, cols);
    if (complex)
        denseroutines::complexProduct(rows, inner, cols, left.data(), right, result.data());
    else
        denseroutines::realProduct(rows, inner, cols, left.data(), right, result.data());
    Result out;
    out.complex = complex;
    out.re = columnsOf(result.data(), rows, cols, parts, 0);
    if (complex) out.im = columnsOf(result.data(), rows, cols, parts, 1);
    return out;
}

// The product L x R; both imaginary parts are read as 0 where missing. A large one throws
// stoppable::Stopped when Escape (or an end request) comes.
Result multiply(const View& l, const View& r, bool complex)
{
    const int rows = l.rows(), inner = l.cols(), cols = r.cols();
    const bool plain = !l.transposed && !r.transposed;
    if (plain && denseroutines::largeProduct(rows, inner, cols)) {
        const auto stored = [](const Operand& m) {
            return StoredOperand{&m.re, m.complex() ? &m.im : nullptr, false};
        };
        return denseProduct(stored(*l.m), stored(*r.m), complex);
    }
    Result out{zeros(rows, cols), complex ? zeros(rows, cols) : MatrixField{}, complex};
    const bool polled = double(rows) * double(inner) * double(cols) >= kPolledProductSize;
    for (int j = 0; j < cols; ++j) {
        if (polled) throwIfStopped();
        std::vector<double>& re = out.re.columns[size_t(j)].values;
        if (plain && !complex) { // column-major order for the common real case
            for (int k = 0; k < inner; ++k) {
                const double b = r.r(k, j);
                const std::vector<double>& a = l.m->re.columns[size_t(k)].values;
                for (int i = 0; i < rows; ++i)
                    re[size_t(i)] += a[size_t(i)] * b;
            }
        } else {
            std::vector<double>* im = complex ? &out.im.columns[size_t(j)].values : nullptr;
            for (int i = 0; i < rows; ++i) {
                double sr = 0.0, si = 0.0;
                for (int k = 0; k < inner; ++k) {
                    const double ar = l.r(i, k), br = r.r(k, j);
                    if (complex) {
                        const double ai = l.i(i, k), bi = r.i(k, j);
                        sr += ar * br - ai * bi;
                        si += ar * bi + ai * br;
                    } else {
                        sr += ar * br;
                    }
                }
                re[size_t(i)] = sr;
                if (im) (*im)[size_t(i)] = finite(si);
            }
        }
        for (double& v : re)
            finite(v);
    }
    return out;
}

// Powers up to this exponent are taken step by step, higher ones by repeated squaring.
constexpr int kStepwisePowers = 1000;

// The products of repeated squaring for the exponent e > 0: one for each 1 bit, one square
// for each further bit.
double squaringProducts(unsigned e)
{
    return double(std::popcount(e) + std::bit_width(e) - 1);
}

class Operators {
public:
    Operators(EvalState& state) : state_(state), store_(state.matrices) {}

    void run(double& left, bool& leftIsMatrix, double right, bool rightIsMatrix, int op,
             double& leftImag, double rightImag)
    {
        if (leftIsMatrix && rightIsMatrix)
            twoMatrices(left, leftIsMatrix, right, op, leftImag, rightImag);
        else if (leftIsMatrix)
            matrixAndNumber(left, leftIsMatrix, cplx(right, rightImag), op, leftImag, true);
        else
            numberAndMatrix(left, leftIsMatrix, right, op, leftImag, rightImag);
    }

private:
    void fail(const QString& text) { state_.evalErrorText = text; }

    void writeMatrix(double& left, bool& leftIsMatrix, double& leftImag, int re, int im)
    {
        left = re;
        leftIsMatrix = true;
        leftImag = im;
    }

    void twoMatrices(double& left, bool& leftIsMatrix, double right, int op, double& leftImag,
                     double rightImag)
    {
        if (op == Product && largeProduct(left, leftIsMatrix, leftImag, right, rightImag)) return;
        const Operand a = loadOperand(store_, left, leftImag);
        const Operand b = loadOperand(store_, right, rightImag);
        const bool complex = a.complex() || b.complex();
        if (op == Product) {
            product(a, b, complex, left, leftIsMatrix, leftImag);
            return;
        }
        if (a.rows() != b.rows() || a.cols() != b.cols()) {
            fail(ComBas::resText(kDimensionsText));
            return;
        }
        if (op == Power) { // a matrix exponent has no meaning here
            fail(ComBas::resText(kMatrixExponentText));
            return;
        }
        Result out{zeros(a.rows(), a.cols()), complex ? zeros(a.rows(), a.cols()) : MatrixField{},
                   complex};
        CellPoll poll;
        for (int c = 0; c < a.cols(); ++c)
            for (int r = 0; r < a.rows(); ++r) {
                poll();
                cplx v;
                if (op == Quotient)
                    v = quotient({a.r(r, c), a.i(r, c)}, {b.r(r, c), b.i(r, c)}, complex);
                else
                    v = {finite(a.r(r, c) + op * b.r(r, c)), finite(a.i(r, c) + op * b.i(r, c))};
                set(out, r, c, v);
            }
        const int re = storeNew(store_, out.re);
        writeMatrix(left, leftIsMatrix, leftImag, re, complex ? storeNew(store_, out.im) : -1);
    }

    // A product of large matrices straight from the records the store holds (no working copies);
    // false, with nothing done, for any other.
    bool largeProduct(double& left, bool& leftIsMatrix, double& leftImag, double right,
                      double rightImag)
    {
        const auto stored = [this](double id, double imagId) {
            StoredOperand m;
            m.negated = std::signbit(id);
            m.re = &store_.field(rt::clng(std::fabs(id)));
            if (imagId > 0) m.im = &store_.field(rt::clng(imagId));
            return m;
        };
        const StoredOperand a = stored(left, leftImag), b = stored(right, rightImag);
        for (const StoredOperand& m : {a, b}) {
            if (m.re->columns.empty() || m.rows() == 0) return false;
            checkShape(*m.re, m.rows(), m.cols());
            if (m.im) checkShape(*m.im, m.rows(), m.cols());
        }
        if (a.cols() != b.rows() || !denseroutines::largeProduct(a.rows(), a.cols(), b.cols()))
            return false;
        const bool complex = a.complex() || b.complex();
        Result out = denseProduct(a, b, complex);
        const int re = storeNew(store_, std::move(out.re));
        writeMatrix(left, leftIsMatrix, leftImag, re,
                    complex ? storeNew(store_, std::move(out.im)) : -1);
        return true;
    }

    static void set(Result& out, int r, int c, cplx v)
    {
        out.re.columns[size_t(c)].values[size_t(r)] = v.real();
        if (out.complex) out.im.columns[size_t(c)].values[size_t(r)] = v.imag();
    }

    void product(const Operand& a, const Operand& b, bool complex, double& left,
                 bool& leftIsMatrix, double& leftImag)
    {
        View l{&a, false}, r{&b, false};
        const bool leftVector = a.rows() == 1 || a.cols() == 1;
        const bool rightVector = b.rows() == 1 || b.cols() == 1;
        // Two vectors give the inner product, except a column times a row (the outer product).
        if (leftVector && rightVector && !(a.cols() == 1 && b.rows() == 1)) {
            l.transposed = a.cols() == 1;
            r.transposed = b.rows() == 1;
        }
        if (l.cols() != r.rows()) {
            fail(ComBas::resText(kDimensionsText));
            return;
        }
        Result out = multiply(l, r, complex);
        if (l.rows() == 1 && r.cols() == 1) {
            left = out.re.columns[0].values[0];
            leftIsMatrix = false;
            leftImag = complex ? out.im.columns[0].values[0] : 0.0;
            return;
        }
        const int re = storeNew(store_, std::move(out.re));
        writeMatrix(left, leftIsMatrix, leftImag, re,
                    complex ? storeNew(store_, std::move(out.im)) : -1);
    }

    void numberAndMatrix(double& left, bool& leftIsMatrix, double right, int op,
                         double& leftImag, double rightImag)
    {
        if (op == Power) { // a number raised to a matrix
            const Operand m = loadOperand(store_, right, rightImag);
            if (m.rows() > 1 && m.cols() > 1 && m.rows() != m.cols())
                fail(ComBas::resText(kQuadraticText));
            else
                fail(ComBas::resText(kMatrixExponentText));
            return;
        }
        const cplx s(left, leftImag);
        left = right; // the matrix goes where the result comes back
        leftImag = rightImag;
        matrixAndNumber(left, leftIsMatrix, s, op, leftImag, false);
    }

    // m op s (matrixLeft) or s op m; the matrix comes in left/leftImag.
    void matrixAndNumber(double& left, bool& leftIsMatrix, cplx s, int op, double& leftImag,
                         bool matrixLeft)
    {
        Operand m = loadOperand(store_, left, leftImag);
        const bool complex = s.imag() != 0.0 || m.complex();
        if (op == Power) {
            power(m, s, left, leftIsMatrix, leftImag);
            return;
        }
        // The operand's working copy becomes the result cell by cell (no copy of a large one).
        const int rows = m.rows(), cols = m.cols();
        Result out{std::move(m.re),
                   complex ? (m.complex() ? std::move(m.im) : zeros(rows, cols)) : MatrixField{},
                   complex};
        const double a = op == Difference && !matrixLeft ? -1.0 : 1.0;
        const double b = op == Difference && matrixLeft ? -1.0 : 1.0;
        CellPoll poll;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                poll();
                const cplx x(out.re.columns[size_t(c)].values[size_t(r)],
                             complex ? out.im.columns[size_t(c)].values[size_t(r)] : 0.0);
                cplx v;
                switch (op) {
                case Sum:
                case Difference: v = a * x + b * s; break;
                case Product: v = {s.real() * x.real() - s.imag() * x.imag(),
                                   s.real() * x.imag() + s.imag() * x.real()};
                    break;
                default: v = matrixLeft ? quotient(x, s, complex) : quotient(s, x, complex);
                }
                set(out, r, c, {finite(v.real()), finite(v.imag())});
            }
        keep(m, std::move(out), left, leftIsMatrix, leftImag);
    }

    // Writes a matrix result over the operand's temporaries (new ones for a named operand).
    void keep(const Operand& m, Result out, double& left, bool& leftIsMatrix, double& leftImag)
    {
        const int re = storeOver(store_, m.id, !m.negated, std::move(out.re));
        const int im =
            out.complex ? storeOver(store_, m.imagId, !m.negated, std::move(out.im)) : -1;
        writeMatrix(left, leftIsMatrix, leftImag, re, im);
    }

    void power(const Operand& m, cplx s, double& left, bool& leftIsMatrix, double& leftImag)
    {
        const bool square = m.rows() == m.cols();
        if (!square && m.rows() > 1 && m.cols() > 1) {
            fail(ComBas::resText(kQuadraticText));
            return;
        }
        const std::optional<double> whole = rt::shownWhole(s.real());
        const double e = whole.value_or(-1.0);
        if (e < 0.0 || s.imag() != 0.0) {
            // M^-1 written for the inverse: say how it is written.
            const bool inverse = square && s.imag() == 0.0 && whole && *whole < 0.0;
            fail(ComBas::resText(kExponentText)
                 + (inverse ? QStringLiteral(" \\par\\par ") + ComBas::resText(kInverseText)
                            : QString()));
            return;
        }
        if (e > double(std::numeric_limits<qint32>::max())) throw ArithmeticError(Kind::Overflow);
        const int n = int(e);
        if (n == 0) {
            // The vector power is built on the dot product (v^2 = v.v), so v^0 is the number 1,
            // as M^0 is the identity.
            if (!square) {
                state_.vectorPowered = true;
                state_.vectorExponent = 0;
                left = 1.0;
                leftIsMatrix = false;
                leftImag = 0.0;
                return;
            }
            const Result out{modMathMatrix::makeMatrix(u"id", m.rows() - 1, 0), {}, false};
            keep(m, out, left, leftIsMatrix, leftImag);
            return;
        }
        if (n == 1) {
            const double cameIn = leftImag;
            keep(m, Result{m.re, m.im, m.complex()}, left, leftIsMatrix, leftImag);
            if (!m.complex()) leftImag = cameIn;
            return;
        }
        if (!square) {
            state_.vectorPowered = true;
            state_.vectorExponent = n;
            vectorPower(m, n, left, leftIsMatrix, leftImag);
            return;
        }
        squarePower(m, n, left, leftIsMatrix, leftImag);
    }

    // The steps of a power: Escape is polled after each, the progress shown on long runs.
    StepProgress powerProgress(double steps)
    {
        return StepProgress(
            state_, [] { return ComBas::resText(kPowerProgressText); }, steps,
            StepProgress::Kind::Loop);
    }

    // Escape ends the evaluation on its one cancel path; nothing is written back.
    [[noreturn]] static void canceled() { throw stoppable::Stopped(); }

    // M^n as n - 1 products M x P; beyond kStepwisePowers by repeated squaring, so that the
    // work stays bounded (2 log2 n products) for a matrix whose powers neither overflow nor
    // vanish. Escape stops it between two products, and nothing is written back.
    void squarePower(const Operand& m, int n, double& left, bool& leftIsMatrix,
                     double& leftImag)
    {
        const bool complex = m.complex();
        const auto times = [complex](const Operand& a, const Operand& b) {
            const Result out = multiply(View{&a, false}, View{&b, false}, complex);
            Operand product = a;
            product.re = out.re;
            product.im = out.im;
            return product;
        };
        Operand p = m;
        const unsigned e0 = unsigned(n) - 1;
        StepProgress progress =
            powerProgress(n <= kStepwisePowers ? double(e0) : squaringProducts(e0));
        double done = 0;
        const auto next = [&] { return progress.afterStep(done++); };
        if (n <= kStepwisePowers) {
            for (int k = 2; k <= n; ++k) {
                p = times(m, p);
                if (!next()) canceled();
            }
        } else {
            Operand square = m;
            for (unsigned e = e0; e != 0;) {
                if (e & 1u) {
                    p = times(p, square);
                    if (!next()) canceled();
                }
                e >>= 1;
                if (e != 0) {
                    square = times(square, square);
                    if (!next()) canceled();
                }
            }
        }
        keep(m, Result{p.re, p.im, complex}, left, leftIsMatrix, leftImag);
    }

    // v^2 = v.v, v^3 = (v.v) v, v^4 = (v.v)^2, ... without conjugation; the elements of a row
    // and of a column are taken in the same order, so the shape of v stays. Beyond
    // kStepwisePowers, (v.v)^(n/2) comes by repeated squaring, so that the work stays bounded
    // for a vector whose powers neither overflow nor vanish. Escape stops the steps of the
    // first form.
    void vectorPower(const Operand& m, int n, double& left, bool& leftIsMatrix,
                     double& leftImag)
    {
        const bool complex = m.complex();
        std::vector<cplx> v, p;
        for (int c = 0; c < m.cols(); ++c)
            for (int r = 0; r < m.rows(); ++r)
                v.emplace_back(m.r(r, c), m.i(r, c));
        const auto times = [](cplx a, cplx b) {
            return cplx{finite(a.real() * b.real() - a.imag() * b.imag()),
                        finite(a.real() * b.imag() + a.imag() * b.real())};
        };
        p = v;
        cplx t;
        if (n <= kStepwisePowers) {
            StepProgress progress = powerProgress(n - 1);
            for (int k = 2; k <= n; ++k) {
                if (k % 2 == 0) {
                    double tr = 0.0, ti = 0.0;
                    for (size_t i = 0; i < v.size(); ++i) {
                        tr += v[i].real() * p[i].real() - v[i].imag() * p[i].imag();
                        ti += v[i].real() * p[i].imag() + v[i].imag() * p[i].real();
                    }
                    t = {finite(tr), finite(ti)};
                } else {
                    for (size_t i = 0; i < v.size(); ++i)
                        p[i] = times(t, v[i]);
                }
                if (!progress.afterStep(k - 2)) canceled();
            }
        } else {
            double dr = 0.0, di = 0.0;
            for (const cplx& x : v) {
                dr += x.real() * x.real() - x.imag() * x.imag();
                di += 2.0 * x.real() * x.imag();
            }
            cplx square{finite(dr), finite(di)};
            t = 1.0;
            for (unsigned e = unsigned(n) / 2; e != 0;) {
                if (e & 1u)
                    t = times(t, square);
                e >>= 1;
                if (e != 0)
                    square = times(square, square);
            }
            for (size_t i = 0; i < v.size(); ++i)
                p[i] = times(t, v[i]);
        }
        if (n % 2 == 0) {
            left = t.real();
            leftIsMatrix = false;
            leftImag = complex ? t.imag() : 0.0;
            return;
        }
        Result out{zeros(m.rows(), m.cols()), complex ? zeros(m.rows(), m.cols()) : MatrixField{},
                   complex};
        size_t i = 0;
        for (int c = 0; c < m.cols(); ++c)
            for (int r = 0; r < m.rows(); ++r)
                set(out, r, c, p[i++]);
        keep(m, out, left, leftIsMatrix, leftImag);
    }

    EvalState& state_;
    MatrixStore& store_;
};

} // namespace

void MatrixOperators::matrixArithmetic(EvalState& state, double& left, bool& leftIsMatrix,
                                       double right, bool rightIsMatrix, double operation,
                                       double& leftImag, double rightImag)
{
    Operators(state).run(left, leftIsMatrix, right, rightIsMatrix, int(operation), leftImag,
                         rightImag);
}

MatrixArithmetic& matrixAlgebra()
{
    static MatrixOperators operators;
    return operators;
}
