/*
 * Checks the message boxes that report run-time errors and the notices shown when an address or
 * file can't be opened. An error number and text become a SystemBox description, makeMessageBox
 * turns that into a Qt box, and boxAnswer translates the pressed button back into the program's
 * answer. The box tests inspect the box without running it; the last test hooks the modal
 * questions, so nothing waits for a user. Captions follow the global language offset, and the
 * literal German ones need it to be 0.
 */
#include "services/ui/runtimeerrorbox.h"

#include "services/runtimeerror.h"
#include "services/texts.h"
#include "platform/core/keystate.h"

#include <QUrl>

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(RuntimeErrorBox, RetryBoxDefaultsToCancel)
{
    const auto box = ComBas::makeMessageBox(ComBas::runtimeErrorBox("", 53, "", ""), nullptr);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Retry | QMessageBox::Cancel);
    // The cast brings both pointers to the same type, since defaultButton returns a QPushButton
    // and button returns its base class.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), ComBas::resText(3900));
    // With no text given, the prompt consists of the two stock texts joined by dots.
    EXPECT_EQ(box->text(), ComBas::resText(3648) + " ... " + ComBas::resText(3649));
    EXPECT_EQ(box->button(QMessageBox::Retry)->text(), "&Wiederholen");
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "&Abbrechen");
}

TEST(RuntimeErrorBox, ShowsTheComposedPromptOnTwoPlainLines)
{
    // The markup in the text has to appear literally, so the box must use plain text; Qt's
    // automatic detection could render it as bold. The given text forms the second line and gets
    // an exclamation mark.
    const auto box =
        ComBas::makeMessageBox(ComBas::runtimeErrorBox("<b>Disk</b> full", 58, "", ""), nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text().split('\n').size(), 2);
    EXPECT_TRUE(box->text().endsWith("\n<b>Disk</b> full!"));
}

TEST(RuntimeErrorBox, InternalErrorHasOnlyOk)
{
    // Error 9 offers no retry, and its title puts an extra text before the usual one.
    const auto box = ComBas::makeMessageBox(ComBas::runtimeErrorBox("x", 9, "", ""), nullptr);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
    EXPECT_EQ(box->windowTitle(), ComBas::resText(3645) + ComBas::resText(3900));
}

TEST(RuntimeErrorBox, AQuestionHasYesAndNoInTheProgramsLanguage)
{
    // Filled by hand, as a question does not come from an error number.
    ComBas::SystemBox question;
    question.buttons = ComBas::SystemBox::Buttons::YesNo;
    question.defaultAnswer = ComBas::AnswerYes;
    const auto box = ComBas::makeMessageBox(question, nullptr);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    // Escape answers No even though Enter would answer Yes.
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), ComBas::resText(1304));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), ComBas::resText(1305));
}

TEST(RuntimeErrorBox, ButtonsMapToAnswers)
{
    EXPECT_EQ(ComBas::boxAnswer(QMessageBox::Yes), ComBas::AnswerYes);
    EXPECT_EQ(ComBas::boxAnswer(QMessageBox::No), ComBas::AnswerNo);
    EXPECT_EQ(ComBas::boxAnswer(QMessageBox::Ok), ComBas::AnswerOk);
    EXPECT_EQ(ComBas::boxAnswer(QMessageBox::Retry), ComBas::AnswerRetry);
    EXPECT_EQ(ComBas::boxAnswer(QMessageBox::Cancel), ComBas::AnswerCancel);
    // A box that reports no button counts as cancelled.
    EXPECT_EQ(ComBas::boxAnswer(QMessageBox::NoButton), ComBas::AnswerCancel);
}

} // namespace

namespace {

// The offscreen platform has no mail program or browser: the user is given the address.
TEST(RuntimeErrorBox, AnAddressNoProgramOpensIsShownToTheUser)
{
    ComBas::langOffset = 3000;
    // Declared before the hook, which refers to it, so it is destroyed after the hook.
    std::vector<modal::Question> asked;
    // Records each question and answers 0 at once, so no box opens.
    modal::ScopedHook hook([&asked](const modal::Question& q) -> std::optional<int> {
        asked.push_back(q);
        return 0;
    });
    ComBas::MessageBoxDesktop desktop;
    EXPECT_FALSE(desktop.openUrl(QUrl("mailto:feedback@example.org?subject=Feedback")));
    EXPECT_FALSE(desktop.openUrl(QUrl("http://example.org/zorvan")));
    // Reset before the ASSERT, which may leave the test and would otherwise keep the English
    // offset for later tests.
    ComBas::langOffset = 0;
    ASSERT_EQ(asked.size(), 2u);
    // For a mail address the scheme and the subject are cut off, leaving what the user can type
    // into a mail program; a web address is shown whole.
    EXPECT_EQ(asked[0].text.trimmed(),
              "No mail program or browser could open the address. Please use it directly: "
              "feedback@example.org");
    EXPECT_TRUE(asked[1].text.contains("http://example.org/zorvan")) << asked[1].text.toStdString();

    // A file names what is missing: a PDF viewer for the manual, a program for anything else.
    asked.clear();
    // The hook is still active; with the list emptied, indexes 0 and 1 now mean the two files.
    ComBas::langOffset = 3000;
    EXPECT_FALSE(desktop.openUrl(QUrl::fromLocalFile("/opt/zv/zv_Help_en.pdf")));
    EXPECT_FALSE(desktop.openUrl(QUrl::fromLocalFile("/opt/zv/notes.txt")));
    ComBas::langOffset = 0;
    ASSERT_EQ(asked.size(), 2u);
    // The file's ending picks the wording, and the path appears without the file scheme so that it
    // can be used directly.
    EXPECT_EQ(asked[0].text.trimmed(), "No PDF viewer is set up to open the file. Please install a "
                                       "PDF viewer, or open the file directly: /opt/zv/zv_Help_en.pdf");
    EXPECT_EQ(asked[1].text.trimmed(),
              "No program is set up to open the file. Please open it directly: /opt/zv/notes.txt");
}

} // namespace
