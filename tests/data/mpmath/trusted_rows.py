#!/usr/bin/env python3
"""Reference values of rows of tests/e2e/trusted_results_test.cpp, at 50 digits.

Each argument is the double the worksheet reads (float(...) of the typed text); mpmath then
evaluates at that exact binary value. Prints one line a row: the worksheet line and its
value (real and imaginary part), or the value of a named reference. Run: python3 trusted_rows.py
"""

from fractions import Fraction

import mpmath
from mpmath import mp, mpc, mpf

mp.dps = 50


def d(text):
    """The double of a typed number, exactly."""
    return mpf(float(text))


def show(line, v):
    if isinstance(v, mpc):
        print(f"{line:55s} {mp.nstr(v.real, 21):>28s} {mp.nstr(v.imag, 21):>28s}")
    else:
        print(f"{line:55s} {mp.nstr(v, 21):>28s}")


def z(x, y):
    return mpc(d(x), d(y))


# Complex logarithm, decimal logarithm and power near |z| = 1, at the switch-over points of
# their forms (the larger part at 1/2 and 2; 2^-500 and 2^500) and at the ends of the range.
ln10 = mp.log(10)
for x, y in [("1", "1e-16"), ("2", "-3e-17"), ("1", "1e-10"), ("-1e-320", "1e-320"),
             ("0.5", "1e-10"), ("0.49999999999999994", "1e-10"), ("2", "1e-10"),
             ("2.0000000000000004", "1e-10"), ("0.6", "0.8"), ("3e-151", "4e-151"),
             ("1e-151", "2e-151"), ("1e150", "3e150"), ("3e150", "4e150"),
             ("-0.5", "-1e-300"), ("-1", "1e-300")]:
    show(f"ln({x}{'' if y.startswith('-') else '+'}{y}i)", mp.log(z(x, y)))
show("log(1+1e-12i)", mp.log(z("1", "1e-12")) / ln10)
show("log(-1e-320+1e-320i)", mp.log(z("-1e-320", "1e-320")) / ln10)
for x, y, c, dd in [("2", "1e-12", "1.5", "0"), ("1", "1e-10", "2.5", "0"),
                    ("0.5", "1e-10", "1.5", "0"), ("2.0000000000000004", "1e-10", "1.5", "0"),
                    ("1e-151", "2e-151", "0.5", "0"), ("3e150", "4e150", "0.5", "0"),
                    ("1e200", "1e200", "1.5", "0"), ("1", "1e-10", "0.5", "2"),
                    ("0.6", "0.8", "0.5", "-1")]:
    w = mp.power(z(x, y), mpc(d(c), d(dd)))
    show(f"({x}+{y}i)^({c}+{dd}i)", w)

# Derivatives near a branch point of ln, of exact zeros, near a square root's end.
show("diff(ln(x);x;3.5e-200)", 1 / d("3.5e-200"))
show("diff(ln(x);x;2.5e-5;2)", -1 / d("2.5e-5") ** 2)
u = d("-2.935986144315048") + d("2.936")
show("diff(ln(x+2.936);x;-2.935986144315048;2)", -1 / u ** 2)
x = d("0.9999")
show("diff(sqr(1-x^2);x;0.9999)", -x / mp.sqrt(1 - x * x))
x = d("0.5")
show("diff(sqr(1-x^2);x;0.5)", -x / mp.sqrt(1 - x * x))


# Beta density and hypergeometric distribution.
def beta_density(x, a, b):
    return x ** (a - 1) * (1 - x) ** (b - 1) / mp.beta(a, b)


for x, a, b in [("0.5", "600", "600"), ("0.3", "50", "49.99"), ("0.3", "50", "50"),
                ("0.999", "2000", "3")]:
    show(f"dens_beta({x};{a};{b})", beta_density(d(x), d(a), d(b)))


def hg_exact(k, N, M, n):
    from math import comb
    return mpf(Fraction(comb(M, k) * comb(N, n - k), comb(N + M, n)).numerator) / \
        Fraction(comb(M, k) * comb(N, n - k), comb(N + M, n)).denominator


for k, N, M, n in [(400, 1000, 900, 800), (256, 512, 512, 512), (257, 514, 514, 514), (258, 515, 515, 515),
                   (3, 10, 8, 6)]:
    show(f"dens_hg({k};{N};{M};{n})", hg_exact(k, N, M, n))
from math import comb
for k, N, M, n in [(400, 1000, 900, 800), (256, 512, 512, 512)]:
    total = sum(Fraction(comb(M, j) * comb(N, n - j), comb(N + M, n))
                for j in range(max(0, n - N), k))
    show(f"dist_hg({k};{N};{M};{n})", mpf(total.numerator) / total.denominator)
