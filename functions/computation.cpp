#include "functions/computation.h"

#include "functions/functionlibrary.h"

#include "engine/evalstate.h"
#include "matrixalgebra/operators.h"

void installComputation(EvalState& state, FunctionDispatcher* functions)
{
    state.dispatcher = functions ? functions : &builtinFunctions();
    state.matrixAlgebra = &matrixAlgebra();
}
