/*
 * Holds the operand stack of the formula evaluator and applies operators to it. Execute pops its
 * operands, turns 1 x 1 matrices into numbers where the operator needs them, and sends the pair to
 * the matrix or the number branch, which pushes the result. Number arithmetic throws
 * ArithmeticError on failure; executeNumbers turns an overflow into a saturated value for some
 * operators and the rest into an error text. Errors are reported through the shared evalState, so
 * a returned 0 alone does not tell a failure from a result.
 */
#include "engine/valuestack.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "matrixstore/singlevalue.h"
#include "services/texts.h"

#include "math/complexmath.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "platform/core/shownwhole.h"
#include "services/numberformat.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

using checked::ArithmeticError;
using Kind = checked::ArithmeticError::Kind;

namespace {

// Finite and far below the double limit: 1e250 + 1e250 is an ordinary 2e250, while 1e250 * 1e250
// overflows and saturates again.
constexpr double kSaturated = 1e250;
constexpr int kBeyondWholeNumbers = 3324; // an operand of a whole-number operator beyond 2^53
constexpr int kNoFactorialText = 3542;   // a factorial of a negative or non-whole number
constexpr int kInitialUpperBound = 100;

double sgn(double x)
{
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

double finiteOrOverflow(double x)
{
    // NaN counts as overflow here too.
    if (!std::isfinite(x))
        throw ArithmeticError(Kind::Overflow);
    return x;
}

// Overflow of these operators is no error: the value saturates at 1e250, and the result
// line says that it overflowed.
bool saturates(OpCode op)
{
    // The decimal exponent is not among them, so its overflow ends as an error.
    switch (op) {
    case OpCode::Add: case OpCode::Subtract: case OpCode::Multiply: case OpCode::Divide:
    case OpCode::Power: case OpCode::Root: case OpCode::Factorial:
        return true;
    default:
        return false;
    }
}

// The sign the exact result would have, from the real parts.
double saturationSign(OpCode op, double a, double b)
{
    switch (op) {
    case OpCode::Add:
        // A sum of finite numbers overflows only when both have the same sign, so equal magnitudes
        // may take either one.
        return std::fabs(a) > std::fabs(b) ? sgn(a) : sgn(b);
    case OpCode::Subtract:
        return std::fabs(a) > std::fabs(b) ? sgn(a) : -sgn(b);
    case OpCode::Power:
        // An even exponent gives a positive result and an odd one keeps the sign of the base:
        // (-10)^400 saturates at 1e250, (-10)^401 at -1e250.
        return std::fmod(std::nearbyint(b), 2.0) == 0.0 ? 1.0 : sgn(a);
    case OpCode::Root: case OpCode::Factorial:
        return 1.0;
    default:
        // Multiply and Divide end here. 0/0 gives sign 0, and executeNumbers relies on that to
        // push 0.
        return sgn(a) * sgn(b);
    }
}

// The exact result of a complex operation that left the range, in the 113-bit type (whose
// range holds every sum, product and quotient of doubles, and whose digits every product of
// two), a power as its parts: each part beyond the double range saturates with its own sign, a
// part within it keeps its value, also where its products cancel.
std::complex<double> saturatedComplex(OpCode op, std::complex<double> a, std::complex<double> b)
{
    using Long = __float128;
    // The operands are widened before any product is formed. For (1e200 + 1e200i) squared by
    // multiplication, the real part 1e400 - 1e400 cancels to 0 and the imaginary part 2e400 is cut
    // to 1e250.
    const Long ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
    Long re = 0, im = 0;
    switch (op) {
    case OpCode::Add: re = ar + br; im = ai + bi; break;
    case OpCode::Subtract: re = ar - br; im = ai - bi; break;
    case OpCode::Multiply: re = ar * br - ai * bi; im = ar * bi + ai * br; break;
    case OpCode::Divide: {
        const Long norm = br * br + bi * bi; // b is not 0 here
        re = (ar * br + ai * bi) / norm;
        im = (ai * br - ar * bi) / norm;
        break;
    }
    default: {
        // Each part as the power gives it, beyond the range as +-inf.
        const modMathGeneral::Complex p =
            modMathGeneral::cPowParts(a.real(), a.imag(), b.real(), b.imag());
        re = p.x;
        im = p.y;
    }
    }
    const auto part = [](Long t) {
        if (t != t) return 0.0; // NaN
        const Long largest = std::numeric_limits<double>::max();
        // Converting a value beyond the range gives an infinity, used only for its sign.
        return t > largest || t < -largest ? std::copysign(kSaturated, double(t)) : double(t);
    };
    return {part(re), part(im)};
}

double factorial(double b)
{
    double product = 1.0;
    // Starting at 2 leaves 1 for 0! and 1!. The largest finite result is 170!; 171 throws.
    for (double k = 2.0; k <= b; k += 1.0) {
        product *= k;
        if (!std::isfinite(product))
            throw ArithmeticError(Kind::Overflow); // also ends the loop for huge arguments
    }
    return product;
}

// "\", "%", "&", "|" and "°" work on whole numbers that a double holds exactly: halves round
// to even, and the results of these operands are exact too.
constexpr double kLargestWhole = 9007199254740991.0; // 2^53 - 1

bool isWholeOperator(OpCode op)
{
    return op == OpCode::IntDivide || op == OpCode::Remainder || op == OpCode::And ||
           op == OpCode::Or || op == OpCode::Xor;
}

bool isWholeOperand(double x)
{
    // The operand is rounded before the test, as whole does it; NaN fails the comparison and is
    // refused.
    return std::fabs(std::nearbyint(x)) <= kLargestWhole;
}

qint64 whole(double x)
{
    // Needs an operand that passed isWholeOperand, since converting a double outside the qint64
    // range is undefined. In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return qint64(std::nearbyint(x));
}

double wholeQuotient(double a, double b, bool remainder)
{
    const qint64 x = whole(a), y = whole(b);
    // The test follows the rounding, so a divisor of 0.4 counts as zero. Quotients are cut toward
    // zero: -7 and 2 give -3 with remainder -1.
    if (y == 0)
        throw ArithmeticError(Kind::DivisionByZero);
    return double(remainder ? x % y : x / y);
}

double bitwise(OpCode op, double a, double b)
{
    // Negative numbers take part in two's complement, so -1 & 6 is 6.
    const qint64 x = whole(a), y = whole(b);
    switch (op) {
    case OpCode::And: return double(x & y);
    case OpCode::Or: return double(x | y);
    default: return double(x ^ y);
    }
}

double divideReal(double a, double b)
{
    // 0/0 is thrown as an overflow so that executeNumbers can saturate it to 0 with a note; any
    // other number over 0 stays an error.
    if (b == 0.0)
        throw ArithmeticError(a == 0.0 ? Kind::Overflow : Kind::DivisionByZero);
    return finiteOrOverflow(a / b);
}

// Both operands real numbers. Comparisons give 1 or 0.
double computeReal(OpCode op, double a, double b)
{
    switch (op) {
    case OpCode::Add: return finiteOrOverflow(a + b);
    case OpCode::Subtract: return finiteOrOverflow(a - b);
    case OpCode::Multiply: return finiteOrOverflow(a * b);
    case OpCode::Divide: return divideReal(a, b);
    case OpCode::Power: return checked::pow(a, b);
    case OpCode::DecimalExponent: return finiteOrOverflow(a * checked::pow(10.0, b));
    case OpCode::Factorial: return factorial(b);
    case OpCode::IntDivide: return wholeQuotient(a, b, false);
    case OpCode::Remainder: return wholeQuotient(a, b, true);
    // The second operand is the index: 27 and 3 give 27^(1/3). Index 0 throws a division by zero,
    // which does not saturate.
    case OpCode::Root: return checked::pow(a, divideReal(1.0, b));
    case OpCode::And: case OpCode::Or: case OpCode::Xor: return bitwise(op, a, b);
    case OpCode::Greater: return a > b ? 1.0 : 0.0;
    case OpCode::Less: return a < b ? 1.0 : 0.0;
    case OpCode::GreaterEqual: return a >= b ? 1.0 : 0.0;
    case OpCode::LessEqual: return a <= b ? 1.0 : 0.0;
    case OpCode::Equal: return a == b ? 1.0 : 0.0;
    case OpCode::None: break;
    }
    return 0.0;
}

// "+", "-", "*", "/" and "^" with an imaginary part.
std::complex<double> computeComplex(OpCode op, std::complex<double> a, std::complex<double> b)
{
    std::complex<double> r;
    switch (op) {
    case OpCode::Add: r = a + b; break;
    case OpCode::Subtract: r = a - b; break;
    case OpCode::Multiply: r = checked::product(a, b); break;
    case OpCode::Divide: return checked::divide(a, b);
    // Power; Execute and complexResult let no other operator through to this branch.
    default: {
        const auto p = modMathGeneral::cPow(a.real(), a.imag(), b.real(), b.imag());
        r = {p.x, p.y};
    }
    }
    finiteOrOverflow(r.real());
    finiteOrOverflow(r.imag());
    return r;
}

bool isComparison(OpCode op)
{
    return op == OpCode::Greater || op == OpCode::Less || op == OpCode::GreaterEqual ||
           op == OpCode::LessEqual || op == OpCode::Equal;
}

// The operators that accept matrices and imaginary parts. Execute refuses the others for such
// operands, apart from Equal, so a root of a complex number is an error.
bool isArithmetic(OpCode op)
{
    return op == OpCode::Add || op == OpCode::Subtract || op == OpCode::Multiply ||
           op == OpCode::Divide || op == OpCode::Power;
}

double matrixOperationCode(OpCode op)
{
    switch (op) {
    case OpCode::Add: return 1;
    case OpCode::Subtract: return -1;
    case OpCode::Multiply: return 2;
    case OpCode::Divide: return 3;
    // Only arithmetic operators get here, so this is Power.
    default: return 4;
    }
}

} // namespace

int matrixIdOf(double value)
{
    // The range test is negated so that NaN fails it, and it comes before the conversion, which is
    // undefined for a value that int cannot hold. No function here catches this exception on the
    // way from executeMatrixEqual, so it reaches the caller of Execute.
    if (!(value >= INT32_MIN && value <= INT32_MAX) || value != std::trunc(value))
        throw ArithmeticError(Kind::SubscriptOutOfRange);
    return int(value);
}

QString operatorCaption(QChar op)
{
    return engineText(1362) + QStringLiteral(" \\b\\cf2 ") + shownFormulaText(QString(op)) +
           QStringLiteral("\\cf0\\b0 ");
}

CDoubleStack::CDoubleStack(EvalState& state, int capacityHint)
    : evalState(state)
{
    // The vector size is the room, and itemCount tells how much of it is in use. A hint of 20
    // still gives 101 slots.
    values.resize(size_t(qMax(capacityHint, kInitialUpperBound + 1)));
}

// The upper bound grows to itemCount + 100 whenever the stack is full.
void CDoubleStack::grow()
{
    // With 101 items the new size is 202, so the last index is 201. Resizing can move the
    // elements, which ends references into values.
    values.resize(size_t(itemCount) + 100 + 1);
}

double CDoubleStack::failEmpty() const
{
    evalState.evalErrorText = engineText(3934);
    return 0.0;
}

StackValue CDoubleStack::Pop()
{
    // The fields start with their defaults, so an empty stack still yields a defined value.
    StackValue v;
    v.item = Pop(v.isMatrix, v.complexPart);
    return v;
}

double CDoubleStack::Peek(bool& isMatrix, double& complexPart) const
{
    // On an empty stack isMatrix and complexPart keep what the caller put there; only the error
    // text tells.
    if (itemCount == 0)
        return failEmpty();
    const StackValue& v = values[size_t(itemCount - 1)];
    isMatrix = v.isMatrix;
    complexPart = v.complexPart;
    return v.item;
}

bool CDoubleStack::complexResult(OpCode op, std::complex<double> a, std::complex<double> b,
                                 std::complex<double>& result)
{
    // This test works without the stack and without saturation: an overflow is a plain false, and
    // result is then left unchanged.
    if (!isArithmetic(op))
        return false;
    try {
        result = computeComplex(op, a, b);
    } catch (const ArithmeticError&) {
        return false;
    }
    return true;
}

double CDoubleStack::Execute(const QString& op)
{
    return Execute(op.size() == 1 ? opCodeOf(op[0]) : OpCode::None);
}

double CDoubleStack::Execute(OpCode op)
{
    // Nothing has been popped yet, so operands already on the stack stay there after this error.
    if (op == OpCode::None || itemCount < (op == OpCode::Factorial ? 1 : 2)) {
        // "15%" reads like a percentage: say what % is.
        evalState.evalErrorText = engineText(op == OpCode::Remainder ? 3494 : 3934);
        if (op != OpCode::None)
            evalState.noteFault(EvalFault::Kind::MissingOperand, typedOperator(opChar(op)));
        return 0.0;
    }
    // The right operand lies on top: 7, 3 and Subtract give b = 3 and a = 7. A factorial has its
    // only operand in b, and a stays at its default.
    StackValue b = Pop();
    StackValue a = op == OpCode::Factorial ? StackValue{} : Pop();
    numbersWhereAsked(op, a, b);
    // Captures b by reference after numbersWhereAsked, so the fault shows the operand as the
    // operator saw it.
    const auto failed = [&] {
        evalState.noteFault(EvalFault::Kind::Operator, typedOperator(opChar(op)),
                            modParser::complexToText(b.item, b.complexPart, b.isMatrix));
        return 0.0;
    };

    const bool anyMatrix = a.isMatrix || b.isMatrix;
    const bool anyImaginary = a.complexPart != 0.0 || b.complexPart != 0.0;
    // Equal has to be caught before the arithmetic test below, which would refuse it for matrices.
    if (op == OpCode::Equal && anyMatrix) {
        executeMatrixEqual(a, b);
    } else if (anyMatrix) {
        if (!isArithmetic(op)) {
            refuse(3974, op);
            return failed();
        }
        executeMatrix(op, a, b);
    } else if (anyImaginary && !isArithmetic(op) && op != OpCode::Equal) {
        refuse(3973, op);
        return failed();
    } else if (!executeNumbers(op, a, b)) {
        return failed();
    }
    // The matrix branches return nothing and report only through the error text. They have pushed
    // a value by then, and it stays on the stack after a failure.
    if (!evalState.evalErrorText.isEmpty())
        return failed();
    // Only the real part or the matrix id is returned; the imaginary part has to be taken from the
    // stack.
    return values[size_t(itemCount - 1)].item;
}

// A 1 x 1 matrix operand is its value wherever the operator asks for a number: for every
// operator that takes no matrix (comparisons, %, \\, !, the logic ones) and as an exponent. The
// arithmetic operators keep a matrix operand a matrix, so that a 1 x 1 beside a number or a
// matrix computes as matrices do.
void CDoubleStack::numbersWhereAsked(OpCode op, StackValue& a, StackValue& b) const
{
    const bool arithmetic = isArithmetic(op);
    for (StackValue* v : {&a, &b}) {
        // Of the arithmetic operators only Power converts, and only its exponent: a 1 x 1 matrix
        // holding 5 gives 1 for "> 3", but stays a matrix in "+ 3".
        if (!v->isMatrix || (arithmetic && !(op == OpCode::Power && v == &b)))
            continue;
        // A larger matrix yields no number here and stays one, so Execute can refuse it or compute
        // with it.
        if (const auto n =
                matrixvalue::numberOf(evalState.matrices, v->item, true, v->complexPart))
            *v = StackValue{n->re, false, n->im};
    }
}

bool CDoubleStack::executeNumbers(OpCode op, const StackValue& a, const StackValue& right)
{
    StackValue b = right;
    // Both operands are checked before computeReal, because whole converts without a check of its
    // own.
    if (isWholeOperator(op) && !(isWholeOperand(a.item) && isWholeOperand(b.item))) {
        fail(engineText(kBeyondWholeNumbers), 3936, shownFormulaText(QString(opChar(op))),
             modParser::complexToText(b.item, b.complexPart, b.isMatrix));
        return false;
    }
    // shownWhole decides what counts as whole, and its number replaces the operand so that the
    // loop in factorial runs up to a whole bound.
    if (op == OpCode::Factorial && b.complexPart == 0.0) {
        const std::optional<double> n = rt::shownWhole(b.item);
        if (!n || *n < 0.0) {
            evalState.evalErrorText =
                engineText(kNoFactorialText, {ComBas::messageNumber(b.item)});
            return false;
        }
        b.item = *n;
    }
    try {
        if (a.complexPart == 0.0 && b.complexPart == 0.0) {
            Push(computeReal(op, a.item, b.item), false, 0.0);
        } else if (op == OpCode::Equal) {
            // Both parts must match exactly; there is no tolerance.
            Push(a.item == b.item && a.complexPart == b.complexPart ? 1.0 : 0.0, false, 0.0);
        } else {
            const auto r = computeComplex(op, {a.item, a.complexPart}, {b.item, b.complexPart});
            Push(r.real(), false, r.imag());
        }
    } catch (const ArithmeticError& e) {
        const bool complex = a.complexPart != 0.0 || b.complexPart != 0.0;
        const bool zeroDivisor = b.item == 0.0 && b.complexPart == 0.0;
        // A zero divisor is kept out because saturatedComplex would divide by a norm of 0; such an
        // overflow falls to the next branch, which uses the real parts only.
        if (e.kind() == Kind::Overflow && saturates(op) && complex && !zeroDivisor) {
            const auto r = saturatedComplex(op, {a.item, a.complexPart}, {b.item, b.complexPart});
            Push(r.real(), false, r.imag());
            // The flag is set only when a part really hit the limit, and once set it stays set.
            evalState.overflowReached = evalState.overflowReached ||
                                        std::fabs(r.real()) == kSaturated ||
                                        std::fabs(r.imag()) == kSaturated;
            return true;
        }
        if (e.kind() == Kind::Overflow && saturates(op)) {
            // 1e200 * -1e200 gives -1e250. For 0/0 the sign is 0, so 0 is pushed and zeroByZero is
            // noted instead of an overflow.
            const double saturated = kSaturated * saturationSign(op, a.item, b.item);
            Push(saturated, false, 0.0);
            if (saturated != 0.0)
                evalState.overflowReached = true;
            else if (op == OpCode::Divide) // 0/0 gives 0, with a note
                evalState.zeroByZero = true;
            return true;
        }
        // A failed power shows base and exponent; other operators show their sign and the right
        // operand.
        if (op == OpCode::Power)
            fail(ComBas::resText(e), 3935, ComBas::messageNumber(a.item),
                 QLatin1Char('^') + ComBas::messageNumber(b.item));
        else
            fail(ComBas::resText(e), 3936, shownFormulaText(QString(opChar(op))),
                 modParser::complexToText(b.item, b.complexPart, b.isMatrix));
        return false;
    }
    if (isComparison(op))
        evalState.resultType = 7;
    return true;
}

void CDoubleStack::executeMatrix(OpCode op, StackValue a, const StackValue& b)
{
    // The result comes back in a, which is why a is passed by value and pushed afterwards.
    evalState.matrixOps().matrixArithmetic(evalState, a.item, a.isMatrix, b.item, b.isMatrix,
                                           matrixOperationCode(op), a.complexPart,
                                           b.complexPart);
    Push(a);
}

void CDoubleStack::executeMatrixEqual(const StackValue& a, const StackValue& b)
{
    // A 1 x 1 matrix has already become a number, so what is left here is a number against a
    // matrix without a single value: 0 is pushed, together with an error text.
    if (a.isMatrix != b.isMatrix) {
        Push(0.0, false, 0.0);
        evalState.evalErrorText =
            ComBas::resText(3362) +
            engineText(3936, {QStringLiteral("="), modParser::complexToText(b.item, b.complexPart,
                                                                            b.isMatrix)});
        return;
    }
    QVariant reply;
    // For a matrix, item and complexPart both hold matrix ids. The order is both real parts first,
    // then both imaginary parts.
    const QVariantList ids{matrixIdOf(a.item), matrixIdOf(b.item), matrixIdOf(a.complexPart),
                           matrixIdOf(b.complexPart)};
    const bool equal =
        evalState.matrices.matrixCommand(QStringLiteral("="), ids, {}, &reply).value.toInt() == 1;
    const QString description = reply.toString();
    Push(equal ? 1.0 : 0.0, false, 0.0);
    // A description in the reply marks a failed comparison, and Execute then returns 0 whatever
    // was pushed.
    if (!description.isEmpty())
        evalState.evalErrorText =
            description + engineText(3936, {QStringLiteral("="),
                                            modParser::complexToText(b.item, b.complexPart, true)});
    else
        evalState.resultType = 7;
}

void CDoubleStack::fail(const QString& description, int textId, const QString& value1,
                        const QString& value2)
{
    // Replaces any earlier text; the cause comes first and the place after it.
    evalState.evalErrorText = description + engineText(textId, {value1, value2});
}

void CDoubleStack::refuse(int textId, OpCode op)
{
    evalState.evalErrorText = engineText(textId, {operatorCaption(opChar(op))});
}

double CDoubleStack::ExecFunct(const QString& funct, CVariables& mVars, int functionId)
{
    // The function set gets this stack itself, so it works on the same values. It takes the id
    // before the name, the reverse of the order here.
    return evalState.functions().ExecFunct(*this, functionId, funct, mVars);
}
