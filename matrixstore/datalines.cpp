/*
 * Hands out the text of a file, or text already in memory, line by line, joins lines into one
 * record where a quoted cell runs over a line end, and splits a record into cells. openSource
 * picks the reader, Records pulls lines from a reader and queues those it read ahead, and
 * splitLine cuts the result into views. Files are read in chunks and decoded a line at a time,
 * except UTF-16 with a byte-order mark, which is decoded whole and passed on to a TextLines. Line
 * numbers start at 1 and count skipped header and blank lines too.
 */
#include "matrixstore/datalines.h"

#include "platform/core/ansi.h"
#include "platform/core/keystate.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QStringDecoder>

#include <algorithm>
#include <tuple>

namespace datalines {
namespace {

constexpr int kUtf16 = 3442; // UTF-16 text without byte-order mark
constexpr qint64 kChunk = 1 << 16;
constexpr int kLongestRecord = 50; // lines a quoted cell may span

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A text split at CR LF, a lone LF and a lone CR.
QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text that ends in a line end gives no empty line after it; a last line without one still
    // counts.
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}


// A line's bytes as text: ASCII, else UTF-8 when valid, else Windows-1252.
void decodeLine(QByteArrayView bytes, QString& line)
{
    const qsizetype n = bytes.size();
    // ASCII into the line's own room, which the lines before made: no allocation a line.
    line.resize(n);
    char16_t* out = reinterpret_cast<char16_t*>(line.data());
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The OR of all bytes stays below 0x80 only for pure ASCII, so one pass both copies and
        // tests the line.
        high |= in[i];
        out[i] = in[i];
    }
    if (high < 0x80)
        return;
    // Decided for each line separately: the bytes C3 A9 are valid UTF-8 for é, while a lone E9
    // fails there and becomes é through Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    line = utf8.decode(bytes);
    if (utf8.hasError())
        line = ansi::fromCp1252(bytes);
}

bool looksLikeUtf16(QByteArrayView head)
{
    int even = 0, odd = 0;
    for (qsizetype i = 0; i < head.size(); ++i)
        if (head[i] == '\0')
            ++(i % 2 ? odd : even);
    // ASCII characters in UTF-16 have one zero byte each, all at odd or all at even offsets. A
    // quarter of the head is enough: 1024 zeros at one parity in 4096 bytes. The size test keeps
    // an empty head from passing as 0 >= 0.
    return 4 * std::max(even, odd) >= head.size() && head.size() >= 2;
}

// The content of a cell in double quotes ("1.5", "a ""b"""), else the cell.
QStringView unquoted(QStringView cell, std::deque<QString>& owned)
{
    const QStringView t = cell.trimmed();
    if (t.size() < 2 || !t.startsWith(u'"') || !t.endsWith(u'"'))
        return cell;
    const QStringView inner = t.mid(1, t.size() - 2);
    if (!inner.contains(u'"'))
        return inner;
    // The returned view points into this string, so it lasts only until owned is cleared. A deque
    // leaves the strings added earlier in place.
    owned.push_back(inner.toString().replace(QStringLiteral("\"\""), QStringLiteral("\"")));
    return owned.back();
}

// A quoted cell of the line is still open at its end: the record goes on in the next line.
bool quoteOpen(QStringView line, const QString& separator)
{
    const bool blanks = separator == u" ";
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        // Blanks before a cell are passed over, but a tab that is itself the separator must stay,
        // or an empty cell would be lost.
        while (i < n && isBlank(line[i]) && (blanks || !line.mid(i).startsWith(separator)))
            ++i;
        // A quote opens a cell only at its start; one further inside, as in 5" pipe, is ordinary
        // text.
        if (i < n && line[i] == u'"') {
            qsizetype k = i + 1;
            for (;; ++k) {
                if (k >= n)
                    return true;
                if (line[k] != u'"')
                    continue;
                // A doubled quote stands for a quote character and leaves the cell open.
                if (k + 1 < n && line[k + 1] == u'"')
                    ++k;
                else
                    break;
            }
            i = k + 1;
        }
        if (blanks) {
            while (i < n && !isBlank(line[i]))
                ++i;
            continue;
        }
        const qsizetype end = line.indexOf(separator, i, Qt::CaseInsensitive);
        if (end < 0)
            return false;
        i = end + separator.size();
    }
    return false;
}

} // namespace

