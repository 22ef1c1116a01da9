#include "matrixalgebra/polynom.h"

#include "matrixstore/constructors.h"

#include "engine/evalstate.h"
#include "math/arrayhelpers.h"
#include "math/complexmath.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "platform/core/shownwhole.h"
#include "platform/core/stopped.h"

#include <gmpxx.h>
#include <mpfr.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace modMathGeneral {

namespace {

using checked::ArithmeticError;

// Escape is polled after every this many points: a point's start power in MPFR takes tens of
// microseconds, its complex value up to a millisecond. Points with many powers each are polled
// after every kPolledCells powers.
constexpr int kPolledPoints = 64;
constexpr std::size_t kPolledCells = std::size_t(1) << 16;
// The powers of one point in a loop between two polls.
constexpr std::size_t kPolledPowers = 4096;

// stoppable::Stopped when Escape (or an end request) comes, looked at after every
// kPolledPoints calls or kPolledCells cells, whichever comes first.
class PointPoll {
public:
    void operator()(std::size_t cells = 1)
    {
        cells_ += cells;
        if (++count_ < kPolledPoints && cells_ < kPolledCells)
            return;
        count_ = 0;
        cells_ = 0;
        if (keystate::escapePoller().escapePressed())
            throw stoppable::Stopped();
    }

private:
    int count_ = 0;
    std::size_t cells_ = 0;
};

// The elements of a matrix, column by column.
std::vector<double> elements(const MatrixField& m, PointPoll& poll)
{
    std::vector<double> values;
    values.reserve(std::size_t(m.rowCount()) * std::size_t(m.columnCount()));
    for (const FieldColumn& c : m.columns)
        for (auto from = c.values.begin(); from != c.values.end();) {
            const auto to = from + std::ptrdiff_t(std::min<std::size_t>(
                                       kPolledCells, std::size_t(c.values.end() - from)));
            poll(std::size_t(to - from));
            values.insert(values.end(), from, to);
            from = to;
        }
    return values;
}

// The coefficient sets, one a row; column k holds the coefficients of x^(s + k).
struct Coefficients {
    int sets = 0;
    int width = 0;          // n + 1
    std::vector<double> re; // column by column: (r, k) at k * sets + r
    std::vector<double> im; // empty when real
    bool complex = false;

    std::size_t index(int r, int k) const
    {
        return std::size_t(k) * std::size_t(sets) + std::size_t(r);
    }
    double at(int r, int k) const { return re[index(r, k)]; }
    double imAt(int r, int k) const { return complex ? im[index(r, k)] : 0.0; }
};

Coefficients coefficients(const MatrixStore& store, std::span<const double> coefRe,
                          std::span<const double> coefIm, bool coefIsMatrix)
{
    if (coefRe.empty() || coefIm.size() != coefRe.size()) modMathMatrix::outOfRange();
    const int n = int(coefRe.size()) - 1;
    Coefficients c;
    if (coefIsMatrix) {
        const MatrixField& m = store.field(rt::clng(coefRe[size_t(n)]));
        PointPoll poll;
        c.re = elements(m, poll);
        if (coefIm[size_t(n)] > 0) {
            c.im = elements(store.field(rt::clng(coefIm[size_t(n)])), poll);
            c.complex = true;
        }
        // A single column is one set.
        c.sets = m.columnCount() == 1 ? 1 : m.rowCount();
        c.width = m.columnCount() == 1 ? m.rowCount() : m.columnCount();
        // Columns of unequal lengths (an imported file) are no sets.
        if (c.re.empty() || c.re.size() != std::size_t(c.sets) * std::size_t(c.width) ||
            c.im.size() < (c.complex ? c.re.size() : 0))
            modMathMatrix::outOfRange();
        return c;
    }
    int count = 0;
    c.complex = arrayMax(coefIm, count) != 0 || arrayMin(coefIm, count) != 0;
    c.sets = 1;
    c.width = n + 1;
    for (int k = 0; k <= n; ++k) {
        c.re.push_back(coefRe[size_t(n - k)]);
        if (c.complex) c.im.push_back(coefIm[size_t(n - k)]);
    }
    return c;
}

struct Shape {
    int rows = 0;
    int columns = 0;
};

// The points, every element of a matrix of points in turn, column by column.
struct Points {
    std::vector<double> re;
    std::vector<double> im; // empty when real
    bool complex = false;
    int rows = 0, columns = 0; // the shape of a matrix of points
    std::size_t count() const { return re.size(); }
};

Points points(const MatrixStore& store, double x, double xIm, bool xIsMatrix)
{
    if (!xIsMatrix) // a single point with any imaginary part, a negative one too, is complex
        return {{x}, xIm != 0 ? std::vector<double>{xIm} : std::vector<double>{}, xIm != 0};
    const MatrixField& re = store.field(rt::clng(x));
    Points p;
    p.rows = re.rowCount();
    p.columns = re.columnCount();
    PointPoll poll;
    p.re = elements(re, poll);
    if (xIm > 0) {
        p.im = elements(store.field(rt::clng(xIm)), poll);
        p.complex = true;
    }
    if (p.re.empty() || p.im.size() < (p.complex ? p.re.size() : 0)) modMathMatrix::outOfRange();
    return p;
}

// A power as (re + i im) * 2^e with the larger part in [1/2, 1), or 0: no power leaves the range
// before its coefficient brings it back. A real power carries the rounding of its products in
// lo (re + lo holds about twice the digits), so that terms that cancel keep their digits.
struct ScaledPower {
    double re = 0.0;
    double im = 0.0;
    long long e = 0;
    double lo = 0.0;

