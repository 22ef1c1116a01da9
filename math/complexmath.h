#pragma once

// Complex elementary functions, the complex power behind "^", real reciprocal
// trigonometric and hyperbolic functions, and the polar form of a complex number.
// Pure computations in radians: no state, no settings. Every floating-point fault
// (division by zero, overflow, an argument outside a function's domain) throws
// checked::ArithmeticError (platform/core/checked.h); no function returns inf or NaN.

namespace modMathGeneral {

// A complex number: real part x, imaginary part y.
struct Complex {
    double x = 0.0;
    double y = 0.0;
};

// pi as the formula constant PI has it (15 significant digits).
inline constexpr double kPi = 3.14159265358979;

Complex newComplex(double x, double y);
Complex polarToComplex(double r, double phi);

// The helpers the complex functions are built from.
double Pythag2(double x, double y);        // hypotenuse without intermediate overflow
Complex C_Div(Complex a, Complex b);       // a / b by Smith's method; b = 0 fails
Complex C_Sqr(Complex z);                  // z * z
double ArcSin(double t);                   // fails outside [-1, 1]
double ArcCos(double t);                   // fails outside [-1, 1]

// (a + ib) ^ (c + id), principal value; a zero base fails. A whole-number exponent c (|c| up
// to 2^31, d = 0) multiplies the base by repeated squaring, other exponents take the polar form
// with the angle and the logarithm in as many bits as the parts' digits need.
Complex cPow(double a, double b, double c, double d);
// The same with a part beyond the double range as +-inf and the other part its value.
Complex cPowParts(double a, double b, double c, double d);

// Modulus of x + iy; the argument goes to arg (0 .. 2pi, -pi/2 on the negative
// imaginary axis).
double euler(double x, double y, double& arg);

// Complex functions of z = x + iy.
Complex cSin(double x, double y);
Complex cCos(double x, double y);
Complex cTan(double x, double y);
Complex cExp(double x, double y);
// e^(x + iy) with a part beyond the double range as +-limit and the other part its value.
Complex cExpSaturated(double x, double y, double limit);
Complex cLn(double x, double y);
Complex cSqr(double x, double y);
Complex cSgn(double x, double y);
Complex cArctan(double x, double y);
Complex cCot(double x, double y);
Complex cSinh(double x, double y);
Complex cCosh(double x, double y);
Complex cTanh(double x, double y);
Complex cSec(double x, double y);
Complex cCosec(double x, double y);
Complex cArcsin(double x, double y);
Complex cArccos(double x, double y);
Complex cArcsec(double x, double y);
Complex cArccosec(double x, double y);
Complex cArccot(double x, double y);
Complex cCoth(double x, double y);
Complex cCosech(double x, double y);
Complex cSech(double x, double y);
Complex cArsinh(double x, double y);
Complex cArcosh(double x, double y);
Complex cArtanh(double x, double y);
Complex cArsech(double x, double y);
Complex cArcosech(double x, double y);
Complex cArcoth(double x, double y);

// Real reciprocal and inverse functions (radians).
double arcsecReal(double x);
double arccosecReal(double x);
double arccotReal(double x);
double cosechReal(double x);
double sechReal(double x);
double cothReal(double x);
double arsinhReal(double x);
double arcoshReal(double x);
double artanhReal(double x);
double arsechReal(double x);
double arcosechReal(double x);
double arcothReal(double x);

}  // namespace modMathGeneral
