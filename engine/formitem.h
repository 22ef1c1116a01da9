#pragma once

#include <QString>

#include <cstddef>
#include <optional>

struct EvalState;

// A function of one real number applied by the evaluator without a call: false leaves the
// value to the full call (a complex or matrix result, any failure).
using RealFunctionApply = bool (*)(const EvalState& state, int code, double x, double& result);

// Item kinds of a token or postfix list.
namespace ItemKind {
inline constexpr int Number = 0;
inline constexpr int Name = 1; // read at evaluation time: plot or local variable, named matrix
inline constexpr int Operator = 2;
inline constexpr int Function = 3;
inline constexpr int OpenBracket = 4;
inline constexpr int CloseBracket = 5;
inline constexpr int ImaginaryUnit = 7;
} // namespace ItemKind

// Operators by their internal character; the code is what the value stack switches on.
enum class OpCode : signed char {
    None = -1,
    LessEqual, GreaterEqual, Equal, Less, Greater, Add, Subtract,
    Multiply, Divide, IntDivide, Remainder,
    Power, DecimalExponent, Factorial, Root,
    And, Or, Xor
};

// The internal operator characters, grouped by priority (lowest first).
namespace OperatorText {
inline const QString lessEqual = QStringLiteral("\u00B9");    // "¹"
inline const QString greaterEqual = QStringLiteral("\u00B8"); // "¸"
inline const QString exclusiveOr = QStringLiteral("\u00B0");  // "°"
inline const QString exponent = QStringLiteral("\u00AA");     // "ª"
// The exponent mark of a number written with a capital "E", so that a text argument gets back
// the letter as typed; the compile turns it into "ª" once the text arguments are out.
inline const QString capitalExponent = QStringLiteral("\uE000");
inline const QString argSeparator = QStringLiteral("\u00AC"); // "¬"
inline const QString argMark = QStringLiteral("\u00AE");      // "®"
} // namespace OperatorText

// The operator of an internal operator character; OpCode::None for any other character.
OpCode opCodeOf(QChar c);
// The character of an operator code.
QChar opChar(OpCode code);

// The two branches of an "if" call in a postfix list: items [begin[i], end[i]) compute
// branch i; the call itself stands at end[1].
struct BranchChoice {
    size_t begin[2] = {0, 0};
    size_t end[2] = {0, 0};
};

// One item of a compiled formula: a token, or a postfix item.
struct CFormItem {
    const CFormItem* Next_ = nullptr; // the next item of the list; null after the last
    int ItemType = ItemKind::Number;
    double RealValue = 0.0;
    double ComplexValue = 0.0;
    QString Op; // operator character, upper-cased function name, or the name as written

    // Resolved at compile time so that evaluation compares no strings.
    OpCode opCode = OpCode::None; // operators
    int functionId = -1;          // functions: the dispatcher's handle
    int arguments = -1;           // functions: the values their brackets hold
    RealFunctionApply realFunction = nullptr; // functions of one number: the shortcut
    RealFunctionApply realFunctionRadians = nullptr; // a quicker one for radians, if any
    int realCode = 0;
    bool fuseNext = false;        // a real number applied directly by the operator after it
    bool scoped = false;          // names: a running variable or local, never a named matrix
    // The first item of a branch of an "if": 2 x the choice's index, + 1 for the second branch.
    int branch = -1;
    int choice = -1; // the "if" call itself: its choice's index

    // Names: what the last evaluation looked up, valid while the matrix store's generation and
    // the variable table's revision stay the same.
    mutable quint64 matrixGeneration = ~quint64(0);
    mutable int matrixId = -1; // -1: not a named matrix
    mutable int matrixImagId = 0;
    mutable quint64 slotRevision = 0;
    mutable int slot = -1;
};

// The values a postfix item takes from the stack: none for a number, a name or i, one for "!",
// two for any other operator, a call's arguments; nothing for an item a postfix list cannot
// be followed through (a bracket, a call whose count is not known).
std::optional<size_t> valuesTaken(const CFormItem& item);
