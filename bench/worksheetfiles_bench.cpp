#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "worksheet/contentfiles.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>

#include <benchmark/benchmark.h>

// The main window with large content: opening a worksheet file of 1, 10 and 50 MB, and one
// typed character at the end of a long line.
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
        window = std::make_unique<frmZorv>();
        window->load();
        window->show();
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

void BM_OpenWorksheetFile(benchmark::State& st)
{
    Program& p = program();
    const QString path = p.home.filePath(QStringLiteral("big.txt"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(worksheet(int(st.range(0))).toLatin1());
    }
    ComBas::writeSetting(20, path);
    for (auto _ : st) {
        st.PauseTiming();
        p.window->txtF()->setPlainText(QStringLiteral("old"));
        p.window->taskCom(frmZorv::taskRefreshEditorFont);
        QCoreApplication::processEvents();
        st.ResumeTiming();
        // The worksheet's open command: the file, then the editor font over it.
        if (!contentfiles::openContent(*p.window->txtF()))
            st.SkipWithError("not opened");
        p.window->taskCom(frmZorv::taskRefreshEditorFont);
        // Until the window can take the next event with the text shown.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenWorksheetFile)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KeyAtTheEndOfALongLine(benchmark::State& st)
{
    Program& p = program();
    WorksheetEditor& editor = *p.window->txtF();
    editor.setPlainText(QStringLiteral("1+2\n") + QString(int(st.range(0)), u'x') + u'\n');
    QTextCursor cursor(editor.document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QCoreApplication::processEvents();
    for (auto _ : st) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QApplication::sendEvent(&editor, &release);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeyAtTheEndOfALongLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
