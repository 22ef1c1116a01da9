/*
 * Finds and replaces text in a worksheet view through a modeless dialog. The dialog holds only the
 * input and signals its buttons; FindReplaceMain, a single shared instance, reads the fields on
 * each press and works on target_, which showFindReplace must have set. Searches run over
 * crlf::text, where a line break takes one character more than in the document, so offsets go
 * through the crlf helpers or, in replaceAll, are converted by hand. findNext remembers its search
 * in last_, so it can be repeated without the dialog.
 */
#include "worksheet/findreplace.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/highlighter.h"

#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "services/texts.h"
#include "services/ui/msgdialog.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>

#include <vector>

namespace {

// Texts of the dialog.
enum TextId {
    FindTitle = 1170,
    FindNextCaption = 1171,
    // Serves also as the caption of the replace button and as the title when a replacement finds
    // nothing.
    ReplaceTitle = 1172,
    NotFoundText = 1175,
    CloseCaption = 1310,
    FindWhatLabel = 3480,
    ReplaceWithLabel = 3481,
    MatchCaseCaption = 3482,
    WholeWordCaption = 3483,
    ReplaceAllCaption = 3484,
    // Takes the percentage done; the next text takes the number replaced and the total.
    ReplaceAllProgress = 3550,
    ReplaceAllStopped = 3551,
};

// Matches that are replaced between two polls of Escape.
constexpr int kReplacePollEvery = 256;

// The start and the end of the text count as word boundaries. Only the neighbours are looked at,
// so the match itself may hold blanks or operators.
bool isWordAt(const QString& text, qsizetype start, qsizetype length)
{
    const bool before = start > 0 && highlight::isIdentifierChar(text[start - 1]);
    const qsizetype end = start + length;
    const bool after = end < text.size() && highlight::isIdentifierChar(text[end]);
    return !before && !after;
}

} // namespace

int findInText(const QString& text, const QString& what, int from, bool wholeWord, bool matchCase)
{
    // An empty search text would match at every position, and replaceAll, which advances by its
    // length, would not move on.
    if (what.isEmpty())
        return -1;
    // A negative start is raised to 0 because indexOf would count it from the end. Stepping by one
    // after a rejected match keeps overlapping ones: for the whole word "x x" in "xx x x", the
    // match at 1 is rejected and the one at 3 is found.
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = text.indexOf(what, std::max(from, 0), cs); at >= 0;
         at = text.indexOf(what, at + 1, cs)) {
        if (!wholeWord || isWordAt(text, at, what.size()))
            return int(at);
    }
    return -1;
}

namespace {

// A search field that takes the focus (back from a message, by a key) holds its text selected,
// so that the next search typed replaces the last one; a click places the caret instead.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the field does, so the selection is queued to come
        // after the field's own focus handling.
        if (event->type() == QEvent::FocusIn
            && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            if (auto* field = qobject_cast<QLineEdit*>(watched))
                QMetaObject::invokeMethod(field, &QLineEdit::selectAll, Qt::QueuedConnection);
        // The event goes on to the field, which still needs it to take the focus.
        return false;
    }
};

} // namespace