    bool isZero() const { return re == 0.0 && im == 0.0; }

    void normalise()
    {
        const double big = std::max(std::fabs(re), std::fabs(im));
        if (big == 0.0 || !std::isfinite(big)) {
            checked::finite(big);
            e = 0;
            return;
        }
        int k = 0;
        std::frexp(big, &k);
        re = std::ldexp(re, -k);
        im = std::ldexp(im, -k);
        lo = std::ldexp(lo, -k);
        e += k;
    }
};

// A number of MPFR's, freed when it goes.
class BigFloat {
public:
    explicit BigFloat(mpfr_prec_t bits) { mpfr_init2(v_, bits); }
    ~BigFloat() { mpfr_clear(v_); }
    BigFloat(const BigFloat&) = delete;
    BigFloat& operator=(const BigFloat&) = delete;
    mpfr_ptr get() { return v_; }

private:
    mpfr_t v_;
};

// The argument of a + ib as q pi/4 with a whole q in -3..4, where it is one.
std::optional<int> eighthTurns(double a, double b)
{
    if (b == 0.0)
        return a > 0.0 ? 0 : 4;
    if (a == 0.0)
        return b > 0.0 ? 2 : -2;
    if (std::fabs(a) == std::fabs(b))
        return a > 0.0 ? (b > 0.0 ? 1 : -1) : (b > 0.0 ? 3 : -3);
    return std::nullopt;
}

// (a + ib)^s, the principal value, for a point other than 0 whose power may lie outside the
// range: |z|^s = 2^t with t = s log2|z|, and the phase s arg z, each in enough bits that every
// digit of the fraction holds however large s is; a power beyond every range keeps its phase and
// the exponent +-2^50. The cost does not grow with s.
ScaledPower scaledPower(double a, double b, double s)
{
    constexpr long long kFar = 1LL << 50; // far beyond every range: the exponent alone decides
    const mpfr_prec_t bits = 160 + std::max(0, std::ilogb(s));
    BigFloat re(bits), im(bits), t(bits), w(bits);
    mpfr_set_d(re.get(), a, MPFR_RNDN);
    mpfr_set_d(im.get(), b, MPFR_RNDN);
    mpfr_hypot(t.get(), re.get(), im.get(), MPFR_RNDN);
    mpfr_log2(t.get(), t.get(), MPFR_RNDN);
    mpfr_mul_d(t.get(), t.get(), s, MPFR_RNDN);
    ScaledPower r;
    double size = 1.0;
    const double rough = mpfr_get_d(t.get(), MPFR_RNDN);
    if (!(std::fabs(rough) < double(kFar))) {
        r.e = rough > 0 ? kFar : -kFar;
    } else {
        mpfr_floor(w.get(), t.get());
        r.e = mpfr_get_si(w.get(), MPFR_RNDN);
        mpfr_sub(t.get(), t.get(), w.get(), MPFR_RNDN);
        mpfr_exp2(t.get(), t.get(), MPFR_RNDN);
        size = mpfr_get_d(t.get(), MPFR_RNDN); // in [1, 2]
    }
    double cosine = 1.0, sine = 0.0;
    if (const std::optional<int> q = eighthTurns(a, b)) {
        // s q modulo 8, exactly: fmod(s, 8) has at most 53 bits and q at most 3.
        long double turns = std::fmod(static_cast<long double>(std::fmod(s, 8.0)) * *q, 8.0L);
        if (turns < 0)
            turns += 8;
        if (turns == std::floor(turns)) {
            constexpr double h = 0.70710678118654752440;
            static constexpr double kCos[] = {1, h, 0, -h, -1, -h, 0, h};
            static constexpr double kSin[] = {0, h, 1, h, 0, -h, -1, -h};
            cosine = kCos[int(turns)];
            sine = kSin[int(turns)];
        } else {
            mpfr_const_pi(t.get(), MPFR_RNDN);
            mpfr_mul_d(t.get(), t.get(), double(turns / 4), MPFR_RNDN); // turns/4 is exact
            mpfr_sin_cos(w.get(), t.get(), t.get(), MPFR_RNDN);
            sine = mpfr_get_d(w.get(), MPFR_RNDN);
            cosine = mpfr_get_d(t.get(), MPFR_RNDN);
        }
    } else {
        mpfr_atan2(t.get(), im.get(), re.get(), MPFR_RNDN);
        mpfr_mul_d(t.get(), t.get(), s, MPFR_RNDN);
        mpfr_const_pi(w.get(), MPFR_RNDN);
        mpfr_mul_2ui(w.get(), w.get(), 1, MPFR_RNDN);
        mpfr_remainder(t.get(), t.get(), w.get(), MPFR_RNDN);
        mpfr_sin_cos(w.get(), t.get(), t.get(), MPFR_RNDN);
        sine = mpfr_get_d(w.get(), MPFR_RNDN);
        cosine = mpfr_get_d(t.get(), MPFR_RNDN);
    }
    r.re = size * cosine;
    r.im = size * sine;
    r.normalise();
    return r;
}

// a^s for a real point a; a plain power inside the range is taken as it is.
ScaledPower realStart(double a, double s)
{
    double whole = s;
    if (a < 0.0 && s != std::trunc(s)) {
        const std::optional<double> w = rt::shownWhole(s);
        if (!w) checked::pow(a, s); // fails as it must
        whole = w.value_or(s);
    }
    const double plain = std::pow(a, whole);
    if (a == 0.0 || !std::isfinite(a) || (std::isfinite(plain) && std::fabs(plain) >= DBL_MIN)) {
        ScaledPower r{checked::pow(a, s), 0.0, 0};
        r.normalise();
        return r;
    }
    ScaledPower r = scaledPower(std::fabs(a), 0.0, whole);
    if (a < 0.0 && std::fmod(whole, 2.0) != 0.0) r.re = -r.re;
    return r;
}

// (a + ib)^s, the principal value; a power inside the range is taken as it is.
ScaledPower complexStart(double a, double b, double s)
{
    if (a == 0.0 && b == 0.0) return realStart(0.0, s); // 0 + 0i: the real power
    Complex plain{0.0, 0.0};
    try {
        plain = cPow(a, b, s, 0);
    } catch (const checked::ArithmeticError&) { // beyond the range: scaled below
        plain = {0.0, 0.0};
    }
    const double big = std::max(std::fabs(plain.x), std::fabs(plain.y));
    if (std::isfinite(big) && big >= DBL_MIN) {
        ScaledPower r{plain.x, plain.y, 0};
        r.normalise();
        return r;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) checked::finite(a + b); // fails as it must
    return scaledPower(a, b, s);
}

// The exponent of the largest magnitude in column k of the coefficients; 0 for zeros.
long long coefficientExponent(const Coefficients& c, int k)
{
    double big = 0.0;
    for (int r = 0; r < c.sets; ++r)
        big = std::max({big, std::fabs(c.at(r, k)), std::fabs(c.imAt(r, k))});
    if (big == 0.0 || !std::isfinite(big)) return 0;
    int e = 0;
    std::frexp(big, &e);
    return e;
}

// 2^e for an exponent that may lie far outside the range of ldexp's int.
double scaleBy(double v, long long e)
{
    constexpr long long kFar = 1 << 20;
    return std::ldexp(v, int(std::clamp(e, -kFar, kFar)));
}

// The powers s, s + 1, ..., s + n of every point, the n + 1 of point i from i (n + 1) on, each
// scaled by a power of two so that its point's largest term with column k's coefficients
// (scaled by 2^-columnExponent[k]) comes to 2^960: the products hold every term whose size
// matters inside the range. The scaling is exact wherever the plain product is.
struct ScaledPowers {
    std::unique_ptr<double[]> re, im, lo; // im for complex points, lo for real ones
    std::vector<ScaledPower> start;       // each point's power s, unscaled
    std::vector<long long> shift;         // the power of two that scales each point's values back
};

ScaledPowers scaledPowers(const Points& x, int n, double s,
                          const std::vector<long long>& columnExponent)
{
    constexpr long long kTop = 960;
    const std::size_t count = x.count(), width = std::size_t(n) + 1;
    MatrixStore::checkCellCount(std::int64_t(width), std::int64_t(count));
    ScaledPowers out;
    // Written point by point below: the pages come in between two polls.
    out.re = std::make_unique_for_overwrite<double[]>(count * width);
    if (x.complex)
        out.im = std::make_unique_for_overwrite<double[]>(count * width);
    else
        out.lo = std::make_unique_for_overwrite<double[]>(count * width);
    out.start.reserve(count);
    out.shift.reserve(count);
    std::vector<ScaledPower> column;
    column.reserve(width); // its pages come in as the first point's powers are written
    PointPoll poll;
    for (std::size_t i = 0; i < count; ++i) {
        poll();
        const double a = x.re[i];
        const double b = x.complex ? x.im[i] : 0.0;
        column.clear();
        column.push_back(x.complex ? complexStart(a, b, s) : realStart(a, s));
        // The point as a mantissa pair and an exponent: each product rounds as the plain one.
        int k = 0;
        std::frexp(std::max(std::fabs(a), std::fabs(b)), &k);
        const double ma = std::ldexp(a, -k), mb = std::ldexp(b, -k);
        for (std::size_t j = 1; j < width; ++j) {
            if (j % kPolledPowers == 0) poll(kPolledPowers);
            const ScaledPower& last = column[j - 1];
            ScaledPower next{ma * last.re - mb * last.im, ma * last.im + mb * last.re,
                             last.e + k};
            if (!x.complex) {
                const double hi = ma * last.re;
                next = {hi, 0.0, last.e + k, std::fma(ma, last.re, -hi) + ma * last.lo};
            }
            next.normalise();
            column.push_back(next);
        }
        bool any = false;
        long long top = 0;
        for (std::size_t j = 0; j < width; ++j) {
            if (column[j].isZero()) continue;
            const long long t = column[j].e + columnExponent[j];
            top = any ? std::max(top, t) : t;
            any = true;
        }
        const long long shift = any ? top - kTop : 0;
        out.start.push_back(column[0]);
        out.shift.push_back(shift);
        for (std::size_t j = 0; j < width; ++j) {
            if (j % kPolledPowers == kPolledPowers - 1) poll(kPolledPowers);
            const ScaledPower& q = column[j];
            const long long e = q.e + columnExponent[j] - shift;
            out.re[i * width + j] = scaleBy(q.re, e);
            if (x.complex)
                out.im[i * width + j] = scaleBy(q.im, e);
            else
                out.lo[i * width + j] = scaleBy(q.lo, e);
        }
    }
    return out;
}

// The sum of c_j (hi_j + lo_j) with every product's and every sum's rounding carried along
// (error-free transformations), rounded once: as if formed with twice the double's digits.
double compensatedDot(const Coefficients& c, int row, const double* hi, const double* lo, int n,
                      double& magnitude)
{
    double sum = 0.0;
    double carry = 0.0;
    magnitude = 0.0;
    for (int j = 0; j <= n; ++j) {
        const double cj = c.at(row, j);
        const double h = hi[j];
        magnitude += std::fabs(cj * h);
        const double product = cj * h;
        const double productError = std::fma(cj, h, -product);
        const double total = sum + product;
        const double back = total - sum;
        const double sumError = (sum - (total - back)) + (product - back);
        sum = total;
        carry += sumError + productError + cj * lo[j];
    }
    return sum + carry;
}

// A finite double as m 2^e with a whole m.
void split(double v, mpz_class& m, long& e)
{
    int k = 0;
    const double f = std::frexp(v, &k);
    m = std::ldexp(f, 53);
    e = k - 53;
}

// The sum of c_j a^j over row r of the coefficients, exactly (Horner's scheme on m 2^e), as a
// long double mantissa in [1/2, 1) rounded to odd (so that one more rounding to a double is
// right) and its power of two.
long double exactSum(const Coefficients& c, int row, int n, double a, long long& exponent,
                     PointPoll& poll)
{
    mpz_class m, am, cm;
    long e = 0, ae = 0, ce = 0;
    split(a, am, ae);
    for (int j = n; j >= 0; --j) {
        if (j % 256 == 0) poll(256); // the sum grows with every power
        if (j < n) { // times a
            m *= am;
            e += ae;
        }
        const double cj = c.at(row, j);
        if (cj == 0.0) continue;
        split(cj, cm, ce);
        if (m == 0) {
            m = cm;
            e = ce;
        } else if (ce >= e) {
            m += cm << (unsigned long)(ce - e);
        } else {
            m <<= (unsigned long)(e - ce);
            m += cm;
            e = ce;
        }
    }
    exponent = 0;
    if (m == 0) return 0.0L;
    const bool negative = m < 0;
    mpz_class magnitude = abs(m);
    const size_t bits = mpz_sizeinbase(magnitude.get_mpz_t(), 2);
    std::uint64_t top = 0;
    if (bits > 64) {
        const size_t drop = bits - 64;
        const bool sticky = mpz_scan1(magnitude.get_mpz_t(), 0) < drop;
        magnitude >>= (unsigned long)drop;
        top = std::uint64_t(mpz_get_ui(magnitude.get_mpz_t())) | (sticky ? 1u : 0u);
        e += long(drop);
    } else {
        top = std::uint64_t(mpz_get_ui(magnitude.get_mpz_t()));
    }
    int k = 0;
    const long double mantissa = std::frexp(static_cast<long double>(top), &k);
    exponent = (long long)e + k;
    return negative ? -mantissa : mantissa;
}

// One value of a real polynomial: the compensated product where its bound shows every digit
// of the double, else the exact sum; times the start power a^s, in the point's own size.
double realValue(const Coefficients& coefficients, const Coefficients& scaledCoefficients,
                 int row, int n, double a, const ScaledPowers& powers, std::size_t point,
                 PointPoll& poll)
{
    const ScaledPower& start = powers.start[point];
    const long long shift = powers.shift[point];
    const std::size_t first = point * (std::size_t(n) + 1);
    double magnitude = 0.0;
    const double v = compensatedDot(scaledCoefficients, row, powers.re.get() + first,
                                    powers.lo.get() + first, n, magnitude);
    if (magnitude * double(n + 4) * 0x1p-100 <= std::fabs(v) * 0x1p-60)
        return checked::finite(scaleBy(v, shift));
    if (start.isZero()) return 0.0;
    long long e = 0;
    const long double m = exactSum(coefficients, row, n, a, e, poll);
    const long long total = std::clamp(e + start.e, -(1LL << 20), 1LL << 20);
    const long double value = std::ldexp(m * static_cast<long double>(start.re), int(total));
    return checked::finite(static_cast<double>(value));
}

// A complex value in MPFR: every part keeps its digits, a subnormal one too.
struct BigComplex {
    mpfr_prec_t bits;
    BigFloat re{bits}, im{bits};
    BigComplex(mpfr_prec_t precision, double a, double b) : bits(precision)
    {
        mpfr_set_d(re.get(), a, MPFR_RNDN);
        mpfr_set_d(im.get(), b, MPFR_RNDN);
    }
    void multiply(BigComplex& z)
    {
        // z may be this value itself.
        BigFloat t(bits), u(bits), w(bits);
        mpfr_mul(t.get(), re.get(), z.re.get(), MPFR_RNDN);
        mpfr_mul(u.get(), im.get(), z.im.get(), MPFR_RNDN);
        mpfr_mul(w.get(), im.get(), z.re.get(), MPFR_RNDN);
        mpfr_fma(w.get(), re.get(), z.im.get(), w.get(), MPFR_RNDN);
        mpfr_sub(re.get(), t.get(), u.get(), MPFR_RNDN);
        mpfr_set(im.get(), w.get(), MPFR_RNDN);
    }
};

constexpr double kExactComplexPowers = 1e5;

// One value of a polynomial with a complex point or coefficients and a whole start exponent:
// Horner's scheme and z^s in 256 bits, rounded once to each part. False where a part leaves
// the range or the point is 0 with s < 0: the scaled product answers there.
bool complexValue(const Coefficients& c, int row, int n, double a, double b, double s, double& re,
                  double& im, PointPoll& poll)
{
    if (s != std::trunc(s) || std::fabs(s) + n > kExactComplexPowers) return false;
    if (a == 0.0 && b == 0.0 && s < 0.0) return false;
    // Enough bits that terms of every size add up exactly (up to a cap): the spread of the
    // coefficients' exponents, and of the point's parts and size over every power.
    const auto exponent = [](double v) { return v == 0.0 ? 0 : std::ilogb(v); };
    int low = INT_MAX, high = INT_MIN;
    for (int j = 0; j <= n; ++j)
        for (const double v : {c.at(row, j), c.imAt(row, j)})
            if (v != 0.0) {
                low = std::min(low, exponent(v));
                high = std::max(high, exponent(v));
            }
    const double spread = (low <= high ? high - low : 0) +
                          (std::fabs(s) + n + 1) * (std::abs(exponent(a) - exponent(b)) +
                                                    std::abs(exponent(std::max(std::fabs(a), std::fabs(b)))) + 2);
    const auto bits = mpfr_prec_t(std::min(256.0 + spread, 32768.0));
    BigComplex z(bits, a, b), v(bits, 0.0, 0.0), power(bits, 1.0, 0.0);
    for (int j = n; j >= 0; --j) {
        if (j % 256 == 0) poll(256);
        v.multiply(z);
        mpfr_add_d(v.re.get(), v.re.get(), c.at(row, j), MPFR_RNDN);
        if (c.complex) mpfr_add_d(v.im.get(), v.im.get(), c.imAt(row, j), MPFR_RNDN);
    }
    for (long long e = (long long)std::fabs(s); e > 0; e >>= 1) {
        if (e & 1) power.multiply(z);
        if (e > 1) z.multiply(z);
    }
    if (s < 0.0) { // 1 / power = conj(power) / |power|^2
        BigFloat norm(bits);
        mpfr_sqr(norm.get(), power.re.get(), MPFR_RNDN);
        mpfr_fma(norm.get(), power.im.get(), power.im.get(), norm.get(), MPFR_RNDN);
        mpfr_div(power.re.get(), power.re.get(), norm.get(), MPFR_RNDN);
        mpfr_div(power.im.get(), power.im.get(), norm.get(), MPFR_RNDN);
        mpfr_neg(power.im.get(), power.im.get(), MPFR_RNDN);
    }
    v.multiply(power);
    re = mpfr_get_d(v.re.get(), MPFR_RNDN);
    im = mpfr_get_d(v.im.get(), MPFR_RNDN);
    return std::isfinite(re) && std::isfinite(im);
}

// The values of every coefficient set at every point, set by set for each point in turn.
struct Values {
    std::vector<double> re;
    std::vector<double> im; // empty when real
};

// Real values: the compensated product of each set with each point's powers.
Values realValues(const Coefficients& c, const Coefficients& cs, int n, const Points& x,
                  const ScaledPowers& powers)
{
    const int sets = c.sets;
    Values v;
    v.re.reserve(x.count() * std::size_t(sets));
    PointPoll poll;
    for (std::size_t i = 0; i < x.count(); ++i)
        for (int r = 0; r < sets; ++r) {
            poll(std::size_t(n) + 1);
            v.re.push_back(realValue(c, cs, r, n, x.re[i], powers, i, poll));
        }
    return v;
}

// Complex values: the product of each set with each point's powers, back in the point's own
// size (a value beyond the range overflows here), then again in MPFR where it can be, so that
// a tiny part next to a large one keeps its digits.
Values complexValues(const Coefficients& c, const Coefficients& cs, int n, double s,
                     const Points& x, const ScaledPowers& powers)
{
    const int sets = c.sets;
    const std::size_t width = std::size_t(n) + 1;
    Values v;
    v.re.reserve(x.count() * std::size_t(sets));
    v.im.reserve(x.count() * std::size_t(sets));
    PointPoll poll;
    for (std::size_t i = 0; i < x.count(); ++i) {
        const double* pr = powers.re.get() + i * width;
        const double* pi = x.complex ? powers.im.get() + i * width : nullptr;
        const double a = x.re[i], b = x.complex ? x.im[i] : 0.0;
        for (int r = 0; r < sets; ++r) {
            poll(width);
            double sr = 0.0, si = 0.0;
            for (int k = 0; k <= n; ++k) {
                const double ar = cs.at(r, k), ai = cs.imAt(r, k);
                const double br = pr[k], bi = pi ? pi[k] : 0.0;
                sr += ar * br - ai * bi;
                si += ar * bi + ai * br;
            }
            checked::finite(sr);
            checked::finite(si);
            double re = checked::finite(scaleBy(sr, powers.shift[i]));
            double im = checked::finite(scaleBy(si, powers.shift[i]));
            double exactRe = 0.0, exactIm = 0.0;
            if (complexValue(c, r, n, a, b, s, exactRe, exactIm, poll)) {
                re = exactRe;
                im = exactIm;
            }
            v.re.push_back(re);
            v.im.push_back(im);
        }
    }
    return v;
}

// values in a new temporary matrix of the shape, filled column by column.
int storeTemporary(MatrixStore& store, const std::vector<double>& values, Shape shape)
{
    // Points in columns of unequal lengths (an imported file) have no shape.
    if (values.size() != std::size_t(shape.rows) * std::size_t(shape.columns))
        modMathMatrix::outOfRange();
    MatrixField m = modMathMatrix::makeMatrix(u"empty", shape.columns - 1, shape.rows - 1);
    PointPoll poll;
    auto next = values.begin();
    for (FieldColumn& column : m.columns) {
        poll(column.values.size());
        std::copy_n(next, column.values.size(), column.values.begin());
        next += std::ptrdiff_t(column.values.size());
    }
    return store.storeMatrix(store.createNewTempMatrix(), std::move(m), false, QString());
}

} // namespace

