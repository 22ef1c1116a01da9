#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <variant>

// Reading a whole file of the program's own kinds: only a regular file (a link to one counts),
// never a pipe, device or folder, and never more than a bound that fits the kind of file. A
// FIFO is opened without waiting for a writer, so a planted one cannot block the program.
namespace boundedread {

struct Failure {
    enum Kind {
        Missing,    // nothing of that name, or a folder on the way is missing
        NotAFile,   // a folder, pipe, socket or device
        TooLarge,   // larger than the bound
        Unreadable, // no permission, or the system failed while reading
    };
    Kind kind;
    QString systemText; // the system's description for Missing and Unreadable
};

using Result = std::variant<QByteArray, Failure>;

// The bytes of the file at path, or why they could not be read.
Result readFile(const QString& path, qint64 maxBytes);
// The same in pieces of a few megabytes, asking goOn after each: nothing once it says no.
std::optional<Result> readFile(const QString& path, qint64 maxBytes,
                               const std::function<bool()>& goOn);

// Bounds of the program's files.
inline constexpr qint64 kSettingsBound = qint64(8) << 20;   // 101 entries of up to 64 KiB
inline constexpr qint64 kConstantsBound = qint64(16) << 20; // a few thousand named numbers
inline constexpr qint64 kContentBound = qint64(256) << 20;  // a worksheet

} // namespace boundedread
