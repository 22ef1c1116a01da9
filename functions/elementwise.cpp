/*
 * Runs a real function over a private copy of a stored matrix, column by column, and gives the
 * copy to the store only after the last value. An exception on the way, from f or from a poll,
 * therefore leaves before the store call.
 */
#include "functions/elementwise.h"

#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"

#include <cmath>

namespace {

constexpr int kReportEvery = 10;
// A silent loop still answers Escape, after every this many values.
constexpr size_t kPolledValues = size_t(1) << 14;

// The percentage of a column done after value i; a column of one value is done at once.
double percentOf(size_t i, size_t lastIndex)
{
    // With 25 values lastIndex is 24, so i = 10 gives 41.67, rounded to 42.
    return lastIndex == 0 ? 100.0 : std::nearbyint(double(i) / double(lastIndex) * 100.0);
}

} // namespace

int mapMatrixValues(FunctionCall& call, double matrixId, const std::function<double(double)>& f,
                    LoopProgress progress)
{
    MatrixStore& store = call.state().matrices;
    const int id = rt::clng(matrixId);
    MatrixField copy = store.getMatrix(id);
    // Counts on across columns, so a matrix of many short columns is still polled.
    size_t unpolled = 0;
    for (FieldColumn& column : copy.columns) {
        const size_t lastIndex = column.values.empty() ? 0 : column.values.size() - 1;
        for (size_t i = 0; i < column.values.size(); ++i) {
            column.values[i] = checked::finite(f(column.values[i]));
            if (progress == LoopProgress::Silent) {
                if (++unpolled == kPolledValues) {
                    unpolled = 0;
                    call.pollEscape();
                }
                continue;
            }
            // i = 0 passes, so each nonempty column reports at its start.
            if (i % kReportEvery != 0) continue;
            call.pollEscape();
            call.showHint(call.name() + QStringLiteral(": ") + rt::cstr(percentOf(i, lastIndex)) +
                          QLatin1Char('%'));
        }
    }
    return store.storeMatrix(id, std::move(copy), false, QString());
}
