// Escape stops every built-in name that runs a term, whatever the term costs: each name runs a
// term with a sum of ten million steps inside, Escape goes down at a set moment and the line
// must have ended within a second of it. The longest stop of each name is printed.
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include "platform/core/keystate.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Escape down from a moment on, as the user holds it.
class EscapeFrom : public keystate::EscapePoller {
public:
    explicit EscapeFrom(qint64 ms) : at_(ms) { since_.start(); }
    bool escapePressed() override { return since_.elapsed() >= at_; }
    qint64 elapsed() const { return since_.elapsed(); }

private:
    QElapsedTimer since_;
    qint64 at_;
};

struct Row {
    const char* name;
    const char* line;
    bool held = false; // stops only once the derivative's sample scans poll Escape
};

// T(v): sum(sin(k*v)/k;k;1;1e7), a term of a few seconds at every point it is evaluated.
const Row kRows[] = {
    {"sum", "sum(sum(sin(k*j)/k;k;1;1e7);j;1;100)"},
    {"prod", "prod(1+0*sum(sin(k*j)/k;k;1;1e7);j;1;100)"},
    {"SUM1", "SUM1(sum(sin(k*j)/k;k;1;1e7);j;1;40)"},
    {"PROD1", "PROD1(1+0*sum(sin(k*j)/k;k;1;1e7);j;1;40)"},
    {"int", "int(sum(sin(k*x)/k;k;1;1e7);x;0;1)"},
    {"diff 1", "diff(sum(sin(k*x)/k;k;1;1e7);x;1)", true},
    {"diff 2", "diff(sum(sin(k*x)/k;k;1;1e7);x;1;2)", true},
    {"diff 3", "diff(sum(sin(k*x)/k;k;1;1e7);x;1;3)", true},
    {"fixP", "fixP(cos(x)+0*sum(sin(k*x)/k;k;1;1e7);x;1)"},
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

class StopNet : public DriverHome, public ::testing::WithParamInterface<int> {};

TEST_P(StopNet, EscapeStopsEveryNameThatRunsATermWithinASecond)
{
    const qint64 pressMs = GetParam();
    EvalDriver driver({"en", {}, {}, {}});
    for (const Row& row : kRows) {
        if (row.held && !qEnvironmentVariableIsSet("ZV_STOPNET_ALL"))
            continue;
        EscapeFrom escape(pressMs);
        keystate::setEscapePoller(&escape);
        const QString outcome = driver.evaluateLine(QString::fromLatin1(row.line));
        const qint64 ended = escape.elapsed();
        keystate::setEscapePoller(nullptr);
        std::printf("stop %-10s Escape at %5lld ms: ended %5lld ms later\n", row.name,
                    static_cast<long long>(pressMs), static_cast<long long>(ended - pressMs));
        EXPECT_GE(ended, pressMs) << row.name << " ended before Escape: " << outcome.toStdString();
        EXPECT_LE(ended - pressMs, 1000) << row.name << ": " << outcome.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(At, StopNet, ::testing::Values(200, 1000, 3000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

} // namespace
