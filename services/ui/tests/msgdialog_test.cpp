/*
 * Checks the message box from its text and button captions to its layout, keys, pictures and
 * answers. Most tests build a MsgQuery, open frmAbf without a modal loop and then send keys, call
 * its timer slots or measure its widgets. Others go through showMsg, where a hook answers in place
 * of the dialog or a timer acts inside the modal loop, so hook or timer must be set up before the
 * call. Answers are button indices from 0, with -1 for a box closed without a button. Where built
 * with XCB, a last test reads the box back from the screen.
 */
#include "services/ui/msgdialog.h"

#include "platform/core/keystate.h"
#include "services/texts.h"
#include "services/ui/twips.h"
#include "windowtestsupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

#if defined(ZV_WITH_XCB)
#include <QElapsedTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

using ComBas::MsgQuery;
using ComBas::toPixels;

// The first argument is the number of buttons less one: 0 gives one button, 2 gives three. The
// three captions are filled in regardless, so a test can check that surplus buttons stay hidden.
MsgQuery query(int buttonsMinus1, int defaultIndex, const QString& text = u"Kurz."_qs,
               int style = 0)
{
    MsgQuery q;
    q.buttonsMinus1 = buttonsMinus1;
    q.defaultIndex = defaultIndex;
    q.text = text;
    q.caption0 = u"Eins"_qs;
    q.caption1 = u"Zwei"_qs;
    q.caption2 = u"Drei"_qs;
    q.title = u"Titel"_qs;
    q.style = style;
    return q;
}

class MsgDialogTest : public WindowServicesTest {
protected:
    // Loads and shows the dialog without a modal loop.
    void open(frmAbf& dialog)
    {
        dialog.load();
        dialog.show();
    }
    int centreOf(const QWidget* w) { return w->x() + w->width() / 2; }
};

