/*
 * Times two editing actions on a highlighted QTextEdit under Qt's offscreen platform. Both
 * benchmarks first make sure a QApplication exists, since widgets need one, then build a parser
 * state and keyword tables that the highlighter reads through pointers. The paste starts from an
 * empty editor in each pass, while the typing keeps one filled editor for the whole run.
 */
#include "worksheet/highlighter.h"
#include "worksheet/keywords.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextEdit>

#include <benchmark/benchmark.h>

// Colouring the worksheet: a paste of 5,000 lines into an editor with the highlighter attached,
// and one typed character at the end of that long worksheet.
namespace {

constexpr int kLines = 5000;

void ensureApplication()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "highlighter_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        // Qt reads the platform name while the application is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
}

struct Names {
    Names()
    {
        modParser::initParser(state, 8);
        buildKeywordTables(state, keywords);
        state.userVars.Add("radius", "2", 0, "");
    }
    EvalState state;
    KeywordTables keywords;
};

QString worksheet()
{
    QString text;
    // One arg() call fills both places: i = 7 gives "area7 := ..." and "' circle 7".
    for (int i = 0; i < kLines; ++i)
        text += QStringLiteral("area%1 := pi*radius^2 + sin(1e-3*x) ' circle %1\n").arg(i);
    return text;
}

void BM_PasteColours5000Lines(benchmark::State& st)
{
    ensureApplication();
    static Names names;
    const QString text = worksheet();
    for (auto _ : st) {
        // Building and destroying the editor and highlighter is part of the measured time.
        QTextEdit editor;
        WorksheetHighlighter highlighter(editor.document(), {&names.state, &names.keywords});
        editor.textCursor().insertText(text);
        benchmark::DoNotOptimize(editor.document()->lastBlock().layout());
    }
}
BENCHMARK(BM_PasteColours5000Lines)->Unit(benchmark::kMillisecond);

void BM_TypeInLongWorksheet(benchmark::State& st)
{
    ensureApplication();
    static Names names;
    QTextEdit editor;
    WorksheetHighlighter highlighter(editor.document(), {&names.state, &names.keywords});
    editor.textCursor().insertText(worksheet());
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    for (auto _ : st)
        cursor.insertText(QStringLiteral("s"));
}
BENCHMARK(BM_TypeInLongWorksheet)->Unit(benchmark::kMicrosecond);

} // namespace
