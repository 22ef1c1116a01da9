#include "matrixstore/dataexchange.h"
#include "matrixstore/datawriter.h"

#include "matrixalgebra/constructors.h"
#include "matrixstore/matrixtext.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/ansi.h"
#include "platform/core/keystate.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/progress.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <memory>
#include <string_view>

namespace {

constexpr int kImportTitle = 1950;  // "Daten/Matrix importieren"
constexpr int kCanceled = 3956;     // "Berechnung unterbrochen"
constexpr int kNotANumber = 3457;   // file, line, column: the cell is no number
constexpr int kCellFailed = 3422;   // file, line, column, cell: the formula's failure
constexpr int kRaggedLine = 3470;   // file, line: another number of cells
constexpr int kRowCounts = 3429;    // two files chosen together with different line counts
constexpr int kUnknownWord = 3432;  // no separator or decimal sign
constexpr int kUtf16 = 3442;        // UTF-16 text without byte-order mark
constexpr int kLastDataFile = 22;   // settings entry
constexpr qint64 kTestIntervalMs = 1000;
constexpr qint64 kChunk = 1 << 16;
constexpr char16_t kMinusSign = 0x2212;

constexpr int kNoData = 3395;        // "No valid data found!"
constexpr int kImportingText = 3315; // "Importing data %1/%2: %3 %"
constexpr int kCellLength = 3330;      // " (n characters)" after a cut cell
constexpr int kNoSuchSeparator = 3331; // the line holds no such separator, but these
constexpr int kHeaderHint = 3332;      // a header line? load(...) skips it
constexpr int kEmptyCells = 3333;      // n empty cells were read as 0
constexpr int kOneMark = 3580;        // the decimal sign is the separator: cells must be quoted
constexpr qsizetype kLongestFormula = 1000; // a longer cell is no formula of a data file

struct Source {
    QString path;   // what is read: "#" or a file path
    QString header; // the name the columns are headed by
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The data lines of one source, one at a time, with their line numbers in the source.
class LineReader {
public:
    virtual ~LineReader() = default;
    // False at the end.
    virtual bool next(QString& line, qint64& number) = 0;
    // The share read so far, 0 to 1.
    virtual double done() const = 0;
};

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
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

// Lines of a text held whole: the clipboard (up to its first blank line) or a UTF-16 file.
class TextLines final : public LineReader {
public:
    TextLines(QStringView text, int headerLines, bool stopAtBlank)
        : lines_(splitLines(text)), index_(std::max(headerLines, 0)), stopAtBlank_(stopAtBlank)
    {
    }
    bool next(QString& line, qint64& number) override
    {
        while (index_ < lines_.size()) {
            const qsizetype k = index_++;
            if (lines_[k].trimmed().isEmpty()) {
                if (stopAtBlank_)
                    index_ = lines_.size();
                continue;
            }
            line = lines_[k];
            number = k + 1;
            return true;
        }
        return false;
    }
    double done() const override
    {
        return lines_.isEmpty() ? 1.0 : double(index_) / double(lines_.size());
    }

private:
    QStringList lines_;
    qsizetype index_;
    bool stopAtBlank_;
};

// A line's bytes as text: ASCII, else UTF-8 when valid, else Windows-1252.
QString decodeLine(QByteArrayView bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? ansi::fromCp1252(bytes) : text;
}

// The lines of a file read in chunks: the whole file is never held as one text.
class FileLines final : public LineReader {
public:
    explicit FileLines(const QString& path, int headerLines) : file_(path), skip_(headerLines) {}

    // The start of the file: false when it cannot be opened. UTF-16 with a byte-order mark is
    // decoded whole; without one it is refused (errorText).
    bool open(QString& errorText)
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

    bool next(QString& line, qint64& number) override
    {
        if (wide_)
            return wide_->next(line, number);
        QByteArrayView bytes;
        while (nextBytes(bytes)) {
            ++number_;
            if (number_ <= skip_)
                continue;
            bool blank = true;
            for (const char c : bytes)
                blank = blank && (c == ' ' || c == '\t' || c == '\f' || c == '\v');
            if (blank)
                continue;
            line = decodeLine(bytes);
            number = number_;
            return true;
        }
        return false;
    }

