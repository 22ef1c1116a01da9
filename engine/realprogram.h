#pragma once

#include "engine/formitem.h"

#include <QString>

#include <vector>

class CVariables;

// A compiled formula whose values are all real numbers, as a flat list of steps run on a plain
// array: no value stack and no test per step beyond the result being an ordinary number. The
// names are bound to their variable slots once, and again only when the variable table or the
// matrix store changes. Whatever it cannot do (a failure, a complex value, a matrix) it gives
// up, and the caller runs the full evaluation, which reports it.
class RealProgram {
public:
    // Takes the postfix list; a list with any other item leaves the program empty.
    void build(const std::vector<CFormItem>& postfix);
    void clear();

    // The value of the formula; false when the full evaluation must run instead.
    bool run(const EvalState& state, const CVariables& vars, double& result);

private:
    // Each operator with the right operand on the stack or as a constant of the step.
    enum class Kind : quint8 {
        Number, Variable, Function,
        Add, Subtract, Multiply, Divide, Power,
        AddConstant, SubtractConstant, MultiplyConstant, DivideConstant, PowerConstant
    };
    static Kind operatorKind(OpCode op, bool constant);

    struct Step {
        Kind kind = Kind::Number;
        int name = -1; // variables: the index in names, and the slot it is bound to
        int slot = -1;
        bool scoped = false; // variables: a running variable or local, never a named matrix
        int code = 0;        // functions
        double value = 0.0;
        RealFunctionApply function = nullptr;
    };

    bool bind(const EvalState& state, const CVariables& vars);

    std::vector<Step> steps;
    std::vector<QString> names; // of the variable steps
    std::vector<double> values; // the stack
    quint64 boundGeneration = ~quint64(0);
    quint64 boundRevision = 0;
    bool bound = false;
};
