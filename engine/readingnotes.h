#pragma once

#include <QString>
#include <QStringList>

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

// The comment line for a line whose comment starts between a digit and three digits
// ("1'234.50*2" is read as 1); empty when it starts elsewhere.
QString commentStartNote(const QString& line);

// The comment lines on how a statement was read where another reading is near: a date with
// slashes whose day and month the desktop writes the other way round (slashDates as typed),
// a one-argument int of a constant.
QStringList statementNotes(const QString& typed, const QStringList& slashDates);

// The comment lines on numbers with one group of exactly three digits behind the mark that is
// not decimal, the sheet's decimal sign ("2,500" under the decimal point is read as 2.5).
// typed holds the marks as typed.
QStringList groupOfThreeNotes(const QString& typed, QChar decimal);

// Why a date typed with slashes names no day where it would read the other way round
// ("25/11/2026" read month first), with the forms that name it; empty otherwise.
QString slashDateReason(const QString& typed);

// The comment line on the value of a date shown with slashes where the desktop writes the day
// and the month the other way round; empty when none is due.
QString slashDateResultNote(const QString& shown);

// The comment line on a name used as the built-in constant after an assignment to it was
// refused: the name as typed in the use and the refused statement.
QString refusedNameNote(const QString& name, const QString& refused);

// Where typed uses name (case ignored) as a value, not as a function, a locals' name or the
// name assigned.
bool usesNameAsValue(const QString& typed, const QString& name);

// typed with the branches of its "if" calls that the evaluation did not take blanked: untaken
// holds 2 x the index of a choice (+ 1 for the second branch) of the statement's choices
// (counted by their closing brackets). Unchanged where the calls typed are not those compiled
// (a written-out SUM1).
QString withoutUntakenBranches(const QString& typed, const std::vector<int>& untaken, int choices);

// The comment line on the power of a vector with the exponent n.
QString vectorPowerNote(int n);

// The comment line on a row of matrix(...) longer than the first row, which has columns cells:
// the cells left out of row are not in the matrix.
QString matrixRowNote(int columns, const QString& row, const QString& leftOut);

} // namespace readingnotes
