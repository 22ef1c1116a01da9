#include "platform/core/boundedread.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace boundedread {
namespace {

Failure systemFailure(int error)
{
    const bool missing = error == ENOENT || error == ENOTDIR;
    return {missing ? Failure::Missing : Failure::Unreadable, qt_error_string(error)};
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

Result readFile(const QString& path, qint64 maxBytes)
{
    return *readFile(path, maxBytes, {});
}

std::optional<Result> readFile(const QString& path, qint64 maxBytes,
                               const std::function<bool()>& goOn)
{
    // Some tens of milliseconds of reading between two questions.
    constexpr qint64 kPieceBytes = qint64(4) << 20;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat below turns it away.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        // A socket cannot be opened at all: it is no file either.
        struct stat target {};
        if (error == ENXIO && ::stat(name.constData(), &target) == 0 && !S_ISREG(target.st_mode))
            return Failure{Failure::NotAFile, {}};
        return systemFailure(error);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return systemFailure(errno);
    if (!S_ISREG(info.st_mode))
        return Failure{Failure::NotAFile, {}};
    if (info.st_size > maxBytes)
        return Failure{Failure::TooLarge, {}};

    // The size can change while reading: read up to one byte over the bound to notice.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return Failure{Failure::TooLarge, {}};
            bytes.resize(qsizetype(std::min(maxBytes + 1, filled + 65536)));
        }
        const qint64 wanted = goOn ? std::min(kPieceBytes, bytes.size() - filled)
                                   : bytes.size() - filled;
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, std::size_t(wanted));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return systemFailure(errno);
        }
        if (got == 0)
            break;
        filled += got;
        if (goOn && filled < bytes.size() && !goOn())
            return std::nullopt;
    }
    if (filled > maxBytes)
        return Failure{Failure::TooLarge, {}};
    bytes.resize(qsizetype(filled));
    return bytes;
}

} // namespace boundedread
