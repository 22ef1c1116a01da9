#pragma once

#include "engine/formitem.h"

#include "services/names.h"

#include <QString>

#include <array>
#include <vector>

class CParser;
struct EvalState;

// The longest text a compiled formula may hold after all rewriting.
inline constexpr qsizetype maxFormulaLength = 12000;

// A character of a name in formula text: letters (with äöüµß), digits and "_", case ignored.
inline bool isIdentifierChar(QChar c)
{
    // Read for every character of a line: the Latin-1 ones from a table.
    static const auto latin1 = [] {
        std::array<bool, 256> table{};
        for (char16_t u = 0; u < 256; ++u)
            table[u] = ComBas::nameChars.contains(QChar(u).toLower());
        return table;
    }();
    return c.unicode() < 256 ? latin1[c.unicode()] : ComBas::nameChars.contains(c.toLower());
}

inline bool isDigitOrMark(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
           || c == QLatin1Char(',');
}

// A blank that may part the digit groups of a number: the blank, the no-break space, the thin
// space and the narrow no-break space.
inline bool isGroupBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x2009) ||
           c == QChar(0x202F);
}

// The run of digits and decimal marks ("." or ",") that starts at start, over the blanks
// between them ("1 000 000", and "1, 2" typed for a list).
struct DigitRun {
    qsizetype end = 0; // behind the run
    int marks = 0;
    bool comma = false; // one of the marks is a comma
    bool digit = false; // the run holds a digit
    // The first blank that does not stand between a digit and a group of exactly three digits
    // ("2 3", "1, 2"), -1 when every blank parts groups.
    qsizetype strayBlank = -1;
    bool blankAfterComma = false; // that blank follows a comma: a list typed with blanks
    // A comma that a blank or a name follows ("2, x", "2,x"): typed for ";".
    bool listComma = false;

    // A run that cannot be read as one number.
    bool refused() const
    {
        return marks >= 2 || strayBlank >= 0 || listComma || (comma && !digit);
    }
};

inline DigitRun digitRunAt(const QString& text, qsizetype start)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    DigitRun run{start};
    const qsizetype n = text.size();
    qsizetype p = start;
    while (p < n) {
        const QChar c = text[p];
        if (isDigitOrMark(c)) {
            if (isDigit(c)) {
                run.digit = true;
            } else {
                ++run.marks;
                if (c == QLatin1Char(',')) {
                    run.comma = true;
                    const QChar next = p + 1 < n ? text[p + 1] : QChar();
                    run.listComma = run.listComma || isGroupBlank(next) ||
                                    (isIdentifierChar(next) && !isDigit(next));
                }
            }
            ++p;
            continue;
        }
        if (!isGroupBlank(c) || p == start)
            break;
        qsizetype q = p;
        while (q < n && isGroupBlank(text[q]))
            ++q;
        if (q >= n || !isDigitOrMark(text[q]))
            break; // the number ends before its blanks
        qsizetype digits = 0;
        while (q + digits < n && isDigit(text[q + digits]))
            ++digits;
        const bool group = q - p == 1 && isDigit(text[p - 1]) && digits == 3;
        if (!group && run.strayBlank < 0) {
            run.strayBlank = p;
            run.blankAfterComma = text[p - 1] == QLatin1Char(',');
        }
        p = q;
    }
    run.end = p;
    return run;
}

// A number that ends before numberEnd and goes on with an exponent parted by a blank ("1.6 e-19",
// "6.02 E+23", "1.6E -19", "2 e3"): the end of that exponent, else -1. A lone "e" ("2 e",
// "2 e - 1") and a name ("2 e3x", "2 exp(1)") part no exponent.
inline qsizetype partedExponentEnd(const QString& text, qsizetype numberEnd)
{
    const qsizetype n = text.size();
    const auto isLetter = [](QChar c) { return c == QLatin1Char('e') || c == QLatin1Char('E'); };
    qsizetype letter = numberEnd;
    while (letter < n && isGroupBlank(text[letter]))
        ++letter;
    if (letter >= n || !isLetter(text[letter]))
        return -1;
    qsizetype p = letter + 1;
    while (p < n && isGroupBlank(text[p]))
        ++p;
    if (letter == numberEnd && p == letter + 1)
        return -1; // "2e3": no blank
    if (p < n && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-')))
        ++p;
    const qsizetype digits = p;
    while (p < n && text[p] >= QLatin1Char('0') && text[p] <= QLatin1Char('9'))
        ++p;
    if (p == digits || (p < n && isIdentifierChar(text[p])))
        return -1;
    return p;
}

// A part of a compiled formula, its items first .. last, whose value is taken as given.
struct FixedPart {
    size_t first = 0;
    size_t last = 0;
    double re = 0.0;
    double im = 0.0;
};

// The compile of one formula into its parser's postfix list: the text phases, the tokenizer
// with its name resolution, and the conversion from infix to postfix.
class FormulaCompiler {
public:
    FormulaCompiler(CParser& parser, EvalState& state);

    int parseInfix(const QString& formula, const QString& sVariables, int iForm, int iFormType,
                   const QString& pVVars, bool subParsing);

    // Operator priority: the index of the operator group that holds c, 4 for none.
    static int opPriority(OpCode op);

    // Makes target run the part of source's program that computes one value, its items first
    // .. last, with each of the disjoint parts fixed (inside it) replaced by its constant.
    static void copyPart(CParser& target, const CParser& source, size_t first, size_t last,
                         const std::vector<FixedPart>& fixed);

private:
    void resetEvaluation();
    void addPlotVarNames(const QString& pVVars);
    void takeLocalNames(const QString& sVariables, int iForm);
    bool isCircular(const QString& text, int iForm, int iFormType) const;

    std::vector<CFormItem> tokenize(const QString& text);
    void infixToPostfix(const std::vector<CFormItem>& tokens);
    void resolveTerm(const QString& name, CFormItem& item);
    bool isFunctionName(const QString& name) const;
    bool isLocalName(const QString& name) const;
    void readUserVariable(const QString& name, CFormItem& item);

    CParser& parser;
    EvalState& state;
};

// Replaces "&&", "||", "^^" and removes blanks, each in one pass over the text.
void normalizeOps(QString& formulaText);
