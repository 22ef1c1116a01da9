#pragma once

#include "engine/evalstate.h"

// Nested evaluations (a user variable holding a formula, a loop's term inside another loop's
// term) are counted, so that a chain that refers back to itself ends in an error, not in the
// exhaustion of the stack.
class NestingGuard {
public:
    explicit NestingGuard(EvalState& s) : state(s) { ++state.nestingDepth; }
    ~NestingGuard() { --state.nestingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    // True when no further evaluation may nest.
    static bool full(const EvalState& s) { return s.nestingDepth >= EvalState::maxNestingDepth; }

private:
    EvalState& state;
};
