#include "matrixstore/dataexchange.h"

#include "matrixalgebra/constructors.h"
#include "matrixstore/matrixtext.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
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
constexpr int kExportTitle = 1952;  // "Daten/Matrix speichern/exportieren"
constexpr int kCanceled = 3956;     // "Berechnung unterbrochen"
constexpr int kWriteFailed = 3459;  // the file could not be written
constexpr int kNotANumber = 3457;   // file, line, column: the cell is no number
constexpr int kCellFailed = 3422;   // file, line, column, cell: the formula's failure
constexpr int kRaggedLine = 3470;   // file, line: another number of cells
constexpr int kRowCounts = 3429;    // two files chosen together with different line counts
constexpr int kUnknownWord = 3432;  // no separator or decimal sign
constexpr int kBadFormat = 3433;    // no number format of save
constexpr int kUtf16 = 3442;        // UTF-16 text without byte-order mark
constexpr int kLastDataFile = 22;   // settings entry
constexpr qint64 kTestIntervalMs = 1000;
constexpr qint64 kChunk = 1 << 16;
constexpr char16_t kMinusSign = 0x2212;

constexpr int kNoData = 3395;        // "No valid data found!"
constexpr int kImportingText = 3315; // "Importing data %1/%2: %3 %"
const QString kExactFormat = QStringLiteral("exact");

