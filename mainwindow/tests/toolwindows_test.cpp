#include "mainwindow/tests/mainwindowfixture.h"
#include "toolwindows/constantspage.h"
#include "worksheet/worksheeteditor.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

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

TEST_F(ToolWindowsTest, KeypadTypesIntoTheWorksheetAndEvaluatesItsLine)
{
    ComBas::writeSetting(52, QString());
    frmZorv& w = load();
    for (int group = 3; group <= 10; ++group)
        w.menus().pkVIAV[group]->setChecked(group == 3 || group == 8);
    w.mnuViewIA_Click();
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    // No entry 52: beside the main window, not over its lines.
    EXPECT_FALSE(pad->frameGeometry().intersects(w.frameGeometry()));
    const auto click = [pad](const QString& caption) {
        for (int i = 1; i <= pad->keyCount(); ++i)
            if (pad->key(i).caption == caption)
                return pad->keyClicked(i);
        FAIL() << caption.toStdString();
    };
    w.txtF()->clear();
    click(u"abs"_qs);
    click(u"2"_qs);
    click(u")"_qs);
    click(u"="_qs);
    EXPECT_TRUE(w.txtF()->toPlainText().startsWith(u"abs(2)\n 2"_qs));
    w.txtF()->setPlainText(QString());
    click(u"Not"_qs);
    EXPECT_EQ(w.txtF()->toPlainText(), u"Not("_qs);
    w.txtF()->setPlainText(u"3*3"_qs);
    w.txtF()->moveCursor(QTextCursor::End);
    QTest::keyClick(pad->CMD(1), Qt::Key_Return); // Enter typed into the keypad
    EXPECT_TRUE(w.txtF()->toPlainText().startsWith(u"3*3\n 9"_qs));
}

} // namespace
