#pragma once

// What the linear-algebra families share: their arguments, the factors their workers make and how
// results and named factors are stored, the norms, the equilibrated inverse and the tests of
// singular matrices. Each family has its file; evaluate (linearalgebra.cpp) calls its entry.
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

namespace linearalgebra::shared {

// Every long call of the dense routines answers Escape and end requests.
namespace dense = ::denseroutines;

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
constexpr int kExactDeterminantText = 3321;      // det: progress of the exact way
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
inline dense::real_2d_array realArray(const MatrixField& re) { return matrixToArray(re); }
inline dense::complex_2d_array complexArray(const MatrixField& re, const MatrixField& im)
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

} // namespace linearalgebra::shared

template <>
struct stoppable::Transfer<linearalgebra::shared::Factors> {
    static void write(Sink& sink, const linearalgebra::shared::Factors& f)
    {
        put(sink, f.status);
        put(sink, f.fields);
    }
    static void read(Source& source, linearalgebra::shared::Factors& f)
    {
        get(source, f.status);
        get(source, f.fields);
    }
    static void take(linearalgebra::shared::Factors& target, linearalgebra::shared::Factors& fresh)
    {
        target = std::move(fresh);
    }
};

namespace linearalgebra::shared {

inline MatrixArgument argumentOf(FunctionCall& call, const StackValue& v)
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

inline MatrixArgument realArgumentOf(FunctionCall& call, const StackValue& v)
{
    MatrixArgument m = argumentOf(call, v);
    if (m.complex()) call.refuseComplex();
    return m;
}

// Pushes 0 and fails: the value stays on the stack as the failure's result.
[[noreturn]] inline void failWithZero(FunctionCall& call, int number, const QString& description)
{
    call.push(0.0);
    FunctionCall::raise(number, description);
}

// The main result goes over a temporary argument, to a new temporary for a named one.
inline int storeResult(FunctionCall& call, int argumentId, MatrixField result)
{
    return call.state().matrices.storeMatrix(argumentId, std::move(result), false, QString());
}

inline QString outputBase(const EvalState& state)
{
    const QString target = state.assignTarget.trimmed();
    return target.isEmpty() ? QStringLiteral("ans") : target;
}

// A further factor as a named matrix: the assignment target (or "ans") followed by the suffix.
inline int storeFactor(FunctionCall& call, const QString& suffix, MatrixField factor)
{
    EvalState& state = call.state();
    MatrixStore& store = state.matrices;
    return store.storeMatrix(store.getFreeDataSlot(0), std::move(factor), true,
                             outputBase(state) + suffix);
}

inline void storeComplexFactor(FunctionCall& call, const QString& suffix, const MatrixField& re,
                        const MatrixField& im)
{
    MatrixStore& store = call.state().matrices;
    const int real = storeFactor(call, suffix, re);
    const int imag = store.storeMatrix(store.getFreeDataSlot(0), im, true,
                                       QLatin1Char('#') + outputBase(call.state()) + suffix);
    store.mutableField(real).imagIndex = imag;
}

inline bool nonZero(const MatrixField& m)
{
    return matrixFunction(u"max", m) != 0.0 || matrixFunction(u"min", m) != 0.0;
}

// The exact determinant when every cell (both parts of a complex one) is a whole number;
// Escape cancels it.
inline std::optional<std::complex<double>> exactDeterminantOf(const FunctionCall& call,
                                                       const MatrixArgument& m)
{
    const DeterminantPoll poll = [&call] { call.pollEscape(); };
    if (m.complex()) return exactDeterminant(*m.reField, *m.imField, poll);
    if (const std::optional<double> d = exactDeterminant(*m.reField, poll)) return *d;
    return std::nullopt;
}

// A matrix that the floating-point way judges (numerically) singular is exactly singular when
// its cells are whole numbers with the determinant 0; for others this cannot be told.
inline bool exactlySingular(const FunctionCall& call, const MatrixArgument& m)
{
    const std::optional<std::complex<double>> d = exactDeterminantOf(call, m);
    return d && *d == 0.0;
}

inline double modulus(double v) { return std::fabs(v); }
inline double modulus(const dense::complex& z) { return std::hypot(z.x, z.y); }
inline double modulus(const std::complex<double>& z) { return std::hypot(z.real(), z.imag()); }

// The 1-norm (largest column sum) and the infinity norm (largest row sum) of the moduli, in one
// pass along the rows; each sum adds its terms in the order of its index.
struct Norms {
    double one = 0.0;
    double infinity = 0.0;
};

template <typename Array>
inline Norms matrixNorms(const Array& a)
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

// The same of a column block (the infinity norm left at 0 unless asked).
template <typename Element>
inline Norms matrixNorms(const dense::ColumnBlock<Element>& a, bool infinity = true)
{
    Norms norms;
    std::vector<double> rowSums(infinity ? size_t(a.rows()) : 0, 0.0);
    for (int c = 0; c < a.cols(); ++c)
        norms.one = std::max(norms.one, dense::columnSum(a.column(c), a.rows(),
                                                         infinity ? rowSums.data() : nullptr));
    for (const double sum : rowSums) norms.infinity = std::max(norms.infinity, sum);
    return norms;
}

// A record (with its imaginary parts for complex elements) as a column block equilibrated, the
// rows first unless columnsFirst; oneNorm, when given, receives the 1-norm of the block (as
// matrixNorms gives it).
template <typename Element>
inline Equilibration equilibrated(const MatrixField& re, const MatrixField& im,
                                  dense::ColumnBlock<Element>& block, bool columnsFirst = false,
                                  double* oneNorm = nullptr) {
    if (columnsFirst) {
        Equilibration scaling;
        if constexpr (std::is_same_v<Element, double>)
            scaling = equilibratedColumnsFirst(re, block);
        else
            scaling = equilibratedColumnsFirst(re, im, block);
        if (oneNorm) *oneNorm = matrixNorms(block, false).one;
        return scaling;
    }
    if constexpr (std::is_same_v<Element, double>)
        return equilibratedColumns(re, block, oneNorm);
    else
        return equilibratedColumns(re, im, block, oneNorm);
}

template <typename Array>
inline double matrixNorm(const Array& a, bool infinityNorm)
{
    const Norms norms = matrixNorms(a);
    return infinityNorm ? norms.infinity : norms.one;
}

inline bool inverted(dense::real_2d_array& a, dense::ae_int_t& info, dense::matinvreport& report)
{
    dense::rmatrixinverse(a, a.rows(), info, report);
    return info == 1;
}

inline bool inverted(dense::complex_2d_array& a, dense::ae_int_t& info, dense::matinvreport& report)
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
inline ScaledInverse<Array> scaledInverse(Array a, bool columnsFirst = false) {
    ScaledInverse<Array> result;
    stoppable::Transfer<Array>::take(result.inverse, a); // adopted, not copied
    const Equilibration scaling =
        columnsFirst ? equilibrateColumnsFirst(result.inverse) : equilibrate(result.inverse);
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

// The rows are scaled first (as LAPACK's equilibration does). A matrix left with fewer than half
// the digits is scaled with the columns first as well, and that is taken when it keeps at least
// half of them: a matrix whose columns grow apart, which the rows first would spoil.
inline constexpr double kHalfTheDigits = 1.4901161193847656e-08; // the square root of epsilon
inline bool triesColumnsFirst(double reciprocalCondition) {
    return !(reciprocalCondition >= kHalfTheDigits);
}
inline bool takesColumnsFirst(double rowsFirst, double columnsFirst) {
    return columnsFirst >= kHalfTheDigits && columnsFirst > rowsFirst;
}

// scaledInverse with the scaling of rows first or, where it is taken, of columns first.
template <typename Array> inline ScaledInverse<Array> equilibratedInverse(const Array& a) {
    ScaledInverse<Array> rows = scaledInverse(Array(a));
    if (!triesColumnsFirst(rows.reciprocalCondition)) return rows;
    ScaledInverse<Array> columns = scaledInverse(Array(a), true);
    return takesColumnsFirst(rows.reciprocalCondition, columns.reciprocalCondition) ? columns
                                                                                    : rows;
}

// An inverse whose reciprocal condition is below the machine precision times the order has
// hardly a digit left (an error bound of the inversion grows with the order).
inline bool numericallySingular(double reciprocalCondition, int order)
{
    return !(reciprocalCondition >= order * std::numeric_limits<double>::epsilon());
}

inline QString conditionEstimate(double reciprocalCondition)
{
    // The library gives 0 below its threshold, the fourth root of the least normal number.
    if (reciprocalCondition <= 0.0) return QStringLiteral("> 1E+76");
    return QString::number(1.0 / reciprocalCondition, 'E', 1);
}

inline void requireSquare(const MatrixArgument& m)
{
    if (!m.square()) FunctionCall::raise(kShape, ComBas::resText(3379));
}

// Values of a matrix scaled by 2^-exponent, scaled back; beyond the range an overflow.
inline void scaleBack(dense::real_1d_array& v, int exponent)
{
    for (dense::ae_int_t k = 0; k < v.length(); ++k)
        v[k] = checked::finite(std::ldexp(v[k], exponent));
}

inline MatrixField scaledBack(MatrixField m, int exponent)
{
    if (exponent == 0) return m; // the values are finite already
    for (FieldColumn& c : m.columns)
        for (double& v : c.values) v = checked::finite(std::ldexp(v, exponent));
    return m;
}

// Stores the factors a worker made under the suffixes and pushes the last one as the result
// (with the imaginary part after it when complexResult).
inline void keepFactors(FunctionCall& call, const MatrixArgument& m, Factors& made,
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

// The records of a column block (a value that is not finite is an overflow).
inline MatrixField recordOf(const dense::RealColumns& b)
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
inline void scaleBack(dense::RealColumns& b, int exponent)
{
    if (exponent == 0) return;
    double* values = b.data();
    for (size_t k = 0, n = size_t(b.rows()) * size_t(b.cols()); k < n; ++k)
        values[k] = checked::finite(std::ldexp(values[k], exponent));
}

// The entries of the families.
void condition(FunctionCall& call);
void determinant(FunctionCall& call);
void inverse(FunctionCall& call);
void bidiagonal(FunctionCall& call);
void hessenberg(FunctionCall& call);
void decompose(FunctionCall& call);
void eigenvalues(FunctionCall& call);
void eigenvectors(FunctionCall& call);

} // namespace linearalgebra::shared
