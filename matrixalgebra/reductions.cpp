#include "matrixalgebra/reductions.h"

#include "matrixalgebra/norms.h"
#include "matrixalgebra/recordchecks.h"
#include "platform/core/checked.h"

namespace modMathMatrix {

namespace {

double extreme(const MatrixField& mat, bool largest)
{
    if (mat.columns.empty() || mat.columns.front().values.empty())
        outOfRange();
    double best = mat.columns.front().values.front();
    for (const FieldColumn& c : mat.columns)
        for (double v : c.values)
            if (largest ? v > best : v < best)
                best = v;
    return best;
}

} // namespace

double matrixFunction(QStringView name, const MatrixField& mat, double& count,
                      ImaginaryPart& imag, double auxValue)
{
    if (isWord(name, QLatin1StringView("min")))
        return extreme(mat, false);
    if (isWord(name, QLatin1StringView("max")))
        return extreme(mat, true);
    if (isWord(name, QLatin1StringView("SUM"))) {
        double sum = 0.0;
        double imagSum = 0.0;
        for (size_t c = 0; c < mat.columns.size(); ++c) {
            for (double v : mat.columns[c].values) {
                count += 1;
                sum += v;
            }
            if (!imag.record)
                continue;
            if (c >= imag.record->columns.size())
                outOfRange();
            for (double v : imag.record->columns[c].values)
                imagSum += v;
        }
        imag.result = imagSum;
        return sum;
    }
    if (isWord(name, QLatin1StringView("PROD"))) {
        double product = 1.0;
        for (const FieldColumn& c : mat.columns)
            for (double v : c.values) {
                count += 1;
                product *= v;
            }
        imag.result = 0.0;
        return product;
    }
    double result = 0.0;
    if (normFunction(name, mat, imag.record, count, auxValue, count, imag.result, result))
        return result;
    return 0.0;
}

double matrixFunction(QStringView name, const MatrixField& mat)
{
    double count = 0.0;
    ImaginaryPart real;
    return matrixFunction(name, mat, count, real);
}

} // namespace modMathMatrix
