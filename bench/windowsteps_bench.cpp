#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "worksheet/contentfiles.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>

// The large jobs of the window thread that answer Escape: the longest step (the time between two
// questions whether to go on, before the first and after the last) beside the whole job, and the
// job in one step as it ran before (the cases named OneStep): a result text of megabytes, the
// autosave of a large sheet, the start with a large autosave, the read of a large worksheet file.
namespace {

// Answers no, and keeps the longest time between two questions.
class StepWatch : public keystate::EscapePoller {
public:
    StepWatch()
    {
        since_.start();
        keystate::setEscapePoller(this);
    }
    ~StepWatch() override { keystate::setEscapePoller(nullptr); }
    bool escapePressed() override
    {
        const qint64 now = since_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++polls_;
        return false;
    }
    // Into the counters: the whole job, its longest step and the questions asked.
    void report(benchmark::State& st)
    {
        const qint64 now = since_.elapsed();
        longest_ = std::max(longest_, now - last_);
        st.counters["total_ms"] = double(now);
        st.counters["longest_step_ms"] = double(longest_);
        st.counters["polls"] = polls_;
    }

private:
    QElapsedTimer since_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int polls_ = 0;
};

struct Program {
    Program()
    {
        static int argc = 1;
        static char name[] = "windowsteps_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        QDir(home.path()).mkpath(QStringLiteral("files"));
        QFile settings(home.filePath(QStringLiteral("files/C_DefTxt.fil")));
        settings.open(QIODevice::WriteOnly);
        settings.write(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
        settings.close();
        programfolder::setPathForTests(home.path());
        ComBas::writeSetting(6, QStringLiteral("X")); // the worksheet is kept: autosaves
        ComBas::writeSetting(7, QString());
        modal::setHook([](const modal::Question&) { return std::optional<int>(0); });
        frmZorv::setProgramEnd([] {});
    }
    // Kept to the end of the program, as in worksheetfiles_bench.
    ~Program()
    {
        (void)window.release();
        (void)app.release();
    }
    frmZorv& mainWindow()
    {
        if (!window) {
            window = std::make_unique<frmZorv>();
            window->load();
            window->show();
        }
        return *window;
    }
    QString autosavePath() const { return home.filePath(QStringLiteral("ZORV_TXT.TMP")); }

    std::unique_ptr<QApplication> app;
    QTemporaryDir home;
    std::unique_ptr<frmZorv> window;
};

Program& program()
{
    static Program instance;
    return instance;
}

// A worksheet of formulas, results and comments (with characters beyond ASCII) of about
// megabytes MB.
QString worksheet(int megabytes)
{
    const QString lines = QStringLiteral("fläche := pi*radius^2 + sin(1e-3*x) ' ein Kreis\r\n"
                                         " 12.56637061\r\n");
    QString text;
    text.reserve(qsizetype(megabytes) << 20);
    while (text.size() < (qsizetype(megabytes) << 20))
        text += lines;
    return text;
}

void pressEnter(QWidget& target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&target, &release);
}

QString& matrixText()
{
    static QString text;
    return text;
}

// "C := matrix(rand;n)" and Enter: the evaluation, its text form and the insert of the text.
void BM_MatrixResult(benchmark::State& st)
{
    WorksheetEditor& editor = *program().mainWindow().txtF();
    const QString formula = QStringLiteral("C := matrix(rand;%1)").arg(st.range(0));
    for (auto _ : st) {
        editor.setPlainText(formula);
        editor.moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        StepWatch watch;
        pressEnter(editor);
        watch.report(st);
        matrixText() = crlf::text(*editor.document()).mid(formula.size() + 2);
    }
    st.counters["text_MB"] = double(matrixText().size()) / (1 << 20);
}
BENCHMARK(BM_MatrixResult)->Arg(1500)->Arg(2500)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same text in one insert below the formula, as the result was written before.
void BM_MatrixResultOneStep(benchmark::State& st)
{
    WorksheetEditor& editor = *program().mainWindow().txtF();
    if (matrixText().isEmpty()) {
        st.SkipWithError("run BM_MatrixResult first");
        return;
    }
    for (auto _ : st) {
        editor.setPlainText(QStringLiteral("C := matrix(rand;2500)\n"));
        QCoreApplication::processEvents();
        QTextCursor cursor(editor.document());
        cursor.movePosition(QTextCursor::End);
        QElapsedTimer t;
        t.start();
        cursor.beginEditBlock();
        crlf::insert(cursor, matrixText(), QTextCharFormat());
        cursor.endEditBlock();
        st.counters["total_ms"] = double(t.elapsed());
    }
}
BENCHMARK(BM_MatrixResultOneStep)->Unit(benchmark::kMillisecond)->Iterations(1);

// Answers Escape once the sheet holds more than a number of characters (none: never), from then
// on, and notes when it first did.
class EscapeAtLength : public keystate::EscapePoller {
public:
    EscapeAtLength(const QTextDocument& doc, int characters) : doc_(doc), characters_(characters)
    {
        keystate::setEscapePoller(this);
    }
    ~EscapeAtLength() override { keystate::setEscapePoller(nullptr); }
    bool escapePressed() override
    {
        if (characters_ > 0 && !escaped_.isValid() && doc_.characterCount() > characters_)
            escaped_.start();
        return escaped_.isValid();
    }
    const QElapsedTimer& escaped() const { return escaped_; }

private:
    const QTextDocument& doc_;
    int characters_;
    QElapsedTimer escaped_;
};

// "matrix(rand;1;1e6)" and Enter: a result line of about 13 million characters. As the user sees
// it: with Escape once 6 million are in (1), the time from Escape until a key typed then is in the
// sheet and shown; without (0), from Enter until a key typed during the evaluation is.
void BM_MegabyteResultLine(benchmark::State& st)
{
    WorksheetEditor& editor = *program().mainWindow().txtF();
    const QString formula = QStringLiteral("matrix(rand;1;1e6)");
    for (auto _ : st) {
        editor.setPlainText(formula);
        editor.moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        EscapeAtLength escape(*editor.document(), st.range(0) != 0 ? 6000000 : 0);
        QElapsedTimer enter;
        enter.start();
        pressEnter(editor);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&editor, &key);
        QCoreApplication::processEvents(); // shown
        const qint64 total = escape.escaped().isValid() ? escape.escaped().elapsed() : enter.elapsed();
        st.counters["key_shown_ms"] = double(total);
        st.counters["line_MB"] = double(editor.document()->characterCount()) / (1 << 20);
        if (!editor.textCursor().block().text().contains(u'x'))
            st.SkipWithError("the key did not reach the sheet");
    }
    editor.setPlainText(QString());
    QCoreApplication::processEvents();
}
BENCHMARK(BM_MegabyteResultLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The autosave of a sheet of about megabytes MB when its pause runs out (in steps), and when the
// desktop asks for it (in one step, as every autosave was written before).
void BM_Autosave(benchmark::State& st)
{
    frmZorv& w = program().mainWindow();
    w.txtF()->setPlainText(worksheet(int(st.range(0))));
    const bool inSteps = st.range(1) != 0;
    for (auto _ : st) {
        StepWatch watch;
        if (inSteps) {
            w.autosaveTimer().setInterval(0);
            w.txtF()->moveCursor(QTextCursor::End);
            w.txtF()->insertPlainText(QStringLiteral("1"));
            while (w.autosaveTimer().isActive())
                QCoreApplication::processEvents();
        } else {
            w.autosaveNow();
        }
        watch.report(st);
    }
    st.counters["file_MB"] = double(QFile(program().autosavePath()).size()) / (1 << 20);
    w.txtF()->setPlainText(QString());
}
BENCHMARK(BM_Autosave)
    ->Args({130, 1})
    ->Args({130, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The start with the autosave of about megabytes MB, until the window is shown.
void BM_StartWithALargeAutosave(benchmark::State& st)
{
    Program& p = program();
    {
        QFile autosave(p.autosavePath());
        autosave.open(QIODevice::WriteOnly);
        autosave.write(worksheet(int(st.range(0))).toUtf8());
    }
    for (auto _ : st) {
        StepWatch watch;
        auto window = std::make_unique<frmZorv>();
        window->load();
        window->show();
        QCoreApplication::processEvents();
        watch.report(st);
        st.PauseTiming();
        window.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithALargeAutosave)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The read of a worksheet file of about megabytes MB (plain text: decoded, then split into
// lines) with the questions of Open, and without (one step, as before).
void BM_ReadWorksheetFile(benchmark::State& st)
{
    Program& p = program();
    const QString path = p.home.filePath(QStringLiteral("big.txt"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(worksheet(int(st.range(0))).toUtf8());
    }
    const bool inSteps = st.range(1) != 0;
    for (auto _ : st) {
        StepWatch watch;
        const contentfiles::ContentRead read =
            inSteps ? contentfiles::readContentFile(path, contentfiles::FileForm::ByName,
                                                    [&watch](qint64, qint64) {
                                                        return !watch.escapePressed();
                                                    })
                    : contentfiles::readContentFile(path);
        watch.report(st);
        if (!read.ok)
            st.SkipWithError("not read");
    }
}
BENCHMARK(BM_ReadWorksheetFile)
    ->Args({50, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
