// Any byte sequence as a formula: compile and evaluate it twice, and run the text helpers on it.
// Every input must end in a value or an error text; a value is never inf or NaN.
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/valuestack.h"
#include "functions/computation.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Every built-in name takes one value and gives a finite one, so that calls nest freely.
class AnyFunction final : public FunctionDispatcher {
public:
    double ExecFunct(CDoubleStack& stack, int, const QString&, CVariables&) override
    {
        const StackValue v = stack.Pop();
        const double r = std::isfinite(std::sin(v.item)) ? std::sin(v.item) : 0.0;
        stack.Push(r, false, 0.0);
        return r;
    }
};

struct Fixture {
    Fixture()
    {
        modParser::initParser(state, 8);
        installComputation(state, &functions);
        state.userVars.Add(QStringLiteral("u"), QStringLiteral("2*x+1"), 0, QString());
        state.userVars.Add(QStringLiteral("self"), QStringLiteral("self*2"), 0, QString());
        state.userVars.Add(QStringLiteral("h"), QStringLiteral("FFFF"), 3, QString());
        state.userConsts.add(UserConstant{QStringLiteral("g"), QString(), 9.81, 0});
        MatrixField m;
        m.columns.push_back(FieldColumn{QString(), {1.0, 2.0}});
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true,
                                   QStringLiteral("M"));
    }
    AnyFunction functions;
    EvalState state;
};

void check(double re, double im)
{
    if (!std::isfinite(re) || !std::isfinite(im))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    EvalState& state = fixture.state;
    if (size > 20000)
        return 0;
    const QString text = size > 0 && data[0] % 2
                             ? QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size))
                             : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    QString msg, pieces;
    modParser::checkBrackets(text, msg);
    modParser::getBracketArgs(text, 1, u'(', u')', pieces, 2);
    const QString formula = modParser::normalizeFormula(text, size > 1 && data[1] % 2);

    CParser parser(state);
    parser.Variables().Add(QStringLiteral("x"), 0.5);
    state.evalErrorText.clear();
    parser.ParseInfix(formula, QString(), 0, 0, QString(), false);
    if (state.evalErrorText.isEmpty()) {
        double im = 0.0;
        check(parser.Execute(im), im);
        parser.Variables().Add(QStringLiteral("x"), -1e300);
        im = 0.0;
        check(parser.Execute(im), im);
    }

    QString list = QStringLiteral("a=") + text.left(20);
    double im = 0.0;
    const QString result = modParser::evalFormula(state, text, list, false, im);
    if (!result.isEmpty())
        check(result.toDouble(), im);
    return 0;
}
