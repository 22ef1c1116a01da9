#pragma once

#include <QColor>
#include <QString>
#include <QSyntaxHighlighter>

#include <array>
#include <utility>
#include <vector>

struct EvalState;
struct KeywordTables;
class QTextBlock;
class QTextDocument;

namespace highlight {

struct RGBParts {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The colour numbers of the highlighter.
enum ColourNumber { Plain = 0, Function = 1, Comment = 2, KnownName = 3 };

// The four colours, by colour number.
const std::array<RGBParts, 4>& highlightColors();
QColor colour(int number);
// "\redR\greenG\blueB;" for each colour in order, without an empty entry in front.
QString colorTableRtf();

// True for the characters of names (letter case ignored).
bool isIdentifierChar(QChar c);

// Where the names of a line are looked up.
struct KnownNames {
    const EvalState* state = nullptr;     // functions, user constants and variables, matrices
    const KeywordTables* keywords = nullptr; // constants and colours
};

// Where a name belongs to a term alone: the running variable of SUM, PROD, fixP and animate
// and the variable of int and diff inside the term and where it is named, a "_$" local in its
// statement. There it hides every matrix, variable and constant of its name (case ignored).
// A text argument of a built-in (a file name, an option word, a unit, a label) holds no names
// at all: every name in it is plain text there.
struct TermName {
    qsizetype begin = 0; // 0-based, the end not included
    qsizetype end = 0;
    QString name;
    bool text = false; // a text argument: every name
};
using TermNames = std::vector<TermName>;
TermNames termNamesOf(const QString& formulaPart);
// Whether the name at the 0-based position is a name of a term there.
bool isTermName(const TermNames& termNames, qsizetype at, const QString& name);
// Whether the 0-based position lies in a text argument.
bool isTextArgument(const TermNames& termNames, qsizetype at);

// The next known name of text between the 1-based positions start and limit. True with its
// 1-based position, its text and its colour number (Function or KnownName). A name of a term
// (termNames) is known there only as a built-in function.
bool nextKnownToken(const QString& text, int start, int limit, int& tokenStart, QString& token,
                    int& colourNumber, const KnownNames& names,
                    const TermNames* termNames = nullptr);

// The worksheet text (lines joined by CR LF) as one rich-text document in the editor font, with
// colour codes around known names and comments. Characters that are special in rich text are
// escaped, so the document reads back as the same text.
QString highlightedRtf(const QString& text, const QString& fontName, int fontSize,
                       const KnownNames& names);

// Marks pieces [begin, end) of a line as faulty (a red wavy underline over the text, no edit)
// until the line's text changes; no pieces take the marks away.
void markFaults(QTextBlock line, const std::vector<std::pair<qsizetype, qsizetype>>& pieces);
// The marked pieces of a line.
std::vector<std::pair<qsizetype, qsizetype>> faultsOf(const QTextBlock& line);

} // namespace highlight

// Colours the worksheet as it is typed: each changed line is coloured again, with formats that
// lie over the text and are no edits (undo and the saved files never see them).
class WorksheetHighlighter : public QSyntaxHighlighter {
public:
    WorksheetHighlighter(QTextDocument* document, highlight::KnownNames names);
    void setNames(highlight::KnownNames names) { names_ = names; }
    // Colours every line again (after the known names changed).
    void rehighlightAll();
    // Colours again only the lines that hold one of the names (letter case ignored): after
    // names became known, the cost follows those lines, not the length of the worksheet.
    void rehighlightNames(const QStringList& names);

    // A worksheet of more lines than this is coloured again, after a change of names, line by
    // line as its lines are shown (or read, as by printing): the cost follows the view. New
    // names colour at once up to as many lines as this.
    static constexpr int kColourAtOnce = 5000;
    // Colours the lines between the document positions from and to that a change of names left
    // to be coloured when shown.
    void colourRange(int from, int to);

    // While held, a change is not coloured at once: a text put in in many steps (a result of
    // megabytes) would colour its line again at every step. At the end of the hold every line
    // changed meanwhile is coloured once; a line without a name or a comment, which has
    // nothing to colour, is left as it came.
    class Held {
    public:
        explicit Held(QTextDocument& document);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        WorksheetHighlighter* colouring_ = nullptr;
        QMetaObject::Connection changes_;
        int from_ = -1; // the range changed meanwhile, in document positions
        int end_ = -1;
    };

protected:
    void highlightBlock(const QString& text) override;

private:
    void recolourWhenShown();
    void markFaults(const QString& text);

    highlight::KnownNames names_;
    // The state of a line coloured after the last change of names; a line of another state is
    // coloured again when it is shown. New lines start with state -1.
    int generation_ = -1;
};
