#pragma once

#include <QString>

#include <vector>

// The 30-digit references of the math routines (tests/data/mpmath/generate.py).
struct MathReference {
    const char* routine;
    double a;
    double b;
    double c;
    double value;
};

inline const std::vector<MathReference>& mathReferences()
{
    static const std::vector<MathReference> all = {
#include "tests/data/mpmath/special.inc"
    };
    return all;
}

inline std::vector<MathReference> referencesOf(const char* routine)
{
    std::vector<MathReference> chosen;
    for (const MathReference& r : mathReferences())
        if (QLatin1String(r.routine) == QLatin1String(routine)) chosen.push_back(r);
    return chosen;
}

// The references of the routines of four arguments.
struct MathReference4 {
    const char* routine;
    double a;
    double b;
    double c;
    double d;
    double value;
};

inline const std::vector<MathReference4>& allReferences4()
{
    static const std::vector<MathReference4> all = {
#include "tests/data/mpmath/special4.inc"
    };
    return all;
}

inline std::vector<MathReference4> references4Of(const char* routine)
{
    std::vector<MathReference4> chosen;
    for (const MathReference4& r : allReferences4())
        if (QLatin1String(r.routine) == QLatin1String(routine)) chosen.push_back(r);
    return chosen;
}

// diff and fixP beside mpmath at 50 digits (numerics.inc): kind 0 a derivative, 1 a staircase
// away from its jumps, 2 a staircase at a jump, 3 a fixed point.
struct FormulaReference {
    const char* formula;
    double value;
    int kind;
};

inline const std::vector<FormulaReference>& formulaReferences()
{
    static const std::vector<FormulaReference> all = {
#include "tests/data/mpmath/numerics.inc"
    };
    return all;
}

// The references of the complex inverse functions: NAME(x + iy) = re + i im.
struct ComplexReference {
    const char* name;
    double x;
    double y;
    double re;
    double im;
};

inline const std::vector<ComplexReference>& complexReferences()
{
    static const std::vector<ComplexReference> all = {
#include "tests/data/mpmath/complex.inc"
    };
    return all;
}
