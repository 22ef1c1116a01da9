#include "matrixalgebra/elementwise.h"

#include "engine/evalstate.h"
#include "matrixalgebra/constructors.h"
#include "matrixalgebra/recordchecks.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"

#include <cmath>

namespace {

constexpr qint64 kReportAfterMs = 500;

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

// The progress after each column that ends more than half a second after the last report.
class ColumnProgress {
public:
    ColumnProgress(EvalState& state, const QString& name, int columns)
        : state_(state), name_(name), columns_(columns), reference_(keystate::clock().nowMs())
    {
    }

    // False when Escape was pressed.
    bool afterColumn(int column)
    {
        const qint64 now = keystate::clock().nowMs();
        if (now - reference_ <= kReportAfterMs) return true;
        reference_ = now;
        if (keystate::escapePoller().escapePressed()) return false;
        ProgressDisplay& display = state_.progressDisplay();
        if (!started_) {
            started_ = true;
            display.showProgress(QStringLiteral("Evaluate ") + name_ + QStringLiteral(" %"), 1,
                                 false);
        }
        const double percent = std::nearbyint(double(column + 1) / double(columns_) * 100.0);
        display.showProgress(QString::number(percent), 1, false);
        return true;
    }

private:
    EvalState& state_;
    QString name_;
    int columns_;
    qint64 reference_;
    bool started_ = false;
};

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

    ColumnProgress progress(state, rule.name, re.columnCount());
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
        if (!progress.afterColumn(c)) return ElementwiseResult{0, 0, true};
    }

    ElementwiseResult result;
    result.id = store.storeMatrix(id, re, false, QString());
    if (complex && !rule.realResult)
        result.imagId = store.storeMatrix(imagId > 0 ? rt::clng(imagId) : 0, im, false, QString());
    return result;
}
