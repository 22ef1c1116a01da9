#!/usr/bin/env python3
"""Reference values for the real elementary and special functions, at 30 digits.

Writes C++ initializer lists that the unit tests include:
  elementary.inc  {"NAME", x, value}             the built-in names in radians
  special.inc     {"name", a, b, c, value}       the routines of the math modules
  special4.inc    {"name", a, b, c, d, value}    the routines of four arguments
  complex.inc     {"NAME", x, y, re, im}         the complex functions of x + iy
  determinants.inc {order, seed, bound, singular, det}  exact determinants of whole numbers
  gaussiandeterminants.inc {"kind", order, seed, bound, re, im}  exact determinants of
                  Gaussian integers of orders 101 to 200
  linearalgebra.inc {"kind", rows, cols, {cells by rows}, {values}}  eigen, singular values,
                  inverses, condition numbers and determinants of scaled matrices, also of
                  orders 32 to 64
  numerics.inc    {"formula", value, kind}  diff and fixP at 50 digits, staircases at 40 points
  shown.inc       {"formula", value}  every shown digit right, or a comment that says how many
  shownparts.inc  {"formula", re, im}  both parts of a complex or special value, every shown
                  digit right (INFINITY: the part saturates beyond the range)
  polynom.inc     {x, y, s, {coefficients}, re, im}  polynomials whose powers leave the range
  display.inc     {x, "pattern", auto exponent, "text"}  the display's digits of the exact double
  probability.inc {"formula", value}  the probability family within two units of the last place
  slopes.inc      {"formula", value}  diff whatever the spelling, beside turning points, symmetric
                  values, saturations and the overflow value

Every argument is a double (printed so that it reads back exactly); mpmath evaluates the
function at that exact binary value. Run from any folder: python3 generate.py
"""

import math
import os
import random
import struct
import sys
from fractions import Fraction

import mpmath
from mpmath import mp, mpc, mpf

mp.dps = 40
HERE = os.path.dirname(os.path.abspath(__file__))


def arg(x):
    return repr(float(x))


def value(v):
    # A value below half the least subnormal reads back as 0; write it so.
    return "0.0" if v != 0 and abs(v) < mpf(2) ** -1075 else mp.nstr(v, 30)


def spread(values):
    return [float(v) for v in values]


TRIG = spread([-9.5, -3.0, -1.2, -0.3, 1e-9, 0.001, 0.5, 1.0, 2.0, 3.14159265358979, 4.4, 7.0, 1e3])
WIDE = spread([-1e300, -1e20, -12.5, -1.0, -1e-8, 1e-300, 1e-8, 0.25, 1.0, 3.5, 1e10, 1e300])
HYP = spread([-700.0, -20.0, -2.5, -0.5, 0.5, 1.0, 3.0, 20.0, 200.0, 709.0])
SMALL = spread([-1e-12, -1e-5, 1e-5, 0.01, 0.3])
# Beyond 1e154 the square of the argument leaves the range; the reciprocals still have values.
BEYOND_SQUARE = spread([-1e300, -2e200, -1.3595340286421974e+160, -1e155, 1e155,
                        1.3595340286421974e+160, 2e200, 1e300])
NEAR_ZERO = spread([-3.791984948920971e-11, 3e-09, 1e-300, -1e-100])

ELEMENTARY = {
    "SIN": (mp.sin, TRIG),
    "COS": (mp.cos, TRIG),
    "TAN": (mp.tan, TRIG),
    "COT": (mp.cot, TRIG),
    "SEC": (mp.sec, TRIG),
    "COSEC": (mp.csc, TRIG),
    "EXP": (mp.exp, spread([-745.0, -700.0, -20.0, -1.0, -1e-10, 1e-10, 0.5, 1.0, 10.0, 300.0, 709.0])),
    "LN": (mp.log, spread([1e-300, 1e-20, 0.1, 0.5, 0.999, 1.001, 2.0, 10.0, 1e10, 1e300])),
    "LOG": (mp.log10, spread([1e-300, 1e-20, 0.1, 0.5, 2.0, 10.0, 1000.0, 12345.678, 1e300])),
    "SQR": (mp.sqrt, spread([0.0, 1e-300, 1e-20, 0.5, 2.0, 10.0, 1e10, 1e300])),
    "ATN": (mp.atan, WIDE),
    "ARCTAN": (mp.atan, spread([-3.0, 0.75])),
    "ARCSIN": (mp.asin, spread([-1.0, -0.9, -0.5, -1e-9, 1e-9, 0.3, 0.7, 0.999, 1.0])),
    "ARCCOS": (mp.acos, spread([-1.0, -0.9, -0.5, -1e-9, 1e-9, 0.3, 0.7, 0.999, 1.0])),
    "ARCSEC": (mp.asec, spread([-1e10, -5.0, -1.5, -1.0000000001, 1.0, 1.0000000001, 1.5, 2.0,
                                100.0, 1e10]) + BEYOND_SQUARE),
    "ARCCOSEC": (mp.acsc, spread([-1e10, -5.0, -1.5, -1.0000000001, 1.0000000001, 1.5, 2.0, 100.0,
                                  1e10]) + BEYOND_SQUARE),
    "ARCCOT": (lambda x: mp.atan(1 / x), spread([-1e10, -5.0, -0.5, 0.5, 2.0, 100.0, 1e10]) +
               BEYOND_SQUARE),
    "SINH": (mp.sinh, HYP + SMALL),
    "COSH": (mp.cosh, HYP + SMALL),
    "TANH": (mp.tanh, HYP + SMALL),
    "SECH": (mp.sech, HYP),
    "COSECH": (mp.csch, HYP + SMALL + NEAR_ZERO),
    "COTH": (mp.coth, HYP + SMALL + NEAR_ZERO),
    "ARSINH": (mp.asinh, spread([-1e150, -1e8, -10.0, -0.5, -1e-10, 1e-300, 0.5, 1.0, 10.0, 1e8,
                                 1e150, 1e300])),
    "ARCOSH": (mp.acosh, spread([1.0000001, 1.5, 2.0, 10.0, 1e8, 1e150, 1e300])),
    "ARTANH": (mp.atanh, spread([-0.99, -0.5, -1e-12, 1e-10, 0.3, 0.5, 0.9, 0.999])),
    "ARSECH": (mp.asech, spread([1e-100, 1e-8, 0.1, 0.5, 0.66, 0.9999999999, 1.0])),
    "ARCOSECH": (mp.acsch, spread([-1e8, -2.0, -1e-8, 1e-8, 0.5, 2.0, 1e8]) + BEYOND_SQUARE),
    "ARCOTH": (mp.acoth, spread([-1e10, -3.0, -1.01, -1.0000000001, 1.0000000001, 1.01, 2.0, 10.0,
                                 1e10]) + BEYOND_SQUARE),
}

GAMMA_ARGS = spread([-170.5, -20.3, -3.5, -0.5, 1e-300, 1e-8, 0.5, 1.0, 2.5, 5.0, 10.1, 50.5, 100.0,
                     171.5])
LFAC_ARGS = spread([0, 1, 2, 3, 10, 20, 150, 151, 170, 171, 1000, 9999, 10000, 12345, 1e6, 1e10,
                    1e100])
BINCOEFF_ARGS = [(5, 2), (10, 3), (20, 10), (60, 30), (100, 50), (150, 75), (151, 75), (200, 100),
                 (340, 136), (500, 17), (1000, 500), (1020, 510), (10000, 3), (12345, 100),
                 (1e6, 5), (1e10, 2), (1e10, 9999999998), (1e15, 2), (1e15, 3), (1e15, 20)]
# Beyond the double range of the coefficient: its logarithm only.
LBINCOEFF_ARGS = [(1e300, 2), (1e300, 1e300), (1e15, 1e4), (1e15, 5e14), (1e10, 5e9), (1e6, 3e5),
                  (3000, 1500), (1e20, 1000)]
ERF_ARGS = spread([-30.0, -5.5, -2.5, -1.0, -1e-10, 1e-300, 1e-10, 0.1, 0.5, 1.0, 1.5, 2.0, 2.5,
                   3.0, 3.5, 4.0, 5.0, 6.0, 10.0, 26.0, 27.0])
ZETA_ARGS = spread([-171.5, -60.5, -31.0, -10.5, -3.5, -1.0, -0.5, -1e-10, 0.0, 1e-10, 0.25, 0.5,
                    0.9999, 1.0001, 1.5, 2.0, 2.5, 3.0, 4.0, 7.5, 20.0, 39.9, 40.0, 70.0, 1e3])
BETA_ARGS = [(0.5, 0.5), (1.0, 2.0), (2.5, 3.5), (10.0, 0.1), (30.0, 40.0), (-0.5, 0.25)]
# Beyond a + b = 171: one argument small, or both large.
BETA_ARGS += [(0.5, 1e6), (1e6, 0.5), (3.5, 1e10), (9.9, 500.0), (10.0, 200.0), (50.5, 1e4),
              (200.0, 250.0), (1e3, 1e3), (2.5, 1e100)]
PSI_ARGS = spread([-10.5, -0.5, 1e-8, 0.5, 1.0, 2.0, 10.0, 1e6])
DAWSON_ARGS = spread([-5.0, -1.0, 1e-8, 0.5, 0.9241388730, 2.0, 10.0, 1e4])
BESSEL_ARGS = [(x, n) for x in (0.1, 1.0, 2.5, 5.0, 10.0) for n in (0, 1, 2, 5, -3)] + \
              [(x, n) for x in (-7.5, 17.0, 30.0, 40.0, 50.0, 60.0, 150.0, 1e4)
               for n in (0, 1, 2, 10, 35, -3)]
# Whole and fractional orders l, negative ones too.
LAGUERRE_ARGS = [(x, n, l) for x in (0.0, 0.5, 2.0, 7.5) for n in (0, 1, 2, 5, 9)
                 for l in (0, 1, 3)] + \
                [(x, n, l) for x in (0.0, 1.0, 2.5, 30.0) for n in (1, 5, 12, 40)
                 for l in (0.5, -0.5, 2.5, -3.0, -7.25, 20.0)]
# The whole double range of the distribution functions: both tails down to the subnormal range.
TAILS = spread([-38.0, -37.5, -37.0, -30.0, -20.0, -12.5, -8.0, -5.0, -2.0, -1.0, -0.3, -1e-9,
                0.0, 1e-9, 0.3, 1.0, 2.0, 5.0, 8.0, 9.0, 12.5, 20.0, 38.0])
NORMAL_ARGS = [(-3.0, 0.0, 1.0), (-1.0, 0.0, 1.0), (0.0, 0.0, 1.0), (0.7, 0.0, 1.0),
               (2.5, 0.0, 1.0), (6.0, 0.0, 1.0), (10.0, 3.0, 2.5), (-4.0, 1.0, 0.5)] + \
              [(x, 0.0, 1.0) for x in TAILS] + \
              [(x, 2.5, 0.3) for x in spread([-9.0, 0.1, 2.4, 5.0, 13.5])] + \
              [(x, -1e3, 25.0) for x in spread([-1900.0, -1000.0, -999.9, 0.0])]
LOGNORMAL_ARGS = [(0.1, 0.0, 1.0), (1.0, 0.0, 1.0), (2.0, 0.0, 1.0), (5.0, 1.0, 0.5),
                  (30.0, 2.0, 1.5)] + \
                 [(float(mp.exp(z)), 0.0, 1.0) for z in TAILS] + \
                 [(1e6, 0.0, 1.0), (1e-20, 0.0, 1.0), (1e-20, 0.0, 30.0), (1e-10, 3.0, 2.0),
                  (1e300, 5.0, 20.0), (0.999999, 0.0, 1.0)]
STUDENT_ARGS = [(x, n) for n in (1.0, 2.0, 3.0, 7.5, 30.0) for x in (-4.0, -0.5, 0.0, 1.0, 3.0)] + \
               [(x, n) for n in (1.0, 3.0, 4.5, 30.0, 1e3, 1e6) for x in TAILS] + \
               [(9.0, 30.0), (-1e20, 2.0), (1e10, 5.0), (-1e300, 3.0), (-0.1, 1e10),
                (-1.8, 3e3), (-2.0, 1e5), (-5.0, 1e8)]
# The families with closed forms that 1 - e^... would cancel in the lower tail.
EXPONENTIAL_ARGS = [(x, a) for x, a in ((1e-12, 2.0), (1e-5, 3.0), (0.5, 1.0), (3.0, 2.0),
                                        (30.0, 1.0))]
WEIBULL_ARGS = [(1e-8, 0.5, 2.0), (1e-3, 2.0, 1.5), (0.7, 1.0, 3.0), (2.0, 0.5, 2.0),
                (3.0, 1.5, 0.5)]
KUMARASWAMY_ARGS = [(1e-6, 2.0, 3.0), (0.01, 0.5, 1.5), (0.5, 2.0, 3.0), (0.9, 4.0, 0.3),
                    (0.999, 2.0, 2.0)]
BREIT_WIGNER_ARGS = [(-1e12, 0.0, 1.0), (-1e6, 2.0, 0.5), (-3.0, 0.0, 1.0), (0.4, 0.0, 1.0),
                     (25.0, 1.0, 2.0), (1e9, 0.0, 1.0)]
ERLANG_ARGS = [(1e-5, 1.0, 3.0), (0.01, 2.0, 5.0), (1.5, 2.0, 1.0), (2.0, 1.5, 4.0),
               (40.0, 1.0, 10.0), (1e3, 1.0, 1e3), (0.5, 3.0, 60.0)]
# Densities whose factors leave the double range while their values do not.
ERLANG_DENS_ARGS = [(300.0, 1.0, 250.0), (1e4, 2.0, 2e4), (5.0, 3.0, 1.0), (150.0, 2.5, 400.0)]
VON_MISES_ARGS = [(0.5, 0.0, 800.0), (0.01, 0.0, 1000.0), (1.0, 0.5, 2.0), (-2.0, 0.3, -5.0),
                  (3.0, 0.0, 1e5), (0.0, 0.0, 1e-8), (2.9, -0.2, -750.0)]
HYP2F1_ARGS = [(1.0, 1.0, 2.0, 0.5), (0.5, 0.5, 1.5, 0.25), (1.5, 2.5, 3.7, -0.8),
               (0.3, 0.7, 2.1, 0.95), (0.5, 0.5, 2.0, 0.95), (1.0, 2.0, 3.0, 0.97),
               (1.0, 1.5, 2.0, 0.93), (2.5, 1.5, 3.0, 0.9), (-3.0, 2.0, 1.5, 0.7),
               (-2.0, 1.0, -5.0, 0.5), (0.2, 0.3, 0.4, -0.3), (1.0, 1.0, 3.0, 1.0),
               (2.0, 3.0, 4.0, 0.99), (0.25, 1.75, 0.5, 0.6)]
HYP1F1_ARGS = [(1.0, 2.0, 10.0), (0.5, 1.0, 1.0), (1.0, 2.0, 1.0), (2.0, 10.0, 1.0),
               (-1.0, -2.0, 3.0), (0.3, 1.7, -5.0), (1.5, 2.5, 30.0), (1.0, 2.0, -30.0),
               (2.5, 6.0, 120.0), (-2.5, 3.0, 0.7), (100.0, 100.05, 2.0), (0.5, 1.5, -0.25)]
# Series that cancel (negative a), terms beyond 1e300 whose sum still fits.
HYP1F1_ARGS += [(-300.0, 10.0, 1.0), (-1000.0, 0.5, 0.3), (-50.5, 3.5, 0.7), (-20.0, 2.5, -15.0),
                (-300.0, 10.0, 0.05), (1000.0, 1.0, 1.0), (1.15e5, 1.0, 1.0)]
BESSEL_REAL_J = [(v, x) for v in (0.5, 2.5, -0.3, -7.25, 1.5, 30.5, 45.2, 120.7)
                 for x in (0.001, 0.7, 3.0, 9.5, 17.0, 60.0) if v < 100 or x > 0.1] + \
                [(600.5, 450.0), (600.5, 600.0), (600.5, 800.0), (600.5, 200000.0), (3.0, 2.0),
                 (-600.5, 700.0), (-520.3, 900.0), (-1.3, 12.0), (1.3, 12.0), (-0.5, 12.0),
                 (-2.7, 12.0), (5.5, 12.0),
                 (-3.0, 2.0), (2.0, 1e-20), (-0.5, 1e-17)]
BESSEL_REAL_I = [(v, x) for v in (0.5, -0.5, 1.5, -2.3, 7.75, 40.5) for x in (0.01, 1.0, 5.0, 30.0,
                                                                             150.0, 600.0)]
BESSEL_REAL_YK = [(v, x) for v in (0.5, 1.3, -2.7, 5.5) for x in (0.1, 1.0, 4.0, 12.0)]
BESSEL_REAL_Y = BESSEL_REAL_YK + [(v, x) for v in (2.0, 2.0000001, -3.9999999, 40.25)
                                  for x in (0.3, 1.9, 2.1, 45.0)] + [(600.5, 700.0)]
BESSEL_REAL_K = BESSEL_REAL_YK + [(v, x) for v in (0.0, 0.05, 2.0, 7.0, 30.5, 60.0)
                                  for x in (0.01, 1.9, 2.1, 25.0, 600.0)] + [
    # near x = 0, where K_n is large but K_n+1 is beyond the number range
    (2.0, 3.623216836008577e-142), (4.0, 4.107406799941361e-67), (2.7, 1e-100), (1.5, 1e-150)]

# The built-in names whose values come from the numerical library, {name, a, b, c} as written in
# a formula (m; phi; type for ellipticalint, x; ... otherwise).
LIBRARY_CALLS = (
    [("ellipticalint", m, phi, t) for m in (0.0, 0.3, 0.9) for phi, t in ((0, 2), (0, 4))] +
    [("ellipticalint", m, phi, t) for m in (0.3, 0.9) for phi in (0.4, 1.2) for t in (1, 3)] +
    [("expint", x, 1, 2) for x in (-2.0, 0.3, 1.0, 15.0)] +
    [("expint", x, n, 1) for x in (0.3, 1.0, 15.0) for n in (0, 1, 4)] +
    [("fresnelint", x, t, 0) for x in (-1.5, 0.2, 1.0, 7.0) for t in (1, 2)] +
    [("trigint", x, t, 0) for x in (0.1, 1.0, 8.0) for t in (1, 2, 3, 4)] +
    [("incgamma", x, a, t) for x in (0.2, 1.0, 9.0) for a in (0.5, 3.0) for t in (1, 2)] +
    [("invincgamma", y, a, 2) for y in (0.1, 0.5, 0.9) for a in (0.5, 3.0)] +
    [("IncBeta", x, a, b) for x in (0.1, 0.5, 0.95) for a, b in ((2, 2), (0.5, 3.5))] +
    [("invincbeta", y, a, b) for y in (0.1, 0.5, 0.95) for a, b in ((2, 2), (0.5, 3.5))] +
    [("Airy", x, t, 0) for x in (-6.0, -1.0, 0.0, 0.5, 4.0) for t in (1, 2, 3, 4)] +
    # Beyond |x| = 10 the asymptotic forms: Bi up to the end of the range, Ai into the subnormals.
    [("Airy", x, t, 0) for x in (-1e12, -3.7e10, -123456.7, -1e3, -10.5, 10.0, 25.8, 26.0, 60.0,
                                 100.0, 104.2) for t in (1, 2, 3, 4)] +
    [("Airy", 104.43, 3, 0)] +
    [("Airy", x, t, 0) for x in (105.5, 107.0, 110.0) for t in (1, 2)] +
    [("trigint", x, t, 0) for x in (88.0, 150.0, 700.0, 717.0) for t in (3, 4)] +
    [("trigint", -300.0, 4, 0)] +
    [("IncBeta", x, a, b) for x, a, b in ((0.3, 1e-300, 2e-300), (0.5, 1e-200, 1e-200),
                                          (0.9, 3e-21, 1e-21))] +
    [("bessel", x, n, k) for x in (0.5, 3.0, 25.0) for n in (0, 1, 4) for k in (1, 2, 4)] +
    [("bessel", x, n, 3) for x in (0.5, 3.0, 25.0) for n in (0, 1)] +
    [("bessel", x, n, 1) for x in (-9.5, 38.0, 50.0, 60.0, 400.0) for n in (2, 3, 10, 35)] +
    [("hermite", x, n, 1) for x in (-1.3, 0.5, 2.0) for n in (0, 3, 12)] +
    [("legendre", x, n, 1) for x in (-0.7, 0.2, 0.9) for n in (0, 3, 12)] +
    [("chebyshev", x, n, t) for x in (-0.7, 0.2, 0.9) for n in (0, 3, 12) for t in (1, 2)] +
    [("Laguerre", x, n, 1) for x in (0.2, 1.5, 6.0) for n in (0, 3, 12)] +
    # Large orders of the incomplete gamma function, near x = a and in both tails.
    [("incgamma", x, a, t) for x, a in ((1e12, 1e12), (1e9, 1e9), (1e10, 1e10), (25.0, 20.5),
                                        (40.0, 25.0), (50.0, 100.0), (200.0, 100.0),
                                        (800.0, 1000.0), (1100.0, 1000.0), (99000.0, 1e5))
     for t in (1, 2)] +
    [("invincgamma", y, a, 2) for y in (1e-20, 0.3, 0.999) for a in (25.0, 1e3)] +
    # Orders so small that Q(a, x) is a E_1(x) to the last digit.
    [("incgamma", x, a, 2) for x, a in ((2.5418607491692535, 3.090189542552922e-106),
                                        (0.37, 4.2e-25), (13.75, 7.1e-300), (1e-5, 3e-21),
                                        (1.0, 1e-40), (97.5, 2.5e-100), (600.0, 1e-30))] +
    # E_n beyond x = 170, of negative orders (real for x < 0 too) and Ei far below 0.
    [("expint", x, n, 1) for x in (171.0, 200.0, 700.0) for n in (1, 3, 50)] +
    [("expint", x, n, 1) for x, n in ((2.0, -1), (-2.0, -1), (-3.0, -5), (0.5, -8), (30.0, -40))] +
    [("expint", x, 1, 2) for x in (-171.0, -600.0, 710.0)] +
    # The elliptic integrals of a negative parameter, and of m > 1 where m sin^2 phi < 1.
    [("ellipticalint", m, phi, t) for m in (-5.0, -0.5, -1e3) for phi, t in ((0, 2), (0, 4))] +
    [("ellipticalint", m, phi, t) for m in (-2.0, -0.5) for phi in (-1.2, 4.0) for t in (1, 3)] +
    [("ellipticalint", m, phi, t) for m, phi in ((1.5, 0.5), (3.0, -0.2), (1.0, 1.0))
     for t in (1, 3)])