    double done() const override
    {
        if (wide_)
            return wide_->done();
        return size_ > 0 ? double(file_.pos() - (buffer_.size() - pos_)) / double(size_) : 1.0;
    }

private:
    static bool looksLikeUtf16(QByteArrayView head)
    {
        int even = 0, odd = 0;
        for (qsizetype i = 0; i < head.size(); ++i)
            if (head[i] == '\0')
                ++(i % 2 ? odd : even);
        return 4 * std::max(even, odd) >= head.size() && head.size() >= 2;
    }

    void fill()
    {
        buffer_.remove(0, pos_);
        pos_ = 0;
        // A long line takes chunks as large as what it holds already: reading it is linear.
        const QByteArray more = file_.read(std::max<qint64>(kChunk, buffer_.size()));
        eof_ = more.isEmpty();
        buffer_ += more;
    }

    // The bytes of the next line; a line ends at CR LF, LF or a lone CR.
    bool nextBytes(QByteArrayView& bytes)
    {
        qsizetype scanned = 0; // bytes after pos_ known to hold no line end
        for (;;) {
            const char* d = buffer_.constData();
            const qsizetype n = buffer_.size();
            qsizetype j = pos_ + scanned;
            while (j < n && d[j] != '\n' && d[j] != '\r')
                ++j;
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

    QFile file_;
    qint64 skip_;
    qint64 size_ = 0;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    qint64 number_ = 0;
    std::optional<TextLines> wide_;
};

// A cell of a line: as it stands in the file, and its content without the quotes.
struct Piece {
    QStringView raw;
    QStringView value;
};

// The content of a cell in double quotes ("1.5", "a ""b"""), else the cell.
QStringView unquoted(QStringView cell, std::deque<QString>& owned)
{
    const QStringView t = cell.trimmed();
    if (t.size() < 2 || !t.startsWith(u'"') || !t.endsWith(u'"'))
        return cell;
    const QStringView inner = t.mid(1, t.size() - 2);
    if (!inner.contains(u'"'))
        return inner;
    owned.push_back(inner.toString().replace(QStringLiteral("\"\""), QStringLiteral("\"")));
    return owned.back();
}

// Splits a line at the separator; a blank separator takes a run of blanks as one and ignores
// blanks at both ends. A separator inside double quotes belongs to the cell.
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
            while (i < n && (quoted || !isBlank(line[i])))
                quoted ^= line[i++] == u'"';
            const QStringView cell = line.mid(start, i - start);
            pieces.push_back({cell, unquoted(cell, owned)});
        }
        return;
    }
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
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
                end = line.indexOf(separator, std::min(k + 1, line.size()), cs);
                quotedCell = true;
            }
        }
        if (end < 0 && !quotedCell)
            end = separator.size() == 1 ? line.indexOf(separator[0], i, cs)
                                        : line.indexOf(separator, i, cs);
        const QStringView cell = end < 0 ? line.mid(i) : line.mid(i, end - i);
        pieces.push_back({cell, quotes ? unquoted(cell, owned) : cell});
        if (end < 0)
            return;
        i = end + separator.size();
    }
}

