#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/eigenvectorsplit.h"
#include "denselinalg/alglibarrays.h"
#include "denselinalg/denseroutines.h"
#include "matrixstore/constructors.h"
#include "matrixalgebra/powerscaling.h"
#include "matrixstore/recordchecks.h"
#include "matrixalgebra/reductions.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace linearalgebra {

// Every long call of the dense routines below answers Escape and end requests.
namespace dense = ::denseroutines;

namespace {

using namespace modMathMatrix;
using dense::ae_int_t;

constexpr int kRr2cSizes = 4002;
constexpr int kRr2cNotMatrix = 4003;
constexpr int kNotConverged = 4005;
constexpr int kNoSvd = 4006;
constexpr int kInvNotSquare = 4013;
constexpr int kInvSingular = 4014;
constexpr int kDetNotSquare = 4015;
constexpr int kKondSingular = 4016;
constexpr int kKondNotSquare = 4017;
constexpr int kKondNorm = 4042;
constexpr int kShape = 4040;

constexpr int kNotMatrixText = 3944;
constexpr int kKondNormText = 3352; // the norms of kond
constexpr int kTooFewRowsText = 3496;
constexpr int kNumericallySingularText = 3498; // inv: refused, with the condition estimate
constexpr int kUnreliableDeterminantText = 3499; // det: comment line, no digit reliable
constexpr int kDeterminantUnderflowText = 3492;  // det: comment line, below the range
constexpr int kReliableDigitsText = 3474;        // det: comment line, the reliable digits
constexpr int kUnknownDecompositionText = 3479;
constexpr int kUnknownDecomposition = 4061;
// The words of decomp; an empty one is QR.
constexpr const char* kDecompositions[] = {"QR", "LU", "LQ", "Schur", "SV"};

// A matrix argument: its store ids, its shape and its records in the store (with the imaginary
// parts when complex). The arrays are made before anything is stored, which may move the records.
struct MatrixArgument {
    int id = 0;
    int imagId = 0; // above 0 for a complex matrix
    int rowCount = 0;
    int columnCount = 0;
    const MatrixField* reField = nullptr;
    const MatrixField* imField = nullptr;

    bool complex() const { return imagId > 0; }
    int rows() const { return rowCount; }
    int cols() const { return columnCount; }
    bool square() const { return rows() == cols(); }
};


// The work of a function runs in place when the library ends it well within the time Escape
// may take; longer work runs in a worker process, from the conversion of the records to the
// library's arrays to the records of the results, so that Escape and end requests stop every
// step of it at once (see stoppable::call). factor is the routine's work in units of the dense
// work on the matrix (a complex matrix counts four times). work takes the real parts and, for a
// complex matrix, the imaginary parts.
template <typename Work>
auto inWorker(const MatrixArgument& m, double factor, Work work)
{
    const double amount =
        stoppable::denseWork(m.rows(), m.cols(), m.complex() ? 4 * factor : factor);
    if (m.complex())
        return stoppable::callWithWork(amount, std::move(work), *m.reField, *m.imField);
    return stoppable::callWithWork(amount, std::move(work), *m.reField, MatrixField());
}

// The library's array of a record; complex when im has columns.
dense::real_2d_array realArray(const MatrixField& re) { return matrixToArray(re); }
dense::complex_2d_array complexArray(const MatrixField& re, const MatrixField& im)
{
    return complexMatrixToArray(re, im);
}

// Records that a worker made: the factors in the order they are stored, the main result last;
// a status other than 0 says why there are none.
struct Factors {
    int status = 0;
    std::vector<ArrayRecord> fields;

    void add(MatrixField record) { fields.emplace_back(std::move(record)); }
    void add(dense::real_2d_array& array) { fields.emplace_back(array); }
    void add(dense::RealColumns block) { fields.emplace_back(std::move(block)); }
};
enum FactorStatus { kFactorsMade = 0, kNoConvergence = 1 };

} // namespace
} // namespace linearalgebra

template <>
struct stoppable::Transfer<linearalgebra::Factors> {
    static void write(Sink& sink, const linearalgebra::Factors& f)
    {
        put(sink, f.status);
        put(sink, f.fields);
    }
    static void read(Source& source, linearalgebra::Factors& f)
    {
        get(source, f.status);
        get(source, f.fields);
    }
    static void take(linearalgebra::Factors& target, linearalgebra::Factors& fresh)
    {
        target = std::move(fresh);
    }
};

