#pragma once

#include <QString>

class CVariables;
struct EvalState;

struct SumExpansion {
    bool found = false; // the text held a SUM1 or PROD1 form (also one that failed)
    bool ok = true;     // false: the compile ends (text 3938 or 3941)
};

// Expands SUM1(term; variable; start; end) and PROD1(...) in text into an explicit sum or
// product of copies of the term, the one-character variable replaced by each whole number from
// start to end: SUM1(k^2;k;1;3) becomes ((1^2)+(2^2)+(3^2)). All SUM1 forms first, then all
// PROD1 forms. A bound that is no number is read from vars. Fewer than four parts give text
// 3938; 12000 steps or more, a bound beyond 32 bits or an expanded text beyond the length limit
// give 3941.
SumExpansion expandSumForms(EvalState& state, const CVariables& vars, QString& text);
