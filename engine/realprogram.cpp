#include "engine/realprogram.h"

#include "engine/evalstate.h"
#include "engine/valuestack.h"
#include "engine/variables.h"
#include "platform/core/checked.h"

#include <algorithm>
#include <cmath>

namespace {

// The result of an operator, when it is an ordinary number.
bool keep(double r, double& to)
{
    if (!std::isfinite(r))
        return false;
    to = r;
    return true;
}

} // namespace

RealProgram::Kind RealProgram::operatorKind(OpCode op, bool constant)
{
    const int first = int(constant ? Kind::AddConstant : Kind::Add);
    switch (op) {
    case OpCode::Add: return Kind(first);
    case OpCode::Subtract: return Kind(first + 1);
    case OpCode::Multiply: return Kind(first + 2);
    case OpCode::Divide: return Kind(first + 3);
    default: return Kind(first + 4); // Power
    }
}

void RealProgram::clear()
{
    steps.clear();
    names.clear();
    complex = false;
    bound = false;
    boundGeneration = ~quint64(0);
}

void RealProgram::build(const std::vector<CFormItem>& postfix)
{
    clear();
    complex = std::any_of(postfix.begin(), postfix.end(), [](const CFormItem& item) {
        return item.ItemType == ItemKind::ImaginaryUnit ||
               (item.ItemType == ItemKind::Number && item.ComplexValue != 0.0);
    });
    int depth = 0;
    for (size_t k = 0; k < postfix.size(); ++k) {
        const CFormItem& item = postfix[k];
        Step step;
        switch (item.ItemType) {
        case ItemKind::ImaginaryUnit:
            step.imaginary = 1.0;
            ++depth;
            break;
        case ItemKind::Number:
            step.value = item.RealValue;
            step.imaginary = item.ComplexValue;
            ++depth;
            if (!complex && item.fuseNext && k + 1 < postfix.size() &&
                CDoubleStack::isRealOperator(postfix[k + 1].opCode)) {
                step.kind = operatorKind(postfix[++k].opCode, true);
                depth -= 1;
            }
            break;
        case ItemKind::Name:
            step.kind = Kind::Variable;
            step.name = int(names.size());
            step.scoped = item.scoped;
            names.push_back(item.Op);
            ++depth;
            break;
        case ItemKind::Operator:
            if (!CDoubleStack::isRealOperator(item.opCode)) {
                clear();
                return;
            }
            step.kind = operatorKind(item.opCode, false);
            step.op = item.opCode;
            --depth;
            break;
        case ItemKind::Function:
            step.kind = Kind::Function;
            step.function = item.realFunction;
            step.code = item.realCode;
            break;
        default:
            break;
        }
        if ((item.ItemType > ItemKind::Function && item.ItemType != ItemKind::ImaginaryUnit) ||
            (step.kind == Kind::Function && !step.function) ||
            depth < 1) {
            clear();
            return;
        }
        steps.push_back(step);
    }
    if (depth != 1) {
        clear();
        return;
    }
    if (complex)
        complexValues.resize(steps.size());
    else
        values.resize(steps.size());
}

// Each name a variable of the table, none a named matrix unless its scope hides it.
bool RealProgram::bind(const EvalState& state, const CVariables& vars)
{
    boundGeneration = state.matrices.generation();
    boundRevision = vars.revision();
    bound = false;
    for (Step& step : steps) {
        if (step.kind != Kind::Variable)
            continue;
        const QString& name = names[size_t(step.name)];
        step.slot = vars.slotOf(name);
        if (step.slot < 0 || (!step.scoped && state.matrices.isDataName(name)))
            return false;
    }
    bound = true;
    return true;
}

bool RealProgram::ready(const EvalState& state, const CVariables& vars)
{
    if (steps.empty())
        return false;
    if (boundGeneration != state.matrices.generation() || boundRevision != vars.revision())
        bind(state, vars);
    return bound;
}

bool RealProgram::run(const EvalState& state, const CVariables& vars, double& result)
{
    if (complex || !ready(state, vars))
        return false;
    double* end = values.data(); // one past the top
    for (const Step& step : steps) {
        switch (step.kind) {
        case Kind::Number:
            *end++ = step.value;
            break;
        case Kind::Variable:
            *end++ = vars.valueAt(step.slot);
            break;
        case Kind::Add:
            --end;
            if (!keep(end[-1] + end[0], end[-1]))
                return false;
            break;
        case Kind::Subtract:
            --end;
            if (!keep(end[-1] - end[0], end[-1]))
                return false;
            break;
        case Kind::Multiply:
            --end;
            if (!keep(end[-1] * end[0], end[-1]))
                return false;
            break;
        case Kind::Divide:
            --end;
            if (end[0] == 0.0 || !keep(end[-1] / end[0], end[-1]))
                return false;
            break;
        case Kind::Power:
            --end;
            if (!CDoubleStack::realResult(OpCode::Power, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::AddConstant:
            if (!keep(end[-1] + step.value, end[-1]))
                return false;
            break;
        case Kind::SubtractConstant:
            if (!keep(end[-1] - step.value, end[-1]))
                return false;
            break;
        case Kind::MultiplyConstant:
            if (!keep(end[-1] * step.value, end[-1]))
                return false;
            break;
        case Kind::DivideConstant:
            if (step.value == 0.0 || !keep(end[-1] / step.value, end[-1]))
                return false;
            break;
        case Kind::PowerConstant:
            if (!CDoubleStack::realResult(OpCode::Power, end[-1], step.value, end[-1]))
                return false;
            break;
        case Kind::Function:
            if (!step.function(state, step.code, end[-1], end[-1]))
                return false;
            break;
        }
    }
    result = values[0];
    return true;
}

bool RealProgram::run(const EvalState& state, const CVariables& vars,
                      std::complex<double>& result)
{
    if (!complex || !ready(state, vars))
        return false;
    std::complex<double>* end = complexValues.data(); // one past the top
    for (const Step& step : steps) {
        switch (step.kind) {
        case Kind::Number:
            *end++ = {step.value, step.imaginary};
            break;
        case Kind::Variable:
            *end++ = vars.valueAt(step.slot);
            break;
        case Kind::Function: {
            double r = 0.0;
            if (end[-1].imag() != 0.0 || !step.function(state, step.code, end[-1].real(), r))
                return false;
            end[-1] = r;
            break;
        }
        default: {
            // Two real operands take the real operation, any other pair the complex one.
            --end;
            const std::complex<double> a = end[-1], b = end[0];
            if (a.imag() == 0.0 && b.imag() == 0.0) {
                double r = 0.0;
                if (!CDoubleStack::realResult(step.op, a.real(), b.real(), r))
                    return false;
                end[-1] = r;
            } else {
                // The sum, difference and product as the value stack forms them, the rest
                // through it.
                std::complex<double> r;
                switch (step.op) {
                case OpCode::Add: r = a + b; break;
                case OpCode::Subtract: r = a - b; break;
                case OpCode::Multiply:
                    r = {a.real() * b.real() - a.imag() * b.imag(),
                         a.real() * b.imag() + a.imag() * b.real()};
                    break;
                case OpCode::Divide:
                    if (!checked::quotient(a, b, r))
                        return false;
                    break;
                default:
                    if (!CDoubleStack::complexResult(step.op, a, b, r))
                        return false;
                }
                if (!std::isfinite(r.real()) || !std::isfinite(r.imag()))
                    return false;
                end[-1] = r;
            }
        }
        }
    }
    result = complexValues[0];
    return true;
}
