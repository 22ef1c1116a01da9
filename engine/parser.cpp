#include "engine/parser.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/evalstate.h"

#include "platform/core/bindingepoch.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/stopped.h"
#include "services/texts.h"

#include <QVarLengthArray>

#include <exception>
#include <new>
#include <optional>

namespace {

constexpr int kCommentOnlyText = 3538; // fixP without a fixed point in a calculation
constexpr int kCanceledText = 3956;    // "Berechnung unterbrochen"

// A request the system refused is no fault of the formula.
QString outOfMemoryText() {
    return engineText(
        checked::ArithmeticError(checked::ArithmeticError::Kind::OutOfMemory).textId());
}

} // namespace

CParser::CParser(EvalState& s) : state(s), pendingError(s.evalErrorText), vars(&ownVars) {}

CParser::~CParser() = default;

void CParser::setVariables(CVariables& shared)
{
    if (vars == &shared)
        return;
    vars = &shared;
    bindingepoch::advance(); // the program reads another table
}

int CParser::ParseInfix(const QString& Formula, const QString& sVariables, int iForm,
                        int iFormType, const QString& pVVars, bool subParsing)
{
    try {
        return FormulaCompiler(*this, state)
            .parseInfix(Formula, sVariables, iForm, iFormType, pVVars, subParsing);
    } catch (const stoppable::Stopped&) { // Escape while a long text was read
        state.evalErrorText = ComBas::resText(kCanceledText);
    } catch (const checked::ArithmeticError& e) {
        state.evalErrorText = ComBas::resText(e);
    } catch (const std::bad_alloc&) {
        state.evalErrorText = outOfMemoryText();
    } catch (const std::exception&) {
        state.evalErrorText = engineText(3934);
    }
    postfixItems.clear();
    choices.clear();
    realProgram.clear();
    return 0;
}

void CParser::Reset()
{
    postfixItems.clear();
    choices.clear();
    realProgram.clear();
    compiled = false;
    lastErrorCode = 0;
}

double CParser::executeFully(double& complexPart)
{
    lastErrorCode = 0;
    resultIsMatrix = false;
    double result = 0.0;
    try {
        result = evalPostfix(complexPart);
    } catch (const stoppable::Stopped&) {
        state.evalErrorText = ComBas::resText(kCanceledText);
        result = 0.0;
    } catch (const checked::ArithmeticError& e) {
        state.evalErrorText = ComBas::resText(e);
        result = 0.0;
    } catch (const std::bad_alloc&) {
        state.evalErrorText = outOfMemoryText();
        result = 0.0;
    } catch (const std::exception&) {
        state.evalErrorText = engineText(3934);
        result = 0.0;
    }
    if (!state.evalErrorText.isEmpty()) {
        lastErrorCode = 4;
        return 0.0;
    }
    return result;
}

// Pushes a name read at evaluation time: a named matrix first, else the variable table. What
// was looked up is kept per item until the store or the table changes.
void CParser::pushName(CDoubleStack& valueStack, const CFormItem& item)
{
    const quint64 storeGeneration = state.matrices.generation();
    if (item.matrixGeneration != storeGeneration) {
        item.matrixGeneration = storeGeneration;
        item.matrixId = -1;
        if (!item.scoped && state.matrices.isDataName(item.Op)) {
            item.matrixId = state.matrices.findMatrix(item.Op).value_or(0);
            item.matrixImagId = state.matrices.findMatrix(item.Op, true).value_or(0);
        }
    }
    if (item.matrixId >= 0) {
        valueStack.Push(item.matrixId, true, item.matrixImagId);
        return;
    }
    if (item.slotRevision != vars->revision()) {
        item.slot = vars->slotOf(item.Op);
        item.slotRevision = vars->revision();
    }
    if (item.slot < 0) {
        valueStack.Push(vars->Value(item.Op, state.evalErrorText), false, 0.0);
        return;
    }
    valueStack.Push(vars->valueAt(item.slot), false, 0.0);
}