PolynomResult polynom(EvalState& state, double x, double xIm, bool xIsMatrix,
                      std::span<const double> coefRe, std::span<const double> coefIm,
                      bool coefIsMatrix, double s)
{
    MatrixStore& store = state.matrices;
    const Coefficients c = coefficients(store, coefRe, coefIm, coefIsMatrix);
    const Points pointSet = points(store, x, xIm, xIsMatrix);
    const int n = c.width - 1;
    const int sets = c.sets;

    // Each coefficient column is scaled to 1 (and each point's largest term to 2^960, in
    // scaledPowers); the values are scaled back at the end.
    Coefficients cs{sets, c.width, {}, {}, c.complex};
    cs.re.reserve(c.re.size());
    cs.im.reserve(c.im.size());
    std::vector<long long> columnExponent(size_t(n) + 1);
    PointPoll poll;
    for (int k = 0; k <= n; ++k) {
        poll(std::size_t(sets));
        const long long f = columnExponent[size_t(k)] = coefficientExponent(c, k);
        for (int r = 0; r < sets; ++r) {
            cs.re.push_back(scaleBy(c.at(r, k), -f));
            if (c.complex) cs.im.push_back(scaleBy(c.imAt(r, k), -f));
        }
    }
    const ScaledPowers powers = scaledPowers(pointSet, n, s, columnExponent);
    MatrixStore::checkCellCount(sets, std::int64_t(pointSet.count())); // the values' matrix
    const bool complex = c.complex || pointSet.complex;
    const Values v = complex ? complexValues(c, cs, n, s, pointSet, powers)
                             : realValues(c, cs, n, pointSet, powers);

    // One set: a matrix of points gives a matrix of its shape (a 1 x 1 matrix too), a point a
    // number. Several sets: one row per set and one column per point; 1 x 1 is a number.
    if (v.re.size() == 1 && !(xIsMatrix && sets == 1))
        return {v.re[0], complex ? v.im[0] : 0.0, false};
    if (v.re.size() == 1) {
        const int im = complex && v.im[0] != 0.0 ? storeTemporary(store, v.im, {1, 1}) : 0;
        return {double(storeTemporary(store, v.re, {1, 1})), double(im), true};
    }
    const Shape shape = xIsMatrix && sets == 1 ? Shape{pointSet.rows, pointSet.columns}
                                               : Shape{sets, int(pointSet.count())};
    const int re = storeTemporary(store, v.re, shape);
    return {double(re), complex ? double(storeTemporary(store, v.im, shape)) : -1.0, true};
}

} // namespace modMathGeneral
