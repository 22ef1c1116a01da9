#pragma once

#include <QString>
#include <QStringView>

class QObject;

// Name rules for user variables and user constants, and small text helpers.
namespace ComBas {

// The characters a name may hold (letter case ignored); its first 32 may begin a name.
inline const QString nameChars = QStringLiteral("qwertzuiopüäölkjhgfdsayxcvbnmµß_1234567890");

// The name lists that make a name reserved; the engine implements this from its tables.
class ReservedNames {
public:
    virtual ~ReservedNames() = default;
    virtual QString plotVarList() const = 0;      // "X|Y|Z|t|s|R|Phi|Theta", no outer "|"
    virtual QString functionNameList() const = 0; // "|SIN|COS|...|edit||"
    virtual QString dataNameList() const = 0;     // "|" + each named matrix + "|", or empty
    virtual QString constantNameList() const = 0; // "|PI|E|...|i|"
    virtual bool hasUserVariable(const QString& name) const = 0;
};

// True when every character is in the name character set (an empty text included).
bool isNameChars(QStringView text);

// The form rule of names given by the user: the error text (rich text, the name written as
// shown) of a name that does not begin with a letter or "_" or that holds characters outside
// nameChars; empty when it fits. An empty name passes here and is refused by isFreeName.
QString nameFormError(const QString& name, const QString& shown);

// True when the trimmed name is none of the reserved names, is not "x", "y" or "z" followed by a
// number that ends in a digit, and (unless skipUserVars) is no existing user variable.
bool isFreeName(const QString& name, bool skipUserVars, const ReservedNames& reserved);
// "x1", "Y20", "z3e2": a plot-variable letter followed by a number that ends in a digit.
bool looksLikeIndexedPlotVar(const QString& name);

// The text a menu caption of a function inserts ("sin(x)" -> "sin(", "now()" -> "now()"), or
// with beforeParen its name ("sin"). The caption is trimmed in place. With beforeParen a
// caption without "(" throws checked::ArithmeticError (invalid argument).
QString funcCaption(QString& caption, bool beforeParen);

// A worksheet name for the spreadsheet view: brackets made round, "/\*?" made blanks, cut to
// maxLen characters, "Blatt 1" when nothing is left.
QString sheetName(const QString& text, int maxLen);

// True when the object exists and has a non-empty object name.
bool hasName(const QObject* object);

// text repeated n times; empty for n <= 0.
QString repeatString(qint32 n, const QString& text);

} // namespace ComBas
