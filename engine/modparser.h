#pragma once

#include <QList>
#include <QString>

#include <vector>

class CVariables;
struct EvalState;

// The engine's entry points for formula text.
namespace modParser {

// Builds the engine tables, the line styles, the unit table, an empty matrix store and the user
// variables "True" and "False" when key is 8; any other key does nothing.
void initParser(EvalState& state, int key);

// The worksheet's evaluation of one statement with the locals of varList ("name=value;...",
// see splitLocalList). Returns the real part as text, or an empty text after a failure; with
// showError the failure is shown in the message dialog.
QString evalFormula(EvalState& state, const QString& formula, QString& varList, bool showError,
                    double& complexPart);

// One local of a "_$" list: a name, the first "=" and the term after it.
struct LocalDefinition {
    QString name;
    QString term;
    bool hasTerm = false; // the piece holds a "="
};
// The pieces of text between the separators that stand outside brackets.
QStringList splitOutsideBrackets(const QString& text, QChar separator);
// The locals of a list, split at each ";" outside brackets: "y=3=3; z=if(y>=1;2;3)" gives y with
// the term 3=3 and z with if(y>=1;2;3).
QList<LocalDefinition> splitLocalList(const QString& list);

// A typed formula holding a character that the compile keeps for its own marks ("ª", "¬", "®",
// "°", "¹", "¸" outside a text argument, a private-use character anywhere) is refused: the
// unknown-term message naming it goes to evalErrorText and true is returned.
bool refuseReservedMark(EvalState& state, const QString& typed);
// Whether the "¹" at p of typed is a pasted superscript exponent (it stands in a run of
// superscript digits right behind an operand, as in 2¹⁰): normalizeFormula writes it as ^.
bool isPastedExponentOne(const QString& typed, qsizetype p);
// The first run of superscript characters of typed, outside its text arguments, that is no
// whole exponent: one not behind a number, a name or a bracket, one with a digit, a decimal
// mark, a name or a bracket right after it, one without a digit ("10⁻3"), one holding a
// superscript bracket ("8⁽1/3)"). Such a run is what the dead key ^ of many keyboards types
// where a power was meant; begin is -1 when there is none.
struct SuperscriptRun {
    qsizetype begin = -1;
    qsizetype end = -1;
    QString plain; // the run as the keys after ^ type it: "²0" gives "2"
};
SuperscriptRun deadKeySuperscript(const QString& typed);
// The text with each tab that stands where a blank may stand written as a blank: a tab between
// two operands stays (it parts the cells of a row copied from a table).
QString tabsAsBlanks(QString text);
// Where the first character that refuseReservedMark refuses stands in typed; -1 for none.
qsizetype firstReservedMark(const QString& typed);

// Formula text from dialogs and fields; normalised first. limit >= 1 is a timing run that
// returns the elapsed seconds.
QString evalWithVars(EvalState& state, const QString& formula, const QString& varList, int iForm,
                     int limit, bool showError, int iFormType, double& complexPart,
                     bool subParsing);

// A nested evaluation sharing the caller's variable table; returns the real part, 0 after a
// failure (whose text stays in evalErrorText). A success restores the caller's error text.
double evalToDouble(EvalState& state, const QString& formula, CVariables& vars,
                    double& complexPart);
// evalToDouble that tells whether the value is a matrix: then the result is its id and
// complexPart the id of its imaginary part (0 when real).
double evalToValue(EvalState& state, const QString& formula, CVariables& vars,
                   double& complexPart, bool& isMatrix);
// A nested evaluation where a number is asked (an index, a bound, a size, a count): a matrix
// value counts as its one value when it is 1 x 1; any other matrix sets evalErrorText to the
// refusal that names the formula as typed, and gives 0. The caller's result type and caption
// stay as they were.
double evalToNumber(EvalState& state, const QString& formula, CVariables& vars,
                    double& complexPart);

// The one place where the text arguments of a line (file names, option words, unit names,
// labels, ranges given as text) are cut out before any normalisation: their characters are held
// in a form that no rule of the normaliser or the compile reads, until the function-call
// pre-pass releases them into the text-argument table exactly as typed.
QString holdTextArguments(const QString& line);
// holdTextArguments that marks in textPlaces each place of line inside a text argument.
QString holdTextArguments(const QString& line, std::vector<bool>* textPlaces);
// The held characters of text back as typed.
QString releaseTextArguments(QString text);
// Whether a character typed at position of line would belong to a text argument.
bool isTextArgumentAt(const QString& line, qsizetype position);

// Tidies formula text typed by the user (signs, blanks, decimal comma, exponents, implicit
// multiplication); text arguments are held first and stay as typed. joinExponent writes "2e3"
// as "2ª3".
QString normalizeFormula(const QString& text, bool joinExponent);
// Formula text with the exponent marks of normalizeFormula written as the letters typed and the
// held text arguments released: what a shown term must read.
QString typedText(QString text);
// A term handed on by the compile (a plot's, a loop's) as typed for a legend or a caption:
// typedText with the operator marks written as typed (">=", "<=", "^^").
QString typedTerm(const QString& term);

// Checks bracket counts and signed exponents; a failure puts text 3932 or 3933 into msg, and
// the missing bracket (empty for a signed exponent) into missing when given.
bool checkBrackets(const QString& formula, QString& msg, QString* missing = nullptr);

// The text from start (0-based, the first character after an opening bracket) up to the
// matching closing character, or empty when there is none; pieces receives the top-level
// arguments joined by the field separator.
QString getBracketArgs(const QString& text, int start, QChar openChar, QChar closeChar,
                       QString& pieces, int mode);

// The text form of a stack value in messages: "2 - i·3", or the word for a matrix.
QString complexToText(double re, double im, bool isMatrix);

} // namespace modParser
