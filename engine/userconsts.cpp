/*
 * Keeps the user constants in a vector and carries them between memory and a little-endian binary
 * file. Loading reads the file within a size bound, walks it with a Reader and replaces the table
 * only at the end; saving builds the full byte image first and writes it in one call. Both
 * directions must keep the same field order, since the file has no tags or record marks to find
 * the way back by.
 */
#include "engine/userconsts.h"

#include "platform/core/atomicwrite.h"
#include "platform/core/ansi.h"
#include "platform/core/boundedread.h"
#include "platform/core/programfolder.h"
#include "services/readfailure.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype kMaxTextBytes = std::numeric_limits<quint16>::max();

// Reads the little-endian fields of the file; every read fails once the bytes run out.
class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}

    bool readInt32(qint32& v) { return readRaw(&v, sizeof v) && (v = qFromLittleEndian(v), true); }
    bool readUInt16(quint16& v) { return readRaw(&v, sizeof v) && (v = qFromLittleEndian(v), true); }
    bool readUInt8(quint8& v) { return readRaw(&v, sizeof v); }
    bool readDouble(double& v)
    {
        // The byte order is settled on the integer pattern, and only the finished pattern is
        // copied into the double.
        quint64 bits = 0;
        if (!readRaw(&bits, sizeof bits))
            return false;
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool readText(QString& text)
    {
        quint16 length = 0;
        // sliced requires a range inside the data, so the stated length is checked against the
        // bytes left first.
        if (!readUInt16(length) || data_.size() - pos_ < length)
            return false;
        text = ansi::fromCp1252(QByteArrayView(data_).sliced(pos_, length));
        pos_ += length;
        return true;
    }

private:
    bool readRaw(void* out, qsizetype size)
    {
        // A failed read moves nothing and leaves the target as it was.
        if (data_.size() - pos_ < size)
            return false;
        std::memcpy(out, data_.constData() + pos_, std::size_t(size));
        pos_ += size;
        return true;
    }

    // Held by reference: the byte array must outlive the Reader.
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

template <typename T>
void appendLittleEndian(QByteArray& out, T v)
{
    const T le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void appendText(QByteArray& out, const QString& text)
{
    // The length field holds 16 bits; a longer text is cut to fit.
    const QByteArray bytes = ansi::toCp1252(text).left(kMaxTextBytes);
    // The cast cannot wrap because the bytes were cut before; 65536 of them would otherwise be
    // written as length 0.
    appendLittleEndian(out, quint16(bytes.size()));
    out.append(bytes);
}

}  // namespace

const UserConstant* UserConstants::find(const QString& name) const
{
    const int i = indexOf(name);
    // The pointer leads into the vector, so it holds only until the table changes.
    return i < 0 ? nullptr : &consts_[std::size_t(i)];
}

int UserConstants::indexOf(const QString& name) const
{
    for (std::size_t i = 0; i < consts_.size(); ++i) {
        // add accepts a name that is already there; the earliest entry then hides the later ones.
        if (consts_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void UserConstants::add(UserConstant constant)
{
    consts_.push_back(std::move(constant));
}

void UserConstants::replace(int index, UserConstant constant)
{
    // A bad index throws std::out_of_range, a negative one too, as it turns into a huge unsigned
    // number. removeAt ignores such an index instead.
    consts_.at(std::size_t(index)) = std::move(constant);
}

void UserConstants::removeAt(int index)
{
    if (index >= 0 && index < size())
        consts_.erase(consts_.begin() + index);
}

UserConstants::LoadResult UserConstants::load(const QString& path)
{
    LoadResult result;
    const boundedread::Result read = boundedread::readFile(path, boundedread::kConstantsBound);
    if (const auto* failure = std::get_if<boundedread::Failure>(&read)) {
        result.kind = failure->kind == boundedread::Failure::Missing ? LoadResult::Missing
                                                                     : LoadResult::Unreadable;
        result.reason = ComBas::readFailureText(*failure, boundedread::kConstantsBound);
        return result;
    }
    const QByteArray& data = std::get<QByteArray>(read);
    Reader in(data);
    qint32 count = 0;
    if (!in.readInt32(count)) {
        result.kind = LoadResult::Damaged;
        return result;
    }
    if (count < 0)
        return result;
    // Records are read while complete ones remain; the count alone allocates nothing.
    std::vector<UserConstant> loaded;
    // The count is an upper index, so 2 means three records. The 64-bit counter lets the loop end
    // even for the largest int32.
    for (qint64 i = 0; i <= count; ++i) {
        UserConstant c;
        if (!in.readText(c.name) || !in.readText(c.description) || !in.readDouble(c.value)
            || !in.readUInt8(c.reserved)) {
            result.kind = LoadResult::Damaged;
            break;
        }
        // A refused record has been read in full, so the next one still starts at the right byte.
        if (!std::isfinite(c.value))
            result.refused.append(c.name);
        else
            loaded.push_back(std::move(c));
    }
    consts_ = std::move(loaded);
    return result;
}

bool UserConstants::save(const QString& path) const
{
    QByteArray out;
    appendLittleEndian(out, qint32(userConstCount()));
    for (const UserConstant& c : consts_) {
        appendText(out, c.name);
        appendText(out, c.description);
        quint64 bits = 0;
        std::memcpy(&bits, &c.value, sizeof bits);
        appendLittleEndian(out, bits);
        out.append(char(c.reserved));
    }
    // The file is rewritten from its first byte: what lies beyond the new end stays.
    const boundedread::Result old = boundedread::readFile(path, boundedread::kConstantsBound);
    // writeFile gets the complete content, so the old tail has to be part of it: with 40 old bytes
    // and 26 new ones, the old bytes 26 to 39 are appended.
    if (const auto* previous = std::get_if<QByteArray>(&old); previous && previous->size() > out.size())
        out.append(previous->sliced(out.size()));
    return atomicwrite::writeFile(path, out).ok;
}

QString UserConstants::defaultPath()
{
    return programfolder::filesPath() + QStringLiteral("/gVars.fil");
}