// What a message typed over leaves in sight begins with what went wrong: not with a heading that
// repeats the title, nor with one that only names the function; nothing of the text is lost.
TEST(MessageReason, BeginsWithWhatWentWrong)
{
    // In the first case the heading equal to the title is dropped, the line naming plot moves
    // behind the reason and loses its formatting and the blank before its mark, and the paragraphs
    // are joined with a dash. A line ending in a colon is not moved for that alone, as the missing
    // file shows, and a text that consists of the title alone is kept, so the result does not
    // become empty.
    const struct {
        const char* text;
        const char* title;
        const char* reason;
    } cases[] = {
        {"Fehler beim Berechnen \\par\\par Fehler in \\b plot\\b0 ! \\par\\par zzz ist kein Wert. "
         "\\par\\par Fehlerstelle in Zeile 1",
         "Fehler beim Berechnen", "zzz ist kein Wert. - Fehler in plot! - Fehlerstelle in Zeile 1"},
        {"Error while calculating \\par\\par Error in \\b plot\\b0 : \\par\\par zzz is no value. "
         "\\par\\par Position in line 1",
         "Error while calculating", "zzz is no value. - Error in plot: - Position in line 1"},
        {"This file is missing: \\par a.csv", "Open", "This file is missing: - a.csv"},
        {"Error while calculating \\par\\par Division by zero \\par (Operator: / Value: 0)",
         "Error while calculating", "Division by zero - (Operator: / Value: 0)"},
        {"The file is missing.", "Open", "The file is missing."},
        {"Open", "Open", "Open"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComBas::messageReason(QString::fromUtf8(c.text), QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.reason))
            << c.text;
}

TEST_F(MsgDialogTest, CaptionCodesBecomeButtonTextsOfTheCurrentLanguage)
{
    modal::Question asked;
    // The hook answers 1 for the user, so showMsg returns 1 and no dialog is needed; the question
    // it was given stays in asked for the checks.
    modal::ScopedHook hook([&](const modal::Question& q) {
        asked = q;
        return std::optional<int>(1);
    });
    // The expected texts are fetched inside the loop because resText follows langOffset. The
    // offset is still 3000 after the loop, which the check for the English caption relies on.
    for (int offset : {0, 3000}) {
        ComBas::langOffset = offset;
        EXPECT_EQ(ComBas::showMsg(u"Text\\par zwei"_qs, u"aa"_qs, u"NN"_qs, u"Oo"_qs, u"T"_qs, 2,
                                  u"1"_qs, 0),
                  1);
        EXPECT_EQ(asked.kind, u"message"_qs);
        EXPECT_EQ(asked.buttons, (QStringList{ComBas::resText(1323), ComBas::resText(1305),
                                              ComBas::resText(1324)}));
        EXPECT_EQ(asked.defaultButton, 1);
        EXPECT_EQ(ComBas::buttonCaption(u"JJ"_qs), ComBas::resText(1304));
    }
    EXPECT_EQ(ComBas::resText(1323), u"&Cancel"_qs);
    // A caption that is not one of the codes passes through unchanged.
    EXPECT_EQ(ComBas::buttonCaption(u"Später"_qs), u"Später"_qs);
    ComBas::showMsg(u"x"_qs, u"OO"_qs, {}, {}, u"T"_qs, 0, u"0"_qs, 0);
    EXPECT_EQ(asked.buttons.size(), 1);
}

TEST_F(MsgDialogTest, ANarrowMessageStillHasRoomForItsTitle)
{
    // The message is far narrower than the title, so a width taken from the message and button
    // alone would cut the title off.
    MsgQuery q = query(0, 0, u"1/0"_qs);
    q.title = u"Fehler beim Berechnen einer sehr langen Formel"_qs;
    frmAbf dialog(q);
    open(dialog);
    EXPECT_GT(dialog.width(), QFontMetrics(QApplication::font()).horizontalAdvance(q.title));
}

TEST_F(MsgDialogTest, OneButtonIsCentredDefaultAndCancel)
{
    // A default index of 5 is beyond the single button and must fall back to 0.
    frmAbf dialog(query(0, 5));
    open(dialog);
    QPushButton* button = dialog.button(0);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(dialog.button(1)->isVisible());
    EXPECT_FALSE(dialog.button(2)->isVisible());
    EXPECT_NEAR(centreOf(button), dialog.width() / 2, 1);
    EXPECT_TRUE(button->isDefault());
    EXPECT_EQ(dialog.cancelButton(), button);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Escape counts as pressing the button, hence 0 and not the -1 of a closed box.
    EXPECT_EQ(dialog.answer(), 0);
}

TEST_F(MsgDialogTest, DefaultIndexIsClampedAndEscapePressesTheLastButton)
{
    struct Case {
        int buttonsMinus1, defaultIndex, expectedDefault;
    };
    // With two buttons 5 becomes 1 and -1 becomes 0, with three 7 becomes 2; an index within the
    // range, such as 1 of three, stays.
    for (const Case& c : {Case{1, 5, 1}, Case{1, -1, 0}, Case{2, 7, 2}, Case{2, 1, 1}}) {
        frmAbf dialog(query(c.buttonsMinus1, c.defaultIndex));
        open(dialog);
        EXPECT_TRUE(dialog.button(c.expectedDefault)->isDefault());
        EXPECT_EQ(dialog.focusWidget(), dialog.button(c.expectedDefault));
        // The answer holds the default before a key is pressed. A way of closing that sets no
        // answer of its own would therefore count as the default button.
        EXPECT_EQ(dialog.answer(), c.expectedDefault);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.answer(), c.buttonsMinus1);
    }
    frmAbf dialog(query(2, 1));
    open(dialog);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.answer(), 1);
}

TEST_F(MsgDialogTest, EnterPressesTheButtonThatHasTheFocus)
{
    // Tab order starts at the default button; Enter answers whichever button the user moved to.
    struct Case {
        int buttonsMinus1, defaultIndex, tabs, expected;
    };
    // One Tab moves from button 0 to 1, and from the last button round to 0; two Tabs go from 0 to
    // 2. Without a Tab the default button answers.
    for (const Case& c : {Case{1, 0, 1, 1}, Case{1, 1, 1, 0}, Case{2, 0, 2, 2}, Case{2, 1, 0, 1}}) {
        frmAbf dialog(query(c.buttonsMinus1, c.defaultIndex));
        open(dialog);
        dialog.activateWindow();
        // The focus widget is asked for again at each Tab, since the key must go to the button
        // that has the focus by then.
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), dialog.button(c.expected));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.answer(), c.expected) << c.buttonsMinus1 << ' ' << c.defaultIndex << ' ' << c.tabs;
    }
}

