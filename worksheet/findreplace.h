#pragma once

#include <QDialog>

#include <functional>
#include <QPointer>
#include <QString>

#include "worksheet/textview.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QAbstractScrollArea;

// The 0-based position of the first match of what in text at or after from, or -1. With
// wholeWord a match must not touch name characters on either side.
int findInText(const QString& text, const QString& what, int from, bool wholeWord, bool matchCase);

// The modeless Find and Replace dialog: the search text, for Replace the replacement, the
// options and the buttons. It reports its buttons through signals and searches nothing itself.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(bool replace, const QString& findText, QWidget* parent);

    bool isReplace() const { return replace_; }
    QString findText() const;
    QString replaceText() const;
    bool wholeWord() const;
    bool matchCase() const;
    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replaceWith_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* replaceButton() const { return replaceOne_; }
    QPushButton* replaceAllButton() const { return replaceAll_; }

signals:
    void findNextPressed();
    void replacePressed();
    void replaceAllPressed();

private:
    bool replace_;
    QLineEdit* find_ = nullptr;
    QLineEdit* replaceWith_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* replaceOne_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
};

// Find and replace for the worksheet and the editor windows: one target, one dialog at a time
// and one last search for the whole program.
class FindReplaceMain : public QObject {
    Q_OBJECT
public:
    static FindReplaceMain& instance();

    // The editor that a find-next without any search text opens the Find dialog on.
    void setMainEditor(QWidget* editor) { mainEditor_ = TextView::of(editor); }
    // Where a long Replace all shows its progress (an empty text clears it).
    void setProgressDisplay(std::function<void(const QString&)> show) { progress_ = std::move(show); }

    // Open the dialog for the target, with its selection as the search text (an earlier dialog
    // closes).
    void showFind(QWidget* target) { showFindReplace(TextView::of(target), false); }
    void showReplace(QWidget* target) { showFindReplace(TextView::of(target), true); }

    // Searches forward from behind the caret and selects the match; with an empty text the last
    // search runs again. Not found: the message that says so. True when found.
    bool findNext(const QString& findText = {}, bool wholeWord = false, bool matchCase = false);
    // Replaces the match at or after the caret, or with all every match of the whole text in
    // one undo step. Returns the number of replacements; none shows the message that nothing
    // was found.
    int replaceText(const QString& findText, const QString& replacement, bool wholeWord,
                    bool matchCase, bool all);

    QAbstractScrollArea* target() const { return target_.widget(); }
    FindReplaceDialog* dialog() const { return dialog_; }

private:
    FindReplaceMain() = default;
    void showFindReplace(TextView target, bool replace);
    static void notFound(int titleId);
    int replaceAll(const QString& findText, const QString& replacement, bool wholeWord,
                   bool matchCase);

    TextView target_;
    TextView mainEditor_;
    QPointer<FindReplaceDialog> dialog_;
    struct LastSearch {
        QString text;
        bool wholeWord = false;
        bool matchCase = false;
    } last_;
    std::function<void(const QString&)> progress_;
};
