#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

struct EvalState;

// The text-argument table of an evaluation (EvalState::textArgs up to textArgCount) and the
// argument-list helpers that the compiler's call handlers share.
namespace modParser {

// Resizes args to the indices 0 .. maxIndex (a longer list is cut), then fills every blank
// argument whose default is not blank. defaults has maxIndex + 1 entries; "" means none.
void padArgsDefaults(QStringList& args, int maxIndex, const QStringList& defaults);

// Moves the arguments at positions into the table, which grows by their number: the i-th
// position becomes entry textArgCount - i (the first gets the highest index), and the argument
// its index as text.
void storeTextArgs(int& textArgCount, QStringList& textArgs, QStringList& args,
                   std::initializer_list<int> positions);

} // namespace modParser

namespace callargs {

// Lengthens the table by count entries; returns the new upper index.
int growTable(EvalState& state, int count);
// Appends one entry; returns its index.
int appendToTable(EvalState& state, const QString& text);
// Makes args[position] entry index of the table and writes the index in its place.
void moveToTable(EvalState& state, QStringList& args, int position, int index);

// A number as the tokenizer reads it: up to 15 significant digits, "." as the decimal mark and
// "ª" for the exponent of very large or small magnitudes.
QString formulaNumber(double x);
// The value of a number text as the compiled formula reads it ("," counts as the decimal mark,
// as everywhere in a formula); nothing for a text that is no number.
std::optional<double> numberOf(const QString& text);

// A date, a time or both as a formula writes it, read the same under every process locale:
// a slash date is day/month/year under the German texts and month/day/year under the English
// ones; nothing for a text that is none.
std::optional<double> dateSerialOf(const QString& text);
// A date, a time or both written as dateSerialOf reads them back: 06.05.2024 under the German
// texts, 5/6/2024 under the English ones.
QString dateTimeText(double serial);
// Today's date as an input example that dateSerialOf reads: 15.12.2026 under the German texts,
// 12/15/2026 under the English ones.
QString exampleDate();

// The arguments at positions read as typed: a variable name keeps its "e" or "E" (the terms of
// a call are formulas and keep the engine's exponent mark; file names and option words come
// held, never normalised).
void typedArgs(QStringList& args, std::initializer_list<int> positions);

// Lengthens args to count arguments when it is shorter.
void lengthenTo(QStringList& args, int count);
// Cuts or lengthens args to count arguments.
void resizeTo(QStringList& args, int count);
// Appends the number of arguments as one more argument.
void appendArgCount(QStringList& args);
// Every blank argument among the first count becomes value.
void fillBlanks(QStringList& args, int count, const QString& value);

// A number of digits: fallback when blank, a number above 15 becomes 15, one below 2 becomes 2.
void clampDigits(QString& arg, const QString& fallback);

// The interval of DateAdd, DateDiff and DatePart as typed: the word without the blanks and the
// one pair of double quotes around it ("d" is d).
QString intervalWord(const QString& arg);
// Whether the interval is one of the codes or a whole type number 0 .. 9.
bool isInterval(const QString& word);

inline bool isBlank(const QString& arg)
{
    return arg.trimmed().isEmpty();
}

} // namespace callargs
