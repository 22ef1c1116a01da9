/*
 * Checks that Qt's own button texts switch between German and English.
 */
#include "services/ui/qtlanguage.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(QtLanguage, QtsOwnTextsFollowTheProgramsLanguage)
{
    // Translates anew at each call, since the result depends on the translators installed then.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    ASSERT_TRUE(ComBas::followLanguageInQtDialogs(true));
    EXPECT_EQ(cancel(), "Abbrechen");
    ASSERT_TRUE(ComBas::followLanguageInQtDialogs(false));
    EXPECT_EQ(cancel(), "Cancel");
}

} // namespace
