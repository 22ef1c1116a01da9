#include "engine/realprogram.h"

#include "engine/evalstate.h"
#include "engine/valuestack.h"
#include "engine/variables.h"

void RealProgram::clear()
{
    steps.clear();
    names.clear();
    bound = false;
    boundGeneration = ~quint64(0);
}

void RealProgram::build(const std::vector<CFormItem>& postfix)
{
    clear();
    int depth = 0;
    for (size_t k = 0; k < postfix.size(); ++k) {
        const CFormItem& item = postfix[k];
        Step step;
        switch (item.ItemType) {
        case ItemKind::Number:
            if (item.ComplexValue != 0.0) {
                clear();
                return;
            }
            step.value = item.RealValue;
            ++depth;
            if (item.fuseNext && k + 1 < postfix.size()) {
                step.kind = Kind::ConstantOperator;
                step.op = postfix[++k].opCode;
                depth -= 1;
            }
            break;
        case ItemKind::Name:
            step.kind = Kind::Variable;
            step.name = int(names.size());
            names.push_back(item.Op);
            ++depth;
            break;
        case ItemKind::Operator:
            step.kind = Kind::Operator;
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
        const bool usable = (step.kind != Kind::Operator && step.kind != Kind::ConstantOperator) ||
                            CDoubleStack::isRealOperator(step.op);
        if (item.ItemType > ItemKind::Function || (step.kind == Kind::Function && !step.function) ||
            !usable || depth < 1) {
            clear();
            return;
        }
        steps.push_back(step);
    }
    if (depth != 1) {
        clear();
        return;
    }
    values.resize(steps.size());
}

// Each name a variable of the table, none a named matrix.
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
        if (step.slot < 0 || state.matrices.isDataName(name))
            return false;
    }
    bound = true;
    return true;
}

bool RealProgram::run(const EvalState& state, const CVariables& vars, double& result)
{
    if (steps.empty())
        return false;
    if (boundGeneration != state.matrices.generation() || boundRevision != vars.revision())
        bind(state, vars);
    if (!bound)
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
        case Kind::Operator:
            --end;
            if (!CDoubleStack::realResult(step.op, end[-1], end[0], end[-1]))
                return false;
            break;
        case Kind::ConstantOperator:
            if (!CDoubleStack::realResult(step.op, end[-1], step.value, end[-1]))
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
