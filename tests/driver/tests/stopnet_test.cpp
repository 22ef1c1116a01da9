// Escape stops every built-in name that runs a term, whatever the term costs: each name runs a
// term with a sum of ten million steps inside, Escape goes down at a set moment and the line
// must have ended within a second of it. The longest stop of each name is printed.
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include "functions/functiontable.h"
#include "platform/core/keystate.h"
#include "tests/support/loadlimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A press of Escape at a moment, as the real key state answers it: the first poll after the
// press sees it (and consumes it), and every poll while the key is down sees it too.
class EscapeFrom : public keystate::EscapePoller {
public:
    EscapeFrom(qint64 ms, qint64 downMs) : at_(ms), downMs_(downMs) { since_.start(); }
    bool escapePressed() override
    {
        const qint64 now = since_.elapsed();
        if (now < at_ || (seen_ && now >= at_ + downMs_))
            return false;
        seen_ = true;
        return true;
    }
    qint64 elapsed() const { return since_.elapsed(); }

private:
    QElapsedTimer since_;
    qint64 at_;
    qint64 downMs_;
    bool seen_ = false;
};

struct Row {
    const char* name;
    const char* line;
};

// sum(sin(k*v)/k;k;1;1e7) inside: a tenth of a second or more at every point a term is evaluated.
// (SUM1 and PROD1 put their variable outside the inner sum, which they do not write into.)
const Row kRows[] = {
    {"sum", "sum(sum(sin(k*j)/k;k;1;1e7);j;1;100)"},
    {"prod", "prod(1+0*sum(sin(k*j)/k;k;1;1e7);j;1;100)"},
    {"SUM1", "SUM1(j*sum(sin(k)/k;k;1;1e7);j;1;40)"},
    {"PROD1", "PROD1(j+0*sum(sin(k)/k;k;1;1e7);j;1;40)"},
    {"int", "int(sum(sin(k*x)/k;k;1;1e7);x;0;1)"},
    {"diff 1", "diff(sum(sin(k*x)/k;k;1;1e7);x;1)"},
    {"diff 2", "diff(sum(sin(k*x)/k;k;1;1e7);x;1;2)"},
    {"diff 3", "diff(sum(sin(k*x)/k;k;1;1e7);x;1;3)"},
    {"fixP", "fixP(cos(x)+0*sum(sin(k*x)/k;k;1;1e7);x;1)"},
    {"fixP int", "fixP(int(sin(x);x;0;1000;12);q;0)"},
    // Two quick iterations, then the picture samples the costly half of the term.
    {"fixP picture", "fixP(0*int(sin(x);x;0;1000*(q>0.5);12);q;1)"},
    {"create", "create(20;20;sum(sin(k*m*n)/k;k;1;1e7))"},
    {"plot", "plot(sum(sin(k*x)/k;k;1;1e7);x;0;1)"},
    {"plotlogx", "plotlogx(sum(sin(k*x)/k;k;1;1e7);x;1;2)"},
    {"plotlogy", "plotlogy(sum(sin(k*x)/k;k;1;1e7);x;1;2)"},
    {"plotlogxy", "plotlogxy(sum(sin(k*x)/k;k;1;1e7);x;1;2)"},
    {"plotpolar", "plotpolar(sum(sin(k*t)/k;k;1;1e7);t;t;0;6)"},
    {"plotxy", "plotxy(cos(t)+0*sum(sin(k*t)/k;k;1;1e7);sin(t);t;0;6)"},
    {"hist", "hist(sum(sin(k*t)/k;k;1;1e7);t;0;6)"},
    {"plotPC", "plotPC(sum(sin(k*x*y)/k;k;1;1e7);x;y)"},
    {"animate", "animate(plot(t+0*sum(sin(k*x)/k;k;1;1e7);x;0;1);t;0;6;1;0;1)"},
};

struct Press {
    int ms;
    int downMs;  // how long the key is down
    int firstRow = 0, endRow = int(std::size(kRows)); // the rows a suite entry runs
};

class StopNet : public DriverHome, public ::testing::WithParamInterface<Press> {};

