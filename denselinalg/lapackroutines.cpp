#include "denselinalg/lapackroutines.h"

#include "platform/core/memoryroom.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <cblas.h>
#include <lapacke.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace lapackroutines {

namespace {

// The address space a thread of the BLAS maps for itself: its buffer (128 MiB on x86-64) and
// its stack, with room to spare.
constexpr unsigned long long kThreadAddressSpace = 192ULL << 20;
// The address space of the one buffer that the calling thread maps at its first call (128 MiB)
// and a page table's worth besides.
constexpr unsigned long long kBufferAddressSpace = 129ULL << 20;
// What must stay free after that buffer: the room for small results and messages.
constexpr unsigned long long kBufferReserve = 8ULL << 20;

int onlineCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// The threads of the whole system that run or wait for a core now ("procs_running").
std::optional<int> runningThreads()
{
    std::ifstream stat("/proc/stat");
    std::string word;
    while (stat >> word)
        if (word == "procs_running") {
            int count = 0;
            if (stat >> count) return count;
            return std::nullopt;
        }
    return std::nullopt;
}

// The threads of this process that run or wait for a core now (the waiting BLAS threads spin).
int ownRunningThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 1;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f) continue;
        char line[512];
        const size_t got = std::fread(line, 1, sizeof(line) - 1, f);
        std::fclose(f);
        line[got] = '\0';
        // "pid (name) S ...": the state follows the last parenthesis.
        const char* close = std::strrchr(line, ')');
        if (close && close[1] == ' ' && close[2] == 'R') ++count;
    }
    closedir(tasks);
    return std::max(count, 1);
}

// The address space the process may still map; empty without a limit.
std::optional<unsigned long long> addressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    unsigned long long pages = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages)) return 0ULL;
    const unsigned long long mapped = pages * (unsigned long long)(sysconf(_SC_PAGESIZE));
    return mapped < limit.rlim_cur ? limit.rlim_cur - mapped : 0ULL;
}

} // namespace

int threadsFor(int started, int cores, int othersRunning, std::optional<unsigned long long> room)
{
    int threads = std::min(started, cores - std::max(othersRunning, 0));
    if (room) threads = int(std::min<unsigned long long>((unsigned long long)std::max(threads, 1),
                                                         *room / kThreadAddressSpace));
    return std::max(threads, 1);
}

