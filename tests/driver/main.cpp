// zv-eval: reads worksheet lines from standard input and writes one line for each: the
// result line the worksheet would insert, "! " and the plain text of the message shown
// instead, or "-".
//
//   zv-eval [--lang de|en] [--angle rad|deg] [--decimal point|comma] [--format PATTERN]
//           [--home DIR] [--locale NAME]

#include "tests/driver/evaldriver.h"

#include "denselinalg/lapackroutines.h"
#include "platform/core/runtime.h"
#include "services/settingsfile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// A fresh program folder holding the installed default settings.
bool makeDefaultHome(const QString& path)
{
    if (!QDir(path).mkpath(QStringLiteral("files")))
        return false;
    QFile settings(path + QStringLiteral("/files/C_DefTxt.fil"));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    // write() gives -1 on failure. The file is closed when settings goes out of scope, so the
    // content is on its way to disk before the driver reads it.
    return settings.write(ComBas::encodeSettings(ComBas::defaultSettingsRecord())) >= 0;
}

}  // namespace

// Works in a fixed order: options are parsed and checked, then the program folder and locale are
// set, and only then is the driver built, because its constructor reads the settings. The exit
// status is 2 for a refused option value or a failed temporary folder, and 0 at the end of input,
// even when single lines were answered with an error message.
int main(int argc, char* argv[])
{
    lapackroutines::startWithFittingThreads(argv);
    // Has to precede QApplication, which loads the platform plugin in its constructor. With
    // "offscreen" no display is needed; a platform the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Evaluates worksheet lines from standard input."));
    cli.addHelpOption();
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("Texts: de or en."),
                                  QStringLiteral("de|en"));
    const QCommandLineOption angle(QStringLiteral("angle"), QStringLiteral("Angle mode."),
                                   QStringLiteral("rad|deg"));
    const QCommandLineOption decimal(QStringLiteral("decimal"),
                                     QStringLiteral("Display decimal separator."),
                                     QStringLiteral("point|comma"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Display format of results."),
                                    QStringLiteral("PATTERN"));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Program folder (settings, user constants)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption locale(QStringLiteral("locale"),
                                    QStringLiteral("System locale (dates, times, separators)."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Threads of the BLAS, whatever the load."),
                                     QStringLiteral("N"));
    cli.addOptions({lang, angle, decimal, format, home, locale, threads});
    // Prints the help or a complaint about an unknown option and ends the program itself in those
    // cases, so the code below sees only options that were declared above.
    cli.process(app);
    if (cli.isSet(threads)) {
        bool number = false;
        // Text such as "8x" or a number too large for int leaves number false, so it is refused
        // like 0 or 65.
        const int count = cli.value(threads).toInt(&number);
        if (!number || count < 1 || count > 64) {
            std::fprintf(stderr, "zv-eval: --threads takes a number from 1 to 64\n");
            return 2;
        }
        lapackroutines::setThreadsForTests(count);
    }

    // An option that was not given has an empty value, which the driver takes as "keep the setting
    // of the program folder".
    const EvalDriver::Options options{cli.value(lang), cli.value(angle), cli.value(decimal),
                                      cli.value(format)};
    if (const QString complaint = checkOptions(options); !complaint.isEmpty()) {
        std::fprintf(stderr, "zv-eval: %s\n", qPrintable(complaint));
        return 2;
    }

    // Declared at this level because its destructor deletes the folder: it must outlive the
    // driver, which is declared later and so destroyed first.
    std::unique_ptr<QTemporaryDir> freshHome;
    if (cli.isSet(home)) {
        qputenv("ZORVAN_HOME", QFile::encodeName(cli.value(home)));
    } else {
        freshHome = std::make_unique<QTemporaryDir>();
        if (!freshHome->isValid() || !makeDefaultHome(freshHome->path())) {
            std::fprintf(stderr, "zv-eval: cannot make a temporary program folder\n");
            return 2;
        }
        qputenv("ZORVAN_HOME", QFile::encodeName(freshHome->path()));
    }

    if (cli.isSet(locale))
        rt::setLocale(QLocale(cli.value(locale)));
    // One driver serves all lines, so a variable assigned in one line can be used in the lines
    // after it.
    EvalDriver driver(options);
    QTextStream in(stdin);
    QTextStream out(stdout);
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    QString line;
    // Blank lines are evaluated as well, so the answers keep step with the input lines.
    while (in.readLineInto(&line)) {
        out << driver.evaluateLine(line) << '\n';
        // Flushed after each line so that a caller on a pipe gets the answer before it sends the
        // next line.
        out.flush();
    }
    return 0;
}