// The value of a plain number: a sign, digits with at most one decimal mark ("." or decimal),
// an exponent with e, E, d or D. Nothing else, blanks around it aside.
std::optional<double> plainNumber(QStringView cell, QChar decimal)
{
    cell = cell.trimmed();
    char digits[80];
    int n = 0;
    const qsizetype size = cell.size();
    if (size == 0 || size > 64)
        return std::nullopt;
    qsizetype i = 0;
    if (cell[0] == u'+') {
        ++i;
    } else if (cell[0] == u'-' || cell[0] == kMinusSign) {
        digits[n++] = '-';
        ++i;
    }
    bool any = false;
    bool mark = false;
    for (; i < size; ++i) {
        const QChar c = cell[i];
        if (isDigit(c)) {
            digits[n++] = char(c.unicode());
            any = true;
        } else if ((c == u'.' || c == decimal) && !mark) {
            digits[n++] = '.';
            mark = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < size && QStringView(u"eEdD").contains(cell[i])) {
        digits[n++] = 'e';
        ++i;
        if (i < size && (cell[i] == u'+' || cell[i] == u'-' || cell[i] == kMinusSign))
            digits[n++] = cell[i++] == u'+' ? '+' : '-';
        bool exponent = false;
        for (; i < size && isDigit(cell[i]); ++i) {
            digits[n++] = char(cell[i].unicode());
            exponent = true;
        }
        if (!exponent)
            return std::nullopt;
    }
    if (i != size)
        return std::nullopt;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(digits, digits + n, v);
    if (ec == std::errc::result_out_of_range) {
        // Below the range of a double is 0; beyond it the formula reading reports the overflow.
        if (std::string_view(digits, size_t(n)).find("e-") != std::string_view::npos)
            return 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != digits + n)
        return std::nullopt;
    return v;
}

// Shapes that other programs write and a formula would read as another number: grouped digits
// or a second decimal mark, dates and month periods (2024-01, 12/2024), a lone sign, a cut
// exponent, a Fortran exponent without its letter (1.5-300), numbers side by side, a bare name,
// a comment line's first cell (# or %). The sign of an exponent belongs to it: "2e-3*4" is no
// cut exponent.
bool refusedShape(const QString& cell)
{
    static const QRegularExpression shapes(QStringLiteral(
        R"(\d[.,]\d*[.,]|[.,]\d+[.,]|\d,|,\d|\d+([-/])\d+\1\d|^\d{4}[-/]\d{1,2}$|^\d{1,2}[-/]\d{4}$|^[-+]?\d*\.\d+[-+]\d{3}$|^[-+]$|\d\.?[eEdD](?:[-+]|(?![-+]))(?![\w(])|[\d.]\s+[-+]?[\d.]|^[^\W\d]\w*$|^[#%])"),
        QRegularExpression::UseUnicodePropertiesOption);
    return shapes.match(cell).hasMatch();
}

// A number whose digits a spreadsheet grouped (1.275,71 or 1.234 under the decimal comma,
// 1,275.71 under the decimal point, where 1,234 may be a decimal comma and stays refused): its
// text without the grouping marks. Refused (nothing, and refused set): a number whose other
// mark breaks the grouping (1.5 or 1.23.4 under the decimal comma), and a month as a dotted
// period (01.2024). Any other cell: nothing.
std::optional<QString> ungrouped(QStringView cell, QChar decimal, bool& refused)
{
    refused = false;
    if (decimal != u',' && decimal != u'.')
        return std::nullopt;
    cell = cell.trimmed();
    // A month with its leading zero is no number under either sign; under the decimal comma the
    // point is no decimal mark, so M.YYYY is none either.
    const qsizetype n = cell.size();
    if ((n == 6 || n == 7) && cell[n - 5] == u'.') {
        static const QRegularExpression month(QStringLiteral(R"(^0[1-9]\.\d{4}$)"));
        static const QRegularExpression shortMonth(
            QStringLiteral(R"(^(0?[1-9]|1[0-2])\.\d{4}$)"));
        if (month.match(cell.toString()).hasMatch() ||
            (decimal == u',' && shortMonth.match(cell.toString()).hasMatch())) {
            refused = true;
            return std::nullopt;
        }
    }
    const QChar group = decimal == u',' ? u'.' : u',';
    if (!cell.contains(group))
        return std::nullopt;
    static const QRegularExpression byPoints(
        QStringLiteral(R"(^[-+\x{2212}]?\d{1,3}(\.\d{3})+(,\d*)?$)"));
    static const QRegularExpression byCommas(
        QStringLiteral(R"(^[-+\x{2212}]?\d{1,3}(,\d{3})+\.\d*$)"));
    if ((decimal == u',' ? byPoints : byCommas).match(cell.toString()).hasMatch())
        return cell.toString().remove(group);
    static const QRegularExpression numberShape(
        QStringLiteral(R"(^[-+\x{2212}]?[\d.,]*\d[\d.,]*([eEdD][-+\x{2212}]?\d+)?$)"));
    refused = numberShape.match(cell.toString()).hasMatch();
    return std::nullopt;
}

// A cell as a message quotes it: at most about 60 characters, a longer one cut with "…" and
// its length.
QString quotedCell(QStringView raw)
{
    constexpr qsizetype kShown = 60;
    if (raw.size() <= kShown + 10)
        return ComBas::rtfEscape(raw.toString());
    qsizetype n = kShown;
    if (raw[n - 1].isHighSurrogate())
        --n;
    return ComBas::rtfEscape(raw.left(n).toString()) + QChar(0x2026) +
           ComBas::resText(kCellLength, QString::number(raw.size()));
}

// The separators a line holds that would have split it, as load() names them.
QStringList separatorsIn(QStringView line, const QString& decimal)
{
    QStringList held;
    const struct {
        QChar c;
        const char* name;
    } candidates[] = {{u'\t', "tab"}, {u';', "semicolon"}, {u',', "comma"}, {u'|', "|"}};
    for (const auto& s : candidates)
        if (line.contains(s.c) && decimal != QString(s.c))
            held << QLatin1String(s.name);
    const QStringView t = line.trimmed();
    if (t.contains(u' '))
        held << QStringLiteral("space");
    return held;
}

// Under one mark for the decimal sign and the separator, the cells of a line can be told apart
// only where no two unquoted cells stand side by side: 1,5,2,5 may be 1.5 and 2.5 or four cells.
bool toldApart(const std::vector<Piece>& pieces)
{
    const auto quoted = [](const Piece& p) { return p.raw.trimmed().startsWith(u'"'); };
    for (size_t k = 1; k < pieces.size(); ++k)
        if (!quoted(pieces[k - 1]) && !quoted(pieces[k]))
            return false;
    return true;
}

// The name of a separator as load() takes it.
QString separatorName(const QString& separator)
{
    static const std::pair<const char*, const char*> names[] = {
        {"\t", "tab"}, {" ", "space"}, {",", "comma"}, {";", "semicolon"}, {".", "point"},
        {"\r\n", "newline"}};
    for (const auto& [text, name] : names)
        if (separator == QLatin1String(text))
            return QLatin1String(name);
    return separator;
}

// The import of one matrix: columns grow source by source, row by row; imaginary parts
// appear with the first complex cell.
class Importer {
public:
    Importer(const PieceEvaluator& evaluate, const ImportRequest& request, QString decimalSign,
             QString separator)
        : evaluate_(evaluate), request_(request), decimal_(std::move(decimalSign)),
          separator_(std::move(separator)),
          all_(request.dataType.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0),
          fastDecimal_(decimal_.size() == 1 ? decimal_[0] : QChar(u'.'))
    {
        QString type = request_.dataType;
        dataType_ = all_ ? QStringLiteral("yy") : type.remove(QLatin1Char('n'), Qt::CaseInsensitive);
    }

    // False when a line stopped the import (errorText set). Nothing read: no lines.
    bool addSource(const Source& source, LineReader& lines, QString& errorText, bool& empty,
                   const std::function<bool(double)>& lineDone)
    {
        const int base = matrix_.columnCount();
        const qsizetype rowsBefore = base > 0 ? qsizetype(values_.front().size()) : -1;
        int newColumns = -1;
        qsizetype rows = 0;
        QString line;
        qint64 number = 0;
        std::vector<Piece> pieces;
        std::deque<QString> owned;
        // Every line so far ended with the separator: its empty last cell is no column.
        bool allTrailing = separator_ != u" ";
        Empties inner;    // the empty cells of the source
        Empties trailing; // the empty last cells of lines that end with the separator
        while (lines.next(line, number)) {
            splitLine(line, separator_, pieces, owned);
            if (decimal_ == separator_ && !toldApart(pieces)) {
                errorText = ComBas::resText(kOneMark, {ComBas::rtfEscape(source.header),
                                                       QString::number(number),
                                                       separatorName(separator_)});
                return false;
            }
            const bool endsWithSeparator =
                pieces.size() > 1 && pieces.back().raw.trimmed().isEmpty();
            allTrailing = allTrailing && endsWithSeparator;
            if (newColumns < 0) {
                newColumns = all_ ? int(pieces.size()) : int(dataType_.size());
                matrix_.dataType = dataType_;
                MatrixStore::checkCellCount(1, qint64(base) + newColumns);
                for (int k = 0; k < newColumns; ++k) {
                    matrix_.columns.push_back(FieldColumn{source.header, {}});
                    values_.emplace_back();
                    if (imag_)
                        imag_->emplace_back();
                }
            }
            if (newColumns > 0)
                makeRoom(base, rows, lines.done());
            const Line at{source, number, line, int(pieces.size()), rows == 0};
            int k = 0;
            for (int p = 0; p < int(pieces.size()); ++p) {
                if (!all_ && p < request_.dataType.size() &&
                    request_.dataType[p].toLower() == QLatin1Char('n'))
                    continue;
                const bool last = endsWithSeparator && p + 1 == int(pieces.size());
                // The separator at the end of a line adds no cell beyond those the data type takes.
                if (last && !all_ && k == newColumns)
                    continue;
                if (k < newColumns &&
                    !setCell(pieces[size_t(p)], base + k, at, p + 1, last ? trailing : inner,
                             errorText))
                    return false;
                ++k;
            }
            if (k != newColumns) {
                errorText = ComBas::resText(kRaggedLine, {ComBas::rtfEscape(source.header),
                                                          QString::number(number),
                                                          QString::number(k),
                                                          QString::number(newColumns)});
                return false;
            }
            if (++rows % 65536 == 0)
                MatrixStore::checkCellCount(rows, qint64(base) + newColumns);
            if (!lineDone(lines.done()))
                return false;
        }
        empty = rows == 0;
        if (empty)
            return true;
        if (allTrailing && all_ && newColumns > 1) {
            // A separator at the end of every line, as loggers write: no column of zeros.
            matrix_.columns.pop_back();
            values_.pop_back();
            if (imag_)
                imag_->pop_back();
        } else {
            inner = merged(inner, trailing); // the empty last cells were cells after all
        }
        if (empties_.count == 0)
            empties_ = inner; // the first empty cell of the first source that has one
        else
            empties_.count += inner.count;
        if (rowsBefore >= 0 && rowsBefore != rows) {
            errorText = ComBas::resText(
                kRowCounts, {ComBas::rtfEscape(source.header), QString::number(rows),
                             ComBas::rtfEscape(matrix_.columns.front().header),
                             QString::number(rowsBefore)});
            return false;
        }
        return true;
    }

    void setFolder(const QString& folder) { matrix_.source = folder; }

    // The matrix read, its values moved out of the import.
    MatrixField takeMatrix() { return take(matrix_, values_); }
    std::optional<MatrixField> takeImaginary()
    {
        if (!imag_)
            return std::nullopt;
        MatrixField shape = matrix_;
        for (FieldColumn& c : shape.columns)
            c.values.clear();
        return take(shape, *imag_);
    }

    // "n empty cells were read as 0 (first: line l, column c)", or nothing.
    QString emptyCellsComment() const
    {
        if (empties_.count == 0)
            return {};
        return ComBas::resText(kEmptyCells, {QString::number(empties_.count),
                                             QString::number(empties_.line),
                                             QString::number(empties_.column)});
    }

private:
    struct Line {
        const Source& source;
        qint64 number;
        QStringView text;
        int pieces;
        bool first; // no data line of the source read before it
    };
    struct Empties {
        qint64 count = 0;
        qint64 line = 0;
        int column = 0;
    };

    // Both counts; the first of the two first ones.
    static Empties merged(Empties a, const Empties& b)
    {
        if (b.count == 0)
            return a;
        if (a.count == 0 || std::pair(b.line, b.column) < std::pair(a.line, a.column)) {
            a.line = b.line;
            a.column = b.column;
        }
        a.count += b.count;
        return a;
    }

    static MatrixField take(MatrixField shape, std::vector<std::vector<double>>& values)
    {
        for (size_t j = 0; j < values.size() && j < shape.columns.size(); ++j)
            shape.columns[j].values = std::move(values[j]);
        return shape;
    }

    // Room for the rows still to come, estimated from the share of the source read so far, so
    // that the columns grow about once instead of doubling (a doubling holds the old and the
    // new values at once). Room not filled takes address space only.
    void makeRoom(int base, qsizetype rows, double done)
    {
        const std::vector<double>& first = values_[size_t(base)];
        if (first.size() < first.capacity())
            return;
        const double share = std::clamp(done, 1e-9, 1.0);
        const size_t target = std::min(size_t(double(rows) / share * 1.1) + 1024,
                                       size_t(rows) * 64 + 1024);
        for (size_t j = size_t(base); j < values_.size(); ++j) {
            values_[j].reserve(target);
            if (imag_)
                (*imag_)[j].reserve(target);
        }
    }

    // The message of a cell that is no number: where it stands, the cell, and a word on why
    // when the line itself tells (no such separator in it, a header line).
    QString refusal(const Line& at, int column, QStringView raw, int text, const QString& why) const
    {
        QStringList args{ComBas::rtfEscape(at.source.header), QString::number(at.number),
                         QString::number(column), quotedCell(raw)};
        if (text == kCellFailed)
            args << why;
        QString message = ComBas::resText(text, args);
        QStringList held;
        if (at.pieces == 1) {
            held = separatorsIn(at.text, decimal_);
            if (!held.isEmpty())
                message += QStringLiteral(" ") +
                           ComBas::resText(kNoSuchSeparator,
                                           {ComBas::rtfEscape(separatorName(separator_)),
                                            ComBas::rtfEscape(held.join(QStringLiteral(", ")))});
        }
        // A first line of names or of comments may be a header: the call that skips it.
        // Words that data files write for a value (True, NA, nan) are no header.
        const QStringView line = at.text.trimmed();
        static const QRegularExpression valueWord(
            QStringLiteral(R"re(^\s*"?[-+]?(true|false|nan|na|n/a|inf|infinity|null|none)"?\s*$)re"),
            QRegularExpression::CaseInsensitiveOption);
        const bool names = std::any_of(raw.begin(), raw.end(), [](QChar c) {
            return c.isLetter() && !QStringView(u"eEdD").contains(c);
        }) && !valueWord.match(raw.toString()).hasMatch();
        const bool comment = line.startsWith(u'#') || line.startsWith(u'%');
        if (at.first && (names || comment)) {
            // load() as typed, with the header count that skips this line; a line of names
            // that was not split names the separator it shows.
            QString separator = separator_;
            if (!comment && !held.isEmpty())
                separator = separatorFromName(held.first());
            const QString type = request_.dataType.trimmed();
            QString call = at.source.header + QStringLiteral("; ") +
                           (type.isEmpty() ? QStringLiteral("all") : type) + QStringLiteral("; ") +
                           QString::number(at.number);
            if (decimal_ != u"." || separator != u"\t")
                call += QStringLiteral("; ") + separatorName(decimal_) + QStringLiteral("; ") +
                        separatorName(separator);
            message += QStringLiteral(" ") +
                       ComBas::resText(kHeaderHint, {QString::number(at.number), ComBas::rtfEscape(call)});
        }
        return message;
    }

    bool setCell(const Piece& piece, int column, const Line& at, int position, Empties& empties,
                 QString& errorText)
    {
        double re = 0.0;
        double im = 0.0;
        bool refused = false;
        const std::optional<QString> plain = ungrouped(piece.value, fastDecimal_, refused);
        if (refused) {
            errorText = refusal(at, position, piece.raw, kNotANumber, {});
            return false;
        }
        const QStringView value = plain ? QStringView(*plain) : piece.value;
        if (const std::optional<double> v = plainNumber(value, fastDecimal_)) {
            re = *v;
        } else if (piece.value.size() > kLongestFormula) {
            errorText = refusal(at, position, piece.raw, kNotANumber, {});
            return false;
        } else {
            QString cell = piece.value.toString();
            if (!decimal_.isEmpty() && decimal_ != u".")
                cell.replace(decimal_, QStringLiteral("."), Qt::CaseInsensitive);
            cell = cell.replace(QChar(kMinusSign), QLatin1Char('-')).trimmed();
            if (cell.isEmpty()) {
                re = 0.0;
                if (empties.count++ == 0) {
                    empties.line = at.number;
                    empties.column = position;
                }
            } else if (const std::optional<double> n = plainNumber(cell, u'.')) {
                re = *n;
            } else if (cell.startsWith(u'&') && matrixvalue::isNumeric(cell)) {
                re = matrixvalue::readNumber(cell);
            } else if (refusedShape(cell)) {
                errorText = refusal(at, position, piece.raw, kNotANumber, {});
                return false;
            } else {
                QString why;
                const std::optional<CellValue> v = evaluate_(cell, why);
                if (!v) {
                    errorText = refusal(at, position, piece.raw, kCellFailed, why);
                    return false;
                }
                re = v->re;
                im = v->im;
            }
        }
        values_[size_t(column)].push_back(re);
        if (im != 0.0 && !imag_) {
            imag_.emplace(values_.size());
            for (size_t j = 0; j < values_.size(); ++j) {
                (*imag_)[j].reserve(values_[j].capacity());
                (*imag_)[j].resize(values_[j].size());
            }
            (*imag_)[size_t(column)].back() = im;
            return true;
        }
        if (imag_)
            (*imag_)[size_t(column)].push_back(im);
        return true;
    }

    const PieceEvaluator& evaluate_;
    const ImportRequest& request_;
    QString decimal_;
    QString separator_;
    bool all_;
    QChar fastDecimal_;
    QString dataType_;
    MatrixField matrix_; // the headers and data type; the values grow in values_
    std::vector<std::vector<double>> values_;
    std::optional<std::vector<std::vector<double>>> imag_;
    Empties empties_;
};

} // namespace

