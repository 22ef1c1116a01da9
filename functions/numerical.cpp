#include "functions/elementwise.h"
#include "functions/families.h"
#include "functions/functioncall.h"
#include "functions/runningvariable.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "math/unitconversion.h"

#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QScopeGuard>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace numerical {

namespace {

constexpr int kStepText = 3381;
constexpr int kStepFailure = 4050;

// prefix and conv: a number, or every value of a matrix with progress and Escape.
void convert(FunctionCall& call, bool units)
{
    if (FunctionCall::isComplex(call.last())) call.refuseComplex();
    const QString to = call.text(call.last().item);
    const QString from = call.text(call.popNumber());
    const StackValue x = call.pop();
    if (FunctionCall::isComplex(x)) call.refuseComplex();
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
    const double b = call.lastNumber();
    const StackValue a = call.pop();
    if (FunctionCall::isComplex(a)) call.refuseComplex();
    const auto same = [b](double v) { return v == b ? 1.0 : 0.0; };
    if (a.isMatrix)
        call.pushMatrix(mapMatrixValues(call, a.item, same), 0);
    else
        call.push(same(a.item));
}

// The arguments after term and variable, in writing order, then term and variable texts.
struct TermCall {
    QString term;
    QString variable;
    std::vector<double> values;
};

TermCall takeTermCall(FunctionCall& call, int valueCount)
{
    TermCall t;
    t.values.resize(size_t(valueCount));
    t.values.back() = call.lastNumber();
    for (int k = valueCount - 2; k >= 0; --k)
        t.values[size_t(k)] = call.popNumber();
    const double variable = call.popNumber();
    const double term = call.popNumber();
    t.variable = call.text(variable);
    t.term = call.text(term);
    return t;
}

void push(FunctionCall& call, const modMathNumerical::LoopResult& r)
{
    if (r.isMatrix)
        call.pushMatrix(int(r.re), 0);
    else
        call.push(r.re, r.im);
}

void loop(FunctionCall& call, modMathNumerical::LoopKind kind)
{
    using modMathNumerical::Animation;
    using modMathNumerical::FixedPoint;
    const int count = kind == FixedPoint ? 4 : kind == Animation ? 5 : 3;
    if (kind == modMathNumerical::SumLoop || kind == modMathNumerical::ProdLoop) {
        const StackValue step = call.number(call.last());
        if (step.isMatrix || FunctionCall::isComplex(step))
            FunctionCall::raise(
                kStepFailure,
                ComBas::resText(kStepText, QStringList{call.name(),
                                                       modParser::complexToText(
                                                           step.item, step.complexPart,
                                                           step.isMatrix)}));
    }
    TermCall t = takeTermCall(call, count);
    t.values.resize(5);
    const modMathNumerical::LoopResult r =
        modMathNumerical::runVariableLoop(call, t.term, t.variable, t.values[0], t.values[1],
                                          t.values[2], kind, t.values[3], t.values[4]);
    if (kind == FixedPoint) {
        // Without a fixed point the comment is the whole result, and stays so for the line
        // when another fixP of it finds one.
        EvalState& state = call.state();
        const bool none = std::isnan(r.re);
        state.commentOnly = state.commentOnly || none;
        call.push(none ? 0.0 : r.re);
        state.resultType = ResultType::Message;
        return;
    }
    if (kind == Animation) {
        call.push(0.0);
        return;
    }
    push(call, r);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    // A fixP in the term of diff or int gives its comment to the samples, not the message type
    // to the call: the derivative or the integral is a value.
    EvalState& state = call.state();
    const int typeBefore = state.resultType;
    const auto valueType = qScopeGuard([&] {
        if ((Code(code) == Diff || Code(code) == Int) && typeBefore != ResultType::Message
            && state.resultType == ResultType::Message)
            state.resultType = typeBefore;
    });
    switch (Code(code)) {
    case Sum: loop(call, modMathNumerical::SumLoop); return;
    case Prod: loop(call, modMathNumerical::ProdLoop); return;
    case FixP: loop(call, modMathNumerical::FixedPoint); return;
    case Animate: loop(call, modMathNumerical::Animation); return;
    case Diff: {
        const TermCall t = takeTermCall(call, 2);
        push(call,
             modMathNumerical::diff(call, t.term, t.variable, t.values[0], rt::clng(t.values[1])));
        return;
    }
    case Int: {
        const TermCall t = takeTermCall(call, 7);
        const modMathNumerical::IntegralPlot plot{t.values[3] != 0, rt::clng(t.values[4]),
                                                  rt::clng(t.values[5]), t.values[6]};
        push(call, modMathNumerical::numIntegrate(call, t.term, t.variable, t.values[0],
                                                  t.values[1], rt::clng(t.values[2]), plot));
        return;
    }
    case Prefix: convert(call, false); return;
    case Conv: convert(call, true); return;
    case Delta: delta(call); return;
    }
}

} // namespace numerical
