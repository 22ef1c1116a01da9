#include "functions/linearalgebrashared.h"

// decomp, bidiag and hess: the factors as named matrices beside the main one.

namespace linearalgebra::shared {

namespace {

// L (m x k, unit diagonal) and U (k x n) of a packed LU factorisation, k = min(m, n).
template <typename Array, typename Element>
void unpackLu(const Array& a, Array& l, Array& u, Element one, Element zero)
{
    const ae_int_t m = a.rows(), n = a.cols(), k = std::min(m, n);
    l.setlength(m, k);
    u.setlength(k, n);
    for (ae_int_t i = 0; i < m; ++i) {
        const Element* from = a[i];
        Element* to = l[i];
        for (ae_int_t j = 0; j < k; ++j) to[j] = i > j ? from[j] : i == j ? one : zero;
    }
    for (ae_int_t i = 0; i < k; ++i) {
        const Element* from = a[i];
        Element* to = u[i];
        for (ae_int_t j = 0; j < n; ++j) to[j] = i <= j ? from[j] : zero;
    }
}

// L (rows x k, unit diagonal) and U (k x cols, times 2^exponent) of a packed real LU
// factorisation, k = min(rows, cols), as records straight from the packed array, in blocks of
// rows and columns. A value beyond the range is an overflow.
std::pair<MatrixField, MatrixField> luFactors(const dense::real_2d_array& a, int exponent)
{
    const int m = int(a.rows()), n = int(a.cols()), k = std::min(m, n);
    std::vector<const double*> starts(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) starts[size_t(i)] = a[i];
    MatrixField l = makeMatrix(u"empty", k - 1, m - 1);
    MatrixField u = makeMatrix(u"empty", n - 1, k - 1);
    bool finite = true;
    constexpr int kBlock = 32;
    // Each block of the packed array: U's rows up to the diagonal, L's rows below it.
    for (int c0 = 0; c0 < n; c0 += kBlock)
        for (int r0 = 0; r0 < m; r0 += kBlock) {
            const int c1 = std::min(n, c0 + kBlock), r1 = std::min(m, r0 + kBlock);
            for (int c = c0; c < c1; ++c) {
                double* const uColumn = u.columns[size_t(c)].values.data();
                const int uEnd = std::min(r1, c + 1);
                if (exponent == 0) {
                    for (int r = r0; r < uEnd; ++r) {
                        const double v = starts[size_t(r)][c];
                        finite &= std::isfinite(v);
                        uColumn[r] = v;
                    }
                } else {
                    for (int r = r0; r < uEnd; ++r)
                        uColumn[r] = checked::finite(std::ldexp(starts[size_t(r)][c], exponent));
                }
                if (c >= k) continue;
                double* const lColumn = l.columns[size_t(c)].values.data();
                if (c >= r0 && c < r1) lColumn[c] = 1.0;
                for (int r = std::max(r0, c + 1); r < r1; ++r) {
                    const double v = starts[size_t(r)][c];
                    finite &= std::isfinite(v);
                    lColumn[r] = v;
                }
            }
        }
    if (!finite) checked::finite(std::numeric_limits<double>::infinity()); // throws
    return {std::move(l), std::move(u)};
}

// The same of a packed real LU factorisation in a column block, column by column.
std::pair<MatrixField, MatrixField> luFactors(const dense::RealColumns& a, int exponent)
{
    const int m = a.rows(), n = a.cols(), k = std::min(m, n);
    MatrixField l = makeMatrix(u"empty", k - 1, m - 1);
    MatrixField u = makeMatrix(u"empty", n - 1, k - 1);
    // Every value of the block goes to L or to U: unscaled, they are finite when the block is.
    bool finite = true;
    if (exponent == 0) {
        const double* values = a.data();
        for (size_t i = 0, count = size_t(m) * size_t(n); i < count; ++i)
            finite &= std::isfinite(values[i]);
    }
    for (int c = 0; c < n; ++c) {
        const double* from = a.column(c);
        double* const uColumn = u.columns[size_t(c)].values.data();
        const int uEnd = std::min(k, c + 1);
        if (exponent == 0) {
            std::copy(from, from + uEnd, uColumn);
        } else {
            for (int r = 0; r < uEnd; ++r)
                uColumn[r] = checked::finite(std::ldexp(from[r], exponent));
        }
        if (c >= k) continue;
        double* const lColumn = l.columns[size_t(c)].values.data();
        lColumn[c] = 1.0;
        if (exponent == 0) {
            std::copy(from + c + 1, from + m, lColumn + c + 1);
            continue;
        }
        for (int r = c + 1; r < m; ++r) {
            finite &= std::isfinite(from[r]);
            lColumn[r] = from[r];
        }
    }
    if (!finite) checked::finite(std::numeric_limits<double>::infinity()); // throws
    return {std::move(l), std::move(u)};
}

// The factorisation of the matrix scaled near 1 (subnormal or huge cells would leave the range
// in the quotients of the pivots): P A = L U with U scaled back.
void decomposeLu(FunctionCall& call, const MatrixArgument& m)
{
    const int rows = m.rows(), cols = m.cols();
    Factors made = inWorker(m, dense::work::kLu, [rows, cols](const MatrixField& re, const MatrixField& im) {
        dense::integer_1d_array pivots;
        Factors out;
        if (!im.columns.empty()) {
            dense::complex_2d_array a = complexArray(re, im), l, u;
            const int exponent = scaleToUnit(a);
            dense::cmatrixlu(a, rows, cols, pivots);
            unpackLu(a, l, u, dense::complex(1.0), dense::complex(0.0));
            MatrixField lIm, uIm;
            out.add(arrayToComplexMatrix(l, lIm));
            out.add(std::move(lIm));
            out.add(permutationMatrix(pivots, rows));
            out.add(scaledBack(arrayToComplexMatrix(u, uIm), exponent));
            out.add(scaledBack(std::move(uIm), exponent));
            return out;
        }
        if (dense::takesColumns(rows, cols)) {
            dense::RealColumns a;
            const int exponent = unitColumns(re, a);
            std::vector<int> columnPivots;
            dense::luOfColumns(a, columnPivots);
            pivots.setlength(ae_int_t(columnPivots.size()));
            for (size_t k = 0; k < columnPivots.size(); ++k) pivots[ae_int_t(k)] = columnPivots[k];
            auto [l, u] = luFactors(a, exponent);
            out.add(std::move(l));
            out.add(permutationMatrix(pivots, rows));
            out.add(std::move(u));
            return out;
        }
        dense::real_2d_array a = realArray(re);
        const int exponent = scaleToUnit(a);
        dense::rmatrixlu(a, rows, cols, pivots);
        auto [l, u] = luFactors(a, exponent);
        out.add(std::move(l));
        out.add(permutationMatrix(pivots, rows));
        out.add(std::move(u));
        return out;
    });
    if (!m.complex()) {
        keepFactors(call, m, made, {QStringLiteral("_L"), QStringLiteral("_P")});
        return;
    }
    std::vector<ArrayRecord>& f = made.fields;
    if (f.size() != 5) modMathMatrix::outOfRange();
    storeComplexFactor(call, QStringLiteral("_L"), f[0].take(), f[1].take());
    f.erase(f.begin(), f.begin() + 2);
    keepFactors(call, m, made, {QStringLiteral("_P")}, true);
}

bool is(const QString& kind, const char* word)
{
    return kind.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

dense::RealColumns transposed(const dense::RealColumns& b)
{
    constexpr int kBlock = 32;
    dense::RealColumns t(b.cols(), b.rows());
    for (int c0 = 0; c0 < b.cols(); c0 += kBlock)
        for (int r0 = 0; r0 < b.rows(); r0 += kBlock)
            for (int c = c0; c < std::min(b.cols(), c0 + kBlock); ++c)
                for (int r = r0; r < std::min(b.rows(), r0 + kBlock); ++r) t(c, r) = b(r, c);
    return t;
}

// realFactors of a large matrix straight from its records by the column blocks of the dense
// routines, whose results go back as they are.
Factors realFactorsOfColumns(const MatrixField& re, const QString& kind)
{
    Factors out;
    dense::RealColumns a, q;
    if (is(kind, "LQ")) {
        copiedColumns(re, a);
        dense::lqOfColumns(a, q);
        out.add(std::move(a));
        out.add(std::move(q));
        return out;
    }
    if (is(kind, "Schur")) {
        // The matrix scaled near 1, as the library's takes it.
        const int exponent = unitColumns(re, a);
        if (!dense::schurOfColumns(a, q)) return {kNoConvergence, {}};
        scaleBack(a, exponent);
        out.add(std::move(q));
        out.add(std::move(a));
        return out;
    }
    if (is(kind, "SV")) {
        // The factors of A' = V S U' (the signs of each pair of singular vectors as the
        // transpose gives them): V and U' come out of the routine, U is transposed back.
        const int exponent = unitColumns(re, q);
        const int rows = q.rows(), cols = q.cols();
        a = transposed(q);
        q = dense::RealColumns();
        dense::real_1d_array w;
        w.setlength(std::min(rows, cols));
        dense::RealColumns v, ut;
        if (!dense::svdOfColumns(a, w.getcontent(), v, ut)) return {kNoConvergence, {}};
        scaleBack(w, exponent);
        out.add(vectorToDiagonalMatrix(w, rows, cols));
        out.add(transposed(ut));
        out.add(std::move(v));
        out.add(transposeMatrix(vectorToColumnMatrix(w)));
        return out;
    }
    copiedColumns(re, a);
    dense::qrOfColumns(a, q);
    out.add(std::move(q));
    out.add(std::move(a));
    return out;
}

// The library's Schur form (T in t, S in s) with the sign and basis rules of the large
// matrices' form, so that one set of rules holds whichever computes it.
void orientSchur(dense::real_2d_array& t, dense::real_2d_array& s)
{
    const int n = int(t.rows());
    if (n == 0 || t.cols() != n || s.rows() != n || s.cols() != n) return;
    std::vector<double> tc(size_t(n) * size_t(n)), sc(size_t(n) * size_t(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            tc[size_t(c) * size_t(n) + size_t(r)] = t[r][c];
            sc[size_t(c) * size_t(n) + size_t(r)] = s[r][c];
        }
    lapackroutines::orientSchurForm(tc.data(), sc.data(), n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            t[r][c] = tc[size_t(c) * size_t(n) + size_t(r)];
            s[r][c] = sc[size_t(c) * size_t(n) + size_t(r)];
        }
}

// QR, LQ, Schur and SV of a real matrix (in a worker): the named factors and the main one.
Factors realFactors(const MatrixField& re, const QString& kind)
{
    const int rows = re.rowCount(), cols = re.columnCount();
    Factors out;
    if (dense::takesColumns(rows, cols)) return realFactorsOfColumns(re, kind);
    dense::real_2d_array a = realArray(re);
    if (is(kind, "LQ")) {
        dense::real_1d_array tau;
        dense::rmatrixlq(a, rows, cols, tau);
        dense::real_2d_array l = preparedArray(rows, cols), q = preparedArray(cols, cols);
        dense::rmatrixlqunpackl(a, rows, cols, l);
        dense::rmatrixlqunpackq(a, rows, cols, tau, cols, q);
        out.add(l);
        out.add(q);
        return out;
    }
    if (is(kind, "Schur")) {
        // The library's convergence tests are absolute: it works on the matrix scaled near 1.
        const int exponent = scaleToUnit(a);
        dense::real_2d_array s;
        if (!dense::rmatrixschur(a, rows, s)) return {kNoConvergence, {}};
        orientSchur(a, s);
        out.add(arrayToMatrix(s));
        out.add(scaledBack(arrayToMatrix(a), exponent));
        return out;
    }
    if (is(kind, "SV")) {
        const int exponent = scaleToUnit(a);
        dense::real_1d_array w;
        dense::real_2d_array u, vt;
        if (!dense::rmatrixsvd(a, rows, cols, 2, 2, 2, w, u, vt)) return {kNoConvergence, {}};
        scaleBack(w, exponent);
        out.add(vectorToDiagonalMatrix(w, rows, cols));
        out.add(arrayToMatrix(u));
        out.add(transposeMatrix(arrayToMatrix(vt)));
        out.add(transposeMatrix(vectorToColumnMatrix(w)));
        return out;
    }
    dense::real_1d_array tau;
    dense::rmatrixqr(a, rows, cols, tau);
    dense::real_2d_array q = preparedArray(rows, rows), r = preparedArray(rows, cols);
    dense::rmatrixqrunpackq(a, rows, cols, tau, rows, q);
    dense::rmatrixqrunpackr(a, rows, cols, r);
    out.add(q);
    out.add(r);
    return out;
}

void decomposeReal(FunctionCall& call, const MatrixArgument& m, const QString& kind)
{
    if (is(kind, "Schur")) requireSquare(m);
    const double work = is(kind, "Schur") ? dense::work::kSchur : is(kind, "SV") ? dense::work::kSvd : dense::work::kQr;
    Factors made = inWorker(m, work, [kind](const MatrixField& re, const MatrixField&) {
        return realFactors(re, kind);
    });
    if (is(kind, "LQ")) {
        keepFactors(call, m, made, {QStringLiteral("_L")});
    } else if (is(kind, "Schur")) {
        if (made.status == kNoConvergence)
            failWithZero(call, kNotConverged, ComBas::resText(3387));
        keepFactors(call, m, made, {QStringLiteral("_S")});
    } else if (is(kind, "SV")) {
        if (made.status == kNoConvergence) failWithZero(call, kNoSvd, ComBas::resText(3388));
        keepFactors(call, m, made,
                    {QStringLiteral("_W"), QStringLiteral("_U"), QStringLiteral("_V")});
    } else {
        keepFactors(call, m, made, {QStringLiteral("_Q")});
    }
}


} // namespace

void bidiagonal(FunctionCall& call)
{
    call.state().resultType = ResultType::MatrixStored;
    const MatrixArgument m = realArgumentOf(call, call.last());
    const int rows = m.rows(), cols = m.cols();
    if (rows < cols) FunctionCall::raise(kShape, ComBas::resText(kTooFewRowsText));
    const auto reduce = [rows, cols](const MatrixField& re, const MatrixField&) {
        dense::real_2d_array a = realArray(re);
        dense::real_1d_array tauQ, tauP, d, e;
        dense::rmatrixbd(a, rows, cols, tauQ, tauP);
        dense::real_2d_array q, pt;
        dense::rmatrixbdunpackq(a, rows, cols, tauQ, cols, q);
        dense::rmatrixbdunpackpt(a, rows, cols, tauP, cols, pt);
        bool isUpper = rows >= cols;
        dense::rmatrixbdunpackdiagonals(a, rows, cols, isUpper, d, e);
        Factors out;
        out.add(arrayToMatrix(q));
        out.add(transposeMatrix(arrayToMatrix(pt)));
        out.add(bidiagonalMatrix(d, e, isUpper));
        return out;
    };
    Factors made = inWorker(m, dense::work::kBidiagonal, reduce);
    keepFactors(call, m, made, {QStringLiteral("_Q"), QStringLiteral("_P")});
}

void hessenberg(FunctionCall& call)
{
    call.state().resultType = ResultType::MatrixStored;
    const MatrixArgument m = realArgumentOf(call, call.last());
    requireSquare(m);
    Factors made = inWorker(m, dense::work::kHessenberg, [](const MatrixField& re, const MatrixField&) {
        dense::real_2d_array a = realArray(re);
        const ae_int_t n = a.rows();
        dense::real_1d_array tau;
        dense::rmatrixhessenberg(a, n, tau);
        dense::real_2d_array q, h;
        dense::rmatrixhessenbergunpackq(a, n, tau, q);
        dense::rmatrixhessenbergunpackh(a, n, h);
        Factors out;
        out.add(arrayToMatrix(q));
        out.add(arrayToMatrix(h));
        return out;
    });
    keepFactors(call, m, made, {QStringLiteral("_Q")});
}

void decompose(FunctionCall& call)
{
    call.state().resultType = ResultType::MatrixStored;
    const QString kind = call.text(call.last().item).trimmed();
    const bool known =
        kind.isEmpty() || std::any_of(std::begin(kDecompositions), std::end(kDecompositions),
                                      [&kind](const char* word) { return is(kind, word); });
    if (!known)
        failWithZero(call, kUnknownDecomposition,
                     ComBas::resText(kUnknownDecompositionText, ComBas::rtfEscape(kind)));
    const MatrixArgument m = argumentOf(call, call.pop());
    if (is(kind, "LU")) {
        decomposeLu(call, m);
        return;
    }
    if (m.complex()) call.refuseComplex();
    decomposeReal(call, m, kind);
}

} // namespace linearalgebra::shared
