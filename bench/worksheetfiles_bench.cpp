#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QDir>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <benchmark/benchmark.h>

// The main window with large content: the start-up with an autosave of 1 and 10 MB, opening a
// worksheet file of 1 and 10 MB, a typed character in a large worksheet and at the end of a
// long line, the result of matrix(rand;1000). Each has its measure in the same run: a bare Qt
// plain-text editor given the same text or the same key (the cases named Bare...).
namespace {

struct Program {
    Program()
    {
        static int argc = 1;
        static char name[] = "worksheetfiles_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        QDir(home.path()).mkpath(QStringLiteral("files"));
        QFile settings(home.filePath(QStringLiteral("files/C_DefTxt.fil")));
        settings.open(QIODevice::WriteOnly);
        settings.write(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
        settings.close();
        programfolder::setPathForTests(home.path());
        ComBas::writeSetting(7, QString());
        modal::setHook([](const modal::Question&) { return std::optional<int>(0); });
        frmZorv::setProgramEnd([] {});
    }
    // The window and the application stay to the end of the program, as in enter_bench:
    // destroying them with the program's statics would reach parts of Qt already gone.
    ~Program()
    {
        (void)window.release();
        (void)app.release();
    }

    // The window that the benchmarks after the start-up share.
    frmZorv& mainWindow()
    {
        if (!window) {
            window = std::make_unique<frmZorv>();
            window->load();
            window->show();
        }
        return *window;
    }

    std::unique_ptr<QApplication> app;
    QTemporaryDir home;
    std::unique_ptr<frmZorv> window;
};

Program& program()
{
    static Program instance;
    return instance;
}

// A worksheet of formulas, results and comments, about megabytes MB.
QString worksheet(int megabytes)
{
    const QString lines = QStringLiteral("area := pi*radius^2 + sin(1e-3*x) ' a circle\r\n"
                                         " 12.56637061\r\n");
    QString text;
    text.reserve(megabytes << 20);
    while (text.size() < (megabytes << 20))
        text += lines;
    return text;
}

// A worksheet of one line 1+1+...+1 of about megabytes MB.
QString oneLine(int megabytes)
{
    return QStringLiteral("1+").repeated((megabytes << 20) / 2) + u'1';
}

// The worksheet of an autosave: lines of formulas, or one long line.
QString autosaveText(int megabytes, bool longLine)
{
    return longLine ? oneLine(megabytes) : worksheet(megabytes);
}

void sendKey(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&target, &release);
}

// The start-up of the program with the worksheet kept from last time, an autosave of about
// megabytes MB, until the window takes the next event with the top of the text shown (counter:
// the time the layout of the rest then takes).
void BM_StartWithALargeAutosave(benchmark::State& st)
{
    Program& p = program();
    ComBas::writeSetting(6, QStringLiteral("X"));
    QFile autosave(p.home.filePath(QStringLiteral("ZORV_TXT.TMP")));
    autosave.open(QIODevice::WriteOnly);
    const bool longLine = st.range(1) != 0;
    autosave.write(autosaveText(int(st.range(0)), longLine).toLatin1());
    autosave.close();
    for (auto _ : st) {
        auto window = std::make_unique<frmZorv>();
        window->load();
        window->show();
        QCoreApplication::processEvents();
        st.PauseTiming();
        if (!window->txtF()->toPlainText().startsWith(longLine ? QStringLiteral("1+1")
                                                               : QStringLiteral("area")))
            st.SkipWithError("not restored");
        QElapsedTimer rest;
        rest.start();
        window->txtF()->document()->documentLayout()->documentSize();
        st.counters["rest_of_layout_ms"] = double(rest.elapsed());
        window.reset();
        st.ResumeTiming();
    }
    autosave.remove();
    ComBas::writeSetting(6, QString());
}
// Second argument 1: the worksheet is a single line.
BENCHMARK(BM_StartWithALargeAutosave)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Opens a worksheet file of about megabytes MB with the editor's Ctrl+O.
void openWorksheet(Program& p, int megabytes)
{
    const QString path = p.home.filePath(QStringLiteral("big%1.txt").arg(megabytes));
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(worksheet(megabytes).toLatin1());
    }
    ComBas::writeSetting(20, path);
    sendKey(*p.mainWindow().txtF(), Qt::Key_O, Qt::ControlModifier);
}

