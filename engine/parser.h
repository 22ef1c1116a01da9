#pragma once

#include "engine/evalstate.h"
#include "engine/formitem.h"
#include "engine/realprogram.h"
#include "engine/valuestack.h"
#include "engine/variables.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct EvalState;

// Compiles one formula (ParseInfix) and evaluates it as often as asked (Execute).
class CParser {
public:
    explicit CParser(EvalState& state);
    ~CParser();
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // 0 from the start of each Execute; 4 after an evaluation that ended with an error.
    int LastError() const { return lastErrorCode; }

    // The variable table the compiled formula reads. A new parser has its own empty table;
    // setVariables shares the caller's table, which must outlive the parser's use of it.
    CVariables& Variables() { return *vars; }
    void setVariables(CVariables& shared);

    // Compiles Formula. iForm -10 takes local names from sVariables (";"-separated); iForm and
    // iFormType >= 0 run the circular-reference test; pVVars adds plot-variable names ("|"-
    // separated) from index 5 on; subParsing false resets the shared state of an evaluation.
    // Returns 1 when the text held a SUM1/PROD1 form, else 0; errors go to evalErrorText.
    int ParseInfix(const QString& Formula, const QString& sVariables = QString(), int iForm = 0,
                   int iFormType = 0, const QString& pVVars = QString(), bool subParsing = false);

    // Evaluates the compiled list. Returns the real part; the imaginary part goes to
    // complexPart, which keeps its value after a failure (result 0, LastError 4).
    double Execute(double& complexPart)
    {
        if (double result = 0.0; runQuick(result, complexPart))
            return result;
        return realProgram.isComplex() ? executeComplexProgram(complexPart)
                                       : executeProgram(complexPart);
    }
    double Execute()
    {
        double im = 0.0;
        return Execute(im);
    }
    // A nested term's value through its flat program alone, as Execute gives it; false when
    // the full evaluation must run (it makes no matrix and evaluates nothing nested).
    bool runFlat(double& result, double& complexPart)
    {
        return runQuick(result, complexPart) || runProgram(result, complexPart);
    }
    // Whether the last Execute ended with a matrix: its id was the result, the id of its
    // imaginary part complexPart.
    bool ResultIsMatrix() const { return resultIsMatrix; }

    // Drops the compiled list.
    void Reset();

    // The compiled postfix list (without the final empty item), and the text it was built from
    // after all rewriting.
    const std::vector<CFormItem>& postfix() const { return postfixItems; }
    const QString& rewrittenText() const { return workingText; }
    // Whether the last compile took names from sVariables, and which.
    const QStringList& localNames() const { return locals; }

private:
    friend class FormulaCompiler;

    // A variable and a constant alone, bound and with no error pending; false leaves it to
    // runProgram.
    bool runQuick(double& result, double& complexPart)
    {
        if (!pendingError.isEmpty() || !realProgram.runQuick(result))
            return false;
        complexPart = 0.0;
        lastErrorCode = 0;
        resultIsMatrix = false;
        return true;
    }
    // The program, bound when it must be; false leaves it to the full evaluation.
    bool runProgram(double& result, double& complexPart);
    bool tryProgram(double& result, double& complexPart); // the same, inlined where it is run
    // The same for a complex program: out of line, and in line where it is run.
    bool runComplexProgram(double& result, double& complexPart);
    bool tryComplexProgram(double& result, double& complexPart);
    // A complex program where it can, else the full evaluation.
    double executeComplexProgram(double& complexPart);
    // The program where it can, else the full evaluation.
    double executeProgram(double& complexPart);
    double executeFully(double& complexPart);
    double evalPostfix(double& complexPart);
    // After a failure at item k inside a branch of an "if": the branch's place on the stack
    // holds a 0, its failure is kept in failed, and k is its last item; false where k lies in
    // no branch or the failure is a cancel.
    bool setBranchAside(size_t& k, CDoubleStack& stack, const int* branchStacks,
                        std::vector<EvalState::HeldError>& failed);
    void pushName(CDoubleStack& stack, const CFormItem& item);
    void keepMatrixResult(double& result, double& imag);
    bool endsInTruthValue() const;
    bool endsInPolarForm() const;
    bool endsInFunction() const;

    EvalState& state;
    const QString& pendingError; // the state's evalErrorText
    CVariables ownVars;
    CVariables* vars;

    int lastErrorCode = 0;
    bool isSubParsing = false;
    bool compiled = false;
    QStringList locals;
    bool hasLocals = false;
    std::vector<CFormItem> postfixItems;
    std::vector<BranchChoice> choices; // the "if" calls of the list
    int stackDepth = 0; // largest stack the compiled list needs
    QString workingText;
    std::unique_ptr<CDoubleStack> stack; // reused between runs
    RealProgram realProgram;             // the same list for real values, when it can
    bool running = false;
    bool resultIsMatrix = false;
};
