#pragma once

// What the first lines of a data file tell about the load() that reads it: the header lines to
// skip, the separator and decimal sign its cells show, the columns without numbers to leave out.

#include "matrixstore/datalines.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace loadproposal {

// The lines a proposal reads, and the lines a check of it loads: of a line longer than
// datalines::kProposalLine characters its start.
inline constexpr int kSampleLines = 60;

struct Call {
    QString dataType;  // "all", or a letter a column: y taken, n left out
    int headerLines = 0;
    QString decimal;   // the character
    QString separator; // the character
    bool operator==(const Call&) const = default;
};

// A cell that reads as another number under the other decimal sign.
struct OtherReading {
    Call call;    // the proposal with the other decimal sign
    QString cell; // the first such cell as it stands
    double value = 0.0;      // its value under the proposal's decimal sign
    double otherValue = 0.0; // under the other one
};

// A cell that another separator keeps whole as one number, where the proposal's cuts it.
struct WholeCell {
    Call call;    // the call with that separator
    QString cell; // the first such cell as it stands
    double value = 0.0; // its value under that call
};

// A cell the proposal reads as one number that another separator parts into other numbers.
struct PartedCell {
    Call call;          // the call with that separator
    QString cell;       // the first such cell as it stands
    QStringList pieces; // its cells there
};

struct Proposal {
    Call call;
    // Set when both decimal signs read the cells, as other numbers: the proposal follows the
    // sheet's decimal sign, and this is the other reading.
    std::optional<OtherReading> other;
    // The last line before the data that holds a number but another number of cells: the
    // call skips it with the header lines.
    struct Skipped {
        qint64 line = 0;
        int cells = 0;
        int columns = 0;
    };
    std::optional<Skipped> skipped;
    // The first line after the data that is no data, when no data follows it (a footer such as
    // END): the call stops there.
    std::optional<qint64> footer;
    // Set when another separator keeps whole a number this call cuts (1,5 of one column, or
    // two columns 1 and 5): that reading.
    std::optional<WholeCell> whole;
    // A column the call leaves out holds formulas such as 20-29 (a range, a phone number): the
    // first one.
    std::optional<QString> codeLike;
    // Set when the sheet's decimal sign decided between this reading and a comma that parts its
    // numbers (1,5 as 1 and 5): that reading.
    std::optional<PartedCell> parted;
    // A column of numbers that the call leaves out, since it holds markers of missing values
    // (#DIV/0!, NA, n.d., -) and every row holds one: the first one, where its first marker
    // stands.
    struct Marker {
        int column = 0;
        qint64 line = 0;
        QString cell;
    };
    std::optional<Marker> marker;
    // Every row of the first lines holds a marker in a column of numbers, and every such column
    // holds one: no call leaves them out and loads a row. The first marker.
    std::optional<Marker> noRow;
    // Numbers that touch in a line, as a fixed-width file writes a minus in the gap
    // (12.345-123.456): the first line and the cell.
    std::optional<std::pair<qint64, QString>> touched;
    // The decimal comma won on cells such as 1,234 alone, which a comma between groups of digits
    // writes as well: the first one, and its value so grouped.
    std::optional<std::pair<QString, double>> commaGroups;
};

// The call that loads the source's first lines as a table of numbers; nothing when no line of
// them holds one. What the first lines leave open is taken as typed. A column that holds a
// number is taken; a line is a header only when it holds no number. Where both decimal signs
// read every cell but as other numbers (1.234 is 1234 under the decimal comma), the sheet's
// decimal sign (sheetDecimal) decides.
std::optional<Proposal> propose(datalines::LineReader& lines, const Call& typed, QChar sheetDecimal);

// The proposal first, then the calls of the other separators that cut no number and of the other
// decimal sign, best first: for where the proposal's call stops. Empty where propose() gives
// nothing.
// Escape is polled once a second; stopped (when given) tells that it ended them: nothing then.
std::vector<Proposal> proposals(datalines::LineReader& lines, const Call& typed, QChar sheetDecimal,
                                bool* stopped = nullptr);

} // namespace loadproposal
