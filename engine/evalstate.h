#pragma once

#include "engine/diagramhost.h"
#include "engine/enginetables.h"
#include "engine/formitem.h"
#include "engine/userconsts.h"
#include "engine/uservars.h"
#include "math/unitconversion.h"
#include "matrixstore/dataexchange.h"
#include "matrixstore/matrixstore.h"
#include "services/progress.h"

#include <QString>
#include <QStringList>
#include <QStringList>

#include <array>
#include <set>
#include <vector>
#include <memory>

class CDoubleStack;
class CVariables;
struct EvalState;

// The shortcut of a function of one real number (formitem.h) with the code it passes, and a
// quicker form of it that holds while angles are in radians (none: apply holds in both modes).
struct RealFunction {
    RealFunctionApply apply = nullptr;
    int code = 0;
    RealFunctionApply radians = nullptr;
};

// Evaluates built-in function names on the value stack. The real dispatcher comes with the
// function library; tests install a fake.
class FunctionDispatcher {
public:
    virtual ~FunctionDispatcher() = default;

    // Compile-time handle of an upper-cased function name, handed back to ExecFunct so that
    // evaluation compares no strings. -1: no handle (ExecFunct then works from the name).
    virtual int functionId(const QString& upperName) const { return -1; }
    // The shortcut for a real argument of the function with this handle; none by default.
    virtual RealFunction realFunction(int functionId) const { return {}; }
    // The most arguments a call of the function may have; -1 for any number.
    virtual int argumentLimit(int functionId) const { return -1; }

    // Pops the function's arguments (last argument first), computes and pushes one result.
    // Failures set state.evalErrorText. Returns the real part (or matrix id) now on top.
    virtual double ExecFunct(CDoubleStack& stack, int functionId, const QString& funct,
                             CVariables& mVars) = 0;
};

// Operators on matrix operands (codes 1 "+", -1 "-", 2 "*", 3 "/", 4 "^"). Left value, flag and
// imaginary part are in/out; the result is a temporary matrix id, or a number for a 1x1 product.
class MatrixArithmetic {
public:
    virtual ~MatrixArithmetic() = default;
    virtual void matrixArithmetic(EvalState& state, double& left, bool& leftIsMatrix,
                                  double right, bool rightIsMatrix, double operation,
                                  double& leftImag, double rightImag) = 0;
};

// The unit table of the conversion functions; (re)built by initParser and at start-up, in the
// language of that moment.
class UnitTable {
public:
    virtual ~UnitTable() = default;
    virtual void buildUnitTable() = 0;
    virtual const modMathConversion::UnitCategories& categories() const = 0;
};

// The message dialog, as the entry points show a failed evaluation (buttons as codes such as
// "OO", the style byte of the dialog).
class MessageDisplay {
public:
    virtual ~MessageDisplay() = default;
    virtual void showMessage(const QString& body, const QString& buttons, const QString& title,
                             const QString& defaultButton, int style) = 0;
};

// What the engine found where an evaluation failed: the kind of the faulty piece and its text
// as the user writes it, so that the caller can look for it in the formula it was given.
struct EvalFault {
    enum class Kind {
        MissingBracket,  // token: the bracket that is missing, "(" ")" "[" or "]"
        SignedExponent,  // "^" followed by a sign without brackets
        MissingOperand,  // token: the operator that found too few operands
        Operator,        // token: the operator that failed; operand: its right operand
        Name,            // token: the name that could not be resolved
        Function,        // token: the function (or named matrix) whose call failed
    };
    Kind kind = Kind::Name;
    QString token;
    QString operand;

    bool operator==(const EvalFault&) const = default;
};

// The program-wide state of an evaluation. One object for the program; a test makes its own.
// Nested parsers (sums, plots, user variables holding formulas) share it with the top level.
struct EvalState {
    EvalState();
    ~EvalState();
    EvalState(const EvalState&) = delete;
    EvalState& operator=(const EvalState&) = delete;

    // Outcome of the evaluation.
    QString evalErrorText;          // rich-text fragment; empty means success
    // Notes where the fault of the current evalErrorText lies; the faults noted for an earlier
    // text are dropped.
    void noteFault(EvalFault::Kind kind, const QString& token, const QString& operand = {});
    // The faults noted for the current evalErrorText, the innermost first (a failed term of a
    // sum, then the sum); none when the text has changed since or is empty.
    const std::vector<EvalFault>& currentFaults() const;
    // Empties evalErrorText and forgets the faults noted.
    void clearError();
    // The error text with its faults, taken out (both are empty afterwards), and put back.
    struct HeldError {
        QString text;
        std::vector<EvalFault> faults;
    };
    HeldError takeError();
    void restoreError(HeldError held);
    int resultType = 0;             // display type of the last result (see ResultType)
    QString resultComment;          // shown as the result line for types 10 and 20
    // With type 20: the comment is all there is, no value stands behind it (fixP without a
    // fixed point), so the value may be neither stored nor calculated with.
    bool commentOnly = false;
    // Evaluations of the terms of loops, derivatives and integrals so far: an integration
    // measures by it the work its samples do inside (a fixP's iterations, a sum's passes).
    quint64 termEvaluations = 0;
    // Assignments refused for their reserved name: the name and the statement, as typed. A later
    // use of the name as a value gets a note.
    std::vector<std::pair<QString, QString>> refusedAssignments;
    QString resultCaption;          // caption of the line being evaluated
    bool complexResultFlag = false; // a final result had an imaginary part
    // A value of this evaluation saturated at the overflow value; the result shows a note.
    bool overflowReached = false;
    // A 0/0 of this evaluation gave 0; the result shows a note.
    bool zeroByZero = false;
    // A vector was raised to a power, which is built on its scalar product; the result shows a
    // note.
    bool vectorPowered = false;
    int vectorExponent = 0; // the exponent of that power
    // The dates with slashes the line's arguments were read from, as typed.
    QStringList slashDatesRead;
    // The notes on rows of matrix(...) longer than the first, whose last cells were left out.
    QStringList matrixCellsLeftOut;
    QString assignTarget;           // name left of ":="; a top-level matrix result is kept under it

