#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "worksheet/textview.h"

struct EvalState;
struct KeywordTables;
class MatrixTextForm;

// The help under the caret: the description of the name there or of the function whose
// argument list holds the caret, the marks of the bracket at the caret, and the caret position
// for the status bar. Line positions are 1-based; c is the position of the character right
// after the caret.
namespace helpbar {

// Where names are described.
struct DescriptionSources {
    const KeywordTables* keywords = nullptr;
    const EvalState* state = nullptr;
    MatrixTextForm* matrixText = nullptr; // none describes no matrix
};

// The position before the line's first "'", or its length.
int formulaEnd(const QString& line);

// The bracket marks for the caret at c: a matched pair is underlined, a closing bracket
// without partner struck through. 0 where there is no mark.
struct BracketMarks {
    int underlined1 = 0;
    int underlined2 = 0;
    int struckThrough = 0;
};
BracketMarks bracketMarks(const QString& line, int c);

// The description of a name: a rich-text fragment when the help bar is shown, else plain text
// that begins with ">"; empty when nothing describes it. False for a built-in function.
bool getTextDescription(const QString& fstr, QString& stbt, bool helpBarVisible,
                        const DescriptionSources& sources);

// The help text for the caret at c: the name there, else the enclosing function with the
// argument at the caret in bold. Empty when there is none.
QString helpText(const QString& line, int c, bool helpBarVisible, const DescriptionSources& sources);

// The help text as the help bar shows it (a leading ">" dropped), and as the status-bar panel
// "hint" shows it when the help bar is hidden.
QString helpBarFragment(const QString& helpText);
QString statusHint(const QString& helpText);

// The text of the panel "pos": line and column from 1.
QString positionText(int line, int column);

// The help bar's height in twips as the user set it (field 9 of settings entry 40; none when it
// holds no number), and storing a new one after the splitter was dragged.
std::optional<double> storedHelpBarHeight();
void storeHelpBarHeight(double twips);

} // namespace helpbar

// Runs the help for an editor on every caret move: bracket marks as extra selections (no
// edits), the help text for the help bar or the status bar, and the caret position.
class HelpBarController : public QObject {
    Q_OBJECT
public:
    HelpBarController(TextView editor, helpbar::DescriptionSources sources);

    void setHelpBarVisible(bool visible) { helpBarVisible_ = visible; }
    bool helpBarVisible() const { return helpBarVisible_; }
    // Suspends the handler while the caller moves the caret itself (an evaluation, an undo).
    void setSuspended(bool suspended) { suspended_ = suspended; }

    // The selection handler: call it on every caret move and selection change.
    void selChange();

signals:
    void helpBarTextChanged(const QString& fragment); // for the help bar; empty clears it
    void statusHintChanged(const QString& text);      // for the panel "hint"
    void positionChanged(const QString& text);        // for the panel "pos"

private:
    TextView editor_;
    helpbar::DescriptionSources sources_;
    bool helpBarVisible_ = true;
    bool suspended_ = false;
    bool running_ = false;
};