TEST_P(StopNet, EscapeStopsEveryNameThatRunsATermWithinASecond)
{
    const qint64 pressMs = GetParam().ms;
    EvalDriver driver({"en", {}, {}, {}});
    for (int r = GetParam().firstRow; r < GetParam().endRow; ++r) {
        const Row& row = kRows[r];
        EscapeFrom escape(pressMs, GetParam().downMs);
        keystate::setEscapePoller(&escape);
        const QString outcome = driver.evaluateLine(QString::fromLatin1(row.line));
        const qint64 ended = escape.elapsed();
        keystate::setEscapePoller(nullptr);
        std::printf("stop %-12s Escape at %5lld ms: ended %5lld ms later\n", row.name,
                    static_cast<long long>(pressMs), static_cast<long long>(ended - pressMs));
        std::fflush(stdout);
        EXPECT_GE(ended, pressMs) << row.name << " ended before Escape: " << outcome.toStdString();
        EXPECT_LE(ended - pressMs, limitAtThisLoad(1000))
            << row.name << ": " << outcome.toStdString();
        EXPECT_TRUE(outcome.contains("Evaluation canceled")) << row.name << ": "
                                                             << outcome.toStdString();
    }
}

// A press at 0.2, 1 and 3 s, the key down for a tenth of a second; the rows at 3 s run in two
// entries of the suite. A tap (down 0 ms) is seen by one poll only, wherever that poll is: the
// evaluation ends all the same.
constexpr int kHalf = int(std::size(kRows)) / 2;
INSTANTIATE_TEST_SUITE_P(At, StopNet,
                         ::testing::Values(Press{200, 100}, Press{1000, 100},
                                           Press{3000, 100, 0, kHalf},
                                           Press{3000, 100, kHalf}, Press{1000, 0}),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             return std::to_string(info.param.ms) + "ms"
                                    + (info.param.downMs == 0 ? "Tap" : "")
                                    + (info.param.firstRow > 0 ? "Rest"
                                       : info.param.endRow < int(std::size(kRows)) ? "First"
                                                                                   : "");
                         });

// Ends the test program with the line's text when one line runs for minutes without answering
// Escape, so that a net that finds such a loop names it instead of hanging.
class HangGuard {
public:
    HangGuard()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  const std::string watched = line_;
                  const unsigned seen = count_;
                  if (changed_.wait_for(lock, std::chrono::minutes(2),
                                        [&] { return done_ || count_ != seen; }))
                      continue;
                  std::fprintf(stderr, "no answer to Escape in 2 minutes: %s\n", watched.c_str());
                  std::abort();
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void watch(const std::string& line)
    {
        {
            const std::lock_guard lock(mutex_);
            line_ = line;
            ++count_;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string line_;
    unsigned count_ = 0;
    bool done_ = false;
    std::thread thread_;
};

class ExtremeNet : public DriverHome {
protected:
    void SetUp() override
    {
        DriverHome::SetUp();
        ASSERT_TRUE(folder.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path()); // what a name writes stays in the test's folder
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder);
        DriverHome::TearDown();
    }
    QTemporaryDir folder;
    QString previousFolder;
};

// The line with Escape held down from 300 ms on, and again from 100 ms and from 1 s on when
// it still ran then: it ends within a second of every press. Its longest run.
qint64 atEveryPress(EvalDriver& driver, HangGuard& guard, const QString& line)
{
    // The key stays down: the net looks for stretches without any poll, not for a press that
    // a poll takes without stopping.
    constexpr qint64 kHeld = 1'000'000;
    qint64 longest = 0;
    for (const qint64 pressMs : {300, 100, 1000}) {
        if (pressMs != 300 && longest < pressMs)
            continue; // ended before such a press
        // A stop late once may be a busy machine's doing; late twice, the line does not poll.
        QString outcome;
        qint64 ended = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            guard.watch(line.left(200).toStdString());
            EscapeFrom escape(pressMs, kHeld);
            keystate::setEscapePoller(&escape);
            outcome = driver.evaluateLine(line);
            ended = escape.elapsed();
            keystate::setEscapePoller(nullptr);
            if (ended - pressMs <= 1000)
                break;
        }
        longest = std::max(longest, ended);
        EXPECT_LE(ended - pressMs, limitAtThisLoad(1000))
            << line.left(200).toStdString() << " Escape at " << pressMs
            << " ms: " << outcome.left(300).toStdString();
    }
    return longest;
}

