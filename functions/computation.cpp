/*
 * Points an evaluation state at its collaborators by address, so a dispatcher passed in must
 * outlive its use there.
 */
#include "functions/computation.h"

#include "functions/functionlibrary.h"
#include "functions/unittable.h"

#include "engine/evalstate.h"
#include "matrixalgebra/operators.h"

void installComputation(EvalState& state, FunctionDispatcher* functions)
{
    state.dispatcher = functions ? functions : &builtinFunctions();
    state.matrixAlgebra = &matrixAlgebra();
    state.units = &programUnitTable();
}
