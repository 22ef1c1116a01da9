// Compile-time resolution of the names of a formula.
#include "engine/compiler.h"

#include "engine/constants.h"
#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/namebinding.h"
#include "engine/parser.h"
#include "engine/textargs.h"

#include "math/numbertexts.h"
#include "platform/core/runtime.h"

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names other calculators use for a built-in function: the name here and an example.
struct OtherName {
    const char* other;
    const char* here;
    const char* example;
};
constexpr OtherName kOtherNames[] = {
    {"sqrt", "sqr", "sqr(16)"},          {"asin", "arcsin", "arcsin(0.5)"},
    {"acos", "arccos", "arccos(0.5)"},   {"atan", "arctan", "arctan(1)"},
    {"asinh", "arsinh", "arsinh(1)"},    {"acosh", "arcosh", "arcosh(2)"},
    {"atanh", "artanh", "artanh(0.5)"},  {"log10", "log", "log(1000)"},
    {"lg", "log", "log(1000)"},          {"sign", "sgn", "sgn(-3)"},
    {"fact", "!", "5!"},                 {"factorial", "!", "5!"},
    {"binom", "bincoeff", "bincoeff(5; 2)"}, {"nCr", "bincoeff", "bincoeff(5; 2)"},
    {"avg", "mean", "mean(1; 2; 3)"},    {"average", "mean", "mean(1; 2; 3)"},
    {"trunc", "FIX", "FIX(-2.5)"},
    {"stdev", "ssd", "ssd(1; 2; 3)"},
    {"stddev", "ssd", "ssd(1; 2; 3)"},
    {"mL", "ml", "conv(250; ml; l)"},
};

constexpr int kOtherNameText = 3745; // the name of another calculator for a built-in function
constexpr int kNoMedianText = 3714;  // median: none here, how to get one

} // namespace

// A built-in function or a named matrix (one leading sign ignored).
bool FormulaCompiler::isFunctionName(const QString& name) const
{
    const QString bare = name.startsWith(QLatin1Char('+')) || name.startsWith(QLatin1Char('-'))
                             ? name.mid(1)
                             : name;
    if (state.tables.isBuiltinName(bare))
        return true;
    if (state.isScopedName(bare))
        return false; // a running variable or local hides a matrix of its name
    const QString framed = QLatin1Char('|') + bare + QLatin1Char('|');
    return state.matrices.dataNameList().contains(framed, Qt::CaseInsensitive);
}

bool FormulaCompiler::isLocalName(const QString& name) const
{
    if (!parser.hasLocals)
        return false;
    for (const QString& local : parser.locals)
        if (sameName(local, name))
            return true;
    return false;
}

// Fills item for a name that is not a function call; the first rule that matches wins.
void FormulaCompiler::resolveTerm(const QString& name, CFormItem& item)
{
    auto number = [&](double re, double im = 0.0) {
        item.ItemType = ItemKind::Number;
        item.RealValue = re;
        item.ComplexValue = im;
    };
    auto readAtEvaluation = [&] {
        item.ItemType = ItemKind::Name;
        item.Op = name;
    };

    // A name a call binds (a running variable, create's row or column, a local) hides every
    // constant, variable and matrix of its name inside every term it reaches.
    if (isLocalName(name) || NameBinding::binds(state, parser.Variables(), name)) {
        readAtEvaluation();
        item.scoped = true;
        return;
    }
    if (!state.namesReadAsValues.contains(name, Qt::CaseInsensitive))
        state.namesReadAsValues.append(name);
    if (name.startsWith(QLatin1String("c_"), Qt::CaseInsensitive)) {
        if (const PhysicalConstant* c = findPhysicalConstant(name))
            return number(c->value);
    }
    if (sameName(name, QStringLiteral("PI")))
        return number(kFormulaPi);
    if (sameName(name, QStringLiteral("E")))
        return number(kFormulaE);
    if (name == QLatin1String("i") || name == QLatin1String("I")) {
        item.ItemType = ItemKind::ImaginaryUnit;
        item.Op = name;
        return;
    }
    for (const QString& plotVar : state.tables.plotVarNames)
        if (sameName(plotVar, name))
            return readAtEvaluation();
    if (const UserConstant* c = state.userConsts.find(name))
        return number(c->value);
    if (state.userVars.Existence(name))
        return readUserVariable(name, item);
    if (state.matrices.isDataName(name))
        return readAtEvaluation();
    if (parser.Variables().contains(name))
        return number(parser.Variables().Value(name, state.evalErrorText));
    state.evalErrorText = engineText(3942, {shownFormulaText(name)});
    const QString bare = name.startsWith(QLatin1Char('+')) || name.startsWith(QLatin1Char('-'))
                             ? name.mid(1)
                             : name;
    if (sameName(bare, QStringLiteral("median")))
        state.evalErrorText += QStringLiteral(" \\par\\par ") + engineText(kNoMedianText);
    for (const OtherName& o : kOtherNames)
        if (sameName(bare, QLatin1String(o.other)) && bare != QLatin1String(o.here))
            state.evalErrorText += QStringLiteral(" \\par\\par ")
                                   + engineText(kOtherNameText,
                                                {shownFormulaText(bare), QLatin1String(o.here),
                                                 QLatin1String(o.example)});
}

// A user variable: its text read in the notation of its number type, which becomes the
// result type. A value that came from the overflow value marks the evaluation as overflowed.
void FormulaCompiler::readUserVariable(const QString& name, CFormItem& item)
{
    const QString text = state.userVars.Value(name, state.resultType, state.evalErrorText);
    if (state.userVars.Overflowed(name))
        state.overflowReached = true;
    item.ItemType = ItemKind::Number;
    switch (state.resultType) {
    case 1: {
        QString digits = text;
        item.RealValue = modMathConversion::bin2num(digits);
        break;
    }
    case 2:
        item.RealValue = rt::val(QStringLiteral("&O") + text);
        break;
    case 3:
        item.RealValue = rt::val(QStringLiteral("&H") + text);
        break;
    case 5: {
        const auto roman = modMathConversion::roman2num(text);
        item.RealValue = roman.value;
        if (!roman.errorText.isEmpty())
            state.evalErrorText = roman.errorText;
        break;
    }
    case 4:
        // A date text; the serial that an assignment stores reads as a number.
        if (const auto serial = callargs::dateSerialOf(text.trimmed())) {
            item.RealValue = *serial;
            break;
        }
        [[fallthrough]];
    default: {
        double im = 0.0;
        item.RealValue = modParser::evalToDouble(state, modParser::normalizeFormula(text, true),
                                                 parser.Variables(), im);
        item.ComplexValue = im;
    }
    }
}
