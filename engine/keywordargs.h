#pragma once

#include <QString>
#include <QStringList>

struct EvalState;

// One call that the function-call pre-pass hands to a keyword's argument layout.
struct CallArgs {
    EvalState& state;
    const QString& name; // as written in the formula
    QStringList& args;   // the arguments, blanks kept
    int groupLength;     // the number of arguments its argument-count group requires
};

// Completes and rearranges the arguments of one keyword: defaults, text arguments moved into
// the table, argument counts appended.
using ArgLayout = void (*)(CallArgs& call);

// The layout of a built-in name (case ignored); null for a name whose arguments stay as given.
ArgLayout argLayoutFor(const QString& name);

// The arguments of a built-in call that are texts read as typed (file names, option words, unit
// names, labels, ranges given as text): the normaliser never reads them.
struct TypedPositions {
    quint32 positions = 0; // bit k: argument k (0-based)
    bool whole = false;    // everything between the brackets
    bool any() const { return positions != 0 || whole; }
    bool holds(qsizetype k) const { return whole || (k < 32 && (positions >> k & 1u)); }
};
TypedPositions typedPositions(const QString& name);

// A named matrix used like a function, M(rows; columns): two index texts ("1" for an empty one)
// that go into the table, since they may hold "end" and ranges such as "1:2".
void namedMatrixLayout(CallArgs& call);
