// Under a limit of the address space, as some shared machines set one: the threads of the BLAS
// map a buffer each as they start and retried for minutes while that failed, so that even 1+1
// kept the driver busy. It starts with the threads that fit instead.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

TEST(AddressSpace, ZvEvalAnswersAtOnceUnderALimitOfItsAddressSpace)
{
    QProcess eval;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OPENBLAS_NUM_THREADS")); // the library's own choice
    eval.setProcessEnvironment(environment);
    eval.setChildProcessModifier([] {
        const rlimit limit{1ULL << 30, 1ULL << 30};
        setrlimit(RLIMIT_AS, &limit);
    });
    eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(eval.waitForStarted());
    eval.write("1+1\nA := matrix(2:1; 1:3);\ndet(A)\n");
    eval.closeWriteChannel();
    const bool answered = eval.waitForFinished(20000);
    if (!answered) eval.kill();
    ASSERT_TRUE(answered) << "no answer within 20 s";
    const QList<QByteArray> lines = eval.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], " 2");
    EXPECT_EQ(lines[2], " 5");
}

// Under 300 MB the driver starts every time (the threads of the BLAS that do not fit, one of
// them failing to start, ended it before main), and a dense routine whose buffer does not fit
// says so instead of waiting for it without end: an answer or "Out of memory" each.
TEST(AddressSpace, ATightLimitGivesAnAnswerOrOutOfMemory) {
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        QProcess eval;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("OPENBLAS_NUM_THREADS"));
        eval.setProcessEnvironment(environment);
        eval.setChildProcessModifier([] {
            const rlimit limit{300000ULL << 10, 300000ULL << 10};
            setrlimit(RLIMIT_AS, &limit);
        });
        eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
        ASSERT_TRUE(eval.waitForStarted());
        eval.write("1+1\nA := matrix(rand;400);\ndet(A*0.1)\ninv(A)\nA*A\n");
        eval.closeWriteChannel();
        const bool answered = eval.waitForFinished(30000);
        if (!answered) eval.kill();
        ASSERT_TRUE(answered) << "no answer within 30 s";
        EXPECT_EQ(eval.exitStatus(), QProcess::NormalExit);
        const QList<QByteArray> lines = eval.readAllStandardOutput().split('\n');
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[0], " 2");
        for (int k = 2; k < 5; ++k)
            EXPECT_TRUE(lines[k].startsWith(" ") || lines[k].contains("Out of memory"))
                << lines[k].left(200).toStdString();
    }
}

