#pragma once

#include <QString>
#include <QVariant>

// How the matrix code reads a value of any type as a number: the longest leading part
// of its text that forms a number (sign, digits, "." as the decimal point, an exponent with
// e, E, d or D; blanks skipped), or an "&H"/"&O" literal as the run time's Val reads it;
// 0 when there is none.
namespace matrixvalue {

double readNumber(const QString& text);
double readNumber(const QVariant& value);

// The whole text, blanks around it aside, forms a number.
bool isNumeric(const QString& text);

// readNumber rounded to the nearest integer, a half to the even neighbour; a value
// beyond 32 bits throws checked::ArithmeticError (overflow).
int readWholeNumber(const QString& text);
int readWholeNumber(const QVariant& value);
int toWholeNumber(double value);

}  // namespace matrixvalue
