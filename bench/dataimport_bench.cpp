// Importing a text file of 10^6 numbers (1000 lines of 1000 tab-separated values), and one of
// 10^6 lines of 3 tab-separated values (the README sets it beside numpy.loadtxt on the same file:
// python3 bench/dataimport_numpy.py).

#include "matrixstore/dataexchange.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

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

// The same lines as bench/dataimport_numpy.py writes.
void BM_ImportMillionLinesOfThree(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block;
        for (int i = 0; i < 1000000; ++i) {
            block += QByteArray::number(i * 0.001, 'g', 10) + '\t' +
                     QByteArray::number(std::sin(i * 0.001), 'g', 10) + '\t' +
                     QByteArray::number(i % 97 - 48.5, 'g', 10) + '\n';
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    importEach(state, path);
    state.SetItemsProcessed(state.iterations() * 3000000);
}
BENCHMARK(BM_ImportMillionLinesOfThree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