// A button answers to Alt with its letter; the letter alone is no answer (it may be typed on).
TEST_F(MsgDialogTest, EveryButtonAnswersToAltWithItsLetter)
{
    struct Case {
        int langOffset;
        char key;
        int expected;
    };
    // The captions come from the codes in the language of the case, so the same button answers to
    // j at offset 0 and to y at 3000. The capital N shows that the case of the letter does not
    // matter. The -2 marks a letter without a button, as -1 is already a real answer.
    for (const Case& c : {Case{0, 'j', 0}, Case{0, 'n', 1}, Case{3000, 'y', 0}, Case{3000, 'N', 1},
                          Case{0, 'x', -2}}) {
        ComBas::langOffset = c.langOffset;
        MsgQuery q = query(1, 0);
        q.caption0 = ComBas::buttonCaption(u"JJ"_qs);
        q.caption1 = ComBas::buttonCaption(u"NN"_qs);
        frmAbf dialog(q);
        open(dialog);
        dialog.activateWindow();
        QTest::keyClick(dialog.focusWidget(), c.key);
        EXPECT_TRUE(dialog.isVisible()) << c.key;
        QTest::keyClick(dialog.focusWidget(), c.key, Qt::AltModifier);
        if (c.expected < 0) {
            EXPECT_TRUE(dialog.isVisible()) << c.key; // no button has that letter
        } else {
            EXPECT_FALSE(dialog.isVisible()) << c.key;
            EXPECT_EQ(dialog.answer(), c.expected) << c.key;
        }
    }
    ComBas::langOffset = 0;
    // Letters are given out in order: Nein takes N, so Nochmal moves on to its next letter, o. A
    // caption that brings its own mark keeps it.
    EXPECT_EQ(ComBas::withMnemonics({u"Nein"_qs, u"Nochmal"_qs, u"&Abbrechen"_qs}),
              (QStringList{u"&Nein"_qs, u"N&ochmal"_qs, u"&Abbrechen"_qs}));
}

TEST_F(MsgDialogTest, CloseBoxAnswersMinusOne)
{
    frmAbf dialog(query(1, 0));
    open(dialog);
    QCloseEvent close; // through the window, as the window system closes it
    QCoreApplication::sendEvent(dialog.windowHandle(), &close);
    EXPECT_FALSE(dialog.isVisible());
    // With two buttons Escape would have given 1, so -1 tells the close box apart from both
    // buttons.
    EXPECT_EQ(dialog.answer(), -1);
}

// A question the program itself ends (the desktop ends the session) was not answered: it must
// not count as its default button, which may be Yes.
TEST_F(MsgDialogTest, ADialogTheProgramEndsAnswersAsClosedNotWithItsDefault)
{
    QTimer ending; // looks until the question is up, then ends it as the program does
    // showMsg blocks in its modal loop, so the timer has to be running before the call. Until the
    // dialog is up there is no active modal widget and a tick does nothing.
    QObject::connect(&ending, &QTimer::timeout, [&ending] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // A bare reject is not the Escape key: it presses no button, so the answer must not be
            // that of the last one.
            dialog->reject();
            ending.stop();
        }
    });
    ending.start(0);
    EXPECT_EQ(ComBas::showMsg(u"Update?"_qs, u"JJ"_qs, u"NN"_qs, {}, u"Titel"_qs, 1, u"0"_qs, 152),
              -1);
    // Once the program is ending, no question is shown at all.
    modal::setProgramEnding(true);
    EXPECT_EQ(ComBas::showMsg(u"Update?"_qs, u"JJ"_qs, u"NN"_qs, {}, u"Titel"_qs, 1, u"0"_qs, 152),
              -1);
    // The -1 alone could also come from a box that was shown and closed; this makes sure that none
    // is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The flag outlives the test, and while it is set further questions would go unshown.
    modal::setProgramEnding(false);
}

