#pragma once

#include "engine/formitem.h"

#include "services/names.h"

#include <QString>

#include <vector>

class CParser;
struct EvalState;

// The longest text a compiled formula may hold after all rewriting.
inline constexpr qsizetype maxFormulaLength = 12000;

// A character of a name in formula text: letters (with äöüµß), digits and "_", case ignored.
inline bool isIdentifierChar(QChar c)
{
    return ComBas::nameChars.contains(c.toLower());
}

inline bool isDigitOrMark(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
           || c == QLatin1Char(',');
}

// The run of digits and decimal marks ("." or ",") that starts at start.
struct DigitRun {
    qsizetype end = 0; // behind the run
    int marks = 0;
    bool comma = false; // one of the marks is a comma
};

inline DigitRun digitRunAt(const QString& text, qsizetype start)
{
    DigitRun run{start};
    for (; run.end < text.size() && isDigitOrMark(text[run.end]); ++run.end) {
        if (text[run.end] == QLatin1Char('.') || text[run.end] == QLatin1Char(',')) {
            ++run.marks;
            run.comma = run.comma || text[run.end] == QLatin1Char(',');
        }
    }
    return run;
}

// The compile of one formula into its parser's postfix list: the text phases, the tokenizer
// with its name resolution, and the conversion from infix to postfix.
class FormulaCompiler {
public:
    FormulaCompiler(CParser& parser, EvalState& state);

    int parseInfix(const QString& formula, const QString& sVariables, int iForm, int iFormType,
                   const QString& pVVars, bool subParsing);

    // Operator priority: the index of the operator group that holds c, 4 for none.
    static int opPriority(OpCode op);

private:
    void resetEvaluation();
    void addPlotVarNames(const QString& pVVars);
    void takeLocalNames(const QString& sVariables, int iForm);
    bool isCircular(const QString& text, int iForm, int iFormType) const;

    std::vector<CFormItem> tokenize(const QString& text);
    void infixToPostfix(const std::vector<CFormItem>& tokens);
    void resolveTerm(const QString& name, CFormItem& item);
    bool isFunctionName(const QString& name) const;
    bool isLocalName(const QString& name) const;
    void readUserVariable(const QString& name, CFormItem& item);

    CParser& parser;
    EvalState& state;
};

// Replaces "&&", "||", "^^" and removes blanks, each in one pass over the text.
void normalizeOps(QString& formulaText);