def bisect(f, target, lo, hi):
    # The y in [lo, hi] with f(y) = target for an increasing f.
    lo, hi = mpf(lo), mpf(hi)
    for _ in range(160):
        mid = (lo + hi) / 2
        if f(mid) < target:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def library_value(name, a, b, c):
    a, b, c = mpf(a), mpf(b), mpf(c)
    if name == "ellipticalint":
        return {4: mp.ellipe(a), 3: mp.ellipe(b, a), 2: mp.ellipk(a)}.get(int(c), mp.ellipf(b, a))
    if name == "expint":
        # E_n of a large n cancels at 40 digits where x is large too.
        with mp.workdps(120):
            return +mp.ei(a) if c == 2 else +mp.expint(int(b), a)
    if name == "fresnelint":
        # The library's Fresnel integrals are those of pi t^2 / 2.
        return mp.fresnelc(a) if b == 2 else mp.fresnels(a)
    if name == "trigint":
        return {4: mp.shi(a), 3: mp.chi(a), 2: mp.si(a)}.get(int(b), mp.ci(a))
    if name == "incgamma":
        if b <= 20:
            return mp.gammainc(b, 0, a, regularized=True) if c != 2 else \
                mp.gammainc(b, a, mp.inf, regularized=True)
        # The lower integral's series does not converge at large a: 1 - Q with digits to spare.
        with mp.workdps(80):
            q = mp.gammainc(b, a, mp.inf, regularized=True)
            return +q if c == 2 else 1 - q
    if name == "invincgamma":
        return bisect(lambda y: -mp.gammainc(b, y, mp.inf, regularized=True), -a, 0, max(100, 10 * b))
    if name == "IncBeta":
        return mp.betainc(b, c, 0, a, regularized=True)
    if name == "invincbeta":
        return bisect(lambda y: mp.betainc(b, c, 0, y, regularized=True), a, 0, 1)
    if name == "Airy":
        return {4: mp.airybi(a, 1), 3: mp.airybi(a), 2: mp.airyai(a, 1)}.get(int(b), mp.airyai(a))
    if name == "bessel":
        return {4: mp.besselk, 3: mp.besseli, 2: mp.bessely}.get(int(c), mp.besselj)(int(b), a)
    if name == "hermite":
        return mp.hermite(int(b), a)
    if name == "legendre":
        return mp.legendre(int(b), a)
    if name == "chebyshev":
        return mp.chebyu(int(b), a) if c == 2 else mp.chebyt(int(b), a)
    return mp.laguerre(int(b), 0, a)


def student_cdf(x, n):
    return mp.betainc(n / 2, mpf(1) / 2, 0, n / (n + x * x), regularized=True) / 2 \
        if x <= 0 else 1 - student_cdf(-x, n)


def student_pdf(x, n):
    return mp.gamma((n + 1) / 2) / (mp.gamma(n / 2) * mp.sqrt(n * mp.pi)) \
        * (1 + x * x / n) ** (-(n + 1) / 2)


def laguerre(n, l, x):
    # The finite sum, exact for whole n and l (mpmath's hypergeometric form fails at x = 0).
    return mp.fsum((-1) ** m * mp.binomial(n + l, n - m) * mpf(x) ** m / mp.factorial(m)
                   for m in range(n + 1))


def hyp2f1(a, b, c, x):
    # A polynomial whose c is a non-positive integer ends before the pole: sum it directly.
    if c <= 0 and c == int(c):
        n = -int(a if a <= 0 and a == int(a) else b)
        return mp.fsum(mp.rf(a, k) * mp.rf(b, k) / mp.rf(c, k) * mpf(x) ** k / mp.factorial(k)
                       for k in range(n + 1))
    return mp.hyp2f1(mpf(a), mpf(b), mpf(c), mpf(x))


def log_binomial(n, k):
    # Enough digits that n - k keeps its value for n up to 1e300.
    with mp.workdps(400):
        return +mp.log(mp.binomial(mpf(n), mpf(k)))


def dawson(x):
    return mp.sqrt(mp.pi) / 2 * mp.exp(-x * x) * mp.erfi(x)


def special_rows():
    rows = []
    rows += [("gamma", x, 0, 0, mp.gamma(mpf(x))) for x in GAMMA_ARGS]
    rows += [("lfac", x, 0, 0, mp.loggamma(mpf(x) + 1)) for x in LFAC_ARGS]
    rows += [("bincoeff", n, k, 0, mp.binomial(n, k)) for n, k in BINCOEFF_ARGS]
    rows += [("lbincoeff", n, k, 0, log_binomial(n, k)) for n, k in BINCOEFF_ARGS + LBINCOEFF_ARGS]
    rows += [("erf", x, 0, 0, mp.erf(mpf(x))) for x in ERF_ARGS]
    rows += [("erfc", x, 0, 0, mp.erfc(mpf(x))) for x in ERF_ARGS]
    rows += [("zeta", s, 0, 0, mp.zeta(mpf(s))) for s in ZETA_ARGS]
    with mp.workdps(400):  # a + b keeps the digits of the smaller argument
        rows += [("beta", a, b, 0, +mp.beta(mpf(a), mpf(b))) for a, b in BETA_ARGS]
    rows += [("psi", x, 0, 0, mp.digamma(mpf(x))) for x in PSI_ARGS]
    rows += [("dawson", x, 0, 0, dawson(mpf(x))) for x in DAWSON_ARGS]
    rows += [("BesselJ", x, n, 0, mp.besselj(n, mpf(x))) for x, n in BESSEL_ARGS]
    rows += [("LaguerreG", x, n, l, laguerre(n, l, x)) for x, n, l in LAGUERRE_ARGS]
    rows += [("normalDist", x, m, s, mp.ncdf(mpf(x), mpf(m), mpf(s))) for x, m, s in NORMAL_ARGS]
    rows += [("logNormalDist", x, m, s, mp.ncdf(mp.log(mpf(x)), mpf(m), mpf(s)))
             for x, m, s in LOGNORMAL_ARGS]
    rows += [("studentDist", x, n, 0, student_cdf(mpf(x), mpf(n))) for x, n in STUDENT_ARGS]
    rows += [("studentDens", x, n, 0, student_pdf(mpf(x), mpf(n))) for x, n in STUDENT_ARGS
             if n < 1e6 and abs(x) < 1e6]
    rows += [("exponentialDist", x, a, 0, -mp.expm1(-mpf(a) * mpf(x)))
             for x, a in EXPONENTIAL_ARGS]
    rows += [("weibullDist", x, a, b, -mp.expm1(-mpf(a) * mpf(x) ** mpf(b)))
             for x, a, b in WEIBULL_ARGS]
    rows += [("kumaraswamyDist", x, a, b, 1 - (1 - mpf(x) ** mpf(a)) ** mpf(b))
             for x, a, b in KUMARASWAMY_ARGS]
    rows += [("breitWignerDist", x, x0, s, mpf(1) / 2 + mp.atan((mpf(x) - x0) / s) / mp.pi)
             for x, x0, s in BREIT_WIGNER_ARGS]
    rows += [("erlangDist", x, lam, n, mp.gammainc(n, 0, mpf(lam) * mpf(x), regularized=True))
             for x, lam, n in ERLANG_ARGS]
    rows += [("erlangDens", x, lam, n, mpf(lam) ** n * mpf(x) ** (n - 1) * mp.exp(-mpf(lam) * x)
              / mp.factorial(n - 1)) for x, lam, n in ERLANG_ARGS + ERLANG_DENS_ARGS]
    rows += [("vonMisesDens", x, mu, k, mp.exp(mpf(k) * mp.cos(mpf(x) - mpf(mu)))
              / (2 * mp.pi * mp.besseli(0, mpf(k)))) for x, mu, k in VON_MISES_ARGS]
    rows += [("hypergeometric1F1", a, b, x, mp.hyp1f1(mpf(a), mpf(b), mpf(x)))
             for a, b, x in HYP1F1_ARGS]
    rows += [("besselJRealOrder", v, x, 0, mp.besselj(mpf(v), mpf(x))) for v, x in BESSEL_REAL_J]
    rows += [("besselIRealOrder", v, x, 0, mp.besseli(mpf(v), mpf(x))) for v, x in BESSEL_REAL_I]
    rows += [("besselYRealOrder", v, x, 0, mp.bessely(mpf(v), mpf(x))) for v, x in BESSEL_REAL_Y]
    rows += [("besselKRealOrder", v, x, 0, mp.besselk(mpf(v), mpf(x))) for v, x in BESSEL_REAL_K]
    return rows


def four_argument_rows():
    rows = []
    rows += [("hypergeometric2F1", a, b, c, x, hyp2f1(a, b, c, x)) for a, b, c, x in HYP2F1_ARGS]
    rows += [("builtin:" + name, a, b, c, 0, library_value(name, a, b, c))
             for name, a, b, c in LIBRARY_CALLS]
    return rows


# The complex inverse functions on a grid of moduli from 1e-8 to 1e8 in all four quadrants,
# arguments near the axes among them, and on the axes (the cuts take the values mpmath gives,
# continuous with the quadrant counter-clockwise of them).
COMPLEX_INVERSE = {
    "ARCSIN": mp.asin, "ARCCOS": mp.acos, "ARCTAN": mp.atan, "ARCSEC": mp.asec,
    "ARCCOSEC": mp.acsc, "ARCCOT": lambda z: mp.atan(1 / z), "ARSINH": mp.asinh,
    "ARCOSH": mp.acosh, "ARTANH": mp.atanh, "ARSECH": mp.asech, "ARCOSECH": mp.acsch,
    "ARCOTH": mp.acoth,
}


def complex_grid():
    points = []
    for r in (1e-8, 1e-4, 0.3, 0.999, 1.0, 1.7, 1e4, 1e8):
        for t in (5e-9, 0.4, 1.1, 1.5707963):
            a, b = float(mpf(r) * mp.cos(t)), float(mpf(r) * mp.sin(t))
            points += [(a, b), (-a, b), (-a, -b), (a, -b)]
    points += [(-1e8, 0.5), (-1e5, 1.0), (-1e8, 1.0), (1e-7, -1e-7), (-0.5, 1e8), (-1e-7, -1e-7),
               (1.0, 1e-9), (-1.0, -1e-9), (1e-9, 1.0), (0.5, 1e-300), (1e300, 1e300)]
    for v in (0.5, 1.0, 2.0, 1e8, 1e160):
        points += [(v, 0.0), (-v, 0.0), (0.0, v), (0.0, -v)]
    return points


# The complex elementary functions with |z| < 1e-5, where cancelling forms lose digits: all four
# quadrants, near the axes and on the imaginary axis.
COMPLEX_NEAR_ZERO = {
    "SIN": mp.sin, "COS": mp.cos, "TAN": mp.tan, "COT": mp.cot, "SEC": mp.sec, "COSEC": mp.csc,
    "SINH": mp.sinh, "COSH": mp.cosh, "TANH": mp.tanh, "COTH": mp.coth, "SECH": mp.sech,
    "COSECH": mp.csch,
}


def near_zero_grid():
    points = []
    for r in (1e-300, 1e-12, 1e-8, 9e-6):
        for t in (5e-9, 0.4, 1.1, 1.5707963):
            a, b = float(mpf(r) * mp.cos(t)), float(mpf(r) * mp.sin(t))
            points += [(a, b), (-a, b), (-a, -b), (a, -b)]
    points += [(0.0, 1e-8), (0.0, -3e-9), (0.0, 9e-6)]
    return points


def complex_rows():
    rows = []
    for name, fn in COMPLEX_NEAR_ZERO.items():
        for x, y in near_zero_grid():
            with mp.workdps(700):
                w = fn(mpc(x, y))
            rows.append((name, x, y, w.real, w.imag))
    for name, fn in COMPLEX_INVERSE.items():
        for x, y in complex_grid():
            z = mpc(x, y)
            try:
                with mp.workdps(700):  # parts far below the modulus keep their digits
                    w = fn(z)
            except (ZeroDivisionError, ValueError):
                continue
            if mp.isinf(w.real) or mp.isinf(w.imag):
                continue
            rows.append((name, x, y, w.real, w.imag))
    return rows


# ---- Linear algebra -------------------------------------------------------------------------
# Whole-number matrices of order 6 to 60 with cells up to 1e5 in magnitude, drawn by a 64-bit
# linear congruential generator that the test repeats (so the table holds only its seed); a
# singular one has as last row the sum of its first two. The determinant is exact (fractions).

def lcg_cells(order, seed, bound, singular):
    x = seed
    rows = []
    for r in range(order):
        row = []
        for c in range(order):
            x = (x * 6364136223846793005 + 1442695040888963407) % 2 ** 64
            row.append((x >> 33) % (2 * bound + 1) - bound)
        rows.append(row)
    if singular:
        rows[-1] = [a + b for a, b in zip(rows[0], rows[1])]
    return rows


def exact_det(rows):
    """The determinant of exact binary values, as a fraction."""
    a = [[Fraction(v) for v in row] for row in rows]
    n, d = len(a), Fraction(1)
    for k in range(n):
        p = next((i for i in range(k, n) if a[i][k] != 0), None)
        if p is None:
            return Fraction(0)
        if p != k:
            a[k], a[p] = a[p], a[k]
            d = -d
        d *= a[k][k]
        for i in range(k + 1, n):
            f = a[i][k] / a[k][k]
            for j in range(k, n):
                a[i][j] -= f * a[k][j]
    return d


def exact_inverse(rows):
    """Gauss-Jordan on exact fractions: no tolerance decides on tiny pivots."""
    n = len(rows)
    a = [[Fraction(v) for v in row] + [Fraction(int(r == c)) for c in range(n)]
         for r, row in enumerate(rows)]
    for k in range(n):
        p = next(i for i in range(k, n) if a[i][k] != 0)
        a[k], a[p] = a[p], a[k]
        pivot = a[k][k]
        a[k] = [v / pivot for v in a[k]]
        for i in range(n):
            if i != k and a[i][k] != 0:
                f = a[i][k]
                a[i] = [v - f * w for v, w in zip(a[i], a[k])]
    return [row[n:] for row in a]


def from_fraction(q):
    return mpf(q.numerator) / q.denominator


DETERMINANTS = [(order, 1000 + order + (7 if singular else 0), bound, singular)
                for order, bound in ((6, 100000), (8, 100000), (12, 999), (20, 9), (20, 100000),
                                     (40, 1000), (60, 100), (60, 100000))
                for singular in (False, True)]


def determinant_rows():
    rows = []
    for order, seed, bound, singular in DETERMINANTS:
        d = int(exact_det(lcg_cells(order, seed, bound, singular)))
        # Python rounds an integer to the nearest double once; beyond the range an infinity.
        v = repr(float(d)) if abs(d) < 2 ** 1024 else "-INFINITY" if d < 0 else "INFINITY"
        rows.append("{%d, %dull, %d, %s, %s}," % (order, seed, bound, str(singular).lower(), v))
    return rows


# Gaussian-integer matrices of order 101 to 200, drawn by the same generator, real part then
# imaginary part of each cell by rows. "random" and "singular" (last row the sum of the first
# two) take their determinant from a fraction-free elimination over the Gaussian integers;
# "units" and "scaled" are L U, L unit lower and U upper triangular with cells drawn in turn
# (L's left of the diagonal, U's right of it, row by row), so the determinant is the product of
# U's diagonal: the units 1, i, -1, -i in turn, and for "scaled" 1 + i at every seventh place.