TEST_F(MsgDialogTest, ButtonsAndMessageArePlacedAsDesigned)
{
    frmAbf three(query(2, 0, u"Ja."_qs));
    open(three);
    // In twips: three times 1272 plus 150 and another 150 make 4416, about 294 pixels at 15 twips
    // a pixel.
    EXPECT_EQ(three.width(), toPixels((1272 + 150) * 3 + 150, &three));
    // The buttons' upper edge lies 424 twips above the lower edge of the dialog, whatever the
    // height of the message. A pixel of tolerance is left because the height is converted to twips
    // and back.
    const int top = toPixels(ComBas::toTwips(three.height(), &three) - 324 - 100, &three);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(three.button(i)->y(), top, 1);
    EXPECT_LT(three.button(0)->geometry().right(), three.button(1)->x());
    EXPECT_NEAR(centreOf(three.button(1)), three.width() / 2, 1);
    EXPECT_EQ(three.messageBox()->pos(), QPoint(toPixels(150, &three), toPixels(200, &three)));

    frmAbf withPicture(query(0, 0, u"Ein etwas längerer Hinweis ohne Umbruch"_qs, 3));
    open(withPicture);
    const int picture = 32;
    EXPECT_TRUE(withPicture.picture()->isVisible());
    EXPECT_EQ(withPicture.picture()->geometry(),
              QRect(toPixels(150, &withPicture), toPixels(150, &withPicture), 32, 32));
    // The picture's 32 are pixels while the margins are twips, so the margins are converted one by
    // one before adding.
    EXPECT_EQ(withPicture.messageBox()->x(),
              toPixels(150, &withPicture) + picture + toPixels(150, &withPicture));
    EXPECT_EQ(withPicture.messageLines(), 1);
    // The message box is 3 percent wider than the measured label. The picture is converted to
    // twips here, because the sum is rounded to pixels once at the end.
    const double messageWidth = withPicture.labelWidthTwips() * 1.03;
    EXPECT_NEAR(withPicture.width(),
                toPixels(messageWidth + 500 + ComBas::toTwips(picture, &withPicture), &withPicture),
                1);
}

TEST_F(MsgDialogTest, LongMessageWrapsAtTheLabelLimitAndGrowsInHeight)
{
    QString text = u"Die Datei konnte nicht gespeichert werden, weil der Datenträger voll ist "
                   u"oder der Ordner schreibgeschützt ist."_qs;
    // The sentence stands three times, long enough to wrap, and the paragraph mark adds a forced
    // break on top.
    text = text + u" "_qs + text + u" "_qs + text + u"\\par Bitte prüfen Sie den Speicherort."_qs;
    const double screenWidth =
        ComBas::toTwips(QGuiApplication::primaryScreen()->geometry().width());
    for (int style : {0, 152}) {
        frmAbf dialog(query(1, 0, text, style));
        open(dialog);
        const double picture = style ? ComBas::toTwips(32, &dialog) : 0;
        // On a screen 12000 twips wide, with 15 twips a pixel, the label may take 6000 - 400 =
        // 5600 without a picture and 6000 - 500 - 480 = 5020 with one.
        const double limit = style ? screenWidth / 2 - 500 - picture : screenWidth / 2 - 400;
        EXPECT_NEAR(dialog.labelWidthTwips(), limit, 0.01) << style;
        EXPECT_GT(dialog.messageLines(), 2) << style;
        // With the same numbers the dialog is 1.03 * 5600 + 400 = 6168 twips wide without a
        // picture and 1.03 * 5020 + 980 = 6150.6 with one, so both stay close to half the screen.
        const double width = 1.03 * limit + (style ? 500 + picture : 400);
        EXPECT_NEAR(dialog.width(), toPixels(width, &dialog), 1) << style;
        // Each line counts 20 twips more than its own height, and the picture sets the least
        // height, so that a short text does not cut it off.
        const double message =
            std::max((dialog.lineHeightTwips() + 20) * dialog.messageLines(), picture);
        EXPECT_NEAR(dialog.height(), toPixels(message + 324 + 500, &dialog), 1) << style;
        EXPECT_NEAR(dialog.messageBox()->height(), toPixels(message, &dialog), 1) << style;
    }
}

