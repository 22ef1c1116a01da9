#pragma once

#include "engine/userconsts.h"

struct EvalState;

// The settings the start-up reads that decide how formulas evaluate and results show: the
// system decimal separator, the exponent forms (entry 53, fields 4 and 17), the number format
// (51), the decimal mode (5), the language (8), the angle mode (2) and the user constants. The
// program and the test driver both read them here, so that the two cannot differ.
namespace startsettings {

inline constexpr double kDegreeFactor = 3.14159265358979 / 180;

struct Read {
    bool degrees = false;
    UserConstants::LoadResult constants; // for the caller to report
};

Read readEvaluationSettings(EvalState& state);

// The number a settings text holds (the system's decimal separator); fallback when none.
double numberOf(const QString& text, double fallback);

} // namespace startsettings
