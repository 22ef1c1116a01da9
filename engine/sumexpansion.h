#pragma once

#include <QString>

class CVariables;
struct EvalState;

// A valid call of the loop name (upper case, as a message shows it), for its messages:
// "SUM(k^2; k; 1; 10)", "DIFF(x^3; x; 2; 1)". Empty for a name that is no loop.
QString loopExample(const QString& name);

struct SumExpansion {
    bool found = false; // the text held a SUM1 or PROD1 form (also one that failed)
    bool ok = true;     // false: the compile ends (text 3938 or 3941)
};

// Expands SUM1(term; variable; start; end) and PROD1(...) in text into an explicit sum or
// product of copies of the term, the one-character variable replaced by each whole number from
// start to end: SUM1(k^2;k;1;3) becomes ((1^2)+(2^2)+(3^2)). The outermost form first; the
// forms in its term follow in each copy, their bounds read anew (SUM1(SUM1(j;j;1;k);k;1;3)). A
// bound that is no number is read from vars. Fewer than four parts give text
// 3938; 12000 steps or more, a bound beyond 32 bits or an expanded text beyond the length limit
// give 3941.
// Before the calls are rewritten: every start and end of a SUM1 or PROD1 form that is no plain
// number (a worksheet name, brackets, a term, "- 2") is evaluated with vars and written as its
// number, so that a bound sum takes is one SUM1 takes. A form with more than four parts is
// refused with a message that says what it takes. False after a failure (its text in
// evalErrorText).
bool readSumBounds(EvalState& state, CVariables& vars, QString& text);

SumExpansion expandSumForms(EvalState& state, CVariables& vars, QString& text);

// Before the calls are rewritten: the SUM1 and PROD1 forms whose term holds a call with a term
// of its own (sum, int, ...), so that the copies of that term, too, take the values of the
// form's variable: SUM1(sum(j*k; j; 1; 2); k; 1; 3). A call in the term that runs a variable
// of the form's name keeps it. found is set when a form was expanded; false after a failure
// (its text in evalErrorText).
bool expandFormsAroundTermCalls(EvalState& state, CVariables& vars, QString& text, bool& found);

// Text 3941 for a formula whose SUM1 or PROD1 forms grow too long when written out, with the
// hint that sum and prod take any number of values.
QString writtenOutTooLongText();
