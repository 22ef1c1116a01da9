/*
 * Moves the arguments of one built-in call from the evaluator's stack into a record and hands the
 * branches checked numbers, matrices and texts. Values come off last argument first, and those
 * popped through the call are kept, so a failure can still show them. Refusals leave as exceptions
 * carrying a number and a description. The stack size noted at construction later tells whether
 * the remaining arguments can still be collected.
 */
#include "functions/functioncall.h"

#include "functions/statushint.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/textargs.h"
#include "matrixstore/singlevalue.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <cmath>

FunctionCall::FunctionCall(CDoubleStack& stack, CVariables& variables, const QString& funct,
                           StatusHint* hint)
    : stack_(stack), entryCount_(stack.Count()), variables_(variables), name_(funct), hint_(hint)
{
}

double FunctionCall::realNumber(const StackValue& v) const
{
    // The matrix test comes first, so only a matrix that number() could not reduce to one value is
    // refused as a matrix; a 1 x 1 matrix with an imaginary value falls through to the complex
    // refusal.
    const StackValue n = number(v);
    if (n.isMatrix) refuseMatrix();
    if (isComplex(n)) refuseComplex();
    return n.item;
}

StackValue FunctionCall::number(const StackValue& v) const
{
    if (!v.isMatrix) return v;
    const auto n = matrixvalue::numberOf(state().matrices, v.item, true, v.complexPart);
    return n ? StackValue{n->re, false, n->im} : v;
}

std::optional<double> FunctionCall::textNumber(const QString& typed) const
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (const std::optional<double> number = callargs::numberOf(text)) return number;
    EvalState& s = state();
    // The trial evaluation may write its own message here, so the caller's text is put back before
    // either outcome is returned.
    const QString kept = s.evalErrorText;
    double im = 0.0;
    const double value = modParser::evalToNumber(s, modParser::normalizeFormula(text, true),
                                                 variables_, im);
    const bool failed = !s.evalErrorText.isEmpty() || im != 0.0;
    s.evalErrorText = kept;
    if (failed) return std::nullopt;
    return value;
}

void FunctionCall::takeRest(int count)
{
    // Only when the stack holds exactly the values not yet taken below the taken ones.
    if (count_ >= count || stack_.Count() != entryCount_ - count_) return;
    // With 5 values at entry, a count of 3 and one already taken, the stack must hold 4; first is
    // 2, and two more pops complete the record.
    const int first = entryCount_ - count;
    if (first < 0) return;
    while (count_ < count)
        record(stack_.Pop());
}

StackValue& FunctionCall::record(const StackValue& v)
{
    if (count_ < kRecordSize && spill_.empty()) {
        record_[size_t(count_)] = v;
        return record_[size_t(count_++)];
    }
    // The tenth value copies the nine in the array to the vector, and from then on values() reads
    // the vector alone. The returned reference holds only until the next record, since growth may
    // move the elements.
    if (spill_.empty()) spill_.assign(record_.begin(), record_.end());
    ++count_;
    return spill_.emplace_back(v);
}

StackValue FunctionCall::pop()
{
    // v refers into the record, so a temporary made for a negated matrix replaces the negative id
    // there too, and last() sees it.
    StackValue& v = record(stack_.Pop());
    if (v.isMatrix && std::signbit(v.item)) // -0 is the negated first slot
        v = resolveNegated(v);
    return v;
}

// -M arrives as minus the id of M; the branches get a temporary holding -M instead.
StackValue FunctionCall::resolveNegated(StackValue v)
{
    MatrixStore& store = state().matrices;
    MatrixField negated = store.getMatrix(rt::clng(-v.item));
    negated.imagIndex = 0;
    for (FieldColumn& column : negated.columns)
        for (double& value : column.values)
            value = -value;
    const int id = store.storeMatrix(store.createNewTempMatrix(), negated, false, QString());
    return StackValue{double(id), true, 0.0};
}

QString FunctionCall::text(double index) const
{
    const qint32 k = rt::clng(index);
    const QStringList& texts = stack_.parsstr();
    if (k < 0 || k >= texts.size())
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    return texts[k];
}

void FunctionCall::push(double real, double imag)
{
    // Both parts are checked before Push runs, so a refused value leaves the stack as it was.
    stack_.Push(checked::finite(real), false, checked::finite(imag));
}

void FunctionCall::pushMatrix(int id, int imagId)
{
    stack_.Push(double(id), true, double(imagId));
}

bool FunctionCall::isComplex(const StackValue& v)
{
    return v.isMatrix ? v.complexPart > 0 : v.complexPart != 0.0;
}

QString FunctionCall::caption() const
{
    return ComBas::resText(1363) + QStringLiteral(" \\cf2\\b ") + name_ +
           QStringLiteral("\\cf0\\b0 ");
}

void FunctionCall::refuseComplex() const
{
    raise(FailureNumber::NoComplex, ComBas::resText(3973, caption()));
}

void FunctionCall::refuseMatrix() const
{
    raise(FailureNumber::NoMatrices, ComBas::resText(3974, caption()));
}

void FunctionCall::refuseNumber() const
{
    raise(FailureNumber::OnlyMatrices, ComBas::resText(3975, caption()));
}

void FunctionCall::raise(int number, const QString& description)
{
    throw FunctionFailure(number, description);
}

void FunctionCall::pollEscape() const
{
    if (keystate::escapePoller().escapePressed()) throw EvaluationCanceled();
}

void FunctionCall::showHint(const QString& text) const
{
    if (hint_) hint_->setHint(text);
}