def lcg_draws(seed, bound):
    x = seed
    while True:
        x = (x * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        yield (x >> 33) % (2 * bound + 1) - bound


def gaussian_cells(kind, order, seed, bound):
    draw = lcg_draws(seed, bound)
    if kind in ("random", "singular"):
        rows = [[(next(draw), next(draw)) for _ in range(order)] for _ in range(order)]
        if kind == "singular":
            rows[-1] = [(a[0] + b[0], a[1] + b[1]) for a, b in zip(rows[0], rows[1])]
        return rows
    lower = [[(int(r == c), 0) for c in range(order)] for r in range(order)]
    upper = [[(0, 0)] * order for _ in range(order)]
    for r in range(order):
        upper[r][r] = gaussian_diagonal(kind, r)
        for c in range(order):
            if c < r:
                lower[r][c] = (next(draw), next(draw))
            elif c > r:
                upper[r][c] = (next(draw), next(draw))
    product = []
    for r in range(order):
        row = []
        for c in range(order):
            re = im = 0
            for k in range(min(r, c) + 1):
                (a, b), (u, v) = lower[r][k], upper[k][c]
                re += a * u - b * v
                im += a * v + b * u
            row.append((re, im))
        product.append(row)
    return product


def gaussian_diagonal(kind, k):
    if kind == "scaled" and k % 7 == 0:
        return (1, 1)
    return ((1, 0), (0, 1), (-1, 0), (0, -1))[k % 4]


def gaussian_times(x, y):
    return (x[0] * y[0] - x[1] * y[1], x[0] * y[1] + x[1] * y[0])


def gaussian_bareiss(rows):
    """Fraction-free elimination: every division by the previous pivot is exact."""
    a = [list(row) for row in rows]
    n, sign, previous = len(a), 1, (1, 0)
    for k in range(n - 1):
        p = next((i for i in range(k, n) if a[i][k] != (0, 0)), None)
        if p is None:
            return (0, 0)
        if p != k:
            a[k], a[p] = a[p], a[k]
            sign = -sign
        pivot, norm = a[k][k], previous[0] ** 2 + previous[1] ** 2
        conjugate = (previous[0], -previous[1])
        for i in range(k + 1, n):
            left = a[i][k]
            for j in range(k + 1, n):
                d = gaussian_times(a[i][j], pivot)
                t = gaussian_times(left, a[k][j])
                q = gaussian_times((d[0] - t[0], d[1] - t[1]), conjugate)
                assert q[0] % norm == 0 and q[1] % norm == 0
                a[i][j] = (q[0] // norm, q[1] // norm)
        previous = pivot
    d = a[n - 1][n - 1]
    return (sign * d[0], sign * d[1])


GAUSSIAN_DETERMINANTS = [("random", 101, 2101, 9), ("singular", 101, 2102, 9),
                         ("random", 104, 2104, 100000), ("units", 150, 2150, 1),
                         ("units", 200, 2200, 1), ("scaled", 200, 2201, 2)]


def rounded(d):
    # Python rounds an integer to the nearest double once; beyond the range an infinity.
    return repr(float(d)) if abs(d) < 2 ** 1024 else "-INFINITY" if d < 0 else "INFINITY"


def gaussian_determinant_rows():
    rows = []
    for kind, order, seed, bound in GAUSSIAN_DETERMINANTS:
        if kind in ("random", "singular"):
            d = gaussian_bareiss(gaussian_cells(kind, order, seed, bound))
        else:
            d = (1, 0)
            for k in range(order):
                d = gaussian_times(d, gaussian_diagonal(kind, k))
        rows.append('{"%s", %d, %dull, %d, %s, %s},' % (kind, order, seed, bound,
                                                        rounded(d[0]), rounded(d[1])))
    return rows


# Small matrices whose entries span the range: eigenvalues and singular values of matrices
# scaled by 2^-1000 .. 2^950 (exactly), symmetric matrices with repeated and clustered
# eigenvalues, inverses and condition numbers of diagonal and row-scaled matrices, and
# determinants of row-scaled matrices, one below the range.

def rng_matrix(rows, cols, seed, symmetric=False):
    import random
    g = random.Random(seed)
    a = [[g.uniform(-1, 1) for _ in range(cols)] for _ in range(rows)]
    if symmetric:
        for r in range(rows):
            for c in range(r):
                a[r][c] = a[c][r]
    return a


def scaled(a, s):
    return [[float(mpf(v) * mpf(2) ** s) for v in row] for row in a]


def to_mp(a):
    return mpmath.matrix([[mpf(v) for v in row] for row in a])


def sorted_eigenvalues(a):
    values = mp.eig(to_mp(a), left=False, right=False)
    return sorted(values, key=lambda z: (float(mpmath.re(z)), float(mpmath.im(z))))


SCALES = (-1000, -950, -500, 0, 500, 900, 950)
EIGEN_BASES = [[[2.0, 1.0], [1.0, 2.0]], [[1.0, 2.0], [3.0, 4.0]], [[0.0, -1.0], [1.0, 0.0]],
               rng_matrix(4, 4, 11), rng_matrix(6, 6, 12, True)]
SV_BASES = [[[1.0, 2.0], [3.0, 4.0]], [[1.0, 2.0], [3.0, 4.0], [5.0, 7.0]], rng_matrix(4, 3, 13),
            rng_matrix(3, 5, 14)]


def repeated_symmetric(values, seed):
    n = len(values)
    q, _ = mp.qr(to_mp(rng_matrix(n, n, seed)))
    a = q * mpmath.diag(values) * q.T
    cells = [[float(a[r, c]) for c in range(n)] for r in range(n)]
    for r in range(n):
        for c in range(r):
            cells[r][c] = cells[c][r]  # exactly symmetric after rounding
    return cells


SYMMETRIC = [
    [[-0.2044698023710116, -0.15097385966140606, 0.5868037136550183],
     [-0.15097385966140606, -0.11147419343470442, 0.43327679924781226],
     [0.5868037136550183, 0.43327679924781226, -1.6840560041942838]],
    repeated_symmetric([1, 1, 1, -2, 5], 21),
    repeated_symmetric([3, 3, 3, 3], 22),
    repeated_symmetric([0, 0, 1, 2, 2, 2], 23),
    repeated_symmetric([1, mpf(1) + mpf(10) ** -12, 2, 2 + mpf(10) ** -13], 24),
    repeated_symmetric([1e-300, 1e-300, 4e-300], 25),
]


def row_scaled(a, factors):
    return [[float(mpf(v) * mpf(f)) for v in row] for row, f in zip(a, factors)]


def dominant(n, seed):
    a = rng_matrix(n, n, seed)
    for k in range(n):
        a[k][k] += n
    return a


INVERTIBLE = [
    [[2.0, 0.0], [0.0, 1e-17]],
    [[1e8, 0.0], [0.0, 1e-8]],
    [[1e308, 0.0], [0.0, 1.0]],
    [[1e-300, 0.0, 0.0], [0.0, 1e300, 0.0], [0.0, 0.0, 3.0]],
    [[1e9, 2e9], [3e-9, 5e-9]],
    row_scaled(dominant(5, 31), [1e8, 1, 1e-8, 1, 1]),
    row_scaled(dominant(4, 32), [1e-200, 1e100, 1, 1e150]),
    [list(r) for r in zip(*row_scaled(dominant(4, 33), [1e120, 1e-120, 1, 1e-40]))],
]

DETERMINANT_SCALED = [
    [[1e200, 1e200], [1e-200, 2e-200]],
    row_scaled(dominant(5, 41), [1e100, 1e-150, 1, 1e-250, 1e290]),
    row_scaled(dominant(3, 42), [1e-200, 1e-200, 1]),  # 1e-400: below the range
    [[1e-310]],
]


# Matrices of order 32 and above, as the dense routines take them: inverses (with their
# condition numbers) and determinants of diagonally dominant matrices whose rows or columns are
# scaled far apart, at 60 digits (mpmath's own inverse and determinant).
LARGE_INVERTIBLE = [
    row_scaled(dominant(40, 61), [10.0 ** (8 * (k % 5 - 2)) for k in range(40)]),
    [list(r) for r in zip(*row_scaled(dominant(64, 62), [2.0 ** (30 * (k % 7 - 3))
                                                         for k in range(64)]))],
]
LARGE_DETERMINANT = [
    dominant(33, 63),
    row_scaled(dominant(48, 64), [10.0 ** (12 * (k % 3 - 1)) for k in range(48)]),
]


def cells_text(a):
    return "{" + ", ".join(arg(v) for row in a for v in row) + "}"


def values_text(vs):
    # A value beyond the range is an overflow.
    return "{" + ", ".join("INFINITY" if abs(v) >= mpf(2) ** 1024 else value(v) for v in vs) + "}"


def linear_algebra_rows():
    rows = []

    def add(kind, a, values):
        rows.append('{"%s", %d, %d, %s, %s},' % (kind, len(a), len(a[0]), cells_text(a),
                                                  values_text(values)))

    for base in EIGEN_BASES:
        for s in SCALES:
            a = scaled(base, s)
            values = []
            for z in sorted_eigenvalues(base):
                values += [mpmath.re(z) * mpf(2) ** s, mpmath.im(z) * mpf(2) ** s]
            add("eigval", a, values)
    for base in SV_BASES:
        for s in SCALES:
            sv = mp.svd_r(to_mp(base), compute_uv=False)
            add("sv", scaled(base, s), sorted((v * mpf(2) ** s for v in sv), reverse=True))
    for a in SYMMETRIC:
        values, _ = mp.eigsy(to_mp(a))
        add("symeig", a, sorted(values))
    for a in INVERTIBLE:
        m = to_mp(a)
        inverse = mpmath.matrix([[from_fraction(q) for q in row] for row in exact_inverse(a)])
        add("inv", a, [inverse[r, c] for r in range(m.rows) for c in range(m.cols)])
        add("kond1", a, [mp.mnorm(m, 1) * mp.mnorm(inverse, 1)])
        add("kondinf", a, [mp.mnorm(m, "inf") * mp.mnorm(inverse, "inf")])
    for a in DETERMINANT_SCALED:
        add("det", a, [from_fraction(exact_det(a))])
    for a in LARGE_INVERTIBLE:
        m = to_mp(a)
        inverse = m ** -1
        add("inv", a, [inverse[r, c] for r in range(m.rows) for c in range(m.cols)])
        add("kond1", a, [mp.mnorm(m, 1) * mp.mnorm(inverse, 1)])
        add("kondinf", a, [mp.mnorm(m, "inf") * mp.mnorm(inverse, "inf")])
    for a in LARGE_DETERMINANT:
        add("det", a, [mp.det(to_mp(a))])
    return rows


# Derivatives, large distributions, Fresnel integrals far out, 2F1 polynomials and the angle
# functions in degrees.
# diff(term; x; position; order), {"diff:term", position, order, 0, 0, value}: near 0, far from
# it at orders 2 and 3, and next to poles and branch points.
def _power_derivative(e, x, n):
    # d^n/dx^n x^e
    return mp.fprod(e - k for k in range(n)) * mpf(x) ** (e - n)


# The n-th derivatives in closed form.
DIFF_TERMS = {
    "exp(x)": lambda x, n: mp.exp(x),
    "cos(x)": lambda x, n: [mp.cos(x), -mp.sin(x), -mp.cos(x), mp.sin(x)][n % 4],
    "sin(x)": lambda x, n: [mp.sin(x), mp.cos(x), -mp.sin(x), -mp.cos(x)][n % 4],
    "tan(x)": lambda x, n: mp.diff(mp.tan, x, n),
    "sqr(x)": lambda x, n: _power_derivative(mpf(1) / 2, x, n),
    "ln(x)": lambda x, n: (-1) ** (n - 1) * mp.factorial(n - 1) / x ** n,
    "1/(x-3)": lambda x, n: (-1) ** n * mp.factorial(n) / (x - 3) ** (n + 1),
    "1/(x-1)": lambda x, n: (-1) ** n * mp.factorial(n) / (x - 1) ** (n + 1),
    "ln(x-1)": lambda x, n: (-1) ** (n - 1) * mp.factorial(n - 1) / (x - 1) ** n,
    "arctan(x)": lambda x, n: mp.diff(mp.atan, x, n),
    "x^3": lambda x, n: _power_derivative(3, x, n),
}
# (cos near 0 only where its derivative is not far below the rounding of cos x itself.)
DIFF_ARGS = [(t, x, 1) for t in ("exp(x)", "sin(x)", "arctan(x)")
             for x in (1e-300, 1e-20, 1e-8, -3e-5, 0.0)] + [("cos(x)", 0.0, 1), ("cos(x)", -3e-5, 1)] + \
            [(t, x, n) for t in ("sin(x)", "cos(x)") for x in (1e3, 1e5, 1e6, -2.5e6)
             for n in (1, 2, 3)] + \
            [("exp(x)", x, n) for x in (1e-20, 1e-8, 300.0) for n in (2, 3)] + \
            [("1/(x-3)", x, n) for x in (3.0000001, 2.99999, 3.001) for n in (1, 2, 3)] + \
            [("1/(x-1)", x, n) for x in (1.001, 0.999999) for n in (1, 2, 3)] + \
            [("tan(x)", x, n) for x in (1.5707, 1.5708, -1.57) for n in (1, 2, 3)] + \
            [("ln(x-1)", x, n) for x in (1.000001, 1.5) for n in (1, 2, 3)] + \
            [("sqr(x)", x, n) for x in (1e-10, 4.0) for n in (1, 2, 3)] + \
            [("ln(x)", x, n) for x in (1e-5, 3e7) for n in (1, 2, 3)] + \
            [("sqr(x)", 1e-300, 1), ("ln(x)", 1e-200, 1)] + \
            [("x^3", x, n) for x in (1e100, -7.0, 1e-50) for n in (1, 2, 3)]
# The Erlang distribution where its n is large; Poisson and binomial up to 1e7.
ERLANG_LARGE_ARGS = [(1e12, 1.0, 1e12), (1e9, 1.0, 1e9), (1e5, 1.0, 1e5), (2e6, 0.5, 1e6),
                     (0.999e7, 1.0, 1e7), (1.002e10, 1.0, 1e10)]
POISSON_ARGS = [(1e6, 999500.0), (1e5, 1e5), (1e7, 1e7), (99000.0, 1e5), (15.0, 12.5),
                (5e6, 4.99e6), (1e7, 1.001e7), (200.0, 150.0), (30.0, 0.5)]
BINOMIAL_ARGS = [(5e6, 1e7, 0.5), (5e5, 1e6, 0.5), (4999000.0, 1e7, 0.5), (3e5, 1e6, 0.3),
                 (1500.0, 1e7, 1e-4), (250.0, 1000.0, 0.25), (9999000.0, 1e7, 0.9999),
                 (400.0, 1000.0, 0.5), (7e6, 1e7, 0.7)]
FRESNEL_FAR = [1e4, 36974.5, 40001.0, 50000.5, -100000.5, 123456.789, 1000000.5, -3e6, 1e7, 100.3]
HYP2F1_POLYNOMIALS = [(-25.0, 20.5, 1.5, 0.9), (-37.0, 24.054029505037363, 3.839575957267759,
                                                  0.9433567169983137), (-30.0, 10.0, 2.0, 0.5)]
HYP2F1_POLYNOMIALS += [(float(-n), b, c, x) for n, b, c, x in
                       ((1, 3.5, 0.25, 1.0), (5, -7.5, 2.25, 0.3), (12, 15.5, 0.75, 0.99),
                        (20, 33.3, 4.5, 0.77), (28, -40.5, 1.5, 0.6), (33, 50.25, 7.75, 0.85),
                        (40, 35.5, 2.5, 0.95), (40, 12.0, -45.0, 0.5), (17, 0.5, 30.5, 1.0),
                        (9, 100.5, 0.125, 0.05))]
# ... and random ones: a from -40 to -1, b and c up to about 45, x in [0, 1].
_random = random.Random(52)
HYP2F1_POLYNOMIALS += [(float(-_random.randint(1, 40)), round(_random.uniform(-45, 45), 6),
                        round(_random.uniform(0.2, 40), 6), round(_random.uniform(0, 1), 6))
                       for _ in range(24)]
# The incomplete beta function and its inverse with a + b in the hundreds to millions.
INCBETA_WHOLE = [(0.499, 1e4, 1e4), (0.3334, 1e5, 2e5), (0.5, 5e6, 5e6 + 1), (0.45, 100.0, 100.0)]
INCBETA_ARGS = [(0.9, 150.5, 20.25), (0.33, 1000.0, 2000.0), (0.5, 300.5, 300.5),
                (1e-3, 2.5, 400.0)]
INVINCBETA_ARGS = [(0.3, 1000.0, 2000.0), (0.999, 150.5, 20.25), (1e-10, 400.0, 300.0)]
DEGREE_ARGS = spread([0.0, 30.0, 45.0, 60.0, 90.0, 135.0, 180.0, 225.0, 270.0, 315.0, 360.0, -45.0,
                      -90.0, -180.0, 405.0, 1e6 + 45, 0.1, 1e-10, 89.99999, 1e15, -1e15 - 90])
# Of the angle in turns of a half circle, so that the multiples of 90 degrees are exact.
DEGREE_FUNCTIONS = {"SIN": mp.sinpi, "COS": mp.cospi,
                    "TAN": lambda t: mp.sinpi(t) / mp.cospi(t),
                    "COT": lambda t: mp.cospi(t) / mp.sinpi(t),
                    "SEC": lambda t: 1 / mp.cospi(t), "COSEC": lambda t: 1 / mp.sinpi(t)}
DEGREE_INVERSES = {"ARCSIN": (mp.asin, spread([-1.0, -0.5, 0.5, 1.0, 0.3])),
                   "ARCCOS": (mp.acos, spread([-1.0, 0.0, 0.5, 1.0])),
                   "ARCTAN": (mp.atan, spread([1.0, -1.0, 1e10, 0.25]))}


def derivative(term, x, n):
    with mp.workdps(80):
        return +DIFF_TERMS[term](mpf(x), n)


def binomial_density(k, n, p):
    k, n, p = mpf(k), mpf(n), mpf(p)
    return mp.exp(mp.loggamma(n + 1) - mp.loggamma(k + 1) - mp.loggamma(n - k + 1) +
                  k * mp.log(p) + (n - k) * mp.log(1 - p))


def binomial_below(x, n, p):
    # P(X < x) from the densities that count: down from x - 1 below the mode, else one minus
    # the sum up from x; each further density by the exact ratio of neighbours.
    with mp.workdps(60):
        p = mpf(p)
        mode = int(mp.floor((n + 1) * p))
        k = int(x) - 1 if int(x) - 1 < mode else int(x)
        step = -1 if k < mode else 1
        term = binomial_density(k, n, p)
        total = 0
        while 0 <= k <= n and term > mpf(10) ** -45 * (total + term):
            total += term
            if step < 0:
                term *= k / (n - k + 1) * (1 - p) / p
            else:
                term *= (n - k) / (k + 1) * p / (1 - p)
            k += step
        return +total if step < 0 else 1 - total


def poisson_density(x, lam):
    x, lam = mpf(x), mpf(lam)
    return mp.exp(-lam + x * mp.log(lam) - mp.loggamma(x + 1))


def upper_gamma(a, x):
    with mp.workdps(80):
        return +mp.gammainc(mpf(a), mpf(x), mp.inf, regularized=True)


def polynomial_2f1(a, b, c, x):
    with mp.workdps(300):
        return +mp.fsum(mp.rf(a, k) * mp.rf(b, k) / mp.rf(c, k) * mpf(x) ** k / mp.factorial(k)
                        for k in range(int(-a) + 1))


def whole_incomplete_beta(x, a, b):
    # I_x(a, b) for whole a and b: the binomial probability of a or more successes in a + b - 1.
    with mp.workdps(60):
        n, k, x = int(a + b - 1), int(a), mpf(x)
        term = mp.exp(mp.loggamma(n + 1) - mp.loggamma(k + 1) - mp.loggamma(n - k + 1) +
                      k * mp.log(x) + (n - k) * mp.log(1 - x))
        total = 0
        while k <= n and term > mpf(10) ** -45 * (total + term):
            total += term
            term *= mpf(n - k) / (k + 1) * x / (1 - x)
            k += 1
        return +total


def accuracy_rows():
    rows = [("erlangDist", x, lam, n, 1 - upper_gamma(n, mpf(lam) * mpf(x)))
            for x, lam, n in ERLANG_LARGE_ARGS]
    rows += [("poissonDens", x, lam, 0, poisson_density(x, lam)) for x, lam in POISSON_ARGS]
    rows += [("poissonDist", x, lam, 0, upper_gamma(x, lam)) for x, lam in POISSON_ARGS]
    rows += [("binomialDens", k, n, p, binomial_density(k, n, p)) for k, n, p in BINOMIAL_ARGS]
    rows += [("binomialDist", k, n, p, binomial_below(k, n, p)) for k, n, p in BINOMIAL_ARGS]
    rows += [("degrees:" + name, x, 0, 0, fn(mpf(x) / 180))
             for name, fn in DEGREE_FUNCTIONS.items() for x in DEGREE_ARGS
             if not (name in ("TAN", "SEC") and x % 180 == 90) and
             not (name in ("COT", "COSEC") and x % 180 == 0)]
    rows += [("degrees:" + name, x, 0, 0, fn(mpf(x)) * 180 / mp.pi)
             for name, (fn, xs) in DEGREE_INVERSES.items() for x in xs]
    return rows


def accuracy_rows4():
    rows = [("diff:" + t, x, n, 0, 0, derivative(t, x, n)) for t, x, n in DIFF_ARGS]
    rows += [("builtin:fresnelint", x, t, 0, 0, mp.fresnelc(x) if t == 2 else mp.fresnels(x))
             for x in FRESNEL_FAR for t in (1, 2)]
    rows += [("hypergeometric2F1", a, b, c, x, polynomial_2f1(a, b, c, x))
             for a, b, c, x in HYP2F1_POLYNOMIALS]
    rows += [("builtin:IncBeta", x, a, b, 0, whole_incomplete_beta(x, a, b))
             for x, a, b in INCBETA_WHOLE]
    rows += [("builtin:IncBeta", x, a, b, 0, mp.betainc(a, b, 0, x, regularized=True))
             for x, a, b in INCBETA_ARGS]
    rows += [("builtin:invincbeta", y, a, b, 0,
              bisect(lambda t: mp.betainc(a, b, 0, t, regularized=True), y, 0, 1))
             for y, a, b in INVINCBETA_ARGS]
    return rows


# diff and fixP where the step search or the contraction estimate can be fooled, at 50 digits.
# {"formula", reference, kind}: kind 0 the value, kind 1 a staircase away from its jumps (0, or a
# message that a jump was seen), kind 2 a staircase at a jump (the message), kind 3 a fixed point,
# kind 4 the value of a formula with a fixed point.
# (INT is the integral; num2int rounds to a whole number, a half to the even one.)
STAIRCASE_POINTS = [-1e6 - 0.5, -300.5, -20.5, -7.25, -3.0, -2.0, -1.5, -1.0000001, -1.0, -0.999,
                    -0.5, -1e-9, 0.0, 1e-9, 0.3, 0.5, 0.999, 1.0, 1.0000001, 1.5, 1.5000001,
                    1.4999999, 2.0, 2.5, 3.0, 3.14159, 3.145, 3.1449999, 3.1450001, 7.25, 9.995,
                    10.0, 20.5, 20.999, 100.0, 300.5, 1234.5, 1e6 + 0.5, 2.675, 0.125]


def _decimal_tie_jumps(x, places):
    # ROUND(x; places) rounds the shortest decimal digits of x, a tie to the even neighbour: its
    # jumps sit at the ties, and a double whose shortest digits are a tie is one.
    text = repr(float(x))
    if "e" not in text and "." in text:
        decimals = text.split(".")[1]
        if len(decimals) == places + 1 and decimals[-1] == "5":
            return [mpf(x)]
    unit = mpf(10) ** -places
    m = mp.floor(mpf(x) / unit)
    return [(m + mpf(1) / 2) * unit, (m - mpf(1) / 2) * unit, (m + mpf(3) / 2) * unit]


def _whole_jumps(x, zero_jumps):
    n = mp.floor(mpf(x))
    return [k for k in (n - 1, n, n + 1, n + 2) if zero_jumps or k != 0]


STAIRCASES = {
    "FIX(x)": lambda x: _whole_jumps(x, False),
    "num2int(x)": lambda x: [k + mpf(1) / 2 for k in _whole_jumps(x, True)],
    "ROUND(x;2)": lambda x: _decimal_tie_jumps(x, 2),
    "sgn(x)": lambda x: [mpf(0)],
    "if(x<1.5;0;2)": lambda x: [mpf(3) / 2],
}

DIFF_ROWS = [("diff(sqr(1-x^2);x;-0.9999999)", lambda x: -x / mp.sqrt(1 - x * x), -0.9999999),
             ("diff(sqr(x^2-4);x;2.0000001)", lambda x: x / mp.sqrt(x * x - 4), 2.0000001),
             ("diff(FIX(x)+x^2;x;20.5)", lambda x: 2 * x, 20.5),
             ("diff(FIX(x)^2;x;300.5)", lambda x: 0, 300.5),
             ("diff(ROUND(x;2);x;3.14159)", lambda x: 0, 3.14159),
             ("diff(FIX(x);x;20.5)", lambda x: 0, 20.5),
             ("diff(num2int(x)*x;x;-2.2)", lambda x: -2 * x / x, -2.2),
             # A staircase beside a steep smooth part: its jumps are no slope.
             ("diff(FIX(x)+x^3;x;20.5)", lambda x: 3 * x ** 2, 20.5),
             ("diff(FIX(x)+x^2;x;1000.5)", lambda x: 2 * x, 1000.5),
             ("diff(ROUND(x;0)+x^3;x;50.25)", lambda x: 3 * x ** 2, 50.25),
             ("diff(FIX(x)*3+x^3;x;7.5)", lambda x: 3 * x ** 2, 7.5),
             ("diff(FIX(x)*3+x^3;x;100.25)", lambda x: 3 * x ** 2, 100.25),
             ("diff(FIX(x)*3+x^3;x;1000.5)", lambda x: 3 * x ** 2, 1000.5),
             ("diff(FIX(x)*3+x^3;x;-33.5)", lambda x: 3 * x ** 2, -33.5),
             ("diff(FIX(x)+x^3;x;1000.5)", lambda x: 3 * x ** 2, 1000.5),
             ("diff(num2int(x)+x^4;x;10.25)", lambda x: 4 * x ** 3, 10.25),
             ("diff(ROUND(x;1)*10+exp(x);x;5.02)", mp.exp, 5.02),
             ("diff(if(x<2;0;5)+x^3;x;2.3)", lambda x: 3 * x ** 2, 2.3),
             # Beside the end of the domain, where the rounding inside the term hides digits.
             ("diff(sqr(9-x^2);x;2.9999999)", lambda x: -x / mp.sqrt(9 - x * x), 2.9999999),
             ("diff((1-x^2)^0.5;x;0.99999999)", lambda x: -x / mp.sqrt(1 - x * x), 0.99999999),
             ("diff(arcsin(x);x;0.9999999999)", lambda x: 1 / mp.sqrt(1 - x * x), 0.9999999999),
             ("diff(arcsin(x);x;0.9999999;2)", lambda x: x / (1 - x * x) ** 1.5, 0.9999999),
             ("diff(ln(1-x^2);x;0.9999999)", lambda x: -2 * x / (1 - x * x), 0.9999999),
             ("diff(arccos(x);x;-0.99999999)", lambda x: -1 / mp.sqrt(1 - x * x), -0.99999999),
             ("diff(sqr(4-x^2);x;-1.9999999)", lambda x: -x / mp.sqrt(4 - x * x), -1.9999999),
             ("diff(ln(x^2-1);x;1.0000001)", lambda x: 2 * x / (x * x - 1), 1.0000001),
             ("diff(arcsin(x);x;-0.999999;3)", lambda x: (1 + 2 * x * x) / (1 - x * x) ** 2.5,
              -0.999999),
             ("diff(sqr(1-x^2);x;0.9999;2)", lambda x: -1 / (1 - x * x) ** 1.5, 0.9999),
             ("diff(arcosh(x);x;1.0000001)", lambda x: 1 / mp.sqrt(x * x - 1), 1.0000001),
             # Values in the subnormal range.
             ("diff(x^2;x;7.5e-160)", lambda x: 2 * x, 7.5e-160),
             ("diff(x^3;x;1e-105)", lambda x: 3 * x * x, 1e-105),
             ("diff(x^2;x;-3e-162)", lambda x: 2 * x, -3e-162),
             ("diff(x*sin(x);x;2e-160)", lambda x: mp.sin(x) + x * mp.cos(x), 2e-160)]

# a x + b from 0: the fixed point b / (1 - a) of the doubles a and b.
FIXP_ROWS = [("fixP(0.99999*x+0.00005;x;0;10;10000000;0)", 0.99999, 0.00005),
             ("fixP(0.999999*x+0.000005;x;0;8;100000000;0)", 0.999999, 0.000005),
             ("fixP(0.5*x+1;x;0;14;1000;0)", 0.5, 1.0),
             ("fixP(0.999*x+0.003;x;0;12;1000000;0)", 0.999, 0.003),
             # Rates near -1, where the rounded iterates end in a cycle, and near 1 at 14 digits.
             ("fixP(-0.99*x+1.23;x;0;12;100000000;0)", -0.99, 1.23),
             ("fixP(-0.999*x+1.23;x;0;13;100000000;0)", -0.999, 1.23),
             ("fixP(-0.9999*x+1.23;x;0;14;100000000;0)", -0.9999, 1.23),
             ("fixP(-0.99999*x+0.7;x;0;12;100000000;0)", -0.99999, 0.7),
             ("fixP(-0.9*x+1.23;x;0;14;100000000;0)", -0.9, 1.23),
             ("fixP(0.9999*x+0.0003;x;0;14;100000000;0)", 0.9999, 0.0003)]

# Fixed points close to the middle between two roundings of the digits asked for.
FIXP_ROOT_ROWS = [("fixP(sqr(x+0.95);x;1;6;1000000;0)",
                   lambda: mp.findroot(lambda t: mp.sqrt(t + mpf(0.95)) - t, 1.6)),
                  ("fixP(sqr(x+4.95);x;1;8;1000000;0)",
                   lambda: mp.findroot(lambda t: mp.sqrt(t + mpf(4.95)) - t, 2.8)),
                  # more digits asked than the display shows: rounded once, to those shown
                  ("fixP(sqr(x+2.62);x;1;10;1000000;0)",
                   lambda: mp.findroot(lambda t: mp.sqrt(t + mpf(2.62)) - t, 2.2)),
                  # A falling term contracting slowly: the digits are there within the
                  # default number of iterations, each iterate on the other side of the point.
                  ("fixP(cos(x)+1.08;x;1;12;1000;0)",
                   lambda: mp.findroot(lambda t: mp.cos(t) + mpf(1.08) - t, 1.32)),
                  ("fixP(cos(x)+1.17;x;1;8;1000;0)",
                   lambda: mp.findroot(lambda t: mp.cos(t) + mpf(1.17) - t, 1.37))]

# A fixed point in a calculation, {"formula", fixed point times a power of ten}: the value goes on
# with the digits the comment shows.
FIXP_VALUE_ROWS = [("fixP(sqr(x+2);x;1)*10", lambda: mpf(20)),
                   ("fixP(cos(x);x;1;6;1000;0)*10",
                    lambda: 10 * mp.findroot(lambda t: mp.cos(t) - t, 0.739)),
                   ("fixP(-0.99*x+1.23;x;0;12;100000000;0)*100", lambda: 100 * mpf(1.23) /
                    (1 - mpf(-0.99))),
                   ("fixP(exp(-x);x;1;9;1000;0)*1000",
                    lambda: 1000 * mp.findroot(lambda t: mp.exp(-t) - t, 0.567))]


def numerics_rows():
    with mp.workdps(50):
        rows = [(f, fn(mpf(x)), 0) for f, fn, x in DIFF_ROWS]
        for term, jumps in STAIRCASES.items():
            for x in STAIRCASE_POINTS:
                nearest = min(abs(mpf(x) - j) for j in jumps(x))
                rows.append(("diff(%s;x;%s)" % (term, repr(float(x))), mpf(0),
                             2 if nearest == 0 else 1))
        rows += [(f, mpf(b) / (1 - mpf(a)), 3) for f, a, b in FIXP_ROWS]
        rows += [(f, v(), 3) for f, v in FIXP_ROOT_ROWS]
        rows += [(f, v(), 4) for f, v in FIXP_VALUE_ROWS]
        return ['{"%s", %s, %d},' % (f, mp.nstr(v, 50), kind) for f, v, kind in rows]


# Every shown digit right, or a comment that says how many are: integrals of steps and
# staircases, determinants beside singular, distributions whose factors leave the range while
# their values do not, and the special functions that the net of scripts/accuracy found wrong.
# {"formula", reference at 50 digits}; a reference beyond the double range expects a message.
def _fix(u):
    return mp.floor(u) if u >= 0 else -mp.floor(-u)


def _staircase_integral(f, lo, hi, jumps):
    lo, hi = mpf(lo), mpf(hi)
    points = sorted(set([lo, hi] + [j for j in jumps if lo < j < hi]))
    return mp.quad(f, points)


def _tenths(lo, hi):
    return [mpf(k) / 10 + mpf(1) / 20 for k in range(int(lo * 10) - 2, int(hi * 10) + 2)]


def _wholes(lo, hi):
    return [mpf(k) for k in range(int(math.floor(lo)) - 1, int(math.ceil(hi)) + 2)]


def _student_cdf(x, n):
    x, n = mpf(x), mpf(n)
    lower = mp.betainc(n / 2, mpf(1) / 2, 0, n / (n + x * x), regularized=True) / 2
    return lower if x < 0 else 1 - lower


def _student_pdf(x, n):
    x, n = mpf(x), mpf(n)
    return mp.exp(mp.loggamma((n + 1) / 2) - mp.loggamma(n / 2) - mp.log(n * mp.pi) / 2 -
                  (n + 1) / 2 * mp.log1p(x * x / n))


def shown_digit_rows():
    X = mpf
    rows = [
        ("int(if(x >= 2; x; 0); x; 0; 3)", _staircase_integral(lambda x: x if x >= 2 else 0, 0, 3, [X(2)])),
        ("int(k1 <= 2; k1; 0; 3)", X(2)),
        ("int(if(x >= 0.7; sin(x); 0); x; 0; 1)", mp.cos(X("0.7")) - mp.cos(1)),
        ("int(if(x < 1.5; 0; 2); x; 0; 3.3)", X("3.6")),
        ("int(sgn(x-0.3)*cos(x); x; -1; 2)",
         _staircase_integral(lambda x: mp.sign(x - X("0.3")) * mp.cos(x), -1, 2, [X("0.3")])),
        ("int(FIX(x)*3+x^2; x; -1.3; 4.1)",
         _staircase_integral(lambda x: 3 * _fix(x) + x * x, -1.3, 4.1, _wholes(-1.3, 4.1))),
        ("int(3*FIX(x)+ln(1+(-1*x+1)^2); x; 4.2; 6)",
         _staircase_integral(lambda x: 3 * _fix(x) + mp.log(1 + (1 - x) ** 2), 4.2, 6, _wholes(4.2, 6))),
        ("int(ROUND(x;1); x; 0; 1)", X("0.5")),
        ("int(ROUND(x;1); x; 3.9; 11.91)",
         _staircase_integral(lambda x: mp.nint(10 * x) / 10, 3.9, 11.91, _tenths(3.9, 11.91))),
        ("int(-2*ROUND(x;1)+erf(0.5*x); x; 3.9; 11.91)",
         _staircase_integral(lambda x: -2 * mp.nint(10 * x) / 10 + mp.erf(x / 2), 3.9, 11.91,
                             _tenths(3.9, 11.91))),
        ("int(erf(20*x-1.7); x; 0; 1.4)", mp.quad(lambda x: mp.erf(20 * x - X("1.7")), [0, X("0.085"), X("1.4")])),
        ("int(sin(x); x; 0; 1000)", 1 - mp.cos(1000)),
        ("int(sin(x); x; -1; 1)", X(0)),
        # 1 * 6.000000000000001 - 2 * 3 is the rounding of the last cell, 2^-50 * 4 / 4.
        # Binomial coefficients beyond 2^64: their steps round below the double's last place.
        ("bincoeff(600;235)", mp.binomial(600, 235)),
        ("bincoeff(916;237)", mp.binomial(916, 237)),
        ("bincoeff(1000;300)", mp.binomial(1000, 300)),
        ("bincoeff(1020;1019)", mp.binomial(1020, 1019)),
        ("bincoeff(100000;60)", mp.binomial(100000, 60)),
        ("det(matrix(1:2;3:6.000000000000001))", X(float("6.000000000000001")) - 6),
        ("det(matrix(1.5:2;3:4.000000000000001))", X("1.5") * X(float("4.000000000000001")) - 6),
        ("det(create(120;120;m+n))", X(0)),
        ("det(matrix(0:0;1.5:2))", X(0)),
        ("dist_bw(-1e300;0;1e-300)", -mp.atan(X("1e-300") / X("-1e300")) / mp.pi),
        ("dist_bw(1e300;0;1e-300)", 1 - mp.atan(X("1e-300") / X("1e300")) / mp.pi),
        ("dens_bw(-1e308;1e308;1e308)", X("1e308") / mp.pi / ((X("-1e308") - X("1e308")) ** 2 + X("1e308") ** 2)),
        ("dens_bw(0;0;5e-309)", 1 / (mp.pi * X(float("5e-309")))),
        ("dens_mb(1e150;1e150)", mp.sqrt(2 / mp.pi) * mp.exp(-X(1) / 2) / X("1e150")),
        ("dens_mb(1e-200;1e-200)", mp.sqrt(2 / mp.pi) * mp.exp(-X(1) / 2) / X(float("1e-200"))),
        ("dens_mb(3e-160;2e-160)", mp.sqrt(2 / mp.pi) * (X(float("3e-160")) / X(float("2e-160"))) ** 2 *
         mp.exp(-(X(float("3e-160")) / X(float("2e-160"))) ** 2 / 2) / X(float("2e-160"))),
        ("dist_laplace(-1e300;0;1e-300)", X(0)),
        ("dens_laplace(1e300;-1e300;1e299)", mp.exp(-X(20)) / (2 * X(float("1e299")))),
        ("dist_exp(1e300;1e300)", X(1)),
        ("dens_exp(1e300;1e300)", X(0)),
        ("dist_erl(1e300;1e300;3)", X(1)),
        ("dist_wei(1e200;1e-300;2)", X(1)),
        ("dist_wei(1e-200;1e300;1.5)", -mp.expm1(-X(float("1e300")) * X(float("1e-200")) ** X("1.5"))),
        ("dens_wei(1e-200;1e300;1.5)", X(float("1e300")) * X("1.5") * X(float("1e-200")) ** X("0.5") *
         mp.exp(-X(float("1e300")) * X(float("1e-200")) ** X("1.5"))),
        ("dist_uni(0;-1e308;1e308)", X("0.5")),
        ("dens_uni(0;-1e308;1e308)", 1 / (2 * X(float("1e308")))),
        ("dens_norm(0;0;1e308)", 1 / (mp.sqrt(2 * mp.pi) * X(float("1e308")))),
        ("dens_norm(-1e308;1e308;1e308)", mp.npdf(-2) / X(float("1e308"))),
        ("dist_simpson(1e200;0;1e300;5e299)", X(float("1e200")) ** 2 / (X(float("1e300")) * X(float("5e299")))),
        ("dens_simpson(1e200;0;1e300;5e299)", 2 * X(float("1e200")) / (X(float("1e300")) * X(float("5e299")))),
        ("dist_stud(-3e-272;0.4582844253631413)", _student_cdf(float("-3e-272"), 0.4582844253631413)),
        ("dist_stud(5.171068805363087E-236;10.487399176054081)",
         _student_cdf(5.171068805363087E-236, 10.487399176054081)),
        ("dens_stud(-4.2854420624560017E155;0.010142077570851024)",
         _student_pdf(-4.2854420624560017E155, 0.010142077570851024)),
        ("dist_stud(-1e200;3)", _student_cdf(-1e200, 3)),
        ("dens_bin(100;200;6e-4)", mp.binomial(200, 100) * X(float("6e-4")) ** 100 * (1 - X(float("6e-4"))) ** 100),
        ("dens_nbin(1000000;150;0.5)", mp.binomial(999999, 149) * X("0.5") ** 1000000),
        ("dens_nbin(3000;150;0.05)", mp.binomial(2999, 149) * X(float("0.05")) ** 150 * (1 - X(float("0.05"))) ** 2850),
        ("incgamma(5.001528181370516E-36;3.2556010523471164E-253;2)",
         mp.gammainc(X(3.2556010523471164E-253), X(5.001528181370516E-36), mp.inf, regularized=True)),
        ("incgamma(5.384101828E-314;1.9383849884372884E-214;2)",
         mp.gammainc(X(1.9383849884372884E-214), X(float("5.384101828E-314")), mp.inf, regularized=True)),
        ("incgamma(700;1e-300;1)", 1 - mp.gammainc(X(float("1e-300")), 700, mp.inf, regularized=True)),
        ("incgamma(1.5991771482644316E-134;4.051933171275996E-19;2)",
         mp.gammainc(X(float("4.051933171275996E-19")), X(float("1.5991771482644316E-134")), mp.inf, regularized=True)),
        ("incgamma(6.5809202829234506E-161;1.054983992266076E-12;2)",
         mp.gammainc(X(float("1.054983992266076E-12")), X(float("6.5809202829234506E-161")), mp.inf, regularized=True)),
        ("incgamma(1.3613516714615054E-246;1.7713385493834975E-15;2)",
         mp.gammainc(X(float("1.7713385493834975E-15")), X(float("1.3613516714615054E-246")), mp.inf, regularized=True)),
        ("incgamma(0.3;1e-10;2)",
         mp.gammainc(X(float("1e-10")), X(float("0.3")), mp.inf, regularized=True)),
        ("incgamma(0.5;0.05;2)",
         mp.gammainc(X(float("0.05")), X(float("0.5")), mp.inf, regularized=True)),
        ("incgamma(1e-300;0.05;1)",
         mp.gammainc(X(float("0.05")), 0, X(float("1e-300")), regularized=True)),
        ("Bessel(3.623216836008577E-142;2;4)", mp.besselk(2, X(float("3.623216836008577E-142")))),
        ("Besself(2.6938426222965725E-201;0.28;1)", mp.besselj(X(0.28), X(float("2.6938426222965725E-201")))),
        ("Besself(3.7860134779710466E-60;3.25;3)", mp.besseli(X(3.25), X(float("3.7860134779710466E-60")))),
        ("Besself(0.37;12.5;3)", mp.besseli(X(12.5), X(float("0.37")))),
        ("hermite(-4.625690690622123;24)", mp.hermite(24, X(float("-4.625690690622123")))),
        ("dist_nbin(929;2;0.03256333837039338)",
         mp.fsum(mp.binomial(k - 1, 1) * X(0.03256333837039338) ** 2 *
                 (1 - X(0.03256333837039338)) ** (k - 2) for k in range(2, 929))),
        ("incgamma(2.5418607491692535;3.090189542552922E-106;2)",
         mp.gammainc(X(float("3.090189542552922E-106")), X(float("2.5418607491692535")), mp.inf, regularized=True)),
        ("incgamma(1e-5;1e-3;1)",
         mp.gammainc(X(float("1e-3")), 0, X(float("1e-5")), regularized=True)),
        ("fresnelint(9.423218917318422E238;2)", X("0.5")),
        ("fresnelint(-3.80638351488409E265;1)", X("-0.5")),
        ("fresnelint(1e17;1)", mp.fresnels(X(float("1e17")))),
        ("lbincoeff(815809;379625)", mp.log(mp.binomial(815809, 379625))),
        ("lbincoeff(1e6;5e5)", mp.log(mp.binomial(1000000, 500000))),
        ("lbincoeff(123456789;61728394)", mp.log(mp.binomial(123456789, 61728394))),
        ("dens_wei(4235.375567893734;3.3694437E-317;3.9914441408504273)",
         X(3.3694437E-317) * X(3.9914441408504273) * X(4235.375567893734) ** (X(3.9914441408504273) - 1) *
         mp.exp(-X(3.3694437E-317) * X(4235.375567893734) ** X(3.9914441408504273))),
        ("dens_mb(1e308;1e-300)", X(0)),
        ("dens_mb(1e-310;1e-310)", mp.sqrt(2 / mp.pi) * mp.exp(-X(1) / 2) / X(float("1e-310"))),
    ]
    rows += [(f, v, False) for f, v in _staircase_diff_rows() + _display_rounding_diff_rows() +
             _edge_diff_rows() +
             _underflow_diff_rows() + _small_bessel_rows() + _range_edge_rows()]
    rows += [(f, v, True) for f, v in _jump_diff_rows() + _large_staircase_diff_rows() +
             _moved_edge_diff_rows() + _hidden_staircase_diff_rows() + _inner_rounding_diff_rows()]
    rows += [(f, v, False) for f, v in _flat_tail_diff_rows()]
    rows += [(f, v, False) for f, v in _untaken_branch_diff_rows() + _drifting_rounding_diff_rows()]
    rows += [(f, v, True) for f, v in _summed_staircase_diff_rows() +
             _drifting_rounding_staircase_diff_rows()]
    rows += [(f, v, False) for f, v in _kept_digit_diff_rows()]
    rows += [(f, v, False) for f, v in _cancelling_inner_diff_rows() + _kept_digit_integral_rows()]
    rows += [(f, v, True) for f, v in _cancelling_edge_diff_rows() + _step_at_x_diff_rows() +
             _integrated_staircase_diff_rows()]
    rows += [(f, v, False) for f, v in _inverse_gamma_rows() + _deviation_rows()]
    rows += [(f, v, False) for f, v in _last_digit_rows() + _dipole_rows()]
    rows += [(f, v, False) for f, v in _smooth_refused_diff_rows() + _between_steps_diff_rows() +
             _fixed_point_diff_rows() + _zero_bound_diff_rows() + _beside_zero_rows()]
    rows += [(f, v, False) for f, v in _integral_in_term_rows() + _far_out_rows()]
    return ['{"%s", %s%s},' % (f, "INFINITY" if abs(v) >= mpf(2) ** 1024 else
                                "0.0" if abs(v) < mpf(2) ** -1075 else mp.nstr(v, 50),
                                ", true" if refusal else "")
            for f, v, *flag in rows for refusal in [flag[0] if flag else False]]


def _integral_in_term_rows():
    # int inside the term of diff: a sample with all its digits, not rounded to those shown.
    X = lambda v: mpf(float(v))
    return [("diff(int(t^2;t;0;x);x;3.5)", X(3.5) ** 2),
            ("diff(int(1/(1+t^2);t;-x;x);x;0.4)", 2 / (1 + X(0.4) ** 2)),
            ("diff(int(sin(t);t;x;2);x;1.3)", -mp.sin(X(1.3))),
            ("SUM(int(t^2;t;0;k/2);k;7;7)", X(3.5) ** 3 / 3)]


def _far_out_rows():
    # E_n beyond the range of e^-x (0 there), and Airy far below 0, where the phase of its
    # oscillation needs more than a double.
    X = lambda v: mpf(float(v))
    rows = [("expint(%s;%d;1)" % (x, n), mp.expint(n, X(x))) for x, n in
            (("6.499281268816068e+16", 5), ("2.7592780110846538e+19", 1),
             ("5.356548477158549e+28", 3))]
    rows += [("expint(-2.4801750155385817e+28;0;2)", mp.ei(X("-2.4801750155385817e+28")))]
    airy = {1: mp.airyai, 2: lambda x: mp.airyai(x, 1), 3: mp.airybi, 4: lambda x: mp.airybi(x, 1)}
    rows += [("Airy(%s;%d)" % (x, t), airy[t](X(x))) for x, t in
             (("-1.5e12", 1), ("-3.7e20", 2), ("-2.2e15", 4), ("-1e100", 1), ("-1.7e308", 3))]
    return rows


def shown_part_rows():
    """Values whose parts lie within the range where a step of their forms does not: e^|x|
    beyond it beside a reciprocal below it, subnormal parts beside large ones, powers whose
    angle or logarithm needs more than a double, Ci beyond 1e9 (the library keeps sin(x)/x)."""
    X = lambda t: mpf(float(t))
    Z = lambda a, b: mpc(X(a), X(b))
    power = lambda a, b, c, d=0: (lambda: mp.power(Z(a, b), mpc(X(c), X(d))))
    rows = [("trigint(%s;1)" % x, lambda x=x: mp.ci(X(x))) for x in
            ("1100000000.6236022", "31415926535897.93", "123456789012.3", "9.87654321e13")]
    # Values below the normal range at the ends of their functions, rounded once.
    rows += [("Airy(106.48826674702319;2)", lambda: mp.airyai(X("106.48826674702319"), 1)),
             ("erfc(26.742953544939663)", lambda: mp.erfc(X("26.742953544939663"))),
             ("erf(-5.793770203E-314)", lambda: mp.erf(X("-5.793770203E-314"))),
             ("erf(1.2345678901E-309)", lambda: mp.erf(X("1.2345678901E-309"))),
             ("erf(-7.4E-323)", lambda: mp.erf(X("-7.4E-323"))),
             ("erf(3.0000000001E-200)", lambda: mp.erf(X("3.0000000001E-200"))),
             ("COSECH(745.5)", lambda: mp.csch(X("745.5"))),
             ("SGN(5E-324-6.96E-321i)", lambda: Z("5E-324", "-6.96E-321") / abs(Z("5E-324", "-6.96E-321")))]
    # Ei, I_0 and I_1 where e^x has left the range or nearly so and the value has not.
    rows += [("expint(709.7094387133399;0;2)", lambda: mp.ei(X("709.7094387133399")))]
    rows += [("Bessel(713.1926546087861;0;3)", lambda: mp.besseli(0, X("713.1926546087861"))),
             ("Besself(710.9444469906219;1;3)", lambda: mp.besseli(1, X("710.9444469906219")))]
    rows += [
        ("SECH(712.4-0.017818i)", lambda: mp.sech(Z("712.4", "-0.017818"))),
        ("SECH(-720.5+2.2i)", lambda: mp.sech(Z("-720.5", "2.2"))),
        ("SEC(0.017818+712.4i)", lambda: mp.sec(Z("0.017818", "712.4"))),
        ("SEC(-2-715.3i)", lambda: mp.sec(Z("-2", "-715.3"))),
        ("COSECH(712.4-0.017818i)", lambda: mp.csch(Z("712.4", "-0.017818"))),
        ("COSECH(-709.9+0.5i)", lambda: mp.csch(Z("-709.9", "0.5"))),
        ("COSEC(0.017818+712.4i)", lambda: mp.csc(Z("0.017818", "712.4"))),
        ("COSEC(1.3-730.2i)", lambda: mp.csc(Z("1.3", "-730.2"))),
        ("COT(0.0020041-6.96e-321i)", lambda: mp.cot(Z("0.0020041", "-6.96e-321"))),
        ("COTH(6.96e-321+0.0020041i)", lambda: mp.coth(Z("6.96e-321", "0.0020041"))),
        ("TANH(360+1i)", lambda: mp.tanh(Z("360", "1"))),
        ("EXP(710+1e-300i)", lambda: mp.exp(Z("710", "1e-300"))),
        ("EXP(720+3.141592653589793i)", lambda: mp.exp(Z("720", "3.141592653589793"))),
        ("(-7.877e+170+3.0924i)^(-0.5)", power("-7.877e+170", "3.0924", "-0.5")),
        ("(-2.5e200-7i)^(-0.5)", power("-2.5e200", "-7", "-0.5")),
        ("(-1.756e+231-7.36e-322i)^(0.5+1i)", power("-1.756e+231", "-7.36e-322", "0.5", "1")),
        ("(-37.148+24.202i)^(2.95-2.83i)", power("-37.148", "24.202", "2.95", "-2.83")),
        ("(3e150+2e-200i)^(0.25-0.7i)", power("3e150", "2e-200", "0.25", "-0.7")),
        ("(1E200+5E-324i)^(1.5)", power("1E200", "5E-324", "1.5")),
    ]
    # Products, quotients and whole powers whose parts cancel to the operands' last bits.
    z = ("0.7071067811865476", "0.7071067811865475")
    times = lambda a, b, c, d: (lambda: Z(a, b) * Z(c, d))
    over = lambda a, b, c, d: (lambda: Z(a, b) / Z(c, d))
    rows += [
        ("(%s+%si)*(%s+%si)" % (z + z), times(*z, *z)),
        ("(%s+%si)^2" % z, power(*z, "2")),
        ("(%s+%si)^4" % z, power(*z, "4")),
        ("(%s+%si)^(-2)" % z, power(*z, "-2")),
        ("(0.32287387668539685-0.0035016930972345973i)/(0.0022628878805630945-2.4541901477227828e-05i)",
         over("0.32287387668539685", "-0.0035016930972345973", "0.0022628878805630945", "-2.4541901477227828e-05")),
        ("(2.2990248315955077-0.004152735539875251i)/(-0.17154784088234226-94.97179442516283i)",
         over("2.2990248315955077", "-0.004152735539875251", "-0.17154784088234226", "-94.97179442516283")),
        ("(-2.630876448649666+0.8548235765215568i)^5", power("-2.630876448649666", "0.8548235765215568", "5")),
        ("(0.1+0.3i)*(0.3-0.9000000000000001i)", times("0.1", "0.3", "0.3", "-0.9000000000000001")),
    ]

    def part(v):
        if abs(v) >= mpf(2) ** 1024:
            return "INFINITY" if v > 0 else "-INFINITY"
        return "0.0" if abs(v) < mpf(2) ** -1075 else mp.nstr(v, 50)
    lines = []
    for formula, ref in rows:
        with mp.workdps(80):
            v = mpc(ref())
        lines.append('{"%s", %s, %s},' % (formula, part(v.real), part(v.imag)))
    return lines


def _derivative(f, x, order=1):
    """The derivative of a smooth f at the double x, at 80 digits (a step relative to a tiny
    x: mpmath's own step is absolute)."""
    with mp.workdps(80):
        x = mpf(x)
        h = mpf(2) ** (-mp.prec - 10) * min(mpf(1), abs(x) if x else mpf(1))
        return +mp.diff(f, x, order, h=h)


def _display_rounding_diff_rows():
    # Derivatives kept to a digit or two more than the display shows, the first of them a 5:
    # rounded again for the display, the last digit shown would move.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(cos(2*x+0.33);x;0.6;2)", lambda x: mp.cos(2 * x + mpf(0.33)), 0.6, 2),
        ("diff((3*x+2)^3;x;-3.91075858)", lambda x: (3 * x + 2) ** 3, -3.91075858, 1),
    ]]


