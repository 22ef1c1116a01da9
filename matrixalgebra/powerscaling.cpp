#include "matrixalgebra/powerscaling.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <utility>

namespace modMathMatrix {

namespace {

using alglib::ae_int_t;

double modulusBound(double v)
{
    return std::fabs(v);
}

// max(|re|, |im|): within a factor sqrt 2 of the modulus, enough to choose a power of two.
double modulusBound(const alglib::complex& z)
{
    return std::max(std::fabs(z.x), std::fabs(z.y));
}

// v times 2^exponent, rounded once as ldexp rounds it: a product with a normal power of two is
// exact or correctly rounded too. Nothing to do for 0.
class PowerOfTwo {
public:
    explicit PowerOfTwo(int exponent)
        : exponent_(exponent),
          factor_(exponent >= std::numeric_limits<double>::min_exponent - 1 &&
                          exponent < std::numeric_limits<double>::max_exponent
                      ? std::bit_cast<double>(std::uint64_t(exponent + 1023) << 52)
                      : 0.0)
    {
    }
    bool isOne() const { return exponent_ == 0; }
    void apply(double& v) const
    {
        if (factor_ != 0.0)
            v *= factor_;
        else
            v = std::ldexp(v, exponent_);
    }
    void apply(alglib::complex& z) const
    {
        apply(z.x);
        apply(z.y);
    }

private:
    int exponent_;
    double factor_; // 0: beyond the normal powers, ldexp
};

// The exponent that brings the largest bound to [1, 2); 0 for zeros.
int unitExponent(double largest)
{
    return largest > 0.0 && std::isfinite(largest) ? -std::ilogb(largest) : 0;
}

template <typename Array>
Equilibration equilibrateArray(Array& a, bool rowsOnly)
{
    const ae_int_t rows = a.rows(), cols = a.cols();
    Equilibration e{std::vector<int>(size_t(rows), 0), std::vector<int>(size_t(cols), 0)};
    // Row by row: each row scaled, then the columns' largest bounds of the scaled rows.
    std::vector<double> columnLargest(rowsOnly ? 0 : size_t(cols), 0.0);
    for (ae_int_t r = 0; r < rows; ++r) {
        auto* row = a[r];
        double largest = 0.0;
        for (ae_int_t c = 0; c < cols; ++c) largest = std::max(largest, modulusBound(row[c]));
        e.rows[size_t(r)] = unitExponent(largest);
        if (const PowerOfTwo f(e.rows[size_t(r)]); !f.isOne())
            for (ae_int_t c = 0; c < cols; ++c) f.apply(row[c]);
        if (!rowsOnly)
            for (ae_int_t c = 0; c < cols; ++c)
                columnLargest[size_t(c)] = std::max(columnLargest[size_t(c)], modulusBound(row[c]));
    }
    if (rowsOnly) return e;
    std::vector<PowerOfTwo> factors;
    factors.reserve(size_t(cols));
    bool any = false;
    for (ae_int_t c = 0; c < cols; ++c) {
        e.columns[size_t(c)] = unitExponent(columnLargest[size_t(c)]);
        factors.emplace_back(e.columns[size_t(c)]);
        any = any || e.columns[size_t(c)] != 0;
    }
    if (any)
        for (ae_int_t r = 0; r < rows; ++r) {
            auto* row = a[r];
            for (ae_int_t c = 0; c < cols; ++c)
                if (!factors[size_t(c)].isOne()) factors[size_t(c)].apply(row[c]);
        }
    return e;
}

template <typename Array>
void unscaleInverseArray(Array& x, const Equilibration& e)
{
    // x is the inverse of B: its row j belongs to column j of B, its column k to row k.
    const auto isZero = [](int v) { return v == 0; };
    if (std::all_of(e.columns.begin(), e.columns.end(), isZero) &&
        std::all_of(e.rows.begin(), e.rows.end(), isZero))
        return;
    const ae_int_t rows = x.rows(), cols = x.cols();
    for (ae_int_t j = 0; j < rows; ++j) {
        auto* row = x[j];
        for (ae_int_t k = 0; k < cols; ++k)
            if (const int exponent = e.columns[size_t(j)] + e.rows[size_t(k)]; exponent != 0)
                PowerOfTwo(exponent).apply(row[k]);
    }
}

template <typename Array>
void scaleArray(Array& a, int exponent)
{
    if (exponent == 0) return;
    const PowerOfTwo f(exponent);
    const ae_int_t rows = a.rows(), cols = a.cols();
    for (ae_int_t r = 0; r < rows; ++r) {
        auto* row = a[r];
        for (ae_int_t c = 0; c < cols; ++c) f.apply(row[c]);
    }
}

// The binary exponents of the largest and of the smallest non-zero modulus; 0, 0 for zeros.
template <typename Array>
std::pair<int, int> exponentRange(const Array& a)
{
    double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
    const ae_int_t rows = a.rows(), cols = a.cols();
    for (ae_int_t r = 0; r < rows; ++r) {
        const auto* row = a[r];
        for (ae_int_t c = 0; c < cols; ++c) {
            const double m = modulusBound(row[c]);
            largest = std::max(largest, m);
            if (m > 0.0) smallest = std::min(smallest, m);
        }
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) return {0, 0};
    return {std::ilogb(largest), std::ilogb(smallest)};
}

template <typename Array>
int centreScaleArray(Array& a)
{
    const auto [largest, smallest] = exponentRange(a);
    const int exponent = -(largest + smallest) / 2;
    scaleArray(a, exponent);
    return exponent;
}

// The binary exponent of the largest modulus; 0 for zeros.
template <typename Array>
int largestExponent(const Array& a)
{
    double largest = 0.0;
    const ae_int_t rows = a.rows(), cols = a.cols();
    for (ae_int_t r = 0; r < rows; ++r) {
        const auto* row = a[r];
        for (ae_int_t c = 0; c < cols; ++c) largest = std::max(largest, modulusBound(row[c]));
    }
    return largest > 0.0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
}

template <typename Array>
int scaleToUnitArray(Array& a)
{
    const int exponent = -largestExponent(a);
    scaleArray(a, exponent);
    return -exponent;
}

} // namespace

int scaleToUnit(alglib::real_2d_array& a)
{
    return scaleToUnitArray(a);
}

int scaleToUnit(alglib::complex_2d_array& a)
{
    return scaleToUnitArray(a);
}

int centreScale(alglib::real_2d_array& a)
{
    return centreScaleArray(a);
}

int centreScale(alglib::complex_2d_array& a)
{
    return centreScaleArray(a);
}

Equilibration equilibrate(alglib::real_2d_array& a, bool rowsOnly)
{
    return equilibrateArray(a, rowsOnly);
}

Equilibration equilibrate(alglib::complex_2d_array& a, bool rowsOnly)
{
    return equilibrateArray(a, rowsOnly);
}

void unscaleInverse(alglib::real_2d_array& inverse, const Equilibration& e)
{
    unscaleInverseArray(inverse, e);
}

void unscaleInverse(alglib::complex_2d_array& inverse, const Equilibration& e)
{
    unscaleInverseArray(inverse, e);
}

namespace {

// The binary exponent of the larger part; 0 for 0.
int exponentOf(std::complex<double> z)
{
    const double largest = std::max(std::fabs(z.real()), std::fabs(z.imag()));
    return largest > 0.0 ? std::ilogb(largest) : 0;
}

std::complex<double> scaled(std::complex<double> z, long long exponent)
{
    // ldexp saturates far beyond the range both ways, so the exponent is clamped there.
    const int e = int(std::clamp(exponent, -4000LL, 4000LL));
    return {std::ldexp(z.real(), e), std::ldexp(z.imag(), e)};
}

} // namespace

void ScaledProduct::multiply(std::complex<double> factor)
{
    const int factorExponent = exponentOf(factor);
    fraction_ *= scaled(factor, -factorExponent);
    const int fractionExponent = exponentOf(fraction_);
    fraction_ = scaled(fraction_, -fractionExponent);
    exponent_ += factorExponent + fractionExponent;
}

std::complex<double> ScaledProduct::value() const
{
    return scaled(fraction_, exponent_);
}

bool ScaledProduct::underflows() const
{
    // Below the normal range a value keeps its digits only when scaling it back is exact.
    const std::complex<double> v = value();
    return fraction_ != 0.0 && std::abs(v) < std::numeric_limits<double>::min()
           && scaled(v, -exponent_) != fraction_;
}

QString ScaledProduct::modulusText(int digits) const
{
    if (fraction_ == 0.0) return QStringLiteral("0");
    // |fraction| 2^exponent = m 10^d with 1 <= m < 10.
    const double log10Value = std::log10(std::abs(fraction_)) + double(exponent_) * std::log10(2.0);
    double decimalExponent = std::floor(log10Value);
    double mantissa = std::pow(10.0, log10Value - decimalExponent);
    const double rounding = std::pow(10.0, digits - 1);
    mantissa = std::round(mantissa * rounding) / rounding;
    if (mantissa >= 10.0) {
        mantissa /= 10.0;
        decimalExponent += 1.0;
    }
    const QString sign = decimalExponent < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return QString::number(mantissa, 'f', digits - 1) + QLatin1Char('E') + sign
           + QString::number(qint64(std::fabs(decimalExponent)));
}

} // namespace modMathMatrix
