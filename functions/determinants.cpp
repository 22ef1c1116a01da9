#include "functions/linearalgebrashared.h"

#include "services/progress.h"

#include <QScopeGuard>

#include <thread>

// det and inv: exact for whole numbers, else through the equilibrated LU factors.

namespace linearalgebra::shared {

namespace {

// scaledInverse of a large matrix straight from its records to those of its inverse, by the
// column blocks of the dense routines: the records (none when the inverse has no digits) and
// the reciprocal condition.
template <typename Element>
std::tuple<ArrayRecord, MatrixField, double> inverseOfColumns(const MatrixField& re,
                                                              const MatrixField& im)
{
    std::tuple<ArrayRecord, MatrixField, double> out;
    auto& [reOut, imOut, rc] = out;
    dense::ColumnBlock<Element> b;
    // The inverse of the block scaled so, and its reciprocal condition (0: singular).
    const auto invertScaled = [&](bool columnsFirst) {
        const Equilibration scaling = equilibrated(re, im, b, columnsFirst);
        const Norms before = matrixNorms(b);
        if (!dense::invertColumns(b, before.one, before.infinity)) return std::pair(scaling, 0.0);
        const Norms after = matrixNorms(b);
        return std::pair(scaling, std::min(1.0 / (before.one * after.one),
                                           1.0 / (before.infinity * after.infinity)));
    };
    auto [scaling, rowsFirst] = invertScaled(false);
    rc = rowsFirst;
    if (triesColumnsFirst(rowsFirst)) {
        dense::ColumnBlock<Element> kept = std::move(b);
        auto [columnScaling, columnsFirst] = invertScaled(true);
        if (takesColumnsFirst(rowsFirst, columnsFirst)) {
            scaling = std::move(columnScaling);
            rc = columnsFirst;
        } else {
            b = std::move(kept);
        }
    }
    if (numericallySingular(rc, b.rows())) return out;
    if constexpr (std::is_same_v<Element, double>)
        reOut = ArrayRecord(unscaledInverse(b, scaling));
    else
        reOut = ArrayRecord(unscaledInverse(b, scaling, imOut));
    return out;
}

// The significant digits the result line shows of a value (padding zeros not counted).
int digitsShown(double v)
{
    const QString text = ComBas::formatNumber(v, ComBas::numberDisplay().numberFormat);
    QString digits;
    for (const QChar c : text) {
        if (c == u'E' || c == u'e' || c == u'\u00B7') break;
        if (c.isDigit()) digits += c;
    }
    while (digits.startsWith(u'0')) digits.remove(0, 1);
    while (digits.endsWith(u'0')) digits.chop(1);
    return int(digits.size());
}

// The LU way for cells that are not all whole numbers: rows and columns scaled by powers of two
// first (so that neither far apart rows or columns nor subnormal cells spoil the pivots or the
// estimate), the product of the pivots kept with its own exponent. The relative error of the
// determinant is about the condition of the scaled matrix times the rounding of its cells: a
// comment line gives the digits that are reliable when the line shows more (none reliable,
// its own line, also for a 0 or a value below the range), and one follows a value below the
// range.
// The product of the pivots of the scaled matrix with the scaling's exponents, and the
// reciprocal condition of the factors.
template <typename Array>
std::tuple<ScaledProduct, double> scaledLowerUpper(Array a, bool columnsFirst = false) {
    ScaledProduct product;
    const Equilibration scaling = columnsFirst ? equilibrateColumnsFirst(a) : equilibrate(a);
    for (int e : scaling.rows) product.multiplyByPowerOfTwo(-e);
    for (int e : scaling.columns) product.multiplyByPowerOfTwo(-e);
    const ae_int_t n = a.rows();
    const double norm = matrixNorms(a).one;
    dense::integer_1d_array pivots;
    double rc = 0.0;
    if constexpr (std::is_same_v<Array, dense::complex_2d_array>) {
        dense::cmatrixdeterminantlu(a, n, pivots);
        for (ae_int_t k = 0; k < n; ++k) product.multiply({a(k, k).x, a(k, k).y});
        rc = dense::cmatrixdeterminantrcond1(a, n, norm);
    } else {
        dense::rmatrixdeterminantlu(a, n, pivots);
        for (ae_int_t k = 0; k < n; ++k) product.multiply(a(k, k));
        rc = dense::rmatrixdeterminantrcond1(a, n, norm);
    }
    for (ae_int_t k = 0; k < n; ++k)
        if (pivots[k] != k) product.multiply(-1.0);
    return {product, rc};
}

// The same of a large matrix, straight from its records by the column blocks of the dense
// routines.
template <typename Element>
std::tuple<ScaledProduct, double>
scaledLowerUpperOfColumns(const MatrixField& re, const MatrixField& im, bool columnsFirst = false) {
    ScaledProduct product;
    dense::ColumnBlock<Element> a;
    double norm = 0.0;
    const Equilibration scaling = equilibrated(re, im, a, columnsFirst, &norm);
    for (int e : scaling.rows) product.multiplyByPowerOfTwo(-e);
    for (int e : scaling.columns) product.multiplyByPowerOfTwo(-e);
    std::vector<int> pivots;
    dense::luOfColumns(a, pivots);
    const int n = a.rows();
    for (int k = 0; k < n; ++k) product.multiply(a(k, k));
    const double rc = dense::conditionOfColumnFactors(a, norm, false);
    for (int k = 0; k < n; ++k)
        if (pivots[size_t(k)] != k) product.multiply(-1.0);
    return {product, rc};
}

// The exact determinant of whole numbers up to about kSlowExactWork units (some seconds).
constexpr double kSlowExactWork = 1.5e10;
// A unit of that work against the multiply-adds of stoppable::callWithWork.
constexpr double kExactWorkPerMultiplyAdd = 4.0;

bool wholeCells(const MatrixField& field)
{
    constexpr double kLargestWhole = 9007199254740992.0; // 2^53, as the exact way takes them
    for (const FieldColumn& column : field.columns)
        for (const double v : column.values)
            if (!(std::fabs(v) <= kLargestWhole && std::trunc(v) == v)) return false;
    return true;
}

std::optional<std::complex<double>> slowExactDeterminant(const MatrixArgument& m)
{
    if (!wholeCells(*m.reField) || (m.complex() && !wholeCells(*m.imField))) return std::nullopt;
    const double work = m.complex() ? exactDeterminantWork(*m.reField, *m.imField)
                                    : exactDeterminantWork(*m.reField);
    if (!(work <= kSlowExactWork)) return std::nullopt;
    return stoppable::callWithWork(
        std::max(work * kExactWorkPerMultiplyAdd, stoppable::kWorkerWork),
        [](const MatrixField& re, const MatrixField& im) -> std::optional<std::complex<double>> {
            if (!im.columns.empty()) return exactDeterminant(re, im, {}, kSlowExactWork);
            if (const std::optional<double> d = exactDeterminant(re, {}, kSlowExactWork)) return *d;
            return std::nullopt;
        },
        *m.reField, m.complex() ? *m.imField : MatrixField());
}

// The exact determinant of real whole numbers past every quick bound, prime by prime on the
// cores, with its progress in the status bar; Escape stops it between two rounds of primes.
double exactDeterminantShown(const FunctionCall& call, const MatrixField& re) {
    ProgressDisplay& progress = call.state().progressDisplay();
    progress.showProgress(ComBas::resText(kExactDeterminantText), 1, false);
    const auto endProgress = qScopeGuard([&progress] {
        progress.clearHint();
        progress.showProgress(QString(), 0, true);
    });
    const int lanes = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const std::optional<double> d = exactDeterminantByPrimes(
        re,
        [&](double share) {
            call.pollEscape();
            progress.showProgress(QString::number(std::nearbyint(100.0 * share)), 1, false);
        },
        lanes);
    if (!d) modMathMatrix::outOfRange();
    return *d;
}

void lowerUpperDeterminant(FunctionCall& call, const MatrixArgument& m)
{
    const auto [product, rc] =
        inWorker(m, dense::work::kDeterminant, [](const MatrixField& re, const MatrixField& im) {
            const bool real = im.columns.empty();
            const auto scaled = [&](bool columnsFirst) {
                if (dense::takesColumns(re.rowCount(), re.columnCount()))
                    return real ? scaledLowerUpperOfColumns<double>(re, im, columnsFirst)
                                : scaledLowerUpperOfColumns<std::complex<double>>(re, im,
                                                                                  columnsFirst);
                return real ? scaledLowerUpper(realArray(re), columnsFirst)
                            : scaledLowerUpper(complexArray(re, im), columnsFirst);
            };
            const std::tuple<ScaledProduct, double> rowsFirst = scaled(false);
            if (!triesColumnsFirst(std::get<1>(rowsFirst))) return rowsFirst;
            const std::tuple<ScaledProduct, double> columnsFirst = scaled(true);
            return takesColumnsFirst(std::get<1>(rowsFirst), std::get<1>(columnsFirst))
                       ? columnsFirst
                       : rowsFirst;
        });
    const std::complex<double> d = product.value();
    EvalState& state = call.state();
    const double reliable =
        numericallySingular(rc, 1) ? 0.0
                                   : std::floor(std::log10(rc / std::numeric_limits<double>::epsilon()));
    // Whole numbers past the exact way's quick bound whose floating-point value has no digit
    // still have their exact determinant (a small whole number, not the floating product's
    // overflow): real ones at any order, with their progress; complex ones, and those whose
    // value leaves the range, within the slow bound, in a worker that Escape stops.
    if (reliable < 1.0 && !m.complex() && wholeCells(*m.reField)) {
        call.push(exactDeterminantShown(call, *m.reField));
        return;
    }
    if (reliable < 1.0 || !std::isfinite(d.real()) || !std::isfinite(d.imag())) {
        if (const std::optional<std::complex<double>> exact = slowExactDeterminant(m)) {
            call.push(exact->real(), exact->imag());
            return;
        }
    }
    // Rounding noise first: a 0 or a size below the range made of it says nothing.
    if (reliable < 1.0) {
        state.resultComment = ComBas::resText(kUnreliableDeterminantText, conditionEstimate(rc));
    } else if (product.underflows()) {
        state.resultComment = ComBas::resText(kDeterminantUnderflowText, product.modulusText(2));
    } else if (d != 0.0) {
        if (reliable < std::max(digitsShown(d.real()), digitsShown(d.imag())))
            state.resultComment = ComBas::resText(
                kReliableDigitsText, QStringList{rt::cstr(reliable), conditionEstimate(rc)});
    }
    call.push(d.real(), d.imag());
}

// A row or a column of zeros (both parts): the determinant is exactly 0.
bool hasZeroLine(const MatrixArgument& m)
{
    const auto zero = [&m](int r, int c) {
        return m.reField->columns[c].values[r] == 0.0 &&
               (!m.complex() || m.imField->columns[c].values[r] == 0.0);
    };
    for (int c = 0; c < m.cols(); ++c) {
        bool all = true;
        for (int r = 0; r < m.rows() && all; ++r) all = zero(r, c);
        if (all) return true;
    }
    for (int r = 0; r < m.rows(); ++r) {
        bool all = true;
        for (int c = 0; c < m.cols() && all; ++c) all = zero(r, c);
        if (all) return true;
    }
    return false;
}


} // namespace

void determinant(FunctionCall& call)
{
    call.state().resultType = ResultType::Decimal;
    const StackValue v = call.last();
    if (!v.isMatrix) {
        call.push(v.item, v.complexPart);
        return;
    }
    const MatrixArgument m = argumentOf(call, v);
    if (!m.square())
        failWithZero(call, kDetNotSquare,
                     ComBas::resText(3376));
    // Whole numbers: exact, no rounding residue such as 6e-15 for a singular matrix.
    if (const std::optional<std::complex<double>> exact = exactDeterminantOf(call, m))
        call.push(exact->real(), exact->imag());
    else if (hasZeroLine(m))
        call.push(0.0);
    else
        lowerUpperDeterminant(call, m);
}

void inverse(FunctionCall& call)
{
    EvalState& state = call.state();
    const StackValue v = call.last();
    if (!v.isMatrix) {
        state.resultType = ResultType::Decimal;
        if (v.complexPart != 0.0) {
            const std::complex<double> z =
                checked::divide(std::complex<double>(1.0), std::complex<double>(v.item, v.complexPart));
            call.push(z.real(), z.imag());
        } else {
            call.push(checked::divide(1.0, v.item));
        }
        return;
    }
    state.resultType = ResultType::MatrixStored;
    const MatrixArgument m = argumentOf(call, v);
    if (!m.square())
        failWithZero(call, kInvNotSquare,
                     ComBas::resText(3375));
    const auto refuseSingular = [&](double rc) {
        if (rc == 0.0 || exactlySingular(call, m))
            failWithZero(call, kInvSingular,
                         ComBas::resText(3374));
        failWithZero(call, kInvSingular,
                     ComBas::resText(kNumericallySingularText, conditionEstimate(rc)));
    };
    // The records of the inverse (none when it has no digits) and its reciprocal condition.
    auto [re, im, rc] = inWorker(m, dense::work::kInverse, [](const MatrixField& reIn,
                                                     const MatrixField& imIn) {
        std::tuple<ArrayRecord, MatrixField, double> out;
        auto& [reOut, imOut, rcOut] = out;
        const int order = reIn.rowCount();
        if (dense::takesColumns(order, order))
            return imIn.columns.empty() ? inverseOfColumns<double>(reIn, imIn)
                                        : inverseOfColumns<std::complex<double>>(reIn, imIn);
        if (imIn.columns.empty()) {
            ScaledInverse<dense::real_2d_array> x = equilibratedInverse(realArray(reIn));
            rcOut = x.reciprocalCondition;
            if (!numericallySingular(rcOut, order)) reOut = ArrayRecord(x.inverse);
        } else {
            const ScaledInverse<dense::complex_2d_array> x =
                equilibratedInverse(complexArray(reIn, imIn));
            rcOut = x.reciprocalCondition;
            if (!numericallySingular(rcOut, order))
                reOut = ArrayRecord(arrayToComplexMatrix(x.inverse, imOut));
        }
        return out;
    });
    if (numericallySingular(rc, m.rows()))
        refuseSingular(rc);
    const int id = storeResult(call, m.id, re.take());
    call.pushMatrix(id, m.complex() ? storeResult(call, m.imagId, std::move(im)) : 0);
}

} // namespace linearalgebra::shared
