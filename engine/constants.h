#pragma once

#include <QString>

#include <numbers>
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

// The mathematical constants of the formula language: the doubles nearest to pi and e (their
// 15-digit display is 3.14159265358979 and 2.71828182845905).
inline constexpr double kFormulaPi = std::numbers::pi;
inline constexpr double kFormulaE = std::numbers::e;
