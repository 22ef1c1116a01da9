#pragma once

#include <QString>

struct EvalState;

// The function-call pre-pass of a compile. Every call of a built-in function or of a named
// matrix is written the way the tokenizer reads it, each argument in its own brackets and the
// arguments separated by "¬": max(1;2;3) becomes max((1)¬(2)¬(3)¬(3)). On the way defaults are
// filled in, text arguments move into the text-argument table, argument counts are appended
// and plot commands leave plotFormulaText. Calls inside an argument are handled after the call
// around them. Returns false when the compile must end: too few arguments (text 3952), or a
// text beyond the length limit (text 3941), a word or flag the function does not know, an empty
// argument. countRefused tells whether the end came from a count of arguments.
bool rewriteFunctionCalls(EvalState& state, QString& text, bool* countRefused = nullptr);
