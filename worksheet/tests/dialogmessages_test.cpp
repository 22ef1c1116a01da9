/*
 * A hook stands in for the user and captures the question that showMessage raises, so the test can
 * check its kind, title, text, buttons and default button without a dialog waiting for a click.
 */
#include "worksheet/dialogmessages.h"

#include "platform/core/keystate.h"
#include "services/texts.h"
#include "services/ui/msgdialog.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogMessages, AMessageGoesToTheMessageDialogWithItsOkButton)
{
    ComBas::langOffset = 3000;
    modal::Question asked;
    // asked is declared before the hook, so it outlives the reference the lambda holds.
    modal::ScopedHook hook([&](const modal::Question& q) {
        asked = q;
        return std::optional<int>(0);
    });
    DialogMessages messages;
    messages.showMessage("Error while calculating \\par\\par Division by zero", "OO",
                         "Error while calculating", "0", 103);
    ComBas::langOffset = 0;

    EXPECT_EQ(asked.kind, "message");
    EXPECT_EQ(asked.title, "Error while calculating");
    // Only the two ends are checked, which leaves open what the \par marks between them turn into.
    EXPECT_TRUE(asked.text.startsWith("Error while calculating")) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.endsWith("Division by zero")) << asked.text.toStdString();
    EXPECT_EQ(asked.buttons, QStringList{ComBas::buttonCaption("OO")});
    EXPECT_EQ(asked.defaultButton, 0);
}

} // namespace
