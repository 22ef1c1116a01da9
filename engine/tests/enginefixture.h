/*
 * Gives the engine tests a ready evaluation state and a small function dispatcher. The fixture
 * builds the engine tables and then hooks its own dispatcher into the state; eval normalises a
 * formula, compiles it at top level and runs it. Function arguments and results travel over the
 * stack, not through the return value of ExecFunct, and errors travel through evalErrorText.
 */
#pragma once

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/valuestack.h"

#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

// A dispatcher with the few functions the engine tests need: SIN and SQR on real numbers, and
// whatever a test registers.
class FakeFunctions : public FunctionDispatcher {
public:
    using Body = std::function<void(CDoubleStack&, CVariables&)>;

    FakeFunctions()
    {
        add("SIN", [](CDoubleStack& s, CVariables&) { s.Push(std::sin(s.Pop().item), false, 0); });
        add("SQR", [](CDoubleStack& s, CVariables&) { s.Push(std::sqrt(s.Pop().item), false, 0); });
    }

    // Adding a name again appends a body and redirects the name to it. With SIN at 0 and SQR at 1,
    // a second SQR gets 2, and the other ids stay valid.
    void add(const QString& name, Body body)
    {
        ids[name] = int(bodies.size());
        bodies.push_back(std::move(body));
    }

    // Matches exactly, so the caller must pass the name in upper case; -1 means unknown.
    int functionId(const QString& upperName) const override
    {
        const auto it = ids.find(upperName);
        return it == ids.end() ? -1 : it->second;
    }

    double ExecFunct(CDoubleStack& stack, int id, const QString& funct, CVariables& vars) override
    {
        ++calls;
        lastName = funct;
        if (id < 0) {
            stack.state().evalErrorText = QStringLiteral("no function ") + funct;
            return 0;
        }
        bodies[size_t(id)](stack, vars);
        return 0;
    }

    int calls = 0;
    QString lastName;

private:
    std::map<QString, int> ids;
    std::vector<Body> bodies;
};

// A fresh evaluation state with the engine tables built, English texts and "." as the decimal
// separator.
class EngineTest : public ::testing::Test {
protected:
    EngineTest()
    {
        ComBas::langOffset = 3000;
        rt::setLocale(QLocale::c());
        modParser::initParser(state, 8);
        state.dispatcher = &functions;
    }
    // The offset is shared by the whole process, so it must not leak into later tests.
    ~EngineTest() override { ComBas::langOffset = 0; }

    // Compiles as the worksheet does and evaluates once.
    double eval(const QString& formula, double* imag = nullptr)
    {
        CParser parser(state);
        for (const auto& [name, value] : vars)
            parser.Variables().Add(name, value);
        state.evalErrorText.clear();
        parser.ParseInfix(modParser::normalizeFormula(formula, true), QString(), 0, 0, QString(),
                          false);
        double im = 0;
        // After a compile error nothing runs and both parts are 0, so a caller tells a failure
        // from a true zero by evalErrorText.
        const double re = state.evalErrorText.isEmpty() ? parser.Execute(im) : 0.0;
        if (imag)
            *imag = im;
        return re;
    }

    QString text(int id, const QStringList& values = {}) const
    {
        return values.isEmpty() ? ComBas::resText(id) : ComBas::resText(id, values);
    }

    EvalState state;
    FakeFunctions functions;
    std::map<QString, double> vars;
};
