/*
 * Wraps floating-point arithmetic so that an infinity or NaN becomes a thrown ArithmeticError
 * instead of spreading through a calculation. Operands and results mostly pass through finite(),
 * while tests before the library call pick a more specific kind, such as InvalidArgument for a
 * logarithm of zero. The complex quotient tries a direct way first and repeats it with scaled
 * operands when that fails.
 */
#include "platform/core/checked.h"

#include "platform/core/shownwhole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace checked {

namespace {

[[noreturn]] void fail(ArithmeticError::Kind kind)
{
    throw ArithmeticError(kind);
}

} // namespace

int ArithmeticError::textId() const noexcept
{
    // A text id of its own wins; 0 means none, and the kind's number counts up from 3450.
    return textId_ != 0 ? textId_ : 3450 + static_cast<int>(kind_);
}

const std::vector<std::string>& ArithmeticError::values() const noexcept
{
    // Static, so that the returned reference stays valid when the error carries no values.
    static const std::vector<std::string> none;
    return values_ ? *values_ : none;
}

const char* ArithmeticError::what() const noexcept
{
    switch (kind_) {
    case Kind::DivisionByZero: return "division by zero";
    case Kind::Overflow: return "overflow";
    case Kind::InvalidArgument: return "invalid argument";
    case Kind::SubscriptOutOfRange: return "subscript out of range";
    case Kind::TypeMismatch: return "type mismatch";
    case Kind::OutOfMemory: return "out of memory";
    }
    return "arithmetic error";
}

double finite(double x)
{
    if (!std::isfinite(x))
        fail(ArithmeticError::Kind::Overflow);
    return x;
}

double divide(double a, double b)
{
    // 1/0 gives DivisionByZero, but 0/0 and NaN/0 give Overflow.
    if (b == 0.0) {
        if (a == 0.0 || std::isnan(a))
            fail(ArithmeticError::Kind::Overflow);
        fail(ArithmeticError::Kind::DivisionByZero);
    }
    return finite(finite(a) / finite(b));
}

double exp(double x)
{
    // A large x overflows and throws; a very negative one underflows to 0 and passes.
    return finite(std::exp(finite(x)));
}

double log(double x)
{
    if (!(finite(x) > 0.0))
        fail(ArithmeticError::Kind::InvalidArgument);
    return std::log(x);
}

double sqrt(double x)
{
    if (finite(x) < 0.0)
        fail(ArithmeticError::Kind::InvalidArgument);
    return std::sqrt(x);
}

double pow(double a, double b)
{
    finite(a);
    finite(b);
    if (a < 0.0 && b != std::trunc(b)) {
        // A negative base asks a whole exponent: (-2)^(0.3/0.1) is (-2)^3.
        const std::optional<double> whole = rt::shownWhole(b);
        if (!whole)
            fail(ArithmeticError::Kind::InvalidArgument);
        b = *whole;
    }
    // Tested before std::pow, whose infinity for 0^(-1) would otherwise be reported as Overflow.
    if (a == 0.0 && b < 0.0)
        fail(ArithmeticError::Kind::DivisionByZero);
    return finite(std::pow(a, b));
}

double asin(double x)
{
    if (!(std::fabs(finite(x)) <= 1.0))
        fail(ArithmeticError::Kind::InvalidArgument);
    return std::asin(x);
}

double acos(double x)
{
    if (!(std::fabs(finite(x)) <= 1.0))
        fail(ArithmeticError::Kind::InvalidArgument);
    if (x == 1.0)
        return 0.0;
    if (x == -1.0)
        return std::numbers::pi;
    return std::acos(x);
}

std::complex<double> exactProductQuotient(std::complex<double> a, std::complex<double> b)
{
    using Wide = __float128;
    // The wider exponent range keeps the squares in f from overflowing; b must not be zero, or f
    // is too.
    const Wide ax = a.real(), ay = a.imag(), bx = b.real(), by = b.imag();
    const Wide f = bx * bx + by * by;
    return {double((ax * bx + ay * by) / f), double((ay * bx - ax * by) / f)};
}

std::complex<double> divide(std::complex<double> a, std::complex<double> b)
{
    if (b == 0.0)
        fail(a == 0.0 ? ArithmeticError::Kind::Overflow : ArithmeticError::Kind::DivisionByZero);
    std::complex<double> q;
    if (quotient(a, b, q))
        return q;
    // A step beyond the range: again with both operands scaled near 1 by powers of two, the
    // quotient's own size applied once at the end.
    const auto exponent = [](std::complex<double> z) {
        return std::ilogb(std::max(std::fabs(finite(z.real())), std::fabs(finite(z.imag()))));
    };
    const auto scaled = [](std::complex<double> z, int e) {
        return std::complex<double>{std::ldexp(z.real(), -e), std::ldexp(z.imag(), -e)};
    };
    // A zero has no usable binary exponent, so a = 0 takes 0; b is known to be non-zero here. For
    // a = 2^601 and b = 2^600 both scale to 1, q is 1, and the exponent difference 1 gives 2.
    const int ea = a == 0.0 ? 0 : exponent(a), eb = exponent(b);
    if (!quotient(scaled(a, ea), scaled(b, eb), q))
        fail(ArithmeticError::Kind::Overflow);
    return {finite(std::ldexp(q.real(), ea - eb)), finite(std::ldexp(q.imag(), ea - eb))};
}

} // namespace checked
