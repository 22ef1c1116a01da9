// The worksheet in a memory group of its own, limited to its size and a little more: lines that
// make large matrices say "Out of memory" and the worksheet goes on, where past the limit the
// kernel would end the whole program. Needs a memory group it may make (root or a delegated
// group), else skipped.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct MemoryGroup {
    QString folder;
    QString usage, limit, procs;
};

// A new group below the program's own memory group, or none.
std::optional<MemoryGroup> makeGroup(const QString& name)
{
    QFile own(QStringLiteral("/proc/self/cgroup"));
    if (!own.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<MemoryGroup> group;
    for (const QByteArray& line : own.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3)
            continue;
        const QString path = QString::fromLocal8Bit(parts.mid(2).join(':'));
        if (parts[1] == "memory") {
            group = MemoryGroup{QStringLiteral("/sys/fs/cgroup/memory") + path + u'/' + name,
                                "memory.usage_in_bytes", "memory.limit_in_bytes", "cgroup.procs"};
            break;
        }
        if (parts[1].isEmpty() && QFile::exists(QStringLiteral("/sys/fs/cgroup") + path + "/memory.max"))
            group = MemoryGroup{QStringLiteral("/sys/fs/cgroup") + path + u'/' + name,
                                "memory.current", "memory.max", "cgroup.procs"};
    }
    if (!group || !QDir().mkdir(group->folder))
        return std::nullopt;
    return group;
}

qint64 readNumber(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

TEST(MemoryGroup, LargeMatricesPastTheGroupsLimitSayOutOfMemoryAndTheWorksheetGoesOn)
{
    const std::optional<MemoryGroup> group =
        makeGroup(QStringLiteral("zv-memorygroup.%1").arg(::getpid()));
    if (!group)
        GTEST_SKIP() << "no memory group can be made here";
    struct Removed {
        QString folder;
        ~Removed() { QDir().rmdir(folder); }
    } removed{group->folder};

    QProcess eval;
    const QByteArray procs = QFile::encodeName(group->folder + u'/' + group->procs);
    eval.setChildProcessModifier([procs] {
        // Into the group before the program starts; only calls safe after a fork.
        char digits[24];
        int n = 0;
        for (pid_t pid = ::getpid(); pid > 0; pid /= 10)
            digits[n++] = char('0' + pid % 10);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        const int fd = ::open(procs.constData(), O_WRONLY);
        if (fd < 0 || ::write(fd, text, size_t(n)) != n)
            ::_exit(97);
        ::close(fd);
    });
    eval.start(QStringLiteral(ZV_EVAL), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(eval.waitForStarted());
    QByteArray out;
    const auto waitLines = [&](int lines) {
        return QTest::qWaitFor(
            [&] {
                out += eval.readAllStandardOutput();
                return out.count('\n') >= lines || eval.state() == QProcess::NotRunning;
            },
            120000);
    };
    eval.write("A:=matrix(rand;300);\n");
    ASSERT_TRUE(waitLines(1));
    ASSERT_EQ(eval.state(), QProcess::Running) << eval.readAllStandardError().toStdString();
    // The limit: what the group holds now, or the program's resident pages when more, plus
    // 150 MB (room for about eight matrices of 1500 x 1500).
    qint64 used = readNumber(group->folder + u'/' + group->usage);
    QFile status(QStringLiteral("/proc/%1/status").arg(eval.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            used = std::max(used, line.mid(6).trimmed().split(' ').front().toLongLong() * 1024);
    ASSERT_TRUE(writeText(group->folder + u'/' + group->limit, QByteArray::number(used + (150 << 20))));

    constexpr int kMatrices = 14;
    for (int k = 1; k <= kMatrices; ++k)
        eval.write(QStringLiteral("M%1 := matrix(rand;1500)*2+1;\n").arg(k).toLatin1());
    eval.write("1+1\n");
    eval.closeWriteChannel();
    ASSERT_TRUE(eval.waitForFinished(300000));
    out += eval.readAllStandardOutput();
    EXPECT_EQ(eval.exitStatus(), QProcess::NormalExit) << "the program was ended";
    EXPECT_EQ(eval.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kMatrices + 2) << out.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Out of memory")).size() >= 1) << out.toStdString();
    EXPECT_EQ(lines[1].toStdString(), "-") << "the first matrix fits";
    EXPECT_EQ(lines.back().trimmed().toStdString(), "2");
    QFile events(group->folder + (group->usage.startsWith(u"memory.usage") ? "/memory.oom_control"
                                                                           : "/memory.events"));
    if (events.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(events.readAll().contains("oom_kill 1")) << "nothing in the group was killed";
    }
}

} // namespace
