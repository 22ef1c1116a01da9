#pragma once

#include <QString>

#include <span>

// A built-in physical constant of the formula language.
struct PhysicalConstant {
    const char* name; // UTF-8, as the formula writes it (compared without regard to case)
    double value;
    int captionText;  // its caption in the text table
};

// The 40 physical constants, all beginning with "c_".
std::span<const PhysicalConstant> physicalConstants();

// The constant of that name (case ignored), or null.
const PhysicalConstant* findPhysicalConstant(const QString& name);

// The mathematical constants as the formula language has them (both a little off the exact
// values, and used as they stand).
inline constexpr double kFormulaPi = 3.14159265358979;
inline constexpr double kFormulaE = 2.71828182845905;
