#include "worksheet/crlfpositions.h"
#include "worksheet/findreplace.h"

#include "platform/core/keystate.h"
#include "services/texts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// An editor as the search target; the messages are recorded instead of shown.
class FindReplaceTest : public ::testing::Test {
protected:
    FindReplaceTest()
        : hook([this](const modal::Question& q) -> std::optional<int> {
              messages.push_back(q.title + u'|' + q.text);
              return 0;
          })
    {
        ComBas::langOffset = 0;
        editor.setPlainText("abc ABC abcd\nabc");
        crlf::placeCaret(editor, 0);
        main().showFind(&editor);
        main().dialog()->close();
    }
    ~FindReplaceTest() override { main().setMainEditor(nullptr); }

    static FindReplaceMain& main() { return FindReplaceMain::instance(); }
    QString text() const { return crlf::text(*editor.document()); }
    crlf::Selection sel() const { return crlf::selection(editor); }

    QTextEdit editor;
    std::vector<QString> messages;
    modal::ScopedHook hook;
};

TEST_F(FindReplaceTest, FindNextWalksForwardAndWrapsToTheStart)
{
    crlf::select(editor, 0, 3); // a match selected
    ASSERT_TRUE(main().findNext("abc"));
    EXPECT_EQ(sel().start, 4);  // "ABC" matches without match case
    EXPECT_EQ(sel().length, 3);
    ASSERT_TRUE(main().findNext()); // an empty text repeats the last search
    EXPECT_EQ(sel().start, 8);
    ASSERT_TRUE(main().findNext());
    EXPECT_EQ(sel().start, 14); // across the CR LF
    ASSERT_TRUE(main().findNext()); // nothing below: from the start again
    EXPECT_EQ(sel().start, 0);
    EXPECT_EQ(sel().length, 3);
    EXPECT_TRUE(messages.empty());
}

