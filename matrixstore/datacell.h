#pragma once

// How load() reads one cell of a data file: a plain number, an empty cell, a formula, or a
// refusal. A number reads the same in every kind of cell: "1.234" under the decimal comma is
// 1234 alone and in "1.234*2" alike. Digits grouped by blanks (1 234,5, also with a no-break or
// a narrow no-break space) are one number where the grouping is plain.

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace datacell {

struct Reading {
    enum Kind { Number, Empty, Formula, Refused };
    Kind kind = Refused;
    double value = 0.0; // Number
    QString formula;    // Formula: its numbers with "." as decimal point and no grouping marks
    bool byMarks = false; // Refused: a number's marks (grouping, decimal sign) were the reason
    QString currency;     // Number: the currency sign or code read before or after it (€ 1.234,50)
    bool trailingMinus = false; // Number: negative by a minus after it (287,30-)
    // Number: the other one of "." and "," reads the cell as another number (1.234 under the
    // decimal point, 1234 under the comma): its value there.
    std::optional<double> otherValue;
    // Number: the cell shows its decimal sign where the other one does not read it (1.5, 2,25).
    bool decided = false;
    bool bracketed = false; // Number: an amount in brackets, read as negative ((4.50), ($4.50))
    bool percent = false;   // Number: the number written before a percent sign (12,5 %)
};

// A cell that marks a missing or failed value in spreadsheets and lab files: #DIV/0!, #N/A, NA,
// n.d., a lone dash.
bool missingMarker(QStringView cell);

// A spreadsheet's error value (#DIV/0!, #N/A, #WERT!): a cell, never a comment.
bool spreadsheetError(QStringView cell);

// A cell that names a thing rather than counts it: a dotted quad (192.168.0.1), a version
// (1.2.3), a phone number in brackets ((555) 123-4567), a spreadsheet's text formula
// (="00123"); with leadingZero also digits that a zero opens (00123). Never a number.
bool identifier(QStringView cell, bool leadingZero = false);

// A lab's limit in place of a value: <LOD, <0,05, < 0.5.
bool labLimit(QStringView cell);

// Decimals that touch, as a fixed-width file writes a minus in the gap (12.345-123.456): where
// in the text they start, or -1.
qsizetype touchingAt(QStringView text);

// A cell longer than this is no formula of a data file.
inline constexpr qsizetype kLongestFormula = 1000;

class CellReader {
public:
    // decimal: the decimal sign as load() takes it (one character, or several).
    explicit CellReader(const QString& decimal);

    // commaGroups: the cell stood in double quotes in a file separated by commas, where a comma
    // between groups of three digits groups them under the decimal point ("1,234" is 1234).
    Reading read(QStringView cell, bool commaGroups = false) const;

    // The other one of "." and ","; null for any other decimal sign.
    QChar otherDecimal() const;

    // Under this decimal sign the cell is a number or a formula that reads its numbers.
    bool readsUnder(QStringView cell, bool commaGroups = false) const;

private:
    QString decimal_;
    QChar mark_; // the decimal sign when it is one character, else "."
};

// A formula cell (as Reading::formula holds it) that reads more like a code than a calculation:
// numbers joined by a minus (a range 20-29, a phone number 030-1234567, a part number), or a
// slash after a leading zero (030/1234567).
bool codeLike(QStringView formula);

// The value of a plain number: a sign, digits with at most one decimal mark ("." or decimal),
// an exponent with e, E, d or D. Nothing else, blanks around it aside.
std::optional<double> plainNumber(QStringView cell, QChar decimal);

} // namespace datacell