FindReplaceDialog::FindReplaceDialog(bool replace, const QString& findText, QWidget* parent)
    : QDialog(parent), replace_(replace)
{
    setModal(false);
    setWindowTitle(ComBas::resText(replace ? ReplaceTitle : FindTitle));
    auto* grid = new QGridLayout(this);
    find_ = new QLineEdit(findText, this);
    // The field is the filter's parent and deletes it.
    find_->installEventFilter(new SelectOnFocus(find_));
    grid->addWidget(new QLabel(ComBas::resText(FindWhatLabel), this), 0, 0);
    grid->addWidget(find_, 0, 1);
    // Starts with the search text too, ready to be edited into the replacement.
    replaceWith_ = new QLineEdit(findText, this);
    auto* replaceLabel = new QLabel(ComBas::resText(ReplaceWithLabel), this);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(replaceWith_, 1, 1);
    matchCase_ = new QCheckBox(ComBas::resText(MatchCaseCaption), this);
    wholeWord_ = new QCheckBox(ComBas::resText(WholeWordCaption), this);
    grid->addWidget(wholeWord_, 2, 0, 1, 2);
    grid->addWidget(matchCase_, 3, 0, 1, 2);

    findNext_ = new QPushButton(ComBas::resText(FindNextCaption), this);
    replaceOne_ = new QPushButton(ComBas::resText(ReplaceTitle), this);
    replaceAll_ = new QPushButton(ComBas::resText(ReplaceAllCaption), this);
    auto* close = new QPushButton(ComBas::resText(CloseCaption), this);
    grid->addWidget(findNext_, 0, 2);
    grid->addWidget(replaceOne_, 1, 2);
    grid->addWidget(replaceAll_, 2, 2);
    grid->addWidget(close, 3, 2);
    findNext_->setDefault(true);
    // The replace widgets exist in both modes and are only hidden for a plain search, so
    // replaceText() can be called in either.
    for (QWidget* w : {static_cast<QWidget*>(replaceLabel), static_cast<QWidget*>(replaceWith_),
                       static_cast<QWidget*>(replaceOne_), static_cast<QWidget*>(replaceAll_)})
        w->setVisible(replace);

    connect(findNext_, &QPushButton::clicked, this, &FindReplaceDialog::findNextPressed);
    connect(replaceOne_, &QPushButton::clicked, this, &FindReplaceDialog::replacePressed);
    connect(replaceAll_, &QPushButton::clicked, this, &FindReplaceDialog::replaceAllPressed);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

QString FindReplaceDialog::findText() const { return find_->text(); }
QString FindReplaceDialog::replaceText() const { return replaceWith_->text(); }
bool FindReplaceDialog::wholeWord() const { return wholeWord_->isChecked(); }
bool FindReplaceDialog::matchCase() const { return matchCase_->isChecked(); }

FindReplaceMain& FindReplaceMain::instance()
{
    static FindReplaceMain main;
    return main;
}

void FindReplaceMain::showFindReplace(TextView target, bool replace)
{
    if (target.isNull())
        return;
    // The mode, the search text and the parent window are fixed when the dialog is built, so an
    // open one is replaced, not reused.
    if (dialog_) {
        dialog_->close();
        dialog_->deleteLater();
    }
    target_ = target;
    // The selection of any length is the search text; line breaks cannot stand in the field.
    QString selected = target.textCursor().selectedText();
    // selectedText gives a line break as U+2029, not as a newline.
    selected.replace(QChar::ParagraphSeparator, u' ');
    dialog_ = new FindReplaceDialog(replace, selected, target.widget()->window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The handlers capture this dialog itself, so they read its own fields even when dialog_ has
    // moved on to a newer one.
    FindReplaceDialog* d = dialog_;
    connect(d, &FindReplaceDialog::findNextPressed, this,
            [this, d] { findNext(d->findText(), d->wholeWord(), d->matchCase()); });
    connect(d, &FindReplaceDialog::replacePressed, this, [this, d] {
        replaceText(d->findText(), d->replaceText(), d->wholeWord(), d->matchCase(), false);
    });
    connect(d, &FindReplaceDialog::replaceAllPressed, this, [this, d] {
        replaceText(d->findText(), d->replaceText(), d->wholeWord(), d->matchCase(), true);
    });
    d->show();
}

void FindReplaceMain::notFound(int titleId)
{
    ComBas::showMsg(ComBas::resText(NotFoundText), QStringLiteral("OO"), QString(), QString(),
                    ComBas::resText(titleId), 0, QStringLiteral("0"), 153);
}

bool FindReplaceMain::findNext(const QString& findText, bool wholeWord, bool matchCase)
{
    // An empty findText repeats the last search with its options; if there was none yet, the
    // dialog opens instead and the result is false.
    if (!findText.isEmpty())
        last_ = {findText, wholeWord, matchCase};
    if (last_.text.isEmpty()) {
        showFindReplace(target_.isNull() ? mainEditor_ : target_, false);
        return false;
    }
    if (target_.isNull())
        return false;
    // Starting one past the selection's start leaves the current match behind but still finds one
    // that overlaps it: with "aa" in "aaa", the match at 0 is followed by the one at 1.
    const QString text = crlf::text(*target_.document());
    int at = findInText(text, last_.text, crlf::selection(target_).start + 1, last_.wholeWord,
                        last_.matchCase);
    // This pass covers the whole text, so a sole match that is already selected is found again and
    // counts as success.
    if (at < 0) // nothing below: go on from the start, as editors do
        at = findInText(text, last_.text, 0, last_.wholeWord, last_.matchCase);
    if (at < 0) {
        notFound(FindTitle);
        return false;
    }
    crlf::select(target_, at, int(last_.text.size()));
    return true;
}

int FindReplaceMain::replaceText(const QString& findText, const QString& replacement,
                                 bool wholeWord, bool matchCase, bool all)
{
    if (target_.isNull() || findText.isEmpty())
        return 0;
    if (all)
        return replaceAll(findText, replacement, wholeWord, matchCase);
    // Unlike findNext, this starts at the selection's start itself, so a match that findNext has
    // just selected is the one replaced. It does not go on from the top when nothing is left
    // below.
    const QString text = crlf::text(*target_.document());
    const int at = findInText(text, findText, crlf::selection(target_).start, wholeWord, matchCase);
    if (at < 0) {
        notFound(ReplaceTitle);
        return 0;
    }
    crlf::select(target_, at, int(findText.size()));
    QTextCursor cursor = target_.textCursor();
    // The edit block joins the removal and the insertion into one undo step.
    cursor.beginEditBlock();
    // Read before the removal, while the matched text is still there to give its format to the
    // replacement.
    const QTextCharFormat format = cursor.charFormat();
    cursor.removeSelectedText();
    crlf::insert(cursor, replacement, format);
    cursor.endEditBlock();
    target_.setTextCursor(cursor);
    return 1;
}

// Every match of the whole text, found in one pass over it and replaced from the top in one
// edit block (one undo step). The search and the replacement hold no line break, so a match
// lies within a line and its place in the document is its place in the text less the line
// breaks before it. A long run shows its progress and stops at Escape, keeping what it
// replaced so far.
int FindReplaceMain::replaceAll(const QString& findText, const QString& replacement,
                                bool wholeWord, bool matchCase)
{
    const QString text = crlf::text(*target_.document());
    const QStringView view(text);
    std::vector<int> places; // document positions
    int breaks = 0;
    qsizetype counted = 0;
    // The next search starts behind the match, so matches do not overlap: "aa" in "aaaa" gives 0
    // and 2.
    for (int at = findInText(text, findText, 0, wholeWord, matchCase); at >= 0;
         at = findInText(text, findText, at + int(findText.size()), wholeWord, matchCase)) {
        // Only the stretch since the last match is counted, which keeps this to one pass. With one
        // break before it, a match at 4 in the text is at 3 in the document.
        breaks += int(view.mid(counted, at - counted).count(crlf::lineBreak));
        counted = at;
        places.push_back(at - breaks);
    }
    if (places.empty()) {
        notFound(ReplaceTitle);
        return 0;
    }

    const EvaluationGuard guard;
    keystate::EscapePoller& escape = keystate::escapePoller();
    const int total = int(places.size());
    // What each replacement adds to the position of the matches below it; negative when the text
    // gets shorter.
    const int shift = int(replacement.size()) - int(findText.size());
    QTextCursor cursor(target_.document());
    cursor.beginEditBlock();
    int done = 0;
    bool stopped = false;
    for (; done < total; ++done) {
        // The first poll comes after 256 replacements, so a run of up to 256 matches shows no
        // progress and cannot be stopped.
        if (done % kReplacePollEvery == 0 && done > 0) {
            if (progress_)
                progress_(ComBas::resText(ReplaceAllProgress, QString::number(100 * done / total)));
            // Leaving by break, not by return, still closes the edit block below, and done is then
            // exactly the number replaced.
            if ((stopped = escape.escapePressed()))
                break;
        }
        // places holds positions from before the first change. Replacing "ab" by "abcd" (shift 2),
        // the third match, found at 10, now starts at 10 + 2 * 2 = 14.
        const int start = places[size_t(done)] + done * shift;
        cursor.setPosition(start);
        cursor.setPosition(start + int(findText.size()), QTextCursor::KeepAnchor);
        // With the cursor at the match's end, this is the format of its last character, and the
        // whole replacement takes it.
        const QTextCharFormat format = cursor.charFormat();
        cursor.insertText(replacement, format);
    }
    cursor.endEditBlock();
    target_.setTextCursor(cursor);
    // The same limit as for the polls, so a finished run sends the empty text only if progress was
    // shown before.
    if (progress_ && (stopped || total > kReplacePollEvery))
        progress_(stopped ? ComBas::resText(ReplaceAllStopped,
                                            {QString::number(done), QString::number(total)})
                          : QString());
    return done;
}