// Every built-in name with extreme arguments (1e+-12, 1e+-250, huge counts and orders) in every
// place, a name that runs a term with one: each call ends, or answers Escape pressed 300 ms into
// it within a second, and pressed 100 ms and 1 s into it when it runs that long. The longest
// call of each name is printed.
TEST_F(ExtremeNet, EveryNameWithExtremeArgumentsAnswersEscapeWithinASecond)
{
    const char* const kExtremes[] = {"1e12", "-1e12", "1e-12", "1e250", "-1e250", "1e-250",
                                     "1e6", "2147483647"};
    HangGuard guard;
    std::map<std::string, qint64> longest;
    // A name that runs a term gets one in its first places, with its variable.
    const std::map<std::string, QStringList> terms = {
        {"animate", {"plot(sin(x*t);x;0;1)", "t"}}, {"plotpolar", {"sin(x)", "cos(x)", "x"}},
        {"plotxy", {"sin(x)", "cos(x)", "x"}},      {"plotPC", {"x*y", "x", "y"}}};
    for (const BuiltinFunction& f : builtinFunctionTable()) {
        const int count = f.valueCount < 0 ? 3 : f.valueCount;
        QStringList fixed;
        if (const auto t = terms.find(f.name); t != terms.end())
            fixed = t->second;
        else if (QByteArray(f.picture ? f.picture : "").startsWith("T1;T2;N3"))
            fixed = {QStringLiteral("sin(x)"), QStringLiteral("x")};
        std::vector<QString> lines;
        // The extreme in every free place at once, in each alone beside ones, and after a 2.
        const auto call = [&](const QString& x, int at) {
            QStringList arguments;
            for (int k = 0; k < count; ++k)
                arguments << (k < fixed.size() ? fixed[k]
                              : at < 0 || k == at ? x
                                                  : QStringLiteral("1"));
            lines.push_back(QString::fromLatin1(f.name) + '(' + arguments.join(';') + ')');
        };
        for (const char* v : kExtremes) {
            const QString x = QString::fromLatin1(v);
            call(x, -1);
            for (int k = int(fixed.size()); k < count; ++k)
                call(x, k);
            if (count - int(fixed.size()) > 1) { // 2 first, the extreme after it
                call(x, -1);
                lines.back().replace(lines.back().indexOf('(') + 1
                                         + (fixed.isEmpty() ? 0 : fixed.join(';').size() + 1),
                                     x.size(), QStringLiteral("2"));
            }
        }
        // A sheet of its own for each name: the results of the names before do not weigh.
        EvalDriver driver({"en", "rad", "point", "0"});
        for (const QString& line : lines)
            longest[f.name] = std::max(longest[f.name], atEveryPress(driver, guard, line));
    }
    for (const auto& [name, ms] : longest)
        if (ms >= 50)
            std::printf("longest %-14s %5lld ms\n", name.c_str(), static_cast<long long>(ms));
}

