// The tokenizer and the conversion from infix to postfix.
#include "engine/compiler.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/parser.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A name that is a plain digit string, as after ")" in "(2)3".
bool readsAsNumber(const QString& text)
{
    bool digit = false, point = false;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The end of a whole exponent "ª[+-]digits" that starts at p, or p when none starts there.
qsizetype exponentEnd(const QString& text, qsizetype p)
{
    if (p >= text.size() || text[p] != OperatorText::exponent[0])
        return p;
    qsizetype q = p + 1;
    if (q < text.size() && (text[q] == QLatin1Char('+') || text[q] == QLatin1Char('-')))
        ++q;
    const qsizetype digits = q;
    while (q < text.size() && isAsciiDigit(text[q]))
        ++q;
    if (q == digits || (q < text.size() && text[q] == QLatin1Char('.')))
        return p;
    return q;
}

// Builds a token list: fills the current item, then appends a fresh one.
class TokenList {
public:
    TokenList() { items.emplace_back(); }

    void number(double value)
    {
        current().RealValue = value;
        next();
    }
    void op(QChar c)
    {
        current().ItemType = ItemKind::Operator;
        current().Op = c;
        current().opCode = opCodeOf(c);
        next();
    }
    void bracket(int kind)
    {
        current().ItemType = kind;
        next();
    }
    CFormItem& current() { return items.back(); }
    void next() { items.emplace_back(); }
    std::vector<CFormItem> take() { return std::move(items); }

private:
    std::vector<CFormItem> items;
};

} // namespace

int FormulaCompiler::opPriority(OpCode op)
{
    switch (op) {
    case OpCode::None:
        return 4;
    case OpCode::LessEqual: case OpCode::GreaterEqual: case OpCode::Equal: case OpCode::Less:
    case OpCode::Greater: case OpCode::Add: case OpCode::Subtract:
        return 0;
    case OpCode::Multiply: case OpCode::Divide: case OpCode::IntDivide: case OpCode::Remainder:
        return 1;
    case OpCode::Power: case OpCode::Factorial: case OpCode::Root:
        return 2;
    case OpCode::DecimalExponent:
        return 4; // "2e3" is one number, also as an exponent or operand: "2^1e1" is 2^10
    default:
        return 3;
    }
}

