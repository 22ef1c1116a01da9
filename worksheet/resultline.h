#pragma once

#include "matrixstore/matrixtext.h"

#include <QString>
#include <QStringList>

#include <optional>

class MatrixStore;

// What the evaluation of a worksheet's last statement left behind.
struct StatementResult {
    QString valueText;        // the real part as evalFormula returned it
    double imagPart = 0.0;    // the imaginary part it returned
    int resultType = 0;
    QString resultComment;
    QString resultCaption;
    bool overflowed = false;  // a value saturated at the overflow value on the way
    bool zeroByZero = false;  // a 0/0 on the way gave 0
    QStringList notes;        // comment lines on how the line was read, shown as they stand
    // The real part as computed, where valueText is its text: the display rounds it once.
    std::optional<double> value;
};

// The line the worksheet writes below the evaluated line, or the message it shows instead.
struct ResultLine {
    enum class Kind {
        Line,     // text is written as a new line
        NoLine,   // nothing is written (a command without comment, no stored matrix)
        Message,  // a message is shown and nothing is written
    };
    Kind kind = Kind::NoLine;
    // Line: a blank, then the result with the display decimal separator; a matrix text
    // carries its own line breaks (CR LF) and ends with one. The worksheet appends the
    // line break that ends the result line.
    QString text;
    // Line of a matrix: Escape stopped its text form; the text ends with "#" and a comment
    // line that says so (the matrix itself is stored whole).
    bool cut = false;
    // The result reached the overflow value or was computed from it: a comment line that says
    // so follows the result.
    bool overflowed = false;
    QString messageBody;  // Message: rich-text fragment
    QString messageTitle; // Message: title
    // The formula display's caption and result text for this line.
    QString displayCaption;
    QString displayText;
};

// Renders the result by its result type with the current number display settings
// (ComBas::numberDisplay()). matrixText may be null until the matrix text form exists;
// a matrix result then writes no line.
// Without forDisplay the one-line form of a matrix for the formula display is not made (the
// display is off).
ResultLine renderResultLine(const StatementResult& result, const MatrixStore& matrices,
                            MatrixTextForm* matrixText, bool forDisplay = true);

// The text of a result in the notation of its type, for the types read back in that notation
// (1 binary, 2 octal, 3 hexadecimal, 5 Roman): "FF" for 255 of type 3. Empty for any other
// type and for a value the notation cannot show.
QString notationText(int resultType, const QString& valueText);
