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

bool finite(Complex z)
{
    return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// a op b where one of them is not real: the complex operation, the sum, difference and product
// as the value stack forms them, the rest through it. An operand that is not finite leaves the
// result of the sum, difference and product not finite (a part infinite or NaN, times any
// factor, plus any term), and so does the quotient unless it fails on it, so the run tests
// those once at its end; the power is given finite operands alone.
template <OpCode op>
[[gnu::always_inline]] inline bool nonRealStep(Complex a, Complex b, Complex& result)
{
    if constexpr (op == OpCode::Add) {
        result = a + b;
    } else if constexpr (op == OpCode::Subtract) {
        result = a - b;
    } else if constexpr (op == OpCode::Multiply) {
        result = checked::product(a, b);
    } else if constexpr (op == OpCode::Divide) {
        return checked::spreadingQuotient(a, b, result);
    } else {
        return finite(a) && finite(b) && CDoubleStack::complexResult(op, a, b, result);
    }
    return true;
}

// a op b of real numbers, the result real and finite.
template <OpCode op>
[[gnu::always_inline]] inline bool realStep(double a, double b, Complex& result)
{
    double r = 0.0;
    if (!CDoubleStack::realResult(op, a, b, r))
        return false;
    result = r;
    return true;
}

// Two real operands take the real operation, any other pair the complex one. One form for each
// operator, so that a step of the run has its operation in line. A divisor that is not finite
// fails here, as it would not make the real quotient so.
template <OpCode op>
[[gnu::always_inline]] inline bool complexStep(Complex a, Complex b, Complex& result)
{
    if (a.imag() == 0.0 && b.imag() == 0.0) {
        if (op == OpCode::Divide && !std::isfinite(b.real()))
            return false;
        return realStep<op>(a.real(), b.real(), result);
    }
    return nonRealStep<op>(a, b, result);
}

} // namespace

bool RealProgram::complexOperation(OpCode op, Complex a, Complex b, Complex& result)
{
    switch (op) {
    case OpCode::Add: return complexStep<OpCode::Add>(a, b, result) && finite(result);
    case OpCode::Subtract: return complexStep<OpCode::Subtract>(a, b, result) && finite(result);
    case OpCode::Multiply: return complexStep<OpCode::Multiply>(a, b, result) && finite(result);
    case OpCode::Divide: return complexStep<OpCode::Divide>(a, b, result) && finite(result);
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
    // The kind of an operator with a constant, counted from its kind with two stack operands.
    constexpr int kConstantOffset = int(Kind::AddConstant) - int(Kind::Add);
    static_assert(int(Kind::ComplexAddConstant) - int(Kind::ComplexAdd) == kConstantOffset &&
                  int(Kind::NonRealAddConstant) - int(Kind::NonRealAdd) == kConstantOffset);
    complex = std::any_of(postfix.begin(), postfix.end(), [](const CFormItem& item) {
        return item.ItemType == ItemKind::ImaginaryUnit ||
               (item.ItemType == ItemKind::Number && item.ComplexValue != 0.0);
    });
    // What is known of each stack entry while building: a constant is the value of the last
    // step that made it, a single number step; a real entry has no imaginary part whatever
    // the variables hold, a non-real one always has one.
    struct Entry {
        bool constant;
        bool real;
        bool nonReal;
    };
    std::vector<Entry> entries;
    const auto fail = [this] { clear(); };
    for (const CFormItem& item : postfix) {
        Step step;
        switch (item.ItemType) {
        case ItemKind::ImaginaryUnit:
            step.imaginary = 1.0;
            entries.push_back({true, false, true});
            break;
        case ItemKind::Number:
            step.value = item.RealValue;
            step.imaginary = item.ComplexValue;
            entries.push_back({true, item.ComplexValue == 0.0, item.ComplexValue != 0.0});
            break;
        case ItemKind::Name:
            step.kind = Kind::Variable;
            bindings.push_back({steps.size(), item.Op, item.scoped});
            entries.push_back({false, true, false});
            break;
        case ItemKind::Function:
            if (!item.realFunction || entries.empty())
                return fail();
            step.kind = Kind::Function;
            step.general = item.realFunction;
            step.radians = item.realFunctionRadians;
            step.index = item.realCode;
            entries.back() = {false, true, false};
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
                    entries.back() = {true, r.imag() == 0.0, r.imag() != 0.0};
                    continue;
                }
            }
            // Of a complex formula: the real operation where both operands are real, the complex
            // one alone where one is not, else the test which of them. A non-real number plus
            // or minus a real one keeps its imaginary part.
            const bool real = !complex || (left.real && right.real);
            const bool nonReal = !real && (left.nonReal || right.nonReal);
            const Kind add = real ? Kind::Add : nonReal ? Kind::NonRealAdd : Kind::ComplexAdd;
            entries.back() = {false, real,
                              (item.opCode == OpCode::Add || item.opCode == OpCode::Subtract) &&
                                  ((left.nonReal && right.real) || (left.real && right.nonReal))};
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
                    beforeLast.kind = kindOf(item.opCode, real ? Kind::VariableAddConstant
                                                               : Kind::VariableComplexAddConstant);
                    beforeLast.value = last.value;
                    beforeLast.imaginary = last.imaginary;
                    if (!real && (item.opCode == OpCode::Add || item.opCode == OpCode::Subtract)) {
                        // x + c or x - c as x + c', the imaginary part 0 + c or 0 - c as the
                        // complex operation forms it (x - y is x + (-y) in every rounding).
                        const bool sum = item.opCode == OpCode::Add;
                        beforeLast.kind = Kind::VariableComplexAddConstant;
                        beforeLast.value = sum ? last.value : -last.value;
                        beforeLast.imaginary = sum ? 0.0 + last.imaginary : 0.0 - last.imaginary;
                    }
                    steps.pop_back();
                } else {
                    last.kind = kindOf(item.opCode, Kind(int(add) + kConstantOffset));
                }
                continue;
            }
            if (complex && last.kind == Kind::VariableComplexAddConstant) {
                // The right operand is x + c', not real: taken without being pushed.
                last.kind = kindOf(item.opCode, Kind::AddShifted);
                continue;
            }
            step.kind = kindOf(item.opCode, add);
            break;
        }
        default:
            return fail();
        }
        steps.push_back(step);
    }
    if (entries.size() != 1)
        return fail();
    values.resize(steps.size());
    if (complex)
        imaginaryValues.resize(steps.size());
    angled = std::any_of(steps.begin(), steps.end(),
                         [](const Step& step) { return step.kind == Kind::Function && step.radians; });
    quick = !complex && steps.size() == 1 && takeQuickForm(steps.front());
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

