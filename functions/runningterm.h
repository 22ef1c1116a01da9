#pragma once

// The pieces shared by the loops, the fixed point and the derivative: the term compiled for its
// running variable, the busy display and the running values of a range.

#include "functions/runningvariable.h"

#include "functions/functioncall.h"
#include "functions/integrationdisplay.h"

#include "diagram/model/modplot.h"
#include "diagram/model/sampler.h"

#include "engine/compiler.h"
#include "engine/evalstate.h"
#include "engine/enginetext.h"
#include "engine/modparser.h"
#include "engine/namebinding.h"
#include "engine/nesting.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "math/adaptiveintegration.h"
#include "math/arrayhelpers.h"
#include "math/seriesfunctions.h"
#include "matrixstore/singlevalue.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "platform/core/shownwhole.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>
#include <array>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace modMathNumerical::running {

constexpr int kNestedTooDeep = 3941; // "Formeleingabe zu umfangreich!"
// Terms within terms (a loop in a loop's term) nest no deeper: every level evaluates the one
// below many times over.
constexpr int kMaxTermNesting = 8;
constexpr int kCommentOnlyText = 3538; // fixP without a fixed point in a calculation
constexpr int kStepVanishesText = 3336;
constexpr int kStepVanishesFailure = 4048;
// What an overflowing operator or exp leaves: an iterate there has not converged.
constexpr double kOverflowValue = 1e250;
inline const QString kComplexWarning = QStringLiteral(
    "' Warning: Complex numbers came up during calculations, complex parts were neglected!");

// An evaluation of the term failed; its text is in evalErrorText.
struct TermFailed {};

// How many terms of loops, integrals and derivatives are being evaluated around the current
// call: a value computed inside one is a sample of that term, not a result line.
inline thread_local int termEvaluationDepth = 0;
struct TermEvaluation {
    TermEvaluation() { ++termEvaluationDepth; }
    ~TermEvaluation() { --termEvaluationDepth; }
    TermEvaluation(const TermEvaluation&) = delete;
    TermEvaluation& operator=(const TermEvaluation&) = delete;
};

// The refusal of a term whose value is a matrix larger than 1 x 1.
QString matrixTermText(const QString& variable);

// The term compiled once for the running variable, which lives in the caller's table so that
// nested loops see the variables of the enclosing ones.
class Term {
public:
    Term(FunctionCall& call, const QString& text, const QString& variable)
        : state_(call.state()), vars_(call.variables()), binding_(state_, vars_, {variable}),
          parser_(state_), name_(variable)
    {
        parser_.setVariables(vars_);
        state_.evalErrorText.clear();
        // A term that holds its own loop again and again ends in an error.
        if (state_.nestingDepth >= kMaxTermNesting || NestingGuard::full(state_)) {
            state_.evalErrorText = engineText(kNestedTooDeep);
            return;
        }
        // A SUM1 or PROD1 form writes its bounds into the text when it is compiled: a bound
        // that reads the running variable needs the term compiled again for every value.
        sumForm_ = parser_.ParseInfix(text, name_, -10, 0, QString(), true) == 1;
        if (sumForm_) text_ = text;
        compiled_ = state_.evalErrorText.isEmpty();
    }

    // The part of source's program that computes one value, its items first .. last, with the
    // parts fixed (inside it) replaced by their constants: a program of its own for the same
    // variable, asked of the compiled term, never written as text again.
    Term(FunctionCall& call, const Term& source, size_t first, size_t last,
         const std::vector<FixedPart>& fixed = {})
        : state_(call.state()), vars_(call.variables()), binding_(state_, vars_, {source.name_}),
          parser_(state_), name_(source.name_)
    {
        parser_.setVariables(vars_);
        if (!source.compiled_ || source.sumForm_) return;
        FormulaCompiler::copyPart(parser_, source.parser_, first, last, fixed);
        compiled_ = !parser_.postfix().empty();
    }

    bool compiled() const { return compiled_; }
    // The compiled program, and whether it is compiled anew for every value (a bound of a SUM1
    // or PROD1 form reads the variable): then its items say nothing of later passes.
    const std::vector<CFormItem>& program() const { return parser_.postfix(); }
    bool recompiled() const { return sumForm_; }
    const QString& variable() const { return name_; }

    // Whether the compiled term reads its running variable.
    bool readsVariable() const
    {
        const std::vector<CFormItem>& items = parser_.postfix();
        return std::any_of(items.begin(), items.end(), [this](const CFormItem& item) {
            return item.ItemType == ItemKind::Name &&
                   item.Op.compare(name_, Qt::CaseInsensitive) == 0;
        });
    }

    void set(double x)
    {
        if (slotRevision_ != vars_.revision() || slot_ < 0) {
            slot_ = vars_.slotOf(name_);
            slotRevision_ = vars_.revision();
        }
        if (slot_ < 0) {
            vars_.Add(name_, x);
            return;
        }
        vars_.setValueAt(slot_, x);
    }

