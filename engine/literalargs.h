#pragma once

#include <QString>

struct EvalState;

// The literal argument of a text-argument function (bin2num(101), date2num(1.1.2000),
// len(Hello) ...): a number, numeral or date becomes its decimal value in text; a plain text
// moves into the text-argument table and leaves its index. The call keeps its single pair of
// brackets. argText is the whole text between the brackets (several arguments joined by the
// field separator), which starts at argStart of text.
void convertLiteralArgument(EvalState& state, QString& text, const QString& name,
                            qsizetype argStart, const QString& argText);

// Whether name (case ignored) is a function whose argument is such a literal.
bool isLiteralCall(const QString& name);

// A date or time argument as typed: its date serial as the compiled formula reads it. A text
// written as a date that names no day (31.2.2000) sets the no-date message of the function
// name and stays; anything else stays without message.
void convertDateArgument(EvalState& state, QString& arg, const QString& name);

// Whether an empty call of name lacks its argument: a number, numeral, date or size is needed,
// while a text (a label, len()) or cld() may be empty.
bool needsLiteralArgument(const QString& name);
