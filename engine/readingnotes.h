#pragma once

#include <QString>

#include <vector>

// How a typed formula is read where its reading may surprise: a comparison binds like + and -,
// so "5 >= 3+4" is (5 >= 3)+4.
namespace readingnotes {

struct ComparisonReading {
    QString typed; // the chain of comparisons and sums as typed
    QString read;  // bracketed as it is read, left to right: "(5 >= 3)+4"
    QString meant; // with the comparisons last: "5 >= (3+4)"
};

// Every chain of one bracket level of typed in which a + or - stands behind a comparison
// without brackets. Text arguments, text in quotes, the name before ":=" and the locals after
// "_$" are no part of it.
std::vector<ComparisonReading> comparisonReadings(const QString& typed);

} // namespace readingnotes
