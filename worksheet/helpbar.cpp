/*
 * Turns a caret position into help. On a caret move selChange works out the line the caret is in,
 * marks the bracket there, asks helpText for a description and reports the result and the position
 * through signals. helpText first tries the name at the caret and falls back to the function call
 * around it. The free functions keep no state and treat the line from its first "'" on as outside
 * the formula. The help travels as one string whose leading ">" tells a text without colour codes
 * from a rich-text fragment, so code that builds or shows help has to keep to that.
 */
#include "worksheet/helpbar.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/highlighter.h"
#include "worksheet/keywords.h"
#include "worksheet/linehelpers.h"
#include "worksheet/resultline.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>

namespace helpbar {

namespace {

constexpr int positionTextId = 1496;
constexpr int smallSettings = 40;
constexpr int helpBarHeightField = 9;
// Holds the place of the argument list in markedSyntax while the single arguments are changed, so
// it must not occur in any syntax text.
const QString placeholder = QStringLiteral("ajk(/%&");

bool isIdent(const QString& line, int pos)
{
    // The range check lets callers step past either end of the line without a test of their own.
    return pos >= 1 && pos <= line.size() && highlight::isIdentifierChar(line[pos - 1]);
}

// The partner of the bracket at pos walking by step (-1 or 1) up to end, or 0.
int partner(const QString& line, int pos, int step, int end, QChar open, QChar close)
{
    // The parameter open is the bracket looked for and close the kind that nests, whichever way
    // the walk goes. In "a(b(c))" from 7 backwards, the ")" at 6 raises depth to 1, the "(" at 4
    // takes it back to 0, and the "(" at 2 is the partner.
    int depth = 0;
    for (int k = pos + step; step < 0 ? k >= end : k <= end; k += step) {
        if (k < 1 || k > line.size())
            break;
        if (line[k - 1] == close)
            ++depth;
        else if (line[k - 1] == open) {
            if (depth == 0)
                return k;
            --depth;
        }
    }
    return 0;
}

// "12", "2e5" and "1,5" read as numbers and are not looked up.
bool readsAsNumber(const QString& name)
{
    bool ok = false;
    // Works on a copy, because replace changes the string in place.
    QString(name).replace(u',', u'.').toDouble(&ok);
    return ok;
}

// The name around c, up to the formula end; empty when the character at c is no name char.
QString nameAt(const QString& line, int c, int end)
{
    if (!isIdent(line, c))
        return {};
    // Grows both ways from c: in "2*sin(x)" with c = 4, left stops at 3 and right at 5, which
    // gives "sin".
    int left = c;
    while (isIdent(line, left - 1))
        --left;
    int right = c;
    while (right < end && isIdent(line, right + 1))
        ++right;
    return line.mid(left - 1, right - left + 1);
}

// The syntax with argument number arg (from 0) in bold and the function name in colour 1.
QString markedSyntax(QString s, int arg)
{
    const int open = int(s.indexOf(u'('));
    if (open < 0)
        return s;
    QString pieces;
    // The start is 1-based, hence open + 1 for the character behind the bracket.
    modParser::getBracketArgs(s, open + 1, u'(', u')', pieces, 1);
    QStringList parts = pieces.split(ComBas::fieldSep);
    const QString joined = parts.join(u';');
    // The whole list is swapped out first and put back below with the marked argument in it. An
    // empty list leaves no placeholder, and the later replace then finds nothing.
    if (!joined.isEmpty())
        s.replace(joined, placeholder, Qt::CaseInsensitive);
    // A lone argument is not marked, nor is anything when the caret stands behind more separators
    // than the syntax has arguments.
    if (parts.size() >= 2 && arg < parts.size())
        parts[arg] = QStringLiteral("\\b1 ") + parts[arg] + QStringLiteral("\\b0 ");
    s.replace(placeholder, parts.join(u';'), Qt::CaseInsensitive);
    // An empty last argument would leave its separator right before the bracket.
    s.replace(QStringLiteral(";)"), QStringLiteral(")"), Qt::CaseInsensitive);
    const int paren = int(s.indexOf(u'('));
    return QStringLiteral("\\cf1\\b1 ") + s.left(paren) + QStringLiteral("\\cf0\\b0 ") +
           s.mid(paren);
}

// The help of the function whose brackets hold the caret.
QString enclosingFunctionHelp(const QString& line, int c, bool visible,
                              const DescriptionSources& sources)
{
    // Walks left from the character before the caret; depth counts the closed brackets being
    // crossed, whose separators do not count. At the end of "f(a;g(b;c);d" the ";" inside g is
    // skipped and the other two make args 2, so the third argument of f is marked.
    int depth = 0;
    int args = 0;
    for (int k = std::min(c - 1, int(line.size())); k >= 1; --k) {
        const QChar ch = line[k - 1];
        if (ch == u')') {
            ++depth;
        } else if (ch == u'(' && depth > 0) {
            --depth;
        } else if (ch == u'(') {
            int start = k;
            while (isIdent(line, start - 1))
                --start;
            if (start == k)
                continue; // a plain bracket
            if (!sources.keywords)
                return {};
            const QString name = line.mid(start - 1, k - start);
            const QString syntax = sources.keywords->keywordSyntax.value(name);
            const QString caption = sources.keywords->keywordCaptions.value(name);
            // An undescribed function ends the search; calls further out are not tried.
            if (syntax.isEmpty() || caption.isEmpty())
                return {};
            if (!visible)
                return QStringLiteral("> ") + caption + QStringLiteral(", Syntax: ") + syntax;
            return QStringLiteral("\\cf1 ") + caption + QStringLiteral("\\cf0 , Syntax: ") +
                   markedSyntax(syntax, args);
        } else if (ch == u';' && depth <= 0) {
            ++args;
        }
    }
    return {};
}

QString matrixDescription(const QString& name, const DescriptionSources& sources)
{
    // Reads sources.state without a test: getTextDescription calls this only once it has found the
    // state set.
    if (!sources.matrixText || !sources.state->matrices.isDataName(name))
        return {};
    const std::optional<int> id = sources.state->matrices.findMatrix(name);
    if (!id)
        return {};
    const QString text = sources.matrixText->matrixToText(
        sources.state->matrices.field(*id), QStringLiteral(" \t"), true, true, true, true, 10,
        ComBas::numberDisplay().numberFormat);
    // Escaping comes before the line breaks are replaced, otherwise the backslash of "\par" would
    // be escaped too.
    return u'>' + ComBas::rtfEscape(text).replace(QStringLiteral("\r\n"), QStringLiteral("\\par "));
}

} // namespace

int formulaEnd(const QString& line)
{
    // The 0-based index of the quote equals the 1-based position of the character before it: 4 for
    // "a+b 'note".
    const qsizetype quote = line.indexOf(u'\'');
    return quote < 0 ? int(line.size()) : int(quote);
}

BracketMarks bracketMarks(const QString& line, int c)
{
    BracketMarks marks;
    // Also covers an empty line and a caret at the line's end, where no character follows.
    if (c < 1 || c > line.size())
        return marks;
    if (line[c - 1] == u')') {
        const int k = partner(line, c, -1, 1, u'(', u')');
        if (k > 0)
            marks = {c, k, 0};
        else
            marks.struckThrough = c;
    } else if (line[c - 1] == u'(') {
        // The bracket kinds are swapped for the forward walk. An opening bracket without partner
        // gets no mark, since it may just not be closed yet.
        const int k = partner(line, c, 1, formulaEnd(line) + 1, u')', u'(');
        if (k > 0)
            marks = {c, k, 0};
    }
    return marks;
}

bool getTextDescription(const QString& fstr, QString& stbt, bool helpBarVisible,
                        const DescriptionSources& sources)
{
    stbt.clear();
    const KeywordTables* kw = sources.keywords;
    const QString prefix = helpBarVisible ? QStringLiteral("\\cf1 ") : QStringLiteral("> ");
    const QString mid = helpBarVisible ? QStringLiteral("\\cf0 ") : QString();
    // The order decides which meaning wins: built-in function, built-in constant, user constant,
    // variable, then matrix. A keyword with a caption is a function; one with only a syntax entry
    // is a constant, and that entry then holds its value.
    if (kw && !kw->keywordCaptions.value(fstr).isEmpty()) {
        stbt = prefix + kw->keywordCaptions.value(fstr) + mid + QStringLiteral(", Syntax: ") +
               kw->keywordSyntax.value(fstr);
        return false;
    }
    if (kw && !kw->keywordSyntax.value(fstr).isEmpty()) {
        stbt = prefix + kw->constantCaptions.value(fstr) + mid + QStringLiteral(": ") + fstr +
               QStringLiteral(" = ") + kw->keywordSyntax.value(fstr);
        return true;
    }
    if (!sources.state)
        return true;
    if (const UserConstant* uc = sources.state->userConsts.find(fstr)) {
        stbt = prefix + ComBas::rtfEscape(uc->description) + mid + QStringLiteral(": ") +
               ComBas::rtfEscape(fstr) + QStringLiteral(" = ") +
               ComBas::formatNumber(uc->value, ComBas::numberDisplay().numberFormat);
        return true;
    }
    if (sources.state->userVars.Existence(fstr)) {
        int type = 0;
        QString error;
        const QString value = sources.state->userVars.Value(fstr, type, error);
        // Variables carry the ">" in both modes, as matrices do; helpBarFragment takes it off for
        // the help bar.
        stbt = QStringLiteral("> ") + ComBas::rtfEscape(fstr) + QStringLiteral(" = ") +
               ComBas::rtfEscape(value);
        return true;
    }
    stbt = matrixDescription(fstr, sources);
    return true;
}

QString helpText(const QString& line, int c, bool helpBarVisible, const DescriptionSources& sources)
{
    const int end = formulaEnd(line);
    const QString name = nameAt(line, c, end);
    QString text;
    // A running variable or a local stands for none of the names described, only for itself:
    // the help of the call around it is given.
    if (!name.isEmpty() && !readsAsNumber(name) &&
        !highlight::isTermName(highlight::termNamesOf(line.left(end)), c - 1, name))
        getTextDescription(name, text, helpBarVisible, sources);
    // Also reached when the name has no description, so an unknown name inside the brackets of a
    // call still shows that call's help.
    if (text.isEmpty())
        text = enclosingFunctionHelp(line, c, helpBarVisible, sources);
    return text;
}

QString helpBarFragment(const QString& helpText)
{
    return helpText.startsWith(u'>') ? helpText.mid(1).trimmed() : helpText;
}

QString statusHint(const QString& helpText)
{
    // Needed even for texts with ">", because names, values and matrices in them are RTF-escaped.
    return helpText.isEmpty() ? QString() : ComBas::rtfToPlain(helpText);
}

QString positionText(int line, int column)
{
    return ComBas::resText(positionTextId, QStringList{QString::number(line), QString::number(column)});
}

std::optional<double> storedHelpBarHeight()
{
    bool ok = false;
    // Accepts a decimal comma as well as a point. A missing, unreadable, zero or negative height
    // counts as not stored.
    const double height = ComBas::recField(helpBarHeightField, ComBas::readSetting(smallSettings))
                              .trimmed()
                              .replace(u',', u'.')
                              .toDouble(&ok);
    return ok && height > 0 ? std::optional(height) : std::nullopt;
}

void storeHelpBarHeight(double twips)
{
    // The entry is read again and written back with only this field changed, so that its other
    // fields survive.
    ComBas::writeSetting(smallSettings,
                         ComBas::recField(helpBarHeightField, ComBas::readSetting(smallSettings),
                                          false, true, QString::number(twips)));
}

} // namespace helpbar

