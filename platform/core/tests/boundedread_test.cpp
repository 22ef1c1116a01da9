/*
 * Checks that a size-limited read returns the bytes of a regular file, or a failure kind for
 * anything else. One test builds a temporary folder of regular files, links and special files and
 * runs a table of names and bounds over it; the other covers a file without read permission. Both
 * turn the result variant into an optional kind, so one comparison handles success and failure.
 */
#include "platform/core/boundedread.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

using boundedread::Failure;

// A listening-less UNIX socket at path, a file that is neither regular nor a FIFO.
// A socket's path has room for about 100 bytes: one in a deeper folder is bound through the
// folder's descriptor.
bool makeSocket(const QString& path)
{
    const QFileInfo info(path);
    const int folder =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    // The short name stays valid only while the folder's descriptor is open, so that is closed
    // after the bind. With descriptor 5 and the name "socket" it is "/proc/self/fd/5/socket", 22
    // bytes however deep the folder lies.
    const QByteArray name =
        "/proc/self/fd/" + QByteArray::number(folder) + '/' + QFile::encodeName(info.fileName());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool bound = false;
    // Strictly less, so that a zero byte from the cleared address still ends the path.
    if (name.size() < qsizetype(sizeof address.sun_path)) {
        std::memcpy(address.sun_path, name.constData(), name.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0) {
            // Binding creates the file system entry, which stays after the descriptor is closed.
            bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
        }
    }
    ::close(folder);
    return bound;
}

// An empty optional stands for a successful read.
std::optional<Failure::Kind> failureOf(const boundedread::Result& result)
{
    if (const auto* failure = std::get_if<Failure>(&result))
        return failure->kind;
    return std::nullopt;
}

TEST(BoundedRead, ReadsRegularFilesOnlyAndWithinTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("f");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345678");
    }
    // No process ever writes to this FIFO, so a reader that opened it in blocking mode would hang
    // the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, dir.filePath("link")));
    ASSERT_TRUE(QFile::link(dir.filePath("fifo"), dir.filePath("fifolink")));
    // Device-like files of the test's own: a socket always, a character device (the numbers
    // of a zero device) where the system lets the test make one.
    ASSERT_TRUE(makeSocket(dir.filePath("socket")));
    ASSERT_TRUE(QFile::link(dir.filePath("socket"), dir.filePath("socketlink")));
    const bool device =
        ::mknod(QFile::encodeName(dir.filePath("zero")).constData(), S_IFCHR | 0600,
                makedev(1, 5)) == 0;

    struct Case {
        const char* name;
        qint64 bound;
        std::optional<Failure::Kind> failure;
    };
    // The bound is inclusive: the 8 bytes of "f" pass with 8 and are TooLarge with 7. A missing
    // parent folder counts as Missing, just like a missing file, and links are judged by what they
    // point to.
    const Case cases[] = {
        {"f", 8, std::nullopt},           {"link", 100, std::nullopt},
        {"f", 7, Failure::TooLarge},      {"none", 100, Failure::Missing},
        {"none/x", 100, Failure::Missing}, {".", 100, Failure::NotAFile},
        {"fifo", 100, Failure::NotAFile}, {"fifolink", 100, Failure::NotAFile},
        {"socket", 100, Failure::NotAFile}, {"socketlink", 100, Failure::NotAFile},
        {"zero", 100, Failure::NotAFile},
    };
    for (const Case& c : cases) {
        // Without the device node this name would be Missing, not NotAFile.
        if (!device && std::strcmp(c.name, "zero") == 0)
            continue;
        const boundedread::Result result = boundedread::readFile(dir.filePath(c.name), c.bound);
        EXPECT_EQ(failureOf(result), c.failure) << c.name;
        if (!c.failure) {
            EXPECT_EQ(std::get<QByteArray>(result), "12345678");
        }
    }
    const auto missing = boundedread::readFile(dir.filePath("none"), 100);
    EXPECT_FALSE(std::get<Failure>(missing).systemText.isEmpty());
}

TEST(BoundedRead, AnUnreadableFileGivesTheSystemsReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString file = dir.filePath("locked");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An empty set clears every permission bit, after the file was created and closed.
    QFile::setPermissions(file, QFileDevice::Permissions());
    const auto result = boundedread::readFile(file, 100);
    // Stops the test on a wrong result, since std::get in the next check would throw if the read
    // had succeeded.
    ASSERT_EQ(failureOf(result), Failure::Unreadable);
    EXPECT_FALSE(std::get<Failure>(result).systemText.isEmpty());
}

} // namespace
