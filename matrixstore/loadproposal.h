#pragma once

// What the first lines of a data file tell about the load() that reads it: the header lines to
// skip, the separator and decimal sign its cells show, the columns without numbers to leave out.

#include "matrixstore/datalines.h"

#include <QString>

#include <optional>

namespace loadproposal {

struct Call {
    QString dataType;  // "all", or a letter a column: y taken, n left out
    int headerLines = 0;
    QString decimal;   // the character
    QString separator; // the character
    bool operator==(const Call&) const = default;
};

// The call that loads the source's first lines as a table of numbers; nothing when no line of
// them holds one. What the first lines leave open is taken as typed.
std::optional<Call> propose(datalines::LineReader& lines, const Call& typed);

} // namespace loadproposal