namespace linearalgebra {
namespace {

MatrixArgument argumentOf(FunctionCall& call, const StackValue& v)
{
    if (!v.isMatrix) call.refuseNumber();
    MatrixArgument m;
    const MatrixStore& store = call.state().matrices;
    m.id = rt::clng(v.item);
    m.reField = &store.field(m.id);
    m.rowCount = m.reField->rowCount();
    m.columnCount = m.reField->columnCount();
    if (v.complexPart > 0) {
        m.imagId = rt::clng(v.complexPart);
        m.imField = &store.field(m.imagId);
    }
    return m;
}

MatrixArgument realArgumentOf(FunctionCall& call, const StackValue& v)
{
    MatrixArgument m = argumentOf(call, v);
    if (m.complex()) call.refuseComplex();
    return m;
}

// Pushes 0 and fails: the value stays on the stack as the failure's result.
[[noreturn]] void failWithZero(FunctionCall& call, int number, const QString& description)
{
    call.push(0.0);
    FunctionCall::raise(number, description);
}

// The main result goes over a temporary argument, to a new temporary for a named one.
int storeResult(FunctionCall& call, int argumentId, MatrixField result)
{
    return call.state().matrices.storeMatrix(argumentId, std::move(result), false, QString());
}

QString outputBase(const EvalState& state)
{
    const QString target = state.assignTarget.trimmed();
    return target.isEmpty() ? QStringLiteral("ans") : target;
}

// A further factor as a named matrix: the assignment target (or "ans") followed by the suffix.
int storeFactor(FunctionCall& call, const QString& suffix, MatrixField factor)
{
    EvalState& state = call.state();
    MatrixStore& store = state.matrices;
    return store.storeMatrix(store.getFreeDataSlot(0), std::move(factor), true,
                             outputBase(state) + suffix);
}

void storeComplexFactor(FunctionCall& call, const QString& suffix, const MatrixField& re,
                        const MatrixField& im)
{
    MatrixStore& store = call.state().matrices;
    const int real = storeFactor(call, suffix, re);
    const int imag = store.storeMatrix(store.getFreeDataSlot(0), im, true,
                                       QLatin1Char('#') + outputBase(call.state()) + suffix);
    store.mutableField(real).imagIndex = imag;
}

bool nonZero(const MatrixField& m)
{
    return matrixFunction(u"max", m) != 0.0 || matrixFunction(u"min", m) != 0.0;
}

// The exact determinant when every cell (both parts of a complex one) is a whole number;
// Escape cancels it.
std::optional<std::complex<double>> exactDeterminantOf(const FunctionCall& call,
                                                       const MatrixArgument& m)
{
    const DeterminantPoll poll = [&call] { call.pollEscape(); };
    if (m.complex()) return exactDeterminant(*m.reField, *m.imField, poll);
    if (const std::optional<double> d = exactDeterminant(*m.reField, poll)) return *d;
    return std::nullopt;
}

// A matrix that the floating-point way judges (numerically) singular is exactly singular when
// its cells are whole numbers with the determinant 0; for others this cannot be told.
bool exactlySingular(const FunctionCall& call, const MatrixArgument& m)
{
    const std::optional<std::complex<double>> d = exactDeterminantOf(call, m);
    return d && *d == 0.0;
}

double reciprocalCondition(const dense::real_2d_array& a, bool infinityNorm)
{
    return infinityNorm ? dense::rmatrixrcondinf(a, a.rows()) : dense::rmatrixrcond1(a, a.rows());
}

double reciprocalCondition(const dense::complex_2d_array& a, bool infinityNorm)
{
    return infinityNorm ? dense::cmatrixrcondinf(a, a.rows()) : dense::cmatrixrcond1(a, a.rows());
}

double modulus(double v) { return std::fabs(v); }
double modulus(const dense::complex& z) { return std::hypot(z.x, z.y); }
double modulus(const std::complex<double>& z) { return std::hypot(z.real(), z.imag()); }

// The 1-norm (largest column sum) and the infinity norm (largest row sum) of the moduli, in one
// pass along the rows; each sum adds its terms in the order of its index.
struct Norms {
    double one = 0.0;
    double infinity = 0.0;
};

template <typename Array>
Norms matrixNorms(const Array& a)
{
    Norms norms;
    std::vector<double> columnSums(size_t(a.cols()), 0.0);
    for (dense::ae_int_t i = 0; i < a.rows(); ++i) {
        const auto* row = a[i];
        double sum = 0.0;
        for (dense::ae_int_t j = 0; j < a.cols(); ++j) {
            const double m = modulus(row[j]);
            sum += m;
            columnSums[size_t(j)] += m;
        }
        norms.infinity = std::max(norms.infinity, sum);
    }
    for (const double sum : columnSums) norms.one = std::max(norms.one, sum);
    return norms;
}

// The same of a column block: the same sums in the same order.
template <typename Element>
Norms matrixNorms(const dense::ColumnBlock<Element>& a)
{
    Norms norms;
    std::vector<double> rowSums(size_t(a.rows()), 0.0);
    for (int c = 0; c < a.cols(); ++c) {
        const Element* column = a.column(c);
        double sum = 0.0;
        for (int r = 0; r < a.rows(); ++r) {
            const double m = modulus(column[r]);
            sum += m;
            rowSums[size_t(r)] += m;
        }
        norms.one = std::max(norms.one, sum);
    }
    for (const double sum : rowSums) norms.infinity = std::max(norms.infinity, sum);
    return norms;
}

// A record (with its imaginary parts for complex elements) as a column block equilibrated.
template <typename Element>
Equilibration equilibrated(const MatrixField& re, const MatrixField& im,
                           dense::ColumnBlock<Element>& block)
{
    if constexpr (std::is_same_v<Element, double>)
        return equilibratedColumns(re, block);
    else
        return equilibratedColumns(re, im, block);
}

template <typename Array>
double matrixNorm(const Array& a, bool infinityNorm)
{
    const Norms norms = matrixNorms(a);
    return infinityNorm ? norms.infinity : norms.one;
}

bool inverted(dense::real_2d_array& a, dense::ae_int_t& info, dense::matinvreport& report)
{
    dense::rmatrixinverse(a, a.rows(), info, report);
    return info == 1;
}

bool inverted(dense::complex_2d_array& a, dense::ae_int_t& info, dense::matinvreport& report)
{
    dense::cmatrixinverse(a, a.rows(), info, report);
    return info == 1;
}

// The inverse of A through the equilibrated B = R A C (powers of two): A^-1 = C B^-1 R.
// Rows and columns of far apart sizes alone do not make a matrix singular: the reciprocal
// condition of B, from its norms and those of its inverse in the 1-norm and the infinity norm
// (the smaller one), judges whether the inverse has digits.
template <typename Array>
struct ScaledInverse {
    Array inverse;
    double reciprocalCondition = 0.0; // 0: singular in working precision
};

template <typename Array>
ScaledInverse<Array> scaledInverse(Array a)
{
    ScaledInverse<Array> result;
    stoppable::Transfer<Array>::take(result.inverse, a); // adopted, not copied
    const Equilibration scaling = equilibrate(result.inverse);
    const Norms before = matrixNorms(result.inverse);
    dense::ae_int_t info = 0;
    dense::matinvreport report;
    if (!inverted(result.inverse, info, report)) return result;
    const Norms after = matrixNorms(result.inverse);
    result.reciprocalCondition = std::min(1.0 / (before.one * after.one),
                                          1.0 / (before.infinity * after.infinity));
    unscaleInverse(result.inverse, scaling);
    return result;
}

bool numericallySingular(double reciprocalCondition, int order);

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
    const Equilibration scaling = equilibrated(re, im, b);
    const Norms before = matrixNorms(b);
    if (!dense::invertColumns(b, before.one, before.infinity)) return out;
    const Norms after = matrixNorms(b);
    rc = std::min(1.0 / (before.one * after.one), 1.0 / (before.infinity * after.infinity));
    if (numericallySingular(rc, b.rows())) return out;
    if constexpr (std::is_same_v<Element, double>)
        reOut = ArrayRecord(unscaledInverse(b, scaling));
    else
        reOut = ArrayRecord(unscaledInverse(b, scaling, imOut));
    return out;
}

// An inverse whose reciprocal condition is below the machine precision times the order has
// hardly a digit left (an error bound of the inversion grows with the order).
bool numericallySingular(double reciprocalCondition, int order)
{
    return !(reciprocalCondition >= order * std::numeric_limits<double>::epsilon());
}

QString conditionEstimate(double reciprocalCondition)
{
    // The library gives 0 below its threshold, the fourth root of the least normal number.
    if (reciprocalCondition <= 0.0) return QStringLiteral("> 1E+76");
    return QString::number(1.0 / reciprocalCondition, 'E', 1);
}

// The condition number of A in the chosen norm. The library's estimate serves where it has a
// value; where it gives none (its steps left the range), the norm of A times that of its
// inverse, which comes from the equilibrated matrix. A factor does not change the condition:
// the matrix is centred on 1 first, so that neither it nor its inverse leaves the range where
// both can be kept. Empty for a singular matrix.
template <typename Array>
std::optional<double> conditionNumber(const Array& a, bool infinityNorm)
{
    const double rc = reciprocalCondition(a, infinityNorm);
    if (rc > 0.0) return checked::divide(1.0, rc);
    Array centred = a;
    centreScale(centred);
    const ScaledInverse<Array> inverse = scaledInverse(centred);
    if (inverse.reciprocalCondition == 0.0) return std::nullopt;
    return checked::finite(matrixNorm(centred, infinityNorm)
                           * checked::finite(matrixNorm(inverse.inverse, infinityNorm)));
}

// The condition number of a large matrix from the LU factors of its column block where the
// estimate has a value (as the library's estimate of the array); empty where it has none.
template <typename Element>
std::optional<double> conditionOfColumns(const MatrixField& re, const MatrixField& im,
                                         bool infinityNorm)
{
    dense::ColumnBlock<Element> a;
    if constexpr (std::is_same_v<Element, double>)
        copiedColumns(re, a);
    else
        copiedColumns(re, im, a);
    const Norms norms = matrixNorms(a);
    std::vector<int> pivots;
    dense::luOfColumns(a, pivots);
    const double rc = dense::conditionOfColumnFactors(
        a, infinityNorm ? norms.infinity : norms.one, infinityNorm);
    if (rc > 0.0) return checked::divide(1.0, rc);
    return std::nullopt;
}

void condition(FunctionCall& call)
{
    call.state().resultType = ResultType::Decimal;
    // 1 the one-norm (the default), 0 the infinity norm, typed or as the value of a term
    // ("n", "size(A; 1) - 2"); no word is read as either.
    const QString norm = call.text(call.last().item).trimmed();
    const std::optional<double> number = call.textNumber(norm);
    if (!number || (*number != 1.0 && *number != 0.0))
        failWithZero(call, kKondNorm, ComBas::resText(kKondNormText, ComBas::rtfEscape(norm)));
    const bool infinityNorm = *number == 0.0;
    const MatrixArgument m = argumentOf(call, call.pop());
    if (!m.square())
        failWithZero(call, kKondNotSquare,
                     ComBas::resText(3377));
    const std::optional<double> c =
        inWorker(m, dense::work::kCondition,
                 [infinityNorm](const MatrixField& re, const MatrixField& im) {
            const bool real = im.columns.empty();
            if (dense::takesColumns(re.rowCount(), re.columnCount())) {
                const std::optional<double> c =
                    real ? conditionOfColumns<double>(re, im, infinityNorm)
                         : conditionOfColumns<std::complex<double>>(re, im, infinityNorm);
                if (c) return c;
            }
            return real ? conditionNumber(realArray(re), infinityNorm)
                        : conditionNumber(complexArray(re, im), infinityNorm);
        });
    // Beyond 1/eps a matrix of whole numbers may well be exactly singular.
    if (!c || (*c * std::numeric_limits<double>::epsilon() >= 1.0 && exactlySingular(call, m)))
        failWithZero(call, kKondSingular,
                     ComBas::resText(3378));
    call.push(*c);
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
std::tuple<ScaledProduct, double> scaledLowerUpper(Array a)
{
    ScaledProduct product;
    const Equilibration scaling = equilibrate(a);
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
std::tuple<ScaledProduct, double> scaledLowerUpperOfColumns(const MatrixField& re,
                                                            const MatrixField& im)
{
    ScaledProduct product;
    dense::ColumnBlock<Element> a;
    const Equilibration scaling = equilibrated(re, im, a);
    for (int e : scaling.rows) product.multiplyByPowerOfTwo(-e);
    for (int e : scaling.columns) product.multiplyByPowerOfTwo(-e);
    const double norm = matrixNorms(a).one;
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

void lowerUpperDeterminant(FunctionCall& call, const MatrixArgument& m)
{
    const auto [product, rc] =
        inWorker(m, dense::work::kDeterminant, [](const MatrixField& re, const MatrixField& im) {
            const bool real = im.columns.empty();
            if (dense::takesColumns(re.rowCount(), re.columnCount()))
                return real ? scaledLowerUpperOfColumns<double>(re, im)
                            : scaledLowerUpperOfColumns<std::complex<double>>(re, im);
            return real ? scaledLowerUpper(realArray(re)) : scaledLowerUpper(complexArray(re, im));
        });
    const std::complex<double> d = product.value();
    EvalState& state = call.state();
    const double reliable =
        numericallySingular(rc, 1) ? 0.0
                                   : std::floor(std::log10(rc / std::numeric_limits<double>::epsilon()));
    // Whole numbers past the exact way's quick bound whose floating-point value has no digit
    // (or leaves the range) still have their exact determinant, in a worker that Escape stops.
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
            ScaledInverse<dense::real_2d_array> x = scaledInverse(realArray(reIn));
            rcOut = x.reciprocalCondition;
            if (!numericallySingular(rcOut, order)) reOut = ArrayRecord(x.inverse);
        } else {
            const ScaledInverse<dense::complex_2d_array> x =
                scaledInverse(complexArray(reIn, imIn));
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

void requireSquare(const MatrixArgument& m)
{
    if (!m.square()) FunctionCall::raise(kShape, ComBas::resText(3379));
}

// Values of a matrix scaled by 2^-exponent, scaled back; beyond the range an overflow.
void scaleBack(dense::real_1d_array& v, int exponent)
{
    for (dense::ae_int_t k = 0; k < v.length(); ++k)
        v[k] = checked::finite(std::ldexp(v[k], exponent));
}

MatrixField scaledBack(MatrixField m, int exponent)
{
    if (exponent == 0) return m; // the values are finite already
    for (FieldColumn& c : m.columns)
        for (double& v : c.values) v = checked::finite(std::ldexp(v, exponent));
    return m;
}

// Stores the factors a worker made under the suffixes and pushes the last one as the result
// (with the imaginary part after it when complexResult).
void keepFactors(FunctionCall& call, const MatrixArgument& m, Factors& made,
                 std::initializer_list<QString> suffixes, bool complexResult = false)
{
    std::vector<ArrayRecord>& f = made.fields;
    const size_t results = complexResult ? 2 : 1;
    if (f.size() != suffixes.size() + results) modMathMatrix::outOfRange();
    size_t k = 0;
    for (const QString& suffix : suffixes) storeFactor(call, suffix, f[k++].take());
    const int id = storeResult(call, m.id, f[k++].take());
    call.pushMatrix(id, complexResult ? storeResult(call, m.imagId, f[k].take()) : 0);
}

void bidiagonal(FunctionCall& call)
{
    call.state().resultType = ResultType::MatrixStored;
    const MatrixArgument m = realArgumentOf(call, call.last());
    const int rows = m.rows(), cols = m.cols();
    if (rows < cols) FunctionCall::raise(kShape, ComBas::resText(kTooFewRowsText));
    const auto reduce = [rows, cols](const MatrixField& re, const MatrixField&) {
        dense::real_2d_array a = realArray(re);
        dense::real_1d_array tauQ, tauP, d, e;
        dense::rmatrixbd(a, rows, cols, tauQ, tauP);
        dense::real_2d_array q, pt;
        dense::rmatrixbdunpackq(a, rows, cols, tauQ, cols, q);
        dense::rmatrixbdunpackpt(a, rows, cols, tauP, cols, pt);
        bool isUpper = rows >= cols;
        dense::rmatrixbdunpackdiagonals(a, rows, cols, isUpper, d, e);
        Factors out;
        out.add(arrayToMatrix(q));
        out.add(transposeMatrix(arrayToMatrix(pt)));
        out.add(bidiagonalMatrix(d, e, isUpper));
        return out;
    };
    Factors made = inWorker(m, dense::work::kBidiagonal, reduce);
    keepFactors(call, m, made, {QStringLiteral("_Q"), QStringLiteral("_P")});
}

void hessenberg(FunctionCall& call)
{
    call.state().resultType = ResultType::MatrixStored;
    const MatrixArgument m = realArgumentOf(call, call.last());
    requireSquare(m);
    Factors made = inWorker(m, dense::work::kHessenberg, [](const MatrixField& re, const MatrixField&) {
        dense::real_2d_array a = realArray(re);
        const ae_int_t n = a.rows();
        dense::real_1d_array tau;
        dense::rmatrixhessenberg(a, n, tau);
        dense::real_2d_array q, h;
        dense::rmatrixhessenbergunpackq(a, n, tau, q);
        dense::rmatrixhessenbergunpackh(a, n, h);
        Factors out;
        out.add(arrayToMatrix(q));
        out.add(arrayToMatrix(h));
        return out;
    });
    keepFactors(call, m, made, {QStringLiteral("_Q")});
}

// L (m x k, unit diagonal) and U (k x n) of a packed LU factorisation, k = min(m, n).
template <typename Array, typename Element>
void unpackLu(const Array& a, Array& l, Array& u, Element one, Element zero)
{
    const ae_int_t m = a.rows(), n = a.cols(), k = std::min(m, n);
    l.setlength(m, k);
    u.setlength(k, n);
    for (ae_int_t i = 0; i < m; ++i) {
        const Element* from = a[i];
        Element* to = l[i];
        for (ae_int_t j = 0; j < k; ++j) to[j] = i > j ? from[j] : i == j ? one : zero;
    }
    for (ae_int_t i = 0; i < k; ++i) {
        const Element* from = a[i];
        Element* to = u[i];
        for (ae_int_t j = 0; j < n; ++j) to[j] = i <= j ? from[j] : zero;
    }
}

// L (rows x k, unit diagonal) and U (k x cols, times 2^exponent) of a packed real LU
// factorisation, k = min(rows, cols), as records straight from the packed array, in blocks of
// rows and columns. A value beyond the range is an overflow.
std::pair<MatrixField, MatrixField> luFactors(const dense::real_2d_array& a, int exponent)
{
    const int m = int(a.rows()), n = int(a.cols()), k = std::min(m, n);
    std::vector<const double*> starts(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) starts[size_t(i)] = a[i];
    MatrixField l = makeMatrix(u"empty", k - 1, m - 1);
    MatrixField u = makeMatrix(u"empty", n - 1, k - 1);
    bool finite = true;
    constexpr int kBlock = 32;
    // Each block of the packed array: U's rows up to the diagonal, L's rows below it.
    for (int c0 = 0; c0 < n; c0 += kBlock)
        for (int r0 = 0; r0 < m; r0 += kBlock) {
            const int c1 = std::min(n, c0 + kBlock), r1 = std::min(m, r0 + kBlock);
            for (int c = c0; c < c1; ++c) {
                double* const uColumn = u.columns[size_t(c)].values.data();
                const int uEnd = std::min(r1, c + 1);
                if (exponent == 0) {
                    for (int r = r0; r < uEnd; ++r) {
                        const double v = starts[size_t(r)][c];
                        finite &= std::isfinite(v);
                        uColumn[r] = v;
                    }
                } else {
                    for (int r = r0; r < uEnd; ++r)
                        uColumn[r] = checked::finite(std::ldexp(starts[size_t(r)][c], exponent));
                }
                if (c >= k) continue;
                double* const lColumn = l.columns[size_t(c)].values.data();
                if (c >= r0 && c < r1) lColumn[c] = 1.0;
                for (int r = std::max(r0, c + 1); r < r1; ++r) {
                    const double v = starts[size_t(r)][c];
                    finite &= std::isfinite(v);
                    lColumn[r] = v;
                }
            }
        }
    if (!finite) checked::finite(std::numeric_limits<double>::infinity()); // throws
    return {std::move(l), std::move(u)};
}

// The same of a packed real LU factorisation in a column block, column by column.
std::pair<MatrixField, MatrixField> luFactors(const dense::RealColumns& a, int exponent)
{
    const int m = a.rows(), n = a.cols(), k = std::min(m, n);
    MatrixField l = makeMatrix(u"empty", k - 1, m - 1);
    MatrixField u = makeMatrix(u"empty", n - 1, k - 1);
    bool finite = true;
    for (int c = 0; c < n; ++c) {
        const double* from = a.column(c);
        double* const uColumn = u.columns[size_t(c)].values.data();
        const int uEnd = std::min(k, c + 1);
        if (exponent == 0) {
            for (int r = 0; r < uEnd; ++r) {
                finite &= std::isfinite(from[r]);
                uColumn[r] = from[r];
            }
        } else {
            for (int r = 0; r < uEnd; ++r)
                uColumn[r] = checked::finite(std::ldexp(from[r], exponent));
        }
        if (c >= k) continue;
        double* const lColumn = l.columns[size_t(c)].values.data();
        lColumn[c] = 1.0;
        for (int r = c + 1; r < m; ++r) {
            finite &= std::isfinite(from[r]);
            lColumn[r] = from[r];
        }
    }
    if (!finite) checked::finite(std::numeric_limits<double>::infinity()); // throws
    return {std::move(l), std::move(u)};
}

// The factorisation of the matrix scaled near 1 (subnormal or huge cells would leave the range
// in the quotients of the pivots): P A = L U with U scaled back.
void decomposeLu(FunctionCall& call, const MatrixArgument& m)
{
    const int rows = m.rows(), cols = m.cols();
    Factors made = inWorker(m, dense::work::kLu, [rows, cols](const MatrixField& re, const MatrixField& im) {
        dense::integer_1d_array pivots;
        Factors out;
        if (!im.columns.empty()) {
            dense::complex_2d_array a = complexArray(re, im), l, u;
            const int exponent = scaleToUnit(a);
            dense::cmatrixlu(a, rows, cols, pivots);
            unpackLu(a, l, u, dense::complex(1.0), dense::complex(0.0));
            MatrixField lIm, uIm;
            out.add(arrayToComplexMatrix(l, lIm));
            out.add(std::move(lIm));
            out.add(permutationMatrix(pivots, rows));
            out.add(scaledBack(arrayToComplexMatrix(u, uIm), exponent));
            out.add(scaledBack(std::move(uIm), exponent));
            return out;
        }
        if (dense::takesColumns(rows, cols)) {
            dense::RealColumns a;
            const int exponent = unitColumns(re, a);
            std::vector<int> columnPivots;
            dense::luOfColumns(a, columnPivots);
            pivots.setlength(ae_int_t(columnPivots.size()));
            for (size_t k = 0; k < columnPivots.size(); ++k) pivots[ae_int_t(k)] = columnPivots[k];
            auto [l, u] = luFactors(a, exponent);
            out.add(std::move(l));
            out.add(permutationMatrix(pivots, rows));
            out.add(std::move(u));
            return out;
        }
        dense::real_2d_array a = realArray(re);
        const int exponent = scaleToUnit(a);
        dense::rmatrixlu(a, rows, cols, pivots);
        auto [l, u] = luFactors(a, exponent);
        out.add(std::move(l));
        out.add(permutationMatrix(pivots, rows));
        out.add(std::move(u));
        return out;
    });
    if (!m.complex()) {
        keepFactors(call, m, made, {QStringLiteral("_L"), QStringLiteral("_P")});
        return;
    }
    std::vector<ArrayRecord>& f = made.fields;
    if (f.size() != 5) modMathMatrix::outOfRange();
    storeComplexFactor(call, QStringLiteral("_L"), f[0].take(), f[1].take());
    f.erase(f.begin(), f.begin() + 2);
    keepFactors(call, m, made, {QStringLiteral("_P")}, true);
}

bool is(const QString& kind, const char* word)
{
    return kind.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The records of a column block (a value that is not finite is an overflow).
MatrixField recordOf(const dense::RealColumns& b)
{
    MatrixField m = makeMatrix(u"empty", b.cols() - 1, b.rows() - 1);
    for (int c = 0; c < b.cols(); ++c) {
        const double* from = b.column(c);
        double* to = m.columns[size_t(c)].values.data();
        for (int r = 0; r < b.rows(); ++r) to[r] = checked::finite(from[r]);
    }
    return m;
}

// A column block scaled by 2^exponent (beyond the range an overflow).
void scaleBack(dense::RealColumns& b, int exponent)
{
    if (exponent == 0) return;
    double* values = b.data();
    for (size_t k = 0, n = size_t(b.rows()) * size_t(b.cols()); k < n; ++k)
        values[k] = checked::finite(std::ldexp(values[k], exponent));
}

dense::RealColumns transposed(const dense::RealColumns& b)
{
    constexpr int kBlock = 32;
    dense::RealColumns t(b.cols(), b.rows());
    for (int c0 = 0; c0 < b.cols(); c0 += kBlock)
        for (int r0 = 0; r0 < b.rows(); r0 += kBlock)
            for (int c = c0; c < std::min(b.cols(), c0 + kBlock); ++c)
                for (int r = r0; r < std::min(b.rows(), r0 + kBlock); ++r) t(c, r) = b(r, c);
    return t;
}

// realFactors of a large matrix straight from its records by the column blocks of the dense
// routines, whose results go back as they are.
Factors realFactorsOfColumns(const MatrixField& re, const QString& kind)
{
    Factors out;
    dense::RealColumns a, q;
    if (is(kind, "LQ")) {
        copiedColumns(re, a);
        dense::lqOfColumns(a, q);
        out.add(std::move(a));
        out.add(std::move(q));
        return out;
    }
    if (is(kind, "Schur")) {
        // The matrix scaled near 1, as the library's takes it.
        const int exponent = unitColumns(re, a);
        if (!dense::schurOfColumns(a, q)) return {kNoConvergence, {}};
        scaleBack(a, exponent);
        out.add(std::move(q));
        out.add(std::move(a));
        return out;
    }
    if (is(kind, "SV")) {
        // The factors of A' = V S U' (the signs of each pair of singular vectors as the
        // transpose gives them): V and U' come out of the routine, U is transposed back.
        const int exponent = unitColumns(re, q);
        const int rows = q.rows(), cols = q.cols();
        a = transposed(q);
        q = dense::RealColumns();
        dense::real_1d_array w;
        w.setlength(std::min(rows, cols));
        dense::RealColumns v, ut;
        if (!dense::svdOfColumns(a, w.getcontent(), v, ut)) return {kNoConvergence, {}};
        scaleBack(w, exponent);
        out.add(vectorToDiagonalMatrix(w, rows, cols));
        out.add(transposed(ut));
        out.add(std::move(v));
        out.add(transposeMatrix(vectorToColumnMatrix(w)));
        return out;
    }
    copiedColumns(re, a);
    dense::qrOfColumns(a, q);
    out.add(std::move(q));
    out.add(std::move(a));
    return out;
}

// QR, LQ, Schur and SV of a real matrix (in a worker): the named factors and the main one.
Factors realFactors(const MatrixField& re, const QString& kind)
{
    const int rows = re.rowCount(), cols = re.columnCount();
    Factors out;
    if (dense::takesColumns(rows, cols)) return realFactorsOfColumns(re, kind);
    dense::real_2d_array a = realArray(re);
    if (is(kind, "LQ")) {
        dense::real_1d_array tau;
        dense::rmatrixlq(a, rows, cols, tau);
        dense::real_2d_array l = preparedArray(rows, cols), q = preparedArray(cols, cols);
        dense::rmatrixlqunpackl(a, rows, cols, l);
        dense::rmatrixlqunpackq(a, rows, cols, tau, cols, q);
        out.add(l);
        out.add(q);
        return out;
    }
    if (is(kind, "Schur")) {
        // The library's convergence tests are absolute: it works on the matrix scaled near 1.
        const int exponent = scaleToUnit(a);
        dense::real_2d_array s;
        if (!dense::rmatrixschur(a, rows, s)) return {kNoConvergence, {}};
        out.add(arrayToMatrix(s));
        out.add(scaledBack(arrayToMatrix(a), exponent));
        return out;
    }
    if (is(kind, "SV")) {
        const int exponent = scaleToUnit(a);
        dense::real_1d_array w;
        dense::real_2d_array u, vt;
        if (!dense::rmatrixsvd(a, rows, cols, 2, 2, 2, w, u, vt)) return {kNoConvergence, {}};
        scaleBack(w, exponent);
        out.add(vectorToDiagonalMatrix(w, rows, cols));
        out.add(arrayToMatrix(u));
        out.add(transposeMatrix(arrayToMatrix(vt)));
        out.add(transposeMatrix(vectorToColumnMatrix(w)));
        return out;
    }
    dense::real_1d_array tau;
    dense::rmatrixqr(a, rows, cols, tau);
    dense::real_2d_array q = preparedArray(rows, rows), r = preparedArray(rows, cols);
    dense::rmatrixqrunpackq(a, rows, cols, tau, rows, q);
    dense::rmatrixqrunpackr(a, rows, cols, r);
    out.add(q);
    out.add(r);
    return out;
}

void decomposeReal(FunctionCall& call, const MatrixArgument& m, const QString& kind)
{
    if (is(kind, "Schur")) requireSquare(m);
    const double work = is(kind, "Schur") ? dense::work::kSchur : is(kind, "SV") ? dense::work::kSvd : dense::work::kQr;
    Factors made = inWorker(m, work, [kind](const MatrixField& re, const MatrixField&) {
        return realFactors(re, kind);
    });
    if (is(kind, "LQ")) {
        keepFactors(call, m, made, {QStringLiteral("_L")});
    } else if (is(kind, "Schur")) {
        if (made.status == kNoConvergence)
            failWithZero(call, kNotConverged, ComBas::resText(3387));
        keepFactors(call, m, made, {QStringLiteral("_S")});
    } else if (is(kind, "SV")) {
        if (made.status == kNoConvergence) failWithZero(call, kNoSvd, ComBas::resText(3388));
        keepFactors(call, m, made,
                    {QStringLiteral("_W"), QStringLiteral("_U"), QStringLiteral("_V")});
    } else {
        keepFactors(call, m, made, {QStringLiteral("_Q")});
    }
}

void decompose(FunctionCall& call)
{
    call.state().resultType = ResultType::MatrixStored;
    const QString kind = call.text(call.last().item).trimmed();
    const bool known =
        kind.isEmpty() || std::any_of(std::begin(kDecompositions), std::end(kDecompositions),
                                      [&kind](const char* word) { return is(kind, word); });
    if (!known)
        failWithZero(call, kUnknownDecomposition,
                     ComBas::resText(kUnknownDecompositionText, ComBas::rtfEscape(kind)));
    const MatrixArgument m = argumentOf(call, call.pop());
    if (is(kind, "LU")) {
        decomposeLu(call, m);
        return;
    }
    if (m.complex()) call.refuseComplex();
    decomposeReal(call, m, kind);
}

bool exactlySymmetric(const dense::real_2d_array& a)
{
    const dense::ae_int_t n = a.rows();
    std::vector<const double*> starts(static_cast<size_t>(n));
    for (dense::ae_int_t r = 0; r < n; ++r) starts[size_t(r)] = a[r];
    for (dense::ae_int_t r = 1; r < n; ++r)
        for (dense::ae_int_t c = 0; c < r; ++c)
            if (starts[size_t(r)][c] != starts[size_t(c)][r]) return false;
    return true;
}

bool exactlySymmetric(const dense::RealColumns& a)
{
    for (int c = 1; c < a.cols(); ++c)
        for (int r = 0; r < c; ++r)
            if (a(r, c) != a(c, r)) return false;
    return true;
}

// The eigenvectors packed in the columns of v as real and imaginary parts, eigenvector k in
// column k: a real one with a column of zeros, a conjugate pair k, k + 1 as re k = re k + 1 =
// v k, im k = v k + 1, im k + 1 = -v k + 1.
std::pair<MatrixField, MatrixField> splitEigenvectors(const dense::real_1d_array& wi,
                                                      const dense::RealColumns& v)
{
    const int n = v.rows();
    MatrixField re = recordOf(v), im = makeMatrix(u"empty", n - 1, n - 1);
    for (int k = 0; k < n; ++k) {
        std::vector<double>& imag = im.columns[size_t(k)].values;
        if (wi[k] == 0.0 || k + 1 == n) {
            std::fill(imag.begin(), imag.end(), 0.0);
            continue;
        }
        re.columns[size_t(k) + 1].values = re.columns[size_t(k)].values;
        std::copy(v.column(k + 1), v.column(k + 1) + n, imag.begin());
        std::vector<double>& conjugate = im.columns[size_t(k) + 1].values;
        for (int r = 0; r < n; ++r) conjugate[size_t(r)] = -imag[size_t(r)];
        ++k;
    }
    return {std::move(re), std::move(im)};
}

// The eigen decomposition of a large matrix straight from its records by the column blocks of
// the dense routines: eigenvalues and eigenvectors come from the same steps, in one order.
Factors eigenRecordsOfColumns(const MatrixField& re, bool vectors)
{
    dense::RealColumns a;
    const int exponent = unitColumns(re, a);
    const int n = a.rows();
    dense::real_1d_array wr, wi;
    wr.setlength(n);
    wi.setlength(n);
    dense::RealColumns v;
    bool converged = false;
    if (exactlySymmetric(a)) {
        converged = dense::symmetricEigenOfColumns(a, wr.getcontent(), vectors);
        for (int k = 0; k < n; ++k) wi[k] = 0.0;
        v = std::move(a);
    } else {
        converged = dense::eigenOfColumns(a, wr.getcontent(), wi.getcontent(),
                                          vectors ? &v : nullptr);
    }
    if (!converged) return {kNoConvergence, {}};
    scaleBack(wr, exponent);
    scaleBack(wi, exponent);
    Factors out;
    if (vectors) {
        auto [vre, vim] = splitEigenvectors(wi, v);
        out.add(std::move(vre));
        out.add(std::move(vim));
    } else {
        out.add(transposeMatrix(vectorToColumnMatrix(wr)));
        out.add(transposeMatrix(vectorToColumnMatrix(wi)));
    }
    return out;
}

// The eigen decomposition of a real square matrix (in a worker), on the matrix scaled near 1
// (the library's convergence tests are absolute) with the values scaled back. An exactly
// symmetric matrix takes the symmetric solver: real values, orthonormal real vectors. The
// records are the real and imaginary parts of the values (as rows) or of the vectors.
Factors eigenRecords(const MatrixField& re, bool vectors)
{
    if (dense::takesColumns(re.rowCount(), re.columnCount()))
        return eigenRecordsOfColumns(re, vectors);
    dense::real_2d_array a = realArray(re);
    const ae_int_t n = a.rows();
    const int exponent = scaleToUnit(a);
    dense::real_1d_array wr, wi;
    dense::real_2d_array vr;
    bool converged = false;
    if (exactlySymmetric(a)) {
        converged = dense::smatrixevd(a, n, vectors ? 1 : 0, true, wr, vr);
        wi.setlength(wr.length());
        for (dense::ae_int_t k = 0; k < wi.length(); ++k) wi[k] = 0.0;
    } else {
        dense::real_2d_array vl;
        converged = dense::rmatrixevd(a, n, vectors ? 1 : 0, wr, wi, vl, vr);
    }
    if (!converged) return {kNoConvergence, {}};
    scaleBack(wr, exponent);
    scaleBack(wi, exponent);
    Factors out;
    if (vectors) {
        dense::real_2d_array vre, vim;
        algLibNoneSymEigenProblems::splitEigenvectors(wr, wi, vr, vre, vim);
        out.add(arrayToMatrix(vre));
        out.add(arrayToMatrix(vim));
    } else {
        out.add(transposeMatrix(vectorToColumnMatrix(wr)));
        out.add(transposeMatrix(vectorToColumnMatrix(wi)));
    }
    return out;
}

void eigen(FunctionCall& call, bool vectors)
{
    call.state().resultType = ResultType::MatrixStored;
    const MatrixArgument m = realArgumentOf(call, call.last());
    requireSquare(m);
    Factors made = inWorker(m, vectors ? dense::work::kEigenvector : dense::work::kEigenvalue,
                            [vectors](const MatrixField& re, const MatrixField&) {
        return eigenRecords(re, vectors);
    });
    if (made.status == kNoConvergence)
        FunctionCall::raise(kNotConverged, ComBas::resText(3387));
    if (made.fields.size() != 2) modMathMatrix::outOfRange();
    MatrixStore& store = call.state().matrices;
    const int real = storeResult(call, m.id, made.fields[0].take());
    MatrixField im = made.fields[1].take();
    call.pushMatrix(real, nonZero(im) ? store.storeMatrix(0, std::move(im), false, QString()) : 0);
}

void eigenvalues(FunctionCall& call)
{
    eigen(call, false);
}

void eigenvectors(FunctionCall& call)
{
    eigen(call, true);
}

void realToComplex(FunctionCall& call)
{
    const StackValue imag = call.last();
    if (!imag.isMatrix)
        FunctionCall::raise(kRr2cNotMatrix, ComBas::resText(kNotMatrixText, QStringLiteral("2")));
    const StackValue real = call.pop();
    if (!real.isMatrix)
        FunctionCall::raise(kRr2cNotMatrix, ComBas::resText(kNotMatrixText, QStringLiteral("1")));
    const MatrixStore::CommandResult sameSize = call.state().matrices.matrixCommand(
        QStringLiteral("checkSize"), rt::clng(imag.item), QString::number(rt::clng(real.item)));
    if (!sameSize.value.toBool())
        FunctionCall::raise(kRr2cSizes, ComBas::resText(3389));
    // An imaginary-part id of 0 means "real": the matrix in slot 0 goes in as a copy.
    int imagId = rt::clng(imag.item);
    if (imagId == 0) {
        MatrixStore& store = call.state().matrices;
        MatrixField copy = store.getMatrix(0);
        copy.imagIndex = 0;
        imagId = store.storeMatrix(store.createNewTempMatrix(), copy, false, QString());
    }
    call.pushMatrix(rt::clng(real.item), imagId);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Kond: condition(call); break;
    case Det: determinant(call); break;
    case Inv: inverse(call); break;
    case Bidiag: bidiagonal(call); break;
    case Hess: hessenberg(call); break;
    case Decomp: decompose(call); break;
    case Eigval: eigenvalues(call); break;
    case Eigvec: eigenvectors(call); break;
    case Rr2c: realToComplex(call); break;
    }
}

} // namespace linearalgebra
