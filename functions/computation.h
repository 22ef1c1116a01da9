#pragma once

class FunctionDispatcher;
struct EvalState;

// Installs the computation collaborators of an evaluation: the built-in function library (or
// the given dispatcher), the matrix operators and the unit table. The main window, the test
// driver, the benchmarks and the fuzz targets all call it, so that they cannot differ.
void installComputation(EvalState& state, FunctionDispatcher* functions = nullptr);
