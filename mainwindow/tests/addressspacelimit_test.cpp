// The real program under a limit of the address space with the threads of the BLAS forced to
// eight: it starts with the threads that fit (a thread whose buffer did not fit retried its
// mapping without end, and the program could not end), and ends soon after the desktop's end
// request.
#include "updater/instancelock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

TEST(AddressSpaceLimit, TheProgramWithForcedThreadsEndsSoonAfterAnEndRequest)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess zorvan;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZORVAN_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QStringLiteral("8"));
    zorvan.setProcessEnvironment(environment);
    zorvan.setChildProcessModifier([] {
        const rlimit limit{1000000ULL << 10, 1000000ULL << 10};
        setrlimit(RLIMIT_AS, &limit);
    });
    zorvan.start(QStringLiteral(ZORVAN_BINARY), {});
    ASSERT_TRUE(zorvan.waitForStarted(30000));
    // Running: the program holds its lock (it takes it once its end request is handled).
    const QString lock = updater::instanceLockPath(home.path());
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(lock) && zorvan.state() == QProcess::Running && waited.elapsed() < 60000)
        zorvan.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(lock)) << "the program did not start within 60 s";
    ::kill(pid_t(zorvan.processId()), SIGTERM);
    const bool ended = zorvan.waitForFinished(3000);
    if (!ended) {
        zorvan.kill();
        zorvan.waitForFinished(10000);
    }
    EXPECT_TRUE(ended) << "still running 3 s after the end request";
}

} // namespace