namespace dataexchange_detail {

// A separator or decimal sign as typed: a word of the table, a lone blank as "space", one
// character as itself (blanks around it aside) or a text of several characters that is no word.
std::optional<QString> argumentCharacter(const QString& typed, const char* byDefault,
                                         QString& errorText)
{
    const QString trimmed = typed.trimmed();
    if (typed.isEmpty())
        return separatorFromName(QLatin1String(byDefault));
    if (trimmed.isEmpty())
        return QStringLiteral(" ");
    const QString named = separatorFromName(trimmed);
    if (named != trimmed || trimmed.size() == 1)
        return named;
    bool word = !trimmed.isEmpty();
    for (const QChar c : trimmed)
        word = word && c.isLetter();
    if (word) {
        errorText = ComBas::resText(kUnknownWord, ComBas::rtfEscape(typed.trimmed()));
        return std::nullopt;
    }
    return trimmed;
}

} // namespace dataexchange_detail

QString fileNameOf(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

QString separatorFromName(const QString& name)
{
    static const struct {
        const char* name;
        const char* text;
    } kNames[] = {{"point", "."}, {"comma", ","},  {"semicolon", ";"},
                  {"tab", "\t"},  {"space", " "}, {"newline", "\r\n"}};
    for (const auto& n : kNames)
        if (name.trimmed().compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(n.text);
    return name;
}

using dataexchange_detail::argumentCharacter;

ImportResult importData(MatrixStore& store, DataExchangeHost* host, ProgressDisplay* progress,
                        const PieceEvaluator& evaluate, const ImportRequest& request)
{
    ImportResult result;
    const std::optional<QString> separator = argumentCharacter(request.separator, "tab", result.errorText);
    const std::optional<QString> decimal =
        separator ? argumentCharacter(request.decimalSign, "point", result.errorText) : std::nullopt;
    if (!separator || !decimal)
        return result;
    const QString file = fileNameOf(request.file);

    std::vector<Source> sources;
    QString folder;
    if (request.file.trimmed() == QLatin1String("#")) {
        sources.push_back({file, file});
    } else if (!file.isEmpty() && QFileInfo(file).isFile()) {
        sources.push_back({file, file});
    } else {
        const QStringList chosen = host ? host->chooseOpenFiles(ComBas::resText(kImportTitle),
                                                                ComBas::readSetting(kLastDataFile))
                                        : QStringList();
        if (chosen.isEmpty()) {
            result.errorText = ComBas::resText(kCanceled);
            return result;
        }
        ComBas::writeSetting(kLastDataFile, chosen.first());
        folder = ComBas::getFilePath(chosen.first());
        for (const QString& path : chosen)
            sources.push_back({path, ComBas::getFileName(path)});
    }

    keystate::escapePoller().escapePressed(); // only a press from now on counts
    qint64 t0 = keystate::clock().nowMs();
    const int id = store.createNewTempMatrix();
    Importer importer(evaluate, request, *decimal, *separator);
    bool canceled = false;
    const auto lineDone = [&](double share) {
        const qint64 now = keystate::clock().nowMs();
        if (now - t0 <= kTestIntervalMs)
            return true;
        if (keystate::escapePoller().escapePressed()) {
            canceled = true;
            return false;
        }
        t0 = now;
        if (progress)
            progress->showProgress(QString::number(std::nearbyint(30.0 + 70.0 * share)), 1, false);
        return true;
    };

    bool stopped = false;
    for (size_t i = 0; i < sources.size() && !stopped; ++i) {
        const Source& source = sources[i];
        if (progress) {
            progress->showProgress(QString(), 0, true);
            // The header may be empty, which would leave its placeholder standing.
            progress->showProgress(ComBas::resText(kImportingText,
                                                   {QString::number(i + 1),
                                                    QString::number(sources.size())})
                                       .replace(QStringLiteral("%3#&!"), source.header),
                                   1, false);
        }
        std::unique_ptr<LineReader> lines;
        if (source.path == QLatin1String("#")) {
            lines = std::make_unique<TextLines>(host ? host->clipboardText() : QString(),
                                                request.headerLines, true);
        } else {
            auto fileLines = std::make_unique<FileLines>(source.path, request.headerLines);
            QString refused;
            const bool opened = fileLines->open(refused);
            if (!refused.isEmpty()) {
                result.errorText = refused;
                stopped = true;
                break;
            }
            if (opened)
                lines = std::move(fileLines);
        }
        bool empty = true;
        if (lines) {
            importer.setFolder(folder);
            stopped = !importer.addSource(source, *lines, result.errorText, empty, lineDone);
        }
        if (!stopped && empty)
            result.errorText = ComBas::resText(kNoData);
    }
    if (progress) {
        progress->clearHint();
        progress->showProgress(QString(), 0, true);
    }
    if (canceled)
        result.errorText = ComBas::resText(kCanceled);
    if (stopped)
        return result;
    result.comment = importer.emptyCellsComment();
    std::optional<MatrixField> imaginary = importer.takeImaginary();
    store.mutableField(id) = importer.takeMatrix();
    result.id = id;
    if (imaginary)
        result.imagId = store.storeMatrix(store.createNewTempMatrix(), std::move(*imaginary),
                                          false, QString());
    return result;
}