// Hundreds of lines, or one word of a hundred thousand characters: the box stays on the
// screen with its buttons, and the text scrolls.
TEST_F(MsgDialogTest, ALongMessageScrollsInABoxThatFitsTheScreen)
{
    QString lines;
    for (int i = 0; i < 400; ++i)
        lines += QStringLiteral("Zeile %1 einer langen Meldung\\par ").arg(i);
    // The first text needs height for its many paragraphs; the second has no blank to break at, so
    // it fits only if words may be split.
    for (const QString& text : {lines, QString(100000, u'7')}) {
        frmAbf dialog(query(1, 0, text, 4));
        open(dialog);
        const QRect screen = dialog.screen()->availableGeometry();
        // The frame is measured, not just the contents, because the title bar must stay within the
        // usable part of the screen too.
        EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().height();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(dialog.rect().contains(dialog.button(i)->geometry())) << i;
        QTextEdit* box = dialog.messageBox();
        EXPECT_LE(box->geometry().bottom(), dialog.button(0)->y());
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // A maximum above 0 means that part of the text lies outside the view and can be scrolled
        // to.
        EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
        // Every character stands in the box: the long word wraps instead of running off.
        EXPECT_LE(box->document()->size().width(), box->viewport()->width() + 1);
    }
}

TEST_F(MsgDialogTest, PictureStylesChooseFrontAndBack)
{
    struct Case {
        int style, front, back;
        bool turns;
    };
    // In these cases the last digit of the style is the front picture. Styles 0 and 3 have no back
    // and do not turn, 201 and 204 use the front number plus 50 as back, and the others name one
    // of the first four pictures: 102 and 152 share front 2 but turn to 1 and 3.
    const Case cases[] = {{0, 0, 0, false},  {3, 3, 0, false},  {101, 1, 3, true},
                          {102, 2, 1, true}, {103, 3, 4, true}, {104, 4, 3, true},
                          {152, 2, 3, true}, {154, 4, 3, true}, {201, 1, 51, true},
                          {204, 4, 54, true}};
    for (const Case& c : cases) {
        const ComBas::MsgPictures p = ComBas::msgPictures(c.style);
        EXPECT_EQ(p.front, c.front) << c.style;
        EXPECT_EQ(p.back, c.back) << c.style;
        EXPECT_EQ(p.turns, c.turns) << c.style;
    }
    for (int n : {1, 2, 3, 4, 51, 52, 53, 54})
        EXPECT_FALSE(ComBas::msgPicture(n).isNull()) << n;
    // A number without a picture gives a null pixmap, not some other picture.
    EXPECT_TRUE(ComBas::msgPicture(5).isNull());
}

