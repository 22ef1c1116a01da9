#include "matrixstore/loadproposal.h"

#include "matrixstore/datacell.h"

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

enum class Kind { Number, Empty, Text };

struct Record {
    qint64 number = 0;
    std::vector<QString> cells;
};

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
        Record r{number, {}};
        for (const datalines::Piece& p : pieces)
            r.cells.push_back(p.value.toString());
        out.push_back(std::move(r));
    }
    return out;
}

// A cell as a column of numbers holds it: a number, a formula of numbers (3+4i), or empty. A
// formula that still shows a separator is no cell of numbers but several cells.
Kind kindOf(const datacell::CellReader& reader, const QString& cell)
{
    const datacell::Reading r = reader.read(cell);
    switch (r.kind) {
    case datacell::Reading::Number: return Kind::Number;
    case datacell::Reading::Empty: return Kind::Empty;
    case datacell::Reading::Refused: return Kind::Text;
    case datacell::Reading::Formula: break;
    }
    const bool digit = std::any_of(r.formula.begin(), r.formula.end(), [](QChar c) { return c.isDigit(); });
    const bool words = std::any_of(r.formula.begin(), r.formula.end(), [](QChar c) {
        return (c.isLetter() && !QStringView(u"ieE").contains(c)) || QStringView(u";,\t|").contains(c);
    });
    return digit && !words ? Kind::Number : Kind::Text;
}

// A comment line of numpy, Octave or gnuplot: never a line of data, whatever it holds.
bool isComment(const Record& r)
{
    if (r.cells.empty())
        return false;
    const QString first = r.cells.front().trimmed();
    return first.startsWith(u'#') || first.startsWith(u'%');
}

struct Decimal {
    QString sign;
    std::optional<OtherReading> other; // the call is filled in by propose()
};

// The decimal sign the cells show: the one under which more of them are numbers. Where both
// read as many, a cell that reads as another number under each lets the sheet's sign decide;
// else the sign stays as typed.
Decimal decimalOf(const std::vector<Record>& records, const QString& separator, const QString& typed,
                  QChar sheet)
{
    if (separator == u",")
        return {QStringLiteral("."), {}};
    if (separator == u".")
        return {QStringLiteral(","), {}};
    const datacell::CellReader point(QStringLiteral("."));
    const datacell::CellReader comma(QStringLiteral(","));
    int byPoint = 0;
    int byComma = 0;
    std::optional<std::tuple<QString, double, double>> differs; // the cell, by point, by comma
    for (const Record& r : records)
        for (const QString& cell : r.cells) {
            if (cell.trimmed().isEmpty())
                continue;
            const bool p = kindOf(point, cell) == Kind::Number;
            const bool c = kindOf(comma, cell) == Kind::Number;
            byPoint += p && !c;
            byComma += c && !p;
            if (differs || !p || !c)
                continue;
            const datacell::Reading rp = point.read(cell);
            const datacell::Reading rc = comma.read(cell);
            if (rp.kind == datacell::Reading::Number && rc.kind == datacell::Reading::Number &&
                rp.value != rc.value)
                differs.emplace(cell.trimmed(), rp.value, rc.value);
        }
    if (byPoint != byComma)
        return {byComma > byPoint ? QStringLiteral(",") : QStringLiteral("."), {}};
    if (!differs)
        return {typed == u"," ? typed : QStringLiteral("."), {}};
    const auto& [cell, pointValue, commaValue] = *differs;
    const bool byCommaSign = sheet == u',';
    OtherReading other;
    other.cell = cell;
    other.value = byCommaSign ? commaValue : pointValue;
    other.otherValue = byCommaSign ? pointValue : commaValue;
    return {byCommaSign ? QStringLiteral(",") : QStringLiteral("."), other};
}

// The lines split at one separator, and what they tell under it.
struct Split {
    std::vector<Record> records;
    Decimal decimal;
    size_t columns = 0; // the number of cells of most lines that hold a number
    int alike = 0;      // lines of that many cells that hold a number
    int balance = 0;    // their numbers less their cells of text
};