show("C(1024;512)", mp.binomial(1024, 512))
show("C(1028;514)", mp.binomial(1028, 514))
show("C(1030;515)", mp.binomial(1030, 515))

# LU of a matrix of subnormal cells: U(2;2) = (2 - 4/3) 1e-310 of the rounded cells.
a = [[d("1e-310"), d("2e-310")], [d("3e-310"), d("4e-310")]]
show("U(2;2) of LU(matrix(1:2;3:4)*1e-310)", a[0][1] - a[0][0] / a[1][0] * a[1][1])


# Determinants of Hilbert matrices and of a matrix with columns far apart, exactly from the
# rounded cells (Gaussian elimination in fractions).
def det_of(rows):
    m = [[Fraction(v) for v in row] for row in rows]
    n, det = len(m), Fraction(1)
    for k in range(n):
        p = next(i for i in range(k, n) if m[i][k] != 0)
        if p != k:
            m[k], m[p] = m[p], m[k]
            det = -det
        det *= m[k][k]
        for i in range(k + 1, n):
            f = m[i][k] / m[k][k]
            m[i] = [a - f * b for a, b in zip(m[i], m[k])]
    return mpf(det.numerator) / det.denominator


for n in (10, 11):
    rows = [[1.0 / (i + j - 1) for j in range(1, n + 1)] for i in range(1, n + 1)]
    show(f"det(H{n}) of the rounded cells", det_of(rows))
cols = [1e100, 1.0, 1e-100]
b = [[4, 1, 2], [1, 3, 1], [2, 1, 5]]
rows = [[float(b[i][j] * cols[j]) for j in range(3)] for i in range(3)]
show("det(matrix(4e100:1:2e-100;1e100:3:1e-100;2e100:1:5e-100))", det_of(rows))

# fixP: the fixed point of sqrt(x / (2 pi 1000 100e-9)) is 1 / (2 pi 1e-4) (with the rounded
# constant); of 0.99 x + 0.01 it is 1.
c = 2 * mp.pi * 1000 * d("100e-9")
show("fixP(sqr(x/(2*pi*1000*100e-9));x;1000)", 1 / c)

# ROUND of the typed text, half to even, by Python's decimal module.
from decimal import ROUND_HALF_EVEN, Decimal

for text, places in [("1234567890123456", 0), ("2.675", 2), ("-2.5", 0),
                     ("0.1234567890123456", 14), ("0.1234567890123456", 15),
                     ("0.1234567890123456", 16), ("1234567890123.4567", 3)]:
    q = Decimal(text).quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_EVEN)
    print(f"ROUND({text};{places})".ljust(55), q)


# Exact determinants of whole-number products of order 150 to 200 (fraction-free elimination in
# integers), m the row and n the column from 1.
def whole_det(rows):
    a = [list(r) for r in rows]
    n, sign, last = len(a), 1, 1
    for k in range(n - 1):
        p = next((i for i in range(k, n) if a[i][k] != 0), None)
        if p is None:
            return 0
        if p != k:
            a[k], a[p] = a[p], a[k]
            sign = -sign
        for i in range(k + 1, n):
            for j in range(k + 1, n):
                a[i][j] = (a[i][j] * a[k][k] - a[i][k] * a[k][j]) // last
        last = a[k][k]
    return sign * a[n - 1][n - 1]


def created_product(order, left, right, factor):
    A = [[left(m, c) for c in range(1, order + 1)] for m in range(1, order + 1)]
    B = [[right(m, c) for c in range(1, order + 1)] for m in range(1, order + 1)]
    return [[factor * sum(A[i][k] * B[k][j] for k in range(order)) for j in range(order)]
            for i in range(order)]


RF = lambda m, n: (m < n) * (((m * 5 + n * 11) % 3) - 1) + (m == n)
LF = lambda m, n: (m > n) * (((m * 7 + n * 3) % 3) - 1) + (m == n)
for line, order, left, right, factor in [
        ("det(create(150;150;RF)*create(150;150;LF)*(-1))", 150, RF, LF, -1),
        ("det(create(151;151;RF+(m=n)*(m=151))*create(151;151;LF))", 151,
         lambda m, n: RF(m, n) + (m == n) * (m == 151), LF, 1),
        ("det(create(200;200;L5)*create(200;200;U7))", 200,
         lambda m, n: (m > n) * (((m * 7 + n * 3) % 5) - 2) + (m == n) * (1 + (m % 3 == 0)),
         lambda m, n: (m < n) * (((m * 5 + n * 11) % 7) - 3) + (m == n), 1)]:
    print(line.ljust(55), whole_det(created_product(order, left, right, factor)))
