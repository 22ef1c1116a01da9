#pragma once

#include "platform/core/checked.h"

#include <gtest/gtest.h>

// The kind of checked-arithmetic failure that f raises; a test failure when it raises none.
template <typename F>
checked::ArithmeticError::Kind failureOf(F&& f)
{
    try {
        f();
    } catch (const checked::ArithmeticError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no ArithmeticError";
    return checked::ArithmeticError::Kind::OutOfMemory;
}
