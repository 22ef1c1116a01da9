#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The numbered text table compiled into the program (resources/texts/*.txt).
namespace texttable {

// The text with this number (German 1000..3999, English 4000..6999), or an empty text.
QString text(int number);

// Reads the table from another resource folder (the update assistant's own table); call it
// before the first text is asked for.
void setFolder(const QString& folder);

// True when the table holds a text with this number (an empty text counts).
bool contains(int number);

// Every number the table holds, ascending; for checks over the whole table.
std::vector<int> numbers();

// Parses one table file; appends entries and reports malformed lines (for tests and the loader).
struct ParseResult {
    std::vector<std::pair<int, QString>> entries;
    QStringList errors;
};
ParseResult parse(const QString& content, const QString& fileName);

} // namespace texttable
