/*
 * Applies one rule to every element of a matrix, through either its real or its complex function.
 * The path is chosen once for the whole matrix, then the cells are replaced block by block in
 * local copies. Storing comes last, so an arithmetic failure or a cancel midway leaves the store
 * as it was.
 */
#include "matrixalgebra/elementwise.h"

#include "engine/evalstate.h"
#include "matrixstore/constructors.h"
#include "matrixstore/recordchecks.h"
#include "matrixalgebra/stepprogress.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEvaluateText = 3309; // "Evaluate %1 %"
constexpr size_t kBlockCells = size_t(1) << 16;

// Negative zero does not count as below zero, so it keeps a matrix on the real path.
bool anyBelowZero(const MatrixField& m)
{
    for (const FieldColumn& c : m.columns)
        for (double v : c.values)
            if (v < 0.0) return true;
    return false;
}

// The imaginary parts must cover every element of the real parts.
void checkCovers(const MatrixField& im, const MatrixField& re)
{
    // A larger imaginary record is accepted; the loop stops at the first short column, so it never
    // indexes a missing one.
    bool covers = im.columnCount() >= re.columnCount();
    for (int c = 0; covers && c < re.columnCount(); ++c)
        covers = im.columns[size_t(c)].values.size() >= re.columns[size_t(c)].values.size();
    if (!covers) modMathMatrix::outOfRange();
}

} // namespace

ElementwiseResult elementwiseFunction(EvalState& state, const ElementRule& rule, double matrixId,
                                      double imagId)
{
    MatrixStore& store = state.matrices;
    const int id = rt::clng(matrixId);
    MatrixField re = store.getMatrix(id);
    MatrixField im;
    bool complex = imagId > 0;
    if (complex) {
        im = store.getMatrix(rt::clng(imagId));
        checkCovers(im, re);
    } else if (rule.complexBelowZero && anyBelowZero(re)) {
        // One negative element is enough: the others then also go through the complex function,
        // with imaginary part 0.
        im = modMathMatrix::makeMatrix(u"empty", re.columnCount() - 1, re.rowCount() - 1);
        complex = true;
    }

    // The steps are blocks of a column, so that a single long column answers Escape too.
    const auto blocksOf = [](size_t cells) { return (cells + kBlockCells - 1) / kBlockCells; };
    // Rounded up per column, as the loop below cuts them: 65537 cells make 2 blocks and an empty
    // column makes none, so the total matches the steps reported.
    double blocks = 0;
    for (const FieldColumn& c : re.columns)
        blocks += double(blocksOf(c.values.size()));
    StepProgress progress(
        state, [&rule] { return ComBas::resText(kEvaluateText, rule.name); }, blocks);
    double step = 0;
    for (int c = 0; c < re.columnCount(); ++c) {
        std::vector<double>& x = re.columns[size_t(c)].values;
        for (size_t begin = 0; begin < x.size(); begin += kBlockCells) {
            const size_t end = std::min(x.size(), begin + kBlockCells);
            if (complex) {
                std::vector<double>& y = im.columns[size_t(c)].values;
                for (size_t r = begin; r < end; ++r) {
                    // Both parts are held in z first, since the function needs the old x[r] and
                    // y[r] together.
                    const modMathGeneral::Complex z = rule.complex(x[r], y[r]);
                    x[r] = checked::finite(z.x);
                    y[r] = checked::finite(z.y);
                }
            } else {
                for (size_t r = begin; r < end; ++r)
                    x[r] = checked::finite(rule.real(x[r]));
            }
            if (!progress.afterStep(step++)) return ElementwiseResult{0, 0, true};
        }
    }

    ElementwiseResult result;
    result.id = store.storeMatrix(id, std::move(re), false, QString());
    // With realResult the imaginary parts are dropped and imagId stays 0. An imaginary matrix made
    // here has no source id, so 0 is passed for it.
    if (complex && !rule.realResult)
        result.imagId =
            store.storeMatrix(imagId > 0 ? rt::clng(imagId) : 0, std::move(im), false, QString());
    return result;
}
