// Runs a golden file through the test driver and compares what it prints.
//
// A golden file holds pairs of lines: a worksheet line, then the exact line the driver must
// print for it. Empty lines and lines starting with "#" between pairs are comments, except
// "#options: ..." which gives the driver's command-line options.
//
//   zv-golden PATH/TO/zv-eval FILE.golden

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

// inputs and expected run in parallel: expected[i] is the output for inputs[i]. readGolden returns
// true only when both have the same length, and main indexes expected by that promise.
struct Golden {
    QStringList options;
    QStringList inputs;
    QStringList expected;
};

// Lines alternate between input and expected output, with wantInput telling which is due. On
// false, error holds the reason and golden may be partly filled.
bool readGolden(const QString& path, Golden& golden, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    bool wantInput = true;
    int number = 0;
    QString line;
    while (in.readLineInto(&line)) {
        ++number;
        // Several options lines add up. mid(9) drops "#options:", so "#options: -a b" yields "-a"
        // and "b"; quotes do not group words.
        if (wantInput && line.startsWith(QLatin1String("#options:"))) {
            golden.options += line.mid(9).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            continue;
        }
        // Skipped only where an input is due, so an expected line may itself be empty or start
        // with "#".
        if (wantInput && (line.isEmpty() || line.startsWith(QLatin1Char('#'))))
            continue;
        (wantInput ? golden.inputs : golden.expected) << line;
        wantInput = !wantInput;
    }
    if (!wantInput) {
        error = QStringLiteral("the last line has no expected output");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as the first argument. Exit code 2 means the comparison never
    // ran, 1 that it found differences.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zv-golden ZV-EVAL FILE.golden\n");
        return 2;
    }
    Golden golden;
    QString error;
    if (!readGolden(args[2], golden, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }

    QProcess driver;
    driver.start(args[1], golden.options);
    if (!driver.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(args[1]));
        return 2;
    }
    driver.write((golden.inputs.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Closing the channel signals end of input to the driver once the written data has gone out.
    driver.closeWriteChannel();
    // CTest's timeout ends a driver that hangs.
    driver.waitForFinished(-1);
    QStringList actual = QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Output "a\nb\n" splits into "a", "b" and "". Only that last empty piece goes, so a surplus
    // blank line still counts.
    if (!actual.isEmpty() && actual.last().isEmpty())
        actual.removeLast();

    int failures = 0;
    for (qsizetype i = 0; i < golden.inputs.size(); ++i) {
        const QString got = i < actual.size() ? actual[i] : QStringLiteral("<no output>");
        if (got != golden.expected[i]) {
            ++failures;
            std::fprintf(stderr, "%s\n  expected: [%s]\n  actual:   [%s]\n",
                         qPrintable(golden.inputs[i]), qPrintable(golden.expected[i]),
                         qPrintable(got));
        }
    }
    // The loop above stops at the last input, so surplus output lines show up only here.
    if (actual.size() != golden.inputs.size()) {
        ++failures;
        std::fprintf(stderr, "%lld inputs gave %lld output lines\n",
                     static_cast<long long>(golden.inputs.size()),
                     static_cast<long long>(actual.size()));
    }
    // After a crash the exit code means nothing, hence the separate check of the exit status.
    if (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
        ++failures;
        std::fprintf(stderr, "zv-eval ended with code %d\n", driver.exitCode());
    }
    if (failures > 0)
        std::fputs(driver.readAllStandardError().constData(), stderr);
    return failures == 0 ? 0 : 1;
}
