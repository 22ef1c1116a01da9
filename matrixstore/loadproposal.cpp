#include "matrixstore/loadproposal.h"

#include "matrixstore/datacell.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace loadproposal {
namespace {

constexpr int kSampleLines = 60;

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

// A cell as a column of numbers holds it: a number, a formula of numbers (3+4i), or empty.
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
        return c.isLetter() && !QStringView(u"ieE").contains(c);
    });
    return digit && !words ? Kind::Number : Kind::Text;
}

// The decimal sign the cells show: the one under which more of them are numbers.
QString decimalOf(const std::vector<Record>& records, const QString& separator, const QString& typed)
{
    if (separator == u",")
        return QStringLiteral(".");
    if (separator == u".")
        return QStringLiteral(",");
    const datacell::CellReader point(QStringLiteral("."));
    const datacell::CellReader comma(QStringLiteral(","));
    int byPoint = 0;
    int byComma = 0;
    for (const Record& r : records)
        for (const QString& cell : r.cells) {
            const bool p = kindOf(point, cell) == Kind::Number && !cell.trimmed().isEmpty();
            const bool c = kindOf(comma, cell) == Kind::Number && !cell.trimmed().isEmpty();
            byPoint += p && !c;
            byComma += c && !p;
        }
    if (byPoint != byComma)
        return byComma > byPoint ? QStringLiteral(",") : QStringLiteral(".");
    return typed == u"," ? typed : QStringLiteral(".");
}

} // namespace

std::optional<Call> propose(datalines::LineReader& source, const Call& typed)
{
    std::vector<Line> lines;
    QString text;
    qint64 number = 0;
    while (int(lines.size()) < kSampleLines && source.next(text, number))
        lines.emplace_back(text, number);
    if (lines.empty())
        return std::nullopt;

    // The separator: the one whose last records have most cells alike, then most numbers.
    QStringList candidates{typed.separator};
    for (const char* s : {"\t", ";", ",", "|", " "})
        if (!candidates.contains(QLatin1String(s)))
            candidates << QLatin1String(s);
    Call call = typed;
    std::vector<Record> records;
    std::tuple<int, int, int> best{0, 0, 0};
    for (const QString& separator : candidates) {
        std::vector<Record> split = recordsOf(lines, separator);
        const size_t cells = split.back().cells.size();
        if (cells < 2)
            continue;
        int alike = 0;
        for (auto it = split.rbegin(); it != split.rend() && it->cells.size() == cells; ++it)
            ++alike;
        const QString decimal = decimalOf(split, separator, typed.decimal);
        const datacell::CellReader reader(decimal);
        int numbers = 0;
        for (const QString& cell : split.back().cells)
            numbers += kindOf(reader, cell) == Kind::Number && !cell.trimmed().isEmpty();
        const std::tuple<int, int, int> score{numbers > 0, alike, numbers};
        if (score > best) {
            best = score;
            call.separator = separator;
            call.decimal = decimal;
            records = std::move(split);
        }
    }
    if (records.empty()) {
        records = recordsOf(lines, typed.separator);
        call.decimal = decimalOf(records, typed.separator, typed.decimal);
    }
    const size_t columns = records.back().cells.size();
    const datacell::CellReader reader(call.decimal);
    const auto kinds = [&](const Record& r) {
        std::vector<Kind> k;
        for (const QString& cell : r.cells)
            k.push_back(kindOf(reader, cell));
        return k;
    };

    // The first data record: as many cells as the last, and numbers where the last has them.
    const std::vector<Kind> last = kinds(records.back());
    size_t first = records.size();
    for (size_t i = 0; i < records.size() && first == records.size(); ++i) {
        if (records[i].cells.size() != columns)
            continue;
        const std::vector<Kind> k = kinds(records[i]);
        bool data = false;
        bool fits = true;
        for (size_t j = 0; j < columns; ++j) {
            if (last[j] == Kind::Text)
                continue;
            fits = fits && k[j] != Kind::Text;
            data = data || k[j] == Kind::Number;
        }
        if (fits && data)
            first = i;
    }
    if (first == records.size())
        return std::nullopt;
    call.headerLines = int(records[first].number - 1);

    // The columns of numbers: no text in any data record, a number in one at least.
    std::vector<bool> hasText(columns, false);
    std::vector<bool> hasNumber(columns, false);
    for (size_t i = first; i < records.size(); ++i) {
        if (records[i].cells.size() != columns)
            continue;
        const std::vector<Kind> k = kinds(records[i]);
        for (size_t j = 0; j < columns; ++j) {
            hasText[j] = hasText[j] || k[j] == Kind::Text;
            hasNumber[j] = hasNumber[j] || k[j] == Kind::Number;
        }
    }
    QString letters;
    bool all = true;
    for (size_t j = 0; j < columns; ++j) {
        letters += !hasText[j] && hasNumber[j] ? u'y' : u'n';
        all = all && !hasText[j];
    }
    if (!letters.contains(u'y'))
        return std::nullopt;
    // A type as typed stays while every column it takes holds numbers.
    const QString typedType = typed.dataType.trimmed();
    const bool typedLetters =
        !typedType.isEmpty() && typedType.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0;
    bool typedFits = typedLetters && typedType.size() <= qsizetype(columns);
    for (qsizetype j = 0; typedFits && j < typedType.size(); ++j)
        typedFits = typedType[j].toLower() == u'n' || (!hasText[size_t(j)] && hasNumber[size_t(j)]);
    if (typedFits)
        call.dataType = typed.dataType;
    else
        call.dataType = all ? QStringLiteral("all") : letters;
    return call;
}

} // namespace loadproposal
