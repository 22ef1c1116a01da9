#pragma once

#include "engine/formitem.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

class CVariables;
struct EvalState;

// One entry of the value stack: a number (real and imaginary part) or a matrix (its id and the
// id of its imaginary-part matrix, 0 for a real matrix).
struct StackValue {
    double item = 0.0;
    bool isMatrix = false;
    double complexPart = 0.0;
};

// The value of the refusal texts 3973 and 3974 for an operator: "Operator" and the character.
QString operatorCaption(QChar op);

// A matrix id held in a stack value; throws checked::ArithmeticError (subscript out of range)
// for a value that is no whole 32-bit number.
int matrixIdOf(double value);

// The evaluator's value stack, with the operator executor and the hand-over of function names
// to the dispatcher. One stack serves one evaluation.
class CDoubleStack {
public:
    explicit CDoubleStack(EvalState& state, int capacityHint = 0);

    EvalState& state() const { return evalState; }

    // The text arguments of the evaluation (a copy of EvalState::textArgs).
    void setParsstr(const QStringList& texts)
    {
        if (!parsStr.isSharedWith(texts))
            parsStr = texts;
    }
    const QStringList& parsstr() const { return parsStr; }
    QStringList& parsstr() { return parsStr; }

    void Push(double item, bool isMatrix, double complexPart)
    {
        if (size_t(itemCount) >= values.size())
            grow();
        values[size_t(itemCount++)] = StackValue{item, isMatrix, complexPart};
    }
    void Push(const StackValue& v) { Push(v.item, v.isMatrix, v.complexPart); }
    // Removes the top entry. On an empty stack: text 3934, result 0, out values untouched.
    double Pop(bool& isMatrix, double& complexPart)
    {
        if (itemCount == 0)
            return failEmpty();
        const StackValue& v = values[size_t(--itemCount)];
        isMatrix = v.isMatrix;
        complexPart = v.complexPart;
        return v.item;
    }
    StackValue Pop();
    double Peek(bool& isMatrix, double& complexPart) const;
    int Count() const { return itemCount; }
    // Drops every entry (the arrays keep their size).
    void clear() { itemCount = 0; }
    // Drops the entries above the first count.
    void truncate(int count) { itemCount = std::min(itemCount, std::max(count, 0)); }
    // The entry depth places below the top (0: the top); null where the stack holds fewer.
    const StackValue* below(int depth) const
    {
        return depth < itemCount ? &values[size_t(itemCount - 1 - depth)] : nullptr;
    }
    // Current size of the three arrays (for tests of the growth rule).
    int capacity() const { return int(values.size()); }

    // Applies one operator to the top entries. Returns the real part on top afterwards, or 0
    // after a failure.
    double Execute(OpCode op);
    double Execute(const QString& op);

    // "+", "-", "*", "/" and "^" on two real numbers whose result is an ordinary number, done
    // in place; false leaves everything to Execute (matrices, complex parts, failures).
    bool executeRealFast(OpCode op)
    {
        if (itemCount < 2)
            return false;
        StackValue& a = values[size_t(itemCount - 2)];
        const StackValue& b = values[size_t(itemCount - 1)];
        if (a.isMatrix || b.isMatrix || a.complexPart != 0.0 || b.complexPart != 0.0 ||
            !realResult(op, a.item, b.item, a.item))
            return false;
        --itemCount;
        return true;
    }
    // The same with a real constant as the right operand, which is never pushed.
    bool applyConstantFast(OpCode op, double b)
    {
        if (itemCount < 1)
            return false;
        StackValue& a = values[size_t(itemCount - 1)];
        return !a.isMatrix && a.complexPart == 0.0 && realResult(op, a.item, b, a.item);
    }

    // A function of one real number applied to a real number on top, in place; false leaves
    // everything to ExecFunct.
    bool applyRealFunction(RealFunctionApply apply, int code)
    {
        if (itemCount < 1)
            return false;
        StackValue& v = values[size_t(itemCount - 1)];
        return !v.isMatrix && v.complexPart == 0.0 && apply(evalState, code, v.item, v.item);
    }

    // Evaluates the built-in function named funct (upper case) through the dispatcher.
    double ExecFunct(const QString& funct, CVariables& mVars, int functionId = -1);

    // The operators of the fast paths.
    static bool isRealOperator(OpCode op)
    {
        return op == OpCode::Add || op == OpCode::Subtract || op == OpCode::Multiply ||
               op == OpCode::Divide || op == OpCode::Power;
    }
    // a op b for the operators of the fast paths; false when the result would not be an
    // ordinary number (Execute then reports or saturates it).
    // a op b for the arithmetic operators with a complex operand; false when it fails or
    // leaves the range (Execute then reports or saturates it).
    static bool complexResult(OpCode op, std::complex<double> a, std::complex<double> b,
                              std::complex<double>& result);
    static bool realResult(OpCode op, double a, double b, double& result)
    {
        double r;
        switch (op) {
        case OpCode::Add: r = a + b; break;
        case OpCode::Subtract: r = a - b; break;
        case OpCode::Multiply: r = a * b; break;
        case OpCode::Divide:
            if (b == 0.0)
                return false;
            r = a / b;
            break;
        case OpCode::Power:
            if (b == 2.0) {
                r = a * a; // the correctly rounded square
                break;
            }
            // The cases the checked power refuses are left to it.
            if (!std::isfinite(a) || !std::isfinite(b) || (a < 0.0 && b != std::trunc(b)) ||
                (a == 0.0 && b < 0.0))
                return false;
            r = std::pow(a, b);
            break;
        default:
            return false;
        }
        if (!std::isfinite(r))
            return false;
        result = r;
        return true;
    }

private:
    void grow();
    double failEmpty() const;
    // The failure's description followed by textId (3935 or 3936) with its two values.
    void fail(const QString& description, int textId, const QString& value1, const QString& value2);
    void refuse(int textId, OpCode op);
    void numbersWhereAsked(OpCode op, StackValue& a, StackValue& b) const;
    bool executeNumbers(OpCode op, const StackValue& a, const StackValue& b);
    void executeMatrix(OpCode op, StackValue a, const StackValue& b);
    void executeMatrixEqual(const StackValue& a, const StackValue& b);

    EvalState& evalState;
    std::vector<StackValue> values;
    int itemCount = 0;
    QStringList parsStr;
};