    // The value at x; a failing evaluation throws TermFailed with its text kept. A 1 x 1 matrix
    // is its value; a larger one fails as a matrix term. The loops run over terms of numbers,
    // so the matrices a pass makes are dropped when it ends: memory stays flat however many
    // passes run.
    double at(double x, double& im)
    {
        set(x);
        ++state_.termEvaluations;
        im = 0.0;
        if (sumForm_) {
            parser_.ParseInfix(text_, name_, -10, 0, QString(), true);
            if (!state_.evalErrorText.isEmpty()) fail();
        }
        double flat = 0.0;
        if (parser_.runFlat(flat, im)) return flat; // no matrix made, nothing nested
        // A comment that a call in the term leaves speaks of one value of the term, not of the
        // result of the call around it; so does the message type it gives the result.
        struct CommentKept {
            QString& comment;
            int& type;
            const QString before = comment;
            const int typeBefore = type;
            ~CommentKept()
            {
                comment = before;
                if (type == ResultType::Message)
                    type = typeBefore;
            }
        } kept{state_.resultComment, state_.resultType};
        MatrixStore& store = state_.matrices;
        const int mark = store.tempFieldCounter();
        double re = 0.0;
        // A fixP of this value that finds no fixed point leaves no number: the value fails, as a
        // value outside the domain does, and the flag of the line stays as it was.
        const bool commentOnly = state_.commentOnly;
        state_.commentOnly = false;
        {
            const NestingGuard nested(state_);
            const TermEvaluation sample;
            re = parser_.Execute(im);
        }
        if (state_.commentOnly && state_.evalErrorText.isEmpty())
            state_.evalErrorText = engineText(kCommentOnlyText);
        state_.commentOnly = commentOnly;
        if (state_.evalErrorText.isEmpty() && parser_.ResultIsMatrix()) {
            if (const auto n = matrixvalue::numberOf(store, re, true, im)) {
                re = n->re;
                im = n->im;
                if (im != 0.0) state_.complexResultFlag = true;
            } else {
                state_.evalErrorText = matrixTermText(name_);
            }
        }
        store.releaseTemporariesAfter(mark);
        if (!state_.evalErrorText.isEmpty()) fail();
        return re;
    }
    std::complex<double> complexAt(double x)
    {
        double im = 0.0;
        const double re = at(x, im);
        return {re, im};
    }
    double at(double x)
    {
        double im = 0.0;
        return at(x, im);
    }

    // One evaluation with the variable at 0 that tells whether the term is a matrix larger than
    // 1 x 1: with plots suppressed, the result type and caption of the caller kept (a type that
    // a bound's evaluation left says nothing about the term). Its failure is not one of the
    // term's values and is dropped. Gives the caption of the matrix, or nothing.
    std::optional<QString> probe()
    {
        const QString caption = state_.resultCaption;
        const int type = state_.resultType;
        const bool suppressed = state_.plotSuppressed;
        // A number the probe gives at 0 is none of the term's values: what overflowed or
        // divided 0 by 0 on its way says nothing about the result.
        const bool overflowed = state_.overflowReached, zeroByZero = state_.zeroByZero;
        const bool complex = state_.complexResultFlag;
        state_.plotSuppressed = true;
        state_.resultCaption.clear();
        state_.resultType = ResultType::Command;
        set(0.0);
        double im = 0.0;
        const int mark = state_.matrices.tempFieldCounter();
        double re = 0.0;
        {
            const NestingGuard nested(state_);
            const TermEvaluation sample;
            re = parser_.Execute(im);
        }
        std::optional<QString> matrix;
        if (state_.evalErrorText.isEmpty() && parser_.ResultIsMatrix() &&
            !matrixvalue::numberOf(state_.matrices, re, true, im))
            matrix = state_.resultCaption;
        else if (state_.resultType == ResultType::Command ||
                 state_.resultType == ResultType::MatrixStored)
            state_.resultType = type;
        state_.resultCaption = caption;
        state_.plotSuppressed = suppressed;
        // Escape inside the term stops the call around it, probe or not.
        if (canceled()) throw EvaluationCanceled();
        if (!matrix) {
            state_.overflowReached = overflowed;
            state_.zeroByZero = zeroByZero;
            state_.complexResultFlag = complex;
            state_.evalErrorText.clear();
            state_.matrices.releaseTemporariesAfter(mark);
        }
        return matrix;
    }

private:
    bool canceled() const { return state_.evalErrorText == ComBas::resText(kCanceledText); }
    // A failing pass: one that Escape stopped stops the whole call, whatever the loop around it
    // does with the failures of single values.
    [[noreturn]] void fail() const
    {
        if (canceled()) throw EvaluationCanceled();
        throw TermFailed{};
    }

    static constexpr int kCanceledText = 3956; // "Evaluation canceled"
    EvalState& state_;
    CVariables& vars_;
    NameBinding binding_; // the running variable, inside every term evaluated meanwhile
    CParser parser_;
    QString name_;
    bool compiled_ = false;
    bool sumForm_ = false; // compiled again for every value
    QString text_;
    int slot_ = -1;
    quint64 slotRevision_ = 0;
};

