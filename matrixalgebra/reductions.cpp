#include "matrixalgebra/reductions.h"

#include "matrixalgebra/norms.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"

#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/nmod_mat.h>
#include <flint/ulong_extras.h>
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace modMathMatrix {

namespace {

double extreme(const MatrixField& mat, bool largest)
{
    if (mat.columns.empty() || mat.columns.front().values.empty())
        outOfRange();
    double best = mat.columns.front().values.front();
    for (const FieldColumn& c : mat.columns)
        for (double v : c.values)
            if (largest ? v > best : v < best)
                best = v;
    return best;
}

} // namespace

double matrixFunction(QStringView name, const MatrixField& mat, double& count,
                      ImaginaryPart& imag, double auxValue)
{
    if (isWord(name, QLatin1StringView("min")))
        return extreme(mat, false);
    if (isWord(name, QLatin1StringView("max")))
        return extreme(mat, true);
    if (isWord(name, QLatin1StringView("SUM"))) {
        const double sum = scaledSum(mat, 0, count);
        double imagSum = 0.0;
        for (size_t c = 0; c < mat.columns.size(); ++c) {
            if (!imag.record)
                continue;
            if (c >= imag.record->columns.size())
                outOfRange();
            for (double v : imag.record->columns[c].values)
                imagSum += v;
        }
        imag.result = imagSum;
        return sum;
    }
    if (isWord(name, QLatin1StringView("PROD"))) {
        double product = 1.0;
        for (const FieldColumn& c : mat.columns)
            for (double v : c.values) {
                count += 1;
                product *= v;
            }
        imag.result = 0.0;
        return product;
    }
    double result = 0.0;
    if (normFunction(name, mat, imag.record, count, auxValue, count, imag.result, result))
        return result;
    return 0.0;
}

double scaledSum(const MatrixField& mat, int exponent, double& count)
{
    double sum = 0.0;
    for (const FieldColumn& c : mat.columns)
        for (double v : c.values) {
            count += 1;
            sum += exponent == 0 ? v : std::ldexp(v, exponent);
        }
    return sum;
}

double matrixFunction(QStringView name, const MatrixField& mat)
{
    double count = 0.0;
    ImaginaryPart real;
    return matrixFunction(name, mat, count, real);
}

namespace {

using Whole = mpz_class;

// Up to 2^53 in magnitude a double holds every whole number, so a cell there is exactly its value.
constexpr double kMaxWhole = 9007199254740992.0;

bool isWhole(double v) { return std::fabs(v) <= kMaxWhole && std::trunc(v) == v; }

// A square matrix of FLINT's whole numbers, freed on every way out.
class FlintMatrix {
public:
    explicit FlintMatrix(size_t n) { fmpz_mat_init(m_, slong(n), slong(n)); }
    ~FlintMatrix() { fmpz_mat_clear(m_); }
    FlintMatrix(const FlintMatrix&) = delete;
    FlintMatrix& operator=(const FlintMatrix&) = delete;

    fmpz* at(size_t row, size_t column) { return fmpz_mat_entry(m_, slong(row), slong(column)); }

    // FLINT's proven determinant: a divisor from a solved system, then the rest by primes.
    Whole determinant() const
    {
        fmpz_t d;
        fmpz_init(d);
        fmpz_mat_det(d, m_);
        Whole det;
        fmpz_get_mpz(det.get_mpz_t(), d);
        fmpz_clear(d);
        return det;
    }

private:
    fmpz_mat_t m_;
};

// The double nearest to a, ties to even; beyond the range an infinity.
double nearestDouble(const Whole& a)
{
    if (mpz_sgn(a.get_mpz_t()) == 0) return 0.0;
    Whole magnitude = abs(a);
    mpz_srcptr m = magnitude.get_mpz_t();
    const size_t top = mpz_sizeinbase(m, 2) - 1;
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    double value = 0.0;
    if (top < 64) {
        value = static_cast<double>(std::uint64_t(mpz_get_ui(m)));
    } else {
        // The leading 64 bits, the last of them set when any bit below is: 11 bits beyond the
        // 53 of a double decide the rounding exactly, the sticky bit breaks the ties.
        const size_t shift = top - 63;
        Whole leading;
        mpz_tdiv_q_2exp(leading.get_mpz_t(), m, shift);
        std::uint64_t lead = mpz_get_ui(leading.get_mpz_t());
        if (mpz_scan1(m, 0) < shift) lead |= 1;
        value = std::ldexp(static_cast<double>(lead), int(std::min<size_t>(shift, 2000)));
    }
    return mpz_sgn(a.get_mpz_t()) < 0 ? -value : value;
}

bool fitsOrder(const MatrixField& mat, int maxOrder)
{
    return mat.columnCount() > 0 && mat.columnCount() <= maxOrder
           && mat.rowCount() == mat.columnCount();
}

} // namespace

double exactDeterminantWork(const MatrixField& mat)
{
    const double n = double(mat.columns.size());
    if (n == 0.0) return 0.0;
    double bits = 0.0;
    for (const FieldColumn& column : mat.columns) {
        double squares = 0.0;
        for (const double v : column.values)
            squares += v * v;
        if (squares > 0.0) bits += 0.5 * std::log2(squares);
    }
    return n * n * n * (12.0 + std::max(0.0, bits) / n);
}

std::optional<double> exactDeterminant(const MatrixField& mat, const DeterminantPoll& poll,
                                       double maxWork)
{
    if (!fitsOrder(mat, std::numeric_limits<int>::max())) return std::nullopt;
    const size_t n = mat.columns.size();
    // Looked at first, so that a matrix of other numbers costs no big numbers.
    for (const FieldColumn& column : mat.columns) {
        if (column.values.size() != n) return std::nullopt;
        for (const double v : column.values)
            if (!isWhole(v)) return std::nullopt;
    }
    if (exactDeterminantWork(mat) > maxWork) return std::nullopt;
    FlintMatrix block(n);
    for (size_t c = 0; c < n; ++c)
        for (size_t r = 0; r < n; ++r) // exact: whole and below 2^63
            fmpz_set_si(block.at(r, c), slong(mat.columns[c].values[r]));
    // One call of at most about a second: Escape is looked at around it.
    if (poll) poll();
    const Whole det = block.determinant();
    if (poll) poll();
    return nearestDouble(det);
}

namespace {

// A whole number of FLINT's, freed on every way out.
class FlintInteger {
public:
    FlintInteger() { fmpz_init(v_); }
    ~FlintInteger() { fmpz_clear(v_); }
    FlintInteger(const FlintInteger&) = delete;
    FlintInteger& operator=(const FlintInteger&) = delete;

    fmpz* get() { return v_; }
    Whole whole() const
    {
        Whole w;
        fmpz_get_mpz(w.get_mpz_t(), v_);
        return w;
    }

private:
    fmpz_t v_;
};

// A square matrix modulo a prime, freed on every way out.
class ModularMatrix {
public:
    ModularMatrix(size_t n, ulong prime) { nmod_mat_init(m_, slong(n), slong(n), prime); }
    ~ModularMatrix() { nmod_mat_clear(m_); }
    ModularMatrix(const ModularMatrix&) = delete;
    ModularMatrix& operator=(const ModularMatrix&) = delete;

    void setPrime(ulong prime) { _nmod_mat_set_mod(m_, prime); }
    ulong& at(size_t row, size_t column) { return nmod_mat_entry(m_, slong(row), slong(column)); }
    ulong determinant() { return _nmod_mat_det(m_); } // uses the cells up

private:
    nmod_mat_t m_;
};

// The primes of the complex way: 1 modulo 4 (so -1 has a square root), each above 2^62.
constexpr int kPrimeBits = 62;

// The cells of a Gaussian-integer matrix by rows, both parts exact in 64 bits.
struct GaussianCells {
    size_t order = 0;
    std::vector<std::int64_t> re, im;
};

std::optional<GaussianCells> gaussianCells(const MatrixField& re, const MatrixField& im)
{
    const size_t n = re.columns.size();
    if (n == 0 || im.columns.size() != n) return std::nullopt;
    GaussianCells cells{n, std::vector<std::int64_t>(n * n), std::vector<std::int64_t>(n * n)};
    for (size_t c = 0; c < n; ++c) {
        const std::vector<double>& a = re.columns[c].values;
        const std::vector<double>& b = im.columns[c].values;
        if (a.size() != n || b.size() != n) return std::nullopt;
        for (size_t r = 0; r < n; ++r) {
            if (!isWhole(a[r]) || !isWhole(b[r])) return std::nullopt;
            cells.re[r * n + c] = std::int64_t(a[r]);
            cells.im[r * n + c] = std::int64_t(b[r]);
        }
    }
    return cells;
}

// log2 of Hadamard's bound on |det|, the product of the columns' lengths; it bounds both parts.
// A zero column counts as length 1 (the bound stays a bound).
double hadamardBits(const MatrixField& re, const MatrixField& im)
{
    double bits = 0.0;
    for (size_t c = 0; c < re.columns.size() && c < im.columns.size(); ++c) {
        double squares = 0.0;
        for (const double v : re.columns[c].values) squares += v * v;
        for (const double v : im.columns[c].values) squares += v * v;
        if (squares > 1.0) bits += 0.5 * std::log2(squares);
    }
    return bits;
}

// Primes enough that their product exceeds twice Hadamard's bound with room for the bound's
// own rounding.
double primeCount(double bits) { return std::ceil((bits * (1.0 + 1e-12) + 3.0) / kPrimeBits); }

ulong residue(std::int64_t v, ulong prime)
{
    // |v| <= 2^53 < prime
    return v >= 0 ? ulong(v) : prime - ulong(-v);
}

// The value in (-modulus/2, modulus/2] of a residue in [0, modulus).
void balance(fmpz* value, const fmpz* modulus)
{
    FlintInteger twice;
    fmpz_mul_2exp(twice.get(), value, 1);
    if (fmpz_cmp(twice.get(), modulus) > 0) fmpz_sub(value, value, modulus);
}

} // namespace

double exactDeterminantWork(const MatrixField& re, const MatrixField& im)
{
    const double n = double(re.columns.size());
    return n * n * n * primeCount(hadamardBits(re, im));
}

std::optional<std::complex<double>> exactDeterminant(const MatrixField& re, const MatrixField& im,
                                                     const DeterminantPoll& poll, double maxWork)
{
    if (!fitsOrder(re, std::numeric_limits<int>::max()) || im.columnCount() != re.columnCount() ||
        im.rowCount() != re.rowCount())
        return std::nullopt;
    const bool real = std::all_of(im.columns.begin(), im.columns.end(), [](const FieldColumn& c) {
        return std::all_of(c.values.begin(), c.values.end(), [](double v) { return v == 0.0; });
    });
    if (real) {
        const std::optional<double> d = exactDeterminant(re, poll, maxWork);
        if (!d) return std::nullopt;
        return std::complex<double>(*d, 0.0);
    }
    if (!(exactDeterminantWork(re, im) <= maxWork)) return std::nullopt;
    const std::optional<GaussianCells> cells = gaussianCells(re, im);
    if (!cells) return std::nullopt;
    const size_t n = cells->order;
    // With r a square root of -1 modulo p, i -> r and i -> -r map the Gaussian integers onto the
    // integers modulo p: det(A + rB) = X + rY and det(A - rB) = X - rY for det(A + iB) = X + iY.
    const double bits = hadamardBits(re, im) * (1.0 + 1e-12) + 3.0;
    FlintInteger x, y, modulus;
    fmpz_one(modulus.get());
    ulong prime = UWORD(1) << kPrimeBits;
    // Made once: a new matrix for every prime costs as much again in fresh memory.
    ModularMatrix plus(n, prime), minus(n, prime);
    while (double(fmpz_bits(modulus.get())) - 1.0 < bits) {
        if (poll) poll();
        do
            prime = n_nextprime(prime, 1);
        while (prime % 4 != 1);
        const ulong root = n_sqrtmod(prime - 1, prime);
        if (root == 0) continue; // not reached for a prime that is 1 modulo 4
        const ulong inverse = n_preinvert_limb(prime);
        plus.setPrime(prime);
        minus.setPrime(prime);
        for (size_t r = 0; r < n; ++r)
            for (size_t c = 0; c < n; ++c) {
                const ulong a = residue(cells->re[r * n + c], prime);
                const ulong b =
                    n_mulmod2_preinv(residue(cells->im[r * n + c], prime), root, prime, inverse);
                plus.at(r, c) = n_addmod(a, b, prime);
                minus.at(r, c) = n_submod(a, b, prime);
            }
        const ulong sum = plus.determinant();
        const ulong difference = minus.determinant();
        const ulong half = (prime + 1) / 2; // the inverse of 2
        const ulong xp = n_mulmod2_preinv(n_addmod(sum, difference, prime), half, prime, inverse);
        const ulong yp = n_mulmod2_preinv(n_submod(sum, difference, prime),
                                          n_invmod(n_addmod(root, root, prime), prime), prime,
                                          inverse);
        fmpz_CRT_ui(x.get(), x.get(), modulus.get(), xp, prime, 0);
        fmpz_CRT_ui(y.get(), y.get(), modulus.get(), yp, prime, 0);
        fmpz_mul_ui(modulus.get(), modulus.get(), prime);
    }
    if (poll) poll();
    balance(x.get(), modulus.get());
    balance(y.get(), modulus.get());
    return std::complex<double>(nearestDouble(x.whole()), nearestDouble(y.whole()));
}

namespace {

// log2 of Hadamard's bound on |det|: the product of the columns' lengths or of the rows', the
// smaller. Empty for a row or column of zeros (the determinant is 0).
std::optional<double> hadamardBitsOfRowsAndColumns(const MatrixField& mat) {
    const size_t n = mat.columns.size();
    std::vector<double> rowSquares(n, 0.0);
    double columnBits = 0.0;
    for (const FieldColumn& column : mat.columns) {
        double squares = 0.0;
        for (size_t r = 0; r < n; ++r) {
            const double square = column.values[r] * column.values[r];
            squares += square;
            rowSquares[r] += square;
        }
        if (squares == 0.0) return std::nullopt;
        columnBits += 0.5 * std::log2(squares);
    }
    double rowBits = 0.0;
    for (const double squares : rowSquares) {
        if (squares == 0.0) return std::nullopt;
        rowBits += 0.5 * std::log2(squares);
    }
    return std::min(columnBits, rowBits);
}

// The determinant modulo prime of cells (row by row, each |v| <= 2^53 < prime) in matrix.
ulong determinantModulo(const std::vector<std::int64_t>& cells, size_t n, ulong prime,
                        ModularMatrix& matrix) {
    matrix.setPrime(prime);
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            matrix.at(r, c) = residue(cells[r * n + c], prime);
    return matrix.determinant();
}

} // namespace

std::optional<double> exactDeterminantByPrimes(const MatrixField& mat, const DeterminantStep& step,
                                               int lanes) {
    if (!fitsOrder(mat, std::numeric_limits<int>::max())) return std::nullopt;
    const size_t n = mat.columns.size();
    std::vector<std::int64_t> cells(n * n);
    for (size_t c = 0; c < n; ++c) {
        const std::vector<double>& values = mat.columns[c].values;
        if (values.size() != n) return std::nullopt;
        for (size_t r = 0; r < n; ++r) {
            if (!isWhole(values[r])) return std::nullopt;
            cells[r * n + c] = std::int64_t(values[r]);
        }
    }
    const std::optional<double> hadamard = hadamardBitsOfRowsAndColumns(mat);
    if (!hadamard) return 0.0;
    // The residues fix the determinant once their modulus exceeds twice the bound.
    const double bits = *hadamard * (1.0 + 1e-12) + 3.0;
    const double primes = primeCount(*hadamard);
    lanes = std::max(lanes, 1);
    std::vector<std::unique_ptr<ModularMatrix>> matrices;
    for (int l = 0; l < lanes; ++l)
        matrices.push_back(std::make_unique<ModularMatrix>(n, UWORD(1) << kPrimeBits));
    FlintInteger det, modulus;
    fmpz_one(modulus.get());
    ulong prime = UWORD(1) << kPrimeBits;
    double done = 0.0;
    std::vector<ulong> moduli(size_t(lanes), 0), residues(size_t(lanes), 0);
    while (double(fmpz_bits(modulus.get())) - 1.0 < bits) {
        if (step) step(std::min(done / primes, 1.0));
        for (ulong& p : moduli)
            p = prime = n_nextprime(prime, 1);
        // One prime a lane, the first in this thread; a lane without a thread of its own (none
        // could be started) runs here after it.
        std::vector<std::thread> threads;
        std::vector<char> started(size_t(lanes), 0);
        for (int l = 1; l < lanes; ++l) {
            try {
                threads.emplace_back([&, l] {
                    residues[size_t(l)] =
                        determinantModulo(cells, n, moduli[size_t(l)], *matrices[size_t(l)]);
                });
                started[size_t(l)] = 1;
            } catch (const std::system_error&) {
            }
        }
        residues[0] = determinantModulo(cells, n, moduli[0], *matrices[0]);
        for (std::thread& t : threads)
            t.join();
        for (int l = 1; l < lanes; ++l)
            if (!started[size_t(l)])
                residues[size_t(l)] =
                    determinantModulo(cells, n, moduli[size_t(l)], *matrices[size_t(l)]);
        for (int l = 0; l < lanes; ++l) {
            fmpz_CRT_ui(det.get(), det.get(), modulus.get(), residues[size_t(l)], moduli[size_t(l)],
                        0);
            fmpz_mul_ui(modulus.get(), modulus.get(), moduli[size_t(l)]);
        }
        done += lanes;
    }
    if (step) step(1.0);
    balance(det.get(), modulus.get());
    return nearestDouble(det.whole());
}

} // namespace modMathMatrix
