#include "resources/texttable.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

// Loading the whole table as the program does at start: read every file of the compiled
// resource folder and parse it, both languages.
static void BM_LoadWholeTable(benchmark::State& state)
{
    const QDir dir(QStringLiteral(":/texts"));
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const auto parsed = texttable::parse(QString::fromUtf8(file.readAll()), name);
            entries += parsed.entries.size();
            benchmark::DoNotOptimize(parsed.entries.data());
        }
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_LoadWholeTable)->Unit(benchmark::kMillisecond);