TextLines::TextLines(QStringView text, int headerLines, bool stopAtBlank)
    : lines_(splitLines(text)), index_(std::max(headerLines, 0)), stopAtBlank_(stopAtBlank)
{
}

bool TextLines::next(QString& line, qint64& number)
{
    while (index_ < lines_.size()) {
        const qsizetype k = index_++;
        if (lines_[k].trimmed().isEmpty()) {
            // Moving the index to the end makes this and every later call return false.
            if (stopAtBlank_)
                index_ = lines_.size();
            continue;
        }
        line = lineLimit_ > 0 ? lines_[k].left(lineLimit_) : lines_[k];
        number = k + 1;
        return true;
    }
    return false;
}

double TextLines::done() const
{
    return lines_.isEmpty() ? 1.0 : double(index_) / double(lines_.size());
}

FileLines::FileLines(const QString& path, int headerLines) : file_(path), skip_(headerLines) {}

// False means the file could not be opened, with errorText untouched. UTF-16 without a byte-order
// mark returns true but sets errorText, so a caller has to check both.
bool FileLines::open(QString& errorText)
{
    if (!file_.open(QIODevice::ReadOnly))
        return false;
    size_ = file_.size();
    fill();
    if (buffer_.startsWith("\xFF\xFE") || buffer_.startsWith("\xFE\xFF")) {
        buffer_ += file_.readAll();
        QStringDecoder utf16(QStringDecoder::Utf16);
        const QString text = utf16.decode(buffer_);
        wide_.emplace(text, int(skip_), false);
        buffer_.clear();
        return true;
    }
    if (buffer_.startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
    if (looksLikeUtf16(QByteArrayView(buffer_).first(std::min<qsizetype>(buffer_.size(), 4096))))
        errorText = ComBas::resText(kUtf16, ComBas::rtfEscape(file_.fileName()));
    return true;
}

bool FileLines::next(QString& line, qint64& number)
{
    if (wide_) {
        // Passed on at each call because the limit may be set after open(), as openSource does. It
        // counts characters here but bytes in nextBytes.
        wide_->setLineLimit(lineLimit_);
        return wide_->next(line, number);
    }
    QByteArrayView bytes;
    while (nextBytes(bytes)) {
        ++number_;
        if (number_ <= skip_)
            continue;
        // Blank lines are recognised from the bytes, which saves decoding them.
        const bool blank = std::all_of(bytes.begin(), bytes.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\f' || c == '\v';
        });
        if (blank)
            continue;
        decodeLine(bytes, line);
        number = number_;
        return true;
    }
    return false;
}

double FileLines::done() const
{
    if (wide_)
        return wide_->done();
    // Bytes read but not yet handed out are subtracted: with 65536 of 200000 bytes read and pos_
    // at 20000, the result is 0.1.
    return size_ > 0 ? double(file_.pos() - (buffer_.size() - pos_)) / double(size_) : 1.0;
}

// Drops the bytes before pos_ and appends the next chunk. The buffer moves, so views and pointers
// into it are invalid afterwards, and offsets must be kept relative to pos_.
void FileLines::fill()
{
    buffer_.remove(0, pos_);
    pos_ = 0;
    // A long line takes chunks as large as what it holds already: reading it is linear. The
    // chunk goes straight into the buffer, with no copy beside it.
    const qsizetype held = buffer_.size();
    const qint64 want = std::max<qint64>(kChunk, held);
    buffer_.resize(held + want);
    const qint64 got = file_.read(buffer_.data() + held, want);
    buffer_.resize(held + std::max<qint64>(got, 0));
    // A read error counts as the end of the file, like a read of no bytes.
    eof_ = got <= 0;
}

