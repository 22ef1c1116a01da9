// Lines as long as users paste: a line of 60 KB is inserted whole and refused at once, where
// typing it key by key laid the whole line out again at every key (half a minute).
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST_F(DriverHome, ALongLineIsRefusedAndTheNextLineEvaluated)
{
    EvalDriver driver({"en", {}, {}, {}});
    struct Case {
        int terms;
        const char* outcome;
    };
    // Both sides of the length from which the driver pastes, and far beyond it.
    const Case cases[] = {{499, " 500"}, {501, " 502"}, {30000, "Formula input too complex"}};
    for (const Case& c : cases) {
        const QString line = QStringLiteral("1+").repeated(c.terms) + u'1';
        EXPECT_TRUE(driver.evaluateLine(line).contains(QLatin1String(c.outcome)))
            << c.terms << ": " << driver.evaluateLine(line).left(200).toStdString();
        EXPECT_EQ(driver.evaluateLine(QStringLiteral("2+3")).toStdString(), " 5");
    }
}

// zv-eval answers a 60 KB line long before this limit (the wait ends as soon as it answers).
TEST(LongLine, ZvEvalAnswersA60KbLineWithoutTypingItKeyByKey)
{
    QProcess eval;
    eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(eval.waitForStarted());
    eval.write(QStringLiteral("1+").repeated(30000).toLatin1() + "1\n2+3\n");
    eval.closeWriteChannel();
    ASSERT_TRUE(eval.waitForFinished(15000)) << "no answer within 15 s";
    const QList<QByteArray> lines = eval.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("Formula input too complex")) << lines[0].left(200).toStdString();
    EXPECT_EQ(lines[1], " 5");
}

} // namespace
