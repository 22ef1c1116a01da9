#include "platform/core/atomicwrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A full disk, a nearly full one and enough room: the file is replaced whole or not at all,
// and no temporary file is left behind.
TEST(AtomicWrite, ReplacesTheFileWholeOrKeepsTheOldOne)
{
    const QByteArray fresh(100000, 'n');
    struct Case {
        qint64 space;
        bool written;
    };
    for (const Case& c : {Case{0, false}, Case{1000, false}, Case{99999, false},
                          Case{100000, true}, Case{-1, true}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("C_DefTxt.fil");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old settings");
        }
        atomicwrite::setSpaceLeftForTests(c.space);
        const atomicwrite::Result result = atomicwrite::writeFile(path, fresh);
        atomicwrite::setSpaceLeftForTests(-1);
        EXPECT_EQ(result.ok, c.written) << c.space;
        EXPECT_EQ(contentOf(path), c.written ? fresh : QByteArray("old settings")) << c.space;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"C_DefTxt.fil"}) << c.space;
        if (!c.written) {
            EXPECT_EQ(result.error, QFileDevice::ResourceError) << c.space;
            EXPECT_FALSE(result.systemText.isEmpty()) << c.space;
        }
    }
}

TEST(AtomicWrite, AFolderThatIsNotThereFailsAtOpening)
{
    QTemporaryDir dir;
    const atomicwrite::Result result = atomicwrite::writeFile(dir.filePath("no/such.fil"), "x");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.opened);
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such.fil")));
}

// A target that is no regular file is refused before anything is written, by both ways of
// writing, and stays as it was; a link to a regular file is followed.
TEST(AtomicWrite, ATargetThatIsNoRegularFileIsRefusedAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList targets;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    targets << fifo;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    targets << dir.filePath("folder");
    // A device node like /dev/null; making one needs the right to, which a test may lack.
    const QString device = dir.filePath("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        targets << device;
    const QString socketPath = dir.filePath("socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    if (socketName.size() < qsizetype(sizeof address.sun_path)) {
        std::copy(socketName.begin(), socketName.end(), address.sun_path);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            targets << socketPath;
    }
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link to fifo")));
    targets << dir.filePath("link to fifo");
    for (const QString& target : targets) {
        for (const bool pieces : {false, true}) {
            struct stat before {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
            atomicwrite::Result result;
            if (pieces) {
                atomicwrite::Writer writer(target);
                EXPECT_FALSE(writer.ok());
                writer.write("data", 4);
                result = writer.commit();
            } else {
                result = atomicwrite::writeFile(target, "data");
            }
            EXPECT_FALSE(result.ok) << target.toStdString();
            EXPECT_TRUE(result.notAFile) << target.toStdString();
            EXPECT_FALSE(result.systemText.isEmpty());
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode) << target.toStdString();
            EXPECT_EQ(after.st_ino, before.st_ino) << target.toStdString();
            EXPECT_EQ(after.st_rdev, before.st_rdev) << target.toStdString();
        }
    }
    ::close(fd);
    EXPECT_TRUE(QFileInfo(dir.filePath("link to fifo")).isSymLink());
    // Nothing was left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks), QStringList());

    const QString file = dir.filePath("file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::link(file, dir.filePath("link")));
    EXPECT_TRUE(atomicwrite::writeFile(dir.filePath("link"), "new").ok);
    EXPECT_TRUE(QFileInfo(dir.filePath("link")).isSymLink());
    EXPECT_EQ(contentOf(file), QByteArray("new"));
}

} // namespace

// The replaced file keeps its mode, set-id bits and owner; root may replace a read-only file
// and it stays read-only.
TEST(AtomicWrite, TheReplacedFileKeepsItsModeAndOwner)
{
    const bool root = ::geteuid() == 0;
    std::vector<mode_t> modes{02640, 0604};
    if (root)
        modes.push_back(0444);
    for (const mode_t mode : modes) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("kept.txt");
        const QByteArray name = QFile::encodeName(path);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const uid_t owner = root ? 4242 : ::geteuid();
        const gid_t group = root ? 4343 : ::getegid();
        ASSERT_EQ(::chown(name.constData(), owner, group), 0);
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
        ASSERT_TRUE(atomicwrite::writeFile(path, "new content"));
        EXPECT_EQ(contentOf(path), "new content");
        struct stat info {};
        ASSERT_EQ(::stat(name.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
    }
}

// A set-id file replaced by its owner who is not root keeps its set-id bits: the kernel clears
// them at every write of such a user, so the mode is set after the last one.
TEST(AtomicWrite, AnOwnerWhoIsNotRootKeepsTheSetIdBits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tool");
    const QByteArray name = QFile::encodeName(path);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4242 : ::geteuid();
    const gid_t group = root ? 4343 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), owner, group), 0);
    ASSERT_EQ(::chown(name.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(name.constData(), 06750), 0);
    const QByteArray fresh(300000, 'x'); // more than one buffer's worth
    const auto replace = [&] { return atomicwrite::writeFile(path, fresh).ok; };
    if (root) {
        // The owner's own process: a child that gives up root.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = ::setgid(group) == 0 && ::setuid(owner) == 0;
            ::_exit(dropped && replace() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        ASSERT_TRUE(replace());
    }
    EXPECT_EQ(contentOf(path), fresh);
    struct stat info {};
    ASSERT_EQ(::stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 06750u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(info.st_uid, owner);
}
