#include "functions/linearalgebrashared.h"

// eigval and eigvec.

namespace linearalgebra::shared {

namespace {

bool exactlySymmetric(const dense::real_2d_array& a)
{
    const dense::ae_int_t n = a.rows();
    std::vector<const double*> starts(static_cast<size_t>(n));
    for (dense::ae_int_t r = 0; r < n; ++r) starts[size_t(r)] = a[r];
    for (dense::ae_int_t r = 1; r < n; ++r)
        for (dense::ae_int_t c = 0; c < r; ++c)
            if (starts[size_t(r)][c] != starts[size_t(c)][r]) return false;
    return true;
}

bool exactlySymmetric(const dense::RealColumns& a)
{
    for (int c = 1; c < a.cols(); ++c)
        for (int r = 0; r < c; ++r)
            if (a(r, c) != a(c, r)) return false;
    return true;
}

// The eigenvectors packed in the columns of v as real and imaginary parts, eigenvector k in
// column k: a real one with a column of zeros, a conjugate pair k, k + 1 as re k = re k + 1 =
// v k, im k = v k + 1, im k + 1 = -v k + 1.
std::pair<MatrixField, MatrixField> splitEigenvectors(const dense::real_1d_array& wi,
                                                      const dense::RealColumns& v)
{
    const int n = v.rows();
    MatrixField re = recordOf(v), im = makeMatrix(u"empty", n - 1, n - 1);
    for (int k = 0; k < n; ++k) {
        std::vector<double>& imag = im.columns[size_t(k)].values;
        if (wi[k] == 0.0 || k + 1 == n) {
            std::fill(imag.begin(), imag.end(), 0.0);
            continue;
        }
        re.columns[size_t(k) + 1].values = re.columns[size_t(k)].values;
        std::copy(v.column(k + 1), v.column(k + 1) + n, imag.begin());
        std::vector<double>& conjugate = im.columns[size_t(k) + 1].values;
        for (int r = 0; r < n; ++r) conjugate[size_t(r)] = -imag[size_t(r)];
        ++k;
    }
    return {std::move(re), std::move(im)};
}

// The library's vectors (rows of vr) with the sign and phase of the large matrices' vectors and,
// unless orthonormal (of a symmetric matrix), their scale: the turn of a complex vector changes
// its largest |re| + |im|, which the library had made 1.
void standardise(dense::real_2d_array& vr, const dense::real_1d_array& wi, bool orthonormal) {
    const int n = int(vr.rows());
    if (n == 0 || vr.cols() != n || wi.length() != n) return;
    std::vector<double> columns(size_t(n) * size_t(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            columns[size_t(c) * size_t(n) + size_t(r)] = vr[r][c];
    lapackroutines::standardiseEigenvectors(n, wi.getcontent(), columns.data());
    if (!orthonormal) lapackroutines::scaleEigenvectors(n, wi.getcontent(), columns.data());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            vr[r][c] = columns[size_t(c) * size_t(n) + size_t(r)];
}

// The eigen decomposition of a large matrix straight from its records by the column blocks of
// the dense routines: eigenvalues and eigenvectors come from the same steps, in one order.
Factors eigenRecordsOfColumns(const MatrixField& re, bool vectors)
{
    dense::RealColumns a;
    const int exponent = unitColumns(re, a);
    const int n = a.rows();
    dense::real_1d_array wr, wi;
    wr.setlength(n);
    wi.setlength(n);
    dense::RealColumns v;
    bool converged = false;
    if (exactlySymmetric(a)) {
        converged = dense::symmetricEigenOfColumns(a, wr.getcontent(), vectors);
        for (int k = 0; k < n; ++k) wi[k] = 0.0;
        v = std::move(a);
    } else {
        converged = dense::eigenOfColumns(a, wr.getcontent(), wi.getcontent(),
                                          vectors ? &v : nullptr);
    }
    if (!converged) return {kNoConvergence, {}};
    scaleBack(wr, exponent);
    scaleBack(wi, exponent);
    Factors out;
    if (vectors) {
        auto [vre, vim] = splitEigenvectors(wi, v);
        out.add(std::move(vre));
        out.add(std::move(vim));
    } else {
        out.add(transposeMatrix(vectorToColumnMatrix(wr)));
        out.add(transposeMatrix(vectorToColumnMatrix(wi)));
    }
    return out;
}

// The eigen decomposition of a real square matrix (in a worker), on the matrix scaled near 1
// (the library's convergence tests are absolute) with the values scaled back. An exactly
// symmetric matrix takes the symmetric solver: real values, orthonormal real vectors. The
// records are the real and imaginary parts of the values (as rows) or of the vectors.
Factors eigenRecords(const MatrixField& re, bool vectors)
{
    if (dense::takesColumns(re.rowCount(), re.columnCount()))
        return eigenRecordsOfColumns(re, vectors);
    dense::real_2d_array a = realArray(re);
    const ae_int_t n = a.rows();
    const int exponent = scaleToUnit(a);
    dense::real_1d_array wr, wi;
    dense::real_2d_array vr;
    bool converged = false;
    const bool symmetric = exactlySymmetric(a);
    if (symmetric) {
        converged = dense::smatrixevd(a, n, vectors ? 1 : 0, true, wr, vr);
        wi.setlength(wr.length());
        for (dense::ae_int_t k = 0; k < wi.length(); ++k) wi[k] = 0.0;
    } else {
        dense::real_2d_array vl;
        converged = dense::rmatrixevd(a, n, vectors ? 1 : 0, wr, wi, vl, vr);
    }
    if (!converged) return {kNoConvergence, {}};
    if (vectors) standardise(vr, wi, symmetric);
    scaleBack(wr, exponent);
    scaleBack(wi, exponent);
    Factors out;
    if (vectors) {
        dense::real_2d_array vre, vim;
        algLibNoneSymEigenProblems::splitEigenvectors(wr, wi, vr, vre, vim);
        out.add(arrayToMatrix(vre));
        out.add(arrayToMatrix(vim));
    } else {
        out.add(transposeMatrix(vectorToColumnMatrix(wr)));
        out.add(transposeMatrix(vectorToColumnMatrix(wi)));
    }
    return out;
}

void eigen(FunctionCall& call, bool vectors)
{
    call.state().resultType = ResultType::MatrixStored;
    const MatrixArgument m = realArgumentOf(call, call.last());
    requireSquare(m);
    Factors made = inWorker(m, vectors ? dense::work::kEigenvector : dense::work::kEigenvalue,
                            [vectors](const MatrixField& re, const MatrixField&) {
        return eigenRecords(re, vectors);
    });
    if (made.status == kNoConvergence)
        FunctionCall::raise(kNotConverged, ComBas::resText(3387));
    if (made.fields.size() != 2) modMathMatrix::outOfRange();
    MatrixStore& store = call.state().matrices;
    const int real = storeResult(call, m.id, made.fields[0].take());
    MatrixField im = made.fields[1].take();
    call.pushMatrix(real, nonZero(im) ? store.storeMatrix(0, std::move(im), false, QString()) : 0);
}


} // namespace

void eigenvalues(FunctionCall& call)
{
    eigen(call, false);
}

void eigenvectors(FunctionCall& call)
{
    eigen(call, true);
}

} // namespace linearalgebra::shared
