#include "functions/linearalgebrashared.h"

// kond: the condition number in the 1-norm or the infinity norm.

namespace linearalgebra::shared {

namespace {

double reciprocalCondition(const dense::real_2d_array& a, bool infinityNorm)
{
    return infinityNorm ? dense::rmatrixrcondinf(a, a.rows()) : dense::rmatrixrcond1(a, a.rows());
}

double reciprocalCondition(const dense::complex_2d_array& a, bool infinityNorm)
{
    return infinityNorm ? dense::cmatrixrcondinf(a, a.rows()) : dense::cmatrixrcond1(a, a.rows());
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

} // namespace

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

} // namespace linearalgebra::shared
