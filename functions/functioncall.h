#pragma once

#include "engine/valuestack.h"
#include "platform/core/stopped.h"

#include <QString>

#include <array>
#include <exception>
#include <optional>
#include <span>
#include <vector>

class CVariables;
class StatusHint;
struct EvalState;

// A failure raised by a branch: the number tells raise sites apart, the description is the
// rich-text fragment that the dispatcher completes with the picture of the call.
class FunctionFailure : public std::exception {
public:
    FunctionFailure(int number, QString description)
        : number_(number), description_(std::move(description))
    {
    }
    int number() const { return number_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return "function failure"; }

private:
    int number_;
    QString description_;
};

// Leaves a long loop when the Escape key was pressed (the dispatcher's cancel exit).
class EvaluationCanceled : public stoppable::Stopped {};

// Ends a call whose nested term (an index, a size given as a formula) failed: the term's own
// message, already in evalErrorText, stands without the picture of the call.
class NestedTermFailed : public std::exception {
public:
    const char* what() const noexcept override { return "nested term failed"; }
};

// Failure numbers of the shared refusals.
namespace FailureNumber {
inline constexpr int Overflow = 6;
inline constexpr int OnlyMatrices = 4007;
inline constexpr int NoComplex = 4008;
inline constexpr int NoMatrices = 4009;
inline constexpr int Restricted = 4091; // a built-in the cells of imported data may not call
inline constexpr int MathDomain = 4091; // a math routine's own failure text
} // namespace FailureNumber

// One call of a built-in function: the stack, the caller's variables and the argument record,
// which keeps every value taken from the stack so that a failure can show the call. The record
// lives in the call itself (only a long argument list spills to the heap), so a call
// allocates nothing.
class FunctionCall {
public:
    FunctionCall(CDoubleStack& stack, CVariables& variables, const QString& funct,
                 StatusHint* hint);

    EvalState& state() const { return stack_.state(); }
    CDoubleStack& stack() const { return stack_; }
    CVariables& variables() const { return variables_; }
    // The function name as the evaluator gave it (upper case).
    const QString& name() const { return name_; }

    // The last argument, which the dispatcher takes at entry (all zero when it takes none).
    const StackValue& last() const { return count_ == 0 ? none_ : values()[0]; }
    // Takes the next argument, the second-to-last first. A negated matrix name (minus the id)
    // comes back as a new temporary matrix holding the negated values.
    StackValue pop();
    // The next argument as a real number: a 1 x 1 matrix counts as its value, any other matrix
    // is refused, then a complex value.
    double popNumber() { return realNumber(pop()); }
    // The last argument as a real number, refused as popNumber refuses.
    double lastNumber() const { return realNumber(last()); }
    double realNumber(const StackValue& v) const;
    // A value where a number is asked: a 1 x 1 matrix becomes its value (with the value of its
    // imaginary part); a number and any other matrix stay as they are.
    StackValue number(const StackValue& v) const;
    // A number typed where a text argument may take one (an option number such as a norm): the
    // numeral, or the value of the term in the caller's variables, a 1 x 1 matrix its value;
    // nothing when the term fails (the caller's error text stays) or gives no real number.
    std::optional<double> textNumber(const QString& typed) const;
    // Every value taken, the last argument first.
    std::span<const StackValue> taken() const { return {values(), size_t(count_)}; }
    // Takes the arguments a failure left on the stack into the record, without changing them,
    // so that the failure text shows the whole call. count is the number of values of the call.
    void takeRest(int count);

    // The text argument whose table index the value holds (a subscript failure outside).
    QString text(double index) const;

    // Pushes the result; a value beyond the double range fails as an overflow.
    void push(double real, double imag = 0.0);
    void pushMatrix(int id, int imagId);

    // A value counts as complex when a number has an imaginary part or a matrix has an
    // imaginary-part matrix.
    static bool isComplex(const StackValue& v);
    [[noreturn]] void refuseComplex() const;
    [[noreturn]] void refuseMatrix() const;
    [[noreturn]] void refuseNumber() const;
    [[noreturn]] static void raise(int number, const QString& description);
    // For a later build's family: the function is known but cannot be evaluated here.

    // The cancel exit when the Escape key was pressed since the last poll.
    void pollEscape() const;
    // The status-bar panel "hint".
    void showHint(const QString& text) const;

private:
    // The most values a name with a fixed count takes.
    static constexpr int kRecordSize = 9;

    StackValue resolveNegated(StackValue v);
    QString caption() const;
    StackValue* values() { return spill_.empty() ? record_.data() : spill_.data(); }
    const StackValue* values() const { return spill_.empty() ? record_.data() : spill_.data(); }
    StackValue& record(const StackValue& v);

    CDoubleStack& stack_;
    int entryCount_; // the stack's size when the dispatcher was called
    CVariables& variables_;
    const QString& name_; // the compiled item's, which outlives the call
    StatusHint* hint_;
    std::array<StackValue, kRecordSize> record_;
    std::vector<StackValue> spill_; // the record of a long argument list
    int count_ = 0;
    inline static const StackValue none_{};
};