def _staircase_diff_rows():
    # A fine staircase beside a steep smooth part: the derivative is the smooth part's.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(ROUND(x;2)+x^2;x;100.123)", lambda x: x * x, 100.123, 1),
        ("diff(FIX(100*x)/100+exp(x/300);x;389.243)", lambda x: mp.exp(x / 300), 389.243, 1),
        ("diff(ROUND(x;3)+x^3;x;20.0001)", lambda x: x ** 3, 20.0001, 1),
        ("diff(ROUND(x;2)+x^3;x;-1300.0269999999998)", lambda x: x ** 3, -1300.0269999999998, 1),
        ("diff(ROUND(x;1)+x^2;x;-512.37)", lambda x: x * x, -512.37, 1),
        ("diff(FIX(1000*x)/1000+x^3;x;12.3456)", lambda x: x ** 3, 12.3456, 1),
        ("diff(100*ROUND(x;2)+x^2;x;2345.678)", lambda x: x * x, 2345.678, 1),
        ("diff(-5*FIX(10*x)/10+x^3;x;-139.3999132031219)", lambda x: x ** 3, -139.3999132031219, 1),
        ("diff(ROUND(x;2)+x^2;x;-731.2468)", lambda x: x * x, -731.2468, 1),
        ("diff(3*ROUND(x;1)+1000*x;x;9876.54321)", lambda x: 1000 * x, 9876.54321, 1),
        ("diff(ROUND(x;2)+x^3;x;45.6789;2)", lambda x: x ** 3, 45.6789, 2),
        ("diff(FIX(100*x)/100+exp(x/300);x;389.243;2)", lambda x: mp.exp(x / 300), 389.243, 2),
        ("diff(10*FIX(1000*x)/1000+10000*sin(x);x;-45.85959628232)", lambda x: 10000 * mp.sin(x),
         -45.85959628232, 1),
        ("diff(100*ROUND(x;3)+10000*sin(x);x;309.061278751)", lambda x: 10000 * mp.sin(x),
         309.061278751, 1),
        # x just beside one of the steps: the wide steps see the staircase's slope.
        ("diff(-5*ROUND(x;2)+0.01*x^3;x;3602.42499999437)", lambda x: x ** 3 / 100,
         3602.42499999437, 1),
        ("diff(-5*ROUND(x;2)+0.01*x^3;x;3602.42500000563)", lambda x: x ** 3 / 100,
         3602.42500000563, 1),
        ("diff(-1*FIX(x)+-2*x^3;x;520.9999999770997)", lambda x: -2 * x ** 3, 520.9999999770997, 1),
        ("diff(2*ROUND(x;1)+3*x^2;x;-3458.349998846356)", lambda x: 3 * x * x, -3458.349998846356, 1),
        # Steps only a little above the rounding of large values.
        ("diff(-1*ROUND(x;1)+-2*x^3;x;3908.150001181714)", lambda x: -2 * x ** 3, 3908.150001181714, 1),
        ("diff(x^3+-100*FIX(1000*x)/1000;x;-9739.346993946216)", lambda x: x ** 3,
         -9739.346993946216, 1),
        ("diff(-1*FIX(100*x)/100+-2*x^3;x;4870.70127229561)", lambda x: -2 * x ** 3, 4870.70127229561, 1),
        ("diff(x^3+10*FIX(1000*x)/1000;x;-2086.108657)", lambda x: x ** 3, -2086.108657, 1)]]


