#pragma once

#include "functions/functioncall.h"
#include "functions/functionlibrary.h"
#include "functions/statushint.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/valuestack.h"
#include "engine/variables.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "tests/support/qstringprinter.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

inline StackValue num(double re, double im = 0.0)
{
    return StackValue{re, false, im};
}

inline StackValue mat(int id, int imagId = 0)
{
    return StackValue{double(id), true, double(imagId)};
}

// Records what the element-wise loops write to the status-bar panel.
class RecordedHints : public StatusHint {
public:
    void setHint(const QString& text) override { texts.append(text); }
    QStringList texts;
};

// A fresh evaluation state with the real dispatcher, English texts, "." as the system's decimal
// separator and radian mode.
class FunctionsTest : public ::testing::Test {
protected:
    explicit FunctionsTest(std::vector<ExtraFunction> extras = {}) : library(std::move(extras))
    {
        ComBas::langOffset = 3000;
        ComBas::numberDisplay() = {};
        rt::setLocale(QLocale::c());
        modParser::initParser(state, 8);
        state.dispatcher = &library;
        library.setStatusHint(&hints);
    }
    ~FunctionsTest() override
    {
        keystate::setEscapePoller(nullptr);
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
    }

    // Pushes the arguments in writing order and calls the dispatcher as the evaluator does;
    // returns the value then on top of the stack (all zero when the stack is empty).
    StackValue call(const QString& name, std::initializer_list<StackValue> args)
    {
        state.evalErrorText.clear();
        for (const StackValue& v : args)
            stack.Push(v);
        stack.ExecFunct(name, vars, library.functionId(name));
        return stack.Count() > 0 ? top() : StackValue{};
    }

    StackValue top() const
    {
        StackValue v;
        v.item = stack.Peek(v.isMatrix, v.complexPart);
        return v;
    }

    // The whole failure text of a call that failed with description.
    QString failure(const QString& description, const QString& name, const QString& arguments)
    {
        return description + ComBas::resText(3937, QStringList{name, arguments});
    }

    QString refusal(int textId, const QString& name)
    {
        return ComBas::resText(textId, ComBas::resText(1363) + " \\cf2\\b " + name + "\\cf0\\b0 ");
    }

    // A formula compiled and evaluated as the worksheet does.
    double eval(const QString& formula, double* imag = nullptr)
    {
        CParser parser(state);
        state.evalErrorText.clear();
        parser.ParseInfix(modParser::normalizeFormula(formula, true), QString(), 0, 0, QString(),
                          false);
        double im = 0;
        const double re = state.evalErrorText.isEmpty() ? parser.Execute(im) : 0.0;
        if (imag) *imag = im;
        return re;
    }

    // A named matrix from its columns.
    int namedMatrix(const QString& name, std::vector<std::vector<double>> columns)
    {
        MatrixField m;
        for (auto& values : columns)
            m.columns.push_back(FieldColumn{QString(), std::move(values)});
        const int id = state.matrices.getFreeDataSlot(0);
        return state.matrices.storeMatrix(id, m, true, name);
    }

    std::vector<std::vector<double>> valuesOf(int id) const
    {
        std::vector<std::vector<double>> values;
        for (const FieldColumn& c : state.matrices.field(id).columns)
            values.push_back(c.values);
        return values;
    }

    void degrees() { state.angleFactor = 3.14159265358979 / 180.0; }

    EvalState state;
    FunctionLibrary library;
    RecordedHints hints;
    CDoubleStack stack{state};
    CVariables vars;
};