// The bytes of the next line; a line ends at CR LF, LF or a lone CR.
bool FileLines::nextBytes(QByteArrayView& bytes)
{
    qsizetype scanned = 0; // bytes after pos_ known to hold no line end
    for (;;) {
        const char* d = buffer_.constData();
        const qsizetype n = buffer_.size();
        qsizetype j = pos_ + scanned;
        while (j < n && d[j] != '\n' && d[j] != '\r')
            ++j;
        if (lineLimit_ > 0 && j - pos_ > lineLimit_) {
            // Not inside a character of several bytes.
            qsizetype keep = lineLimit_;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. With a limit of 5 and é at
            // offsets 4 and 5, keep drops to 4 and the whole character is left out.
            while (keep > 0 && (static_cast<unsigned char>(d[pos_ + keep]) & 0xC0) == 0x80)
                --keep;
            // A copy, since skipRest() may refill the buffer under a view.
            cut_ = QByteArray(d + pos_, keep);
            pos_ += keep;
            skipRest();
            bytes = cut_;
            return true;
        }
        // A CR as the last byte held is not yet accepted unless the file has ended: its LF may be
        // in the next chunk and would otherwise count as an extra empty line.
        if (j < n && (d[j] == '\n' || j + 1 < n || eof_)) {
            bytes = QByteArrayView(d + pos_, j - pos_);
            pos_ = j + (d[j] == '\r' && j + 1 < n && d[j + 1] == '\n' ? 2 : 1);
            return true;
        }
        if (eof_) {
            if (pos_ >= n)
                return false;
            bytes = QByteArrayView(d + pos_, n - pos_);
            pos_ = n;
            return true;
        }
        scanned = j - pos_; // a CR at the end waits for what follows it
        fill();
    }
}

// Moves pos_ past the end of a line that was cut at the limit. False when the file ends first or
// Escape stops it.
bool FileLines::skipRest()
{
    // A line of a gigabyte takes a while: Escape is polled once a second.
    qint64 t0 = keystate::clock().nowMs();
    for (;;) {
        const char* d = buffer_.constData();
        const qsizetype n = buffer_.size();
        qsizetype j = pos_;
        while (j < n && d[j] != '\n' && d[j] != '\r')
            ++j;
        if (j < n) {
            pos_ = j + (d[j] == '\r' && j + 1 < n && d[j + 1] == '\n' ? 2 : 1);
            if (d[j] == '\r' && j + 1 == n && !eof_) {
                pos_ = n;
                // The CR was the last byte held, so the next chunk has to show whether an LF
                // belongs to it.
                fill();
                if (pos_ < buffer_.size() && buffer_[pos_] == '\n')
                    ++pos_;
            }
            return true;
        }
        pos_ = n;
        if (eof_)
            return false;
        if (const qint64 now = keystate::clock().nowMs(); now - t0 > 1000) {
            t0 = now;
            if (keystate::escapePoller().escapePressed()) {
                stopped_ = true;
                // With an empty buffer and eof_ set, the next nextBytes() finds nothing and
                // reading ends there; stopped_ tells this apart from a real end.
                eof_ = true;
                buffer_.clear();
                pos_ = 0;
                return false;
            }
        }
        fill();
    }
}

