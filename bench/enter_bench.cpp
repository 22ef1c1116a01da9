#include "bench/windowbench.h"
#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

// Enter in the main window's worksheet at its end and in its middle, on worksheets of 200,
// 2,000 and 10,000 lines (half formulas, half their result lines). Each iteration evaluates one
// line and writes its result line; the result line is taken out again outside the timing.
namespace {

void ensureApplication()
{
    windowbench::ensureApplication("enter_bench");
}

using windowbench::programFolder;

frmZorv& window(int lines)
{
    // Kept to the end of the program: the application goes first.
    static auto* windows = new std::map<int, std::unique_ptr<frmZorv>>;
    auto& w = (*windows)[lines];
    if (!w) {
        programfolder::setPathForTests(programFolder());
        frmZorv::setProgramEnd([] {});
        modal::setHook([](const modal::Question& q) { return std::optional<int>(q.defaultButton); });
        w = std::make_unique<frmZorv>();
        w->load();
        QString text;
        for (int i = 0; i < lines / 2; ++i)
            text += QStringLiteral("r%1 := %1*2+sin(0.5)\n %2\n").arg(i).arg(i * 2 + 0.479425538604203);
        w->txtF()->setPlainText(text);
    }
    return *w;
}

void pressEnter(QWidget* editor)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &up);
    QCoreApplication::sendPostedEvents(editor);
}

void BM_Enter(benchmark::State& st)
{
    ensureApplication();
    const int lines = int(st.range(0));
    const bool middle = st.range(1) != 0;
    frmZorv& w = window(lines);
    WorksheetEditor* editor = w.txtF();
    QTextDocument* doc = editor->document();
    const int line = middle ? lines / 2 : lines - 2; // a formula line
    for (auto _ : st) {
        QTextCursor at(doc->findBlockByNumber(line));
        at.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(at);
        pressEnter(editor);
        st.PauseTiming();
        QTextCursor result(doc->findBlockByNumber(line + 1));
        result.select(QTextCursor::BlockUnderCursor);
        result.removeSelectedText();
        QCoreApplication::processEvents();
        st.ResumeTiming();
    }
}

BENCHMARK(BM_Enter)
    ->ArgsProduct({{200, 2000, 10000}, {0, 1}})
    ->ArgNames({"lines", "middle"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.25);

} // namespace
