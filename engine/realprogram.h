#pragma once

#include "engine/formitem.h"
#include "platform/core/bindingepoch.h"

#include <QString>

#include <cmath>
#include <complex>
#include <vector>

class CVariables;

// A compiled formula of numbers, as a flat list of steps run on a plain array: no value stack and
// no test per step beyond the result being an ordinary number. Operations on constants alone are
// done once when the list is built, with the same arithmetic as at run time. A formula with the
// imaginary unit or a complex constant runs on complex values, each operation as the value stack
// does it; an operation whose operands are real by construction takes the real one directly, one
// with an operand that is not real the complex one, and a complex sum, difference, product or
// quotient, which carries a value beyond the range on to the result, is tested once at the end
// (a variable plus a complex constant is one step, and no push as a right operand). The
// names are bound to where their values live once, and again only when the binding epoch has
// moved on (a variable table or the matrix store changed); a function takes its quicker form for
// radians while angles are in radians. Whatever it cannot do (a failure, a matrix, a function of
// a complex value) it gives up, and the caller runs the full evaluation, which reports it.
class RealProgram {
public:
    // Takes the postfix list; a list with any other item leaves the program empty.
    void build(const std::vector<CFormItem>& postfix);
    void clear();

    // Whether the formula holds complex constants and runs on complex values.
    bool isComplex() const { return complex; }

    // A variable with a constant added, subtracted or multiplied, or divided by a power of two
    // (x+1, x-2, 3*x, x/4), bound and with nothing changed since: its value, as one product and
    // sum that are exact but for the one operation's rounding, fused or not. False leaves it to
    // run().
    bool runQuick(double& result) const
    {
        if (quickEpoch != bindingepoch::current())
            return false;
        const double r = *quickOperand * quickFactor + quickAddend;
        if (!std::isfinite(r))
            return false;
        result = r;
        return true;
    }

    // The value of a formula of real values; false when the full evaluation must run instead.
    bool run(const EvalState& state, const CVariables& vars, double& result);
    // The value of a formula on complex values; false as above.
    bool run(const EvalState& state, const CVariables& vars, std::complex<double>& result);

private:
    enum class Kind : quint8 {
        Number, Variable, Function,
        // two real operands on the stack
        Add, Subtract, Multiply, Divide, Power,
        // a real operand on the stack, the right one a constant of the step
        AddConstant, SubtractConstant, MultiplyConstant, DivideConstant, PowerConstant,
        // a variable pushed and the constant applied to it at once
        VariableAddConstant, VariableSubtractConstant, VariableMultiplyConstant,
        VariableDivideConstant, VariablePowerConstant,
        // the last step of a real program
        End,
        // complex formulas: the kinds above where both operands are real for certain (on
        // complex values); two operands that may both be real, the right one on the stack or a
        // constant of the step
        ComplexAdd, ComplexSubtract, ComplexMultiply, ComplexDivide, ComplexPower,
        ComplexAddConstant, ComplexSubtractConstant, ComplexMultiplyConstant,
        ComplexDivideConstant, ComplexPowerConstant,
        // the same with one operand not real for certain: the complex operation alone
        NonRealAdd, NonRealSubtract, NonRealMultiply, NonRealDivide, NonRealPower,
        NonRealAddConstant, NonRealSubtractConstant, NonRealMultiplyConstant,
        NonRealDivideConstant, NonRealPowerConstant,
        // a variable pushed and a constant that is not real applied to it at once (a
        // difference x - c is made the sum x + (-c): a variable shifted by a constant)
        VariableComplexAddConstant, VariableComplexSubtractConstant,
        VariableComplexMultiplyConstant, VariableComplexDivideConstant,
        VariableComplexPowerConstant,
        // the top entry and a variable shifted by a constant that is not real, not pushed
        AddShifted, SubtractShifted, MultiplyShifted, DivideShifted, PowerShifted
    };

    struct Step {
        Kind kind = Kind::Number;
        int index = -1; // functions: the code
        const double* operand = nullptr; // variables: where the bound value lives
        double value = 0.0;
        double imaginary = 0.0; // numbers of a complex formula
        RealFunctionApply function = nullptr; // the one of the bound angle mode
        RealFunctionApply general = nullptr;
        RealFunctionApply radians = nullptr;
    };
    struct Binding {
        size_t step;
        QString name;
        bool scoped; // a running variable or local, never a named matrix
    };

    // a op b on the value stack's terms; false where it fails or leaves the range.
    static bool complexOperation(OpCode op, std::complex<double> a, std::complex<double> b,
                                 std::complex<double>& result);
    // Whether the names must be bound again before a run.
    bool unbound(const EvalState& state) const;
    // Sets the quick form of a program of this one step; false where it has none.
    bool takeQuickForm(const Step& step);
    [[gnu::cold]] bool bind(const EvalState& state, const CVariables& vars);
    bool runSteps(const EvalState& state, double& result);
    bool runComplexSteps(const EvalState& state, std::complex<double>& result);

    // The quick form: the epoch it was bound in (0 for none), the value it reads, the factor
    // and the addend.
    quint64 quickEpoch = 0;
    const double* quickOperand = nullptr;
    double quickFactor = 1.0;
    double quickAddend = 0.0;

    std::vector<Step> steps;
    std::vector<Binding> bindings;
    std::vector<double> values; // the stack, the real parts of a complex formula's
    std::vector<double> imaginaryValues; // the imaginary parts of a complex formula's stack
    bool complex = false;
    bool quick = false; // the one step of a variable and a constant, in the quick form
    bool angled = false; // a function with a form for radians
    quint64 boundEpoch = 0;
    double boundAngle = 0.0; // the angle factor the functions were chosen for
    bool bound = false;
};
