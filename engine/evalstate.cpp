/*
 * Gives an evaluation's shared state its fallback collaborators and its error bookkeeping. Each
 * accessor returns the installed object or a built-in default, so callers need no null check.
 * Faults are tied to the error text they were noted under, and that text decides whether they
 * still count; an error can be taken out with its faults and put back later.
 */
#include "engine/evalstate.h"

#include "engine/enginetext.h"
#include "engine/modparser.h"
#include "engine/valuestack.h"

#include "platform/core/runtime.h"
#include "services/numberformat.h"

namespace {

// No built-in functions: every name is reported as not existing.
class NoFunctions final : public FunctionDispatcher {
public:
    double ExecFunct(CDoubleStack& stack, int, const QString& funct, CVariables&) override
    {
        // The top value is popped only to be quoted in the message; with an empty stack the
        // message quotes 0.
        double value = 0.0;
        if (stack.Count() > 0) {
            bool isMatrix = false;
            double im = 0.0;
            value = stack.Pop(isMatrix, im);
        }
        stack.state().evalErrorText = engineText(3950, {funct, ComBas::messageNumber(value)});
        return 0.0;
    }
};

// Matrix operands are refused until matrix algebra is installed.
class NoMatrixAlgebra final : public MatrixArithmetic {
public:
    void matrixArithmetic(EvalState& state, double&, bool&, double, bool, double operation,
                          double&, double) override
    {
        // Any code other than 1, -1, 2 and 3 is reported as "^". The left operand stays unchanged,
        // so the error text is the only sign of failure.
        const char op = operation == 1 ? '+' : operation == -1 ? '-' : operation == 2 ? '*'
                        : operation == 3 ? '/' : '^';
        state.evalErrorText = engineText(3974, {operatorCaption(QLatin1Char(op))});
    }
};

// One object stands in for three interfaces; categories() returns a reference, so the empty table
// has to be a member that lives as long as the object.
class Silent final : public ProgressDisplay, public UnitTable, public MessageDisplay {
public:
    void showProgress(const QString&, int, bool) override {}
    void buildUnitTable() override {}
    const modMathConversion::UnitCategories& categories() const override
    {
        return noUnits;
    }
    void showMessage(const QString&, const QString&, const QString&, const QString&,
                     int) override
    {
    }

private:
    modMathConversion::UnitCategories noUnits;
};

} // namespace

struct EvalState::Defaults {
    NoFunctions functions;
    NoMatrixAlgebra matrices;
    Silent silent;
    DiagramHost noDiagrams;
};

// Constructor and destructor are defined here because unique_ptr needs the complete Defaults type
// to create and delete it.
EvalState::EvalState() : defaults(std::make_unique<Defaults>()) {}

EvalState::~EvalState() = default;

// The pointer is read on each call, so installing or clearing a dispatcher takes effect at the
// next one. The state does not delete it; whoever installs it must keep it alive.
FunctionDispatcher& EvalState::functions()
{
    return dispatcher ? *dispatcher : defaults->functions;
}

MatrixArithmetic& EvalState::matrixOps()
{
    return matrixAlgebra ? *matrixAlgebra : defaults->matrices;
}

ProgressDisplay& EvalState::progressDisplay()
{
    return progress ? *progress : defaults->silent;
}

UnitTable& EvalState::unitTable()
{
    return units ? *units : defaults->silent;
}

MessageDisplay& EvalState::messageDisplay()
{
    return messages ? *messages : defaults->silent;
}

DiagramHost& EvalState::diagramHost()
{
    return diagrams ? *diagrams : defaults->noDiagrams;
}

void EvalState::noteFault(EvalFault::Kind kind, const QString& token, const QString& operand)
{
    // The error text must be set before the fault is noted, or the note is dropped.
    if (evalErrorText.isEmpty() || token.isEmpty())
        return;
    if (faultsErrorText != evalErrorText) {
        faults.clear();
        faultsErrorText = evalErrorText;
    }
    EvalFault fault{kind, token, operand};
    // Only a repeat of the last fault is skipped: A, A, B, A is kept as A, B, A.
    if (faults.empty() || faults.back() != fault)
        faults.push_back(std::move(fault));
}

const std::vector<EvalFault>& EvalState::currentFaults() const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<EvalFault> none;
    return !evalErrorText.isEmpty() && faultsErrorText == evalErrorText ? faults : none;
}

void EvalState::clearError()
{
    evalErrorText.clear();
    faults.clear();
    faultsErrorText.clear();
}

EvalState::HeldError EvalState::takeError()
{
    HeldError held{std::move(evalErrorText), {}};
    // Faults left from an earlier text are not handed over with this one.
    if (faultsErrorText == held.text)
        held.faults = std::move(faults);
    clearError();
    return held;
}

void EvalState::restoreError(HeldError held)
{
    evalErrorText = std::move(held.text);
    faults = std::move(held.faults);
    // Without this the restored faults would not match the text, and currentFaults would return
    // none.
    faultsErrorText = evalErrorText;
}

void EvalState::lowerBusyLevel()
{
    // From 2 the level drops to 1 and the hint stays; from 1 it reaches 0 and the hint is cleared.
    // A surplus call is held at 0, so the next computation still counts from there.
    if (--busyLevel <= 0) {
        busyLevel = 0;
        progressDisplay().clearHint();
    }
}
