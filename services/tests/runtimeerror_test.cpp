/*
 * Checks how an error number and its description become a message box, and where the answer to
 * that box comes from. The first tests call runtimeErrorBox, which only builds the box, and
 * compare its text, title, buttons, icon and default. The last one calls showRuntimeError, which
 * asks a modal hook if there is one, then the installed desktop, and otherwise takes the default
 * of the box. The language offset is global, so the fixture sets it to 0 before and after each
 * test.
 */
#include "services/runtimeerror.h"

#include "services/texts.h"

#include "platform/core/keystate.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

using ComBas::SystemBox;
using Buttons = SystemBox::Buttons;
using Icon = SystemBox::Icon;

class RuntimeErrorTest : public ::testing::Test {
protected:
    void SetUp() override { ComBas::langOffset = 0; }
    void TearDown() override { ComBas::langOffset = 0; }

    // Builds the expected prompt for an empty action. The action belongs between the two texts, as
    // in "Fehler beim Speichern von a.txt", so here they meet directly.
    static QString composed(const QString& object, const QString& description)
    {
        return ComBas::resText(3646) + ComBas::resText(3647) + object + ".\r" + description + "!";
    }
};

TEST_F(RuntimeErrorTest, FileNotFoundOffersRetryWithCancelAsDefault)
{
    // For error 53 the description does not appear in the text. The object stands between the two
    // halves, and " ... " takes its place when it is empty.
    const SystemBox box = ComBas::runtimeErrorBox("File not found", 53, "", "");
    EXPECT_EQ(box.text, ComBas::resText(3648) + " ... " + ComBas::resText(3649));
    EXPECT_EQ(box.text, "Datei  ...  nicht gefunden!");
    EXPECT_EQ(box.title, ComBas::resText(3900));
    EXPECT_EQ(box.buttons, Buttons::RetryCancel);
    EXPECT_EQ(box.icon, Icon::Critical);
    EXPECT_EQ(box.defaultAnswer, ComBas::AnswerCancel);

    ComBas::langOffset = 3000;
    EXPECT_EQ(ComBas::runtimeErrorBox("", 53, "", "C_DefTxt.fil").text, "File C_DefTxt.fil not found!");
}

TEST_F(RuntimeErrorTest, InternalErrorsAreTitledSoAndOnlyConfirmed)
{
    // For these numbers the text is the bare description, without action or object.
    for (int number : {5, 6, 9, 13, 51, 59}) {
        const SystemBox box = ComBas::runtimeErrorBox("Subscript out of range", number, "", "");
        EXPECT_EQ(box.title, ComBas::resText(3645) + ComBas::resText(3900)) << number;
        EXPECT_EQ(box.title, "Interner Fehler");
        EXPECT_EQ(box.buttons, Buttons::Ok);
        EXPECT_EQ(box.text, "Subscript out of range");
    }
}

TEST_F(RuntimeErrorTest, ButtonsIconAndPromptFollowTheErrorNumber)
{
    struct Case {
        int number;
        Buttons buttons;
        Icon icon;
        // True if the text names action and object, false if it is the description alone.
        bool composedPrompt;
    };
    // Buttons, icon and prompt vary independently: 70 offers Retry but has a plain text, 55 has
    // the Question icon with a composed one. Numbers 0 and 1000 get OK, the Critical icon and the
    // plain text.
    const Case cases[] = {
        {11, Buttons::Ok, Icon::Critical, true},     {76, Buttons::Ok, Icon::Critical, true},
        {31037, Buttons::Ok, Icon::Critical, true},  {52, Buttons::RetryCancel, Icon::Critical, true},
        {62, Buttons::RetryCancel, Icon::Critical, true},
        {71, Buttons::RetryCancel, Icon::Critical, true},
        {55, Buttons::RetryCancel, Icon::Question, true},
        {58, Buttons::RetryCancel, Icon::Question, true},
        {70, Buttons::RetryCancel, Icon::Critical, false},
        {461, Buttons::Ok, Icon::Question, false},   {1000, Buttons::Ok, Icon::Critical, false},
        {0, Buttons::Ok, Icon::Critical, false},
    };
    for (const Case& c : cases) {
        const SystemBox box = ComBas::runtimeErrorBox("Why", c.number, "", "");
        EXPECT_EQ(box.buttons, c.buttons) << c.number;
        EXPECT_EQ(box.icon, c.icon) << c.number;
        EXPECT_EQ(box.text, c.composedPrompt ? composed(" ... ", "Why") : QString("Why")) << c.number;
        EXPECT_EQ(box.title, "Fehler") << c.number;
    }
}

TEST_F(RuntimeErrorTest, ComposedPromptNamesActionAndObject)
{
    // With action and object both empty the blanks around them remain, hence the double ones.
    EXPECT_EQ(ComBas::runtimeErrorBox("Path not found", 76, "", "").text,
              "Fehler beim  von  ... .\rPath not found!");
    EXPECT_EQ(ComBas::runtimeErrorBox("Disk full", 61, "Speichern", "a.txt").text,
              "Fehler beim Speichern von a.txt.\rDisk full!");
}

// A desktop that answers every box with a fixed answer and counts them.
class AnsweringDesktop : public ComBas::Desktop {
public:
    int showBox(const SystemBox&) override
    {
        ++shown;
        return answer;
    }
    bool openUrl(const QUrl&) override { return false; }
    // Differs from the Cancel default of error 53, so an answer from the desktop can be told from
    // the default.
    int answer = ComBas::AnswerRetry;
    int shown = 0;
};

TEST_F(RuntimeErrorTest, AnswersComeFromTheHookThenTheDesktopThenTheDefault)
{
    // Neither hook nor desktop is in place yet, so each box answers with its own default.
    EXPECT_EQ(ComBas::showRuntimeError("x", 53), ComBas::AnswerCancel);
    EXPECT_EQ(ComBas::showRuntimeError("x", 9), ComBas::AnswerOk);

    AnsweringDesktop desktop;
    ComBas::setDesktop(&desktop);
    EXPECT_EQ(ComBas::showRuntimeError("x", 53), ComBas::AnswerRetry);
    {
        modal::Question seen;
        // A hook answers with a button index, not an answer code: in a Retry/Cancel box 0 becomes
        // AnswerRetry and 1 AnswerCancel.
        modal::ScopedHook hook([&](const modal::Question& q) {
            seen = q;
            return 0;
        });
        EXPECT_EQ(ComBas::showRuntimeError("x", 53), ComBas::AnswerRetry);
        EXPECT_EQ(seen.defaultButton, 1);
        EXPECT_EQ(ComBas::showRuntimeError("x", 460), ComBas::AnswerOk);
        EXPECT_EQ(seen.buttons, QStringList({"OK"}));
    }
    {
        modal::ScopedHook hook([](const modal::Question&) { return 1; });
        EXPECT_EQ(ComBas::showRuntimeError("x", 53), ComBas::AnswerCancel);
        // An index the box does not have counts as closing it: its default.
        EXPECT_EQ(ComBas::showRuntimeError("x", 9), ComBas::AnswerOk);
    }
    // Only the call before the hooks reached the desktop. The first hooked answer is also Retry,
    // so this count is what proves that the hook came first.
    EXPECT_EQ(desktop.shown, 1);
    // The desktop is a local object and must be withdrawn before it goes out of scope.
    ComBas::setDesktop(nullptr);
}

} // namespace