std::vector<CFormItem> FormulaCompiler::tokenize(const QString& text)
{
    const QString& operatorChars = state.tables.operatorChars;
    TokenList list;
    QString pending;
    bool operand = false;
    int lastType = ItemKind::Number;

    // The sign in front of a name or bracket becomes -1 "*"; without one, a name or bracket
    // after an operand gets an implicit "*".
    auto signOrProduct = [&](bool atStart) {
        if (pending.startsWith(QLatin1Char('-'))) {
            list.number(-1.0);
            list.op(QLatin1Char('*'));
        } else if (!pending.startsWith(QLatin1Char('+')) && lastType != ItemKind::Operator &&
                   lastType != ItemKind::OpenBracket && lastType != ItemKind::Function && !atStart) {
            list.op(QLatin1Char('*'));
        }
    };

    const qsizetype n = text.size();
    for (qsizetype p = 0; p < n; ++p) {
        const QChar c = text[p];
        const QChar next = p + 1 < n ? text[p + 1] : QChar();
        if ((isAsciiDigit(c) || c == QLatin1Char('.')) && !operand) {
            pending += c;
            if (isAsciiDigit(next) || next == QLatin1Char('.'))
                continue;
            // A number in E notation is one literal, rounded once (4.9406564584124654e-324 is
            // the least subnormal); beyond the range the operator "ª" reports the overflow.
            if (const qsizetype end = exponentEnd(text, p + 1); end > p + 1) {
                const QString literal = pending + QLatin1Char('e') + text.mid(p + 2, end - p - 2);
                try {
                    const double value = rt::val(literal);
                    p = end - 1;
                    list.number(value);
                } catch (const checked::ArithmeticError&) {
                    list.number(rt::val(pending));
                }
            } else {
                list.number(rt::val(pending));
            }
            pending.clear();
            lastType = ItemKind::Number;
            operand = true;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !operand) {
            pending = c;
        } else if (operatorChars.contains(c)) {
            list.op(c);
            lastType = ItemKind::Operator;
            operand = c == QLatin1Char('!');
        } else if (c == QLatin1Char('(')) {
            signOrProduct(p == 0);
            pending.clear();
            list.bracket(ItemKind::OpenBracket);
            lastType = ItemKind::OpenBracket;
            operand = false;
        } else if (c == QLatin1Char(')')) {
            // A sign with nothing after it ("(3+-)", "max(1;-)") stays an operator, short of
            // its operand, instead of being dropped.
            if (!pending.isEmpty())
                list.op(pending[0]);
            pending.clear();
            list.bracket(ItemKind::CloseBracket);
            lastType = ItemKind::CloseBracket;
            operand = true;
        } else if (c == OperatorText::argSeparator[0]) {
            lastType = ItemKind::OpenBracket;
            operand = false;
        } else {
            pending += c;
            const bool complete = next.isNull() || operatorChars.contains(next) ||
                                  next == QLatin1Char('(') || next == QLatin1Char(')') ||
                                  next == OperatorText::argSeparator[0];
            if (!complete) {
                operand = true;
                continue;
            }
            const bool signed_ = pending.startsWith(QLatin1Char('-')) ||
                                 pending.startsWith(QLatin1Char('+'));
            const QString name = signed_ ? pending.mid(1) : pending;
            const bool atStart = p + 1 - pending.size() == 0;
            signOrProduct(atStart);
            CFormItem& item = list.current();
            if (next == QLatin1Char('(') && isFunctionName(pending)) {
                item.ItemType = ItemKind::Function;
                item.Op = name.toUpper();
                item.functionId = state.functions().functionId(item.Op);
                const RealFunction shortcut = state.functions().realFunction(item.functionId);
                item.realFunction = shortcut.apply;
                item.realFunctionRadians = shortcut.radians;
                item.realCode = shortcut.code;
            } else if (readsAsNumber(name)) {
                item.RealValue = rt::val(name);
            } else {
                resolveTerm(name, item);
                if (!state.evalErrorText.isEmpty()) {
                    state.noteFault(EvalFault::Kind::Name, name);
                    return list.take();
                }
            }
            lastType = item.ItemType;
            list.next();
            pending.clear();
            operand = true;
        }
    }
    if (!pending.isEmpty())
        list.op(pending[0]); // a sign at the end: "3+-", "-"
    return list.take();
}

// One bracket level of the conversion: its operators, the function waiting for its bracket,
// and the values the level has produced so far.
struct ConversionLevel {
    std::vector<OpCode> ops;
    int lastPriority = -1;
    const CFormItem* pendingFunction = nullptr;
    int values = 0;
    bool argumentList = false; // the brackets of a call, holding its arguments
    std::vector<size_t> argumentStarts; // where each bracketed argument's items begin
};