// Every built-in name with a text of 20,000 characters in its first place, in quotes and as a
// word: each line is read in time proportional to its length, and ends within a second of
// Escape pressed 100 ms, 300 ms or 1 s into it. (600,000 characters: the net below.)
TEST_F(ExtremeNet, EveryNameWithAHugeTextAnswersWithinASecond)
{
    HangGuard guard;
    std::map<std::string, qint64> longest;
    EvalDriver driver({"en", "rad", "point", "0"});
    for (const BuiltinFunction& f : builtinFunctionTable()) {
        const QString name = QString::fromLatin1(f.name);
        for (const int size : {20'000}) {
            const QString word(size, u'x');
            const QStringList lines = {name + "(\"" + word + "\")", name + '(' + word + ";1;1)"};
            for (const QString& line : lines)
                longest[f.name] = std::max(longest[f.name], atEveryPress(driver, guard, line));
        }
    }
    for (const auto& [name, ms] : longest)
        if (ms >= 100)
            std::printf("longest %-14s %5lld ms\n", name.c_str(), static_cast<long long>(ms));
}

// Lines of 30,000 superscript runs, pasted: refused at their first run that the dead key typed,
// and read whole where each run is an exponent; either way within a second of Escape pressed
// 100 ms, 300 ms or 1 s into it.
TEST_F(ExtremeNet, ALineOfManySuperscriptRunsAnswersWithinASecond)
{
    HangGuard guard;
    EvalDriver driver({"en", "rad", "point", "0"});
    for (const QString& line : {QStringLiteral("2\u00B2").repeated(30'000),
                                QStringLiteral("2\u00B2+").repeated(30'000) + u'1'}) {
        const qint64 ms = atEveryPress(driver, guard, line);
        std::printf("superscript runs %6lld characters: %5lld ms\n",
                    static_cast<long long>(line.size()), static_cast<long long>(ms));
    }
}

// The names of the table from first up to end (a part of the net that runs as an entry of its
// own), each with a text of 600,000 characters in its first place, in quotes and as a word: each
// line is read in time proportional to its length and ends within a second of Escape pressed
// 100 ms, 300 ms or 1 s into it.
void longTextsAnswer(int first, int end)
{
    HangGuard guard;
    std::map<std::string, qint64> longest;
    EvalDriver driver({"en", "rad", "point", "0"});
    const auto& table = builtinFunctionTable();
    const QString word(600'000, u'x');
    // The first long line of a program loads the glyphs of its font: once, not the line's cost.
    driver.evaluateLine(QStringLiteral("len(\"") + word + QStringLiteral("\")"));
    for (int k = first; k < std::min<int>(end, int(std::size(table))); ++k) {
        const QString name = QString::fromLatin1(table[size_t(k)].name);
        for (const QString& line : {name + "(\"" + word + "\")", name + '(' + word + ";1;1)"}) {
            longest[table[size_t(k)].name] =
                std::max(longest[table[size_t(k)].name], atEveryPress(driver, guard, line));
        }
    }
    for (const auto& [name, ms] : longest)
        if (ms >= 300)
            std::printf("longest %-14s %5lld ms\n", name.c_str(), static_cast<long long>(ms));
}

class LongTextNet : public ExtremeNet, public ::testing::WithParamInterface<int> {};

// The table in four parts, so that the parts run beside each other.
TEST_P(LongTextNet, EveryNameWithATextOf600000CharactersAnswersWithinASecond)
{
    const int part = (int(std::size(builtinFunctionTable())) + 3) / 4;
    longTextsAnswer(GetParam() * part, (GetParam() + 1) * part);
}

INSTANTIATE_TEST_SUITE_P(Part, LongTextNet, ::testing::Values(0, 1, 2, 3));

// polynom over a million points with a huge start power, and results of a million cells: each
// answers Escape within a second, the result's text too.
TEST_F(ExtremeNet, AMillionPointsOrCellsAnswerEscapeWithinASecond)
{
    HangGuard guard;
    EvalDriver driver({"en", "rad", "point", "0"});
    for (const char* line : {"polynom(matrix(rand;1000);1e250;1;1)",
                             "polynom(matrix(rand;1000);1e250;1+i;1)",
                             "polynom(matrix(rand;1000);1;2;3;1e6)",
                             "ROUND(matrix(rand;1000);1)", "matrix(rand;1000)",
                             "identity(1000)*2"})
        std::printf("longest %-40s %5lld ms\n", line,
                    static_cast<long long>(atEveryPress(driver, guard, QString::fromLatin1(line))));
}

// A clock that moves 1 ms on at every look: the effort of an integration is spent after
// 30000 looks.
class TickingClock : public keystate::Clock {
public:
    qint64 nowMs() const override { return now_ += 1; }

private:
    mutable qint64 now_ = 0;
};

class SpentEffort : public DriverHome {};

// A fine staircase (fixP's values keep six digits) asked for eight: no number of intervals gets
// there, and the line ends once the integration's effort is spent, its shown digits right (the
// staircase lies within 1e-6 of 2t, whose integral is 1), and a comment says how many hold where
// the display shows more. Six digits asked end the same way.
TEST_F(SpentEffort, AnIntegralBeyondItsTermsDigitsEndsWithThoseThatHold)
{
    EvalDriver driver({"en", {}, {}, {}}); // fixP shows six digits
    const QRegularExpression line(QStringLiteral(
        "^ ?(\\S+)(\\s+' About (\\d+) digits of the integral are reliable \\(error estimate (\\S+)\\))?$"));
    for (const char* digits : {"", "; 6"}) {
        TickingClock clock;
        keystate::setClock(&clock);
        const QString shown = driver.evaluateLine(
            QStringLiteral("int(fixP(x/2 + t; x; 0); t; 0; 1%1)").arg(QLatin1String(digits)));
        keystate::setClock(nullptr);
        const QRegularExpressionMatch m = line.match(shown.trimmed());
        ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), 1.0, 2e-6) << shown.toStdString();
        if (!m.captured(2).isEmpty()) {
            EXPECT_GE(m.captured(3).toInt(), 4) << shown.toStdString();
            EXPECT_LE(m.captured(3).toInt(), 7) << shown.toStdString();
            EXPECT_LT(m.captured(4).toDouble(), 1e-5) << shown.toStdString();
        }
    }
}

} // namespace