TEST_F(MsgDialogTest, AnimatedPictureTurnsOverOnItsTimers)
{
    frmAbf dialog(query(0, 0, u"Frage?"_qs, 152));
    open(dialog);
    // Pictures are compared as images, by their pixels, since a QPixmap has no such comparison.
    const auto shows = [&](int number) {
        return dialog.picture()->pixmap().toImage() == ComBas::msgPicture(number).toImage();
    };
    EXPECT_TRUE(shows(2));
    EXPECT_TRUE(dialog.turnTimer().isActive());
    EXPECT_EQ(dialog.turnTimer().interval(), 6000);
    EXPECT_FALSE(dialog.stepTimer().isActive());

    // The timer slots are called directly, so the test does not wait. The first turn comes after 6
    // seconds; from then on the interval is 12.
    dialog.onTurnTimer();
    EXPECT_EQ(dialog.turnTimer().interval(), 12000);
    ASSERT_TRUE(dialog.stepTimer().isActive());
    EXPECT_EQ(dialog.stepTimer().interval(), 130);
    const int centre = dialog.picture()->x() + 16;

    std::vector<int> widths;
    std::vector<int> intervals;
    bool sawBack = false;
    // The bound of 100 ends the loop should the step timer not stop by itself; a whole turn takes
    // 34 steps.
    for (int i = 0; i < 100 && dialog.stepTimer().isActive(); ++i) {
        dialog.onStepTimer();
        widths.push_back(dialog.picture()->width());
        intervals.push_back(dialog.stepTimer().interval());
        sawBack = sawBack || shows(3);
        // As the picture narrows it must also move right by half of what it loses, or it would
        // seem to slide instead of turning.
        EXPECT_NEAR(dialog.picture()->x() + dialog.picture()->width() / 2.0, centre, 1);
        if (dialog.stepTimer().isActive())
            dialog.onTurnTimer(); // a turn in progress is not restarted
    }
    EXPECT_FALSE(dialog.stepTimer().isActive());
    EXPECT_TRUE(sawBack);
    EXPECT_TRUE(shows(2));
    // Narrow to nothing, widen the back, pause one double step, narrow, widen the front.
    const std::vector<int> expected{28, 24, 20, 16, 12, 8, 4, 0, 4, 8, 12, 16, 20, 24, 28, 32, 32,
                                    28, 24, 20, 16, 12, 8, 4, 0, 4, 8, 12, 16, 20, 24, 28, 32, 32};
    EXPECT_EQ(widths, expected);
    // Step 16 doubles the interval from 130 to 260 so that the back rests for a moment; the next
    // step sets it back.
    EXPECT_EQ(intervals[16], 260);
    EXPECT_EQ(intervals[17], 130);

    frmAbf mirrored(query(0, 0, u"Fehler"_qs, 204));
    open(mirrored);
    mirrored.onTurnTimer();
    // Eight steps of 4 bring the width from 32 to 0, and by then the back is already in place, so
    // the change itself is not seen.
    for (int i = 0; i < 8; ++i)
        mirrored.onStepTimer();
    EXPECT_EQ(mirrored.picture()->pixmap().toImage(), ComBas::msgPicture(54).toImage());
}

#if defined(ZV_WITH_XCB)
// Under X only (QT_QPA_PLATFORM=xcb on an X server; skipped elsewhere): what the screen shows is
// read back from the X server's root window, not drawn again from the widgets.
class MessageBoxOnScreenX11 : public WindowServicesTest {
protected:
    void SetUp() override
    {
        WindowServicesTest::SetUp();
        // A skip in SetUp keeps the test body from running, so the body may rely on a valid
        // connection.
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection = x11 ? x11->connection() : nullptr;
        ASSERT_NE(connection, nullptr);
    }

    // The screen's pixels (0xRRGGBB) in rect, in global coordinates; empty when unreadable.
    std::vector<QRgb> screenPixels(const QRect& rect) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The caller owns a reply from XCB and has to release it with free, which the deleter does
        // on each way out.
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                                              qint16(rect.x()), qint16(rect.y()),
                                              quint16(rect.width()), quint16(rect.height()),
                                              ~0u),
                                nullptr),
            &std::free);
        const qsizetype count = qsizetype(rect.width()) * rect.height();
        // No reply, a shallower depth or a length other than four bytes a pixel gives an empty
        // result, so the copy below cannot read past the image data.
        if (!image || image->depth < 24
            || xcb_get_image_data_length(image.get()) != count * 4) // 32 bits a pixel
            return {};
        const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
        std::vector<QRgb> pixels(data, data + count);
        // The top byte is not part of the colour; without clearing it, comparisons with 0xRRGGBB
        // values would fail.
        for (QRgb& p : pixels)
            p &= 0xffffff;
        return pixels;
    }

    // Belongs to Qt, which opened it, so the fixture does not close it.
    xcb_connection_t* connection = nullptr;
};

