#pragma once

#include "engine/formitem.h"

#include <QString>

#include <complex>
#include <vector>

class CVariables;

// A compiled formula of numbers, as a flat list of steps run on a plain array: no value stack and
// no test per step beyond the result being an ordinary number. A formula with the imaginary unit
// or a complex constant runs on complex values, each operation as the value stack does it. The
// names are bound to their variable slots once, and again only when the variable table or the
// matrix store changes. Whatever it cannot do (a failure, a matrix, a function of a complex
// value) it gives up, and the caller runs the full evaluation, which reports it.
class RealProgram {
public:
    // Takes the postfix list; a list with any other item leaves the program empty.
    void build(const std::vector<CFormItem>& postfix);
    void clear();

    // Whether the formula holds complex constants and runs on complex values.
    bool isComplex() const { return complex; }

    // The value of a formula of real values; false when the full evaluation must run instead.
    bool run(const EvalState& state, const CVariables& vars, double& result);
    // The value of a formula on complex values; false as above.
    bool run(const EvalState& state, const CVariables& vars, std::complex<double>& result);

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
        double imaginary = 0.0; // numbers of a complex formula
        OpCode op = OpCode::None; // operators of a complex formula
        RealFunctionApply function = nullptr;
    };

    bool bind(const EvalState& state, const CVariables& vars);
    bool ready(const EvalState& state, const CVariables& vars);

    std::vector<Step> steps;
    std::vector<QString> names; // of the variable steps
    std::vector<double> values; // the stack
    std::vector<std::complex<double>> complexValues; // the stack of a complex formula
    bool complex = false;
    quint64 boundGeneration = ~quint64(0);
    quint64 boundRevision = 0;
    bool bound = false;
};