double CParser::evalPostfix(double& complexPart)
{
    // A top-level walk is an evaluation: it drops a press made before it, and a press any of
    // its loops sees ends all of them.
    std::optional<keystate::EvaluationScope> evaluation;
    if (!isSubParsing) {
        evaluation.emplace();
        if (!running)
            state.commentOnly = false; // set by any fixP of this walk that finds no point
    }
    if (!compiled) {
        state.evalErrorText = engineText(3934);
        return 0.0;
    }
    // A nested run on the same parser gets a stack of its own.
    std::unique_ptr<CDoubleStack> nestedStack;
    CDoubleStack* valueStack = nullptr;
    if (running) {
        nestedStack = std::make_unique<CDoubleStack>(state, stackDepth);
        valueStack = nestedStack.get();
    } else {
        if (!stack)
            stack = std::make_unique<CDoubleStack>(state, stackDepth);
        valueStack = stack.get();
        valueStack->clear();
    }
    struct RunningFlag {
        bool& flag;
        bool previous;
        explicit RunningFlag(bool& f) : flag(f), previous(f) { flag = true; }
        ~RunningFlag() { flag = previous; }
    } runningFlag(running);

    valueStack->setParsstr(state.textArgs);
    if (!state.evalErrorText.isEmpty())
        state.evalErrorText.clear();

    // Where the stack stood as each branch of an "if" began, and what failed in a branch: a
    // failure of the branch the "if" does not take is no failure of the formula.
    QVarLengthArray<int, 8> branchStacks(qsizetype(2 * choices.size()));
    std::vector<EvalState::HeldError> failed;
    // Only the slow paths can fail, so only they are followed by the error test.
    const size_t count = postfixItems.size();
    size_t messageItem = count; // the function that made the result a message

    // What each branch left in the notes of the evaluation (an overflow, 0/0, a complex value,
    // a fixP's comment and whether it is all there is), so that only the branch picked leaves
    // them: before the first branch, and after it.
    struct Notes {
        bool overflow = false, zeroByZero = false, complex = false, commentOnly = false;
        QString comment;
        int resultType = 0;
        size_t messageItem = 0;
    };
    const auto notes = [this, &messageItem] {
        return Notes{state.overflowReached, state.zeroByZero, state.complexResultFlag,
                     state.commentOnly,     state.resultComment, state.resultType,
                     messageItem};
    };
    const auto setNotes = [this, &messageItem](const Notes& n) {
        state.overflowReached = n.overflow;
        state.zeroByZero = n.zeroByZero;
        state.complexResultFlag = n.complex;
        state.commentOnly = n.commentOnly;
        state.resultComment = n.comment;
        state.resultType = n.resultType;
        messageItem = n.messageItem;
    };
    QVarLengthArray<Notes, 8> branchNotes(qsizetype(2 * choices.size()));
    for (size_t k = 0;;) {
        try {
            for (; k < count; ++k) {
                const CFormItem& item = postfixItems[k];
                if (item.branch >= 0) [[unlikely]] {
                    branchStacks[item.branch] = valueStack->Count();
                    branchNotes[item.branch] = notes();
                    // The second branch starts from the notes before the first.
                    if (item.branch % 2 == 1)
                        setNotes(branchNotes[item.branch - 1]);
                    // A branch that a plain number's condition does not pick is not evaluated:
                    // it neither draws, nor waits, nor leaves a note.
                    const bool second = item.branch % 2 == 1;
                    if (const StackValue* condition = valueStack->below(second ? 1 : 0);
                        condition && !condition->isMatrix && condition->complexPart == 0.0 &&
                        (condition->item != 0.0) == second) {
                        valueStack->Push(0.0, false, 0.0);
                        k = choices[size_t(item.branch / 2)].end[item.branch % 2] - 1;
                        if (!isSubParsing) {
                            state.untakenBranches.push_back(item.branch);
                            state.branchChoices = int(choices.size());
                        }
                        continue;
                    }
                }
                switch (item.ItemType) {
                case ItemKind::Number:
                    if (item.fuseNext && valueStack->applyConstantFast(
                                             postfixItems[k + 1].opCode, item.RealValue)) {
                        ++k;
                        continue;
                    }
                    valueStack->Push(item.RealValue, false, item.ComplexValue);
                    continue;
                case ItemKind::ImaginaryUnit:
                    valueStack->Push(0.0, false, 1.0);
                    continue;
                case ItemKind::Operator:
                    if (valueStack->executeRealFast(item.opCode))
                        continue;
                    valueStack->Execute(item.opCode);
                    break;
                case ItemKind::Name:
                    if (item.matrixGeneration == state.matrices.generation() &&
                        item.matrixId < 0 && item.slotRevision == vars->revision() &&
                        item.slot >= 0) {
                        valueStack->Push(vars->valueAt(item.slot), false, 0.0);
                        continue;
                    }
                    pushName(*valueStack, item);
                    break;
                case ItemKind::Function:
                    if (item.realFunction &&
                        valueStack->applyRealFunction(item.realFunctionRadians &&
                                                              state.angleFactor == 1.0
                                                          ? item.realFunctionRadians
                                                          : item.realFunction,
                                                      item.realCode))
                        continue;
                    // An "if": the branch it picks leaves its notes and its failure, where it
                    // failed (a matrix condition picks both, a complex one is refused).
                    if (item.choice >= 0) {
                        const size_t first = 2 * size_t(item.choice);
                        const StackValue* condition = valueStack->below(2);
                        const bool both =
                            !condition || condition->isMatrix || condition->complexPart != 0.0;
                        const size_t picked =
                            both || condition->item != 0.0 ? first : first + 1;
                        const Notes second = notes();
                        const Notes firstNotes = branchNotes[qsizetype(first + 1)];
                        if (both) {
                            // Both values stand: the notes of both, the message of either.
                            const bool firstMessage =
                                firstNotes.resultType == ResultType::Message &&
                                second.resultType != ResultType::Message;
                            const Notes& message = firstMessage ? firstNotes : second;
                            setNotes({firstNotes.overflow || second.overflow,
                                      firstNotes.zeroByZero || second.zeroByZero,
                                      firstNotes.complex || second.complex,
                                      firstNotes.commentOnly || second.commentOnly,
                                      message.comment.isEmpty() ? firstNotes.comment
                                                                : message.comment,
                                      message.resultType, message.messageItem});
                        } else
                            setNotes(picked == first ? firstNotes : second);
                        if (!failed.empty()) {
                            size_t counts = picked;
                            if (both && failed[first].text.isEmpty())
                                counts = first + 1;
                            if (!failed[counts].text.isEmpty()) {
                                state.restoreError(std::move(failed[counts]));
                                if (setBranchAside(k, *valueStack, branchStacks.data(), failed))
                                    continue;
                                return 0.0;
                            }
                        }
                    }
                    {
                        const bool wasMessage = state.resultType == ResultType::Message;
                        valueStack->ExecFunct(item.Op, *vars, item.functionId);
                        // A call whose term left the message type but not the message counts
                        // as a value.
                        if (!wasMessage && state.resultType == ResultType::Message &&
                            !state.resultComment.isEmpty())
                            messageItem = k;
                        break;
                    }
                default:
                    break;
                }
                if (!state.evalErrorText.isEmpty()) {
                    // Operators note their fault themselves, with the operand.
                    if (item.ItemType == ItemKind::Function)
                        state.noteFault(EvalFault::Kind::Function, item.Op);
                    else if (item.ItemType == ItemKind::Name)
                        state.noteFault(EvalFault::Kind::Name, item.Op);
                    if (setBranchAside(k, *valueStack, branchStacks.data(), failed))
                        continue;
                    return 0.0;
                }
            }
            break;
        } catch (const checked::ArithmeticError& e) {
            state.evalErrorText = ComBas::resText(e);
            if (!setBranchAside(k, *valueStack, branchStacks.data(), failed))
                throw;
            ++k;
        }
    }

    bool isMatrix = false;
    double imag = complexPart;
    double result = valueStack->Pop(isMatrix, imag);
    if (!state.evalErrorText.isEmpty())
        return 0.0;
    // A fixP without a fixed point has only its comment: a call or an operation after it
    // (whatever result type it leaves, a matrix function's too) has nothing to calculate with,
    // nor has a loop whose term holds it (its comment went with the term).
    if (!isSubParsing && state.commentOnly && messageItem + 1 != count) {
        state.evalErrorText = engineText(kCommentOnlyText);
        return 0.0;
    }
    if (imag != 0.0 && !isMatrix) // a matrix holds the id of its imaginary part there
        state.complexResultFlag = true;
    resultIsMatrix = isMatrix;
    if (isMatrix)
        keepMatrixResult(result, imag);
    else if (!isSubParsing && state.resultType == 12)
        state.resultType = 0; // a matrix function inside, a number at the end: "max(transpose(V))"
    else if (!isSubParsing && state.resultType == ResultType::Truth && !endsInTruthValue())
        state.resultType = 0; // a comparison inside, a number at the end: "if(2>3;1;-1)"
    else if (!isSubParsing && state.resultType == ResultType::Polar && !endsInPolarForm())
        state.resultType = 0; // euler inside, another value at the end: "im(euler(3-4i))"
    else if (!isSubParsing && state.resultType == ResultType::Message &&
             messageItem + 1 != count) {
        // fixP inside, an operation or another function at the end: "fixP(cos(x);x;1)+100"
        // and "sqr(fixP(...))" calculate with the fixed point, its comment goes below; without
        // one there is only the comment (above). Only the outermost call keeps the message type.
        state.resultType = 0;
    }
    if (!isSubParsing)
        state.matrices.endTopLevelEvaluation();
    complexPart = imag;
    return result;
}

