#pragma once

#include "platform/core/checked.h"

#include <libalglib/ap.h>

#include <string>

// Calls the numerical library: its exceptions and non-finite results become the failures of
// the checked arithmetic (overflow, division by zero at a singularity, else invalid argument).
template <class F> double alglibCall(F f)
{
    using Kind = checked::ArithmeticError::Kind;
    try {
        return checked::finite(f());
    } catch (const alglib::ap_error& e) {
        if (e.msg.find("Overflow") != std::string::npos)
            throw checked::ArithmeticError(Kind::Overflow);
        if (e.msg.find("Singularity") != std::string::npos)
            throw checked::ArithmeticError(Kind::DivisionByZero);
        throw checked::ArithmeticError(Kind::InvalidArgument);
    }
}