def _jump_diff_rows():
    # Orders 2 and 3 next to a jump: the value, or the message that the quotients do not settle.
    fix_sin = lambda x: mp.sin(x)
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(FIX(x)+sin(x);x;3.0001;3)", fix_sin, 3.0001, 3),
        ("diff(sgn(x-0.5)*2+x^3;x;0.5000001;2)", lambda x: x ** 3, 0.5000001, 2),
        ("diff(FIX(x)+sin(x);x;3.000000001;2)", fix_sin, 3.000000001, 2),
        ("diff(sgn(x)+x^2;x;1e-9;2)", lambda x: x * x, 1e-9, 2),
        ("diff(FIX(x)+sin(x);x;2.99999;3)", fix_sin, 2.99999, 3),
        ("diff(FIX(x)+sin(x);x;3.001;2)", fix_sin, 3.001, 2),
        ("diff(sgn(x-0.5)*2+x^3;x;0.49999;3)", lambda x: x ** 3, 0.49999, 3),
        ("diff(if(x>=1;exp(x);x^2);x;1.000001;2)", mp.exp, 1.000001, 2),
        ("diff(ROUND(x;1)*3+cos(x);x;0.2500001;2)", mp.cos, 0.2500001, 2),
        ("diff(ROUND(x;1)*3+cos(x);x;1.8500000054823527;2)", mp.cos, 1.8500000054823527, 2),
        ("diff(sgn(x)+x^2;x;-1e-7;3)", lambda x: x * x, -1e-7, 3),
        ("diff(10000*sin(x)+ROUND(x;3);x;0.585500000781063;3)", lambda x: 10000 * mp.sin(x),
         0.585500000781063, 3)]]


def _large_staircase_diff_rows():
    # Staircases beside a smooth part at |x| of 1e3 to 1e6, beside their steps and between them:
    # the smooth part's derivative, or the message that the quotients do not settle.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(ROUND(x;3)+exp(x/1e5);x;-123025.0838)", lambda x: mp.exp(x / 100000), -123025.0838, 1),
        ("diff(1*FIX(20*x)/20+x^2;x;710201.7000011669)", lambda x: x * x, 710201.7000011669, 1),
        ("diff(-7*ROUND(x;2)+x^3/1000;x;123220.24500000017)", lambda x: x ** 3 / 1000,
         123220.24500000017, 1),
        ("diff(1*ROUND(x;1)+x^3/1000;x;-98603.01263969911)", lambda x: x ** 3 / 1000,
         -98603.01263969911, 1),
        ("diff(1*num2int(100*x)/100+x^2;x;3303.624999999972)", lambda x: x * x, 3303.624999999972, 1),
        ("diff(1*ROUND(4*x;0)/4+sin(x);x;-1550.8749999999686)", mp.sin, -1550.8749999999686, 1),
        ("diff(ROUND(x;3)+exp(x/1e5);x;-123025.0831)", lambda x: mp.exp(x / 100000), -123025.0831, 1),
        ("diff(2*FIX(20*x)/20+x^2;x;710201.7123)", lambda x: x * x, 710201.7123, 1),
        ("diff(-7*ROUND(x;2)+x^3/1000;x;123220.2453)", lambda x: x ** 3 / 1000, 123220.2453, 1),
        ("diff(ROUND(x;1)+x^3/1000;x;-98603.0213)", lambda x: x ** 3 / 1000, -98603.0213, 1),
        ("diff(num2int(100*x)/100+x^2;x;3303.6212)", lambda x: x * x, 3303.6212, 1),
        ("diff(ROUND(4*x;0)/4+sin(x);x;-1550.8712)", mp.sin, -1550.8712, 1),
        ("diff(100*ROUND(x;3)+x^2;x;987654.3211)", lambda x: x * x, 987654.3211, 1),
        ("diff(-3*num2int(2*x)/2+exp(x/1e5);x;250000.2500001)", lambda x: mp.exp(x / 100000),
         250000.2500001, 1),
        ("diff(ROUND(x;2)+x^2;x;543210.005000001;2)", lambda x: x * x, 543210.005000001, 2),
        ("diff(10*FIX(x)+x^3/1000;x;-876543.0000002;3)", lambda x: x ** 3 / 1000, -876543.0000002, 3),
        ("diff(FIX(20*x)/20+x^2;x;710201.70000001)", lambda x: x * x, 710201.70000001, 1)]]


def _hidden_staircase_diff_rows():
    # Staircases whose steps lie below the rounding of the term's values, and x within a few
    # units in its last place of a step: the smooth part's derivative, or the message that the
    # quotients do not settle.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(1*x^3+76*num2int(100*x)/100;x;-550941.08)", lambda x: x ** 3, -550941.08, 1),
        ("diff(1*x^3+76*num2int(100*x)/100;x;-550941.0837)", lambda x: x ** 3, -550941.0837, 1),
        ("diff(-2*x^3+-1*ROUND(x;2);x;254250.41505912386)", lambda x: -2 * x ** 3,
         254250.41505912386, 1),
        ("diff(-2*x^3+-1*ROUND(x;2);x;254250.4132;2)", lambda x: -2 * x ** 3, 254250.4132, 2),
        ("diff(x^3+50*FIX(1000*x)/1000;x;-812345.6789012)", lambda x: x ** 3, -812345.6789012, 1),
        ("diff(2*ROUND(1000*x;0)/1000+exp(x/1000);x;24868.47050000075)",
         lambda x: mp.exp(x / 1000), 24868.47050000075, 1),
        ("diff(2*ROUND(1000*x;0)/1000+exp(x/1000);x;24868.4705000012)",
         lambda x: mp.exp(x / 1000), 24868.4705000012, 1),
        ("diff(x^2*1e6+3*(x>123456.7)*1;x;123456.70000000001)", lambda x: x * x * 1000000,
         123456.70000000001, 1),
        ("diff(if(x>=-4321.5;x^4;x^4+1e-3);x;-4321.5000000001)", lambda x: x ** 4,
         -4321.5000000001, 1),
        # (Written for C: the backslash doubled.)
        ("diff(x^3+76*(100*x)\\\\1/100;x;-550941.0837)", lambda x: x ** 3, -550941.0837, 1),
        ("diff(x^2+(x%3)*1e-3;x;765432.1234)", lambda x: x * x, 765432.1234, 1)]]


def _inner_rounding_diff_rows():
    # Next to an edge or a pole of a*x + b, whose rounding of a*x steps more coarsely than x:
    # the derivative to the digits that rounding leaves, or the message that the quotients do
    # not settle.
    # (Beyond the edge of ln the derivative of its real part is real: 3*x + 2 < 0 at the first.)
    D = mpf
    return [(t, mp.re(_derivative(g, x, n))) for t, g, x, n in [
        ("diff(ln(3*x+2);x;-0.6666666666669078)", lambda x: mp.log(3 * x + 2), -0.6666666666669078, 1),
        ("diff(sqr(1-(10*x-1.4)^2);x;0.040000000030578686)",
         lambda x: mp.sqrt(1 - (10 * x - D("1.4")) ** 2), 0.040000000030578686, 1),
        ("diff(1/(3*x-1.5);x;0.4999999578488901)", lambda x: 1 / (3 * x - D("1.5")),
         0.4999999578488901, 1),
        ("diff(ln(20*x-1);x;0.05000000000002883;2)", lambda x: mp.log(20 * x - 1),
         0.05000000000002883, 2),
        ("diff(ln(3*x-1.1);x;0.36666666666608577;3)", lambda x: mp.log(3 * x - D("1.1")),
         0.36666666666608577, 3),
        ("diff(1/(3*x+0.127);x;-0.0423333300235602;2)", lambda x: 1 / (3 * x + D("0.127")),
         -0.0423333300235602, 2),
        ("diff(ln(-10*x-0.6);x;-0.0600000000031)", lambda x: mp.log(-10 * x - D("0.6")),
         -0.0600000000031, 1),
        ("diff(1/(10*x-1);x;0.10000000000213)", lambda x: 1 / (10 * x - 1), 0.10000000000213, 1),
        ("diff(sqr(5*x-1.06);x;0.21200000000042)", lambda x: mp.sqrt(5 * x - D("1.06")),
         0.21200000000042, 1),
        ("diff(arcsin(3*x-1.316);x;0.77199999999937)", lambda x: mp.asin(3 * x - D("1.316")),
         0.77199999999937, 1),
        ("diff(sqr(1-x^2);x;0.9999996097159294)", lambda x: mp.sqrt(1 - x * x), 0.9999996097159294, 1),
        ("diff(sqr(1-x^2);x;0.9999999763285317)", lambda x: mp.sqrt(1 - x * x), 0.9999999763285317, 1),
        ("diff(sqr(1-x^2);x;0.9999)", lambda x: mp.sqrt(1 - x * x), 0.9999, 1),
        ("diff(sqr(1-x^2);x;0.9999015978084762)", lambda x: mp.sqrt(1 - x * x), 0.9999015978084762, 1)]]


def _untaken_branch_diff_rows():
    # An if whose branch not taken fails next to x (arcsin beyond its domain): the derivative
    # of the branch taken.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(if(x >= 2.57; arcsin(10*x-0.06); x);x;-0.261)", lambda x: x, -0.261, 1),
        ("diff(if(x >= 2; arcsin(0.5*x+0.32); x^2);x;-3.18;2)", lambda x: x * x, -3.18, 2),
        ("diff(if(x < 0.3; exp(x); arccos(3*x));x;0.1;3)", mp.exp, 0.1, 3),
        ("diff(if(x > 1; arcsin(x-2); sin(x));x;-4.2)", mp.sin, -4.2, 1),
        ("diff(if(x>0; if(x>5; arcsin(x); x^3); arcsin(x-3));x;1.7)", lambda x: x ** 3, 1.7, 1)]]


def _drifting_rounding_diff_rows():
    # exp and ln of x/a at large x: the rounding of x/a drifts along x over many units of its
    # last place and looks smooth there, so the differences at fine steps carry its slope.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(exp(x/1000);x;235090.4143210076)", lambda x: mp.exp(x / 1000), 235090.4143210076, 1),
        ("diff(exp(x/100);x;61234.5678)", lambda x: mp.exp(x / 100), 61234.5678, 1),
        ("diff(exp(x/1000);x;-300123.456;2)", lambda x: mp.exp(x / 1000), -300123.456, 2),
        ("diff(exp(x/3000);x;912345.6781)", lambda x: mp.exp(x / 3000), 912345.6781, 1),
        ("diff(ln(x/1000);x;723456.789)", lambda x: mp.log(x / 1000), 723456.789, 1)]]


def _drifting_rounding_staircase_diff_rows():
    # The same beside a staircase whose steps lie below the rounding of the values: the
    # smooth part's derivative, or the message that the quotients do not settle.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(exp(x/1000)+2*ROUND(50*x;0)/50;x;392244.9181981549)", lambda x: mp.exp(x / 1000),
         392244.9181981549, 1),
        ("diff(2*ROUND(x;0)+exp(x/1000);x;235090.4143210076)", lambda x: mp.exp(x / 1000),
         235090.4143210076, 1)]]


def _summed_staircase_diff_rows():
    # Staircases in the term of a sum, fed by its running variable, whose steps lie below the
    # rounding of the values: as where they are written out.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(x^3+sum(76*num2int(100*x*k)/100;k;1;2);x;-550941.0837)", lambda x: x ** 3,
         -550941.0837, 1),
        ("diff(sum(50*FIX(1000*k*x)/1000;k;1;1)+x^3;x;-812345.6789012)", lambda x: x ** 3,
         -812345.6789012, 1),
        ("diff(x^2+sum((x*k)%3;k;1;2)*1e-3;x;765432.1234)", lambda x: x * x, 765432.1234, 1)]]


def _flat_tail_diff_rows():
    # Terms whose values stand alike beside x far in a tail, where the slope lies below their
    # rounding: a 0 says that no digit of it is reliable.
    D = mpf
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(tanh(10*x+1);x;2.640017)", lambda x: mp.tanh(10 * x + 1), 2.640017, 1),
        ("diff(erf(x);x;10)", mp.erf, 10.0, 1),
        ("diff(erf(x);x;-7.5;2)", mp.erf, -7.5, 2),
        ("diff(tanh(x);x;40;3)", mp.tanh, 40.0, 3),
        # (Alike at the winning step only: farther out the values differ.)
        ("diff(erf(20*x);x;0.38)", lambda x: mp.erf(20 * x), 0.38, 1),
        ("diff(erf(20*x+1.8);x;0.238;2)", lambda x: mp.erf(20 * x + D("1.8")), 0.238, 2),
        # (A step part cancels the values there: 0 at every sample, the rounding of tanh's.)
        ("diff(1*sgn(x)+tanh(-10*x-1.662);x;4.5967758)",
         lambda x: mp.sign(x) + mp.tanh(-10 * x - D(1.662)), 4.5967758, 1),
        ("diff(sgn(x)+tanh(x);x;40;2)", lambda x: mp.sign(x) + mp.tanh(x), 40.0, 2)]]


def _moved_edge_diff_rows():
    # Beside an edge that the term's own rounding moves (3*x and 10*x keep only so many digits
    # of the distance): the derivative, or the message that the quotients do not settle.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(ln(3*x+1.5);x;-0.4999999999999694)", lambda x: mp.log(3 * x + mpf(1.5)),
         -0.4999999999999694, 1),
        ("diff(ln(-10*x-1.6);x;-0.16000000000145362;3)", lambda x: mp.log(-10 * x - mpf(1.6)),
         -0.16000000000145362, 3),
        ("diff(ln(3*x+1.5);x;-0.49999999999)", lambda x: mp.log(3 * x + mpf(1.5)), -0.49999999999, 1),
        ("diff(ln(3*x+1.5);x;-0.4999999999997;2)", lambda x: mp.log(3 * x + mpf(1.5)),
         -0.4999999999997, 2),
        ("diff(ln(-10*x-1.6);x;-0.160000001;3)", lambda x: mp.log(-10 * x - mpf(1.6)), -0.160000001, 3),
        ("diff(sqr(7*x-2.1);x;0.30000000000001)", lambda x: mp.sqrt(7 * x - mpf(2.1)),
         0.30000000000001, 1)]]


def _cancelling_inner_diff_rows():
    # a*x + b that cancels where a*x rounds coarsely (0.1*x next to 1.5): the rounding of a*x
    # grows as the steps shrink and looks smooth to the samples next to x; the derivative.
    D = mpf
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(sqr(0.1*x+1.5);x;-14.91620015654496)", lambda x: mp.sqrt(D(0.1) * x + D(1.5)),
         -14.91620015654496, 1),
        ("diff(arccos(0.1*x-3);x;39.84542172657584)", lambda x: mp.acos(D(0.1) * x - 3),
         39.84542172657584, 1),
        ("diff(sin(0.30000000000000004*x+1.4);x;-4.6)",
         lambda x: mp.sin(D(0.30000000000000004) * x + D(1.4)), -4.6, 1),
        ("diff(ln(0.1*x+2);x;-19.93)", lambda x: mp.log(D(0.1) * x + 2), -19.93, 1),
        ("diff(cos(0.7*x-2.1);x;2.97)", lambda x: mp.cos(D(0.7) * x - D(2.1)), 2.97, 1),
        ("diff(exp(0.1*x+1.5);x;-14.91620015654496)", lambda x: mp.exp(D(0.1) * x + D(1.5)),
         -14.91620015654496, 1),
        ("diff(sqr(0.1*x+1.5);x;-14.9162;2)", lambda x: mp.sqrt(D(0.1) * x + D(1.5)), -14.9162, 2),
        ("diff(tan(0.3*x-0.9);x;3.05)", lambda x: mp.tan(D(0.3) * x - D(0.9)), 3.05, 1)]]


def _cancelling_edge_diff_rows():
    # Next to an edge where the term cancels (1 - (0.5*x + 2)^2 keeps 4.6E-11 of a square
    # whose rounding is a few millionths of it, and drops its smallest part alike at every
    # sample): the derivative to the digits that rounding leaves, or the message that the
    # quotients do not settle.
    D = mpf
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(sqr(1-(0.5*x+2)^2);x;-5.999999999954402)", lambda x: mp.sqrt(1 - (x / 2 + 2) ** 2),
         -5.999999999954402, 1),
        ("diff(sqr(1-(0.5*x+2)^2);x;-5.99999999997)", lambda x: mp.sqrt(1 - (x / 2 + 2) ** 2),
         -5.99999999997, 1),
        ("diff(sqr(1-(0.5*x+2)^2);x;-2.00000000004)", lambda x: mp.sqrt(1 - (x / 2 + 2) ** 2),
         -2.00000000004, 1),
        ("diff(sqr(1-(1*x+1.5)^2);x;-2.499999997632957;2)",
         lambda x: mp.sqrt(1 - (x + D(1.5)) ** 2), -2.499999997632957, 2),
        ("diff(ln(1-(0.5*x+2)^2);x;-5.999999999954402)", lambda x: mp.log(1 - (x / 2 + 2) ** 2),
         -5.999999999954402, 1),
        ("diff((1-(0.5*x+2)^2)^1.5;x;-5.99999999995;2)",
         lambda x: (1 - (x / 2 + 2) ** 2) ** D(1.5), -5.99999999995, 2),
        ("diff(arcsin(0.5*x+2);x;-5.99999999995)", lambda x: mp.asin(x / 2 + 2), -5.99999999995, 1),
        ("diff(arccos(2*x-1);x;0.99999999997)", lambda x: mp.acos(2 * x - 1), 0.99999999997, 1),
        ("diff(arcsin(x^2);x;0.99999999996)", lambda x: mp.asin(x * x), 0.99999999996, 1),
        ("diff((3*x-1)^0.5;x;0.33333333334)", lambda x: mp.sqrt(3 * x - 1), 0.33333333334, 1),
        ("diff(sqr(x^2-1);x;1.00000000003)", lambda x: mp.sqrt(x * x - 1), 1.00000000003, 1),
        ("diff(sqr(1-x^4);x;0.99999999998)", lambda x: mp.sqrt(1 - x ** 4), 0.99999999998, 1)]]


