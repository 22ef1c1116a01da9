#include "matrixalgebra/elementwise.h"

#include "engine/evalstate.h"
#include "matrixalgebra/constructors.h"
#include "matrixalgebra/recordchecks.h"
#include "matrixalgebra/stepprogress.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <cmath>

namespace {

constexpr int kEvaluateText = 3309; // "Evaluate %1 %"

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
        im = modMathMatrix::makeMatrix(u"empty", re.columnCount() - 1, re.rowCount() - 1);
        complex = true;
    }

    StepProgress progress(
        state, [&rule] { return ComBas::resText(kEvaluateText, rule.name); },
        re.columnCount());
    for (int c = 0; c < re.columnCount(); ++c) {
        std::vector<double>& x = re.columns[size_t(c)].values;
        if (complex) {
            std::vector<double>& y = im.columns[size_t(c)].values;
            for (size_t r = 0; r < x.size(); ++r) {
                const modMathGeneral::Complex z = rule.complex(x[r], y[r]);
                x[r] = checked::finite(z.x);
                y[r] = checked::finite(z.y);
            }
        } else {
            for (double& v : x)
                v = checked::finite(rule.real(v));
        }
        if (!progress.afterStep(c)) return ElementwiseResult{0, 0, true};
    }

    ElementwiseResult result;
    result.id = store.storeMatrix(id, std::move(re), false, QString());
    if (complex && !rule.realResult)
        result.imagId =
            store.storeMatrix(imagId > 0 ? rt::clng(imagId) : 0, std::move(im), false, QString());
    return result;
}