[[gnu::always_inline]] inline bool RealProgram::run(const EvalState& state,
                                                    const CVariables& vars, Complex& result)
{
    if (!complex)
        return false;
    if (unbound(state)) {
        if (!bind(state, vars))
            return false;
    } else if (!bound) {
        return false;
    }
    return runComplexSteps(state, result);
}

[[gnu::always_inline]] inline bool RealProgram::runComplexSteps(const EvalState& state,
                                                                Complex& result)
{
    // The stack's real and imaginary parts apart, each stored and read as one number, so that
    // a value's parts are read as they were written.
    double* const re = values.data();
    double* const im = imaginaryValues.data();
    std::size_t top = 0; // the entries on the stack
    const auto at = [re, im](std::size_t k) { return Complex(re[k], im[k]); };
    const auto set = [re, im](std::size_t k, Complex z) {
        re[k] = z.real();
        im[k] = z.imag();
    };
    // Each operation on the top two entries (the right one popped), on the top entry and a
    // second operand, or on the step's variable and constant, pushed.
    const auto onStack = [&](auto operation) {
        --top;
        Complex r;
        const bool ok = operation(at(top - 1), at(top), r);
        set(top - 1, r);
        return ok;
    };
    const auto onTop = [&](auto operation, Complex b) {
        Complex r;
        const bool ok = operation(at(top - 1), b, r);
        set(top - 1, r);
        return ok;
    };
    const auto constant = [](const Step& step) { return Complex(step.value, step.imaginary); };
    // x + c' of a variable and a constant that is not real.
    const auto shifted = [](const Step& step) {
        return Complex(*step.operand + step.value, step.imaginary);
    };
    const auto onVariable = [&](auto operation, const Step& step) {
        Complex r;
        const bool ok = operation(*step.operand, constant(step), r);
        set(top++, r);
        return ok;
    };
    // The real operation of real operands.
    const auto real = [](auto operation) {
        return [operation](Complex a, Complex b, Complex& r) {
            return operation(a.real(), b.real(), r);
        };
    };
    constexpr OpCode plus = OpCode::Add, minus = OpCode::Subtract, times = OpCode::Multiply,
                     over = OpCode::Divide, power = OpCode::Power;
    // The steps end with End: no count, and no kind outside the switch.
    for (const Step* next = steps.data();; ++next) {
        const Step& step = *next;
        bool ok = true;
        switch (step.kind) {
        case Kind::Number:
            set(top++, constant(step));
            break;
        case Kind::Variable:
            set(top++, *step.operand);
            break;
        case Kind::Function: {
            double r = 0.0;
            if (im[top - 1] != 0.0 || !std::isfinite(re[top - 1]) ||
                !step.function(state, step.index, re[top - 1], r))
                return false;
            set(top - 1, r);
            break;
        }
        case Kind::Add: ok = onStack(real(realStep<plus>)); break;
        case Kind::Subtract: ok = onStack(real(realStep<minus>)); break;
        case Kind::Multiply: ok = onStack(real(realStep<times>)); break;
        case Kind::Divide: ok = onStack(real(realStep<over>)); break;
        case Kind::Power: ok = onStack(real(realStep<power>)); break;
        case Kind::AddConstant: ok = onTop(real(realStep<plus>), constant(step)); break;
        case Kind::SubtractConstant: ok = onTop(real(realStep<minus>), constant(step)); break;
        case Kind::MultiplyConstant: ok = onTop(real(realStep<times>), constant(step)); break;
        case Kind::DivideConstant: ok = onTop(real(realStep<over>), constant(step)); break;
        case Kind::PowerConstant: ok = onTop(real(realStep<power>), constant(step)); break;
        case Kind::VariableAddConstant: ok = onVariable(real(realStep<plus>), step); break;
        case Kind::VariableSubtractConstant: ok = onVariable(real(realStep<minus>), step); break;
        case Kind::VariableMultiplyConstant: ok = onVariable(real(realStep<times>), step); break;
        case Kind::VariableDivideConstant: ok = onVariable(real(realStep<over>), step); break;
        case Kind::VariablePowerConstant: ok = onVariable(real(realStep<power>), step); break;
        case Kind::ComplexAdd: ok = onStack(complexStep<plus>); break;
        case Kind::ComplexSubtract: ok = onStack(complexStep<minus>); break;
        case Kind::ComplexMultiply: ok = onStack(complexStep<times>); break;
        case Kind::ComplexDivide: ok = onStack(complexStep<over>); break;
        case Kind::ComplexPower: ok = onStack(complexStep<power>); break;
        case Kind::ComplexAddConstant: ok = onTop(complexStep<plus>, constant(step)); break;
        case Kind::ComplexSubtractConstant: ok = onTop(complexStep<minus>, constant(step)); break;
        case Kind::ComplexMultiplyConstant: ok = onTop(complexStep<times>, constant(step)); break;
        case Kind::ComplexDivideConstant: ok = onTop(complexStep<over>, constant(step)); break;
        case Kind::ComplexPowerConstant: ok = onTop(complexStep<power>, constant(step)); break;
        case Kind::NonRealAdd: ok = onStack(nonRealStep<plus>); break;
        case Kind::NonRealSubtract: ok = onStack(nonRealStep<minus>); break;
        case Kind::NonRealMultiply: ok = onStack(nonRealStep<times>); break;
        case Kind::NonRealDivide: ok = onStack(nonRealStep<over>); break;
        case Kind::NonRealPower: ok = onStack(nonRealStep<power>); break;
        case Kind::NonRealAddConstant: ok = onTop(nonRealStep<plus>, constant(step)); break;
        case Kind::NonRealSubtractConstant: ok = onTop(nonRealStep<minus>, constant(step)); break;
        case Kind::NonRealMultiplyConstant: ok = onTop(nonRealStep<times>, constant(step)); break;
        case Kind::NonRealDivideConstant: ok = onTop(nonRealStep<over>, constant(step)); break;
        case Kind::NonRealPowerConstant: ok = onTop(nonRealStep<power>, constant(step)); break;
        case Kind::VariableComplexAddConstant:
            set(top++, shifted(step));
            break;
        case Kind::AddShifted: ok = onTop(nonRealStep<plus>, shifted(step)); break;
        case Kind::SubtractShifted: ok = onTop(nonRealStep<minus>, shifted(step)); break;
        case Kind::MultiplyShifted: ok = onTop(nonRealStep<times>, shifted(step)); break;
        case Kind::DivideShifted: ok = onTop(nonRealStep<over>, shifted(step)); break;
        case Kind::PowerShifted: ok = onTop(nonRealStep<power>, shifted(step)); break;
        case Kind::VariableComplexMultiplyConstant:
            ok = onVariable(nonRealStep<times>, step);
            break;
        case Kind::VariableComplexDivideConstant: ok = onVariable(nonRealStep<over>, step); break;
        case Kind::VariableComplexPowerConstant: ok = onVariable(nonRealStep<power>, step); break;
        case Kind::End:
            result = at(0);
            return finite(result);
        default:
            __builtin_unreachable(); // no other kind is made for a complex program
        }
        if (!ok)
            return false;
    }
}