def _step_at_x_diff_rows():
    # x on a step of a step part as the doubles compute it: the smooth part's derivative where
    # x lies beside the step (the samples must not reach the steps beyond it), a message where x
    # is the step itself (INFINITY: no derivative exists).
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(7*FIX(50*x)/50+1*x^3;x;-252562.1)", lambda x: x ** 3, -252562.1, 1),
        ("diff(3*FIX(50*x)/50+x^2;x;-123456.78)", lambda x: x * x, -123456.78, 1)]] + [
        ("diff(3*FIX(x)+exp(10*x+1.183);x;3)", mp.inf),
        ("diff(2*ROUND(x;0)+exp(10*x);x;2.5)", mp.inf)]


def _integrated_staircase_diff_rows():
    # A staircase in an integrand that reads x: the integral bends where a step crosses an end
    # of its range, and its slope between is that of the steps inside the range
    # (d/dx of int(ROUND(x+t;2);t;0;w) is ROUND(x+w;2) - ROUND(x;2)).
    def row(x, w, coefficient):
        xm = mpf(x)
        steps = mp.nint((xm + mpf(w)) * 100) / 100 - mp.nint(xm * 100) / 100
        return 3 * xm ** 2 + coefficient * steps
    return [
        ("diff(x^3+1000*int(ROUND(x+t;2);t;0;0.001);x;12345.6733)", row(12345.6733, 0.001, 1000)),
        ("diff(x^3+1000*int(ROUND(x+t;2);t;0;0.001);x;12345.6745)", row(12345.6745, 0.001, 1000)),
        ("diff(x^3+500*int(ROUND(x+t;2)*1;t;0.001;0);x;-23456.7811)",
         3 * mpf(-23456.7811) ** 2 - 500 * (mp.nint((mpf(-23456.7811) + mpf(0.001)) * 100) / 100 -
                                             mp.nint(mpf(-23456.7811) * 100) / 100)),
        # (In a derivative's term the part steps as it does at the derivative's position.)
        ("diff(x^3+7*diff(FIX(50*x*t)/50*t;t;1);x;-252562.13)", 3 * mpf(-252562.13) ** 2),
        ("diff(x^3+100*diff(ROUND(x+t;2)*t;t;0.3);x;12345.6733)", 3 * mpf(12345.6733) ** 2)]


def _kept_digit_integral_rows():
    # Integrals whose error lies near twice its estimate: the digits kept and their rounding
    # together within a unit of the last one the comment counts.
    D = mpf

    def integral(f, a, b, jumps=()):
        a, b = D(a), D(b)
        return mp.quad(f, sorted({a, b} | {D(j) for j in jumps if a < D(j) < b}))
    tenths = [D(k) / 10 + D(1) / 20 for k in range(-20, 70)]
    whole = [D(k) for k in range(-5, 10)]
    return [
        ("int(3*ROUND(x;1)+erf(0.5*x+1.1);x;4.862;5.7)",
         integral(lambda x: 3 * mp.nint(x * 10) / 10 + mp.erf(D(0.5) * x + D(1.1)), 4.862, 5.7,
                  tenths)),
        ("int(cos(0.05*x+1.3);x;4.599;6.79)",
         integral(lambda x: mp.cos(D(0.05) * x + D(1.3)), 4.599, 6.79)),
        ("int(-2*FIX(x)+sin(2*x-1.06);x;2.652;4.7)",
         integral(lambda x: -2 * mp.floor(x) + mp.sin(2 * x - D(1.06)), 2.652, 4.7, whole)),
        ("int(1*ROUND(x;1)+erf(3*x-1);x;-1.7;2.224)",
         integral(lambda x: mp.nint(x * 10) / 10 + mp.erf(3 * x - 1), -1.7, 2.224, tenths)),
        # Fixed points rounded to 6 digits: a staircase of 50000 steps whose every sample
        # iterates; the integral of t = x / 0.2 within the digits the comment keeps.
        ("int(fixP(0.8*t+x;t;0;6;1000;0);x;0.63;0.73)",
         integral(lambda x: x / (1 - D(0.8)), 0.63, 0.73))]


def _kept_digit_diff_rows():
    # Values kept to fewer digits than a format writes: a comment says how many, and the digits
    # kept are not rounded again by the display.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(exp(x);x;-2.5e-09;3)", mp.exp, -2.5e-09, 3),
        ("diff(exp(x);x;-3.1e-09;3)", mp.exp, -3.1e-09, 3),
        ("diff(exp(x);x;-2.5e-09;2)", mp.exp, -2.5e-09, 2),
        ("diff(3*ROUND(x;3)+x^2;x;2.7846484073044313)", lambda x: x * x, 2.7846484073044313, 1),
        ("diff(3*ROUND(x;3)+x^2;x;2.78465)", lambda x: x * x, 2.78465, 1),
        ("diff(exp(x);x;12.3456789)", mp.exp, 12.3456789, 1),
        ("diff(sin(x);x;1.234;2)", mp.sin, 1.234, 2),
        ("diff(x^2;x;123456.789)", lambda x: x * x, 123456.789, 1)]]


def _edge_diff_rows():
    # Third derivatives beside the edge of the domain and of steep terms.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(ln(9.0-x);x;8.999992746036998;3)", lambda x: mp.log(9 - x), 8.999992746036998, 3),
        ("diff(artanh(x);x;0.999999980603441;3)", mp.atanh, 0.999999980603441, 3),
        ("diff(tanh(20*x);x;-0.1728;3)", lambda x: mp.tanh(20 * x), -0.1728, 3),
        ("diff(ln(100-x);x;99.9999;3)", lambda x: mp.log(100 - x), 99.9999, 3),
        ("diff(sqr(x-2);x;2.00001;3)", lambda x: mp.sqrt(x - 2), 2.00001, 3),
        ("diff(arcsin(x);x;-0.99999;3)", mp.asin, -0.99999, 3),
        ("diff(tanh(20*x);x;0.05;3)", lambda x: mp.tanh(20 * x), 0.05, 3),
        ("diff(artanh(x);x;-0.9999;2)", mp.atanh, -0.9999, 2),
        ("diff(ln(9-x);x;8.835876185623095;3)", lambda x: mp.log(9 - x), 8.835876185623095, 3),
        ("diff(exp(-1*x+1);x;-0.2333581)", lambda x: mp.exp(1 - x), -0.2333581, 1),
        ("diff(x^3;x;1e-105)", lambda x: x ** 3, 1e-105, 1)]]


def _underflow_diff_rows():
    # Terms whose values lie below the range next to x: the value, or a comment that says so.
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(x^2;x;6e-250)", lambda x: x * x, 6e-250, 1),
        ("diff(x^3;x;1e-110)", lambda x: x ** 3, 1e-110, 1),
        ("diff(x^2;x;-1e-200)", lambda x: x * x, -1e-200, 1),
        ("diff(x^4;x;1e-90)", lambda x: x ** 4, 1e-90, 1),
        ("diff(x^2*sin(x);x;1e-120)", lambda x: x * x * mp.sin(x), 1e-120, 1)]]


def _small_bessel_rows():
    # Besself of positive fractional orders at small arguments, where the series is exact.
    j = lambda x, v: mp.besselj(mpf(v), mpf(x))
    return [("Besself(%s;%s)" % (x, v), j(float(x), float(v))) for x, v in [
        ("1e-10", "0.5"), ("1e-12", "0.25"), ("1e-10", "5.5"), ("3e-14", "0.75"), ("1e-9", "2.5"),
        ("5e-16", "1.5"), ("1e-11", "25.5"), ("2e-13", "10.3"), ("0.5", "3.3"), ("0.99", "17.8")]] + [
        ("Besself(1e-10;0.5;3)", mp.besseli(mpf("0.5"), mpf(float("1e-10")))),
        ("Besself(1e-12;2.25;3)", mp.besseli(mpf("2.25"), mpf(float("1e-12"))))]


def _range_edge_rows():
    # Bessel Y of real order where |Y| is far above 1 or x is large, functions of tiny x, and
    # integrals over a range of no width at the ends of the range.
    y = lambda x, v: mp.bessely(mpf(float(v)), mpf(float(x)))
    rows = [("Besself(%s;%s;2)" % (x, v), y(x, v)) for x, v in [
        ("3.354128608904264e-188", "0.674"), ("1e-300", "0.6"), ("2.5e-120", "1.7"),
        ("1e-30", "3.7"), ("7.1e-28", "3.3"), ("1e-80", "3.7"), ("1e-200", "-0.674"),
        ("4.2e-150", "2.5"), ("1e-100", "3.5"), ("1066.4671863538247", "0.42"),
        ("150.3", "1.25"), ("512.75", "2.6"), ("999.1", "-0.42"), ("333.3", "7.5"),
        ("5000.5", "0.3"), ("23.5", "15.75"), ("87.25", "0.5"), ("2718.3", "11.1")]]
    rows += [("Besself(%s;%s)" % (x, v), mp.besselj(mpf(float(v)), mpf(float(x)))) for x, v in [
        ("1066.4671863538247", "0.42"), ("512.75", "2.6"), ("1e-310", "0.3"), ("7.3471e-319", "0.5")]]
    k0 = lambda x: mp.besselk(0, mpf(float(x)))
    rows += [("Bessel(%s;0;4)" % x, k0(x)) for x in ("7.3471E-319", "4.9e-324", "1e-310", "2.2e-308")]
    rows += [("Besself(7.3471E-319;0.5;4)", mp.besselk(mpf("0.5"), mpf(float("7.3471E-319"))))]

    rows += [(f, mpf(0)) for f in ("int(1;x;-1e308;-1e308)", "int(1;x;1.7e308;1.7e308)",
                                    "int(x^2;x;-1.7976931348623157e308;-1.7976931348623157e308)")]
    rows.append(("int(1;x;-1.7e308;-1e308)", mpf(float("-1e308")) - mpf(float("-1.7e308"))))
    return rows


def _smooth_refused_diff_rows():
    # Terms of elementary functions alone: no jump, so a value, never "no derivative".
    X = lambda v: mpf(float(v))
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(sin(2.06*x);x;-6.1787)", lambda x: mp.sin(X(2.06) * x), -6.1787, 1),
        ("diff(sin(0.913*x);x;9.6728)", lambda x: mp.sin(X(0.913) * x), 9.6728, 1),
        ("diff(sin(2.896*x);x;42.1470562790618;3)", lambda x: mp.sin(X(2.896) * x), 42.1470562790618, 3),
        ("diff(exp(2.186*x);x;-6.713243986743529;2)", lambda x: mp.exp(X(2.186) * x), -6.713243986743529, 2),
        ("diff(sin(1.528*x);x;43.7953901782315;2)", lambda x: mp.sin(X(1.528) * x), 43.7953901782315, 2),
        ("diff(ln(1+(0.05*x-0.14)^2);x;2.047251)", lambda x: mp.log(1 + (X(0.05) * x - X(0.14)) ** 2),
         2.047251, 1),
    ]]


def _between_steps_diff_rows():
    # A staircase beside a smooth part, x clear of every step: the smooth part's derivative.
    X = lambda v: mpf(float(v))
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(100*ROUND(x;1)+ln(abs(x)+1)*1000;x;578.597;3)", lambda x: 1000 * mp.log(x + 1), 578.597, 3),
        ("diff(exp(x/100000)+-5*FIX(5*x)/5;x;0.35328)", lambda x: mp.exp(x / 100000), 0.35328, 1),
        ("diff(-100*ROUND(x;1)+50*x^2;x;-6.2312;3)", lambda x: 50 * x ** 2, -6.2312, 3),
        ("diff(1000000*x+num2int(4*x)/4;x;-237782.38417400897;2)", lambda x: 1000000 * x, -237782.38417400897, 2),
    ]]


def _fixed_point(g, start):
    return lambda x: mp.findroot(lambda t: g(t, x) - t, mpf(start))


def _fixed_point_diff_rows():
    # fixP rounded to its digits is a fine staircase in x: its slope is the derivative's, with
    # the digits that its rounding leaves.
    cos_point = _fixed_point(lambda t, x: mp.cos(t) + x, 1)
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(fixP(0.5*t+x;t;0)+x^2;x;100.3)", lambda x: 2 * x + x * x, 100.3, 1),
        ("diff(fixP(0.25*t+x;t;1)*3+x;x;40.7)", lambda x: 3 * x * 4 / 3 + x, 40.7, 1),
        ("diff(fixP(0.5*t+x;t;0);x;7.3)", lambda x: 2 * x, 7.3, 1),
        ("diff(fixP(0.5*t+x;t;0;12);x;7.3)", lambda x: 2 * x, 7.3, 1),
        ("diff(fixP(cos(t)+x;t;1);x;0.7)", cos_point, 0.7, 1),
        ("diff(fixP(cos(t)+x;t;1;10);x;0.7;2)", cos_point, 0.7, 2),
        ("diff(-2*fixP(cos(t)+x;t;1;10);x;0.7;3)", lambda x: -2 * cos_point(x), 0.7, 3),
        # Farther out the iteration finds no fixed point within its iterations: the samples
        # there have no value, as beside the end of a domain.
        ("diff(-2*fixP(cos(t)+x;t;1;12);x;1.0092)", lambda x: -2 * cos_point(x), 1.0092, 1),
        ("diff(3*fixP(cos(t)+x;t;1;10);x;1.01;3)", lambda x: 3 * cos_point(x), 1.01, 3),
        ("diff(-2*fixP(cos(t)+x;t;1;8);x;1.056)", lambda x: -2 * cos_point(x), 1.056, 1),
    ]]


def _zero_bound_diff_rows():
    # A 0 shown for a derivative whose digits the rounding hides: its bound covers the value.
    X = lambda v: mpf(float(v))
    return [(t, _derivative(g, x, n)) for t, g, x, n in [
        ("diff(1/(1+exp(-x));x;33)", lambda x: 1 / (1 + mp.exp(-x)), 33, 1),
        ("diff(1/(1+exp(-x));x;34.5)", lambda x: 1 / (1 + mp.exp(-x)), 34.5, 1),
        ("diff(40*FIX(-21.9722*x-0.168)+x^3/1e6;x;-37.775;2)", lambda x: x ** 3 / 1000000, -37.775, 2),
    ]]


def _beside_zero_rows():
    # Beside a function's zero: its expansion about the zero, no cancellation.
    X = lambda v: mpf(float(v))
    psi_rows = [("psif(%s)" % repr(x), mp.digamma(X(x))) for x in
                (1.461632144967924, 1.4616321449683598, 1.4616321449708469, -0.50408300826445629,
                 -0.5040830082653124, -1.5734984731623878, -2.6107208684441403, -20.745616863607491)]
    ei_rows = [("expint(%s;0;2)" % repr(x), mp.ei(X(x))) for x in
               (0.3725074112283982, 0.37250741078136601, 0.3725074107813666, 0.3725074107813723)]
    airy = [("Airy(%s;%d)" % (repr(x), t), f(X(x))) for x, t, f in
            ((-16.52050382543378, 2, lambda x: mp.airyai(x, 1)), (-9.02265076002944, 1, mp.airyai),
             (-3.2710856450652965, 3, mp.airybi), (-15.33969308230364, 4, lambda x: mp.airybi(x, 1)))]
    bessel = [("BesselJ(%s;%d)" % (repr(x), n), mp.besselj(n, X(x))) for x, n in
              ((float(mp.besseljzero(0, 3)) * (1 + 1.7e-13), 0), (float(mp.besseljzero(3, 5)) + 2.3e-11, 3))]
    bessel += [("Bessel(%s;%d;%d)" % (repr(x), n, k), (mp.besselj if k == 1 else mp.bessely)(n, X(x)))
               for x, n, k in ((float(mp.besseljzero(2, 4)) * (1 - 3.1e-14), 2, 1),
                               (float(mp.besselyzero(1, 6)) * (1 + 4.7e-12), 1, 2),
                               (float(mp.besselyzero(0, 2)) * (1 - 2.9e-15), 0, 2))]
    poly = [("hermite(%s;%d)" % (repr(x), n), mp.hermite(n, X(x))) for x, n in
            ((4.625662756423792, 24), (1.2247448713917277, 3), (1.1361155852109261, 15))]
    poly += [("legendre(%s;%d)" % (repr(x), n), mp.legendre(n, X(x))) for x, n in
             ((0.7745966692414897, 3), (-0.9382745520027147, 24))]
    poly += [("chebyshev(%s;%d)" % (repr(x), n), mp.chebyt(n, X(x))) for x, n in
             ((-0.8314696123025714, 8), (-0.8660254037836718, 3))]
    poly += [("Laguerre(%s;%d)" % (repr(x), n), mp.laguerre(n, 0, X(x))) for x, n in
             ((48.02608557268579, 15), (2.2510866298661276, 8))]
    # Ci beside its zeros (its power series, its asymptotic form past 64) and Chi beside its zero.
    ci = [("trigint(%s;1)" % repr(x), mp.ci(X(x))) for x in
          (0.6165054856207163, 0.6165054856207164, 0.616505485620721, 3.3841804225511862,
           3.3841804225511867, 6.42704774405037, 9.525575457580667, 22.036139918082377,
           97.39963456097054, 999.0274648106903, 314159.2653621624)]
    ci += [("trigint(%s;3)" % repr(x), mp.chi(X(x))) for x in
           (0.5238225713898644, 0.5238225713898645, 0.52382257138987)]
    return psi_rows + ei_rows + airy + bessel + poly + ci


def _dipole_rows():
    # The dipole field where its terms cancel (beside the cone on which a component turns) and
    # where the square of the distance or its 2.5th power leaves the double range.
    four_pi = mpf(12.56637061435916)

    def dipole(c, *a):
        x, y, z, x0, y0, z0, px, py, pz = (mpf(float(v)) for v in a)
        d = [x - x0, y - y0, z - z0]
        p = [px, py, pz]
        s = d[0] ** 2 + d[1] ** 2 + d[2] ** 2
        t = p[0] * d[0] + p[1] * d[1] + p[2] * d[2]
        return (3 * t * d[c] / s - p[c]) / (s ** mpf(1.5) * four_pi)
    cases = [
        (1, "1.6159168005271496E-85", "-1.180054432298884E60", "-8.174192416872627E59", 0, 0, 0,
         "0.11060279093478109", "-0.7860468350145813", "0.5617926732366729"),
        (0, 1, "1.4142135623730951", 0, 0, 0, 0, 1, 0, 0),
        (2, "0.7071067811865476", 0, "0.5", 0, 0, 0, 0, 0, 3),
        (1, 2, "2.5", "-1.7320508075688772", 1, 1, 0, 0.25, -3, 0.5),
        (0, "1e160", 0, 0, 0, 0, 0, "1e300", 0, 0),
        (2, "1e-120", 0, 0, 0, 0, 0, 0, 0, "1e-300"),
        (1, "3e-100", "-4e-100", "1e-100", 0, 0, 0, "2e-250", "-1e-250", "7e-251"),
        (0, "1e200", 0, 0, 0, 0, 0, 1, 0, 0),
        (0, "1.7453049634211316E56", "-1.8611898776915518E56", "-1.6211573242172956E56", 0, 0, 0,
         "-7.736238962257733E-84", 0, 0),
        (2, "-0.0001286834844468801", "0.00040496649609054976", "-0.0003004640595189778", 0, 0, 0, 0, 0,
         "5.233551169683829E40"),
        # 2x² - y² - z² is 2E-19 of |d|²: 3 t x and p s agree in 19 digits.
        (0, "2.2541738037454624E61", "2.155741989644459E61", "2.3484836701728037E61", 0, 0, 0,
         "-3.2650479248506067E268", 0, 0),
        (0, "2.2541738037454624E61", "2.155741989644459E61", "2.3484836701728037E61", 0, 0, 0,
         "-3.2650479248506067E268", "1E240", "-2E240"),
        # Values below the normal range round to the nearest subnormal, not to 0.
        (2, "2.8757812132151947E65", "-1.115059319885563E66", "8.142660691464642E65", 0, 0, 0, 0, 0,
         "-2.7368191894392934E-108"),
        (2, 1, 0, 0, 0, 0, 0, 0, 0, "-1E-310"),
    ]
    return [("Dipol%s(%s)" % ("XYZ"[c], ";".join(str(v) for v in a)), dipole(c, *a))
            for c, *a in cases]