bool Records::nextLine(QString& line, qint64& number)
{
    if (pending_.empty())
        return lines_.next(line, number);
    std::tie(line, number) = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

// The record keeps the number of its first line: 1,"a followed by b",2 becomes one record with a
// newline inside the quotes. Blank lines within such a cell are lost, as the readers skip them.
bool Records::next(QString& record, qint64& number)
{
    if (!nextLine(record, number))
        return false;
    if (!record.contains(u'"') || !quoteOpen(record, separator_))
        return true;
    std::vector<std::pair<QString, qint64>> more;
    QString joined = record;
    QString line;
    qint64 at = 0;
    while (int(more.size()) < kLongestRecord && nextLine(line, at)) {
        joined += u'\n' + line;
        more.emplace_back(line, at);
        if (!quoteOpen(joined, separator_)) {
            record = std::move(joined);
            return true;
        }
    }
    // No closing quote: the lines read ahead come next as they are.
    for (auto it = more.rbegin(); it != more.rend(); ++it)
        pending_.push_front(std::move(*it));
    return true;
}

// The pieces are views into line and owned, so both must outlive them, and the next call with the
// same owned invalidates them. The separator must not be empty, because the walk advances by its
// length.
void splitLine(QStringView line, const QString& separator, std::vector<Piece>& pieces,
               std::deque<QString>& owned)
{
    pieces.clear();
    owned.clear();
    if (separator == u" ") {
        qsizetype i = 0;
        const qsizetype n = line.size();
        while (i < n) {
            while (i < n && isBlank(line[i]))
                ++i;
            if (i >= n)
                break;
            const qsizetype start = i;
            bool quoted = false;
            // A run of blanks counts as one separator, so there are no empty cells here. Each
            // quote flips the state, which keeps "a b" together, and a doubled quote flips it
            // twice.
            while (i < n && (quoted || !isBlank(line[i])))
                quoted ^= line[i++] == u'"';
            const QStringView cell = line.mid(start, i - start);
            pieces.push_back({cell, unquoted(cell, owned)});
        }
        return;
    }
    // Letter case is ignored; a separator without a letter is found faster as it stands.
    const Qt::CaseSensitivity cs = std::any_of(separator.begin(), separator.end(),
                                               [](QChar c) { return c.isLetter(); })
                                       ? Qt::CaseInsensitive
                                       : Qt::CaseSensitive;
    const bool quotes = line.contains(u'"');
    qsizetype i = 0;
    for (;;) {
        qsizetype end = -1;
        bool quotedCell = false;
        if (quotes) {
            qsizetype j = i;
            while (j < line.size() && isBlank(line[j]) && !line.mid(j).startsWith(separator, cs))
                ++j;
            if (j < line.size() && line[j] == u'"') {
                qsizetype k = j + 1;
                for (; k < line.size(); ++k) {
                    if (line[k] != u'"')
                        continue;
                    if (k + 1 < line.size() && line[k + 1] == u'"')
                        ++k;
                    else
                        break;
                }
                // The search starts after the closing quote: in "1,5",2 that quote is at 4, so the
                // comma at 5 ends the cell, not the one at 2. Without a closing quote k is the
                // line's size, and min() keeps the start in range.
                end = line.indexOf(separator, std::min(k + 1, line.size()), cs);
                quotedCell = true;
            }
        }
        // After a quoted cell, no separator found means it is the last one; searching again from i
        // would find a separator inside the quotes.
        if (end < 0 && !quotedCell)
            end = separator.size() == 1 ? line.indexOf(separator[0], i, cs)
                                        : line.indexOf(separator, i, cs);
        const QStringView cell = end < 0 ? line.mid(i) : line.mid(i, end - i);
        pieces.push_back({cell, quotes ? unquoted(cell, owned) : cell});
        // A separator at the very end leaves one more empty cell: 1,,2, gives four pieces.
        if (end < 0)
            return;
        i = end + separator.size();
    }
}


// The clipboard text ends at its first blank line, while a file is read on past blank ones. Null
// when the file cannot be opened or open() refuses its encoding; the message is dropped.
std::unique_ptr<LineReader> openSource(const QString& path, const QString& clipboard,
                                       qsizetype lineLimit)
{
    std::unique_ptr<LineReader> source;
    if (path == u"#") {
        source = std::make_unique<TextLines>(clipboard, 0, true);
    } else {
        auto lines = std::make_unique<FileLines>(path, 0);
        QString refused;
        if (!lines->open(refused) || !refused.isEmpty())
            return nullptr;
        source = std::move(lines);
    }
    source->setLineLimit(lineLimit);
    return source;
}

} // namespace datalines