Split splitOf(const std::vector<Line>& lines, const QString& separator, const QString& typed,
              QChar sheet)
{
    Split s;
    s.records = recordsOf(lines, separator);
    s.decimal = decimalOf(s.records, separator, typed, sheet);
    const datacell::CellReader reader(s.decimal.sign);
    std::vector<std::vector<Kind>> kinds;
    std::map<size_t, int> counts;
    for (const Record& r : s.records) {
        std::vector<Kind>& k = kinds.emplace_back();
        for (const QString& cell : r.cells)
            k.push_back(kindOf(reader, cell));
        if (isComment(r))
            k.clear();
        else if (std::find(k.begin(), k.end(), Kind::Number) != k.end())
            ++counts[r.cells.size()];
    }
    int most = 0;
    for (const auto& [cells, n] : counts)
        if (n >= most) { // the more cells of two counts alike
            most = n;
            s.columns = cells;
        }
    s.alike = most;
    for (const std::vector<Kind>& k : kinds)
        if (k.size() == s.columns && std::find(k.begin(), k.end(), Kind::Number) != k.end())
            for (const Kind kind : k)
                s.balance += kind == Kind::Number ? 1 : kind == Kind::Text ? -1 : 0;
    return s;
}

} // namespace

std::optional<Proposal> propose(datalines::LineReader& source, const Call& typed, QChar sheetDecimal)
{
    std::vector<Line> lines;
    QString text;
    qint64 number = 0;
    while (int(lines.size()) < kSampleLines && source.next(text, number))
        lines.emplace_back(text, number);
    if (lines.empty())
        return std::nullopt;

    // The separator: the one that splits most lines of numbers alike, then with most numbers
    // and fewest cells of text.
    QStringList candidates{typed.separator};
    for (const char* s : {"\t", ";", ",", "|", " "})
        if (!candidates.contains(QLatin1String(s)))
            candidates << QLatin1String(s);
    std::optional<Split> best;
    QString separator = typed.separator;
    for (const QString& candidate : candidates) {
        Split split = splitOf(lines, candidate, typed.decimal, sheetDecimal);
        if (split.columns < 2)
            continue;
        if (!best || std::pair(split.alike, split.balance) > std::pair(best->alike, best->balance)) {
            best = std::move(split);
            separator = candidate;
        }
    }
    if (!best)
        best = splitOf(lines, typed.separator, typed.decimal, sheetDecimal);
    const Split& split = *best;
    if (split.alike == 0)
        return std::nullopt;
    const std::vector<Record>& records = split.records;
    const size_t columns = split.columns;
    const datacell::CellReader reader(split.decimal.sign);

    // The first data record: as many cells as most, and a number. Every line before it holds
    // none, or another number of cells.
    std::vector<bool> hasNumber(columns, false);
    std::optional<qint64> first;
    for (const Record& r : records) {
        if (r.cells.size() != columns || isComment(r))
            continue;
        bool number = false;
        for (size_t j = 0; j < columns; ++j)
            if (kindOf(reader, r.cells[j]) == Kind::Number) {
                hasNumber[j] = true;
                number = true;
            }
        if (number && !first)
            first = r.number;
    }
    if (!first)
        return std::nullopt;

    Proposal proposal;
    for (const Record& r : records) {
        if (r.number >= *first || isComment(r))
            continue;
        for (const QString& cell : r.cells)
            if (kindOf(reader, cell) == Kind::Number) {
                proposal.skipped = Proposal::Skipped{r.number, int(r.cells.size()), int(columns)};
                break;
            }
    }
    Call& call = proposal.call;
    call = typed;
    call.separator = separator;
    call.decimal = split.decimal.sign;
    call.headerLines = int(*first - 1);

    // The columns of numbers: every one that holds a number in a data record; a cell of text
    // in one of them is the load's to name.
    QString letters;
    for (size_t j = 0; j < columns; ++j)
        letters += hasNumber[j] ? u'y' : u'n';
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

} // namespace loadproposal