// A message and a question in front of the main window, in both languages: the screen shows each
// box's own face (its background, its text and buttons), not black and not the window behind it.
TEST_F(MessageBoxOnScreenX11, AMessageAndAQuestionInFrontOfTheMainWindowShowOnTheScreen)
{
    // Its channels add up to 32 + 96 + 160 = 288, above the limit of 200 for dark pixels, so the
    // window behind cannot be mistaken for text.
    constexpr QRgb behind = 0x2060a0;
    QWidget main;
    main.setWindowTitle(u"Zorvan"_qs);
    main.setAutoFillBackground(true);
    QPalette palette = main.palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(behind));
    main.setPalette(palette);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(QRect(QPoint(), QSize(600, 500)).translated(screen.center() - QPoint(300, 250)));
    main.show();
    // The window must be on the screen and active before a box opens over it, or there would be no
    // colour behind that could show through.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    struct Case {
        int langOffset;
        const char16_t* text;
        const char16_t* caption0;
        const char16_t* caption1;
        int buttonsMinus1;
        int style;
    };
    const Case cases[] = {
        {0, u"Die Formel ist fertig berechnet.", u"OO", u"", 0, 1},
        {3000, u"Do you want to look for updates at every program start?", u"JJ", u"NN", 1, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        ComBas::langOffset = c.langOffset;
        QRect place;
        std::vector<QRgb> seen;
        QRgb face = 0;
        // These keep the values of the latest look, which the checks after showMsg read.
        qsizetype faceCount = 0, dark = 0, ofBehind = 0;
        // Looks at the screen until the box's face is there (or for at most 10 s), then closes
        // the box with Escape.
        QElapsedTimer waited;
        waited.start();
        QTimer look;
        // Runs inside the modal loop of showMsg. The locals it captures by reference stay alive,
        // because the call does not return before the box is closed.
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            bool shown = false;
            if (box->windowHandle() && box->windowHandle()->isExposed()) {
                place = QRect(box->mapToGlobal(QPoint()), box->size());
                seen = screenPixels(place);
                // The palette colour carries an opaque alpha byte, which is masked off to match
                // the pixels read from the screen.
                face = box->palette().color(QPalette::Window).rgb() & 0xffffff;
                faceCount = std::count(seen.begin(), seen.end(), face);
                dark = std::count_if(seen.begin(), seen.end(),
                                     [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 200; });
                ofBehind = std::count(seen.begin(), seen.end(), behind);
                // The face must cover more than half of the box, at least 50 pixels must be dark,
                // and the colour of the main window must not occur. Until then the box may be only
                // partly painted, and the next tick looks again.
                shown = !seen.empty() && faceCount * 2 > qsizetype(seen.size()) && dark >= 50
                        && ofBehind == 0;
            }
            // After 10 seconds the box is closed even if it does not look right, so that the test
            // ends and the checks below tell what was missing.
            if (shown || waited.elapsed() > 10000) {
                look.stop();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        look.start(20);
        ComBas::showMsg(QString::fromUtf16(c.text), QString::fromUtf16(c.caption0),
                        QString::fromUtf16(c.caption1), {}, u"Zorvan"_qs, c.buttonsMinus1, u"0"_qs,
                        c.style);
        EXPECT_FALSE(look.isActive()) << "the box did not show";
        // If the box reached beyond the main window, finding no pixel of that window's colour
        // would prove less.
        EXPECT_TRUE(main.geometry().contains(place)) << "the box lies in front of the main window";
        ASSERT_FALSE(seen.empty()) << "the screen could not be read";
        EXPECT_GT(faceCount * 2, qsizetype(seen.size())) << "the box's background is not there";
        EXPECT_GE(dark, 50) << "no text on the box";
        EXPECT_EQ(ofBehind, 0) << "the window behind shows through";
        // Fewer than half of the pixels may be pure black, which catches a box that is on the
        // screen but was not painted.
        EXPECT_LT(std::count(seen.begin(), seen.end(), QRgb(0)) * 2, qsizetype(seen.size()));
    }
}
#endif

} // namespace
