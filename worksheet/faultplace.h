#pragma once

#include <QString>

#include <optional>
#include <vector>

struct EvalFault;

// Where in a statement as the user typed it the fault lies that the engine noted.
struct FaultPlace {
    qsizetype begin = 0; // the faulty piece is [begin, end) of the statement
    qsizetype end = 0;
    qsizetype caret = 0; // where the correction goes: behind the piece, or where a part is missing
};

// Looks for the engine's faults, the innermost first, in the formula of the typed statement
// (behind a ":=", before the local variables); the first one found gives the place. None when
// none is found: the engine may have named a piece that the normalisation wrote.
std::optional<FaultPlace> locateFault(const QString& statement,
                                      const std::vector<EvalFault>& faults);

// The statement, trimmed, as a rich-text fragment with its faulty piece in bold red.
QString markedStatement(const QString& statement, const FaultPlace& place);