def _last_digit_rows():
    # Special functions whose last digits double arithmetic loses: reflection and recurrences,
    # exponents of hundreds, phases of huge arguments, sums that cancel, tails that underflow.
    F = lambda t: mpf(float(t))
    K_B, EV = 1.3806503e-23, 6.241509744511525e18
    thermal = lambda T, unit: mpf(float(T) * K_B * (EV if unit == 0 else 1.0))
    PROTON, ELECTRON, BOHR = mpf(1.67262158e-27), mpf(9.10938188e-31), mpf(6.3215934255889495e-27)

    def hydrogen(n, l, r, Z, A, squared):
        k = mpf(Z) / n * A / (A * PROTON + ELECTRON) * BOHR
        rho = k * F(r)
        N = mp.sqrt(k ** 3 * mp.factorial(n - l - 1) / (2 * n * mp.factorial(n + l)))
        v = rho ** l * mp.exp(-rho / 2) * N * laguerre(n - l - 1, 2 * l + 1, rho)
        return (v * F(r)) ** 2 if squared else v

    rows = [("zeta(%s)" % x, mp.zeta(F(x))) for x in (
        "-75.99143081374461", "-67.99999999999989", "-63.99997128708835", "-166.50377512216093",
        "-33.99999920353407", "-23.564626630028073", "-150.00000000036485", "-101.3")]
    rows += [("chebyshev(%s;%d)" % (x, n), mp.chebyt(n, F(x))) for x, n in (
        ("0.9999925011583269", 196), ("1.0000985884354465", 144), ("0.9999999880199534", 70),
        ("0.9990256025951494", 76), ("-0.99995", 121), ("-1.0002", 57), ("0.3", 200))]
    rows += [("hermite(%s;%d)" % (x, n), mp.hermite(n, F(x))) for x, n in (
        ("-3.3021440237910333", 39), ("-0.7994574960529022", 29), ("5.391603568310309", 37),
        ("2.25", 40))]
    rows += [("Laguerre(%s;%d)" % (x, n), mp.laguerre(n, 0, F(x))) for x, n in (
        ("6.201665897424844", 18), ("25.027242870439448", 26), ("13.7", 30))]
    rows += [("LaguerreG(%s;%d;%s)" % (x, n, l), laguerre(n, F(l), F(x))) for x, n, l in (
        ("21.181344207068594", 22, "7.99"), ("4.320384471244118", 15, "3.65"),
        ("5.181687876678646", 22, "-0.31"), ("17.5", 28, "2.5"))]
    rows += [("%s(%d;%d;%s;%d;%d)" % ("P_Hnl" if sq else "R_Hnl", n, l, r, Z, A),
              hydrogen(n, l, r, Z, A, sq)) for sq, n, l, r, Z, A in (
        (True, 8, 7, "1.0926423161158936E-10", 6, 26), (True, 5, 4, "2.992894708159354E-12", 10, 4),
        (True, 6, 2, "3.5209884519341016E-10", 1, 26), (False, 7, 6, "1.0278993214081154E-10", 9, 23),
        (False, 5, 4, "7.655601059333408E-12", 8, 27), (False, 8, 3, "4.4E-10", 3, 7))]
    rows += [("f_FD(%s;%s;%s;0)" % (E, mu, T), 1 / (mp.exp((F(E) - F(mu)) / thermal(T, 0)) + 1))
             for E, mu, T in (("0.31933686152811225", "-0.9903265886070427", "21.927919232184152"),
                              ("0.8703672589287379", "-0.922180372516022", "260.98169419044297"),
                              ("0.21", "0", "3.5"), ("0.05", "0", "2.5"))]
    rows += [("f_BE(%s;%s;0)" % (E, T), 1 / mp.expm1(F(E) / thermal(T, 0))) for E, T in (
        ("0.427604289759709", "3.6626981217832895"), ("0.09036344597282892", "15.119107584439305"),
        ("0.26551980219920107", "35.180565252261005"), ("0.3", "5"), ("-0.02", "40"))]
    rows += [("Besself(%s;%s;%d)" % (x, v, k),
              {1: mp.besselj, 2: mp.bessely, 3: mp.besseli, 4: mp.besselk}[k](F(v), F(x))) for x, v, k in (
        ("3.471713213903352", "6.782", 4), ("281.64281323644286", "2.523", 3),
        ("1.2192967653996092E-32", "-4.718", 3), ("2.1509441108575733E-14", "7.848", 3),
        ("2.1834571116714945E-273", "-0.944", 3), ("1.4766352547093967E-75", "3.93", 1),
        ("57.249239463071824", "1.737", 3), ("44.95645441269097", "3.6", 3),
        ("8.267735314798422E-65", "-0.588", 2), ("2.391354686239286", "-11.83", 2),
        ("7.308340052105762", "2", 2), ("5.5", "1", 2),
        # The Hankel phase and sums, Temme's method beside x = v, reflections near a zero.
        ("29.060440639110638", "7.565", 1), ("723.5200346992663", "723.531", 1),
        ("1039.7395427587978", "428.908", 1), ("53.929227206997865", "26.084", 1),
        ("20.580925684483176", "8.958", 1), ("25.168785165385653", "25.18", 1),
        ("191.90489687204067", "191.642", 1), ("128.07683022265996", "132.404", 1),
        ("512.7729909169714", "-511.966", 1), ("522.180781700381", "-522.347", 1),
        ("162.76646210765907", "-161.637", 2), ("264.1546684483627", "-261.751", 2))]
    rows += [("Bessel(%s;%d;%d)" % (x, n, k), {1: mp.besselj, 2: mp.bessely, 4: mp.besselk}[k](n, F(x)))
             for x, n, k in (("0.015854121086343632", 20, 4), ("7.308340052105762", 2, 2),
                             ("1.8399243638265358E-07", 20, 1), ("0.27698417219193816", 10, 4),
                             ("3.1", 1, 2), ("11.5", 7, 2), ("0.5", 12, 4),
                             ("344.32094438434706", 318, 1), ("547.4811336752015", 547, 1),
                             ("668.3235798097633", 561, 1))]
    # I and K of large orders beside x = v (K below the double's range on the way, I beyond
    # 1F1's), I of negative orders, J_0, J_1 and Y_0 at large x. mpmath's I and K of a large
    # real order cancel: at 120 digits.
    kinds = {1: mp.besselj, 2: mp.bessely, 3: mp.besseli, 4: mp.besselk}
    with mp.workdps(120):
        rows += [("Besself(%s;%s;%d)" % (x, v, k), +kinds[k](F(v), F(x))) for x, v, k in (
            ("779.5315837426954", "779.544", 4), ("774.8198668175047", "-773.909", 4),
            ("731.4943334508496", "-743.975", 4), ("101.37436082320848", "-116.408", 3),
            ("46.4379644869398", "-46.514", 3), ("403.9055943235483", "-403.624", 3),
            ("927.8173033848703", "927.833", 3), ("644.5605120666378", "651.201", 3),
            ("674.0713048371138", "-673.451", 3))]
        rows += [("Bessel(%s;%d;%d)" % (x, n, k), +kinds[k](n, F(x))) for x, n, k in (
            ("834.0049058122539", 834, 4), ("318946.2676043147", 0, 1), ("671971.4959880797", 0, 2),
            ("24938.36420268875", 0, 2))]
        rows += [("BesselJ(79251.41908469204;1)", +mp.besselj(1, F("79251.41908469204")))]
    rows += [("ellipticalint(%s;0.5;4)" % m, mp.ellipe(F(m))) for m in (
        "0.9999999999964284", "0.9999999973188924", "0.999999999999997", "0.75")]
    rows += [("fresnelint(%s;%d)" % (x, t), (mp.fresnelc if t == 2 else mp.fresnels)(F(x)))
             for x, t in (("61.75961642041733", 1), ("-6.2189085959388704E-105", 1),
                          ("-18513520013754.51", 2), ("7.3", 1), ("12.25", 2), ("3e-6", 1))]
    rows += [("trigint(%s;4)" % x, mp.shi(F(x))) for x in ("206.3295066274552", "631.1008817856496")]
    rows += [("hyper2f1(%s;%s;%s;%s)" % (x, a, b, c), mp.hyp2f1(F(a), F(b), F(c), F(x)))
             for x, a, b, c in (("0.6518916508768284", "1.2", "7.65", "1.8"),
                                ("0.9999999999999398", "0.6612941354998952", "2.7451102502889895",
                                 "9.276107806963896"),
                                ("0.9999999999947577", "1.4361345035276087", "0.8175799774080584",
                                 "6.9694665133101354"),
                                ("0.9906876732900662", "1.7801357118769183", "1.9361872041149448",
                                 "6.942955845343182"),
                                ("0.99999999999999", "0.5", "1", "1.2"),
                                # c - a - b a whole number (or next to one) beside x = 1, and
                                # series whose terms cancel.
                                ("0.9156095440117102", "-1.69", "5.44", "0.75"),
                                ("0.915920587123762", "-6.16", "11.81", "1.65"),
                                ("0.9331313509744665", "-4.05", "10.76", "1.71"),
                                ("0.9884559358009268", "-6.6", "8.87", "0.27"),
                                ("0.9869596454385328", "8.05", "-2.71", "0.34"),
                                ("0.7299794447540894", "-8.1", "5.13", "0.48"),
                                ("0.7388978030329085", "-7.8", "8.74", "7.84"),
                                ("0.6967030334741341", "1.78", "-9.27", "1.47"))]
    rows += [("hyper1f1(%s;%s;%s)" % (x, a, b), mp.hyp1f1(F(a), F(b), F(x))) for x, a, b in (
        ("0.7738337358663246", "-14.149551783146116", "-0.2940539964891009"),)]
    rows += [("Y_lm(9;0;0;-0.08306221542940756)",
              abs(mp.spherharm(9, 0, F("-0.08306221542940756"), 0)) ** 2)]
    rows += [("Airy(%s;2)" % x, mp.airyai(F(x), 1)) for x in ("-707087140830.7344", "-511526863216.07587")]
    # Sums of the oscillating form near a zero: the phase's sine and cosine in long double.
    rows += [("Airy(%s;%d)" % (x, t), (mp.airyai if t == 2 else mp.airybi)(F(x), 1)) for x, t in (
        ("-170370506996.54535", 2), ("-64674284.559477426", 2), ("-14254973587.414852", 4),
        ("-79050.11573295953", 4))]
    return rows


def _typed(x):
    """A double as typed into a formula: its shortest digits."""
    t = repr(float(x))
    return (t[:-2] if t.endswith(".0") else t).replace("e+", "E").replace("e", "E")


def _inverse_upper_gamma(p, a):
    """The y with Q(a, y) = p: bisection on ln y, then the secant method, at 60 digits."""
    with mp.workdps(60):
        p, a = mpf(p), mpf(a)
        q = lambda t: mp.gammainc(a, mp.exp(t), mp.inf, regularized=True)
        lo, hi = mpf(-800), mpf(8)
        while q(hi) > p:
            hi *= 2
        for _ in range(40):
            mid = (lo + hi) / 2
            if q(mid) > p:
                lo = mid
            else:
                hi = mid
        t = mp.findroot(lambda t: mp.log(q(t)) - mp.log(p), ((lo + hi) / 2, hi))
        return +mp.exp(t)


def _inverse_gamma_rows():
    # Q(a, y) = p at a tail far below the range's middle (large y), and near p = 1 with a small
    # order, where y is tiny and follows 1 - p to the power 1/a; moderate cases and a > 20 too.
    cases = [(3.936517973648328E-173, 3.7134633266872057), (1e-300, 0.3), (2.5e-200, 1.7),
             (7e-100, 12.5), (1e-50, 19.9), (3e-20, 0.9), (1e-305, 4.0),
             (0.999999999999, 0.05), (0.99, 0.008), (0.5, 0.01), (0.9999, 0.1),
             (0.9999999999999991, 0.07), (0.999, 0.3), (0.7, 0.02), (0.9, 1.5),
             (0.3, 0.5), (0.95, 2.0), (0.05, 7.5), (0.6, 19.5), (0.999999, 25.0), (1e-100, 30.0)]
    return [("invincgamma(%s;%s;2)" % (_typed(p), _typed(a)), _inverse_upper_gamma(p, a))
            for p, a in cases]


def _deviation_rows():
    # Sample deviations of values that share most of their digits, over the whole range.
    rng = random.Random(100)
    rows = []
    for c in (2.7717480990764003E302, -123.456, 5.5e-100, 7.7e150, 1.3990339176785207E-290, 1.0,
              -3.3e-5, 9.87654321e15):
        for spread_ in (1e-9, 1e-12, 1e-4):
            vs = [c * (1 + rng.uniform(-spread_, spread_)) for _ in range(rng.randint(2, 6))]
            with mp.workdps(60):
                x = [mpf(v) for v in vs]
                m = mp.fsum(x) / len(x)
                ref = mp.sqrt(mp.fsum((v - m) ** 2 for v in x) / (len(x) - 1))
            rows.append(("ssd(%s)" % ";".join(_typed(v) for v in vs), ref))
    return rows


# The probability family, beta and the incomplete gamma and beta functions, at 50 digits: each
# value rounded to double within two units of its last place (far tails, large parameters,
# values below the least normal double).
def _npdf(z):
    return mp.exp(-z * z / 2) / mp.sqrt(2 * mp.pi)


def _probability(name, args):
    a = [mpf(float(t)) for t in args]
    with mp.workdps(120):
        if name == "dens_bw":
            x, x0, s = a
            return s / mp.pi / ((x - x0) ** 2 + s * s)
        if name == "dist_bw":
            x, x0, s = a
            u = (x - x0) / s
            return -mp.atan(1 / u) / mp.pi if u < -1 else mp.mpf(1) / 2 + mp.atan(u) / mp.pi
        if name == "dens_norm":
            x, m, s = a
            return _npdf((x - m) / s) / s
        if name == "dist_norm":
            x, m, s = a
            return mp.erfc(-(x - m) / s / mp.sqrt(2)) / 2
        if name == "dens_lnorm":
            x, m, s = a
            return _npdf((mp.log(x) - m) / s) / (s * x)
        if name == "dist_lnorm":
            x, m, s = a
            return mp.erfc(-(mp.log(x) - m) / s / mp.sqrt(2)) / 2
        if name == "dens_beta":
            x, p, q = a
            return x ** (p - 1) * (1 - x) ** (q - 1) / mp.beta(p, q)
        if name == "beta":
            return mp.beta(*a)
        if name == "dens_stud":
            return _student_pdf(*a)
        if name == "dist_stud":
            return _student_cdf(*a)
        if name == "dens_erl":
            x, lam, n = a[0], a[1], int(mp.nint(a[2]))
            return lam ** n * x ** (n - 1) * mp.exp(-lam * x) / mp.factorial(n - 1)
        if name == "dist_erl":
            x, lam, n = a[0], a[1], int(mp.nint(a[2]))
            return mp.gammainc(n, 0, lam * x, regularized=True)
        if name == "dens_pois":
            return poisson_density(int(mp.nint(a[0])), a[1])
        if name == "dist_pois":
            return mp.gammainc(int(mp.nint(a[0])), a[1], mp.inf, regularized=True)
        if name == "dens_exp":
            x, r = a
            return r * mp.exp(-r * x)
        if name == "dens_mb":
            x, s = a
            return mp.sqrt(2 / mp.pi) * x * x * mp.exp(-x * x / (2 * s * s)) / s ** 3
        if name == "dens_mises":
            x, m, k = a
            return mp.exp(k * mp.cos(x - m)) / (2 * mp.pi * mp.besseli(0, k))
        if name == "dens_kum":
            x, p, q = a
            return p * q * x ** (p - 1) * (1 - x ** p) ** (q - 1)
        if name == "dist_kum":
            x, p, q = a
            return 1 - (1 - x ** p) ** q
        if name == "dens_laplace":
            x, m, s = a
            return mp.exp(-abs(x - m) / s) / (2 * s)
        if name == "dens_bin":
            k, n, p = int(a[0]), int(a[1]), a[2]
            return mp.binomial(n, k) * p ** k * (1 - p) ** (n - k)
        if name == "dens_nbin":
            k, n, p = int(a[0]), int(a[1]), a[2]
            return mp.binomial(k - 1, n - 1) * p ** n * (1 - p) ** (k - n)
        if name == "dens_hg":
            k, N, M, n = (int(v) for v in a)
            return mp.binomial(M, k) * mp.binomial(N, n - k) / mp.binomial(N + M, n)
        if name == "incgamma":
            x, s, kind = a
            if kind == 2:
                return mp.gammainc(s, x, mp.inf, regularized=True)
            return mp.gammainc(s, 0, x, regularized=True)
        if name == "invincgamma":
            x, s, kind = a
            if kind == 2:
                return _inverse_upper_gamma(x, s)
            return 1 / mp.gammainc(s, 0, x, regularized=True)
        if name == "invincbeta":
            y, p, q = a
            return bisect(lambda t: mp.betainc(p, q, 0, t, regularized=True), y, 0, 1)
        if name == "IncBeta":
            x, p, q = a
            return mp.betainc(p, q, 0, x, regularized=True)
    raise ValueError(name)


PROBABILITY = [
    "dens_bw(0.3;0.1;2)", "dens_bw(7.748190555013455E-138;-4.1060664890128146E-11;3.6888250530219665E-68)",
    "dens_bw(3.705307462770493E-05;8.516472901474299E126;1.7690549884800815E112)",
    "dens_bw(1.8891687851033236E-240;-3.9622944024084746E-231;3.8954323548586987E307)",
    "dist_bw(-3.34109690910568E-255;40980.51904871527;3.8755490711048776E-182)",
    "dist_bw(-1.989640232822451E87;-3.511841256289025E-22;2.1483120062245376E-79)",
    "dist_bw(-1.0007855001113696E24;4.07704233617709E-99;1.6728793994535197E-290)",
    "dist_bw(0.7;0.1;2)", "dist_bw(-3;0.1;2)",
    "dens_norm(11.370180421441873;0;1)", "dens_norm(28.122119391697908;0;1)",
    "dens_norm(37.73972684318689;0;1)", "dens_norm(-1.1160942357769532E-13;2.082940158433631E-186;1.271612242206128E304)",
    "dist_norm(-37.5;0;1)", "dist_norm(-12.25;0.5;0.75)", "dist_norm(3.5;0;1)",
    "dens_lnorm(1e-20;0;1.19)", "dens_lnorm(3e-12;0.5;0.69)", "dens_lnorm(1e-5;0;0.28)",
    "dens_lnorm(1e308;709;1)", "dens_lnorm(1.7e308;709.5;0.8)", "dens_lnorm(3e307;700;1.3)",
    "dens_lnorm(10104111863.042675;-4.0372814203695935;0.7386105209573655)",
    "dens_lnorm(7.168918627708312E19;-1.3168310603307685;4.811649169010658)",
    "dist_lnorm(2.0293660352321075E-11;2.576198597217961;1.2780420925370488)",
    "dist_lnorm(0.0013444508112167139;-2.5192860440943807;0.19669014250527161)",
    "dens_beta(0.6354607625991175;139.64100936925567;832.2471183712515)",
    "dens_beta(0.1635140895320717;40.88261488087577;685.8859102183966)",
    "dens_beta(0.7863790469334982;457.1079980114186;990.7411444088767)",
    "dens_beta(0.7552511665034162;14.97598059269923;57.211757824411514)",
    "dens_beta(0.3;2.5;7.25)",
    "beta(121.28139190352098;26.546770722988832)", "beta(124.40817296764372;83.1691024932959)",
    "beta(21.18787596382099;91.39468219390908)", "beta(0.37;4.5)", "beta(3500.25;12.5)",
    "beta(-9.837034357410356;0.2596735715157472)", "beta(-2.5;1.25)", "beta(-0.5;-0.25)", "beta(-5.75;3)",
    "dens_stud(7.247080508181429E57;0.2588427416607355)", "dens_stud(-6.382597110124516E89;0.8367908069830031)",
    "dens_stud(3.25;7)", "dist_stud(-5.132295161562688E55;4.546828557482337)",
    "dist_stud(-1.2148067909145929E76;1.7660143424710042)", "dist_stud(-2.5;3)",
    "dens_erl(0.014215434474630652;1509.3987593671316;152)", "dens_erl(1774.944282450543;0.3785502900597932;298)",
    "dens_erl(1.7003290198849883;450.2567985675944;129)",
    "dist_erl(0.004254699855764891;7438.979553892798;287)", "dist_erl(0.0016506351863059794;662.2995573006089;157)",
    "dist_erl(1.9763431220137466;0.2925697135931526;37)",
    "dens_pois(1167;1929.5012952594525)", "dens_pois(75;0.004889880699763849)", "dens_pois(7;3.3)",
    "dist_pois(4;401.4006462396844)", "dist_pois(3876;5016.740257798799)", "dist_pois(7;3.3)",
    "dens_exp(4.9484511263208705E63;1.4108882857304415E-62)", "dens_exp(700.5;1.0625)",
    "dens_mb(2.3411153403636457E-10;3.3709563000275753E90)", "dens_mb(5.349598327233886E-88;4.165299151745834E-83)",
    "dens_mises(2.5;-0.75;600)", "dens_mises(0.3;0.1;2.5)", "dens_mises(1;-2;800)",
    "dens_kum(0.994583018929518;1.8087184457498062;8.707057302984426)", "dist_kum(1e-6;2;3)",
    "dist_kum(0.999;3.5;7)", "dens_laplace(700.5;-12.25;1.0625)",
    "dens_bin(61;200;0.11514534840571984)", "dens_bin(1500;3000;0.4)", "dens_nbin(500;40;0.13)",
    "dens_hg(25;108;237;73)", "dens_hg(3;30;17;12)",
    "incgamma(40.92277018955347;94.04490145594733;1)", "incgamma(50.52421693665875;5.22351206612411;2)",
    "incgamma(7.5827326959973185;49.23607779133302;1)", "incgamma(61.110598264125414;10.963375567669827;2)",
    "incgamma(3.5;7.25;1)", "incgamma(30;7.25;2)",
    "invincgamma(0.0008810140409346817;3.593305429763219;1)", "invincgamma(0.26201929444010946;30.09673402232882;1)",
    "invincgamma(0.009246769869168663;4.011023890459072;1)",
    "invincgamma(9.084405551915228E-219;30.034833116236474;2)", "invincgamma(2.5e-250;24.5;2)",
    "invincgamma(1e-100;19;2)", "invincgamma(9.462527160411001E-220;19.702391130656164;2)",
    "invincbeta(2.9255369870143586E-16;0.6608599492326823;3.4665213642634307)",
    "invincbeta(0.35;2.5;0.75)", "invincbeta(1e-30;1.5;7.25)",
    "IncBeta(0.1403619977563475;41.544160443660246;25.840877313451596)",
    "IncBeta(0.41242048148101584;32.1403510335565;0.42333626790810136)",
    "IncBeta(0.08051541801516748;272.22179051333865;259.94581582590877)",
]


def probability_rows():
    rows = []
    for f in PROBABILITY:
        name, args = f[:-1].split("(")
        v = _probability(name, args.split(";"))
        rows.append('{"%s", %s},' % (f, "0.0" if abs(v) < mpf(2) ** -1075 else mp.nstr(v, 50)))
    return rows


# polynom where powers leave the range before their coefficients bring them back, or whose
# terms cancel: point (real and imaginary part), start exponent, coefficients as written, value.
POLYNOM_RANGE = [
    (-3.060129716763622E-82, 0, 3, [1.2899099684395675E-44, 2.1580905662903047E31, 1.8861289445439696E-40]),
    (10, 0, 310, [1e-20]), (1e-200, 0, 2, [1e300, 1e100]), (-2, 0, 1000, [1e-300]),
    (0.5, 0, 1100, [1e300]), (1e-170, 0, 2, [1e300]), (3e-160, 0, 1, [2e150, -5e305, 7e-10]),
    (-1e100, 0, 4, [1e-250, 3e-352]), (1e200, 0, -2, [1e-100, 1, 1e-250]),
    (0, 1e200, 2, [1e-300]), (1e-160, 1e-160, 3, [1e300]), (-1e-100, 3e-101, 5, [1e200, -2e300]),
    (1e300, 0, 2, [1]), (2, 0, 0, [1, 2, 3]),
    (0.041202212832579035, 0, 0, [330.60629120801525, -817.1644041986136, 1941.1330794575124, -3819450.059863757]),
    (-1.1431909881846422E80, 0, 1, [-222.37709704705654, -2.912956242306051E-79, 2.994950501175761E-163,
                                    -1.0126461184060761E-238]),
    (1.0000001, 0, 0, [-1, 3, -3, 1]), (2.001, 0, 0, [16, -32, 24, -8, 1]),
    (0.7071067811865476, 0, 2, [1e10, -2e10]), (-3.7, 0, -1, [2.5, 0.3, -0.1, 1e-3, 7]),
    (1.1, 0, 0, [-1.4641, 5.324, -7.26, 4.4, -1]), (-0.6180339887498949, 0, 0, [-1, -1, 1]),
    (-5.154818196453952E-104, 0, -1, [-15.86108609014356, -2.9868128540921683E104]),
    (1.7874033833570281E-118, 0, 2, [-0.018945953082677623, 5.091250571368825E115, 2.9219085970057175E233]),
    (1.7857204051326882E65, 0, 1, [403.9258008952077, 7.799250072341559E-65, -1.3604173763044759E-128,
                                   -1.2993182511756193E-195, 3.104561672403264E-260]),
    # Start exponents far out: beyond every range, or brought back by a point near 1 or the
    # coefficient; phases of whole and broken eighth turns and of no special angle.
    (2, 0, 1e250, [2]), (0, 2, 1e250, [1]), (1, 1, 1e20, [1]), (0.5, 0, 1e20, [1]),
    (-3, 0, -1e18, [1]), (1.0000000000009095, 0, 1e15, [1e-300]),
    (-1.0000000000009095, 0, 1e15, [1e-300, 1e-300]), (0, 2, 1100, [1e-300]),
    (1, -1, 2101, [1e-300]), (0, -2, 1100.25, [1e-300]), (0.001, 0.002, -120, [1e-300])]
