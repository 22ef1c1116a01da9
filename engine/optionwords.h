#pragma once

#include <QString>
#include <QStringList>

struct EvalState;

// The words and flags of a built-in call, as typed, checked against the values the function
// knows: an unknown one sets a message that quotes it and lists the known ones, and the result
// is true. A flag given as a term is left to the evaluation.
bool refuseUnknownValue(EvalState& state, const QString& name, const QStringList& args);

// An argument still empty after the defaults: a message that names it; the result is true.
bool refuseEmptyArgument(EvalState& state, const QString& name, const QStringList& args);

// A literal call whose function takes nothing between its brackets (cld, newdiag): anything
// typed there gets a message; the result is true.
bool refuseIgnoredArgument(EvalState& state, const QString& name, const QString& typed);
