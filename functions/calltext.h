#pragma once

#include <QString>

class FunctionCall;

// The arguments of a failed call as the failure text shows them between the brackets, built
// from the call's argument record by the name's call picture (functiontable.h); null shows the
// value text of the last argument. valueCount -1 marks a name whose last value is the count of
// its arguments. Lookups that fail show the plain number instead of failing again. Numbers and
// terms show the decimal sign of the display; a date keeps its dots (01.03.2026); a text the
// line holds as typed (a file name, an option word, a label) and a matrix's name stand as typed.
QString callText(const FunctionCall& call, const char* picture, int valueCount);
