#include "engine/realprogram.h"

#include "engine/evalstate.h"
#include "engine/parser.h"
#include "engine/valuestack.h"
#include "engine/variables.h"
#include "platform/core/checked.h"

#include <algorithm>
#include <cmath>

namespace {

using Complex = std::complex<double>;

// The step kind of a real operator, counted from the kind of "+".
template <class Kind>
Kind kindOf(OpCode op, Kind add)
{
    int offset = 4; // Power
    switch (op) {
    case OpCode::Add: offset = 0; break;
    case OpCode::Subtract: offset = 1; break;
    case OpCode::Multiply: offset = 2; break;
    case OpCode::Divide: offset = 3; break;
    default: break;
    }
    return Kind(int(add) + offset);
}

// Two real operands take the real operation, any other pair the complex one; the sum,
// difference and product as the value stack forms them, the rest through it. One form for each
// operator, so that a step of the run has its operation in line.
template <OpCode op>
[[gnu::always_inline]] inline bool complexStep(Complex a, Complex b, Complex& result)
{
    if (a.imag() == 0.0 && b.imag() == 0.0) {
        double r = 0.0;
        if (!CDoubleStack::realResult(op, a.real(), b.real(), r))
            return false;
        result = r;
        return true;
    }
    Complex r;
    if constexpr (op == OpCode::Add) {
        r = a + b;
    } else if constexpr (op == OpCode::Subtract) {
        r = a - b;
    } else if constexpr (op == OpCode::Multiply) {
        r = {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
    } else if constexpr (op == OpCode::Divide) {
        if (!checked::quotient(a, b, r))
            return false;
    } else {
        if (!CDoubleStack::complexResult(op, a, b, r))
            return false;
    }
    if (!std::isfinite(r.real()) || !std::isfinite(r.imag()))
        return false;
    result = r;
    return true;
}

// The operands on the stack (end one past the top), the right one popped.
template <OpCode op>
[[gnu::always_inline]] inline bool stackStep(Complex*& end)
{
    --end;
    return complexStep<op>(end[-1], end[0], end[-1]);
}

} // namespace

bool RealProgram::complexOperation(OpCode op, Complex a, Complex b, Complex& result)
{
    switch (op) {
    case OpCode::Add: return complexStep<OpCode::Add>(a, b, result);
    case OpCode::Subtract: return complexStep<OpCode::Subtract>(a, b, result);
    case OpCode::Multiply: return complexStep<OpCode::Multiply>(a, b, result);
    case OpCode::Divide: return complexStep<OpCode::Divide>(a, b, result);
    default: return complexStep<OpCode::Power>(a, b, result);
    }
}

inline bool RealProgram::unbound(const EvalState& state) const
{
    return boundEpoch != bindingepoch::current() || (angled && boundAngle != state.angleFactor);
}

void RealProgram::clear()
{
    quickEpoch = 0;
    quickOperand = nullptr;
    steps.clear();
    bindings.clear();
    complex = false;
    quick = false;
    angled = false;
    bound = false;
    boundEpoch = 0;
}

void RealProgram::build(const std::vector<CFormItem>& postfix)
{
    clear();
    complex = std::any_of(postfix.begin(), postfix.end(), [](const CFormItem& item) {
        return item.ItemType == ItemKind::ImaginaryUnit ||
               (item.ItemType == ItemKind::Number && item.ComplexValue != 0.0);
    });
    // What is known of each stack entry while building: a constant is the value of the last
    // step that made it, a single number step; a real entry has no imaginary part whatever
    // the variables hold.
    struct Entry {
        bool constant;
        bool real;
    };
    std::vector<Entry> entries;
    const auto fail = [this] { clear(); };
    for (const CFormItem& item : postfix) {
        Step step;
        switch (item.ItemType) {
        case ItemKind::ImaginaryUnit:
            step.imaginary = 1.0;
            entries.push_back({true, false});
            break;
        case ItemKind::Number:
            step.value = item.RealValue;
            step.imaginary = item.ComplexValue;
            entries.push_back({true, item.ComplexValue == 0.0});
            break;
        case ItemKind::Name:
            step.kind = Kind::Variable;
            bindings.push_back({steps.size(), item.Op, item.scoped});
            entries.push_back({false, true});
            break;
        case ItemKind::Function:
            if (!item.realFunction || entries.empty())
                return fail();
            step.kind = Kind::Function;
            step.general = item.realFunction;
            step.radians = item.realFunctionRadians;
            step.index = item.realCode;
            entries.back() = {false, true};
            break;
        case ItemKind::Operator: {
            if (!CDoubleStack::isRealOperator(item.opCode) || entries.size() < 2)
                return fail();
            const Entry right = entries.back();
            entries.pop_back();
            const Entry left = entries.back();
            Step& last = steps.back();
            Step& beforeLast = steps[steps.size() - 2];
            if (left.constant && right.constant) {
                // Both operands are the last two number steps: one number of their value.
                Complex r;
                if (complexOperation(item.opCode, {beforeLast.value, beforeLast.imaginary},
                                     {last.value, last.imaginary}, r) &&
                    (complex || r.imag() == 0.0)) {
                    beforeLast.value = r.real();
                    beforeLast.imaginary = r.imag();
                    steps.pop_back();
                    entries.back() = {true, r.imag() == 0.0};
                    continue;
                }
            }
            entries.back() = {false, !complex || (left.real && right.real)};
            if (!complex && left.constant && last.kind == Kind::Variable &&
                (item.opCode == OpCode::Add || item.opCode == OpCode::Multiply)) {
                // A number and a variable: the sum and product are the same either way round.
                beforeLast.kind = kindOf(item.opCode, Kind::VariableAddConstant);
                beforeLast.index = last.index;
                bindings.back().step = steps.size() - 2;
                steps.pop_back();
                continue;
            }
            if (right.constant) {
                // The number is the right operand, applied without being pushed; pushed
                // directly after a variable, both are one step.
                if (beforeLast.kind == Kind::Variable) {
                    beforeLast.kind = kindOf(item.opCode, complex ? Kind::VariableComplexAddConstant
                                                                  : Kind::VariableAddConstant);
                    beforeLast.value = last.value;
                    beforeLast.imaginary = last.imaginary;
                    steps.pop_back();
                } else {
                    last.kind = kindOf(item.opCode, complex ? Kind::ComplexAddConstant
                                                            : Kind::AddConstant);
                }
                continue;
            }
            if (complex) {
                step.kind = kindOf(item.opCode, left.real && right.real ? Kind::Add
                                                                         : Kind::ComplexAdd);
            } else {
                step.kind = kindOf(item.opCode, Kind::Add);
            }
            break;
        }
        default:
            return fail();
        }
        steps.push_back(step);
    }
    if (entries.size() != 1)
        return fail();
    if (complex)
        complexValues.resize(steps.size());
    else
        values.resize(steps.size());
    angled = std::any_of(steps.begin(), steps.end(),
                         [](const Step& step) { return step.kind == Kind::Function && step.radians; });
    quick = !complex && steps.size() == 1 && takeQuickForm(steps.front());
    if (!complex)
        steps.push_back({Kind::End});
}

// A variable and a constant: x*1 + c, x*1 + (-c), x*c + (-0) and x*(1/c) + (-0) for a power of
// two c are exactly x+c, x-c, x*c and x/c, fused or not.
bool RealProgram::takeQuickForm(const Step& step)
{
    const double c = step.value;
    int exponent = 0;
    quickFactor = 1.0;
    quickAddend = -0.0;
    switch (step.kind) {
    case Kind::VariableAddConstant:
        quickAddend = c;
        return true;
    case Kind::VariableSubtractConstant:
        quickAddend = -c;
        return true;
    case Kind::VariableMultiplyConstant:
        quickFactor = c;
        return true;
    case Kind::VariableDivideConstant:
        if (!std::isfinite(c) || std::abs(std::frexp(c, &exponent)) != 0.5 ||
            !std::isfinite(1.0 / c))
            return false;
        quickFactor = 1.0 / c;
        return true;
    default:
        return false;
    }
}

// Each name a variable of the table, none a named matrix unless its scope hides it.
bool RealProgram::bind(const EvalState& state, const CVariables& vars)
{
    boundEpoch = bindingepoch::current();
    boundAngle = state.angleFactor;
    bound = false;
    quickEpoch = 0;
    for (Step& step : steps)
        if (step.kind == Kind::Function)
            step.function = step.radians && boundAngle == 1.0 ? step.radians : step.general;
    for (const Binding& binding : bindings) {
        const int slot = vars.slotOf(binding.name);
        if (slot < 0 || (!binding.scoped && state.matrices.isDataName(binding.name)))
            return false;
        steps[binding.step].operand = vars.valueAddress(slot);
    }
    bound = !steps.empty();
    if (bound && quick) {
        quickOperand = steps.front().operand;
        quickEpoch = boundEpoch;
    }
    return bound;
}

[[gnu::always_inline]] inline bool RealProgram::run(const EvalState& state, const CVariables& vars,
                                                    double& result)
{
    if (complex)
        return false;
    if (unbound(state)) {
        if (!bind(state, vars))
            return false;
    } else if (!bound) {
        return false;
    }
    if (quick)
        return runQuick(result);
    return runSteps(state, result);
}

[[gnu::always_inline]] inline bool RealProgram::runSteps(const EvalState& state, double& result)
{
    double* end = values.data(); // one past the top
    const auto apply = [](OpCode op, double a, double b, double& to) {
        return CDoubleStack::realResult(op, a, b, to);
    };
    // The steps end with End: no count, and no kind outside the switch.
    for (const Step* next = steps.data();; ++next) {
        const Step& step = *next;
        switch (step.kind) {
        case Kind::Number:
            *end++ = step.value;
            break;
        case Kind::Variable:
            *end++ = *step.operand;
            break;
        case Kind::Function:
            if (!step.function(state, step.index, end[-1], end[-1]))
                return false;
            break;
        case Kind::Add:
            --end;
            if (!apply(OpCode::Add, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::Subtract:
            --end;
            if (!apply(OpCode::Subtract, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::Multiply:
            --end;
            if (!apply(OpCode::Multiply, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::Divide:
            --end;
            if (!apply(OpCode::Divide, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::Power:
            --end;
            if (!apply(OpCode::Power, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::AddConstant:
            if (!apply(OpCode::Add, end[-1], step.value, end[-1]))
                return false;
            break;
        case Kind::SubtractConstant:
            if (!apply(OpCode::Subtract, end[-1], step.value, end[-1]))
                return false;
            break;
        case Kind::MultiplyConstant:
            if (!apply(OpCode::Multiply, end[-1], step.value, end[-1]))
                return false;
            break;
        case Kind::DivideConstant:
            if (!apply(OpCode::Divide, end[-1], step.value, end[-1]))
                return false;
            break;
        case Kind::PowerConstant:
            if (!apply(OpCode::Power, end[-1], step.value, end[-1]))
                return false;
            break;
        case Kind::VariableAddConstant:
            if (!apply(OpCode::Add, *step.operand, step.value, *end++))
                return false;
            break;
        case Kind::VariableSubtractConstant:
            if (!apply(OpCode::Subtract, *step.operand, step.value, *end++))
                return false;
            break;
        case Kind::VariableMultiplyConstant:
            if (!apply(OpCode::Multiply, *step.operand, step.value, *end++))
                return false;
            break;
        case Kind::VariableDivideConstant:
            if (!apply(OpCode::Divide, *step.operand, step.value, *end++))
                return false;
            break;
        case Kind::VariablePowerConstant:
            if (!apply(OpCode::Power, *step.operand, step.value, *end++))
                return false;
            break;
        case Kind::End:
            result = values[0];
            return true;
        default:
            __builtin_unreachable(); // a real program has no other step
        }
    }
}

bool RealProgram::run(const EvalState& state, const CVariables& vars, Complex& result)
{
    if (!complex)
        return false;
    if (unbound(state) && !bind(state, vars))
        return false;
    if (!bound)
        return false;
    Complex* end = complexValues.data(); // one past the top
    // Operands real by construction: the real operation alone.
    const auto real = [&end](OpCode op) {
        --end;
        double r = 0.0;
        if (!CDoubleStack::realResult(op, end[-1].real(), end[0].real(), r))
            return false;
        end[-1] = r;
        return true;
    };
    const auto constant = [](const Step& step) { return Complex(step.value, step.imaginary); };
    for (const Step& step : steps) {
        bool ok = true;
        switch (step.kind) {
        case Kind::Number:
            *end++ = {step.value, step.imaginary};
            break;
        case Kind::Variable:
            *end++ = *step.operand;
            break;
        case Kind::Function: {
            double r = 0.0;
            if (end[-1].imag() != 0.0 || !step.function(state, step.index, end[-1].real(), r))
                return false;
            end[-1] = r;
            break;
        }
        case Kind::Add: ok = real(OpCode::Add); break;
        case Kind::Subtract: ok = real(OpCode::Subtract); break;
        case Kind::Multiply: ok = real(OpCode::Multiply); break;
        case Kind::Divide: ok = real(OpCode::Divide); break;
        case Kind::Power: ok = real(OpCode::Power); break;
        case Kind::ComplexAdd: ok = stackStep<OpCode::Add>(end); break;
        case Kind::ComplexSubtract: ok = stackStep<OpCode::Subtract>(end); break;
        case Kind::ComplexMultiply: ok = stackStep<OpCode::Multiply>(end); break;
        case Kind::ComplexDivide: ok = stackStep<OpCode::Divide>(end); break;
        case Kind::ComplexPower: ok = stackStep<OpCode::Power>(end); break;
        case Kind::ComplexAddConstant:
            ok = complexStep<OpCode::Add>(end[-1], constant(step), end[-1]);
            break;
        case Kind::ComplexSubtractConstant:
            ok = complexStep<OpCode::Subtract>(end[-1], constant(step), end[-1]);
            break;
        case Kind::ComplexMultiplyConstant:
            ok = complexStep<OpCode::Multiply>(end[-1], constant(step), end[-1]);
            break;
        case Kind::ComplexDivideConstant:
            ok = complexStep<OpCode::Divide>(end[-1], constant(step), end[-1]);
            break;
        case Kind::ComplexPowerConstant:
            ok = complexStep<OpCode::Power>(end[-1], constant(step), end[-1]);
            break;
        case Kind::VariableComplexAddConstant:
            ok = complexStep<OpCode::Add>(*step.operand, constant(step), *end++);
            break;
        case Kind::VariableComplexSubtractConstant:
            ok = complexStep<OpCode::Subtract>(*step.operand, constant(step), *end++);
            break;
        case Kind::VariableComplexMultiplyConstant:
            ok = complexStep<OpCode::Multiply>(*step.operand, constant(step), *end++);
            break;
        case Kind::VariableComplexDivideConstant:
            ok = complexStep<OpCode::Divide>(*step.operand, constant(step), *end++);
            break;
        case Kind::VariableComplexPowerConstant:
            ok = complexStep<OpCode::Power>(*step.operand, constant(step), *end++);
            break;
        default: return false;
        }
        if (!ok)
            return false;
    }
    result = complexValues[0];
    return true;
}

namespace {

// Kept apart, so that the real program's path stays short.
[[gnu::noinline]] bool runComplexProgram(RealProgram& program, EvalState& state,
                                         const CVariables& vars, double& result,
                                         double& complexPart)
{
    std::complex<double> value;
    if (!program.run(state, vars, value))
        return false;
    result = value.real();
    complexPart = value.imag();
    if (complexPart != 0.0)
        state.complexResultFlag = true;
    return true;
}

} // namespace

// Here, so that the program's run is one call with it, from runFlat and from Execute alike.
[[gnu::always_inline]] inline bool CParser::tryProgram(double& result, double& complexPart)
{
    if (!state.evalErrorText.isEmpty())
        return false;
    if (realProgram.isComplex()) {
        if (!runComplexProgram(realProgram, state, *vars, result, complexPart))
            return false;
    } else {
        if (!realProgram.run(state, *vars, result))
            return false;
        complexPart = 0.0;
    }
    lastErrorCode = 0;
    resultIsMatrix = false;
    return true;
}

double CParser::executeProgram(double& complexPart)
{
    if (double result = 0.0; tryProgram(result, complexPart))
        return result;
    return executeFully(complexPart);
}

bool CParser::runProgram(double& result, double& complexPart)
{
    return tryProgram(result, complexPart);
}