// The buffer the BLAS maps at its first call is taken again by every later one: once matrices
// have filled the room it would need, det and kond of a matrix whose copies fit are computed,
// not refused as if that buffer had to be mapped anew.
TEST(AddressSpace, TheBuffersRoomIsNeededOnlyOnce)
{
    QProcess eval;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QStringLiteral("1"));
    eval.setProcessEnvironment(environment);
    eval.setChildProcessModifier([] {
        const rlimit limit{600ULL << 20, 600ULL << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
    eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(eval.waitForStarted());
    QByteArray sheet = "A := matrix(rand;40);\ndet(A)\n";
    constexpr int kFills = 14; // 32 MB each: more than the limit holds
    for (int k = 0; k < kFills; ++k) sheet += "H" + QByteArray::number(k) + " := matrix(rand;2000);\n";
    sheet += "det(A)\nkond(A)\n1+1\n";
    eval.write(sheet);
    eval.closeWriteChannel();
    const bool answered = eval.waitForFinished(60000);
    if (!answered) eval.kill();
    ASSERT_TRUE(answered) << "no answer within 60 s";
    const QString out = QString::fromUtf8(eval.readAllStandardOutput());
    const QStringList lines = out.split('\n');
    ASSERT_GE(lines.size(), kFills + 5) << out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(' ')) << out.toStdString();
    EXPECT_TRUE(lines[kFills + 1].contains(QStringLiteral("Out of memory"))) << out.toStdString();
    EXPECT_EQ(lines[kFills + 2], lines[1]) << out.toStdString();
    EXPECT_TRUE(lines[kFills + 3].startsWith(' ')) << out.toStdString();
    EXPECT_EQ(lines[kFills + 4], QStringLiteral(" 2")) << out.toStdString();
}

// A large matrix the limit leaves no room for a second copy of: every line that would need one
// says "Out of memory", never that the formula is misspelt, and the next line is computed.
TEST(AddressSpace, ARequestTheLimitRefusesIsOutOfMemory)
{
    QProcess eval;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QStringLiteral("1"));
    eval.setProcessEnvironment(environment);
    eval.setChildProcessModifier([] {
        const rlimit limit{500ULL << 20, 500ULL << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
    eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(eval.waitForStarted());
    eval.write("A := matrix(rand;6000);\nA*2;\nA+A;\nB := A*2;\n1+1\n");
    eval.closeWriteChannel();
    const bool answered = eval.waitForFinished(120000);
    if (!answered) eval.kill();
    ASSERT_TRUE(answered) << "no answer within 2 minutes";
    const QString out = QString::fromUtf8(eval.readAllStandardOutput());
    const QStringList lines = out.split('\n');
    ASSERT_GE(lines.size(), 5) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("spelling"))) << out.toStdString();
    EXPECT_GE(out.count(QStringLiteral("Out of memory")), 3) << out.toStdString();
    EXPECT_EQ(lines[4], " 2") << out.toStdString();
}

// A number of threads the user forces (the variable of the BLAS, or --threads) is fitted to a
// limit of 1 GB as the library's own choice is: every line answers or says "Out of memory", and
// the program ends (a thread whose buffer did not fit retried its mapping without end).
TEST(AddressSpace, AForcedNumberOfThreadsFitsTheLimit)
{
    const struct {
        const char* variable;
        QStringList arguments;
    } cases[] = {
        {"8", {}},
        {nullptr, {QStringLiteral("--threads"), QStringLiteral("8")}},
        {"8", {QStringLiteral("--threads"), QStringLiteral("8")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " " + (c.variable ? c.variable : "-"));
        QProcess eval;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("OPENBLAS_NUM_THREADS"));
        if (c.variable)
            environment.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QString::fromLatin1(c.variable));
        eval.setProcessEnvironment(environment);
        eval.setChildProcessModifier([] {
            const rlimit limit{1000000ULL << 10, 1000000ULL << 10};
            setrlimit(RLIMIT_AS, &limit);
        });
        eval.start(QStringLiteral(ZV_EVAL),
                   QStringList{QStringLiteral("--lang"), QStringLiteral("en")} + c.arguments);
        ASSERT_TRUE(eval.waitForStarted());
        eval.write("1+1\nA := matrix(rand;60);\ndet(A*0.1)\ninv(A)\neigvec(A)\n"
                   "decomp(A;Schur)\nA*A\n1+1\n");
        eval.closeWriteChannel();
        const bool answered = eval.waitForFinished(60000);
        if (!answered) eval.kill();
        ASSERT_TRUE(answered) << "no end within 60 s";
        EXPECT_EQ(eval.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(eval.readAllStandardOutput());
        const QStringList lines = out.split('\n');
        ASSERT_GE(lines.size(), 8) << out.toStdString();
        EXPECT_EQ(lines[0], " 2") << out.toStdString();
        for (int k = 2; k < 7; ++k)
            EXPECT_TRUE(lines[k].startsWith(' ') || lines[k].contains("Out of memory"))
                << lines[k].left(200).toStdString();
        EXPECT_EQ(lines[7], " 2") << out.toStdString();
    }
}

// Matrices held under a limit leave the room that the threads' buffers took before: a call that
// fits with one thread is computed, not refused.
TEST(AddressSpace, HeldMatricesLeaveRoomForACall)
{
    const struct {
        unsigned long long kib;
        const char* sheet;
    } cases[] = {
        {700000, "A := matrix(rand;2000);\ndet(A*0.1)\n"},
        {1000000, "C1 := matrix(rand;4000);\nC2 := matrix(rand;4000);\ndet(matrix(rand;40))\n"},
        {300000, "B := matrix(rand;40);\ndet(B)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        QProcess eval;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("OPENBLAS_NUM_THREADS"));
        eval.setProcessEnvironment(environment);
        const unsigned long long bytes = c.kib << 10;
        eval.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
        });
        eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
        ASSERT_TRUE(eval.waitForStarted());
        eval.write(c.sheet);
        eval.closeWriteChannel();
        const bool answered = eval.waitForFinished(60000);
        if (!answered) eval.kill();
        ASSERT_TRUE(answered) << "no answer within 60 s";
        const QString out = QString::fromUtf8(eval.readAllStandardOutput());
        const QStringList lines = out.trimmed().split('\n');
        ASSERT_FALSE(lines.isEmpty());
        bool number = false; // a comment on the digits may follow the value
        lines.last().split(QStringLiteral("\\n")).first().trimmed().toDouble(&number);
        EXPECT_TRUE(number) << out.toStdString();
    }
}

} // namespace
