#pragma once

#include <span>

class FunctionCall;

using Branch = void (*)(FunctionCall& call, int code);

// One built-in name of the formula language.
struct BuiltinFunction {
    const char* name;
    int valueCount;      // values taken from the stack; -1: n arguments and then their count n
    const char* picture; // how a failure shows the arguments (calltext.h); null: the last value
    Branch branch;
    int code; // selects the function within its branch
};

// The 202 built-in names in the order in which the dispatcher compares them.
std::span<const BuiltinFunction> builtinFunctionTable();