// The last file of the save dialog, while the program runs.
QString& lastSavePath()
{
    static QString path;
    return path;
}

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
        const QByteArray more = file_.read(kChunk);
        eof_ = more.isEmpty();
        buffer_ += more;
    }

    // The bytes of the next line; a line ends at CR LF, LF or a lone CR.
    bool nextBytes(QByteArrayView& bytes)
    {
        for (;;) {
            const char* d = buffer_.constData();
            const qsizetype n = buffer_.size();
            qsizetype j = pos_;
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
// or a second decimal mark, dates, a lone sign, a cut exponent, numbers side by side, a bare name.
bool refusedShape(const QString& cell)
{
    static const QRegularExpression shapes(QStringLiteral(
        R"(\d[.,]\d*[.,]|[.,]\d+[.,]|\d,|,\d|\d+([-/])\d+\1\d|^[-+]$|\d\.?[eEdD][-+]?(?![\w(])|[\d.]\s+[-+]?[\d.]|^[^\W\d]\w*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return shapes.match(cell).hasMatch();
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
        const qsizetype rowsBefore = base > 0 ? qsizetype(matrix_.rowCount()) : -1;
        int newColumns = -1;
        qsizetype rows = 0;
        QString line;
        qint64 number = 0;
        std::vector<Piece> pieces;
        std::deque<QString> owned;
        while (lines.next(line, number)) {
            splitLine(line, separator_, pieces, owned);
            if (newColumns < 0) {
                newColumns = all_ ? int(pieces.size()) : int(dataType_.size());
                matrix_.dataType = dataType_;
                MatrixStore::checkCellCount(1, qint64(base) + newColumns);
                for (int k = 0; k < newColumns; ++k) {
                    matrix_.columns.push_back(FieldColumn{source.header, {}});
                    if (imag_)
                        imag_->columns.push_back(FieldColumn{source.header, {}});
                }
            }
            int k = 0;
            for (int p = 0; p < int(pieces.size()); ++p) {
                if (!all_ && p < request_.dataType.size() &&
                    request_.dataType[p].toLower() == QLatin1Char('n'))
                    continue;
                if (k < newColumns &&
                    !setCell(pieces[size_t(p)], base + k, {source, number, p + 1}, errorText))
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
        if (rowsBefore >= 0 && rowsBefore != rows) {
            errorText = ComBas::resText(
                kRowCounts, {ComBas::rtfEscape(source.header), QString::number(rows),
                             ComBas::rtfEscape(matrix_.columns.front().header),
                             QString::number(rowsBefore)});
            return false;
        }
        return true;
    }

    MatrixField& matrix() { return matrix_; }
    std::optional<MatrixField>& imaginary() { return imag_; }

private:
    struct Place {
        const Source& source;
        qint64 line;
        int column;
    };

    QStringList placeOf(const Place& place, QStringView raw) const
    {
        return {ComBas::rtfEscape(place.source.header), QString::number(place.line),
                QString::number(place.column), ComBas::rtfEscape(raw.toString())};
    }

    bool setCell(const Piece& piece, int column, const Place& place, QString& errorText)
    {
        double re = 0.0;
        double im = 0.0;
        if (const std::optional<double> v = plainNumber(piece.value, fastDecimal_)) {
            re = *v;
        } else {
            QString cell = piece.value.toString();
            if (!decimal_.isEmpty() && decimal_ != u".")
                cell.replace(decimal_, QStringLiteral("."), Qt::CaseInsensitive);
            cell = cell.replace(QChar(kMinusSign), QLatin1Char('-')).trimmed();
            if (cell.isEmpty()) {
                re = 0.0;
            } else if (const std::optional<double> n = plainNumber(cell, u'.')) {
                re = *n;
            } else if (cell.startsWith(u'&') && matrixvalue::isNumeric(cell)) {
                re = matrixvalue::readNumber(cell);
            } else if (refusedShape(cell)) {
                errorText = ComBas::resText(kNotANumber, placeOf(place, piece.raw));
                return false;
            } else {
                QString why;
                const std::optional<CellValue> v = evaluate_(cell, why);
                if (!v) {
                    errorText = ComBas::resText(kCellFailed, placeOf(place, piece.raw) << why);
                    return false;
                }
                re = v->re;
                im = v->im;
            }
        }
        matrix_.columns[size_t(column)].values.push_back(re);
        if (im != 0.0 && !imag_) {
            imag_ = modMathMatrix::zeroedMatrix(u"1", matrix_);
            imag_->columns[size_t(column)].values.back() = im;
            return true;
        }
        if (imag_)
            imag_->columns[size_t(column)].values.push_back(im);
        return true;
    }

    const PieceEvaluator& evaluate_;
    const ImportRequest& request_;
    QString decimal_;
    QString separator_;
    bool all_;
    QChar fastDecimal_;
    QString dataType_;
    MatrixField matrix_;
    std::optional<MatrixField> imag_;
};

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

// A pattern of save: digits 0 and #, one decimal point, and an exponent E+ or E- (e too) with
// digits.
bool isNumberPattern(const QString& format)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[0#]*(\.[0#]*)?([eE][-+][0#]+)?$)"));
    return format.contains(QRegularExpression(QStringLiteral("[0#]"))) && pattern.match(format).hasMatch();
}

// The shortest text that reads back as the same double.
QString exactText(double x)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QString::fromLatin1(buffer, end - buffer);
}

// How save() writes one number: "exact", the configured format, or a pattern as given; the
// decimal mark is the decimal sign.
class CellWriter {
public:
    CellWriter(const QString& format, QString decimal) : decimal_(std::move(decimal))
    {
        const QString trimmed = format.trimmed();
        exact_ = trimmed.compare(kExactFormat, Qt::CaseInsensitive) == 0;
        plain_ = trimmed.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0;
        format_ = plain_ ? trimmed : ComBas::numberDisplay().numberFormat;
    }

    QString number(double x) const
    {
        if (exact_)
            return exactText(x).replace(QLatin1Char('.'), decimal_);
        QString text = ComBas::formatNumber(x, format_, false, plain_);
        // A pattern without a place for the digits shown ("#" for 0.3) writes 0.
        if (!std::any_of(text.begin(), text.end(), [](QChar c) { return isDigit(c); }))
            text = QStringLiteral("0");
        return text.replace(ComBas::numberDisplay().displayDecimal, decimal_);
    }

    // re + i·im; a matrix cell shows its real part always and a blank before a non-negative one.
    QString complex(double re, double im, bool matrixCell) const
    {
        QString text;
        if (matrixCell && re >= 0)
            text += QLatin1Char(' ');
        if (matrixCell || re != 0.0 || im == 0.0)
            text += number(re);
        if (matrixCell ? hasImag_ : im != 0.0) {
            text += im >= 0 ? QStringLiteral(" + i") : QStringLiteral(" - i");
            text += QChar(0x00B7) + number(std::fabs(im));
        }
        return text;
    }

    bool hasImag_ = false;

private:
    QString decimal_;
    QString format_;
    bool exact_ = false;
    bool plain_ = false;
};

// A cell in double quotes when it holds the separator or a quote.
QString csvCell(QString cell, const QString& separator)
{
    if (!cell.trimmed().contains(separator, Qt::CaseInsensitive) && !cell.contains(u'"') &&
        !cell.contains(u'\r') && !cell.contains(u'\n'))
        return cell;
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

} // namespace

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
            importer.matrix().source = folder;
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
    store.mutableField(id) = std::move(importer.matrix());
    result.id = id;
    if (importer.imaginary())
        result.imagId = store.storeMatrix(store.createNewTempMatrix(), *importer.imaginary(),
                                          false, QString());
    return result;
}

QString exportData(MatrixStore& store, DataExchangeHost* host, const ExportRequest& request)
{
    QString error;
    const std::optional<QString> separator = argumentCharacter(request.separator, "tab", error);
    const std::optional<QString> decimal =
        separator ? argumentCharacter(request.decimalSign, "point", error) : std::nullopt;
    if (!separator || !decimal)
        return error;
    const QString format = request.numberFormat.trimmed();
    if (format.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0 &&
        format.compare(kExactFormat, Qt::CaseInsensitive) != 0 && !isNumberPattern(format))
        return ComBas::resText(kBadFormat, ComBas::rtfEscape(format));
    CellWriter writer(format, *decimal);

    QString text;
    if (request.isMatrix) {
        const int id = matrixvalue::toWholeNumber(request.value);
        const int imagId = matrixvalue::toWholeNumber(request.imagPart);
        const MatrixField matrix = store.getMatrix(id);
        const MatrixField* imag = imagId > 0 ? &store.field(imagId) : nullptr;
        writer.hasImag_ = imag != nullptr;
        const int rows = matrix.rowCount();
        const int cols = matrix.columnCount();
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                text += QStringLiteral("\r\n");
            for (int j = 0; j < cols; ++j) {
                if (j > 0)
                    text += *separator;
                const double im = imag ? imag->columns[size_t(j)].values[size_t(i)] : 0.0;
                text += csvCell(writer.complex(matrix.columns[size_t(j)].values[size_t(i)], im,
                                               true),
                                *separator);
            }
        }
    } else {
        text = csvCell(writer.complex(request.value, request.imagPart, false), *separator);
    }

    const QString file = fileNameOf(request.file);
    if (request.file.trimmed() == QLatin1String("#")) {
        if (host)
            host->setClipboardText(text);
        return {};
    }
    QString path = file;
    if (path.isEmpty()) {
        path = host ? host->chooseSaveFile(ComBas::resText(kExportTitle), lastSavePath())
                    : QString();
        if (path.isEmpty())
            return ComBas::resText(kCanceled);
        lastSavePath() = path;
    }
    if (!atomicwrite::writeFile(path, ansi::encodePlainText(text)))
        return ComBas::resText(kWriteFailed, ComBas::rtfEscape(path));
    return {};
}

QString editText(MatrixStore& store, MatrixTextForm& textForm, int id)
{
    return textForm.matrixToText(store.getMatrix(id), QStringLiteral("\t"), false, false, false,
                                 false, 0, QString());
}
