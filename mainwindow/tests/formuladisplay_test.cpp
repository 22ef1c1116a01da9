#include "mainwindow/formuladisplay.h"

#include "services/paths.h"
#include "services/texts.h"

#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(FormulaDisplayTest, RightClickOffersCopyAndRefreshOnlyAndAHiddenPanelRequestsNothing)
{
    TestProgramFolder folder; // no service configured: nothing leaves the machine
    QWidget panel;
    auto* picture = new QLabel(&panel);
    MainFormulaDisplay display(&panel, picture);
    ComBas::helpState().lastFormula = QStringLiteral("kept");

    EXPECT_FALSE(display.isShown());
    display.showFormulaImage(QStringLiteral("1+1"), QStringLiteral("2"));
    EXPECT_EQ(ComBas::helpState().lastFormula, QStringLiteral("kept"));

    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &right);
    const QList<QAction*> items = display.menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), ComBas::resText(3676));
    EXPECT_EQ(items[1]->text(), ComBas::resText(1346));
    display.menu()->hide();

    // Shown, the formula goes out in the service's syntax (no service here: nothing arrives).
    panel.show();
    display.showFormulaImage(QStringLiteral("2,5*SQR(2)"), QString());
    EXPECT_EQ(ComBas::helpState().lastFormula, QStringLiteral("2.5*sqrt(2)"));
    ComBas::helpState().lastFormula.clear();
}

} // namespace

#include "mainwindow/statbar.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "updater/tests/servers.h"
#include "worksheet/worksheeteditor.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "internet/formulaimage.h"
#include "internet/http.h"
#include "services/ui/rtfplain.h"

