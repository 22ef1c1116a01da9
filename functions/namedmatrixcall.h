#pragma once

class FunctionCall;

// A named matrix used like a function, M(rows; columns), both arguments text indices (the
// columns taken at entry): one element, or a sub-matrix when either text holds ":". Bounds are
// formulas counted from 1 in which "end" is the number of rows or columns; "end" stays in the
// caller's variables.
void namedMatrixCall(FunctionCall& call);