bool CParser::setBranchAside(size_t& k, CDoubleStack& valueStack, const int* branchStacks,
                             std::vector<EvalState::HeldError>& failed)
{
    if (choices.empty() || state.evalErrorText == ComBas::resText(kCanceledText))
        return false;
    // The innermost branch that holds item k.
    size_t branch = 0, size = 0;
    for (size_t c = 0; c < choices.size(); ++c) {
        for (size_t side = 0; side < 2; ++side) {
            const size_t begin = choices[c].begin[side], end = choices[c].end[side];
            if (begin <= k && k < end && (size == 0 || end - begin < size)) {
                branch = 2 * c + side;
                size = end - begin;
            }
        }
    }
    if (size == 0)
        return false;
    if (failed.empty())
        failed.resize(2 * choices.size());
    failed[branch] = state.takeError();
    valueStack.truncate(branchStacks[branch]);
    valueStack.Push(0.0, false, 0.0);
    k = choices[branch / 2].end[branch % 2] - 1;
    return true;
}

// Whether the outermost operation of the formula (its last postfix item) gives a truth value:
// a comparison, or no operation at all (a variable that holds a truth value).
bool CParser::endsInTruthValue() const
{
    if (postfixItems.empty())
        return false;
    const CFormItem& last = postfixItems.back();
    if (last.ItemType == ItemKind::Function)
        return false;
    if (last.ItemType != ItemKind::Operator)
        return true;
    switch (last.opCode) {
    case OpCode::Greater: case OpCode::Less: case OpCode::GreaterEqual: case OpCode::LessEqual:
    case OpCode::Equal:
        return true;
    default:
        return false;
    }
}

// Whether the outermost operation of the formula is euler, whose value alone is shown in polar
// form.
bool CParser::endsInPolarForm() const
{
    return endsInFunction() &&
           postfixItems.back().Op.compare(QLatin1String("euler"), Qt::CaseInsensitive) == 0;
}

// Whether the outermost operation of the formula is a function call.
bool CParser::endsInFunction() const
{
    return !postfixItems.empty() && postfixItems.back().ItemType == ItemKind::Function;
}

// A matrix result: kept as a named matrix at top level, passed on by its id when nested.
void CParser::keepMatrixResult(double& result, double& imag)
{
    state.resultType = 12;
    if (isSubParsing) {
        state.resultCaption = QString::number(matrixIdOf(result));
        return;
    }
    QString target = state.assignTarget.trimmed();
    if (target.isEmpty())
        target = QStringLiteral("ans");
    state.assignTarget.clear();
    state.matrices.keepResult(target, matrixIdOf(result), matrixIdOf(imag));
    state.resultCaption = target;
    // The value of a kept matrix is 0; its imaginary part lives in the store.
    result = 0.0;
    imag = 0.0;
}
