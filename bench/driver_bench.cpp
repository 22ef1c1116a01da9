#include "bench/windowbench.h"
#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "tests/driver/evaldriver.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <memory>

// Lines of about 10 KB through the test driver zv-eval, which types them key by key and presses
// Enter, beside Enter on the same line standing in the main window's worksheet: the nets that
// feed long lines through the driver need it to answer as fast as the window.
namespace {

// A sum of 1s, a long name, sin nested deep.
QString longLine(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("1") + QStringLiteral("+1").repeated(5000);
    case 1: return QString(10000, u'a') + QStringLiteral(":=1");
    default: return QStringLiteral("sin(").repeated(1250) + u'1' + QStringLiteral(")").repeated(1250);
    }
}

const char* const kNames[] = {"sum", "name", "nested"};

void setUp()
{
    windowbench::ensureApplication("driver_bench");
    programfolder::setPathForTests(windowbench::programFolder());
}

void BM_DriverLine(benchmark::State& st)
{
    setUp();
    static auto* driver = new EvalDriver({"en", "rad", "point", ""});
    const QString line = longLine(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(driver->evaluateLine(line));
    st.SetLabel(kNames[st.range(0)]);
}

void BM_WindowEnter(benchmark::State& st)
{
    setUp();
    static frmZorv* window = [] {
        frmZorv::setProgramEnd([] {});
        modal::setHook([](const modal::Question& q) { return std::optional<int>(q.defaultButton); });
        auto* w = new frmZorv; // kept to the end of the program: the application goes first
        w->load();
        return w;
    }();
    WorksheetEditor* editor = window->txtF();
    const QString line = longLine(int(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        editor->setPlainText(line);
        editor->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        st.ResumeTiming();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(editor, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(editor, &up);
        QCoreApplication::sendPostedEvents(editor);
    }
    st.SetLabel(kNames[st.range(0)]);
}

BENCHMARK(BM_DriverLine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowEnter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