// Each bracket level is converted on its own operator stack; the levels are kept in a list
// instead of recursion, so that deep nesting cannot exhaust the call stack. An operator takes
// its operands from its own brackets only, and brackets that are no argument list hold exactly
// one value: otherwise a dangling operator in one argument ("sum(k;k;1;3+)") would take the
// value of the argument before it, where the top level finds too few operands.
void FormulaCompiler::infixToPostfix(const std::vector<CFormItem>& tokens)
{
    std::vector<CFormItem>& out = parser.postfixItems;
    int depth = 0, maxDepth = 0;
    auto emitValue = [&](ConversionLevel& level, const CFormItem& item) {
        out.push_back(item);
        out.back().Next_ = nullptr;
        maxDepth = std::max(maxDepth, ++depth);
        ++level.values;
    };
    // A "%" with nothing behind it ("100 + 5%") reads like a percentage, whichever operator
    // then finds its operands short.
    bool percentSign = false;
    auto emitOp = [&](ConversionLevel& level, OpCode op) {
        const int operands = op == OpCode::Factorial ? 1 : 2;
        if (level.values < operands) {
            // The message of the evaluation that finds the stack short ("15%" reads like a
            // percentage: the hint says what % is).
            state.evalErrorText = engineText(op == OpCode::Remainder || percentSign ? 3494 : 3934);
            if (op != OpCode::None)
                state.noteFault(EvalFault::Kind::MissingOperand, typedOperator(opChar(op)));
            return false;
        }
        CFormItem item;
        item.ItemType = ItemKind::Operator;
        item.opCode = op;
        item.Op = opChar(op);
        out.push_back(item);
        depth -= operands - 1;
        level.values -= operands - 1;
        return true;
    };
    auto refuse = [&] {
        out.clear();
        parser.choices.clear();
        parser.stackDepth = 0;
    };

    std::vector<ConversionLevel> levels(1);
    size_t k = 0;
    const size_t last = tokens.size() - 1; // the final fresh item
    for (;;) {
        const CFormItem& item = tokens[k];
        ConversionLevel& level = levels.back();
        bool endLevel = false;
        switch (item.ItemType) {
        case ItemKind::Operator: {
            if (item.opCode == OpCode::Remainder &&
                (k + 1 >= last || tokens[k + 1].ItemType == ItemKind::CloseBracket ||
                 tokens[k + 1].ItemType == ItemKind::Operator))
                percentSign = true;
            const int priority = opPriority(item.opCode);
            if (priority < level.lastPriority) {
                while (!level.ops.empty() && opPriority(level.ops.back()) >= priority) {
                    if (!emitOp(level, level.ops.back()))
                        return refuse();
                    level.ops.pop_back();
                }
            } else if (priority == level.lastPriority && !level.ops.empty()) {
                if (!emitOp(level, level.ops.back()))
                    return refuse();
                level.ops.pop_back();
            }
            level.ops.push_back(item.opCode);
            level.lastPriority = priority;
            break;
        }
        case ItemKind::Function:
            level.pendingFunction = &item;
            break;
        case ItemKind::OpenBracket: {
            const bool argumentList = level.pendingFunction != nullptr;
            if (level.argumentList && !argumentList)
                level.argumentStarts.push_back(out.size());
            levels.emplace_back().argumentList = argumentList;
            ++k; // "(" is never the final item, so a successor exists
            continue;
        }
        case ItemKind::CloseBracket:
            endLevel = true;
            break;
        default:
            emitValue(level, item);
        }
        // Move on; arriving at the final item ends the level.
        if (!endLevel) {
            if (k < last)
                ++k;
            endLevel = k == last;
        }
        while (endLevel) {
            ConversionLevel& ending = levels.back();
            for (auto it = ending.ops.rbegin(); it != ending.ops.rend(); ++it)
                if (!emitOp(ending, *it))
                    return refuse();
            const int values = ending.values;
            const bool argumentList = ending.argumentList;
            const std::vector<size_t> starts = std::move(ending.argumentStarts);
            levels.pop_back();
            // "()" as a term has no value, "3!2" two, of which the evaluation would keep one.
            if (!argumentList && values != 1) {
                state.evalErrorText = engineText(3934);
                return refuse();
            }
            if (levels.empty())
                break;
            ConversionLevel& outer = levels.back();
            if (outer.pendingFunction) {
                // An "if" of three bracketed arguments, one value each: its branches are known,
                // so that a failure in the branch it does not take can be set aside.
                if (outer.pendingFunction->Op == QLatin1String("IF") && values == 3 &&
                    starts.size() == 3) {
                    BranchChoice choice;
                    choice.begin[0] = starts[1];
                    choice.end[0] = choice.begin[1] = starts[2];
                    choice.end[1] = out.size();
                    const int index = int(parser.choices.size());
                    out[choice.begin[0]].branch = 2 * index;
                    out[choice.begin[1]].branch = 2 * index + 1;
                    parser.choices.push_back(choice);
                    emitValue(outer, *outer.pendingFunction);
                    out.back().choice = index;
                    out.back().arguments = values;
                } else {
                    // A function's arity is the dispatcher's business; its call is one value.
                    emitValue(outer, *outer.pendingFunction);
                    out.back().arguments = values;
                }
                outer.pendingFunction = nullptr;
            } else {
                outer.values += values;
            }
            // The outer level moves on from the token where the inner one ended.
            if (k < last)
                ++k;
            endLevel = k == last;
        }
        if (levels.empty())
            break;
    }
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        out[i].Next_ = &out[i + 1];
        const OpCode next = out[i + 1].opCode;
        out[i].fuseNext = out[i].ItemType == ItemKind::Number && out[i].ComplexValue == 0.0 &&
                          (next == OpCode::Add || next == OpCode::Subtract ||
                           next == OpCode::Multiply || next == OpCode::Divide ||
                           next == OpCode::Power);
    }
    parser.stackDepth = maxDepth;
}
