#pragma once

#include <QString>
#include <QStringList>

struct EvalState;

// How Enter cuts a worksheet line into what it evaluates.
namespace lineStatements {

// The part of a line before its comment mark "'" (all of it when there is none).
QString formulaPart(const QString& line);

// The statements of a formula part: split at ";" outside parentheses; an unmatched ")" stays in
// its statement, and a statement of closing brackets only is empty. An empty part gives none;
// a trailing ";" gives a last empty statement. ends, when given, receives where each statement
// ends in the formula part (at its ";" or the part's end).
QStringList split(const QString& formulaPart, QList<qsizetype>* ends = nullptr);

// A statement with its local variables after "_$".
struct Locals {
    QString statement;
    QString varList;      // "name=value;..." as typed, for the engine
    bool repeated = false; // "_$" occurs twice: the line must not be evaluated
};
// "_$" counts only behind the first character.
Locals splitLocals(const QString& statement);

// "name := formula": the target trimmed and the formula; no target without ":=".
struct Assignment {
    bool present = false;
    QString target;
    QString formula;
};
Assignment splitAssignment(const QString& statement);
// A name as typed without the blanks around it, the no-break and thin spaces of pasted text too.
QString trimName(QStringView name);

// The sheet text with the decimal separator of its number literals changed from "from" to
// "to": only in formula text, never in a comment or a text argument, and only where one
// separator stands among digits ("1.2.2000" and "a.b" stay). Every character keeps its place.
QString withDecimalSeparator(const QString& text, QChar from, QChar to);

// Judges an assignment name. A free name is accepted; so is the name of a named matrix, which
// a number result deletes afterwards, and that of a user variable, which is removed. Returns the refusal as
// a rich-text fragment (texts 3947, 3948, 2763), empty when the name is accepted. The refusal
// quotes typedName, the name as the line holds it, when it is given.
QString acceptName(EvalState& state, const QString& name, const QString& typedName = {});

// Whether an assignment to name is refused whatever its value: a built-in function or constant,
// a user constant (the form of the name is not judged).
bool isReservedName(const EvalState& state, const QString& name);

} // namespace lineStatements