namespace {

class FormulaPanelTest : public MainWindowTest {
protected:
    static QByteArray png(int height)
    {
        QImage image(80, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Types the line at the end of the worksheet and presses Enter, as a person does.
    void typeLine(frmZorv& w, const QString& line)
    {
        w.txtF()->setFocus();
        w.txtF()->moveCursor(QTextCursor::End);
        QTest::keyClicks(QApplication::focusWidget(), line);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    static void waitForPicture()
    {
        while (ComBas::formulaImagePending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    LocalHttpServer server;
};

// The panel grows to the picture's height and back, never beyond the room the window has.
TEST_F(FormulaPanelTest, ThePanelGrowsToThePictureWithinTheWindow)
{
    QDir().mkpath(home() + "/files");
    QSettings(home() + "/files/services.ini", QSettings::IniFormat)
        .setValue("services/picture", server.base());
    QDir().mkpath(home() + "/Temporary");
    server.files["/pw.php?input=2%2B3+%3D++5"] = png(60);
    server.files["/pw.php?input=1%2B1+%3D++2"] = png(10);
    server.files["/pw.php?input=4%2B4+%3D++8"] = png(3000);

    ComBas::writeSetting(53, ComBas::recField(19, ComBas::readSetting(53), false, true, "-1"));
    frmZorv& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.picFun()->isVisible());
    const int chosen = w.picFun()->height();
    ASSERT_LT(chosen, 60);

    typeLine(w, "2+3");
    waitForPicture();
    ASSERT_EQ(server.requested.size(), 1) << server.requested.join(' ').toStdString();
    EXPECT_GE(w.picFunc()->height(), 60) << server.requested.join(' ').toStdString();
    EXPECT_EQ(w.picFun()->height(), w.picFunc()->height() + 2);
    EXPECT_EQ(w.picFun()->y() + w.picFun()->height(), w.picHelp()->isVisible() ? w.picHelp()->y()
                                                                              : w.statBar()->y());

    typeLine(w, "1+1"); // a low picture: the panel's own height again
    waitForPicture();
    EXPECT_EQ(w.picFun()->height(), chosen);

    typeLine(w, "4+4"); // higher than the window: the worksheet keeps its room
    waitForPicture();
    EXPECT_LT(w.picFun()->height(), 3000);
    EXPECT_GE(w.txtF()->height(), 2 * QFontMetrics(w.txtF()->document()->defaultFont()).lineSpacing());
    EXPECT_GE(w.picFun()->y(), w.CMD(0)->y() + w.CMD(0)->height());
}

// A picture service that timed out is off for the pictures the program asks by itself; a click
// on the picture is the user's own request and asks it again.
TEST_F(FormulaPanelTest, AClickOnThePictureAsksATimedOutServiceAgain)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    QDir().mkpath(home() + "/files");
    QSettings(home() + "/files/services.ini", QSettings::IniFormat)
        .setValue("services/picture", server.base());
    QDir().mkpath(home() + "/Temporary");
    const QString picture = "/pw.php?input=2%2B3+%3D++5";
    server.trickles[picture] = {QByteArray(100000, 'x'), 100000,
                                [&clock](int) { clock.advance(1000); }};
    ComBas::writeSetting(53, ComBas::recField(19, ComBas::readSetting(53), false, true, "-1"));
    frmZorv& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    typeLine(w, "2+3");
    waitForPicture();
    EXPECT_TRUE(internet::timedOut(internet::Service::Picture));
    EXPECT_TRUE(w.picFunc()->pixmap().isNull());

    server.trickles.remove(picture);
    server.files[picture] = png(20);
    server.requested.clear();
    typeLine(w, "1+1"); // by itself: no request
    waitForPicture();
    EXPECT_TRUE(server.requested.isEmpty());
    // The user clicks the picture: the last formula's picture is asked for again.
    server.files["/pw.php?input=1%2B1+%3D++2"] = png(20);
    QTest::mouseClick(w.picFunc(), Qt::LeftButton);
    waitForPicture();
    EXPECT_EQ(server.requested, QStringList{"/pw.php?input=1%2B1+%3D++2"});
    EXPECT_FALSE(w.picFunc()->pixmap().isNull());
    internet::resetTimedOutForTests();
    keystate::setClock(nullptr);
}

// A picture that makes the panel grow scrolls the sheet so that the line being typed stays in
// sight; a formula whose picture does not come takes the picture of the one before away.
TEST_F(FormulaPanelTest, TheTypedLineStaysInSightAndAStalePictureGoes)
{
    QDir().mkpath(home() + "/files");
    QSettings(home() + "/files/services.ini", QSettings::IniFormat)
        .setValue("services/picture", server.base());
    QDir().mkpath(home() + "/Temporary");
    server.files["/pw.php?input=2%2B3+%3D++5"] = png(150);
    ComBas::writeSetting(53, ComBas::recField(19, ComBas::readSetting(53), false, true, "-1"));
    frmZorv& w = load();
    w.resize(640, 480);
    w.show();
    QApplication::setActiveWindow(&w);
    QStringList filler;
    for (int i = 0; i < 60; ++i)
        filler.append(QStringLiteral("' note %1").arg(i));
    w.txtF()->setPlainText(filler.join('\n') + '\n');
    const int chosen = w.picFun()->height();

    typeLine(w, "2+3");
    waitForPicture();
    ASSERT_GE(w.picFunc()->height(), 150);
    const QRect caret = w.txtF()->cursorRect();
    EXPECT_TRUE(w.txtF()->viewport()->rect().contains(caret))
        << caret.y() << " of " << w.txtF()->viewport()->height();

    typeLine(w, "1+1"); // the service has no picture of it
    waitForPicture();
    EXPECT_TRUE(w.picFunc()->pixmap().isNull());
    EXPECT_EQ(w.picFun()->height(), chosen);
    EXPECT_TRUE(w.txtF()->viewport()->rect().contains(w.txtF()->cursorRect()));
}

// Enter shows the result line at once and goes on taking keys; the picture follows when the
// service answers.
TEST_F(FormulaPanelTest, TheResultLineComesFirstAndThePictureFollows)
{
    QDir().mkpath(home() + "/files");
    QSettings(home() + "/files/services.ini", QSettings::IniFormat)
        .setValue("services/picture", server.base());
    QDir().mkpath(home() + "/Temporary");
    const QByteArray picture = png(60);
    server.trickles["/pw.php?input=2%2B3+%3D++5"] = {picture, picture.size(), {}};
    ComBas::writeSetting(53, ComBas::recField(19, ComBas::readSetting(53), false, true, "-1"));
    frmZorv& w = load();
    w.show();
    QApplication::setActiveWindow(&w);

    typeLine(w, "2+3");
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_TRUE(ComBas::formulaImagePending());
    EXPECT_LT(server.trickled, picture.size());
    const QStringList lines = w.txtF()->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[lines.size() - 3], "2+3") << lines.join('|').toStdString();
    EXPECT_EQ(lines[lines.size() - 2].trimmed(), "5") << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), "7");
    EXPECT_TRUE(w.picFunc()->pixmap().isNull());
    waitForPicture();
    EXPECT_FALSE(w.picFunc()->pixmap().isNull());
    EXPECT_GE(w.picFunc()->height(), 60);
    EXPECT_EQ(QApplication::focusWidget(), w.txtF());
    EXPECT_TRUE(questions.empty());
}

// With the picture service off, switching the display on says once that it is not set up.
TEST_F(FormulaPanelTest, SwitchingTheDisplayOnWithoutTheServiceSaysOnceItIsNotSetUp)
{
    ComBas::writeSetting(53, ComBas::recField(19, ComBas::readSetting(53), false, true, "0"));
    frmZorv& w = load();
    for (int i = 0; i < 4; ++i)
        w.menus().mnuViewIF->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, ComBas::rtfToPlain(ComBas::resText(3438, ComBas::resText(3420))));
    EXPECT_EQ(questions[0].buttons.size(), 1);
    EXPECT_FALSE(w.menus().pkViewIF->isChecked());
}

} // namespace
