#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "engine/valuestack.h"
#include "matrixalgebra/polynom.h"
#include "matrixalgebra/reductions.h"
#include "matrixstore/matrixstore.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace argumentlists {

namespace {

constexpr int kRealExponentFailure = 4027;
constexpr int kProductFailure = 4028; // the matrix operators refused the product

// The number of arguments, which the parser appended as the last value; it must leave at least
// minimum arguments and no more than the stack holds.
int argumentCount(const FunctionCall& call, int minimum)
{
    const qint32 n = rt::clng(call.last().item);
    if (n < minimum || n > call.stack().Count())
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    return n;
}

// A matrix argument's real parts; the imaginary part never counts here.
const MatrixField& realPart(const FunctionCall& call, const StackValue& v)
{
    return call.state().matrices.field(rt::clng(v.item));
}

// Complex values have no order and no real mean here: refused, once every value is taken.
void refuseComplexValues(const FunctionCall& call, const std::vector<StackValue>& values)
{
    for (const StackValue& v : values)
        if (FunctionCall::isComplex(v)) call.refuseComplex();
}

// min and max: numbers, matrices by their smallest or largest element.
// Every argument is taken first, so that a failing reduction shows the whole call.
void extreme(FunctionCall& call, bool largest)
{
    const int n = argumentCount(call, 1);
    std::vector<StackValue> arguments;
    for (int k = 0; k < n; ++k)
        arguments.push_back(call.pop());
    refuseComplexValues(call, arguments);
    const QStringView word = largest ? u"max" : u"min";
    double r = 0.0;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const StackValue& v = arguments[k];
        const double value =
            v.isMatrix ? modMathMatrix::matrixFunction(word, realPart(call, v)) : v.item;
        r = k == 0 ? value : largest ? std::max(r, value) : std::min(r, value);
    }
    call.push(r);
}

// The mean of values whose sum leaves the range: each scaled by 2^-k, 2^k > count, first.
double scaledMean(FunctionCall& call, const std::vector<StackValue>& values, double count)
{
    const int k = std::ilogb(count) + 1;
    double sum = 0.0, cells = 0.0;
    for (const StackValue& v : values)
        sum += v.isMatrix ? modMathMatrix::scaledSum(realPart(call, v), -k, cells)
                          : std::ldexp(v.item, -k);
    return checked::finite(std::ldexp(sum / count, k));
}

// A sum that carries the rounding of each addition along (Neumaier's compensation).
class CompensatedSum {
public:
    void add(double x)
    {
        const double t = sum_ + x;
        correction_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + correction_; }

private:
    double sum_ = 0.0;
    double correction_ = 0.0;
};

// The sample deviation sqrt(sum (v - mean)^2 / (count - 1)) over every number and matrix element.
// The values are scaled by the power of two that brings the largest to [1, 2), so that nothing
// leaves the range where the result does not; their mean is a compensated sum over the count,
// and the deviations from it are corrected by their own mean (the rounding of that mean), so
// that values which share most of their digits keep every digit of their deviation.
double sampleDeviation(const FunctionCall& call, const std::vector<StackValue>& values)
{
    const auto forEach = [&](const auto& visit) {
        for (auto v = values.rbegin(); v != values.rend(); ++v) {
            if (!v->isMatrix) {
                visit(v->item);
                continue;
            }
            for (const FieldColumn& c : realPart(call, *v).columns)
                for (double cell : c.values)
                    visit(cell);
        }
    };
    double count = 0.0, largest = 0.0;
    forEach([&](double v) {
        count += 1;
        largest = std::max(largest, std::fabs(v));
    });
    if (count == 1 || largest == 0.0) return 0.0;
    const int e = std::ilogb(largest);
    CompensatedSum sum;
    forEach([&](double v) { sum.add(std::ldexp(v, -e)); });
    const double mean = sum.value() / count;
    CompensatedSum deviations;
    forEach([&](double v) { deviations.add(std::ldexp(v, -e) - mean); });
    const double shift = deviations.value() / count;
    CompensatedSum squares;
    forEach([&](double v) {
        const double d = (std::ldexp(v, -e) - mean) - shift;
        squares.add(d * d);
    });
    return checked::finite(
        std::ldexp(checked::sqrt(checked::divide(squares.value(), count - 1)), e));
}

// mean and ssd over every number and matrix element.
void meanOrDeviation(FunctionCall& call, bool deviation)
{
    const int n = argumentCount(call, 1);
    std::vector<StackValue> values;
    double sum = 0.0;
    double count = 0.0;
    for (int s = 0; s < n; ++s)
        values.push_back(call.pop());
    refuseComplexValues(call, values);
    for (const StackValue& v : values) {
        if (v.isMatrix) {
            modMathMatrix::ImaginaryPart real;
            sum += modMathMatrix::matrixFunction(u"SUM", realPart(call, v), count, real);
        } else {
            sum += v.item;
            count += 1;
        }
    }
    const double mean =
        std::isfinite(sum) ? checked::divide(sum, count) : scaledMean(call, values, count);
    if (!deviation) {
        call.push(mean);
        return;
    }
    call.push(sampleDeviation(call, values));
}

// polynom(x; s; c0; ...; ck): the coefficients, the start exponent and the point or points.
void polynomial(FunctionCall& call)
{
    const int n = argumentCount(call, 3);
    std::vector<double> coefRe(size_t(n - 2));
    std::vector<double> coefIm(size_t(n - 2));
    bool coefIsMatrix = false;
    for (size_t j = 0; j < coefRe.size(); ++j) {
        const StackValue c = call.number(call.pop());
        coefRe[j] = c.item;
        coefIm[j] = c.complexPart;
        coefIsMatrix = c.isMatrix; // in the end: that of the first coefficient written
    }
    const StackValue s = call.number(call.pop());
    const StackValue x = call.pop();
    if (s.isMatrix || s.complexPart != 0)
        FunctionCall::raise(kRealExponentFailure,
                            ComBas::resText(3317));
    EvalState& state = call.state();
    const modMathGeneral::PolynomResult r = modMathGeneral::polynom(
        state, x.item, x.complexPart, x.isMatrix, coefRe, coefIm, coefIsMatrix, s.item);
    if (!state.evalErrorText.isEmpty()) FunctionCall::raise(kProductFailure, state.evalErrorText);
    if (r.isMatrix)
        call.pushMatrix(int(r.re), int(r.im));
    else
        call.push(r.re, r.im);
    state.resultType = r.isMatrix ? ResultType::MatrixStored : ResultType::Decimal;
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Min: extreme(call, false); return;
    case Max: extreme(call, true); return;
    case Mean: meanOrDeviation(call, false); return;
    case Ssd: meanOrDeviation(call, true); return;
    case Polynom: polynomial(call); return;
    }
}

} // namespace argumentlists
