// Importing a text file of 10^6 numbers (1000 lines of 1000 tab-separated values), files of
// 1,000,000 and 3,600,000 lines of 3 tab-separated values, and saving 1,000,000 rows of 3
// numbers, of 1,000,000 rows of 3 random numbers. Each benchmark reports the peak memory of its
// process (peak_MB): run one a process, as python3 bench/dataimport_numpy.py does, which sets them
// beside numpy on the same lines.

#include "matrixstore/dataexchange.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <random>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// load(path) with the defaults, once a benchmark iteration.
void importEach(benchmark::State& state, const QString& path)
{
    ImportRequest request{path, QStringLiteral("all"), 0, QStringLiteral("point"),
                          QStringLiteral("tab")};
    const PieceEvaluator none = [](const QString&, QString&) { return std::optional<CellValue>(); };
    for (auto _ : state) {
        MatrixStore store;
        const ImportResult r = importData(store, nullptr, nullptr, none, request);
        benchmark::DoNotOptimize(r.id);
    }
    state.counters["peak_MB"] = peakMegabytes();
}

// The row of bench/dataimport_numpy.py.
double cell(int i, int j)
{
    switch (j) {
    case 0: return i * 0.001;
    case 1: return std::sin(i * 0.001);
    default: return i % 97 - 48.5;
    }
}

void BM_ImportMillionNumbers(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.txt");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < 1000; ++i) {
            QByteArray line;
            for (int j = 0; j < 1000; ++j)
                line += QByteArray::number((i * 1000 + j) / 7.0, 'g', 10) + (j < 999 ? "\t" : "\r\n");
            file.write(line);
        }
    }
    importEach(state, path);
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ImportMillionNumbers)->Unit(benchmark::kMillisecond);

// The lines bench/dataimport_numpy.py writes: state.range(0) of them.
void BM_ImportLinesOfThree(benchmark::State& state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block;
        for (int i = 0; i < lines; ++i) {
            block += QByteArray::number(cell(i, 0), 'g', 10) + '\t' +
                     QByteArray::number(cell(i, 1), 'g', 10) + '\t' +
                     QByteArray::number(cell(i, 2), 'g', 10) + '\n';
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    importEach(state, path);
    state.SetItemsProcessed(state.iterations() * 3 * lines);
}
BENCHMARK(BM_ImportLinesOfThree)->Arg(1000000)->Arg(3600000)->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One row of 10^6 numbers parted by semicolons: load(file) with the defaults reads the row as
// one cell, which is no number, and the message proposes the call (the proposal reads the row's
// start only); then the proposed call loads the row. peak_MB: run each in a process of its own.
QString oneLongRow(QTemporaryDir& dir)
{
    const QString path = dir.filePath("row.txt");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray line;
    for (int j = 0; j < 1000000; ++j) {
        line += QByteArray::number(cell(j, 1), 'g', 6);
        line += j + 1 < 1000000 ? ';' : '\n';
    }
    file.write(line);
    return path;
}

void BM_ProposeOneLongRow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = oneLongRow(dir);
    const ImportRequest request{path, QStringLiteral("all"), 0, QStringLiteral("point"),
                                QStringLiteral("tab")};
    const PieceEvaluator none = [](const QString&, QString&) { return std::optional<CellValue>(); };
    const double before = peakMegabytes();
    for (auto _ : state) {
        MatrixStore store;
        const ImportResult r = importData(store, nullptr, nullptr, none, request);
        if (!r.errorText.contains(QStringLiteral("semicolon")))
            state.SkipWithError("no proposal");
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["added_MB"] = peakMegabytes() - before;
}
BENCHMARK(BM_ProposeOneLongRow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportOneLongRow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = oneLongRow(dir);
    const ImportRequest request{path, QStringLiteral("all"), 0, QStringLiteral("point"),
                                QStringLiteral("semicolon")};
    const PieceEvaluator none = [](const QString&, QString&) { return std::optional<CellValue>(); };
    for (auto _ : state) {
        MatrixStore store;
        const ImportResult r = importData(store, nullptr, nullptr, none, request);
        if (!r.errorText.isEmpty())
            state.SkipWithError(r.errorText.toStdString().c_str());
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ImportOneLongRow)->Unit(benchmark::kMillisecond)->Iterations(2);

// save(A; file; format) of 1,000,000 rows of the same three numbers.
void BM_SaveMillionLinesOfThree(benchmark::State& state, const char* format)
{
    constexpr int rows = 1000000;
    MatrixStore store;
    const int id = store.createNewTempMatrix(rows - 1, 2);
    for (int j = 0; j < 3; ++j) {
        std::vector<double>& values = store.mutableField(id).columns[size_t(j)].values;
        for (int i = 0; i < rows; ++i)
            values[size_t(i)] = cell(i, j);
    }
    QTemporaryDir dir;
    const ExportRequest request{double(id), true, 0.0, dir.filePath("saved.txt"),
                                QString::fromLatin1(format), QStringLiteral("point"),
                                QStringLiteral("tab")};
    for (auto _ : state) {
        const QString error = exportData(store, nullptr, request);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.SetItemsProcessed(state.iterations() * 3 * rows);
}
BENCHMARK_CAPTURE(BM_SaveMillionLinesOfThree, exact, "exact")->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_SaveMillionLinesOfThree, pattern, "0.000000000000000000E+00")
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_SaveMillionLinesOfThree, default, "default")->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// save(M; file) of M := matrix(rand; 1000000; 3): numbers of 15 to 17 digits, in the configured
// format; bench/dataimport_numpy.py sets it beside numpy.savetxt of numpy.random.rand(1000000, 3).
void BM_SaveRandomMillionLinesOfThree(benchmark::State& state, const char* format)
{
    constexpr int rows = 1000000;
    MatrixStore store;
    const int id = store.createNewTempMatrix(rows - 1, 2);
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int j = 0; j < 3; ++j)
        for (double& v : store.mutableField(id).columns[size_t(j)].values)
            v = uniform(random);
    QTemporaryDir dir;
    const ExportRequest request{double(id), true, 0.0, dir.filePath("saved.txt"),
                                QString::fromLatin1(format), QStringLiteral("point"),
                                QStringLiteral("tab")};
    for (auto _ : state) {
        const QString error = exportData(store, nullptr, request);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.SetItemsProcessed(state.iterations() * 3 * rows);
}
BENCHMARK_CAPTURE(BM_SaveRandomMillionLinesOfThree, default, "default")
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_SaveRandomMillionLinesOfThree, exact, "exact")->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