HelpBarController::HelpBarController(TextView editor, helpbar::DescriptionSources sources)
    : QObject(editor.widget()), editor_(editor), sources_(sources)
{
}

void HelpBarController::selChange()
{
    // running_ stops a nested call, should setting the marks or a connected slot move the caret.
    // It is reset only at the end, so a return added in between would switch the help off for
    // good.
    if (editor_.isNull() || suspended_ || running_)
        return;
    running_ = true;
    const TextView editor = editor_;
    const crlf::Selection sel = crlf::selection(editor);
    const CaretLine line = caretLine(*editor.document(), sel.start);
    if (sel.length == 0 && editor.widget()->isVisible()) {
        // The marks of the last run go; a run with a selection keeps them and the help.
        QList<QTextEdit::ExtraSelection> marks;
        const helpbar::BracketMarks m = helpbar::bracketMarks(line.text, line.relPos);
        for (const int pos : {m.underlined1, m.underlined2, m.struckThrough}) {
            if (pos == 0)
                continue;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(editor.document());
            // Positions in the line are 1-based, hence the - 1; toCursor converts the sum from the
            // counting of crlf::selection to that of the cursor.
            mark.cursor.setPosition(crlf::toCursor(*editor.document(), line.selStart + pos - 1));
            mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            if (pos == m.struckThrough)
                mark.format.setFontStrikeOut(true);
            else
                mark.format.setFontUnderline(true);
            marks << mark;
        }
        // Set even when the list is empty, which is what clears the old marks.
        editor.setExtraSelections(marks);
        const QString help = helpbar::helpText(line.text, line.relPos, helpBarVisible_, sources_);
        // An empty help is sent too, so that the previous text disappears.
        if (helpBarVisible_)
            emit helpBarTextChanged(helpbar::helpBarFragment(help));
        else
            emit statusHintChanged(helpbar::statusHint(help));
    }
    const QTextCursor caret = editor.textCursor();
    const int start = std::min(caret.anchor(), caret.position());
    const QTextBlock block = editor.document()->findBlock(start);
    // Counts rows as laid out: with word wrap, the second row of a block whose first line number
    // is 4 gives 5, shown as 6. Without a valid layout line the block's first row is taken.
    int lineNumber = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine laidOut = layout->lineForTextPosition(start - block.position());
        if (laidOut.isValid())
            lineNumber += laidOut.lineNumber();
    }
    // The column counts from the start of the text line, not of the wrapped row: offset 12 in a
    // line that starts at 10 is column 3.
    emit positionChanged(helpbar::positionText(lineNumber + 1, sel.start - line.selStart + 1));
    running_ = false;
}
