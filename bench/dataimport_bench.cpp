// Importing a text file of 10^6 numbers (1000 lines of 1000 tab-separated values).

#include "matrixstore/dataexchange.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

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
    ImportRequest request{path, QStringLiteral("all"), 0, QStringLiteral("point"),
                          QStringLiteral("tab")};
    const PieceEvaluator none = [](const QString&, QString&) { return std::optional<CellValue>(); };
    for (auto _ : state) {
        MatrixStore store;
        const ImportResult r = importData(store, nullptr, nullptr, none, request);
        benchmark::DoNotOptimize(r.id);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ImportMillionNumbers)->Unit(benchmark::kMillisecond);

} // namespace
