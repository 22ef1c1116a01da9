/*
 * Turns the text files of a resource folder into one array with a slot for each number from 1000
 * to 6999. The first lookup of a number in that range runs load through table, and the array then
 * stays unchanged for the rest of the run. The folder name is read during that one load, so
 * setting it later has no effect. Lookups check the range before they index.
 */
#include "resources/texttable.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <array>
#include <optional>

namespace texttable {
namespace {

constexpr int kFirst = 1000;
constexpr int kLast = 6999;

QString unescape(QStringView raw)
{
    QString out = raw.toString();
    if (!out.contains(QChar(0x27E8)))
        return out;
    out.replace(QStringLiteral("⟨tab⟩"), QStringLiteral("\t"));
    out.replace(QStringLiteral("⟨cr⟩"), QStringLiteral("\r"));
    out.replace(QStringLiteral("⟨lf⟩"), QStringLiteral("\n"));
    out.replace(QStringLiteral("⟨sp⟩"), QStringLiteral(" "));
    return out;
}

struct Table {
    // optional keeps an empty text apart from a number that has none.
    std::array<std::optional<QString>, kLast - kFirst + 1> texts;
};

QString& folder()
{
    static QString name = QStringLiteral(":/texts");
    return name;
}

Table load()
{
    Table table;
    const QDir dir(folder());
    // Sorted by name, so that of two files with the same number the later one wins in a fixed
    // order.
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const ParseResult parsed = parse(QString::fromUtf8(file.readAll()), name);
        // The index needs no check here because parse drops numbers outside the range.
        for (const auto& [number, value] : parsed.entries)
            table.texts[number - kFirst] = value;
    }
    return table;
}

const Table& table()
{
    static const Table instance = load();
    return instance;
}

} // namespace

void setFolder(const QString& name)
{
    folder() = name;
}

ParseResult parse(const QString& content, const QString& fileName)
{
    ParseResult result;
    int lineNo = 0;
    for (QStringView line : QStringView(content).split(u'\n')) {
        // Counted before the skips below, so that errors give the true line of the file.
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        // With no tab, or one at position 0, ok stays false and the line becomes an error.
        const int number = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok || number < kFirst || number > kLast) {
            result.errors << QStringLiteral("%1:%2: bad entry").arg(fileName).arg(lineNo);
            continue;
        }
        result.entries.emplace_back(number, unescape(line.mid(tab + 1)));
    }
    return result;
}

QString text(int number)
{
    if (number < kFirst || number > kLast)
        return {};
    const auto& slot = table().texts[number - kFirst];
    return slot ? *slot : QString();
}

bool contains(int number)
{
    return number >= kFirst && number <= kLast && table().texts[number - kFirst].has_value();
}

std::vector<int> numbers()
{
    std::vector<int> out;
    for (int n = kFirst; n <= kLast; ++n)
        if (table().texts[n - kFirst])
            out.push_back(n);
    return out;
}

} // namespace texttable
