#include "matrixstore/dataexchange.h"
#include "matrixstore/datawriter.h"

#include "matrixstore/matrixtext.h"
#include "matrixstore/datacell.h"
#include "matrixstore/datalines.h"
#include "matrixstore/loadproposal.h"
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
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

using datalines::Piece;

namespace {

constexpr int kImportTitle = 1950;  // "Daten/Matrix importieren"
constexpr int kCanceled = 3956;     // "Berechnung unterbrochen"
constexpr int kNotANumber = 3457;   // file, line, column: the cell is no number
constexpr int kCellFailed = 3422;   // file, line, column, cell: the formula's failure
constexpr int kRaggedLine = 3470;   // file, line: another number of cells
constexpr int kRowCounts = 3429;    // two files chosen together with different line counts
constexpr int kUnknownWord = 3432;  // no separator or decimal sign
constexpr int kLastDataFile = 22;   // settings entry
constexpr qint64 kTestIntervalMs = 1000;

constexpr int kNoData = 3395;        // "No valid data found!"
constexpr int kImportingText = 3315; // "Importing data %1/%2: %3 %"
constexpr int kCellLength = 3330;      // " (n characters)" after a cut cell
constexpr int kNoSuchSeparator = 3331; // the line holds no such separator, but these
constexpr int kHeaderHint = 3332;      // a header line? load(...) skips it
constexpr int kWholeCall = 3334;       // the call that loads the first lines
constexpr int kOtherDecimal = 3335;    // a number under the other decimal sign
constexpr int kLeftOut = 3349;         // n leaves out a column
constexpr int kEmptyCells = 3333;      // n empty cells were read as 0
constexpr int kOneMark = 3580;        // the decimal sign is the separator: cells must be quoted
constexpr int kCallStopsAtCell = 3775; // the proposed call, and the cell it cannot read either
constexpr int kCallStopsAtLine = 3776; // the proposed call, and the line of another length
constexpr int kOtherReading = 3777;    // under the other decimal sign the cells are other numbers
constexpr int kStopSign = 3778;        // the sign a number ends at
constexpr int kSkippedNumbers = 3779;  // a line of numbers of another length taken for a header
constexpr int kFooter = 3780;          // the lines after the data that are no data, and the way round
constexpr int kBrackets = 3781;        // cells in brackets were read as formulas, so positive
constexpr int kWholeNumber = 3783;     // another separator keeps a cut cell whole as one number
constexpr int kLostSign = 3650;        // a ? where the file's code page lost a sign
constexpr int kCurrency = 3651;        // cells read without their currency sign
constexpr int kCodeLike = 3652;        // cells such as 20-29 read as formulas
constexpr int kCodeAsText = 3653;      // a proposal takes cells such as 20-29 as text
constexpr int kCommaGroups = 3654;     // a decimal comma that may be a comma between groups
constexpr int kPipes = 3655;           // cells such as (1.5)|2 read as formulas
constexpr int kMarkerColumn = 3656;    // a column with markers of missing values left out
constexpr int kGroupsAlike = 3657;     // cells the other decimal sign reads as other numbers
constexpr int kTrailingMinus = 3658;   // cells with the minus after the number
constexpr int kTouching = 3659;        // numbers of a fixed-width file that touch
constexpr int kPartedCells = 3660;     // a comma parts the proposal's numbers into other ones
constexpr int kNotANumberShort = 3661; // a cell that is no number, before a proposed call
constexpr int kPercent = 3190;         // cells with a percent sign read as the number written
constexpr int kMarkerRows = 3191;      // rows left out for a cell without a value
constexpr int kOtherBlock = 3192;      // a line of numbers before lines of another length
constexpr int kMarkersEveryRow = 3226; // every row left out for a cell without a value

struct Source {
    QString path;      // what is read: "#" or a file path
    QString header;    // the name the columns are headed by
    QString name;      // the name messages give it
    QString clipboard; // the text of "#"
};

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

// A cell as the line below a matrix quotes it: plain text, cut as quotedCell() cuts it.
QString commentCell(const QString& raw)
{
    constexpr qsizetype kShown = 60;
    if (raw.size() <= kShown + 10)
        return raw;
    const qsizetype n = raw[kShown - 1].isHighSurrogate() ? kShown - 1 : kShown;
    return raw.left(n) + QChar(0x2026);
}

// A file's path as a message names it: a long one cut in its middle with "…", its end (the
// file's name) kept, so that the message stays short whatever folder the file is in.
constexpr qsizetype kShownPath = 60;

QString quotedPath(const QString& path)
{
    if (path.size() <= kShownPath)
        return ComBas::rtfEscape(path);
    constexpr qsizetype kHead = 16;
    qsizetype head = kHead;
    if (path[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = kShownPath - kHead - 1;
    if (path[path.size() - tail].isLowSurrogate())
        --tail;
    return ComBas::rtfEscape(path.left(head)) + QChar(0x2026) + ComBas::rtfEscape(path.right(tail));
}

// The sign a cell's number ends at, when that is neither a letter nor a mark of numbers,
// formulas or separators, and a digit stands before it, or after it where it leads the cell
// (blanks aside): % of 12,5%, : of 10:30:00, ° of 25 °C, £ of £ 12. Null for any other cell
// (the : of a label "Konto: 12345").
QChar stopSign(QStringView cell)
{
    const auto digitBeside = [cell](qsizetype i, int step) {
        for (i += step; i >= 0 && i < cell.size() && cell[i].isSpace(); i += step) {
        }
        return i >= 0 && i < cell.size() && cell[i].isDigit();
    };
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        const bool sign = c.isPunct() || c.isSymbol();
        if (sign && !QStringView(u"+-.,;|'()*/^&\"\u2212\u2019\u00B7").contains(c) &&
            (digitBeside(i, -1) || (digitBeside(i, 1) && cell.left(i).trimmed().size() <= 1)))
            return c;
    }
    return {};
}

// " The number ends at the sign %." for such a cell; else nothing.
QString stopSignText(QStringView cell)
{
    const QChar sign = stopSign(cell);
    if (sign.isNull())
        return {};
    return QStringLiteral(" ") + ComBas::resText(kStopSign, ComBas::rtfEscape(QString(sign)));
}

// A ? beside a digit: a sign the file's code page could not write (?1,5, 1?234,5).
bool lostSign(QStringView cell)
{
    static const QRegularExpression lost(QStringLiteral(R"(\?\s?\d|\d\?)"));
    return lost.match(cell.toString()).hasMatch();
}

// A number as a message shows it, with the display's decimal sign.
QString shownNumber(double v)
{
    const QChar shown = ComBas::numberDisplay().decimalMode == 1 ? u',' : u'.';
    return QString::number(v, 'g', 15).replace(u'.', shown);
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

// The first lines of a source as a proposal reads them, without the header lines.
class SampleLines final : public datalines::LineReader {
public:
    // Lines from `end` on are left out.
    // A long line is cut after its first cells (the last one dropped, which the cut may part).
    SampleLines(datalines::LineReader& lines, int headerLines, std::optional<qint64> end,
                const QString& separator)
        : lines_(lines), skip_(headerLines), end_(end), separator_(separator)
    {
    }
    bool next(QString& line, qint64& number) override
    {
        while (read_ < loadproposal::kSampleLines && lines_.next(line, number)) {
            ++read_;
            if (end_ && number >= *end_)
                return false;
            if (number > skip_) {
                cut(line);
                return true;
            }
        }
        return false;
    }
    bool stopped() const override { return lines_.stopped(); }
    double done() const override { return double(read_) / loadproposal::kSampleLines; }

private:
    void cut(QString& line) const
    {
        constexpr size_t kWidest = 256;
        const bool cut = line.size() >= datalines::kProposalLine;
        if (!cut && line.size() < qsizetype(kWidest))
            return;
        std::vector<Piece> pieces;
        std::deque<QString> owned;
        datalines::splitLine(line, separator_, pieces, owned);
        const size_t keep = std::min(cut && pieces.size() > 1 ? pieces.size() - 1 : pieces.size(), kWidest);
        if (keep == pieces.size())
            return;
        const QStringView last = pieces[keep - 1].raw;
        line.truncate(last.data() + last.size() - line.constData());
    }

    datalines::LineReader& lines_;
    qint64 skip_;
    std::optional<qint64> end_;
    QString separator_;
    int read_ = 0;
};

// The import of one matrix: columns grow source by source, row by row; imaginary parts
// appear with the first complex cell.
class Importer {
public:
    Importer(const PieceEvaluator& evaluate, const ImportRequest& request, QString decimalSign,
             QString separator)
        : evaluate_(evaluate), request_(request), decimal_(std::move(decimalSign)),
          separator_(std::move(separator)),
          all_(request.dataType.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0),
          cells_(decimal_)
    {
        QString type = request_.dataType;
        dataType_ = all_ ? QStringLiteral("yy") : type.remove(QLatin1Char('n'), Qt::CaseInsensitive);
    }

    // False when a line stopped the import (errorText set). Nothing read: no lines.
    bool addSource(const Source& source, datalines::LineReader& sourceLines, QString& errorText,
                   bool& empty, const std::function<bool(double)>& lineDone)
    {
        datalines::Records lines(sourceLines, separator_);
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
        size_t dataPieces = 0; // the cells of the first data line
        while (lines.next(line, number)) {
            datalines::splitLine(line, separator_, pieces, owned);
            if (decimal_ == separator_ && !toldApart(pieces)) {
                failure_ = Failure{number, 1, line, 0, 0};
                errorText = ComBas::resText(kOneMark, {quotedPath(source.name),
                                                       QString::number(number),
                                                       separatorName(separator_),
                                                       quotedCell(line)});
                return false;
            }
            const bool endsWithSeparator =
                pieces.size() > 1 && pieces.back().raw.trimmed().isEmpty();
            allTrailing = allTrailing && endsWithSeparator;
            if (newColumns < 0) {
                newColumns = all_ ? int(pieces.size()) : int(dataType_.size());
                matrix_.dataType = dataType_;
                MatrixStore::checkCellCount(1, qint64(base) + newColumns);
                matrix_.columns.reserve(size_t(base) + size_t(newColumns));
                values_.reserve(size_t(base) + size_t(newColumns));
                for (int k = 0; k < newColumns; ++k) {
                    matrix_.columns.push_back(FieldColumn{source.header, {}});
                    values_.emplace_back();
                    if (imag_)
                        imag_->emplace_back();
                }
            }
            if (newColumns > 0 && hints_)
                makeRoom(base, rows, lines);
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
                bool marker = false;
                if (k < newColumns &&
                    !setCell(pieces[size_t(p)], base + k, at, p + 1, last ? trailing : inner,
                             errorText, marker)) {
                    if (rows > 0)
                        errorText += footerHint(lines, source, number, line, dataPieces);
                    return false;
                }
                if (marker) {
                    // A cell without a value (n.d., #N/A, <0,05): the row is left out.
                    for (int c = base; c < base + k; ++c) {
                        values_[size_t(c)].pop_back();
                        if (imag_)
                            (*imag_)[size_t(c)].pop_back();
                    }
                    if (markers_.count++ == 0)
                        markers_.first = Failure{number, p + 1, pieces[size_t(p)].value.trimmed().toString(), 0, 0};
                    k = -1;
                    break;
                }
                ++k;
            }
            if (k < 0) {
                if (!lineDone(lines.done()))
                    return false;
                continue;
            }
            if (k != newColumns) {
                failure_ = Failure{number, 0, {}, k, newColumns};
                errorText = ComBas::resText(kRaggedLine, {quotedPath(source.name),
                                                          QString::number(number),
                                                          QString::number(k),
                                                          QString::number(newColumns)});
                if (rows > 0)
                    errorText += footerHint(lines, source, number, line, dataPieces);
                return false;
            }
            if (rows == 0)
                dataPieces = pieces.size();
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
                kRowCounts, {quotedPath(source.name), QString::number(rows),
                             ComBas::rtfEscape(matrix_.columns.front().header),
                             QString::number(rowsBefore)});
            return false;
        }
        return true;
    }

    void setFolder(const QString& folder) { matrix_.source = folder; }

    qint64 markerRows() const { return markers_.count; }
    // Why a source loaded no row where markers left its rows out (more than `before` so far);
    // else nothing.
    QString markersEveryRowText(qint64 before) const
    {
        if (markers_.count <= before)
            return {};
        return u' ' + ComBas::resText(kMarkersEveryRow, {quotedCell(markers_.first.cell),
                                                          QString::number(markers_.first.line),
                                                          QString::number(markers_.first.column)});
    }

    // Where a source stopped: the line, and the cell (column and text) or the cells it has.
    struct Failure {
        qint64 line = 0;
        int column = 0;
        QString cell;
        int cells = 0;
        int expected = 0;
    };
    const std::optional<Failure>& failure() const { return failure_; }
    // For a check of a proposal: no hint at a call of load() in the messages, and no room made
    // ahead for rows that a few lines never fill (a wide line would take it a column each).
    void withoutHints() { hints_ = false; }

    // The matrix read, its values moved out of the import.
    MatrixField takeMatrix() { return take(std::move(matrix_), values_); }
    std::optional<MatrixField> takeImaginary()
    {
        if (!imag_)
            return std::nullopt;
        MatrixField shape = matrix_;
        for (FieldColumn& c : shape.columns)
            c.values.clear();
        return take(shape, *imag_);
    }

    // "n empty cells were read as 0 (first: line l, column c)", and the cells in brackets
    // read as positive numbers; or nothing.
    QString emptyCellsComment() const
    {
        QStringList said;
        if (empties_.count > 0)
            said << ComBas::resText(kEmptyCells, {QString::number(empties_.count),
                                                  QString::number(empties_.line),
                                                  QString::number(empties_.column)});
        if (brackets_.count > 0)
            said << ComBas::resText(kBrackets, {QString::number(brackets_.count),
                                                commentCell(brackets_.first.cell),
                                                QString::number(brackets_.first.line),
                                                QString::number(brackets_.first.column)});
        if (percent_.count > 0)
            said << ComBas::resText(kPercent, {QString::number(percent_.count),
                                               commentCell(percent_.first.cell),
                                               QString::number(percent_.first.line),
                                               QString::number(percent_.first.column)});
        if (markers_.count > 0)
            said << ComBas::resText(kMarkerRows, {QString::number(markers_.count),
                                                  commentCell(markers_.first.cell),
                                                  QString::number(markers_.first.line),
                                                  QString::number(markers_.first.column)});
        if (currency_.count > 0)
            said << ComBas::resText(kCurrency, {QString::number(currency_.count),
                                                currencySigns_.join(QStringLiteral(", ")),
                                                QString::number(currency_.first.line),
                                                QString::number(currency_.first.column)});
        if (codes_.count > 0)
            said << ComBas::resText(kCodeLike, {QString::number(codes_.count),
                                                commentCell(codes_.first.cell),
                                                shownNumber(codeValue_),
                                                QString::number(codes_.first.line),
                                                QString::number(codes_.first.column)});
        if (pipes_.count > 0)
            said << ComBas::resText(kPipes, {QString::number(pipes_.count),
                                             commentCell(pipes_.first.cell),
                                             shownNumber(pipeValue_),
                                             QString::number(pipes_.first.line),
                                             QString::number(pipes_.first.column)});
        if (minus_.count > 0)
            said << ComBas::resText(kTrailingMinus, {QString::number(minus_.count),
                                                     commentCell(minus_.first.cell),
                                                     QString::number(minus_.first.line),
                                                     QString::number(minus_.first.column)});
        // Every cell read under both decimal signs, as other numbers: the other reading.
        if (alike_.count > 0 && !decided_)
            said << ComBas::resText(kGroupsAlike, {QString::number(alike_.count),
                                                   commentCell(alike_.first.cell),
                                                   shownNumber(alikeValues_.first),
                                                   QString::number(alike_.first.line),
                                                   QString::number(alike_.first.column),
                                                   separatorName(QString(cells_.otherDecimal())),
                                                   shownNumber(alikeValues_.second)});
        // One comment: the second one goes on after the first one's mark.
        for (qsizetype k = 1; k < said.size(); ++k)
            if (said[k].startsWith(QStringLiteral("' ")))
                said[k].remove(0, 2);
        return said.join(QStringLiteral("; "));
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
    void makeRoom(int base, qsizetype rows, const datalines::Records& lines)
    {
        const std::vector<double>& first = values_[size_t(base)];
        if (first.size() < first.capacity())
            return;
        const double share = std::clamp(lines.done(), 1e-9, 1.0);
        // Room ahead of about 65536 cells over all columns: a line of a million cells makes
        // room for few rows, not a kilobyte a cell.
        const size_t slack = std::max<size_t>(1, 65536 / std::max<size_t>(1, values_.size() - size_t(base)));
        const size_t target = std::min(size_t(double(rows) / share * 1.1) + slack,
                                       size_t(rows) * 64 + slack);
        for (size_t j = size_t(base); j < values_.size(); ++j) {
            values_[j].reserve(target);
            if (imag_)
                (*imag_)[j].reserve(target);
        }
    }

    // The line that stopped the load after data lines, and every line after it to the end of
    // the source, hold no data (a footer such as END): how to load without them. Else nothing.
    QString footerHint(datalines::Records& lines, const Source& source, qint64 number,
                       const QString& stopped, size_t dataPieces) const
    {
        constexpr int kLooked = 50; // lines after it looked at
        if (!hints_ || source.name != source.header)
            return {};
        // Numbers that touch (12.345-123.456) are data that the separator does not part.
        if (const qsizetype start = datacell::touchingAt(stopped); start >= 0) {
            const qsizetype from = stopped.lastIndexOf(u' ', start) + 1;
            const qsizetype to = stopped.indexOf(u' ', start);
            return u' ' + ComBas::resText(kTouching, {QString::number(number),
                                                       quotedCell(QStringView(stopped).mid(from, to < 0 ? -1 : to - from).trimmed())});
        }
        QString line;
        qint64 at = 0;
        std::vector<Piece> pieces;
        std::deque<QString> owned;
        // A line of as many cells with digits in them is a line of data the load does not read
        // (4,50 S in the last line), no footer.
        datalines::splitLine(stopped, separator_, pieces, owned);
        if (pieces.size() == dataPieces && std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) {
                return std::any_of(p.value.begin(), p.value.end(), [](QChar c) { return c.isDigit(); });
            }))
            return {};
        // A line of numbers under the other decimal sign is data.
        if (const QChar other = cells_.otherDecimal(); !other.isNull()) {
            datalines::splitLine(stopped, separator_, pieces, owned);
            const datacell::CellReader otherCells{QString(other)};
            if (pieces.size() == dataPieces &&
                std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
                    return !cells_.readsUnder(p.value) && otherCells.read(p.value).kind == datacell::Reading::Number;
                }))
                return {};
        }
        for (int k = 0; k < kLooked; ++k) {
            if (!lines.next(line, at)) {
                loadproposal::Call copied = typedCall();
                copied.headerLines = 0;
                return u' ' + ComBas::resText(kFooter, {QString::number(number),
                                                        quotedCell(QStringView(stopped).trimmed()),
                                                        ComBas::rtfEscape(callText(QStringLiteral("#"), copied))});
            }
            datalines::splitLine(line, separator_, pieces, owned);
            if (pieces.size() == dataPieces &&
                std::any_of(pieces.begin(), pieces.end(), [this](const Piece& p) {
                    return cells_.read(p.value).kind == datacell::Reading::Number;
                }))
                return {};
        }
        return {};
    }

    // The call of load() as typed.
    loadproposal::Call typedCall() const
    {
        const QString type = request_.dataType.trimmed();
        return {all_ || type.isEmpty() ? QStringLiteral("all") : type, request_.headerLines,
                decimal_, separator_};
    }

    // load()'s arguments for a call.
    static QString callText(const QString& name, const loadproposal::Call& call)
    {
        // A long path is named once, at the start of the message: the call has "…" for it.
        QString text = name.size() > kShownPath ? QString(QChar(0x2026))
                       : name.contains(u';')     ? u'"' + name + u'"'
                                                 : name;
        text += QStringLiteral("; ") + call.dataType + QStringLiteral("; ") +
                QString::number(call.headerLines);
        if (call.decimal != u"." || call.separator != u"\t")
            text += QStringLiteral("; ") + separatorName(call.decimal) + QStringLiteral("; ") +
                    separatorName(call.separator);
        return text;
    }

    // The message of a cell that is no number: where it stands, the cell, and a word on why
    // when the cell or the file's first lines tell (no such separator in the line, a number
    // under the other decimal sign, the call that loads the first lines).
    QString refusal(const Line& at, int column, const Piece& piece, int text, const QString& why,
                    bool byMarks) const
    {
        const QStringView raw = piece.raw;
        QStringList args{quotedPath(at.source.name), QString::number(at.number),
                         QString::number(column), quotedCell(raw)};
        if (text == kCellFailed)
            args << why;
        QString message = ComBas::resText(text, args);
        // Before a proposed call, a cell that is no number is said in short: the call follows.
        const qsizetype headSize = message.size();
        QString shortHead = text == kNotANumber ? ComBas::resText(kNotANumberShort, args) : message.left(headSize);
        QStringList held;
        if (at.pieces == 1) {
            held = separatorsIn(at.text, decimal_);
            if (!held.isEmpty())
                message += QStringLiteral(" ") +
                           ComBas::resText(kNoSuchSeparator,
                                           {ComBas::rtfEscape(separatorName(separator_)),
                                            ComBas::rtfEscape(held.join(QStringLiteral(", ")))});
        }
        const QChar other = cells_.otherDecimal();
        const bool otherReads =
            byMarks && !other.isNull() &&
            datacell::CellReader(other).readsUnder(
                piece.value, separator_ == u"," && piece.raw.trimmed().startsWith(u'"'));
        if (otherReads)
            message += QStringLiteral(" ") + ComBas::resText(kOtherDecimal, separatorName(other));
        // Of a long cell (a whole line of another separator) its start tells as much.
        else if (const QStringView start = piece.value.left(datalines::kProposalLine); lostSign(start))
            message += QStringLiteral(" ") + ComBas::resText(kLostSign);
        else if (datacell::touchingAt(start) >= 0)
            message += QStringLiteral(" ") + ComBas::resText(kTouching, {QString::number(at.number),
                                                                      quotedCell(piece.value.trimmed())});
        else
            message += stopSignText(start);
        // Hints at a call of load() for what load() read itself, not for another window's text.
        if (!hints_ || at.source.name != at.source.header)
            return message;
        // A line of the first lines: they may tell the call that loads them.
        const bool sampled = at.first || (at.number <= loadproposal::kSampleLines && text == kNotANumber);
        if (const std::unique_ptr<datalines::LineReader> head =
                sampled ? datalines::openSource(at.source.path, at.source.clipboard,
                                                datalines::kProposalLine)
                        : nullptr) {
            const loadproposal::Call typed = typedCall();
            const QChar sheet = ComBas::numberDisplay().decimalMode == 1 ? u',' : u'.';
            bool stopped = false;
            const std::vector<loadproposal::Proposal> ranked =
                loadproposal::proposals(*head, typed, sheet, &stopped);
            if (stopped)
                return message; // Escape stopped the proposal: no call that was not made
            if (!ranked.empty()) {
                const loadproposal::Proposal& proposal = ranked.front();
                const std::optional<loadproposal::Proposal::Marker>& marker = proposal.noRow;
                if (proposal.call == typed && !marker)
                    return message;
                // A header's cell that a formula failed to read gets no formula advice before
                // the call that skips it.
                if (proposal.call.headerLines >= at.number)
                    shortHead = ComBas::resText(kNotANumberShort, args);
                // Markers in every row and every column of numbers: no call, but why.
                if (marker)
                    return shortHead + message.mid(headSize) + u' ' +
                           ComBas::resText(kMarkersEveryRow, {quotedCell(marker->cell),
                                                              QString::number(marker->line),
                                                              QString::number(marker->column)});
                const Checked checked = check(at.source, proposal.call, proposal.footer);
                if (checked.stopped)
                    return message; // Escape stopped the check: no call that was not tried
                if (checked.failure) {
                    // Where it stops, another separator or decimal sign may read every line from
                    // the same one on, taking as many columns.
                    for (size_t k = 1; k < ranked.size(); ++k) {
                        const loadproposal::Call& other = ranked[k].call;
                        if (other == typed || ranked[k].noRow || other.headerLines > proposal.call.headerLines ||
                            takenColumns(other) < takenColumns(proposal.call))
                            continue;
                        const Checked tried = check(at.source, other, ranked[k].footer);
                        if (tried.stopped)
                            return message;
                        if (!tried.failure)
                            return shortHead + message.mid(headSize) + QStringLiteral(" ") +
                                   proposalText(at, ranked[k], tried);
                    }
                }
                return shortHead + message.mid(headSize) + QStringLiteral(" ") +
                       proposalText(at, proposal, checked);
            }
        }
        if (!at.first)
            return message;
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
        if (names || comment) {
            // load() as typed, with the header count that skips this line; a line of names
            // that was not split names the separator it shows.
            loadproposal::Call call = typedCall();
            call.headerLines = int(at.number);
            if (!comment && !held.isEmpty())
                call.separator = separatorFromName(held.first());
            message += QStringLiteral(" ") +
                       ComBas::resText(kHeaderHint, {QString::number(at.number),
                                                     ComBas::rtfEscape(callText(at.source.header, call))});
        }
        return message;
    }

    // Where the call stops on the lines a proposal reads (no failure when it loads them all),
    // or that Escape stopped the check.
    struct Checked {
        std::optional<Failure> failure;
        bool stopped = false;
    };

    // The columns a call takes: every one for "all" (as many as the first lines hold), else
    // its letters other than n.
    static int takenColumns(const loadproposal::Call& call)
    {
        if (call.dataType.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
            return std::numeric_limits<int>::max();
        return int(call.dataType.size() - call.dataType.count(u'n', Qt::CaseInsensitive));
    }

    // What a proposal tells: the call, checked on the lines it was made of; where that stops,
    // the cell or line; and the other decimal sign's reading where that gives other numbers.
    QString proposalText(const Line& at, const loadproposal::Proposal& proposal,
                         const Checked& checked) const
    {
        const Source& source = at.source;
        const loadproposal::Call& p = proposal.call;
        const loadproposal::Call typed = typedCall();
        const QString call = ComBas::rtfEscape(callText(source.header, p));
        QString text;
        const std::optional<Failure>& failed = checked.failure;
        if (failed && failed->column > 0)
            text = ComBas::resText(kCallStopsAtCell, {call, QString::number(failed->line),
                                                      QString::number(failed->column),
                                                      quotedCell(failed->cell)}) +
                   stopSignText(failed->cell);
        else if (failed)
            text = ComBas::resText(kCallStopsAtLine, {call, QString::number(failed->line),
                                                      QString::number(failed->cells),
                                                      QString::number(failed->expected)});
        else if (p.headerLines == at.number && p.dataType == typed.dataType &&
                 p.decimal == typed.decimal)
            text = ComBas::resText(kHeaderHint, {QString::number(p.headerLines), call});
        else
            text = ComBas::resText(kWholeCall, call) +
                   (p.dataType.contains(u'n') ? u' ' + ComBas::resText(kLeftOut) : QString());
        if (proposal.codeLike && p.dataType.contains(u'n'))
            text += u' ' + ComBas::resText(kCodeAsText, quotedCell(*proposal.codeLike));
        if (proposal.commaGroups && p.decimal == u",")
            text += u' ' + ComBas::resText(kCommaGroups, {quotedCell(proposal.commaGroups->first),
                                                          shownNumber(proposal.commaGroups->second)});
        if (proposal.footer && !failed) {
            // The data lines copied alone load from the clipboard.
            loadproposal::Call copied = p;
            copied.headerLines = 0;
            text += u' ' + ComBas::resText(kFooter, {QString::number(*proposal.footer),
                                                     quotedCell(footerText(source, *proposal.footer)),
                                                     ComBas::rtfEscape(callText(QStringLiteral("#"), copied))});
        }
        if (const std::optional<loadproposal::Proposal::Skipped>& skipped = proposal.skipped)
            text += u' ' + (skipped->cells == skipped->columns
                                ? ComBas::resText(kOtherBlock, QString::number(skipped->line))
                                : ComBas::resText(kSkippedNumbers, {QString::number(skipped->line),
                                                                    QString::number(skipped->cells),
                                                                    QString::number(skipped->columns)}));
        if (const std::optional<loadproposal::WholeCell>& whole = proposal.whole)
            text += u' ' + ComBas::resText(kWholeNumber,
                                           {separatorName(whole->call.separator),
                                            quotedCell(whole->cell), shownNumber(whole->value),
                                            ComBas::rtfEscape(callText(source.header, whole->call))});
        if (const std::optional<loadproposal::PartedCell>& parted = proposal.parted)
            text += u' ' + ComBas::resText(kPartedCells,
                                           {separatorName(parted->call.separator),
                                            quotedCell(parted->cell),
                                            ComBas::rtfEscape(parted->pieces.join(QStringLiteral(" | "))),
                                            ComBas::rtfEscape(callText(source.header, parted->call))});
        if (const std::optional<loadproposal::Proposal::Marker>& marker = proposal.marker)
            text += u' ' + ComBas::resText(kMarkerColumn, {QString::number(marker->column),
                                                            quotedCell(marker->cell),
                                                            QString::number(marker->line)});
        if (proposal.touched)
            text += u' ' + ComBas::resText(kTouching, {QString::number(proposal.touched->first),
                                                        quotedCell(proposal.touched->second)});
        if (const std::optional<loadproposal::OtherReading>& other = proposal.other) {
            text += u' ' + ComBas::resText(kOtherReading,
                                           {separatorName(other->call.decimal),
                                            quotedCell(other->cell), shownNumber(other->otherValue),
                                            shownNumber(other->value),
                                            ComBas::rtfEscape(callText(source.header, other->call))});
        }
        return text;
    }

    // The text of a line of the source's first lines.
    static QString footerText(const Source& source, qint64 number)
    {
        const std::unique_ptr<datalines::LineReader> head =
            datalines::openSource(source.path, source.clipboard, datalines::kProposalLine);
        QString line;
        qint64 at = 0;
        while (head && head->next(line, at))
            if (at == number)
                return line.trimmed();
        return {};
    }

    Checked check(const Source& source, const loadproposal::Call& call,
                  std::optional<qint64> footer) const
    {
        const std::unique_ptr<datalines::LineReader> head =
            datalines::openSource(source.path, source.clipboard, datalines::kProposalLine);
        if (!head)
            return {};
        SampleLines lines(*head, call.headerLines, footer, call.separator);
        const ImportRequest request{source.path, call.dataType, call.headerLines, call.decimal,
                                    call.separator};
        Importer checked(evaluate_, request, call.decimal, call.separator);
        checked.withoutHints();
        QString errorText;
        bool empty = true;
        qint64 t0 = keystate::clock().nowMs();
        bool stopped = false;
        const auto lineDone = [&](double) {
            const qint64 now = keystate::clock().nowMs();
            if (now - t0 <= kTestIntervalMs)
                return true;
            t0 = now;
            stopped = keystate::escapePoller().escapePressed();
            return !stopped;
        };
        if (checked.addSource(source, lines, errorText, empty, lineDone))
            return {};
        return {stopped ? std::nullopt : checked.failure(), stopped};
    }

    // marker: the cell marks a missing value; nothing is set.
    bool setCell(const Piece& piece, int column, const Line& at, int position, Empties& empties,
                 QString& errorText, bool& marker)
    {
        double re = 0.0;
        double im = 0.0;
        const bool commaGroups = separator_ == u"," && piece.raw.trimmed().startsWith(u'"');
        const datacell::Reading cell = cells_.read(piece.value, commaGroups);
        switch (cell.kind) {
        case datacell::Reading::Number:
            re = cell.value;
            if (cell.otherValue) [[unlikely]] {
                if (alike_.count++ == 0) {
                    alike_.first = Failure{at.number, position, piece.value.trimmed().toString(), 0, 0};
                    alikeValues_ = {cell.value, *cell.otherValue};
                }
            }
            decided_ = decided_ || cell.decided;
            if (!cell.currency.isEmpty()) [[unlikely]] {
                if (currency_.count++ == 0)
                    currency_.first = Failure{at.number, position, {}, 0, 0};
                if (!currencySigns_.contains(cell.currency))
                    currencySigns_ << cell.currency;
            }
            if (cell.trailingMinus && minus_.count++ == 0) [[unlikely]]
                minus_.first = Failure{at.number, position, piece.value.trimmed().toString(), 0, 0};
            if (cell.bracketed && brackets_.count++ == 0) [[unlikely]]
                brackets_.first = Failure{at.number, position, piece.value.trimmed().toString(), 0, 0};
            if (cell.percent && percent_.count++ == 0) [[unlikely]]
                percent_.first = Failure{at.number, position, piece.value.trimmed().toString(), 0, 0};
            break;
        case datacell::Reading::Empty:
            if (empties.count++ == 0) {
                empties.line = at.number;
                empties.column = position;
            }
            break;
        case datacell::Reading::Refused:
            if (datacell::missingMarker(piece.value)) {
                marker = true;
                return true;
            }
            // A check reads the start of a long line only: no copy of a whole line.
            failure_ = Failure{at.number, position, piece.raw.left(datalines::kProposalLine).toString(), 0, 0};
            errorText = refusal(at, position, piece, kNotANumber, {}, cell.byMarks);
            return false;
        case datacell::Reading::Formula: {
            if (datacell::missingMarker(piece.value)) {
                marker = true;
                return true;
            }
            QString why;
            const std::optional<CellValue> v = evaluate_(cell.formula, why);
            if (!v) {
                failure_ = Failure{at.number, position, piece.raw.toString(), 0, 0};
                errorText = refusal(at, position, piece, kCellFailed, why, false);
                return false;
            }
            re = v->re;
            im = v->im;
            if (datacell::codeLike(cell.formula) && codes_.count++ == 0) {
                codes_.first = Failure{at.number, position, piece.value.trimmed().toString(), 0, 0};
                codeValue_ = re;
            }
            if (cell.formula.contains(u'|') && pipes_.count++ == 0) {
                pipes_.first = Failure{at.number, position, piece.value.trimmed().toString(), 0, 0};
                pipeValue_ = re;
            }
            break;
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
    datacell::CellReader cells_;
    QString dataType_;
    MatrixField matrix_; // the headers and data type; the values grow in values_
    std::vector<std::vector<double>> values_;
    std::optional<std::vector<std::vector<double>>> imag_;
    Empties empties_;
    // Amounts in brackets, (15.25) or ($4.50): negative, as an accounting export means them.
    struct Brackets {
        qint64 count = 0;
        Failure first;
    } brackets_;
    // Amounts read without their currency sign, and the signs.
    Brackets currency_;
    QStringList currencySigns_;
    // Cells such as 20-29 (a range, a phone number) read as formulas, and the first one's value.
    Brackets codes_;
    double codeValue_ = 0.0;
    // Cells such as (1.5)|2, where | is "or", read as formulas.
    Brackets pipes_;
    double pipeValue_ = 0.0;
    // Cells that the other decimal sign reads as other numbers (1.234), the first one's values
    // under both; a cell that only this decimal sign reads decides.
    Brackets alike_;
    std::pair<double, double> alikeValues_;
    bool decided_ = false;
    // Numbers with the minus after them (287,30-).
    Brackets minus_;
    // Numbers before a percent sign, read as written.
    Brackets percent_;
    // Rows left out for a cell without a value in a taken column.
    Brackets markers_;
    std::optional<Failure> failure_;
    bool hints_ = true;
};

} // namespace

namespace dataexchange_detail {

// A separator or decimal sign as typed: a word of the table, a lone blank as "space", one
// character as itself (blanks around it aside), what stands in double quotes, or a text of
// several characters that is no word.
std::optional<QString> argumentCharacter(const QString& typed, const char* byDefault,
                                         QString& errorText)
{
    const QString trimmed = typed.trimmed();
    if (typed.isEmpty())
        return separatorFromName(QLatin1String(byDefault));
    if (trimmed.isEmpty())
        return QStringLiteral(" ");
    // In double quotes: exactly what stands inside them (";" is a semicolon).
    if (trimmed.size() >= 3 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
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
        sources.push_back({file, file, host ? host->clipboardName() : file,
                           host ? host->clipboardText() : QString()});
    } else if (!file.isEmpty() && QFileInfo(file).isFile()) {
        sources.push_back({file, file, file, {}});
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
            sources.push_back({path, ComBas::getFileName(path), ComBas::getFileName(path), {}});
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
        std::unique_ptr<datalines::LineReader> lines;
        if (source.path == QLatin1String("#")) {
            lines = std::make_unique<datalines::TextLines>(source.clipboard, request.headerLines, true);
        } else {
            auto fileLines = std::make_unique<datalines::FileLines>(source.path, request.headerLines);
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
        const qint64 markersBefore = importer.markerRows();
        if (lines) {
            importer.setFolder(folder);
            stopped = !importer.addSource(source, *lines, result.errorText, empty, lineDone);
        }
        if (!stopped && empty)
            result.errorText = ComBas::resText(kNoData) + importer.markersEveryRowText(markersBefore);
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
