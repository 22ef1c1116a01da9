#include "functions/elementwise.h"
#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/unitconversion.h"

#include <functional>
#include <optional>

namespace numerical {

namespace {

// prefix and conv: a number, or every value of a matrix with progress and Escape.
void convert(FunctionCall& call, bool units)
{
    if (FunctionCall::isComplex(call.last())) call.refuseComplex();
    const QString to = call.text(call.last().item);
    const QString from = call.text(call.popNumber());
    const StackValue x = call.pop();
    EvalState& state = call.state();
    std::function<double(double)> apply;
    if (units) {
        const auto c = modMathConversion::findConversion(state.unitTable().categories(), from, to,
                                                         state.evalErrorText);
        if (c) apply = [c](double v) { return c->apply(v); };
    } else {
        const auto p = modMathConversion::findPrefixConversion(from, to, state.evalErrorText);
        if (p) apply = [p](double v) { return p->apply(v); };
    }
    if (!apply) { // the text is set; the evaluation stops at it
        call.push(0.0);
        return;
    }
    if (x.isMatrix)
        call.pushMatrix(mapMatrixValues(call, x.item, apply, LoopProgress::EscapeAndProgress), 0);
    else
        call.push(apply(x.item));
}

// The Kronecker delta of a (a number or every value of a matrix) and b.
void delta(FunctionCall& call)
{
    const StackValue b = call.last();
    if (FunctionCall::isComplex(b)) call.refuseComplex();
    const StackValue a = call.pop();
    const auto same = [b](double v) { return v == b.item ? 1.0 : 0.0; };
    if (a.isMatrix)
        call.pushMatrix(mapMatrixValues(call, a.item, same), 0);
    else
        call.push(same(a.item));
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Prefix: convert(call, false); return;
    case Conv: convert(call, true); return;
    case Delta: delta(call); return;
    default: call.raiseNotAvailable(); return;
    }
}

} // namespace numerical