// Only a text that is nowhere gets the message; the selection stays where it was.
TEST_F(FindReplaceTest, NoMatchAnywhereIsSaid)
{
    crlf::select(editor, 4, 3);
    EXPECT_FALSE(main().findNext("xyz"));
    EXPECT_EQ(messages, (std::vector<QString>{"Suchen|Suchtext konnte nicht gefunden werden."}));
    EXPECT_EQ(sel().start, 4);
    EXPECT_EQ(sel().length, 3);
    // A single match found again from the start when the caret stands behind it.
    editor.setPlainText("one xyz two");
    crlf::placeCaret(editor, 9);
    ASSERT_TRUE(main().findNext("xyz"));
    EXPECT_EQ(sel().start, 4);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FindReplaceTest, MatchCaseAndWholeWordAreHonoured)
{
    struct Case {
        QString what;
        bool wholeWord, matchCase;
        int found;
    } cases[] = {
        {"ABC", false, false, 0}, {"ABC", false, true, 4},  {"abc", true, false, 0},
        {"abcd", true, true, 8},  {"bcd", true, false, -1}, {"", false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findInText(text(), c.what, 0, c.wholeWord, c.matchCase), c.found)
            << c.what.toStdString();

    crlf::placeCaret(editor, 0);
    EXPECT_FALSE(main().findNext("ABCD", false, true));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FindReplaceTest, ReplaceTakesTheSelectedMatchFirstThenTheNext)
{
    crlf::select(editor, 4, 3);
    EXPECT_EQ(main().replaceText("abc", "X", false, false, false), 1);
    EXPECT_EQ(text(), "abc X abcd\r\nabc");
    EXPECT_EQ(sel().start, 5); // caret behind the replacement
    EXPECT_EQ(main().replaceText("abc", "X", false, false, false), 1);
    EXPECT_EQ(text(), "abc X Xd\r\nabc");
}

TEST_F(FindReplaceTest, ReplaceAllReplacesInTheWholeTextAsOneChange)
{
    crlf::placeCaret(editor, 9); // below the caret and above it
    int changes = 0; // the editor's undo history takes one snapshot per reported change
    QObject::connect(&editor, &QTextEdit::textChanged, [&changes] { ++changes; });
    EXPECT_EQ(main().replaceText("a", "aa", false, false, true), 4);
    EXPECT_EQ(text(), "aabc aaBC aabcd\r\naabc");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(main().replaceText("abc", "", true, false, true), 0); // whole words only: none left
    EXPECT_EQ(main().replaceText("aabc", "x", true, true, true), 2);
    EXPECT_EQ(text(), "x aaBC aabcd\r\nx");
    EXPECT_EQ(main().replaceText("", "x", false, false, true), 0); // empty search: nothing
    EXPECT_EQ(main().replaceText("zz", "x", false, false, true), 0);
    EXPECT_EQ(messages, (std::vector<QString>{"Ersetzen|Suchtext konnte nicht gefunden werden.",
                                              "Ersetzen|Suchtext konnte nicht gefunden werden."}));
}

// A long run shows how far it is and stops at Escape, keeping the lines it replaced.
TEST_F(FindReplaceTest, LongReplaceAllShowsProgressAndStopsAtEscape)
{
    QStringList shown;
    main().setProgressDisplay([&shown](const QString& t) { shown.append(t); });
    editor.setPlainText(QStringLiteral("x+1\n").repeated(1000));
    keystate::ScriptedEscapePoller escape;
    escape.pressAt(2);
    keystate::setEscapePoller(&escape);
    const int replaced = main().replaceText("x", "yy", false, false, true);
    keystate::setEscapePoller(nullptr);
    main().setProgressDisplay(nullptr);
    EXPECT_EQ(replaced, 512);
    EXPECT_TRUE(text().startsWith(QStringLiteral("yy+1\r\n").repeated(512) + QStringLiteral("x+1")));
    EXPECT_EQ(text().count(QStringLiteral("yy")), 512);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), ComBas::resText(3550, QStringLiteral("25")));
    EXPECT_EQ(shown.last(), ComBas::resText(3551, {QStringLiteral("512"), QStringLiteral("1000")}));
}

TEST_F(FindReplaceTest, DialogStartsWithTheSelectionAndReportsItsButtons)
{
    const QString longText(3000, u'q'); // longer than any fixed buffer
    editor.setPlainText(longText + " end");
    crlf::select(editor, 0, 3000);
    main().showReplace(&editor);
    FindReplaceDialog* d = main().dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isReplace());
    EXPECT_EQ(d->findText(), longText);
    EXPECT_EQ(d->replaceText(), longText);
    d->findField()->setText("END");
    d->replaceField()->setText("stop");
    d->matchCaseBox()->setChecked(true);
    d->replaceAllButton()->click();
    EXPECT_EQ(messages.size(), 1u); // "END" is not there with match case
    d->matchCaseBox()->setChecked(false);
    d->replaceAllButton()->click();
    EXPECT_TRUE(text().endsWith(" stop"));
    d->close();
}

// After a search that found nothing the field takes the focus back with its text selected: the
// next search typed replaces the last one instead of being appended to it.
TEST_F(FindReplaceTest, TheNextSearchTypedReplacesTheOneThatFoundNothing)
{
    editor.show();
    main().showFind(&editor);
    FindReplaceDialog* d = main().dialog();
    ASSERT_NE(d, nullptr);
    QApplication::setActiveWindow(d);
    d->findField()->setFocus();
    QTest::keyClicks(d->findField(), "xyz");
    d->findNextButton()->click();
    ASSERT_EQ(messages.size(), 1u);
    // The message had the keyboard; the field gets it back as the dialog becomes active again.
    QApplication::setActiveWindow(&editor);
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitFor([d] { return d->findField()->hasSelectedText(); }, 5000));
    QTest::keyClicks(d->findField(), "ABC");
    EXPECT_EQ(d->findText(), u"ABC"_qs);
    d->close();
}

} // namespace