// The complex program's run with the parser's part of it, in line where it is run.
[[gnu::always_inline]] inline bool CParser::tryComplexProgram(double& result, double& complexPart)
{
    std::complex<double> value;
    if (!state.evalErrorText.isEmpty() || !realProgram.run(state, *vars, value))
        return false;
    result = value.real();
    complexPart = value.imag();
    if (complexPart != 0.0)
        state.complexResultFlag = true;
    lastErrorCode = 0;
    resultIsMatrix = false;
    return true;
}

// Kept apart, so that the real program's path stays short.
[[gnu::noinline]] bool CParser::runComplexProgram(double& result, double& complexPart)
{
    return tryComplexProgram(result, complexPart);
}

[[gnu::noinline]] double CParser::executeComplexProgram(double& complexPart)
{
    if (double result = 0.0; tryComplexProgram(result, complexPart))
        return result;
    return executeFully(complexPart);
}

// Here, so that the program's run is one call with it, from runFlat and from Execute alike.
[[gnu::always_inline]] inline bool CParser::tryProgram(double& result, double& complexPart)
{
    if (realProgram.isComplex())
        return runComplexProgram(result, complexPart);
    if (!state.evalErrorText.isEmpty() || !realProgram.run(state, *vars, result))
        return false;
    complexPart = 0.0;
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
