/*
 * Turns a press of Escape into an exception that unwinds the calculation.
 */
#include "math/mathfailure.h"

#include "platform/core/keystate.h"

void throwIfEscapePressed()
{
    if (keystate::escapePoller().escapePressed()) throw CalculationCanceled();
}