// A long loop raises the busy level and shows its progress; when the outermost one ends, the
// status panel is cleared.
class BusyLoop {
public:
    BusyLoop(FunctionCall& call, const QString& progress) : call_(call)
    {
        ++call_.state().busyLevel;
        call_.state().progressDisplay().showProgress(progress, 1, false);
    }
    ~BusyLoop()
    {
        if (--call_.state().busyLevel == 0) call_.showHint(QString());
    }
    BusyLoop(const BusyLoop&) = delete;
    BusyLoop& operator=(const BusyLoop&) = delete;

private:
    FunctionCall& call_;
};

// The matrix store's word for a matrix term; the reply tells whether the result is a matrix.
inline LoopResult matrixWord(EvalState& state, const QString& word, const QString& matrix,
                      const QString& text, QVariant& reply)
{
    MatrixStore::CommandResult r = state.matrices.matrixCommand(word, matrix, text, &reply);
    if (!r.errorText.isEmpty()) state.evalErrorText = r.errorText;
    return LoopResult{r.value.toDouble(), 0.0, false};
}

// Whether the number of steps q from a to b reaches b: q shows whole at 15 digits, or the value
// it rounds to, a + n*step, shows as b does (from 1e6 to 1e6 + 0.3 by 0.1, where b - a is
// 0.29999999997672).
inline bool reachesEnd(double a, double b, double step, double q)
{
    if (rt::shownWhole(q)) return true;
    const double n = std::nearbyint(q);
    if (std::fabs(q - n) > 1e-6 * std::max(1.0, std::fabs(q))) return false;
    return QString::number(a + n * step, 'g', 15) == QString::number(b, 'g', 15);
}

// The running values from a to b: a step of 0 counts as 1. The passes are counted, the value of
// pass i is a + i*step, so rounding does not pile up: a pass runs while its value is at most b
// (at least b for a negative step), as the values show at 15 digits; the last of n + 1 passes
// is b itself. A step too small to tell the values apart is refused.
template <class Pass>
void runValues(const QString& variable, double a, double b, double step, Pass pass)
{
    // A bound that shows whole is that whole number: from 1 to 0.3/0.1 runs 1, 2, 3, not
    // to 2.9999999999999996, and 3*(0.1+0.2)/0.3 starts at 3, not one unit above it.
    a = rt::shownWhole(a).value_or(a);
    b = rt::shownWhole(b).value_or(b);
    if (step == 0) step = 1;
    double q = (b - a) / step;
    if (std::isinf(q)) q = b / step - a / step; // b - a beyond the double range
    if (std::isnan(q)) return;
    const bool atEnd = reachesEnd(a, b, step, q);
    const double last = atEnd ? std::nearbyint(q) : std::floor(q);
    if (last < 0) return;
    const double largest = std::max(std::fabs(a), std::fabs(a + last * step));
    const double spacing = std::nextafter(largest, HUGE_VAL) - largest;
    if (last >= 1 && (std::fabs(step) < spacing || last > 0x1p53))
        FunctionCall::raise(
            kStepVanishesFailure,
            ComBas::resText(kStepVanishesText,
                            QStringList{ComBas::messageNumber(step),
                                        ComBas::rtfEscape(variable.trimmed()),
                                        ComBas::messageNumber(a), ComBas::messageNumber(b)}));
    const auto n = std::int64_t(last);
    for (std::int64_t i = 0; i <= n; ++i)
        pass(i == n && atEnd ? b : a + double(i) * step);
}

// A loop over a term whose value is a matrix: the loops run over numbers only, and the matrix
// form (a matrix and a direction word or a blank variable) has no running variable.
[[noreturn]] void refuseMatrixTerm(const QString& variable);

// The words of the matrix form of SUM and PROD; a blank variable takes the default direction.
bool isDirectionWord(const QString& word);

// The running variable of a term of numbers: the one typed, else "x".
QString runningName(const QString& variable);
// Whether the typed variable is blank or a name (a letter or "_", then letters, digits, "_").
bool isRunningName(const QString& variable);
// Refuses a typed variable that is no name (a number, a term), naming the argument.
void requireRunningName(const QString& function, const QString& variable);

// The term of diff and int, compiled and probed: Failed when it failed (its text kept) or is an
// empty matrix, Matrix with the matrix's caption (a named variable is refused then), else
// Numbers once the variable is known to be a name.
enum class TermForm { Failed, Matrix, Numbers };
TermForm termForm(FunctionCall& call, Term& term, const QString& variable, QString& matrix);

// The fixed-point iteration from x0 to the digits asked for; NaN when it finds none.
double fixedPoint(FunctionCall& call, Term& term, const QString& termText, const QString& variable,
                  double x0, int digits, double maxIterations, bool graphics);

} // namespace modMathNumerical::running