# A tiny or huge part beside an ordinary one: each part keeps its own digits.
POLYNOM_RANGE += [
    (1.5, 5e-324, 1, [1, 0]), (1.5, 5e-324, 3, [1, 1e-320]), (-2.25, 1e-320, 3, [1, -2.25]),
    (1e300, 1e-300, 1, [1]), (5e-324, -1e308, 1, [1]), (1.5, 1.5, 3, [1, 1e300]),
    (1e-300, 1.5, 3, [1, 1e300]), (-2.25, -2.5e-310, 3, [1, -3e154]), (1e-320, 1, 2, [1, -1e308]),
    (1.5, -2.5e-310, -2, [1, 1e-300])]


def polynom_rows():
    rows = []
    for x, y, s, c in POLYNOM_RANGE:
        z = mpc(mpf(x), mpf(y))
        # s log z in as many more digits as s has before its point
        with mp.workdps(mp.dps + (int(math.log10(abs(s))) if abs(s) > 1e6 else 0)):
            v = mp.fsum(mpf(ci) * z ** (s + k) for k, ci in enumerate(c))
        part = lambda t: ("INFINITY" if abs(t) >= mpf(2) ** 1024 else value(t))
        rows.append("{%s, %s, %s, {%s}, %s, %s}," % (arg(x), arg(y), arg(s), ", ".join(arg(ci) for ci in c),
                                                   part(v.real), part(v.imag)))
    return rows


# ---- the display's digits: the exact binary value of each double (Python's decimal), rounded
# once, a half away from zero, to the places a pattern writes and at most 15 significant digits;
# a normal double whose shortest digits number at most 15 stands for those digits (2.675 is a
# half).

def _shown_value(x, places=None, significant=None):
    import decimal
    from decimal import Decimal
    with decimal.localcontext() as ctx:
        ctx.prec = 2000
        short = Decimal(repr(x))
        if short == 0:
            return Decimal(0)
        long_ = len(short.normalize().as_tuple().digits) > 15 or abs(x) < 2.2250738585072014e-308
        v = Decimal(x) if long_ else short
        a = v.adjusted()
        q = a - significant + 1 if significant is not None else -places
        if long_:
            q = max(q, a - 14)
        if q > a + 1:
            return Decimal(0)
        return v.quantize(Decimal(1).scaleb(q), rounding=decimal.ROUND_HALF_UP)


def _parse_pattern(pattern):
    e = pattern.upper().find("E")
    mant, expo = (pattern, None) if e < 0 else (pattern[:e], pattern[e:])
    whole, _, frac = mant.partition(".")
    first_zero = whole.find("0")
    return dict(whole=len(whole), whole_min=0 if first_zero < 0 else len(whole) - first_zero,
                point="." in mant, frac=len(frac), frac_min=frac.rfind("0") + 1,
                expo=expo)


def _render(x, pattern):
    """The pattern applied to x as the display's formatting service writes it."""
    from decimal import Decimal
    p = _parse_pattern(pattern)
    exponent = 0
    if p["expo"] and x != 0:
        v = _shown_value(x, significant=p["whole"] + p["frac"])
        exponent = v.adjusted() - (p["whole"] - 1)
        v = v.scaleb(-exponent)
    else:
        v = _shown_value(x, places=p["frac"])
    m = abs(v)
    whole = str(int(m)) if m >= 1 else ""
    whole = whole.rjust(p["whole_min"], "0")
    frac = ""
    if p["frac"]:
        frac = format(m - int(m), "f")[2:] if m != int(m) else ""
        frac = (frac + "0" * p["frac"])[:p["frac"]]
    while len(frac) > p["frac_min"] and frac.endswith("0"):
        frac = frac[:-1]
    out = ("-" if v != 0 and math.copysign(1, x) < 0 else "") + whole
    if p["point"]:
        out += "." + frac
    if p["expo"]:
        letter, sign, digits = p["expo"][0], p["expo"][1], p["expo"][2:]
        out += letter + ("-" if exponent < 0 else "+" if sign == "+" else "")
        out += str(abs(exponent)).rjust(max(1, digits.count("0")), "0")
    return out


def _display_text(x, pattern, auto):
    """The worksheet's text of x: the switch to the exponent form, then the tidying."""
    used = pattern
    if auto:
        e = 0 if x == 0 else _shown_value(x, significant=13).adjusted()
        has_e = "E" in pattern.upper()
        mant = pattern[:pattern.upper().find("E")] if has_e else pattern
        p = _parse_pattern(mant)
        fits = (2 - p["frac"] < e <= 0) or (-2 <= e <= (4 if has_e else 6))
        if not has_e and not fits:
            used = pattern + "E+###"
        elif has_e and fits:
            used = mant
    t = _render(x, used)
    if "E" not in t.upper():
        return t[:-1] if t.endswith(".") else t
    t = t.replace(".E", "E").replace(".e", "e")
    if t.endswith("E+0"):
        t = t[:-3]
    return t[:-1] if t.endswith(".") else t


def display_rows():
    import decimal
    from decimal import Decimal
    decimal.getcontext().prec = 2000
    rng = random.Random(20261217)
    rows = []
    formats = ["0.########", "0.##############E+###"]

    def add(x, pattern, auto):
        rows.append((x, pattern, auto))

    # Found: values whose 15 digits end in a 5 that the display then rounded up again.
    for x in (-108255.1072227637 * 9 / 5 + 32, -0.5020410053759345):
        for f in formats:
            add(x, f, True)
    # Beside a tie at the last place each format writes: the decimal with a 5 there, and the
    # doubles up to two steps either side of it, both signs.
    patterns = [("0.########", True), ("0.##############E+###", True), ("0.00", False),
                ("0", False), ("0.###E+###", False), ("0.00E+00", False),
                ("0.############E+###", False), ("0.##############", False), ("#.##", False)]
    for pattern, auto in patterns:
        p = _parse_pattern(pattern[:pattern.upper().find("E")] if "E" in pattern else pattern)
        for i in range(12):
            if "E" in pattern.upper() or (auto and i % 2):
                sig = p["whole"] + p["frac"] if "E" in pattern.upper() else 15
                sig = min(sig, 15)
                digits = str(rng.randrange(10 ** (sig - 1), 10 ** sig)) + "5"
                d = Decimal(digits).scaleb(rng.randrange(-30, 30) - len(digits))
                if auto and "E" not in pattern.upper():
                    d = Decimal(digits).scaleb(rng.randrange(-2, 6) - len(digits) + 1)
            else:
                places = p["frac"]
                whole_digits = rng.randrange(0, 15 - places) if places < 15 else 0
                whole = str(rng.randrange(10 ** whole_digits)) if whole_digits else "0"
                frac = "".join(rng.choice("0123456789") for _ in range(places)) + "5"
                d = Decimal(whole + "." + frac)
            x = float(d)
            for k in (-2, -1, 0, 1, 2):
                y = x
                for _ in range(abs(k)):
                    y = math.nextafter(y, math.inf if k > 0 else -math.inf)
                add(y if i % 3 else -y, pattern, auto)
    # Exact halves: of few digits, and of 16 digits behind the 15 the display holds.
    for x, pattern in [(0.125, "0.00"), (-0.125, "0.00"), (2.5, "0"), (-2.5, "0"), (2.675, "0.00"),
                       (1.005, "0.00"), (1234567890123455.0, "0"), (-1234567890123445.0, "0"),
                       (1000000000000000.5, "0"), (4503599627370495.5, "0.0"),
                       (1234567890123455.0, "0.##############E+###"), (0.5, "#")]:
        add(x, pattern, False)
    # Carries through nines, the ends of the range, subnormal values.
    for x in (9.9999999999999995, 0.99999999999999989, 999999999.6, 99999999.999999996,
              -9.99999995, 0.0009999999999999998, 1.7976931348623157e308, 2.2250738585072014e-308,
              2.2250738585072009e-308, 5e-324, -4.9406564584124654e-322, 1e23, 8.98846567431158e307):
        for f in formats:
            add(x, f, True)
    add(1e300, "0.00", False)
    add(-1.5e-300, "0.00000000000000E+000", False)
    # Any doubles: random bits, and magnitudes drawn per decade over the whole range.
    for _ in range(40):
        bits = rng.getrandbits(64)
        x = struct.unpack("<d", struct.pack("<Q", bits))[0]
        if math.isfinite(x):
            for f in formats:
                add(x, f, True)
    for e in range(-323, 308, 7):
        x = rng.uniform(1, 10) * 10.0 ** e
        if x != 0 and math.isfinite(x):
            for f in formats:
                add(x if e % 2 else -x, f, True)
    return ['{%s, "%s", %s, "%s"},' % (repr(x), pattern, "true" if auto else "false",
                                       _display_text(x, pattern, auto))
            for x, pattern, auto in rows]



# diff's answer whatever the spelling, and the last wrong digits of its judging: step parts and
# fixed points read from the compiled term (a blank changed the answer), exact cancellation at
# symmetric values beside x (a 0 needs its bound), turning points where the rounding of an inner
# term shifts x, saturated tanh, and samples that reach the overflow value.
# {"formula", reference at 50 digits}; the test spells each row three ways.
def slope_rows():
    X = lambda v: mpf(float(v))

    def ln_part(c, k, x):
        return lambda t: mp.log(1 + (X(c) * t - X(k)) ** 2)
    rows = [
        ("diff(fixP(0.5*t+x; t; 0); x; 7.3)", mpf(2)),
        ("diff(3*fixP(0.5*t+x; t; 0); x; 7.3)", mpf(6)),
        ("diff(fixP(0.25*t+x; t; 0)+x^2; x; -3.1)", mpf(4) / 3 + 2 * X(-3.1)),
        ("diff(x*fixP(0.5*t+x; t; 1); x; 2)", 4 * X(2)),
    ]
    smooth = [
        ("diff(cos(x);x;1e-20)", mp.cos, 1e-20),
        ("diff(cos(x);x;-3e-19)", mp.cos, -3e-19),
        ("diff(cos(3*x);x;2e-18)", lambda t: mp.cos(3 * t), 2e-18),
        ("diff(sin(x);x;1.5707963267948966)", mp.sin, 1.5707963267948966),
        ("diff(sin(x);x;-1.5707963267948966)", mp.sin, -1.5707963267948966),
        ("diff(sin(2*x);x;0.7853981633974483)", lambda t: mp.sin(2 * t), 0.7853981633974483),
        ("diff((0.535+tan(93.2*x-2.34)^2)^(1.5);x;-0.6827622931908333)",
         lambda t: (X(0.535) + mp.tan(X(93.2) * t - X(2.34)) ** 2) ** X(1.5), -0.6827622931908333),
        ("diff(exp(-2.232*cos(-0.31903*x+2.01));x;-230.03549411075775)",
         lambda t: mp.exp(X(-2.232) * mp.cos(X(-0.31903) * t + X(2.01))), -230.03549411075775),
        ("diff(exp(-1.5*cos(0.7*x+0.3));x;448.3703790842562)",
         lambda t: mp.exp(X(-1.5) * mp.cos(X(0.7) * t + X(0.3))), 448.3703790842562),
        ("diff((3.0+tan(0.44*x-1.95)^2)^(1.37);x;604.1904156853242)",
         lambda t: (3 + mp.tan(X(0.44) * t - X(1.95)) ** 2) ** X(1.37), 604.1904156853242),
        ("diff((2.5+tan(0.37*x-1.1)^2)^(1.25);x;257.69670164241563)",
         lambda t: (X(2.5) + mp.tan(X(0.37) * t - X(1.1)) ** 2) ** X(1.25), 257.69670164241563),
        ("diff(tanh(15.34*sin(-57800.0*x-0.433));x;1.811125030837798e-05)",
         lambda t: mp.tanh(X(15.34) * mp.sin(X(-57800.0) * t - X(0.433))), 1.811125030837798e-05),
        ("diff(tanh(15.34*sin(-57800.0*x-0.433));x;1.8e-05)",
         lambda t: mp.tanh(X(15.34) * mp.sin(X(-57800.0) * t - X(0.433))), 1.8e-05),
        ("diff(tanh(14.2*sin(41000.0*x+0.61));x;2.34e-05)",
         lambda t: mp.tanh(X(14.2) * mp.sin(X(41000.0) * t + X(0.61))), 2.34e-05),
        ("diff(ln(255.3*exp(-1488000.0*x));x;2.06e-06)",
         lambda t: mp.log(X(255.3) * mp.exp(X(-1488000.0) * t)), 2.06e-06),
        ("diff(ln(255.3*exp(-1488000.0*x));x;-1.7e-06)",
         lambda t: mp.log(X(255.3) * mp.exp(X(-1488000.0) * t)), -1.7e-06),
        # Beside a step of the staircase (a few thousand units of x away): its smooth part.
        ("diff(3*ROUND(x;1)+ln(1+(3*x-1.57)^2);x;-19.349999999996772)", ln_part(3, 1.57, 0),
         -19.349999999996772),
        ("diff(2*ROUND(x;2)+ln(1+(2*x-0.81)^2);x;4.125000000002)", ln_part(2, 0.81, 0),
         4.125000000002),
    ]
    rows += [(f, _derivative(g, x)) for f, g, x in smooth]
    return ['{"%s", %s},' % (f, mp.nstr(v, 50)) for f, v in rows]

def rule_rows():
    """Derivatives of terms that cancel: the slope of a term at its own zero, x = 0 beside an
    absorbed 1, flat centres, and derivatives of derivatives. Every constant is the double the
    formula reads."""
    c = lambda v: mpf(float(v))
    with mp.workdps(80):
        def at(f, x, n):
            return +mp.diff(f, c(x), n)
        rows = []
        roots = [
            ("sin(x)-sin(2.2)", mp.sin, 2.2, (1, 2, 3)),
            ("cos(x)-cos(1)", mp.cos, 1.0, (1, 2, 3)),
            ("tan(x)-tan(0.4)", mp.tan, 0.4, (1, 2, 3)),
            ("exp(x)-exp(1)", mp.exp, 1.0, (1, 2, 3)),
            ("ln(x)-ln(2.5)", mp.log, 2.5, (1, 2, 3)),
            ("sqr(x)-sqr(7.91279236)", mp.sqrt, 7.91279236, (1, 2, 3)),
            ("sqr(x)-1", mp.sqrt, 1.0, (1, 2, 3)),
            ("cosh(x)-cosh(8)", mp.cosh, 8.0, (1,)),
            ("cosh(x)-cosh(3.3)", mp.cosh, 3.3, (1, 2, 3)),
            ("tanh(x)-tanh(6)", mp.tanh, 6.0, (1, 2, 3)),
            ("x^2.5-7.3^2.5", lambda x: x ** c(2.5), 7.3, (1, 2, 3)),
            ("x^3-1.7^3", lambda x: x ** 3, 1.7, (1, 2, 3)),
        ]
        for term, f, x, orders in roots:
            for n in orders:
                rows.append(("diff(%s;x;%s%s)" % (term, arg(x), "" if n == 1 else ";%d" % n),
                             at(f, x, n)))
        absorbed = [
            ("ln(1+x)", lambda x: mp.log(1 + x), (1, 2, 3)),
            ("exp(x)-1", lambda x: mp.exp(x) - 1, (1, 2, 3)),
            ("1-exp(-x)", lambda x: 1 - mp.exp(-x), (1, 2, 3)),
            ("x+1-1", lambda x: x, (1,)),
            ("2^x-1", lambda x: 2 ** x - 1, (1, 2, 3)),
            ("1-cos(x)", lambda x: 1 - mp.cos(x), (2,)),
        ]
        for term, f, orders in absorbed:
            for n in orders:
                rows.append(("diff(%s;x;0%s)" % (term, "" if n == 1 else ";%d" % n), at(f, 0, n)))
        flat = [
            ("exp(x)-1-x", lambda x: mp.exp(x) - 1 - x, 0.0, (1, 2, 3)),
            ("exp(0.25*x)-1-0.25*x", lambda x: mp.exp(c(0.25) * x) - 1 - c(0.25) * x, -2e-07,
             (1, 2)),
            ("ln(1+x^2)", lambda x: mp.log(1 + x ** 2), 5e-9, (1, 2)),
            ("cosh(x+4e-16)", lambda x: mp.cosh(x + c(4e-16)), 0.0, (1,)),
        ]
        for term, f, x, orders in flat:
            for n in orders:
                rows.append(("diff(%s;x;%s%s)" % (term, arg(x), "" if n == 1 else ";%d" % n),
                             at(f, x, n)))
        # The double nearest pi/2 lies beside the pole of tan, where its slope has a value.
        rows += [("diff(tan(x);x;1.5707963267948966%s)" % ("" if n == 1 else ";%d" % n),
                  at(mp.tan, 1.5707963267948966, n)) for n in (1, 2)]
        g = lambda y: mp.exp(c(0.3) * y)
        p = c(2.618033988749895)
        rows += [
            ("diff(diff(exp(0.3*y);y;x);x;2.618033988749895)", c(0.3) ** 2 * g(p)),
            ("diff(x*diff(exp(0.3*y);y;x);x;2.618033988749895)",
             c(0.3) * g(p) + c(0.3) ** 2 * p * g(p)),
            ("diff(diff(sin(y)-sin(1);y;x;2);x;1;2)", mp.sin(1)),
            ("diff(exp(3.42*cos(0.713*x-2.099));x;11824.67333742134;2)",
             at(lambda x: mp.exp(c(3.42) * mp.cos(c(0.713) * x - c(2.099))),
                11824.67333742134, 2)),
        ]
        # A 1 x 1 matrix is its element: as a constant, as the cell of the variable, as the
        # point, and within a derivative of a derivative.
        cells = [
            ("cosh(x)-cosh(matrix(8))", mp.cosh, "matrix(8)", 8.0),
            ("ln(matrix(1)+x)", lambda x: mp.log(1 + x), "matrix(0)", 0.0),
            ("sin(matrix(x))-sin(2.2)", mp.sin, "2.2", 2.2),
            ("exp(matrix(0.3)*x)-1", lambda x: mp.exp(c(0.3) * x) - 1, "0", 0.0),
        ]
        for term, f, point, x in cells:
            for n in (1, 2, 3):
                rows.append(("diff(%s;x;%s%s)" % (term, point, "" if n == 1 else ";%d" % n),
                             at(f, x, n)))
        rows.append(("diff(diff(exp(matrix(0.3)*y);y;x);x;matrix(2.618033988749895))",
                     c(0.3) ** 2 * g(p)))
        rows += [("diff(diff(sin(y)-sin(matrix(1));y;x;2);x;matrix(1)%s)" % (
                     "" if n == 1 else ";%d" % n), at(lambda x: -mp.sin(x), 1.0, n))
                 for n in (1, 2, 3)]
        return ['{"%s", %s},' % (f, mp.nstr(v, 50)) for f, v in rows]


def write(name, header, lines, digits=30):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("// Generated by generate.py (mpmath %s, %d digits); do not edit.\n" %
                (mpmath.__version__, digits))
        f.write("// %s\n" % header)
        for line in lines:
            f.write(line + "\n")


def main():
    if sys.argv[1:] == ["polynom.inc"]:  # that file alone
        with mp.workdps(50):
            write("polynom.inc", "{x, imaginary part of x, start exponent, {coefficients}, re, im}",
                  polynom_rows(), 50)
        return
    if sys.argv[1:] == ["slopes.inc"]:  # that file alone
        with mp.workdps(50):
            write("slopes.inc", "{formula, reference at 50 digits}", slope_rows(), 50)
        return
    if sys.argv[1:] == ["rules.inc"]:  # that file alone
        with mp.workdps(50):
            write("rules.inc", "{formula, reference at 50 digits}", rule_rows(), 50)
        return
    if sys.argv[1:] == ["shownparts.inc"]:  # that file alone
        with mp.workdps(50):
            write("shownparts.inc", "{formula, real part, imaginary part at 50 digits "
                  "(INFINITY: beyond the range)}", shown_part_rows(), 50)
        return
    if sys.argv[1:] == ["shown.inc"]:  # that file alone
        with mp.workdps(50):
            write("shown.inc", "{formula, reference at 50 digits (INFINITY: beyond the range)}",
                  shown_digit_rows(), 50)
        return
    lines = []
    for name, (fn, xs) in ELEMENTARY.items():
        for x in xs:
            lines.append('{"%s", %s, %s},' % (name, arg(x), mp.nstr(fn(mpf(x)), 30)))
    write("elementary.inc", "{name, x in radians, value}", lines)
    lines = ['{"%s", %s, %s, %s, %s},' % (n, arg(a), arg(b), arg(c), value(v))
             for n, a, b, c, v in special_rows() + accuracy_rows()]
    write("special.inc", "{routine, a, b, c, value}", lines)
    lines = ['{"%s", %s, %s, %s, %s, %s},' % (n, arg(a), arg(b), arg(c), arg(d), value(v))
             for n, a, b, c, d, v in four_argument_rows() + accuracy_rows4()]
    write("special4.inc", "{routine, a, b, c, d, value}", lines)
    lines = ['{"%s", %s, %s, %s, %s},' % (n, arg(x), arg(y), value(re), value(im))
             for n, x, y, re, im in complex_rows()]
    write("complex.inc", "{NAME, x, y, real part, imaginary part}", lines)
    write("numerics.inc", "{formula, reference at 50 digits, kind}", numerics_rows(), 50)
    with mp.workdps(60):
        write("determinants.inc", "{order, seed, bound, singular, exact determinant}",
              determinant_rows())
        write("gaussiandeterminants.inc", "{kind, order, seed, bound, exact real part, "
              "exact imaginary part}", gaussian_determinant_rows())
        write("linearalgebra.inc", "{kind, rows, cols, {cells by rows}, {values}}",
              linear_algebra_rows())
    with mp.workdps(50):
        write("polynom.inc", "{x, imaginary part of x, start exponent, {coefficients}, re, im}",
              polynom_rows(), 50)
        write("display.inc", "{x, pattern, automatic exponent form, text}", display_rows(), 50)
        write("shown.inc", "{formula, reference at 50 digits (INFINITY: beyond the range)}",
              shown_digit_rows(), 50)
        write("probability.inc", "{formula, reference at 50 digits}", probability_rows(), 50)
        write("slopes.inc", "{formula, reference at 50 digits}", slope_rows(), 50)
        write("rules.inc", "{formula, reference at 50 digits}", rule_rows(), 50)
        write("shownparts.inc", "{formula, real part, imaginary part at 50 digits "
              "(INFINITY: beyond the range)}", shown_part_rows(), 50)


if __name__ == "__main__":
    main()
