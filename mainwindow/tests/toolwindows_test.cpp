#include "mainwindow/tests/mainwindowfixture.h"
#include "toolwindows/constantspage.h"

#include <QTableWidget>

namespace {

using ToolWindowsTest = MainWindowTest;

TEST_F(ToolWindowsTest, ConstantsManagerAddsAConstantAndOkWritesTheFile)
{
    frmZorv& w = load();
    ComBas::setDialogRunner([] {
        frmOPs dialog;
        dialog.prepare();
        auto* page = static_cast<ConstantsPage*>(dialog.page());
        page->txtS(24)->setText(u"Erdbeschleunigung"_qs);
        page->txtS(25)->setText(u"9.81"_qs);
        page->txtS(26)->setText(u"g_e"_qs);
        page->addClicked();
        dialog.okClicked();
    });
    w.pkConstEdit_Click();
    ComBas::setDialogRunner([] { frmOPs::showModal(); });
    ASSERT_EQ(w.evalState().userConsts.size(), 1);
    UserConstants saved;
    ASSERT_TRUE(saved.load(home() + u"/files/gVars.fil"_qs));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).name, u"g_e"_qs);
    EXPECT_DOUBLE_EQ(saved.at(0).value, 9.81);
}

} // namespace