namespace {

// The number a variable "NAME=value" of envp gives (0 when it is not set or no number).
unsigned long long numberOf(char** envp, const char* name)
{
    const size_t length = std::strlen(name);
    for (size_t k = 0; envp && envp[k]; ++k)
        if (std::strncmp(envp[k], name, length) == 0 && envp[k][length] == '=') {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(envp[k] + length + 1, &end, 10);
            return end != envp[k] + length + 1 ? value : 0;
        }
    return 0;
}

// Before any library starts (the executable's pre-initialisers run first): under a limit of the
// address space where the BLAS would start more threads than fit (one failing to start, it
// raises SIGINT before main; one whose buffer does not fit retries its mapping without end),
// the program is started anew at once with OPENBLAS_NUM_THREADS set to the threads whose
// buffers and stacks fit. A number the user set (the BLAS reads OPENBLAS_NUM_THREADS, then
// GOTO_NUM_THREADS, then OMP_NUM_THREADS, and starts no more than the cores) is lowered alike.
// The environment is the one given here (the C library sets its own from it later); nothing of
// the C++ runtime has started yet.
void fitThreadsBeforeStart(int, char** argv, char** envp) {
    constexpr char kVariable[] = "OPENBLAS_NUM_THREADS";
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    char text[64] = {};
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    const ssize_t got = read(file, text, sizeof(text) - 1);
    close(file);
    if (got <= 0) return;
    const unsigned long long mapped =
        std::strtoull(text, nullptr, 10) * (unsigned long long)(sysconf(_SC_PAGESIZE));
    const unsigned long long room = mapped < limit.rlim_cur ? limit.rlim_cur - mapped : 0;
    // The calling thread's buffer, then a buffer and a stack for each further thread, these in
    // half of the room left (the other half for the matrices).
    const unsigned long long further =
        room > kBufferAddressSpace ? (room - kBufferAddressSpace) / (2 * kThreadAddressSpace) : 0;
    unsigned long long wanted = 0;
    for (const char* name : {kVariable, "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
        if (wanted == 0) wanted = numberOf(envp, name);
    const unsigned long long cores = (unsigned long long)onlineCores();
    if (wanted == 0 || wanted > cores) wanted = cores;
    if (further + 1 >= wanted) return;
    constexpr size_t kMostVariables = 4096;
    static char variable[64];
    static char* environment[kMostVariables + 2];
    size_t count = 0;
    for (; envp && envp[count]; ++count)
        if (count >= kMostVariables) return;
    std::snprintf(variable, sizeof(variable), "%s=%llu", kVariable, further + 1);
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k)
        if (!(std::strncmp(envp[k], kVariable, sizeof(kVariable) - 1) == 0 &&
              envp[k][sizeof(kVariable) - 1] == '='))
            environment[kept++] = envp[k];
    environment[kept] = variable;
    environment[kept + 1] = nullptr;
    execve("/proc/self/exe", argv, environment); // returns only when it failed: on as it is
}

[[gnu::used,
  gnu::section(".preinit_array")]] void (*fitThreadsEarly)(int, char**,
                                                           char**) = fitThreadsBeforeStart;

} // namespace

void startWithFittingThreads(char** argv)
{
    // Set: by the user or by the start before main, which fitted it to the room already.
    if (std::getenv("OPENBLAS_NUM_THREADS")) return;
    const std::optional<unsigned long long> room = addressSpaceLeft();
    if (!room) return;
    const int started = std::max(1, openblas_get_num_threads());
    const int threads = threadsFor(started, started, 0, room);
    if (threads >= started) return;
    if (setenv("OPENBLAS_NUM_THREADS", std::to_string(threads).c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    unsetenv("OPENBLAS_NUM_THREADS"); // not started anew: on as it is
}

namespace {
int forcedThreads = 0;
// The most threads the BLAS has had: each mapped its buffer as it started, and the library keeps
// the buffers for the threads that come after (also those it starts anew in a worker).
int mostThreads = 0;
bool looked = false; // the choice made at lookedAt stands for a quarter second
std::chrono::steady_clock::time_point lookedAt;
// Whether the calling thread's buffer is mapped: the BLAS maps it at the first call that needs
// it and keeps it for every later call until the program ends.
bool bufferMapped = false;

// Maps the calling thread's buffer by a call that needs it.
void mapBuffer()
{
    double cell = 1.0;
    lapack_int pivot = 0;
    LAPACKE_dgetrf_work(LAPACK_COL_MAJOR, 1, 1, &cell, 1, &pivot);
    bufferMapped = true;
}

int startedThreads()
{
    static const int started = std::max(1, openblas_get_num_threads());
    mostThreads = std::max(mostThreads, started);
    return started;
}

void setThreads(int threads)
{
    if (threads == openblas_get_num_threads()) return;
    openblas_set_num_threads(threads);
    mostThreads = std::max(mostThreads, threads);
}
} // namespace

int threadsThatFit(int wanted, int most, std::optional<unsigned long long> room)
{
    wanted = std::max(wanted, 1);
    if (!room || wanted <= most) return wanted;
    const unsigned long long left =
        *room > memoryroom::kReserveBytes ? *room - memoryroom::kReserveBytes : 0;
    const unsigned long long further = left / (2 * kThreadAddressSpace);
    return int(std::min<unsigned long long>((unsigned long long)wanted,
                                            (unsigned long long)std::max(most, 1) + further));
}

void setThreadsForTests(int threads)
{
    forcedThreads = std::max(threads, 0);
    looked = false;
}

void requireBufferRoom() {
    if (bufferMapped) return;
    const std::optional<unsigned long long> room = addressSpaceLeft();
    if (!room) return;
    // Only the first call maps the buffer, and leaves room for a message; every later one takes
    // it again and needs no room for it.
    if (*room < kBufferAddressSpace + kBufferReserve) throw std::bad_alloc();
    mapBuffer();
}

void fitThreads()
{
    const int started = startedThreads();
    if (forcedThreads > 0) {
        // Threads beyond those that have their buffers start only while these fit.
        setThreads(threadsThatFit(forcedThreads, mostThreads, addressSpaceLeft()));
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (looked && now - lookedAt < std::chrono::milliseconds(250)) return;
    looked = true;
    lookedAt = now;
    const std::optional<int> running = runningThreads();
    const int others = running ? *running - ownRunningThreads() : 0;
    // No more than the library started with: their buffers are mapped already.
    setThreads(threadsFor(started, onlineCores(), others, std::nullopt));
}

namespace {

using Complex = std::complex<double>;

// True for matrices that the library answers; for the others the BLAS must have room first.
bool libraryAnswers(ae_int_t m, ae_int_t n) {
    if (std::min(m, n) < kSmallOrder) return true;
    requireBufferRoom();
    return false;
}

// A LAPACK return below 0: a want of memory, or an argument refused (a fault of the caller).
lapack_int checked(lapack_int info)
{
    if (info == LAPACK_WORK_MEMORY_ERROR || info == LAPACK_TRANSPOSE_MEMORY_ERROR)
        throw std::bad_alloc();
    if (info < 0)
        throw std::logic_error("LAPACK refused argument " + std::to_string(-info));
    return info;
}

double* data(real_2d_array& a) { return a[0]; }
const double* data(const real_2d_array& a) { return a[0]; }
Complex* data(complex_2d_array& a) { return reinterpret_cast<Complex*>(a[0]); }
const Complex* data(const complex_2d_array& a) { return reinterpret_cast<const Complex*>(a[0]); }
lapack_int stride(const auto& a) { return lapack_int(a.getstride()); }

// The library's threshold of the reciprocal condition: below it a matrix counts as singular.
double conditionThreshold()
{
    return std::sqrt(std::sqrt(std::numeric_limits<double>::min()));
}

double thresholded(double rc)
{
    return rc >= conditionThreshold() ? rc : 0.0;
}

// The 1-norm (largest column sum of the moduli) or the infinity norm (largest row sum).
template <typename Array>
double normOf(const Array& a, ae_int_t n, bool infinityNorm)
{
    std::vector<double> columnSums(size_t(n), 0.0);
    double largestRow = 0.0;
    for (ae_int_t i = 0; i < n; ++i) {
        const auto* row = a[i];
        double sum = 0.0;
        for (ae_int_t j = 0; j < n; ++j) {
            const double m = std::abs(Complex(row[j].x, row[j].y));
            sum += m;
            columnSums[size_t(j)] += m;
        }
        largestRow = std::max(largestRow, sum);
    }
    if (infinityNorm) return largestRow;
    return *std::max_element(columnSums.begin(), columnSums.end());
}

template <>
double normOf(const real_2d_array& a, ae_int_t n, bool infinityNorm)
{
    std::vector<double> columnSums(size_t(n), 0.0);
    double largestRow = 0.0;
    for (ae_int_t i = 0; i < n; ++i) {
        const double* row = a[i];
        double sum = 0.0;
        for (ae_int_t j = 0; j < n; ++j) {
            const double m = std::fabs(row[j]);
            sum += m;
            columnSums[size_t(j)] += m;
        }
        largestRow = std::max(largestRow, sum);
    }
    if (infinityNorm) return largestRow;
    return *std::max_element(columnSums.begin(), columnSums.end());
}

// rows x cols values at from (rows apart by fromStride) to to as cols x rows (toStride apart),
// in blocks that stay in the cache.
void transpose(const double* from, size_t fromStride, double* to, size_t toStride, size_t rows,
               size_t cols)
{
    constexpr size_t kBlock = 32;
    for (size_t r0 = 0; r0 < rows; r0 += kBlock)
        for (size_t c0 = 0; c0 < cols; c0 += kBlock) {
            const size_t r1 = std::min(rows, r0 + kBlock), c1 = std::min(cols, c0 + kBlock);
            for (size_t r = r0; r < r1; ++r)
                for (size_t c = c0; c < c1; ++c) to[c * toStride + r] = from[r * fromStride + c];
        }
}

// LU factors need the columns of A: the array's rows go into a block of columns and back. The
// LU calls are the plain ones: LAPACKE's look at every cell for a NaN only costs time (a NaN
// makes a pivot NaN, whose condition is below the threshold: singular).
void getrf(real_2d_array& a, ae_int_t m, ae_int_t n, std::vector<lapack_int>& pivots)
{
    pivots.resize(size_t(std::min(m, n)));
    const size_t rows = size_t(m), cols = size_t(n);
    auto columns = std::make_unique_for_overwrite<double[]>(rows * cols);
    transpose(data(a), size_t(stride(a)), columns.get(), rows, rows, cols);
    checked(LAPACKE_dgetrf_work(LAPACK_COL_MAJOR, lapack_int(m), lapack_int(n), columns.get(),
                                lapack_int(m), pivots.data()));
    transpose(columns.get(), rows, data(a), size_t(stride(a)), cols, rows);
}

void toPivots(const std::vector<lapack_int>& from, integer_1d_array& pivots)
{
    pivots.setlength(ae_int_t(from.size()));
    for (size_t k = 0; k < from.size(); ++k) pivots[ae_int_t(k)] = from[k] - 1;
}

bool zero(double v) { return v == 0.0; }
bool zero(const ::alglib::complex& v) { return v.x == 0.0 && v.y == 0.0; }

// A zero pivot: LAPACK's estimate has no value there, the matrix is singular.
template <typename Array>
bool zeroPivot(const Array& lu, ae_int_t n)
{
    for (ae_int_t k = 0; k < n; ++k)
        if (zero(lu[k][k])) return true;
    return false;
}

// The reciprocal condition of the factors in lu, anorm the norm of the factored matrix. The
// rows of an array are the columns of its transpose: the factors of the transpose (transposed)
// give the condition in the other norm.
double gecon(const real_2d_array& lu, ae_int_t n, double anorm, bool infinityNorm,
             bool transposed = false)
{
    if (zeroPivot(lu, n) || !(anorm > 0.0)) return 0.0;
    double rc = 0.0;
    checked(LAPACKE_dgecon(transposed ? LAPACK_COL_MAJOR : LAPACK_ROW_MAJOR,
                           infinityNorm != transposed ? 'I' : '1', lapack_int(n), data(lu),
                           stride(lu), anorm, &rc));
    return thresholded(rc);
}

double gecon(const complex_2d_array& lu, ae_int_t n, double anorm, bool infinityNorm,
             bool transposed = false)
{
    if (zeroPivot(lu, n) || !(anorm > 0.0)) return 0.0;
    double rc = 0.0;
    checked(LAPACKE_zgecon(transposed ? LAPACK_COL_MAJOR : LAPACK_ROW_MAJOR,
                           infinityNorm != transposed ? 'I' : '1', lapack_int(n), data(lu),
                           stride(lu), anorm, &rc));
    return thresholded(rc);
}

// The LU factors of the transpose of a (its rows read as columns: nothing is moved).
void getrfOfTranspose(real_2d_array& a, ae_int_t n, std::vector<lapack_int>& pivots)
{
    pivots.resize(size_t(n));
    checked(LAPACKE_dgetrf_work(LAPACK_COL_MAJOR, lapack_int(n), lapack_int(n), data(a), stride(a),
                                pivots.data()));
}

void getrfOfTranspose(complex_2d_array& a, ae_int_t n, std::vector<lapack_int>& pivots)
{
    pivots.resize(size_t(n));
    checked(LAPACKE_zgetrf_work(LAPACK_COL_MAJOR, lapack_int(n), lapack_int(n), data(a), stride(a),
                                pivots.data()));
}

template <typename Array>
double reciprocalCondition(const Array& a, ae_int_t n, bool infinityNorm)
{
    Array lu = a;
    std::vector<lapack_int> pivots;
    getrfOfTranspose(lu, n, pivots);
    return gecon(lu, n, normOf(a, n, infinityNorm), infinityNorm, true);
}

template <typename Element>
void fillZeros(Element* values, size_t count)
{
    std::fill(values, values + count, Element());
}

// The inverse in place; info 1, or -3 for a singular matrix (its cells then 0), with the
// reciprocal conditions of the library's report.
template <typename Array>
void inverse(Array& a, ae_int_t n, ae_int_t& info, matinvreport& report)
{
    // The inverse of the transpose is the transpose of the inverse: the rows of the array are
    // inverted as columns, and nothing is moved.
    const double norm1 = normOf(a, n, false), normInf = normOf(a, n, true);
    std::vector<lapack_int> pivots;
    getrfOfTranspose(a, n, pivots);
    report.r1 = gecon(a, n, norm1, false, true);
    report.rinf = gecon(a, n, normInf, true, true);
    info = 1;
    if (report.r1 > 0.0 && report.rinf > 0.0) {
        lapack_int singular = 0;
        if constexpr (std::is_same_v<Array, real_2d_array>)
            singular = checked(LAPACKE_dgetri(LAPACK_COL_MAJOR, lapack_int(n), data(a), stride(a),
                                              pivots.data()));
        else
            singular = checked(LAPACKE_zgetri(LAPACK_COL_MAJOR, lapack_int(n), data(a), stride(a),
                                              pivots.data()));
        if (singular == 0) return;
    }
    info = -3;
    report.r1 = report.rinf = 0.0;
    for (ae_int_t i = 0; i < n; ++i) fillZeros(a[i], size_t(n));
}

// Row-major copy of rows x cols values of from into to (at their strides).
void copyRows(const double* from, lapack_int fromStride, double* to, lapack_int toStride,
              ae_int_t rows, ae_int_t cols)
{
    for (ae_int_t r = 0; r < rows; ++r)
        std::memcpy(to + r * toStride, from + r * fromStride, size_t(cols) * sizeof(double));
}

} // namespace

void rmatrixlu(real_2d_array& a, ae_int_t m, ae_int_t n, integer_1d_array& pivots)
{
    if (libraryAnswers(m, n)) return ::alglib::rmatrixlu(a, m, n, pivots);
    std::vector<lapack_int> p;
    getrf(a, m, n, p); // a zero pivot (info above 0) still leaves the whole factorisation
    toPivots(p, pivots);
}

void rmatrixinverse(real_2d_array& a, ae_int_t n, ae_int_t& info, matinvreport& report)
{
    if (libraryAnswers(n, n)) return ::alglib::rmatrixinverse(a, n, info, report);
    inverse(a, n, info, report);
}

void cmatrixinverse(complex_2d_array& a, ae_int_t n, ae_int_t& info, matinvreport& report)
{
    if (libraryAnswers(n, n)) return ::alglib::cmatrixinverse(a, n, info, report);
    inverse(a, n, info, report);
}

double rmatrixrcond1(const real_2d_array& a, ae_int_t n)
{
    return libraryAnswers(n, n) ? ::alglib::rmatrixrcond1(a, n) : reciprocalCondition(a, n, false);
}

double rmatrixrcondinf(const real_2d_array& a, ae_int_t n)
{
    return libraryAnswers(n, n) ? ::alglib::rmatrixrcondinf(a, n) : reciprocalCondition(a, n, true);
}

double cmatrixrcond1(const complex_2d_array& a, ae_int_t n)
{
    return libraryAnswers(n, n) ? ::alglib::cmatrixrcond1(a, n) : reciprocalCondition(a, n, false);
}

double cmatrixrcondinf(const complex_2d_array& a, ae_int_t n)
{
    return libraryAnswers(n, n) ? ::alglib::cmatrixrcondinf(a, n) : reciprocalCondition(a, n, true);
}

void rmatrixdeterminantlu(real_2d_array& a, ae_int_t n, integer_1d_array& pivots)
{
    if (libraryAnswers(n, n)) return ::alglib::rmatrixlu(a, n, n, pivots);
    std::vector<lapack_int> p;
    getrfOfTranspose(a, n, p);
    toPivots(p, pivots);
}

void cmatrixdeterminantlu(complex_2d_array& a, ae_int_t n, integer_1d_array& pivots)
{
    if (libraryAnswers(n, n)) return ::alglib::cmatrixlu(a, n, n, pivots);
    std::vector<lapack_int> p;
    getrfOfTranspose(a, n, p);
    toPivots(p, pivots);
}

double rmatrixdeterminantrcond1(const real_2d_array& lu, ae_int_t n, double anorm)
{
    return libraryAnswers(n, n) ? ::alglib::rmatrixlurcond1(lu, n)
                                : gecon(lu, n, anorm, false, true);
}

double cmatrixdeterminantrcond1(const complex_2d_array& lu, ae_int_t n, double anorm)
{
    return libraryAnswers(n, n) ? ::alglib::cmatrixlurcond1(lu, n)
                                : gecon(lu, n, anorm, false, true);
}

void rmatrixqr(real_2d_array& a, ae_int_t m, ae_int_t n, real_1d_array& tau)
{
    if (libraryAnswers(m, n)) return ::alglib::rmatrixqr(a, m, n, tau);
    // The rows of the array are the columns of its transpose, whose LQ factors are those of A
    // transposed (the same reflectors, stored alike): nothing is moved.
    tau.setlength(std::min(m, n));
    checked(LAPACKE_dgelqf(LAPACK_COL_MAJOR, lapack_int(n), lapack_int(m), data(a), stride(a),
                           tau.getcontent()));
}

void rmatrixqrunpackq(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& tau,
                      ae_int_t qcolumns, real_2d_array& q)
{
    if (libraryAnswers(m, n) || qcolumns > m)
        return ::alglib::rmatrixqrunpackq(a, m, n, tau, qcolumns, q);
    if (q.rows() != m || q.cols() != qcolumns) q.setlength(m, qcolumns);
    const ae_int_t k = std::min({m, n, qcolumns});
    for (ae_int_t r = 0; r < m; ++r) {
        std::memcpy(q[r], a[r], size_t(k) * sizeof(double));
        std::fill(q[r] + k, q[r] + qcolumns, 0.0);
    }
    checked(LAPACKE_dorglq(LAPACK_COL_MAJOR, lapack_int(qcolumns), lapack_int(m), lapack_int(k),
                           data(q), stride(q), tau.getcontent()));
}

void rmatrixlq(real_2d_array& a, ae_int_t m, ae_int_t n, real_1d_array& tau)
{
    if (libraryAnswers(m, n)) return ::alglib::rmatrixlq(a, m, n, tau);
    tau.setlength(std::min(m, n)); // as the QR factors of the transpose (see rmatrixqr)
    checked(LAPACKE_dgeqrf(LAPACK_COL_MAJOR, lapack_int(n), lapack_int(m), data(a), stride(a),
                           tau.getcontent()));
}

void rmatrixlqunpackq(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& tau,
                      ae_int_t qrows, real_2d_array& q)
{
    if (libraryAnswers(m, n) || qrows > n)
        return ::alglib::rmatrixlqunpackq(a, m, n, tau, qrows, q);
    if (q.rows() != qrows || q.cols() != n) q.setlength(qrows, n);
    const ae_int_t k = std::min({m, n, qrows});
    copyRows(data(a), stride(a), data(q), stride(q), k, n);
    for (ae_int_t r = k; r < qrows; ++r) std::fill(q[r], q[r] + n, 0.0);
    checked(LAPACKE_dorgqr(LAPACK_COL_MAJOR, lapack_int(n), lapack_int(qrows), lapack_int(k),
                           data(q), stride(q), tau.getcontent()));
}

void rmatrixhessenberg(real_2d_array& a, ae_int_t n, real_1d_array& tau)
{
    if (libraryAnswers(n, n)) return ::alglib::rmatrixhessenberg(a, n, tau);
    tau.setlength(n - 1);
    checked(LAPACKE_dgehrd(LAPACK_ROW_MAJOR, lapack_int(n), 1, lapack_int(n), data(a), stride(a),
                           tau.getcontent()));
}

void rmatrixhessenbergunpackq(const real_2d_array& a, ae_int_t n, const real_1d_array& tau,
                              real_2d_array& q)
{
    if (libraryAnswers(n, n)) return ::alglib::rmatrixhessenbergunpackq(a, n, tau, q);
    q.setlength(n, n);
    copyRows(data(a), stride(a), data(q), stride(q), n, n);
    checked(LAPACKE_dorghr(LAPACK_ROW_MAJOR, lapack_int(n), 1, lapack_int(n), data(q), stride(q),
                           tau.getcontent()));
}

void rmatrixbd(real_2d_array& a, ae_int_t m, ae_int_t n, real_1d_array& tauq, real_1d_array& taup)
{
    if (libraryAnswers(m, n) || m < n) return ::alglib::rmatrixbd(a, m, n, tauq, taup);
    // The diagonals stay in the array as well, where the library keeps them.
    std::vector<double> d(static_cast<size_t>(n)), e(static_cast<size_t>(n));
    tauq.setlength(n);
    taup.setlength(n);
    checked(LAPACKE_dgebrd(LAPACK_ROW_MAJOR, lapack_int(m), lapack_int(n), data(a), stride(a),
                           d.data(), e.data(), tauq.getcontent(), taup.getcontent()));
}

void rmatrixbdunpackq(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& tauq,
                      ae_int_t qcolumns, real_2d_array& q)
{
    if (libraryAnswers(m, n) || m < n || qcolumns != n)
        return ::alglib::rmatrixbdunpackq(a, m, n, tauq, qcolumns, q);
    q.setlength(m, n);
    copyRows(data(a), stride(a), data(q), stride(q), m, n);
    checked(LAPACKE_dorgbr(LAPACK_ROW_MAJOR, 'Q', lapack_int(m), lapack_int(n), lapack_int(n),
                           data(q), stride(q), tauq.getcontent()));
}

void rmatrixbdunpackpt(const real_2d_array& a, ae_int_t m, ae_int_t n, const real_1d_array& taup,
                       ae_int_t ptrows, real_2d_array& pt)
{
    if (libraryAnswers(m, n) || m < n || ptrows != n)
        return ::alglib::rmatrixbdunpackpt(a, m, n, taup, ptrows, pt);
    pt.setlength(n, n);
    copyRows(data(a), stride(a), data(pt), stride(pt), n, n);
    checked(LAPACKE_dorgbr(LAPACK_ROW_MAJOR, 'P', lapack_int(n), lapack_int(n), lapack_int(m),
                           data(pt), stride(pt), taup.getcontent()));
}

bool rmatrixsvd(const real_2d_array& a, ae_int_t m, ae_int_t n, ae_int_t uneeded,
                ae_int_t vtneeded, ae_int_t additionalmemory, real_1d_array& w, real_2d_array& u,
                real_2d_array& vt)
{
    // Both factors alike (none, the thin ones or the full ones): divide and conquer.
    if (libraryAnswers(m, n) || uneeded != vtneeded || uneeded < 0 || uneeded > 2)
        return ::alglib::rmatrixsvd(a, m, n, uneeded, vtneeded, additionalmemory, w, u, vt);
    const ae_int_t k = std::min(m, n);
    const char job = "NSA"[uneeded];
    real_2d_array work = a;
    w.setlength(k);
    if (job == 'N') { // not referenced
        u.setlength(1, 1);
        vt.setlength(1, 1);
    } else {
        u.setlength(m, job == 'A' ? m : k);
        vt.setlength(job == 'A' ? n : k, n);
    }
    // The rows of the array are the columns of its transpose A' = V S U': its left factor read
    // by rows is V', its right one U. Nothing is moved.
    const lapack_int info =
        checked(LAPACKE_dgesdd(LAPACK_COL_MAJOR, job, lapack_int(n), lapack_int(m), data(work),
                               stride(work), w.getcontent(), data(vt), stride(vt), data(u),
                               stride(u)));
    if (job == 'N') {
        u.setlength(0, 0);
        vt.setlength(0, 0);
    }
    return info == 0;
}

namespace {

template <typename Element>
void luOfColumnBlock(Element* a, int rows, int cols, std::vector<int>& pivots)
{
    requireBufferRoom();
    static_assert(sizeof(lapack_int) == sizeof(int));
    pivots.resize(size_t(std::min(rows, cols)));
    lapack_int* ipiv = reinterpret_cast<lapack_int*>(pivots.data());
    // A zero pivot (info above 0) still leaves the whole factorisation.
    if constexpr (std::is_same_v<Element, double>)
        checked(LAPACKE_dgetrf_work(LAPACK_COL_MAJOR, rows, cols, a, std::max(rows, 1), ipiv));
    else
        checked(LAPACKE_zgetrf_work(LAPACK_COL_MAJOR, rows, cols, a, std::max(rows, 1), ipiv));
    for (int& p : pivots) --p;
}

bool zeroColumnPivot(const auto* lu, int n)
{
    for (int k = 0; k < n; ++k)
        if (lu[size_t(k) * size_t(n) + size_t(k)] == 0.0) return true;
    return false;
}

template <typename Element>
double conditionOfColumnBlock(const Element* lu, int n, double anorm, bool infinityNorm)
{
    requireBufferRoom();
    if (zeroColumnPivot(lu, n) || !(anorm > 0.0)) return 0.0;
    double rc = 0.0;
    const char norm = infinityNorm ? 'I' : '1';
    // The plain call: the factors come from LAPACK, so LAPACKE's look at every cell for a NaN
    // only costs time (a NaN estimate is below the threshold, as singular).
    if constexpr (std::is_same_v<Element, double>) {
        std::vector<double> work(4 * static_cast<size_t>(n));
        std::vector<lapack_int> iwork(static_cast<size_t>(n));
        checked(LAPACKE_dgecon_work(LAPACK_COL_MAJOR, norm, n, lu, n, anorm, &rc, work.data(),
                                    iwork.data()));
    } else {
        std::vector<Complex> work(2 * size_t(n));
        std::vector<double> rwork(2 * size_t(n));
        checked(LAPACKE_zgecon_work(LAPACK_COL_MAJOR, norm, n, lu, n, anorm, &rc, work.data(),
                                    rwork.data()));
    }
    return thresholded(rc);
}

template <typename Element>
bool invertColumnBlock(Element* a, int n, double norm1, double normInf)
{
    std::vector<int> pivots;
    luOfColumnBlock(a, n, n, pivots);
    if (conditionOfColumnBlock(a, n, norm1, false) == 0.0 ||
        conditionOfColumnBlock(a, n, normInf, true) == 0.0)
        return false;
    for (int& p : pivots) ++p;
    lapack_int* ipiv = reinterpret_cast<lapack_int*>(pivots.data());
    // The plain calls with the workspace LAPACK asks for: the factors are LAPACK's own, so
    // LAPACKE's look at every cell for a NaN only costs time.
    Element size{};
    if constexpr (std::is_same_v<Element, double>) {
        checked(LAPACKE_dgetri_work(LAPACK_COL_MAJOR, n, a, n, ipiv, &size, -1));
        std::vector<Element> work(std::max<size_t>(1, size_t(size)));
        return checked(LAPACKE_dgetri_work(LAPACK_COL_MAJOR, n, a, n, ipiv, work.data(),
                                           lapack_int(work.size()))) == 0;
    } else {
        checked(LAPACKE_zgetri_work(LAPACK_COL_MAJOR, n, a, n, ipiv, &size, -1));
        std::vector<Element> work(std::max<size_t>(1, size_t(size.real())));
        return checked(LAPACKE_zgetri_work(LAPACK_COL_MAJOR, n, a, n, ipiv, work.data(),
                                           lapack_int(work.size()))) == 0;
    }
}

} // namespace

void luOfColumns(double* a, int rows, int cols, std::vector<int>& pivots)
{
    luOfColumnBlock(a, rows, cols, pivots);
}

void luOfColumns(std::complex<double>* a, int rows, int cols, std::vector<int>& pivots)
{
    luOfColumnBlock(a, rows, cols, pivots);
}

double conditionOfColumnFactors(const double* lu, int n, double anorm, bool infinityNorm)
{
    return conditionOfColumnBlock(lu, n, anorm, infinityNorm);
}

double conditionOfColumnFactors(const std::complex<double>* lu, int n, double anorm,
                                bool infinityNorm)
{
    return conditionOfColumnBlock(lu, n, anorm, infinityNorm);
}

bool invertColumns(double* a, int n, double norm1, double normInf)
{
    return invertColumnBlock(a, n, norm1, normInf);
}

bool invertColumns(std::complex<double>* a, int n, double norm1, double normInf)
{
    return invertColumnBlock(a, n, norm1, normInf);
}

void qrOfColumns(double* a, int rows, int cols, double* q)
{
    requireBufferRoom();
    const int k = std::min(rows, cols), lda = std::max(rows, 1);
    std::vector<double> tau(static_cast<size_t>(std::max(k, 1)));
    checked(LAPACKE_dgeqrf(LAPACK_COL_MAJOR, rows, cols, a, lda, tau.data()));
    // Q from the reflectors below the diagonal; its further columns LAPACK makes itself, but
    // reads them first (LAPACKE tests the whole block for NaN), so they must hold numbers.
    std::copy(a, a + size_t(k) * size_t(rows), q);
    std::fill(q + size_t(k) * size_t(rows), q + size_t(rows) * size_t(rows), 0.0);
    checked(LAPACKE_dorgqr(LAPACK_COL_MAJOR, rows, rows, k, q, lda, tau.data()));
    for (int c = 0; c < cols; ++c) {
        double* column = a + size_t(c) * size_t(rows);
        std::fill(column + std::min(c + 1, rows), column + rows, 0.0);
    }
}

void lqOfColumns(double* a, int rows, int cols, double* q)
{
    requireBufferRoom();
    const int k = std::min(rows, cols), lda = std::max(rows, 1), ldq = std::max(cols, 1);
    std::vector<double> tau(static_cast<size_t>(std::max(k, 1)));
    checked(LAPACKE_dgelqf(LAPACK_COL_MAJOR, rows, cols, a, lda, tau.data()));
    // Q from the reflectors right of the diagonal: the first k rows of a. Its further rows
    // LAPACK makes itself, but reads them first (LAPACKE tests the whole block for NaN).
    for (int c = 0; c < cols; ++c) {
        const double* from = a + size_t(c) * size_t(rows);
        double* to = q + size_t(c) * size_t(cols);
        std::copy(from, from + k, to);
        std::fill(to + k, to + cols, 0.0);
    }
    checked(LAPACKE_dorglq(LAPACK_COL_MAJOR, cols, cols, k, q, ldq, tau.data()));
    for (int c = 1; c < cols; ++c) {
        double* column = a + size_t(c) * size_t(rows);
        std::fill(column, column + std::min(c, rows), 0.0);
    }
}

bool svdOfColumns(double* a, int rows, int cols, double* w, double* u, double* vt)
{
    requireBufferRoom();
    return checked(LAPACKE_dgesdd(LAPACK_COL_MAJOR, 'A', rows, cols, a, std::max(rows, 1), w, u,
                                  std::max(rows, 1), vt, std::max(cols, 1))) == 0;
}

namespace {

// Components whose moduli lie within this fraction of the largest count as equal, so that the
// rounding of other threads cannot choose another of them.
constexpr double kEqualModuli = 1e-6;

// The component that fixes a vector's sign or phase: the first whose modulus is within
// kEqualModuli of the largest (with im the imaginary parts, or the second vector of a plane).
int leadingComponent(int n, const double* re, const double* im) {
    const auto squared = [&](int r) { return re[r] * re[r] + (im ? im[r] * im[r] : 0.0); };
    double most = 0.0;
    for (int r = 0; r < n; ++r)
        most = std::max(most, squared(r));
    const double bound = most * (1.0 - 2.0 * kEqualModuli);
    for (int r = 0; r < n; ++r)
        if (squared(r) >= bound) return r;
    return 0;
}

// Numbers that lie within a tolerance of each other, in chains, count as one: each number is
// told by the group it falls in. The borders between groups lie halfway across the gaps wider
// than the tolerance, so that a number moved by rounding (as that of another number of threads,
// or of an exchange of Schur blocks) stays in its group, and two numbers a rounding apart never
// fall on two sides of a border. The groups are numbered ascending.
class TieGroups {
public:
    TieGroups(std::vector<double> values, double tolerance)
    {
        std::erase_if(values, [](double v) { return !std::isfinite(v); });
        std::sort(values.begin(), values.end());
        for (size_t k = 1; k < values.size(); ++k)
            if (values[k] - values[k - 1] > tolerance)
                borders_.push_back(0.5 * (values[k - 1] + values[k]));
    }
    int of(double v) const
    {
        return int(std::upper_bound(borders_.begin(), borders_.end(), v) - borders_.begin());
    }

private:
    std::vector<double> borders_;
};

// The order of eigenvalues: by modulus, then real part, then imaginary part, each descending
// (the first of a conjugate pair first), so that the order is the same whatever order the QR
// iteration found them in (it depends on the threads of the BLAS). Moduli and real parts within
// 2^-30 of the largest modulus of each other count as equal (see TieGroups): values that differ
// by rounding alone (the real parts of a skew-symmetric matrix, the moduli of an orthogonal one,
// a pair +-x) are ordered by what follows. The QR iteration finds most values by descending
// modulus already.
class EigenvalueOrder {
public:
    // All the values to be ordered (the order looks at no others).
    EigenvalueOrder(int n, const double* wr, const double* wi)
        : moduli_(moduliOf(n, wr, wi), toleranceOf(n, wr, wi)),
          reals_(std::vector<double>(wr, wr + n), toleranceOf(n, wr, wi))
    {
    }
    // True when a comes before b.
    bool before(double aRe, double aIm, double bRe, double bIm) const
    {
        const int aModulus = moduli_.of(std::hypot(aRe, aIm));
        const int bModulus = moduli_.of(std::hypot(bRe, bIm));
        if (aModulus != bModulus) return aModulus > bModulus;
        const int aReal = reals_.of(aRe), bReal = reals_.of(bRe);
        if (aReal != bReal) return aReal > bReal;
        return aIm > bIm;
    }

private:
    static std::vector<double> moduliOf(int n, const double* wr, const double* wi)
    {
        std::vector<double> moduli(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) moduli[size_t(k)] = std::hypot(wr[k], wi[k]);
        return moduli;
    }
    static double toleranceOf(int n, const double* wr, const double* wi)
    {
        double largest = 0.0;
        for (int k = 0; k < n; ++k)
            if (const double m = std::hypot(wr[k], wi[k]); std::isfinite(m))
                largest = std::max(largest, m);
        return std::ldexp(largest, -30);
    }
    TieGroups moduli_;
    TieGroups reals_;
};

// The diagonal blocks of the quasi-triangular T from row k on: the row of each and its
// eigenvalue (the first of a pair for a 2 x 2 block, as LAPACK takes it from the block).
struct SchurBlock {
    int row;
    double re;
    double im;
};

bool pairAt(const double* t, int n, int k)
{
    return k + 1 < n && t[size_t(k) * size_t(n) + size_t(k) + 1] != 0.0;
}

SchurBlock blockAt(const double* t, int n, int k)
{
    const auto cell = [&](int r, int c) { return t[size_t(c) * size_t(n) + size_t(r)]; };
    if (!pairAt(t, n, k)) return {k, cell(k, k), 0.0};
    return {k, cell(k, k), std::sqrt(std::fabs(cell(k, k + 1))) * std::sqrt(std::fabs(cell(k + 1, k)))};
}

// T's blocks moved into the eigenvalue order (their vectors in s along), each block brought up
// in turn from below (LAPACK's exchanges of neighbouring blocks). A pair that becomes two real
// values on the way is taken as those. An exchange too ill-conditioned to make leaves the block
// where it came to, as LAPACK does.
void orderSchurForm(double* t, double* s, int n)
{
    std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
    for (int k = 0; k < n;) {
        const SchurBlock b = blockAt(t, n, k);
        const int size = b.im != 0.0 ? 2 : 1;
        for (int j = 0; j < size; ++j) {
            wr[size_t(k + j)] = b.re;
            wi[size_t(k + j)] = j == 0 ? b.im : -b.im;
        }
        k += size;
    }
    const EigenvalueOrder order(n, wr.data(), wi.data());
    std::vector<double> work(static_cast<size_t>(std::max(n, 1)));
    for (int k = 0; k < n;) {
        SchurBlock first = blockAt(t, n, k);
        for (int j = k + (first.im != 0.0 ? 2 : 1); j < n;) {
            const SchurBlock b = blockAt(t, n, j);
            if (order.before(b.re, b.im, first.re, first.im)) first = b;
            j += b.im != 0.0 ? 2 : 1;
        }
        if (first.row != k) {
            lapack_int from = first.row + 1, to = k + 1;
            // info 1: the exchange was too ill-conditioned; the block stays where it came to.
            // (The plain call: LAPACKE's would look at every cell of T and S for each block.)
            checked(LAPACKE_dtrexc_work(LAPACK_COL_MAJOR, 'V', n, t, std::max(n, 1), s,
                                        std::max(n, 1), &from, &to, work.data()));
        }
        k += pairAt(t, n, k) ? 2 : 1;
    }
}

// A rotation by (c, s) of the basis u, w of a plane: u' = c u + s w, w' = -s u + c w.
void rotate(double* u, double* w, int count, double c, double s, std::ptrdiff_t step = 1) {
    for (int r = 0; r < count; ++r) {
        double& x = u[r * step];
        double& y = w[r * step];
        const double nx = c * x + s * y, ny = c * y - s * x;
        x = nx;
        y = ny;
    }
}

// Schur vector j (column j of s) negated, with T's row and column j (its diagonal stays).
void negateSchurVector(double* t, double* s, int n, int j) {
    double* v = s + size_t(j) * size_t(n);
    for (int r = 0; r < n; ++r)
        v[r] = -v[r];
    for (int c = 0; c < n; ++c) {
        if (c == j) continue;
        double& row = t[size_t(c) * size_t(n) + size_t(j)];
        double& column = t[size_t(j) * size_t(n) + size_t(c)];
        row = -row;
        column = -column;
    }
}

// A normal 2 x 2 block [a b; c a] (|b| = |c| within rounding) is the same in every basis of its
// plane: the basis is chosen as the plane's own. The first vector has the plane's leading
// component (see leadingComponent) positive, the second a 0 there; the block becomes
// [a -m; m a] with m > 0 (the second vector negated when needed), m the geometric mean of |b|
// and |c|, so that T = S' A S holds to rounding.
void standardiseNormalBlock(double* t, double* s, int n, int k) {
    const auto cell = [&](int r, int c) -> double& { return t[size_t(c) * size_t(n) + size_t(r)]; };
    const double m = std::sqrt(std::fabs(cell(k, k + 1))) * std::sqrt(std::fabs(cell(k + 1, k)));
    double* u = s + size_t(k) * size_t(n);
    double* w = u + n;
    const int lead = leadingComponent(n, u, w);
    if (const double rho = std::hypot(u[lead], w[lead]); rho > 0.0) {
        const double c = u[lead] / rho, sn = w[lead] / rho;
        rotate(u, w, n, c, sn);
        w[lead] = 0.0;
        // T' = G' T G: rows k, k + 1 from column k on, columns k, k + 1 down to row k + 1.
        rotate(&cell(k, k), &cell(k + 1, k), n - k, c, sn, n);
        rotate(&cell(0, k), &cell(0, k + 1), k + 2, c, sn);
    }
    if (cell(k + 1, k) < 0.0) negateSchurVector(t, s, n, k + 1);
    const double a = 0.5 * (cell(k, k) + cell(k + 1, k + 1));
    cell(k, k) = cell(k + 1, k + 1) = a;
    cell(k, k + 1) = -m;
    cell(k + 1, k) = m;
}

// Each Schur vector gets a fixed sign and each 2 x 2 block a fixed basis, so that the form does
// not depend on the rounding of the threads of the BLAS. A normal block as
// standardiseNormalBlock takes it. Any other block [a b; c a] of T is that of its basis turned by a
// right angle, [a -c; -b a]: it is taken with |b| >= |c| (its Schur vectors k, k + 1 become
// k + 1, -k). Then each of their vectors, and each of a 1 x 1 block, is taken with its leading
// component positive: T's row and column of a negated vector are negated with it.
void orientSchurVectors(double* t, double* s, int n)
{
    const auto cell = [&](int r, int c) -> double& { return t[size_t(c) * size_t(n) + size_t(r)]; };
    double squares = 0.0;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r <= std::min(c + 1, n - 1); ++r)
            squares += cell(r, c) * cell(r, c);
    // |b| and |c| this close are equal within the rounding of the iteration.
    const double tie =
        64.0 * double(n) * std::numeric_limits<double>::epsilon() * std::sqrt(squares);
    std::vector<char> standardised(static_cast<size_t>(n), 0);
    for (int k = 0; k + 1 < n; ++k) {
        if (cell(k + 1, k) == 0.0) continue;
        if (std::fabs(std::fabs(cell(k + 1, k)) - std::fabs(cell(k, k + 1))) <= tie) {
            standardiseNormalBlock(t, s, n, k);
            standardised[size_t(k)] = standardised[size_t(k) + 1] = 1;
        } else if (std::fabs(cell(k + 1, k)) > std::fabs(cell(k, k + 1))) {
            // T' = G' T G and S' = S G with G = [0 -1; 1 0] on k, k + 1: exact exchanges.
            for (int c = 0; c < n; ++c) {
                const double upper = cell(k, c);
                cell(k, c) = cell(k + 1, c);
                cell(k + 1, c) = -upper;
            }
            for (int r = 0; r < n; ++r) {
                const double left = cell(r, k);
                cell(r, k) = cell(r, k + 1);
                cell(r, k + 1) = -left;
            }
            double* first = s + size_t(k) * size_t(n);
            double* second = first + n;
            for (int r = 0; r < n; ++r) {
                const double v = first[r];
                first[r] = second[r];
                second[r] = -v;
            }
        }
        ++k;
    }
    for (int j = 0; j < n; ++j) {
        if (standardised[size_t(j)]) continue;
        const double* v = s + size_t(j) * size_t(n);
        if (v[leadingComponent(n, v, nullptr)] < 0.0) negateSchurVector(t, s, n, j);
    }
}

} // namespace

void orientSchurForm(double* t, double* s, int n)
{
    orientSchurVectors(t, s, n);
}

bool schurOfColumns(double* a, int n, double* s)
{
    requireBufferRoom();
    std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
    lapack_int sorted = 0;
    const lapack_int info =
        checked(LAPACKE_dgees(LAPACK_COL_MAJOR, 'V', 'N', nullptr, n, a, std::max(n, 1), &sorted,
                              wr.data(), wi.data(), s, std::max(n, 1)));
    if (info != 0) return false;
    orderSchurForm(a, s, n);
    orientSchurVectors(a, s, n);
    return true;
}

namespace {

// A complex eigenvector (re, im) turned in the complex plane so that its leading component is
// real and positive; a real one negated when its leading component is negative.
void turnEigenvector(int n, double* re, double* im)
{
    const int lead = leadingComponent(n, re, im);
    if (!im) {
        if (re[lead] < 0.0)
            for (int r = 0; r < n; ++r)
                re[r] = -re[r];
        return;
    }
    const double f = re[lead], g = im[lead], d = std::hypot(f, g);
    if (!(d > 0.0)) return;
    // (re + i im) (f - i g) / d
    const double c = f / d, s = g / d;
    for (int r = 0; r < n; ++r) {
        const double x = re[r], y = im[r];
        re[r] = c * x + s * y;
        im[r] = c * y - s * x;
    }
    im[lead] = 0.0;
}

// The values (and the packed vectors along) in the eigenvalue order; a pair moves as one.
void orderEigenvalues(int n, double* wr, double* wi, double* vectors)
{
    std::vector<int> firsts;
    for (int k = 0; k < n; ++k) {
        firsts.push_back(k);
        if (wi[k] != 0.0 && k + 1 < n) ++k;
    }
    const EigenvalueOrder order(n, wr, wi);
    std::stable_sort(firsts.begin(), firsts.end(), [&](int a, int b) {
        return order.before(wr[a], wi[a], wr[b], wi[b]);
    });
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n)), packed;
    if (vectors) packed.resize(size_t(n) * size_t(n));
    int to = 0;
    for (const int k : firsts) {
        const int size = wi[k] != 0.0 && k + 1 < n ? 2 : 1;
        for (int j = 0; j < size; ++j) {
            re[size_t(to + j)] = wr[k + j];
            im[size_t(to + j)] = wi[k + j];
            if (vectors)
                std::copy(vectors + size_t(k + j) * size_t(n), vectors + size_t(k + j + 1) * size_t(n),
                          packed.begin() + std::ptrdiff_t(size_t(to + j) * size_t(n)));
        }
        to += size;
    }
    std::copy(re.begin(), re.end(), wr);
    std::copy(im.begin(), im.end(), wi);
    if (vectors) std::copy(packed.begin(), packed.end(), vectors);
}

} // namespace

void scaleEigenvectors(int n, const double* wi, double* vectors)
{
    for (int k = 0; k < n; ++k) {
        double* re = vectors + size_t(k) * size_t(n);
        const bool pair = wi[k] != 0.0 && k + 1 < n;
        double* im = pair ? re + n : nullptr;
        double largest = 0.0;
        for (int r = 0; r < n; ++r)
            largest = std::max(largest, std::fabs(re[r]) + (im ? std::fabs(im[r]) : 0.0));
        if (largest > 0.0) {
            for (int r = 0; r < n; ++r) re[r] /= largest;
            if (im)
                for (int r = 0; r < n; ++r) im[r] /= largest;
        }
        if (pair) ++k;
    }
}

void standardiseEigenvectors(int n, const double* wi, double* vectors) {
    for (int k = 0; k < n; ++k) {
        double* re = vectors + size_t(k) * size_t(n);
        const bool pair = wi && wi[k] != 0.0 && k + 1 < n;
        turnEigenvector(n, re, pair ? re + n : nullptr);
        if (pair) ++k;
    }
}

bool eigenOfColumns(double* a, int n, double* wr, double* wi, double* vectors)
{
    requireBufferRoom();
    // With and without vectors the same steps make the same Schur form, whose diagonal gives
    // the values (LAPACK's values-only iteration finds them in another order).
    const int lda = std::max(n, 1);
    lapack_int ilo = 1, ihi = n;
    std::vector<double> scale(static_cast<size_t>(std::max(n, 1))), tau(static_cast<size_t>(std::max(n, 1)));
    checked(LAPACKE_dgebal(LAPACK_COL_MAJOR, 'B', n, a, lda, &ilo, &ihi, scale.data()));
    checked(LAPACKE_dgehrd(LAPACK_COL_MAJOR, n, ilo, ihi, a, lda, tau.data()));
    double unused = 0.0;
    if (vectors) {
        std::copy(a, a + size_t(n) * size_t(n), vectors);
        checked(LAPACKE_dorghr(LAPACK_COL_MAJOR, n, ilo, ihi, vectors, lda, tau.data()));
    }
    const lapack_int info = checked(LAPACKE_dhseqr(LAPACK_COL_MAJOR, 'S', vectors ? 'V' : 'N', n,
                                                   ilo, ihi, a, lda, wr, wi,
                                                   vectors ? vectors : &unused, vectors ? lda : 1));
    if (info != 0) return false;
    if (vectors) {
        // The blocked back-transformation (LAPACKE has no call for it): its workspace first.
        const char side = 'R', howmny = 'B';
        const lapack_int order = n, leading = lda, none = 1, columns = n;
        lapack_int made = 0, info = 0, size = -1;
        double query = 0.0;
        LAPACK_dtrevc3(&side, &howmny, nullptr, &order, a, &leading, nullptr, &none, vectors,
                       &leading, &columns, &made, &query, &size, &info);
        checked(info);
        size = std::max(lapack_int(query), 3 * n);
        std::vector<double> work(static_cast<size_t>(size));
        LAPACK_dtrevc3(&side, &howmny, nullptr, &order, a, &leading, nullptr, &none, vectors,
                       &leading, &columns, &made, work.data(), &size, &info);
        checked(info);
        checked(LAPACKE_dgebak(LAPACK_COL_MAJOR, 'B', 'R', n, ilo, ihi, scale.data(), n, vectors,
                               lda));
        standardiseEigenvectors(n, wi, vectors);
        scaleEigenvectors(n, wi, vectors);
    }
    orderEigenvalues(n, wr, wi, vectors);
    return true;
}

bool symmetricEigenOfColumns(double* a, int n, double* values, bool vectors)
{
    requireBufferRoom();
    if (checked(LAPACKE_dsyevd(LAPACK_COL_MAJOR, vectors ? 'V' : 'N', 'U', n, a, std::max(n, 1),
                               values)) != 0)
        return false;
    if (vectors) standardiseEigenvectors(n, nullptr, a);
    return true;
}

namespace {

// Multiply-adds of one panel of a product: well under a second on one busy core.
constexpr double kPanelWork = 2.5e8;

template <typename Gemm>
void panels(int rows, int inner, int cols, const std::function<void()>& poll, Gemm gemm)
{
    requireBufferRoom();
    const double perColumn = std::max(1.0, double(rows) * double(inner));
    const int width = int(std::clamp(kPanelWork / perColumn, 1.0, double(std::max(cols, 1))));
    for (int c0 = 0; c0 < cols; c0 += width) {
        if (c0 > 0 && poll) poll();
        gemm(c0, std::min(width, cols - c0));
    }
}

} // namespace

void realProduct(int rows, int inner, int cols, const double* a, const double* b, double* c,
                 const std::function<void()>& poll)
{
    panels(rows, inner, cols, poll, [&](int c0, int width) {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rows, width, inner, 1.0, a,
                    std::max(rows, 1), b + size_t(c0) * size_t(inner), std::max(inner, 1), 0.0,
                    c + size_t(c0) * size_t(rows), std::max(rows, 1));
    });
}

void complexProduct(int rows, int inner, int cols, const double* a, const double* b, double* c,
                    const std::function<void()>& poll)
{
    const Complex one(1.0), zero(0.0);
    panels(rows, inner, cols, poll, [&](int c0, int width) {
        cblas_zgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rows, width, inner, &one, a,
                    std::max(rows, 1), b + 2 * size_t(c0) * size_t(inner), std::max(inner, 1),
                    &zero, c + 2 * size_t(c0) * size_t(rows), std::max(rows, 1));
    });
}

} // namespace lapackroutines
