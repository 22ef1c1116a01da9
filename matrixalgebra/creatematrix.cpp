/*
 * Fills a matrix cell by cell from text formulas. Each column's formula is compiled once and then
 * executed for every row, with the caller's column and row variables set to the current numbers
 * before each execution. Errors travel through state.evalErrorText, which is tested after each
 * compilation and execution; any text there ends the work with a record without columns. The
 * imaginary matrix comes into being at the first cell that needs it.
 */
#include "matrixalgebra/creatematrix.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/namebinding.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "matrixstore/constructors.h"
#include "matrixstore/singlevalue.h"
#include "platform/core/keystate.h"
#include "services/texts.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace modMathMatrix {

namespace {

constexpr qint64 kTestAfterMs = 1000;
constexpr int kLocalVariableList = -10;
constexpr int kMatrixCellText = 3497;

// The column formulas, parted at each "|" outside brackets: inside brackets "|" is the
// bitwise or of one formula ("(n|4)|m" is two columns).
QStringList columnFormulas(const QString& list)
{
    return modParser::splitOutsideBrackets(list, QLatin1Char('|'));
}

} // namespace

// hasImag is set here but never cleared, so it must come in false; otherwise imagMatrix is indexed
// without having been made. It can already be true when an error or Escape returns the record
// without columns, so look at those outcomes first.
MatrixField createMatrix(EvalState& state, int rowCount, int colCount, const QString& formulaList,
                         const QString& rowName, const QString& colName, const QString& typeText,
                         MatrixField& imagMatrix, CVariables& callerVars, bool& hasImag,
                         bool& canceled)
{
    canceled = false;
    // makeMatrix takes last indices, hence the - 1; a count of 0 becomes -1 and is refused there,
    // before the caller's variables are touched.
    MatrixField result = makeMatrix(u"empty", colCount - 1, rowCount - 1);
    result.dataType = typeText;
    const QStringList formulas = columnFormulas(formulaList);

    // The row and column names are create's own in every term of the formulas.
    const NameBinding binding(state, callerVars, {rowName, colName},
                              NameBinding::Ending::KeepValues);
    CParser parser(state);
    parser.setVariables(callerVars);
    // A text left from earlier work would be taken for a failure of the first formula.
    state.evalErrorText.clear();

    ProgressDisplay& progress = state.progressDisplay();
    progress.showProgress(ComBas::resText(3363), 1, false);
    // However the loop ends (done, stopped, failed), the progress text goes with it.
    const auto endProgress = qScopeGuard([&progress] {
        progress.clearHint();
        progress.showProgress(QString(), 0, true);
    });
    qint64 reference = keystate::clock().nowMs();

    for (int i = 0; i < colCount; ++i) {
        // Past the end of the list the parser keeps the formula compiled last: "n|m" with three
        // columns uses m for the second and third. Formulas beyond colCount are never compiled.
        if (i < formulas.size()) {
            parser.ParseInfix(formulas[i], colName + QLatin1Char(';') + rowName,
                              kLocalVariableList, 0, QString(), true);
            if (!state.evalErrorText.isEmpty()) return {};
        }
        callerVars.setValue(colName, i + 1);
        std::vector<double>& column = result.columns[size_t(i)].values;
        for (int j = 0; j < rowCount; ++j) {
            callerVars.setValue(rowName, j + 1);
            double imag = 0.0;
            const int resultType = state.resultType;
            state.resultType = ResultType::Decimal;
            double value = parser.Execute(imag);
            // Put back before the error test, so that a failed cell also leaves the caller's
            // result type in place.
            state.resultType = resultType;
            if (!state.evalErrorText.isEmpty()) return {};
            if (parser.ResultIsMatrix()) { // a 1 x 1 matrix is its value, a larger one refused
                const auto n = matrixvalue::numberOf(state.matrices, value, true, imag);
                if (!n) {
                    state.evalErrorText = ComBas::resText(kMatrixCellText);
                    return {};
                }
                value = n->re;
                imag = n->im;
            }
            column[size_t(j)] = value;
            if (imag != 0.0) {
                // Earlier cells need no catching up, because the new matrix starts as zeros and
                // they had no imaginary part.
                if (!hasImag) {
                    imagMatrix = makeMatrix(u"empty", colCount - 1, rowCount - 1);
                    imagMatrix.dataType = typeText;
                    hasImag = true;
                }
                imagMatrix.columns[size_t(i)].values[size_t(j)] = imag;
            }
            const qint64 now = keystate::clock().nowMs();
            // The clock is read after each cell, but the keyboard and the display are left alone
            // until more than a second has passed since the last reference time.
            if (now - reference <= kTestAfterMs) continue;
            if (keystate::escapePoller().escapePressed()) {
                canceled = true;
                return {};
            }
            reference = now;
            const double done = (double(j) + 1.0 + (double(i) + 1.0) * (double(rowCount) + 1.0)) /
                                ((double(rowCount) + 1.0) * (double(colCount) + 1.0)) * 100.0;
            progress.showProgress(QString::number(std::nearbyint(done)), 1, false);
        }
    }
    return result;
}

} // namespace modMathMatrix
