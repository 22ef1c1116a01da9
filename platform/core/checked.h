#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// Checked floating-point arithmetic: every helper either returns a finite value or throws
// ArithmeticError, so no inf or NaN ever leaves it.
namespace checked {

class ArithmeticError : public std::exception {
public:
    enum class Kind {
        DivisionByZero,
        Overflow, // also an invalid operation such as 0/0
        InvalidArgument,
        SubscriptOutOfRange,
        TypeMismatch,
        OutOfMemory,
    };

    explicit ArithmeticError(Kind kind) noexcept : kind_(kind) {}
    // A failure of the kind that says more than its kind: a text of its own, filled with values
    // (the cell bound of one matrix with the cells asked for).
    ArithmeticError(Kind kind, int textId, std::vector<std::string> values)
        : kind_(kind), textId_(textId),
          values_(std::make_shared<const std::vector<std::string>>(std::move(values)))
    {
    }

    Kind kind() const noexcept { return kind_; }
    // Number of the failure's description in the text table (German; English is +3000): the
    // kind's short one unless the failure has a text of its own.
    int textId() const noexcept;
    // The values that fill the placeholders of textId() in order; none for a kind's text.
    const std::vector<std::string>& values() const noexcept;
    const char* what() const noexcept override;

private:
    Kind kind_;
    int textId_ = 0;
    std::shared_ptr<const std::vector<std::string>> values_; // shared: copies never throw
};

// Returns x when it is finite; throws Overflow for inf and NaN.
double finite(double x);

// a / b: DivisionByZero for a non-zero a over 0, Overflow for 0/0 and results beyond the range.
double divide(double a, double b);
// e^x: Overflow above the range.
double exp(double x);
// Natural logarithm: InvalidArgument for x <= 0.
double log(double x);
// Square root: InvalidArgument for x < 0.
double sqrt(double x);
// a^b: InvalidArgument for a negative base with a fractional exponent, DivisionByZero for 0 to a
// negative power, Overflow beyond the range.
double pow(double a, double b);
// Arcsine and arccosine: InvalidArgument outside [-1, 1]; acos(1) is exactly 0, acos(-1) pi.
double asin(double x);
double acos(double x);

// Complex quotient, scaled by the larger divisor part so that no step overflows early. A zero
// divisor fails like the real division: DivisionByZero, or Overflow when a is zero too.
std::complex<double> divide(std::complex<double> a, std::complex<double> b);

// a / b with the products of the parts exact and the range of 113-bit floats: a tiny part keeps
// its digits beside a huge one. b is finite and not 0; a part beyond the range is infinite.
std::complex<double> exactProductQuotient(std::complex<double> a, std::complex<double> b);

// The rounding error of the product p = a b, exact (Dekker's product, halves by Veltkamp's
// split): |a| and |b| at most 2^995, and p's error within the normal range.
inline double productError(double a, double b, double p)
{
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    double t = kSplit * a;
    const double aHi = t - (t - a), aLo = a - aHi;
    t = kSplit * b;
    const double bHi = t - (t - b), bLo = b - bHi;
    return ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo;
}

// a b - c d within about a unit of the last place of the result however much the products
// cancel: as it is where at most half of them cancels, else from the exact products and the
// exact rounding error of their difference (from fused multiply-adds, Kahan's form, where the
// operands or products lie near the ends of the range). Beyond the range: inf or NaN.
inline double productDifference(double a, double b, double c, double d)
{
    const double ab = a * b, cd = c * d, r = ab - cd;
    if (std::fabs(r) >= 0.5 * (std::fabs(ab) + std::fabs(cd)))
        return r; // also where it is infinite
    const double largest = std::max(std::max(std::fabs(a), std::fabs(b)),
                                    std::max(std::fabs(c), std::fabs(d)));
    if (largest <= 0x1p995 && std::max(std::fabs(ab), std::fabs(cd)) >= 0x1p-900) {
        const double z = r - ab;
        const double rError = (ab - (r - z)) + (-cd - z);
        return r + (rError + (productError(a, b, ab) - productError(c, d, cd)));
    }
    const double error = std::fma(-c, d, cd); // cd - c d, exactly
    return std::fma(a, b, -cd) + error;
}

// The complex product a b, each part from exact products: a part that cancels keeps its digits.
inline std::complex<double> product(std::complex<double> a, std::complex<double> b)
{
    return {productDifference(a.real(), b.real(), a.imag(), b.imag()),
            productDifference(a.real(), b.imag(), -a.imag(), b.real())};
}

// The quotient of divide() for a run that tests its values' range once at its end: false
// where the divisor is zero or has an infinite or NaN part, else the quotient in q, which is
// infinite or NaN exactly where divide() fails (a part of a that is not finite reaches it).
// Parts between 2^-450 and 2^450 take a conj(b) / |b|^2 with the products of the numerator
// exact, so that a part that cancels keeps its digits; any other operands take Smith's steps
// for the range and then the quotient of exactProductQuotient.
inline bool spreadingQuotient(std::complex<double> a, std::complex<double> b,
                              std::complex<double>& q)
{
    const double ax = a.real(), ay = a.imag(), bx = b.real(), by = b.imag();
    constexpr double kLow = 0x1p-450, kHigh = 0x1p450;
    const auto middle = [](double v) {
        const double m = std::fabs(v);
        return v == 0.0 || (m >= kLow && m <= kHigh);
    };
    if (middle(ax) && middle(ay) && middle(bx) && middle(by) && (bx != 0.0 || by != 0.0)) {
        const double norm = bx * bx + by * by;
        q = {productDifference(ax, bx, -ay, by) / norm, productDifference(ay, bx, ax, by) / norm};
        // A part that cancelled below the normal range: again in the wide type.
        constexpr double kSmall = 0x1p-969;
        const auto low = [](double v) { return v != 0.0 && std::fabs(v) < kSmall; };
        if (low(q.real()) || low(q.imag()))
            q = exactProductQuotient(a, b);
        return true;
    }
    double f = 0.0, re = 0.0, im = 0.0;
    if (std::fabs(by) < std::fabs(bx)) {
        const double e = by / bx;
        f = bx + by * e;
        re = ax + ay * e;
        im = ay - ax * e;
    } else {
        const double e = bx / by;
        f = by + bx * e;
        re = ax * e + ay;
        im = ay * e - ax;
    }
    if (!std::isfinite(f))
        return false;
    q = {re / f, im / f};
    // Finite operands: every product exact and the range of the wide type, whose quotient is
    // beyond the double range exactly where the true one is.
    if (std::isfinite(ax) && std::isfinite(ay))
        q = exactProductQuotient(a, b);
    return true;
}

// The quotient of divide() without an exception, for the evaluator's inner loop: false where
// divide() fails.
inline bool quotient(std::complex<double> a, std::complex<double> b, std::complex<double>& q)
{
    std::complex<double> r;
    if (!spreadingQuotient(a, b, r) || !std::isfinite(r.real()) || !std::isfinite(r.imag()))
        return false;
    q = r;
    return true;
}

} // namespace checked
