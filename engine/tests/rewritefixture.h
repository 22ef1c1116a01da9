#pragma once

#include "engine/tests/enginefixture.h"

#include <vector>

// Compiles as the worksheet does and shows what the compile wrote: the rewritten text and the
// text-argument table. record() installs a function that takes its values off the stack the
// way the dispatcher does, so that a test sees which values and texts a call hands over.
class RewriteTest : public EngineTest {
protected:
    QString rewrite(const QString& formula)
    {
        CParser parser(state);
        for (const auto& [name, value] : vars)
            parser.Variables().Add(name, value);
        state.evalErrorText.clear();
        compileResult = parser.ParseInfix(modParser::normalizeFormula(formula, true));
        return parser.rewrittenText();
    }

    // The entries 0 .. textArgCount.
    QStringList table() const { return state.textArgs.mid(0, state.textArgCount + 1); }

    // A function that takes count values (-1: their count n on top, then n values), keeps them
    // in formula order with the text table and what is left on the stack, and pushes result.
    void record(const QString& upperName, int count, double result = 0)
    {
        functions.add(upperName, [this, count, result](CDoubleStack& s, CVariables&) {
            taken.clear();
            int n = count;
            if (count < 0) {
                n = int(s.Pop().item);
                taken.push_back(n);
            }
            for (int k = 0; k < n; ++k)
                taken.insert(taken.begin(), s.Pop().item);
            left = s.Count();
            texts = s.parsstr().mid(0, state.textArgCount + 1);
            s.Push(result, false, 0);
        });
    }

    // The values taken, as a formula would list them ("1 2 0 10").
    QString takenText() const
    {
        QStringList parts;
        for (double v : taken)
            parts << QString::number(v, 'g', 15);
        return parts.join(QLatin1Char(' '));
    }

    int compileResult = -1;
    std::vector<double> taken;
    int left = -1;
    QStringList texts;
};