    // Text arguments of built-in functions, referred to by index in compiled formulas.
    QStringList textArgs;
    int textArgCount = -1; // upper index in use; -1 after a top-level compile starts
    // The text indexes of the line styles of plot calls that left their line colour out: such a
    // curve takes the next colour when its window already holds curves.
    std::set<int> defaultColourStyles;

    double angleFactor = 1.0; // 1 for radians, 3.14159265358979 / 180 for degrees
    qint32 evalCount = 0;     // calls of modParser::evalFormula since start
    // The real part of the last result of modParser::evalFormula as computed; its text holds
    // 15 digits, which a display pattern must not round again.
    double resultValue = 0.0;

    cUserVars userVars;
    UserConstants userConsts;
    MatrixStore matrices; // userFields, tempFields, tempFieldCounter, dataNameList
    // Set while the cells of imported data are evaluated: only numbers, operators, constants,
    // variables and pure functions; the function library refuses every other built-in.
    bool restrictedEvaluation = false;
    DataExchangeHost* dataHost = nullptr; // clipboard, file dialogs, editor and spreadsheet view

    // Plot state a top-level compile resets: [0] hold the old curves, [1] clear before the next.
    std::array<bool, 2> holdFlags{false, true};
    // Set by a caller whose next top-level compile continues the plot evaluation of the one
    // before (the statements of one worksheet line share it); that compile clears it.
    bool continuePlotEvaluation = false;
    QString plotFormulaText;
    bool plotSuppressed = false;
    qint32 lastPlotDiag = 0;  // diagram slot that received the last curve
    qint32 lastPlotCurve = 0; // 1-based number of the curve added last
    std::vector<qint32> plotPalette; // colours of data-set curves, taken in turn
    qint32 busyLevel = 0; // nesting depth of running long computations
    // A long computation ends; the last one to end empties the progress display.
    void lowerBusyLevel();

    EngineTables tables; // built by modParser::initParser

    // Collaborators; null ones fall back to the defaults below.
    FunctionDispatcher* dispatcher = nullptr;
    MatrixArithmetic* matrixAlgebra = nullptr;
    ProgressDisplay* progress = nullptr; // a top-level compile clears its kept texts
    UnitTable* units = nullptr;
    MessageDisplay* messages = nullptr;
    DiagramHost* diagrams = nullptr;

    // Never null: the installed collaborator or a default (no functions known, matrix operators
    // fail with a clear text, progress, units, messages and diagrams do nothing).
    FunctionDispatcher& functions();
    MatrixArithmetic& matrixOps();
    ProgressDisplay& progressDisplay();
    UnitTable& unitTable();
    MessageDisplay& messageDisplay();
    DiagramHost& diagramHost();

    // Depth of nested evaluations (user variables holding formulas), bounded so that a
    // variable that refers to itself ends with an error instead of exhausting the stack.
    int nestingDepth = 0;
    static constexpr int maxNestingDepth = 40;

    // The running variables, integration variables and locals of the terms being evaluated,
    // the innermost last: inside its term each hides every matrix, variable and constant of its
    // name (case ignored). Held by NameScope.
    QStringList scopedNames;
    bool isScopedName(const QString& name) const
    {
        return scopedNames.contains(name.trimmed(), Qt::CaseInsensitive);
    }
    // The names that terms read as a constant, user constant or user variable of theirs (not
    // bound by a call), as compiled since the caller last cleared them.
    QStringList namesReadAsValues;
    // The branches of "if" calls that the formula of the statement (not a term of a call in it)
    // did not take: 2 x the index of the choice, + 1 for the second branch; with the number of
    // its choices. Cleared by the caller.
    std::vector<int> untakenBranches;
    int branchChoices = 0;

private:
    std::vector<EvalFault> faults;
    QString faultsErrorText; // the evalErrorText the faults belong to

    struct Defaults;
    std::unique_ptr<Defaults> defaults;
};

// Opens the scope of one or more names for its lifetime.
class NameScope {
public:
    NameScope(EvalState& state, const QStringList& names) : state_(state), count_(names.size())
    {
        for (const QString& name : names)
            state_.scopedNames.append(name.trimmed());
    }
    ~NameScope() { state_.scopedNames.resize(state_.scopedNames.size() - count_); }
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

private:
    EvalState& state_;
    qsizetype count_;
};

// Codes of EvalState::resultType.
namespace ResultType {
inline constexpr int Decimal = 0;
inline constexpr int Binary = 1;
inline constexpr int Octal = 2;
inline constexpr int Hexadecimal = 3;
inline constexpr int Date = 4;
inline constexpr int Roman = 5;
inline constexpr int Time = 6;
inline constexpr int Truth = 7;
inline constexpr int Command = 10;
inline constexpr int MatrixStored = 12;
inline constexpr int Polar = 17;
inline constexpr int Message = 20;
} // namespace ResultType