// The open command with the editor font over the file, until the window takes the next event
// with the top of the text shown. The layout of the rest goes on in the background meanwhile
// (counter: the time until it is done).
void BM_OpenWorksheetFile(benchmark::State& st)
{
    Program& p = program();
    WorksheetEditor& editor = *p.mainWindow().txtF();
    for (auto _ : st) {
        st.PauseTiming();
        editor.setPlainText(QStringLiteral("old"));
        QCoreApplication::processEvents();
        st.ResumeTiming();
        openWorksheet(p, int(st.range(0)));
        QCoreApplication::processEvents();
        st.PauseTiming();
        if (!editor.toPlainText().startsWith(QStringLiteral("area")))
            st.SkipWithError("not opened");
        QElapsedTimer rest;
        rest.start();
        editor.document()->documentLayout()->documentSize();
        st.counters["rest_of_layout_ms"] = double(rest.elapsed());
        st.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWorksheetFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// One typed character at the start of an opened worksheet of 1 or 10 MB.
void BM_KeyInALargeWorksheet(benchmark::State& st)
{
    Program& p = program();
    WorksheetEditor& editor = *p.mainWindow().txtF();
    openWorksheet(p, int(st.range(0)));
    editor.document()->documentLayout()->documentSize();
    editor.moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    for (auto _ : st) {
        sendKey(editor, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeyInALargeWorksheet)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A key typed at the end of a line of st.range(0) characters, in the worksheet or a bare editor.
void typeAtTheEndOfALongLine(QPlainTextEdit& editor, benchmark::State& st)
{
    editor.setPlainText(QStringLiteral("1+2\n") + QString(int(st.range(0)), u'x') + u'\n');
    QTextCursor cursor(editor.document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QCoreApplication::processEvents();
    for (auto _ : st) {
        sendKey(editor, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QCoreApplication::processEvents();
    }
}

void BM_KeyAtTheEndOfALongLine(benchmark::State& st)
{
    Program& p = program();
    typeAtTheEndOfALongLine(*p.mainWindow().txtF(), st);
}
BENCHMARK(BM_KeyAtTheEndOfALongLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The measures: a bare plain-text editor, shown, that takes the text of about megabytes MB
// until it takes the next event with the top of the text shown. A single line of as much takes
// it minutes: the worksheet's own layout of long lines has no bare measure.
void BM_BareEditorTakesALargeText(benchmark::State& st)
{
    program();
    const QString text = autosaveText(int(st.range(0)), st.range(1) != 0);
    for (auto _ : st) {
        QPlainTextEdit editor;
        editor.resize(800, 600);
        editor.show();
        editor.setPlainText(text);
        QCoreApplication::processEvents();
        st.PauseTiming();
        editor.hide();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_BareEditorTakesALargeText)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A typed character at the start of a bare editor's text of 10 MB, and at the end of a long line.
void BM_BareEditorKeyInALargeText(benchmark::State& st)
{
    program();
    QPlainTextEdit editor;
    editor.resize(800, 600);
    editor.show();
    editor.setPlainText(worksheet(int(st.range(0))));
    editor.moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    for (auto _ : st) {
        sendKey(editor, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareEditorKeyInALargeText)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_BareEditorKeyAtTheEndOfALongLine(benchmark::State& st)
{
    program();
    QPlainTextEdit editor;
    editor.resize(800, 600);
    editor.show();
    typeAtTheEndOfALongLine(editor, st);
}
BENCHMARK(BM_BareEditorKeyAtTheEndOfALongLine)->Arg(10000)->Unit(benchmark::kMillisecond);

// The result text of the last matrix case, for its measure.
QString& matrixResultText()
{
    static QString text;
    return text;
}

// "C := matrix(rand;n)" and Enter on an empty worksheet, until the window takes the next event
// with the result shown.
void BM_MatrixResult(benchmark::State& st)
{
    Program& p = program();
    WorksheetEditor& editor = *p.mainWindow().txtF();
    const QString formula = QStringLiteral("C := matrix(rand;%1)").arg(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        editor.setPlainText(formula);
        editor.moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        st.ResumeTiming();
        sendKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::processEvents();
        st.PauseTiming();
        if (editor.document()->blockCount() < st.range(0))
            st.SkipWithError("no result");
        matrixResultText() = editor.toPlainText().mid(formula.size() + 1);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_MatrixResult)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The measure: a bare editor, shown, given the same result text after a line.
void BM_BareEditorTakesAMatrixText(benchmark::State& st)
{
    program();
    const QString& text = matrixResultText();
    if (text.isEmpty()) {
        st.SkipWithError("run BM_MatrixResult first");
        return;
    }
    for (auto _ : st) {
        QPlainTextEdit editor;
        editor.resize(800, 600);
        editor.setPlainText(QStringLiteral("C := matrix(rand;1000)"));
        editor.moveCursor(QTextCursor::End);
        editor.show();
        QCoreApplication::processEvents();
        editor.insertPlainText(QStringLiteral("\n") + text);
        QCoreApplication::processEvents();
        st.PauseTiming();
        editor.hide();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_BareEditorTakesAMatrixText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
