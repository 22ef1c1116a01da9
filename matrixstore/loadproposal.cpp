#include "matrixstore/loadproposal.h"

#include "matrixstore/datacell.h"
#include "platform/core/keystate.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace loadproposal {
namespace {

using Line = std::pair<QString, qint64>;

// Lines already read, handed out again.
class HeldLines final : public datalines::LineReader {
public:
    explicit HeldLines(const std::vector<Line>& lines) : lines_(lines) {}
    bool next(QString& line, qint64& number) override
    {
        if (index_ >= lines_.size())
            return false;
        std::tie(line, number) = lines_[index_++];
        return true;
    }
    double done() const override { return 1.0; }

private:
    const std::vector<Line>& lines_;
    size_t index_ = 0;
};

// Marker: a cell that marks a missing or failed value (#DIV/0!, NA, n.d., -).
enum class Kind { Number, Empty, Text, Marker };

struct Record {
    qint64 number = 0;
    std::vector<QString> cells;
    std::vector<bool> quoted; // the cell stood in double quotes
};

// The cells of a line that a proposal looks at.
constexpr size_t kWidest = 256;

std::vector<Record> recordsOf(const std::vector<Line>& lines, const QString& separator)
{
    HeldLines held(lines);
    datalines::Records records(held, separator);
    std::vector<Record> out;
    QString text;
    qint64 number = 0;
    std::vector<datalines::Piece> pieces;
    std::deque<QString> owned;
    while (records.next(text, number)) {
        datalines::splitLine(text, separator, pieces, owned);
        // A cut line's last cell may be cut too; the first cells of a wide line tell its kind.
        if (text.size() >= datalines::kProposalLine && pieces.size() > 1)
            pieces.pop_back();
        if (pieces.size() > kWidest)
            pieces.resize(kWidest);
        Record r{number, {}, {}};
        for (const datalines::Piece& p : pieces) {
            r.cells.push_back(p.value.toString());
            r.quoted.push_back(p.raw.trimmed().startsWith(u'"'));
        }
        out.push_back(std::move(r));
    }
    return out;
}

// A cell as a column of numbers holds it: a number, a formula of numbers (3+4i), or empty. A
// formula that still shows a separator is no cell of numbers but several cells.
Kind kindOf(const datacell::CellReader& reader, const QString& cell, bool commaGroups = false)
{
    if (datacell::missingMarker(cell))
        return Kind::Marker;
    const datacell::Reading r = reader.read(cell, commaGroups);
    switch (r.kind) {
    case datacell::Reading::Number: return Kind::Number;
    case datacell::Reading::Empty: return Kind::Empty;
    case datacell::Reading::Refused: return Kind::Text;
    case datacell::Reading::Formula: break;
    }
    // 20-29 or 030-1234567 calculates, but a column of such cells holds ranges or numbers of
    // a phone, not numbers.
    if (datacell::codeLike(r.formula))
        return Kind::Text;
    const bool digit = std::any_of(r.formula.begin(), r.formula.end(), [](QChar c) { return c.isDigit(); });
    const bool words = std::any_of(r.formula.begin(), r.formula.end(), [](QChar c) {
        return (c.isLetter() && !QStringView(u"ieE").contains(c)) || QStringView(u";,\t|:").contains(c);
    });
    return digit && !words ? Kind::Number : Kind::Text;
}

// A comment line of numpy, Octave or gnuplot, or a line that a label opens (Gain: 10, as an
// instrument's preamble writes them): never a line of data, whatever it holds. A spreadsheet's
// error value (#DIV/0!) opens a line of data.
bool isComment(const Record& r)
{
    if (r.cells.empty())
        return false;
    const QString first = r.cells.front().trimmed();
    return (first.startsWith(u'#') && !datacell::spreadsheetError(first)) || first.startsWith(u'%') ||
           (first.endsWith(u':') && std::any_of(first.begin(), first.end(), [](QChar c) { return c.isLetter(); }));
}

struct Decimal {
    QString sign;
    std::optional<OtherReading> other; // the call is filled in by propose()
    // The decimal comma won on cells such as 1,234 alone, which a comma between groups of
    // digits writes as well: the first one, and its value so grouped.
    std::optional<std::pair<QString, double>> commaGroups;
};

// 1,234 or -12,500,000: digits a comma may group as well as part at a decimal comma.
std::optional<double> commaGrouped(const QString& cell)
{
    static const QRegularExpression grouped(QStringLiteral(R"(^[-+]?[1-9]\d{0,2}(,\d{3})+$)"));
    if (!grouped.match(cell).hasMatch())
        return std::nullopt;
    return QString(cell).remove(u',').toDouble();
}

// The number of a cell that holds it with a unit or a sign after it (12,5 kg, 21,5 °C, 16,91%).
std::optional<QString> unitNumber(const QString& cell)
{
    static const QRegularExpression unit(QStringLiteral(
        R"(^([-+\x{2212}]?\d[\d.,]*)\s?(%|\x{2030}|\x{00B0}\s?[CF]?|kg|g|mg|t|m|cm|mm|km|\x{00B5}m|nm|l|ml|)"
        R"(s|ms|min|h|V|mV|A|mA|W|kW|kWh|Hz|kHz|MHz|Pa|hPa|kPa|bar|mbar|K|Stk\.?|pcs|St\.?)$)"));
    const QRegularExpressionMatch m = unit.match(cell.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// The decimal sign the cells show: the one under which more of them are numbers. Where both
// read as many, a cell that reads as another number under each lets the sheet's sign decide;
// else the sign stays as typed.
Decimal decimalOf(const std::vector<Record>& records, const QString& separator, const QString& typed,
                  QChar sheet)
{
    if (separator == u".")
        return {QStringLiteral(","), {}, {}};
    const datacell::CellReader point(QStringLiteral("."));
    const datacell::CellReader comma(QStringLiteral(","));
    if (separator == u",") {
        // Cells of a comma file hold a comma only in quotes: a decimal comma where more of them
        // read so than grouped ("1,5" of pandas' decimal=','), else the point.
        int byPoint = 0;
        int byComma = 0;
        std::optional<std::tuple<QString, double, double>> differs;
        for (const Record& r : records)
            for (size_t j = 0; j < r.cells.size(); ++j) {
                if (!r.quoted[j] || !r.cells[j].contains(u','))
                    continue;
                const datacell::Reading rp = point.read(r.cells[j], true);
                const datacell::Reading rc = comma.read(r.cells[j]);
                const bool p = rp.kind == datacell::Reading::Number;
                const bool c = rc.kind == datacell::Reading::Number;
                byPoint += p && !c;
                byComma += c && !p;
                if (p && c && !differs)
                    differs.emplace(r.cells[j].trimmed(), rp.value, rc.value);
            }
        if (byComma != byPoint || !differs)
            return {byComma > byPoint ? QStringLiteral(",") : QStringLiteral("."), {}, {}};
        // "1,234" alone: grouped or a decimal comma, as the sheet's sign has it.
        const auto& [cell, pointValue, commaValue] = *differs;
        const bool byCommaSign = sheet == u',';
        OtherReading other;
        other.cell = cell;
        other.value = byCommaSign ? commaValue : pointValue;
        other.otherValue = byCommaSign ? pointValue : commaValue;
        return {byCommaSign ? QStringLiteral(",") : QStringLiteral("."), other, {}};
    }
    int byPoint = 0;
    int byComma = 0;
    std::optional<std::tuple<QString, double, double>> differs; // the cell, by point, by comma
    std::optional<std::pair<QString, double>> grouped; // the first comma cell 1,234
    bool otherCommas = false; // a cell that only the decimal comma reads, not as 1,234
    for (const Record& r : records)
        for (const QString& whole : r.cells) {
            if (whole.trimmed().isEmpty())
                continue;
            // 12,5 kg shows its decimal sign as 12,5 does.
            const QString cell = unitNumber(whole).value_or(whole);
            const bool p = kindOf(point, cell) == Kind::Number;
            const bool c = kindOf(comma, cell) == Kind::Number;
            byPoint += p && !c;
            byComma += c && !p;
            if (c && !p) {
                const std::optional<double> g = commaGrouped(cell.trimmed());
                otherCommas = otherCommas || !g;
                if (g && !grouped)
                    grouped.emplace(cell.trimmed(), *g);
            }
            if (differs || !p || !c)
                continue;
            const datacell::Reading rp = point.read(cell);
            const datacell::Reading rc = comma.read(cell);
            if (rp.kind == datacell::Reading::Number && rc.kind == datacell::Reading::Number &&
                rp.value != rc.value)
                differs.emplace(cell.trimmed(), rp.value, rc.value);
        }
    if (byComma > byPoint)
        return {QStringLiteral(","), {}, otherCommas ? std::nullopt : grouped};
    if (byPoint > byComma)
        return {QStringLiteral("."), {}, {}};
    if (!differs)
        return {typed == u"," ? typed : QStringLiteral("."), {}, {}};
    const auto& [cell, pointValue, commaValue] = *differs;
    const bool byCommaSign = sheet == u',';
    OtherReading other;
    other.cell = cell;
    other.value = byCommaSign ? commaValue : pointValue;
    other.otherValue = byCommaSign ? pointValue : commaValue;
    return {byCommaSign ? QStringLiteral(",") : QStringLiteral("."), other, {}};
}

// The lines split at one separator, and what they tell under it.
struct Split {
    QString separator;
    std::vector<Record> records;
    Decimal decimal;
    std::vector<std::vector<Kind>> kinds; // of every record's cells; none for a comment line
    size_t columns = 0; // the number of cells of most lines that hold a number
    int alike = 0;      // lines of that many cells that hold a number
    bool dataLike = false; // a line holds more numbers than texts
    int balance = 0;    // their numbers less their cells of text
    int numbers = 0;    // their numbers
    int block = 0;      // the lines of the data block that hold a number
    // The data block: the longest run of lines of that many cells, from its first line that
    // holds a number to its last; the first line after it when no data follows (a footer).
    size_t start = 0;
    size_t end = 0; // one past the block's last line
    std::optional<size_t> footer;
    // The last line before the data that holds no number has as many cells as the data.
    std::optional<bool> headerFits;
    // Every line has as many cells, and every cell of the data block is a number.
    bool partsAlike = false;
    // Cells in double quotes that hold the separator: quoted for it.
    int quotedHeld = 0;
    // Cells of the data block that hold another separator unquoted (a ; or | inside, a comma at
    // either end): cells of another reading.
    int foreign = 0;
    // The first line whose numbers touch (12.345-123.456), and the cell.
    std::optional<std::pair<size_t, QString>> touched;
};

// Digits with marks that group them or part their decimals, and no date, or a number with its
// unit: a number of a data line even where the reader does not take it (1.23.4, ?1,5 where a
// code page lost the minus, 12,5 kg).
bool numberShaped(const QString& cell)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^[-+\x{2212}(?]?\s?\d[\d,.'\x{2019} \x{00A0}\x{202F}?]*\d\)?(\s?\?)?$)"));
    static const QRegularExpression date(
        QStringLiteral(R"(^\d{1,2}[./]\d{1,2}[./]\d{2,4}$|^\d{1,2}\.\d{4}$)"));
    const QString t = cell.trimmed();
    return (shape.match(t).hasMatch() && !date.match(t).hasMatch()) || unitNumber(t);
}

// An amount the reader does not take, with a code, sign, bracket or word around its number
// (4,50 S, 12.50 DR, 5 units, <0,05): a number of a data line all the same, never a header's.
bool unreadAmount(const QString& cell)
{
    static const QRegularExpression amount(QStringLiteral(
        R"(^\(?\s*[-+\x{2212}]?\s*(<|>|[$\x{20AC}\x{00A3}\x{00A5}]|Fr\.|SFr\.|DM|[A-Z]{3})?\s*[-+\x{2212}]?\(?)"
        R"(\d([\d.,'\x{2019} \x{00A0}\x{202F}]*\d)?\)?\s*([^\W\d_]{1,6}\.?|%|\x{2030}|[$\x{20AC}])?\s*-?\)?$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression date(
        QStringLiteral(R"(^\d{1,2}[./]\d{1,2}[./]\d{2,4}$|^\d{1,2}\.\d{4}$)"));
    const QString t = cell.trimmed();
    return t.size() <= 64 && amount.match(t).hasMatch() && !date.match(t).hasMatch() &&
           !datacell::identifier(t);
}

// A line of data: it holds a number, or a marker of a missing one.
bool holdsNumber(const std::vector<Kind>& k)
{
    return std::any_of(k.begin(), k.end(), [](Kind kind) { return kind == Kind::Number || kind == Kind::Marker; });
}

// Numbers of a fixed-width file whose minus fills the gap between them (12.345-123.456).
bool touching(const QString& cell)
{
    return datacell::touchingAt(cell) >= 0;
}

// decimal: the decimal sign to take, else the one the cells show.
Split splitOf(const std::vector<Line>& lines, const QString& separator, const QString& typed,
              QChar sheet, const std::optional<QString>& decimal = std::nullopt)
{
    Split s;
    s.separator = separator;
    s.records = recordsOf(lines, separator);
    s.decimal = decimal ? Decimal{*decimal, {}, {}} : decimalOf(s.records, separator, typed, sheet);
    const datacell::CellReader reader(s.decimal.sign);
    const bool commas = separator == u",";
    // Lines of numbers, and lines that hold more numbers than texts: where there are such
    // lines, they decide the number of cells, so that a preamble of "Gain: 10 dB" lines does
    // not outvote the data after it.
    std::map<size_t, int> counts;
    std::map<size_t, int> dataLike;
    // Columns of identifiers (addresses, versions, phone numbers), by the number of cells of
    // their lines: one such cell makes the column's kind. Codes a zero opens (00123) make one
    // where no number of the column is more than digits.
    struct Column {
        bool identifier = false;
        bool zeroCode = false;
        bool fraction = false;
    };
    std::map<size_t, std::vector<Column>> columnsByCount;
    for (const Record& r : s.records) {
        std::vector<Kind>& k = s.kinds.emplace_back();
        for (size_t j = 0; j < r.cells.size(); ++j)
            s.quotedHeld += r.quoted[j] && r.cells[j].contains(separator);
        if (isComment(r))
            continue;
        std::vector<Column>& of = columnsByCount[r.cells.size()];
        of.resize(r.cells.size());
        // A number the reader does not take is a number of the line all the same: the call
        // stops at it rather than skip its line or leave out its column.
        for (size_t j = 0; j < r.cells.size(); ++j) {
            const QString& cell = r.cells[j];
            const Kind kind = kindOf(reader, cell, commas && r.quoted[j]);
            const bool id = datacell::identifier(cell);
            of[j].identifier = of[j].identifier || id;
            of[j].zeroCode = of[j].zeroCode || (!id && datacell::identifier(cell, true));
            of[j].fraction = of[j].fraction ||
                             (kind == Kind::Number && std::any_of(cell.begin(), cell.end(), [](QChar c) {
                                  return !c.isDigit() && !c.isSpace();
                              }));
            k.push_back(kind == Kind::Text && !id && (numberShaped(cell) || unreadAmount(cell)) ? Kind::Number
                                                                                              : kind);
        }
    }
    for (size_t i = 0; i < s.records.size(); ++i) {
        const Record& r = s.records[i];
        std::vector<Kind>& k = s.kinds[i];
        if (isComment(r))
            continue;
        const std::vector<Column>& of = columnsByCount[r.cells.size()];
        for (size_t j = 0; j < k.size(); ++j)
            if ((of[j].identifier || (of[j].zeroCode && !of[j].fraction)) && k[j] != Kind::Empty)
                k[j] = Kind::Text;
        if (!holdsNumber(k))
            continue;
        ++counts[r.cells.size()];
        const auto numbers = std::count(k.begin(), k.end(), Kind::Number);
        if (numbers > std::count(k.begin(), k.end(), Kind::Text))
            ++dataLike[r.cells.size()];
    }
    int most = 0;
    s.dataLike = !dataLike.empty();
    for (const auto& [cells, n] : dataLike.empty() ? counts : dataLike)
        if (n >= most) { // the more cells of two counts alike
            most = n;
            s.columns = cells;
        }
    s.alike = most;
    for (size_t i = 0; i < s.records.size(); ++i) {
        const std::vector<Kind>& k = s.kinds[i];
        if (k.size() != s.columns || !holdsNumber(k))
            continue;
        for (const Kind kind : k) {
            s.balance += kind == Kind::Number ? 1 : kind == Kind::Text ? -1 : 0;
            s.numbers += kind == Kind::Number;
        }
    }
    if (most == 0)
        return s;

    // The data block: runs of lines of that many cells (comment lines aside), the one with the
    // most lines of numbers.
    int bestLines = 0;
    for (size_t i = 0; i < s.records.size();) {
        if (isComment(s.records[i]) || s.kinds[i].size() != s.columns) {
            ++i;
            continue;
        }
        int withNumbers = 0;
        std::optional<size_t> first;
        size_t last = i;
        size_t j = i;
        for (; j < s.records.size(); ++j) {
            if (isComment(s.records[j]))
                continue;
            if (s.kinds[j].size() != s.columns)
                break;
            if (holdsNumber(s.kinds[j])) {
                ++withNumbers;
                if (!first)
                    first = j;
                last = j;
            }
        }
        if (first && withNumbers > bestLines) {
            bestLines = withNumbers;
            s.block = withNumbers;
            s.start = *first;
            s.end = last + 1;
        }
        i = j;
    }
    // A footer: lines after the block, none of them a line of data.
    bool dataAfter = false;
    std::optional<size_t> after;
    for (size_t i = s.end; i < s.records.size(); ++i) {
        if (isComment(s.records[i]))
            continue;
        if (!after)
            after = i;
        dataAfter = dataAfter || (s.kinds[i].size() == s.columns && holdsNumber(s.kinds[i]));
    }
    // Lines of touching numbers are data that the separator does not part.
    for (size_t i = 0; i < s.records.size() && !s.touched; ++i)
        for (const QString& cell : s.records[i].cells)
            if (!isComment(s.records[i]) && !s.touched && touching(cell))
                s.touched.emplace(i, cell.trimmed());
    dataAfter = dataAfter || (s.touched && s.touched->first >= s.end);
    if (after && !dataAfter)
        s.footer = after;
    for (size_t i = s.start; i < s.end; ++i)
        for (size_t j = 0; j < s.records[i].cells.size(); ++j) {
            const QString cell = s.records[i].cells[j].trimmed();
            // ,345 and 16, are numbers of the decimal comma.
            if (s.decimal.sign == u"," && j < s.kinds[i].size() && s.kinds[i][j] == Kind::Number)
                continue;
            s.foreign += !s.records[i].quoted[j] &&
                         ((separator != u";" && cell.contains(u';')) ||
                          (separator != u"|" && cell.contains(u'|')) ||
                          (separator != u"," && (cell.startsWith(u',') || cell.endsWith(u','))));
        }
    s.partsAlike = s.columns >= 2;
    for (size_t i = 0; i < s.records.size() && s.partsAlike; ++i) {
        if (isComment(s.records[i]))
            continue;
        const std::vector<Kind>& k = s.kinds[i];
        s.partsAlike = k.size() == s.columns &&
                       (i < s.start || i >= s.end ||
                        std::all_of(k.begin(), k.end(), [](Kind kind) { return kind == Kind::Number; }));
    }
    for (size_t i = s.start; i-- > 0;) {
        if (isComment(s.records[i]) || holdsNumber(s.kinds[i]))
            continue;
        s.headerFits = s.kinds[i].size() == s.columns;
        break;
    }
    return s;
}

// Whether a separator splits a cell.
bool splits(const QString& separator, const QString& cell)
{
    return separator == u" " ? cell.contains(u' ') || cell.contains(u'\t') : cell.contains(separator);
}

// The pieces a separator makes of a cell.
QStringList piecesOf(const QString& separator, const QString& cell)
{
    if (separator == u" ")
        return cell.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    return cell.split(separator);
}

// What a separator makes of the cells that another one keeps whole, in that one's data block.
struct Cuts {
    std::optional<std::pair<QString, double>> number; // the first plain number it cuts, and its value
    bool cutsNumber = false; // it cuts a number, plain or in brackets (no formula of several)
    // It cuts between the digits of the one number a cell holds beside a sign or a unit (16,91%,
    // 12,5 kg, 287,30-), which no other number of the cell makes a formula of.
    bool cutsUnit = false;
    bool grouped = false;  // a number grouped by blanks among them
    bool fragment = false; // a piece of a number it cuts is no number under its decimal sign
    bool any = false;      // it cuts a cell
    bool words = false;    // it cuts a cell that holds a letter
    bool cleanWords = false; // such a cell holds no other separator (1 TRUE, not A;? 85)
    bool plain = false;    // a number it cuts is a plain one, or one in brackets
};

// The numbers a cell holds, digits with at most one decimal sign each: 1 for 16,91% or 12,5 kg,
// 3 for 88971,0184/28282.
int numbersIn(const QString& cell, QChar decimal)
{
    int count = 0;
    for (qsizetype i = 0; i < cell.size();) {
        if (!cell[i].isDigit()) {
            ++i;
            continue;
        }
        ++count;
        while (i < cell.size() && cell[i].isDigit())
            ++i;
        if (i + 1 < cell.size() && cell[i] == decimal && cell[i + 1].isDigit())
            for (++i; i < cell.size() && cell[i].isDigit(); ++i) {
            }
    }
    return count;
}

// Whether a separator stands between two digits of a cell.
bool cutsDigits(const QString& separator, const QString& cell)
{
    for (qsizetype at = cell.indexOf(separator); at > 0; at = cell.indexOf(separator, at + 1))
        if (at + separator.size() < cell.size() && cell[at - 1].isDigit() &&
            cell[at + separator.size()].isDigit())
            return true;
    return false;
}

// A number as a cell holds it alone: plain, or in brackets ((295,50)), no formula of several.
bool simpleNumber(const datacell::Reading& r)
{
    if (r.kind == datacell::Reading::Number)
        return true;
    if (r.kind != datacell::Reading::Formula)
        return false;
    QString inner = r.formula;
    inner.remove(u'(').remove(u')');
    return datacell::plainNumber(inner, u'.').has_value();
}

Cuts cutsOf(const Split& cutter, const Split& keeper)
{
    Cuts c;
    if (keeper.alike == 0)
        return c;
    const datacell::CellReader cutterReader(cutter.decimal.sign);
    const datacell::CellReader keeperReader(keeper.decimal.sign);
    for (size_t i = keeper.start; i < keeper.end; ++i) {
        const Record& r = keeper.records[i];
        const std::vector<Kind>& k = keeper.kinds[i];
        for (size_t j = 0; j < k.size(); ++j) {
            const QString cell = r.cells[j].trimmed();
            // Quotes keep a cell whole under any separator.
            if (cell.isEmpty() || r.quoted[j] || !splits(cutter.separator, cell))
                continue;
            c.any = true;
            // An address or a phone number is one cell, whatever it holds.
            if (datacell::identifier(cell))
                c.cutsUnit = true;
            const bool letters = std::any_of(cell.begin(), cell.end(), [](QChar ch) { return ch.isLetter(); });
            c.words = c.words || letters;
            c.cleanWords = c.cleanWords || (letters && std::none_of(cell.begin(), cell.end(), [](QChar ch) {
                                                return QStringView(u";\t|,").contains(ch);
                                            }));
            const QChar keeperMark = keeper.decimal.sign.size() == 1 ? keeper.decimal.sign[0] : QChar(u'.');
            const datacell::Reading reading = keeperReader.read(cell);
            const bool simple = k[j] == Kind::Number && simpleNumber(reading);
            if (!simple && cutter.separator != u" " && cutsDigits(cutter.separator, cell) &&
                numbersIn(cell, keeperMark) == 1)
                c.cutsUnit = true;
            if (k[j] != Kind::Number)
                continue;
            c.plain = c.plain || simple;
            c.cutsNumber = c.cutsNumber || simple;
            // Only a number the keeper reads as one has a value to name.
            if (!c.number && reading.kind == datacell::Reading::Number)
                c.number.emplace(cell, reading.value);
            c.grouped = c.grouped || (cutter.separator == u" " && cell.contains(u' '));
            for (const QString& piece : piecesOf(cutter.separator, cell))
                c.fragment = c.fragment || (!piece.trimmed().isEmpty() &&
                                            kindOf(cutterReader, piece) != Kind::Number);
        }
    }
    return c;
}

// A comma that parts every line alike into whole numbers (1,5 as 1 and 5) against the decimal
// comma of the one column: a tie, which the sheet's decimal sign decides.
bool commaTie(const Split& cutter, const Split& keeper, const Cuts& c)
{
    return cutter.separator == u"," && keeper.decimal.sign == u"," && cutter.partsAlike &&
           keeper.columns < 2 && keeper.block >= cutter.block && c.number && !c.fragment;
}

// A separator loses to another one whose cells it splits: where it cuts a number (no formula of
// several) grouped by blanks (but for lines it parts alike into numbers where the other one makes
// no columns), or leaves a piece of a number that is no number, or no more numbers than the other
// one, or where a header has as many cells as the other one's data and not as many as its own,
// or a comma that ties with the decimal comma under a sheet of the decimal comma; where it cuts
// the one number of a cell with a sign or unit (16,91%); and blanks that split texts (12,5 nm, Schraube M4) of lines that another separator splits into
// columns already.
// Blanks that split texts (12,5 nm, Schraube M4, 1 TRUE) of lines that another separator splits
// into columns already; clean: texts that hold no other separator, cells of a true reading.
bool blanksCutWords(const Split& blanks, const Split& other, bool clean = false)
{
    if (blanks.separator != u" " || other.columns < 2)
        return false;
    const Cuts c = cutsOf(blanks, other);
    return clean ? c.cleanWords : c.words;
}

bool losesTo(const Split& cutter, const Split& keeper, QChar sheet)
{
    // Blanks that cut the texts of this reading keep no cell whole against it.
    if (blanksCutWords(keeper, cutter, true))
        return false;
    const Cuts c = cutsOf(cutter, keeper);
    // A number cut from its sign or unit is no cell of two numbers.
    if (c.cutsUnit)
        return true;
    // Blanks that part every line alike into numbers are columns (1 250 of numpy's %d), unless
    // the other separator parts the lines into columns already.
    const bool grouped = c.grouped && !(cutter.partsAlike && keeper.columns < 2);
    // Cutting a formula of several numbers (97007,07/82 under the decimal comma) does not count.
    const bool cutsNumber = c.cutsNumber;
    if (cutsNumber && (grouped || c.fragment || cutter.numbers <= keeper.numbers ||
                     (keeper.headerFits.value_or(false) && !cutter.headerFits.value_or(true)) ||
                     (sheet == u',' && commaTie(cutter, keeper, c))))
        return true;
    return blanksCutWords(cutter, keeper);
}

// The call of a split: the header lines before its data block, its separator and decimal sign,
// and the columns that hold numbers.
Proposal proposalOf(const Split& split, const Call& typed)
{
    const std::vector<Record>& records = split.records;
    const size_t columns = split.columns;
    std::vector<bool> hasNumber(columns, false);
    for (size_t i = split.start; i < split.end; ++i) {
        const std::vector<Kind>& k = split.kinds[i];
        if (k.size() != columns)
            continue;
        for (size_t j = 0; j < columns; ++j)
            hasNumber[j] = hasNumber[j] || k[j] == Kind::Number;
    }
    const qint64 first = records[split.start].number;

    Proposal proposal;
    for (size_t i = 0; i < split.start; ++i)
        if (holdsNumber(split.kinds[i]))
            proposal.skipped = Proposal::Skipped{records[i].number, int(records[i].cells.size()),
                                                 int(columns)};
    if (split.footer)
        proposal.footer = records[*split.footer].number;
    Call& call = proposal.call;
    call = typed;
    call.separator = split.separator;
    call.decimal = split.decimal.sign;
    call.headerLines = int(first - 1);

    // The columns of numbers: every one that holds a number in a data record; a cell of text
    // in one of them is the load's to name.
    QString letters;
    // A column of numbers and markers of missing values (#N/A, n.d.) is taken: the load leaves
    // out the rows of its markers, and says so. Where that leaves no row of the first lines, the
    // columns of markers are left out and the first named; where no column is left then, no
    // call loads a row: the first marker tells why.
    std::vector<std::optional<size_t>> marked(columns); // the record of a column's first marker
    bool rowLoads = false;
    for (size_t i = split.start; i < split.end; ++i) {
        const std::vector<Kind>& k = split.kinds[i];
        if (k.size() != columns || !holdsNumber(k))
            continue;
        bool clean = true;
        for (size_t j = 0; j < columns; ++j)
            if (hasNumber[j] && k[j] == Kind::Marker) {
                clean = false;
                if (!marked[j])
                    marked[j] = i;
            }
        rowLoads = rowLoads || clean;
    }
    if (!rowLoads) {
        std::vector<bool> kept = hasNumber;
        for (size_t j = 0; j < columns; ++j)
            if (marked[j]) {
                kept[j] = false;
                if (!proposal.marker)
                    proposal.marker = Proposal::Marker{int(j + 1), records[*marked[j]].number,
                                                       records[*marked[j]].cells[j].trimmed()};
            }
        if (std::find(kept.begin(), kept.end(), true) != kept.end()) {
            hasNumber = kept;
        } else {
            // The first marker of the lines: the one a load meets first.
            proposal.marker.reset();
            for (size_t j = 0; j < columns; ++j)
                if (marked[j] && (!proposal.noRow || records[*marked[j]].number < proposal.noRow->line))
                    proposal.noRow = Proposal::Marker{int(j + 1), records[*marked[j]].number,
                                                      records[*marked[j]].cells[j].trimmed()};
        }
    }
    for (size_t j = 0; j < columns; ++j)
        letters += hasNumber[j] ? u'y' : u'n';
    if (split.touched)
        proposal.touched = std::pair(records[split.touched->first].number, split.touched->second);
    const datacell::CellReader reader(split.decimal.sign);
    for (size_t i = split.start; i < split.end && !proposal.codeLike; ++i) {
        const Record& r = records[i];
        for (size_t j = 0; j < columns && j < r.cells.size() && !proposal.codeLike; ++j) {
            if (hasNumber[j])
                continue;
            const datacell::Reading cell = reader.read(r.cells[j]);
            if (cell.kind == datacell::Reading::Formula && datacell::codeLike(cell.formula))
                proposal.codeLike = r.cells[j].trimmed();
        }
    }
    proposal.commaGroups = split.decimal.commaGroups;
    // A type as typed stays while every column it takes holds numbers.
    const QString typedType = typed.dataType.trimmed();
    const bool typedLetters =
        !typedType.isEmpty() && typedType.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0;
    bool typedFits = typedLetters && typedType.size() <= qsizetype(columns);
    for (qsizetype j = 0; typedFits && j < typedType.size(); ++j)
        typedFits = typedType[j].toLower() == u'n' || hasNumber[size_t(j)];
    if (typedFits)
        call.dataType = typed.dataType;
    else
        call.dataType = letters.contains(u'n') ? letters : QStringLiteral("all");

    if (split.decimal.other) {
        proposal.other = split.decimal.other;
        proposal.other->call = call;
        proposal.other->call.decimal = call.decimal == u"," ? QStringLiteral(".") : QStringLiteral(",");
    }
    return proposal;
}

// The rank of a reading, the greater the better: first the splits into columns that cut no
// number another reading keeps whole, then any split that cuts none, then any split into columns
// (none of them: no reading); among them the one whose cells hold fewest other separators, with
// lines of more numbers than texts, the
// longest block of data lines, the most lines split alike, the most numbers and fewest cells of
// text, the most quoted separators.
using Rank = std::tuple<int, int, bool, int, int, int, int>;

Rank readingRank(const Split& split, bool loses)
{
    const int tier = split.alike == 0             ? 0
                     : !loses && split.columns >= 2 ? 3
                     : !loses                       ? 2
                     : split.columns >= 2           ? 1
                                                    : 0;
    if (tier == 0)
        return {};
    return {tier, -split.foreign, split.dataLike, split.block, split.alike, split.balance, split.quotedHeld};
}

} // namespace

std::vector<Proposal> proposals(datalines::LineReader& source, const Call& typed, QChar sheetDecimal,
                                bool* stopped)
{
    std::vector<Line> lines;
    QString text;
    qint64 number = 0;
    qint64 t0 = keystate::clock().nowMs();
    const auto escape = [&] {
        const qint64 now = keystate::clock().nowMs();
        if (now - t0 <= 1000)
            return false;
        t0 = now;
        return keystate::escapePoller().escapePressed();
    };
    while (int(lines.size()) < kSampleLines && source.next(text, number)) {
        if (text.size() > datalines::kProposalLine)
            text.truncate(datalines::kProposalLine);
        lines.emplace_back(text, number);
        if (escape()) {
            if (stopped)
                *stopped = true;
            return {};
        }
    }
    if (source.stopped()) {
        if (stopped)
            *stopped = true;
        return {};
    }
    if (lines.empty())
        return {};

    QStringList candidates{typed.separator};
    for (const char* s : {"\t", ";", ",", "|", " "})
        if (!candidates.contains(QLatin1String(s)))
            candidates << QLatin1String(s);
    std::vector<Split> splits;
    for (const QString& candidate : candidates)
        splits.push_back(splitOf(lines, candidate, typed.decimal, sheetDecimal));
    const auto loses = [&splits, sheetDecimal](const Split& a) {
        return std::any_of(splits.begin(), splits.end(), [&a, sheetDecimal](const Split& b) {
            return &a != &b && losesTo(a, b, sheetDecimal);
        });
    };
    // Every split is a reading of the lines; one rank orders them.
    std::vector<bool> losing;
    for (const Split& split : splits)
        losing.push_back(loses(split));
    const auto rankOf = [&](const Split* split) {
        return readingRank(*split, losing[size_t(split - splits.data())]);
    };
    const Split* best = nullptr;
    for (const Split& split : splits)
        if (rankOf(&split) > (best ? rankOf(best) : Rank{}))
            best = &split;
    if (!best)
        return {};
    Proposal proposal = proposalOf(*best, typed);
    // Another separator that keeps a cell whole as one number which this one cuts: its call too.
    for (const Split& other : splits) {
        // A separator the lines do not hold splits nothing: only the typed one stands for those.
        if (&other == best || other.alike == 0 ||
            (other.columns < 2 && other.separator != typed.separator))
            continue;
        const Cuts c = cutsOf(*best, other);
        if (!c.number)
            continue;
        Proposal kept = proposalOf(other, typed);
        if (kept.call != proposal.call)
            proposal.whole = WholeCell{kept.call, c.number->first, c.number->second};
        break;
    }
    // A comma that parts the cells of this decimal comma into other numbers, which the sheet's
    // decimal sign put second: its call.
    for (const Split& other : splits) {
        if (&other == best || other.alike == 0 || other.columns < 2)
            continue;
        const Cuts c = cutsOf(other, *best);
        if (!commaTie(other, *best, c) || !c.number)
            continue;
        Proposal parted = proposalOf(other, typed);
        proposal.parted = PartedCell{parted.call, c.number->first,
                                     piecesOf(other.separator, c.number->first)};
        break;
    }
    std::vector<Proposal> ranked{proposal};
    // Then the calls of the other separators that cut no number, each under both decimal
    // signs, and the other sign of this one: for where this call stops.
    std::vector<const Split*> others;
    for (const Split& split : splits)
        if (split.alike > 0 && (&split == best || !losing[size_t(&split - splits.data())]))
            others.push_back(&split);
    std::stable_sort(others.begin(), others.end(), [&](const Split* a, const Split* b) {
        if ((a == best) != (b == best))
            return a == best;
        return rankOf(a) > rankOf(b);
    });
    for (const Split* split : others)
        for (const QString& sign : {split->decimal.sign,
                                   split->decimal.sign == u"," ? QStringLiteral(".") : QStringLiteral(",")}) {
            if (split == best && sign == split->decimal.sign)
                continue;
            const Split variant = sign == split->decimal.sign
                                      ? *split
                                      : splitOf(lines, split->separator, typed.decimal, sheetDecimal, sign);
            if (variant.alike == 0)
                continue;
            Proposal p = proposalOf(variant, typed);
            if (std::none_of(ranked.begin(), ranked.end(), [&p](const Proposal& q) { return q.call == p.call; }))
                ranked.push_back(std::move(p));
        }
    return ranked;
}

std::optional<Proposal> propose(datalines::LineReader& source, const Call& typed, QChar sheetDecimal)
{
    std::vector<Proposal> all = proposals(source, typed, sheetDecimal);
    if (all.empty())
        return std::nullopt;
    return std::move(all.front());
}

} // namespace loadproposal
