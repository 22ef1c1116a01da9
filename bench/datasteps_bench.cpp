// The big data steps as a user takes them: a line typed into the main window's worksheet and
// Enter. edit(A; 1) of 1,000,000 rows of 3 numbers into the spreadsheet's file, and
// matrix(rand; 1000) written into the sheet. Each benchmark reports the peak memory of its
// process before the step (peak_before_MB) and after it (peak_MB): run one a process, as
// python3 bench/dataimport_numpy.py does, which sets them beside numpy.

#include "mainwindow/datahost.h"
#include "bench/windowbench.h"
#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/ui/spreadsheetview.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void ensureApplication()
{
    windowbench::ensureApplication("datasteps_bench");
}

using windowbench::programFolder;

// A spreadsheet that is always there and opens nothing.
class NoSpreadsheet : public SpreadsheetOpener {
public:
    bool available() override { return true; }
    bool open(const QString& path) override
    {
        size = QFileInfo(path).size();
        return true;
    }
    qint64 size = 0;
};

frmZorv& window()
{
    static frmZorv* w = nullptr; // kept to the end of the program: the application goes first
    if (!w) {
        programfolder::setPathForTests(programFolder());
        frmZorv::setProgramEnd([] {});
        modal::setHook([](const modal::Question& q) { return std::optional<int>(q.defaultButton); });
        w = new frmZorv();
        w->load();
    }
    return *w;
}

// The line typed at the end of the sheet, and Enter.
void enterLine(frmZorv& w, const QString& line)
{
    WorksheetEditor* editor = w.txtF();
    editor->setPlainText(line);
    QTextCursor at(editor->document()->lastBlock());
    at.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(at);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &up);
    QCoreApplication::sendPostedEvents(editor);
}

// The lines of bench/dataimport_numpy.py.
QString linesFile(QTemporaryDir& dir, int lines)
{
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 0; i < lines; ++i) {
        block += QByteArray::number(i * 0.001, 'g', 10) + '\t' +
                 QByteArray::number(std::sin(i * 0.001), 'g', 10) + '\t' +
                 QByteArray::number(i % 97 - 48.5, 'g', 10) + '\n';
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

// edit(A; 1) of 1,000,000 rows of 3: the spreadsheet's file written from the matrix.
void BM_EditMillionLinesInSpreadsheet(benchmark::State& state)
{
    ensureApplication();
    frmZorv& w = window();
    NoSpreadsheet sheet;
    static_cast<MainDataHost*>(w.evalState().dataHost)->setOpener(&sheet);
    QTemporaryDir dir;
    enterLine(w, QStringLiteral("A := load(%1); 1").arg(linesFile(dir, 1000000)));
    state.counters["peak_before_MB"] = peakMegabytes();
    for (auto _ : state)
        enterLine(w, QStringLiteral("edit(A; 1)"));
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["csv_MB"] = double(sheet.size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EditMillionLinesInSpreadsheet)->Unit(benchmark::kMillisecond)->Iterations(1);

// matrix(rand; 1000) and Enter: the result's text written into the sheet.
void BM_RandomMatrixIntoTheSheet(benchmark::State& state)
{
    ensureApplication();
    frmZorv& w = window();
    state.counters["peak_before_MB"] = peakMegabytes();
    for (auto _ : state)
        enterLine(w, QStringLiteral("M := matrix(rand; 1000)"));
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["sheet_MB"] = double(w.txtF()->document()->characterCount()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RandomMatrixIntoTheSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
