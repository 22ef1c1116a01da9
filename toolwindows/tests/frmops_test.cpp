#include "toolwindows/frmops.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "functions/computation.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"
#include "services/ui/inputhistory.h"
#include "services/ui/modalshow.h"
#include "services/ui/msgdialog.h"
#include "tests/support/modalscript.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

// The background of a refused field. Tests read it back from the palette's Base role, so it must
// match the dialog's own colour exactly.
const QColor errorColour(255, 128, 128);

// Types each character as a key press carrying it (QTest knows ASCII keys only).
void type(QWidget* w, const QString& text)
{
    // Only presses are sent, as text arrives with the press. sendEvent() delivers synchronously,
    // so the event may live on the stack.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// A program folder with the installed settings, German texts, "." as the decimal separator and
// a field evaluator that knows 2*pi; every dialog is shown without a modal loop.
class OpsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ComBas::langOffset = 0;
        // Fixed here so that results do not depend on the machine's locale: with "." as the
        // separator, a typed comma is expected to become a point.
        ComBas::setSysDecimal(u'.');
        ComBas::appWindows().reset();
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        // The record is shared by the whole program. Starting from an empty one keeps a caption or
        // flag set by an earlier test from changing this one.
        ComBas::dialogRecord = DialogRequest{};
        ComBas::dialogCancelled = false;
        // Logs each formula it is asked about, so tests can tell what was evaluated and in which
        // order. Returning nullopt refuses the entry.
        frmOPs::setFieldEvaluator([this](const QString& formula) -> std::optional<QString> {
            evaluated.append(formula);
            if (formula == u"2*pi")
                return u"6.28318530717959"_qs;
            return std::nullopt;
        });
    }

    void TearDown() override
    {
        // The evaluator captures the fixture, so it must not stay installed after the fixture is
        // destroyed.
        frmOPs::setFieldEvaluator(nullptr);
        ComBas::setDialogRunner(nullptr);
        ComBas::appWindows().reset();
        modSpecialEffects::setOpacitySetter(nullptr);
    }

    std::unique_ptr<frmOPs> open()
    {
        auto dialog = std::make_unique<frmOPs>();
        // prepare() takes the record's contents into the controls and so has to come after the
        // record is filled and before show(). The window is activated afterwards because the focus
        // checks need an active window.
        dialog->prepare();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        return dialog;
    }

    void pageZero(const QString& values, const QString& labels = {}, int pixelUnits = 0)
    {
        // Mode 0 selects the page with four values, separated by "|". The caption is not touched
        // here, so it stays empty unless a test sets it.
        ComBas::dialogRecord.mode = 0;
        ComBas::dialogRecord.values = values;
        ComBas::dialogRecord.labels = labels;
        ComBas::dialogRecord.pixelUnits = pixelUnits;
        // A marker: this page has no use for the prompt, and the text must still be there after
        // OK.
        ComBas::dialogRecord.prompt = u"untouched"_qs;
    }

    static QLineEdit* field(frmOPs& d, int k)
    {
        // The fields are private to the dialog and are found by object name, txtS0 to txtS3; an
        // unknown number gives null.
        return d.findChild<QLineEdit*>(u"txtS%1"_qs.arg(k));
    }
    static QString label(frmOPs& d, int n)
    {
        return d.findChild<QLabel*>(u"Label2_%1"_qs.arg(n))->text();
    }
    static QComboBox* combo(frmOPs& d) { return d.findChild<QComboBox*>(u"cmbS1"_qs); }

    TestProgramFolder home;
    QStringList evaluated;
};

TEST_F(OpsDialogTest, PageZeroShowsFourValuesAndReturnsThemOnOk)
{
    pageZero(u"0|10|-1|1"_qs, ComBas::resText(2895));
    ComBas::dialogRecord.caption = u"Achsen"_qs;
    auto d = open();
    EXPECT_EQ(d->windowTitle(), u"Achsen"_qs);
    const QStringList labels{u"min. x"_qs, u"max. x"_qs, u"min. y"_qs, u"max. y"_qs};
    for (int k = 0; k < 4; ++k) {
        // The captions are numbered backwards, 10 for the first field down to 7 for the last,
        // while the units beside the fields run forwards from 11 to 14.
        EXPECT_EQ(label(*d, 10 - k), labels[k]);
        EXPECT_EQ(label(*d, 11 + k), QString());
    }
    EXPECT_EQ(field(*d, 2)->text(), u"-1"_qs);
    EXPECT_TRUE(d->okButton()->isDefault());
    EXPECT_EQ(d->cancelButton()->text(), ComBas::resText(1300));
    EXPECT_EQ(d->okButton()->text(), ComBas::resText(1328));
    d->okClicked();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(ComBas::dialogCancelled);
    // OK writes a separator after each value, the last included, so "0|10|-1|1" comes back with a
    // "|" at its end.
    EXPECT_EQ(ComBas::dialogRecord.values, u"0|10|-1|1|"_qs);
    EXPECT_EQ(ComBas::dialogRecord.prompt, u"untouched"_qs);
    // Plain numbers are taken over as they stand, without asking the evaluator.
    EXPECT_TRUE(evaluated.isEmpty());
}

TEST_F(OpsDialogTest, PageZeroUnitsAndBuiltInLabels)
{
    struct Case {
        int pixelUnits;
        QString unit;
        int pixelUnitsAfter;
    };
    // Covers three unit settings: 1 shows "Pixel" and is set back to 0 by OK, 0 shows no unit, and
    // 2 shows "mm" and stays 2.
    for (const Case& c : {Case{1, u"Pixel"_qs, 0}, Case{0, {}, 0}, Case{2, u"mm"_qs, 2}}) {
        pageZero(u"1|2|3|4"_qs, {}, c.pixelUnits);
        auto d = open();
        for (int n = 11; n <= 14; ++n)
            EXPECT_EQ(label(*d, n), c.unit) << c.pixelUnits;
        // Neither a caption nor labels are in the record, so the dialog falls back to its own
        // title and to the margin names.
        EXPECT_EQ(d->windowTitle(), ComBas::resText(2700));
        EXPECT_EQ(label(*d, 10), u"Links:"_qs);
        EXPECT_EQ(label(*d, 7), u"Unten:"_qs);
        d->okClicked();
        EXPECT_EQ(ComBas::dialogRecord.pixelUnits, c.pixelUnitsAfter) << c.pixelUnits;
    }
}

TEST_F(OpsDialogTest, FormulaInAnyFieldIsReplacedByItsValue)
{
    for (int k = 0; k < 4; ++k) {
        QStringList values{u"0"_qs, u"10"_qs, u"-1"_qs, u"1"_qs};
        // One formula at a time, in each position. For k = 1 the record is "0|2*pi|-1|1" and comes
        // back as "0|6.28318530717959|-1|1|"; the field itself shows the value as well.
        values[k] = u"2*pi"_qs;
        pageZero(values.join(u'|'));
        auto d = open();
        d->okClicked();
        values[k] = u"6.28318530717959"_qs;
        EXPECT_EQ(ComBas::dialogRecord.values, values.join(u'|') + u'|');
        EXPECT_EQ(field(*d, k)->text(), u"6.28318530717959"_qs);
    }
}

TEST_F(OpsDialogTest, RefusedFieldIsMarkedAndKeepsTheDialogOpen)
{
    // Two entries are unknown to the evaluator, the third and the fourth. Only the third may be
    // asked about and marked.
    pageZero(u"0|2*pi|unbekannt|wieder"_qs);
    auto d = open();
    d->okClicked();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(evaluated, (QStringList{u"2*pi"_qs, u"unbekannt"_qs})); // stops at the first refusal
    // The record is written only when all fields pass. The second field already shows its value at
    // this point, yet nothing of it has reached the record.
    EXPECT_EQ(ComBas::dialogRecord.values, u"0|2*pi|unbekannt|wieder"_qs);
    QLineEdit* refused = field(*d, 2);
    EXPECT_EQ(d->focusWidget(), refused);
    EXPECT_EQ(refused->palette().color(QPalette::Base), errorColour);
    EXPECT_EQ(field(*d, 1)->text(), u"6.28318530717959"_qs);
    // The mark goes away when the user changes the entry, not when the caret merely moves.
    QTest::keyClick(refused, Qt::Key_End);
    EXPECT_EQ(refused->palette().color(QPalette::Base), errorColour); // not a typed key
    QTest::keyClick(refused, Qt::Key_A);
    EXPECT_NE(refused->palette().color(QPalette::Base), errorColour);
}

TEST_F(OpsDialogTest, CancelAndCloseBoxLeaveTheRecordAsTheCallerFilledIt)
{
    enum class Way { Button, CloseBox, Escape };
    for (Way way : {Way::Button, Way::CloseBox, Way::Escape}) {
        pageZero(u"0|1|2|3"_qs, {}, 1);
        // A copy of the whole record. The unit setting 1 is part of the test, because OK would
        // have turned it into 0.
        const DialogRequest before = ComBas::dialogRecord;
        auto d = open();
        // Changes a field first; otherwise a dialog that wrote its fields back on cancel could
        // pass unnoticed.
        QTest::keyClicks(field(*d, 0), u"9"_qs);
        if (way == Way::CloseBox) {
            QCloseEvent close;
            // The close event goes to the native window, the way the title bar's button reaches
            // the dialog.
            QCoreApplication::sendEvent(d->windowHandle(), &close);
        } else if (way == Way::Escape) {
            QTest::keyClick(d.get(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(ComBas::dialogCancelled);
        EXPECT_EQ(ComBas::dialogRecord, before);
    }
}

TEST_F(OpsDialogTest, FieldRulesWhileTyping)
{
    pageZero(u"5|10|-1|"_qs);
    auto d = open();
    QLineEdit* f = field(*d, 0);
    f->setFocus();
    EXPECT_EQ(f->selectedText(), u"5"_qs);
    // Focus has selected the whole "5", so the 1 replaces it; "[" and "~" are dropped and the 2 is
    // appended, which gives "12".
    QTest::keyClicks(f, u"1[~2"_qs);
    EXPECT_EQ(f->text(), u"12"_qs);
    QTest::keyClicks(f, u","_qs); // the other decimal separator types the system's
    EXPECT_EQ(f->text(), u"12."_qs);
    QTest::keyClick(f, Qt::Key_Escape); // the text of the focus time comes back
    EXPECT_EQ(f->text(), u"5"_qs);
    EXPECT_TRUE(d->isVisible()); // a field's Escape leaves the dialog open

    // clear() empties the field without a key. Leaving it must bring back the text it had when it
    // got the focus, here "5".
    f->clear(); // emptied and left: the earlier text
    field(*d, 1)->setFocus();
    EXPECT_EQ(f->text(), u"5"_qs);
    // This field was filled from the empty fourth part of the record, so there is no earlier text
    // to restore and leaving it gives "0".
    field(*d, 3)->setFocus(); // an empty earlier text becomes "0"
    field(*d, 2)->setFocus();
    EXPECT_EQ(field(*d, 3)->text(), u"0"_qs);

    QTest::keyClick(field(*d, 2), Qt::Key_Return); // Enter acts as OK
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(ComBas::dialogRecord.values, u"5|10|-1|0|"_qs);
}

TEST_F(OpsDialogTest, ShortcutFieldTakesNameCharactersOnly)
{
    pageZero(u"0|0|0|0"_qs);
    auto d = open();
    // The field has the dialog as its parent but lives on the stack. That works because it is
    // declared after the dialog: it is destroyed first and takes itself off the parent's list, so
    // the dialog does not delete it.
    OpsField shortcut(*d, OpsField::Kind::Shortcut, d.get());
    shortcut.show();
    shortcut.setFocus();
    // The space, minus, point and comma are dropped; letters, the umlaut, the underscore and the
    // digit stay.
    type(&shortcut, u"a -.Aä_1,"_qs);
    EXPECT_EQ(shortcut.text(), u"aAä_1"_qs);
    QTest::keyClick(&shortcut, Qt::Key_Backspace);
    EXPECT_EQ(shortcut.text(), u"aAä_"_qs);
    OpsField value(*d, OpsField::Kind::Value, d.get());
    value.show();
    value.setFocus();
    value.clear();
    // A value field has a rule of its own: these signs are refused while a letter passes, since
    // formulas and names may be entered there.
    type(&value, u"§{}´`@€]x"_qs);
    EXPECT_EQ(value.text(), u"x"_qs);
}

TEST_F(OpsDialogTest, InputBoxShowsItsHistoryAndReturnsTheText)
{
    ComBas::dialogRecord.mode = 17;
    ComBas::dialogRecord.values = u"Titel der Achse"_qs;
    ComBas::dialogRecord.groupCaption = u"Gruppe"_qs;
    ComBas::dialogRecord.prompt = u"Beschriftung:"_qs;
    ComBas::dialogRecord.text = u"alt"_qs;
    // Earlier entries are joined by "_%$_", so this gives "b" and "a", listed in the order in
    // which they are stored.
    ComBas::dialogRecord.labels = u"b_%$_a"_qs;
    auto d = open();
    QComboBox* box = combo(*d);
    EXPECT_EQ(d->windowTitle(), u"Titel der Achse"_qs);
    EXPECT_EQ(d->page()->title(), u"Gruppe"_qs);
    EXPECT_EQ(label(*d, 41), u"Beschriftung:"_qs);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), u"b"_qs);
    EXPECT_EQ(box->itemText(1), u"a"_qs);
    EXPECT_EQ(box->currentText(), u"alt"_qs);
    EXPECT_EQ(box->lineEdit()->selectedText(), u"alt"_qs);
    EXPECT_EQ(box->lineEdit()->maxLength(), 32768);
    d->okClicked();
    EXPECT_EQ(ComBas::dialogRecord.text, u"alt"_qs);

    // Labels made up of blanks mean no history and must not become a blank item.
    ComBas::dialogRecord.labels = u"   "_qs;
    d = open();
    EXPECT_EQ(combo(*d)->count(), 0);
    combo(*d)->addItems({u"x"_qs, u"y"_qs});
    combo(*d)->setCurrentIndex(1);
    // Return in the combo box acts as OK. The text of the chosen item is returned, although the
    // items were added behind the record's back.
    QTest::keyClick(combo(*d), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(ComBas::dialogRecord.text, u"y"_qs);
}

TEST_F(OpsDialogTest, FocusTimerWaitsForTheWindowThenFocusesTheInput)
{
    ComBas::dialogRecord.mode = 17;
    frmOPs d;
    d.prepare();
    EXPECT_TRUE(d.focusTimer().isActive());
    EXPECT_EQ(d.focusTimer().interval(), 25);
    // The handler is called directly, so the test does not wait for the interval. While the dialog
    // is hidden it must leave the timer running, or the focus would not be set later.
    d.onFocusTimer();
    EXPECT_TRUE(d.focusTimer().isActive()); // not visible yet
    d.show();
    QApplication::setActiveWindow(&d);
    d.okButton()->setFocus();
    d.onFocusTimer();
    EXPECT_FALSE(d.focusTimer().isActive());
    // Either widget counts, since an editable combo box and its line edit share the focus.
    EXPECT_TRUE(d.focusWidget() == combo(d) || d.focusWidget() == combo(d)->lineEdit());
}

// The proposed text (a variable name from the editor) stands selected once the box has the
// focus: a typed name takes its place.
TEST_F(OpsDialogTest, ATypedTextReplacesTheProposedOne)
{
    ComBas::dialogRecord.mode = 17;
    ComBas::dialogRecord.text = u"Var1"_qs;
    ComBas::dialogRecord.labels.clear();
    auto d = open();
    d->okButton()->setFocus(); // the focus elsewhere at first, as after a click
    // Runs the event loop until the timer has done its work, for at most five seconds; the keys
    // typed before that would go to the OK button.
    QTRY_VERIFY_WITH_TIMEOUT(!d->focusTimer().isActive(), 5000);
    ASSERT_TRUE(combo(*d)->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), u"laenge"_qs);
    EXPECT_EQ(combo(*d)->currentText(), u"laenge"_qs);
    d->cancelClicked();
}

TEST_F(OpsDialogTest, InputWithHistoryThroughTheRealDialog)
{
    // Field 15 of setting 40 holds the history, and the "#15" passed below refers to that field.
    ComBas::writeSetting(40, ComBas::recField(15, {}, false, true, u"Kurve 1_%$_Kurve 2"_qs));
    bool cancel = false;
    QStringList offered;
    // Takes the place of the modal run: a real dialog is opened, its history is noted, and it is
    // then cancelled or filled and confirmed before the runner returns.
    ComBas::setDialogRunner([&] {
        auto d = open();
        offered.clear();
        for (int i = 0; i < combo(*d)->count(); ++i)
            offered.append(combo(*d)->itemText(i));
        if (cancel)
            return d->cancelClicked();
        QTest::keyClicks(combo(*d)->lineEdit(), u"Messung"_qs); // replaces the selected text
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QString result;
    EXPECT_TRUE(
        ComBas::inputWithHistory(u"Titel:"_qs, u"Kurve"_qs, u"Kurve 2"_qs, u"#15"_qs, result));
    EXPECT_EQ(result, u"Messung"_qs);
    EXPECT_EQ(offered, (QStringList{u"Kurve 1"_qs, u"Kurve 2"_qs}));
    // The new entry goes in front of the two older ones, so the latest is offered first next time.
    EXPECT_EQ(ComBas::recField(15, ComBas::readSetting(40)), u"Messung_%$_Kurve 1_%$_Kurve 2"_qs);
    cancel = true;
    EXPECT_FALSE(ComBas::inputWithHistory(u"Titel:"_qs, u"Kurve"_qs, u"x"_qs, u"#15"_qs, result));
    EXPECT_TRUE(ComBas::dialogCancelled);
    // Cancelled, so the result variable keeps the text from the first call.
    EXPECT_EQ(result, u"Messung"_qs);
}

TEST_F(OpsDialogTest, ModalRequestAnswersThroughTheHook)
{
    // Captured by reference, so that the hook's answer can change between calls: 0 stands for OK
    // and 1 for cancel.
    int answer = 0;
    modal::ScopedHook hook([&](const modal::Question& q) {
        EXPECT_EQ(q.kind, u"dialog"_qs);
        return std::optional<int>(answer);
    });
    pageZero(u"1|2*pi|3|4"_qs);
    frmOPs::showModal();
    EXPECT_FALSE(ComBas::dialogCancelled);
    EXPECT_EQ(ComBas::dialogRecord.values, u"1|6.28318530717959|3|4|"_qs);
    pageZero(u"1|nix|3|4"_qs); // a refused OK ends as cancelled
    // The hook cannot correct the entry as a user would. A refused OK would keep a real dialog
    // open; here it has to end as a cancel so that the caller gets an answer.
    frmOPs::showModal();
    EXPECT_TRUE(ComBas::dialogCancelled);
    answer = 1;
    pageZero(u"1|2|3|4"_qs);
    frmOPs::showModal();
    EXPECT_TRUE(ComBas::dialogCancelled);
    EXPECT_EQ(ComBas::dialogRecord.values, u"1|2|3|4"_qs);
}

TEST_F(OpsDialogTest, DialogIsTopmostWhenAlwaysOnTopIsOn)
{
    QWidget main;
    ComBas::appWindows().mainWindow = &main;
    ComBas::appWindows().mainOnTopTicked = [] { return true; };
    ComBas::dialogRecord.mode = 17;
    frmOPs d;
    d.prepare();
    bool topmostWhileShown = false;
    // A timer of zero fires once execDialog() has entered its event loop, so the flags are read
    // while the dialog is shown. reject() then ends the loop; without it the call would not
    // return.
    QTimer::singleShot(0, &d, [&] {
        topmostWhileShown = d.isVisible() && d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        d.reject();
    });
    ComBas::execDialog(d);
    EXPECT_TRUE(topmostWhileShown);
}

TEST_F(OpsDialogTest, EngineEvaluatesDialogFields)
{
    EvalState state;
    modParser::initParser(state, 8);
    // The evaluator works on this local state. TearDown removes it, so no later dialog can reach a
    // state that no longer exists.
    frmOPs::setFieldEvaluator(frmOPs::engineEvaluator(state));
    pageZero(u"2*pi|1|2|3"_qs);
    auto d = open();
    d->okClicked();
    // The engine's pi is the double nearest to pi.
    EXPECT_EQ(ComBas::dialogRecord.values.section(u'|', 0, 0), QStringLiteral("6.28318530717959"));
    pageZero(u"1|2|wasistdas|3"_qs);
    d = open();
    d->okClicked();
    // The unknown name in the third field keeps the dialog open, and the engine's reason for
    // refusing can still be read from the state.
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(state.evalErrorText.isEmpty());
}

} // namespace

namespace {

// The diagram's range dialog as a user meets it: "2*pi+" in max. y, Enter, OK on the message.
// The dialog belongs to the window that asked for it, the message to the dialog; each close
// gives the focus back to the window that showed it.
TEST_F(OpsDialogTest, DialogsAndMessagesBelongToTheWindowThatShowedThem)
{
    QWidget main;
    main.show();
    ComBas::appWindows().mainWindow = &main;
    QWidget diagram;
    diagram.show();
    QApplication::setActiveWindow(&diagram);
    // Shows a message of its own before refusing, as the engine would, so that a second modal
    // window opens on top of the dialog.
    frmOPs::setFieldEvaluator([](const QString&) -> std::optional<QString> {
        ComBas::showMsg(u"Fehler in der Formel"_qs, u"OO"_qs, {}, {}, u"Fehler"_qs, 0, u"0"_qs, 0);
        return std::nullopt;
    });
    frmOPs::installAsDialogRunner();
    pageZero(u"0|1|-1|1"_qs);

    // Noted for comparing pointers only: the dialog may already be gone when the checks at the end
    // run.
    frmOPs* shown = nullptr;
    QWidget* dialogParent = nullptr;
    QWidget* messageParent = nullptr;
    const auto dialogActive = [] {
        frmOPs* dialog = ModalScript::front<frmOPs>();
        return dialog && QApplication::activeWindow() == dialog;
    };
    // Three steps, each waiting for its condition: type the incomplete formula into max. y and
    // press Return, close the message, then cancel once the dialog is active again. The last is
    // needed because the refusal keeps the dialog open and showDialogRecord() waiting.
    ModalScript script({
        {dialogActive,
         [&] {
             shown = ModalScript::front<frmOPs>();
             dialogParent = shown->parentWidget();
             field(*shown, 3)->setFocus();
             field(*shown, 3)->selectAll();
             QTest::keyClicks(QApplication::focusWidget(), u"2*pi+"_qs);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {[] { return ModalScript::front<frmAbf>() != nullptr; },
         [&] {
             frmAbf* message = ModalScript::front<frmAbf>();
             messageParent = message->parentWidget();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {dialogActive, [] { ModalScript::front<frmOPs>()->cancelClicked(); }},
    });
    // Blocks until the script has cancelled the dialog, so the script must exist before this call.
    ComBas::showDialogRecord();
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(dialogParent, &diagram);
    EXPECT_TRUE(shown && messageParent == shown);
    EXPECT_EQ(QApplication::activeWindow(), &diagram);
    EXPECT_TRUE(ComBas::dialogCancelled);
}

} // namespace

namespace {

// The diagram's range dialog: its whole caption fits the title bar and the four limits show
// whole numbers of fifteen digits.
TEST_F(OpsDialogTest, TheRangeDialogShowsItsWholeCaptionAndItsNumbers)
{
    const QString caption = u"Diagrammbereich einstellen"_qs;
    pageZero(u"-3.14159265358979|3.14159265358979|-0.999999998199587|1.23456789012346E-05"_qs,
             u"min. x|max. x|min. y|max. y"_qs);
    ComBas::dialogRecord.caption = caption;
    const auto d = open();
    EXPECT_EQ(d->windowTitle(), caption);
    // Leaves 100 pixels beside the caption's text for the other parts of the title bar.
    EXPECT_GE(d->width(), QFontMetrics(QApplication::font()).horizontalAdvance(caption) + 100);
    for (int k = 0; k < 4; ++k) {
        QLineEdit* f = field(*d, k);
        // The text must fit with 12 pixels to spare for the frame and inner margins; otherwise a
        // long number would be cut off while still reading as a plausible value.
        EXPECT_GE(f->width(), f->fontMetrics().horizontalAdvance(f->text()) + 12) << k;
        EXPECT_LE(f->geometry().right(), d->page()->width()) << k;
    }
}

} // namespace

namespace {

class RecordedEngineMessages : public MessageDisplay {
public:
    void showMessage(const QString& body, const QString&, const QString&, const QString&,
                     int) override
    {
        // Keeps the body alone, which is enough to count the messages and to search them for the
        // refused entry.
        bodies.append(body);
    }
    QStringList bodies;
};

// The diagram's range dialog as a user types into it: an entry that is no real number (a
// complex value, a matrix) is refused where it was typed, with a message, never read as 0.
TEST_F(OpsDialogTest, RangeEntriesThatAreNoRealNumberAreRefusedWhereTyped)
{
    EvalState state;
    modParser::initParser(state, 8);
    installComputation(state);
    RecordedEngineMessages messages;
    state.messages = &messages;
    MatrixField m;
    // A single column with the values 1 and 2. Stored as M, it makes the typed "M" a known name,
    // so the refusal is due to its being a matrix and not to an unknown variable.
    m.columns.push_back(FieldColumn{QString(), {1, 2}});
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true, u"M"_qs);
    frmOPs::setFieldEvaluator(frmOPs::engineEvaluator(state));
    // sqr is the square root here: sqr(4) gives 2, while sqr(-4) has no real result and is refused
    // like 2+i.
    const struct {
        const char* typed;
        const char* value; // null: refused
    } rows[] = {
        {"sqr(-4)", nullptr},
        {"M", nullptr},
        {"2+i", nullptr},
        {"sqr(4)", "2"},
        {"-2,5", "-2.5"}, // the comma typed is the decimal point here
    };
    for (const auto& row : rows) {
        // Each row is judged by its own messages; a refusal from the row before would spoil the
        // count.
        messages.bodies.clear();
        pageZero(u"0|1|-1|1"_qs, u"min. x|max. x|min. y|max. y"_qs);
        auto d = open();
        // Field 1 is max. x, and for that reason the value is read from section 1 of the record
        // further down.
        QLineEdit* typedInto = field(*d, 1);
        typedInto->setFocus();
        typedInto->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(row.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (!row.value) {
            EXPECT_TRUE(d->isVisible()) << row.typed;
            EXPECT_EQ(d->focusWidget(), typedInto) << row.typed;
            EXPECT_EQ(typedInto->palette().color(QPalette::Base), errorColour) << row.typed;
            ASSERT_EQ(messages.bodies.size(), 1) << row.typed;
            // The message has to quote the entry as it was typed, so the user can tell which one
            // is meant.
            EXPECT_TRUE(messages.bodies[0].contains(ComBas::resText(3386, QString(row.typed))))
                << messages.bodies[0].toStdString();
            EXPECT_EQ(ComBas::dialogRecord.values, u"0|1|-1|1"_qs) << row.typed;
        } else {
            EXPECT_TRUE(messages.bodies.isEmpty()) << row.typed;
            EXPECT_EQ(ComBas::dialogRecord.values.section(u'|', 1, 1), QString(row.value))
                << row.typed;
        }
    }
}

// The range dialog refuses a range whose min. lies above its max. where it was typed: both
// fields of the pair marked, the first with the focus, a message that names the two values,
// and the caller's record unchanged. Equal values pass (the automatic range), and so do fields
// that are no range pairs (the margins).
TEST_F(OpsDialogTest, ARangeThatRunsBackwardsIsRefusedWhereTyped)
{
    QStringList shown;
    modal::ScopedHook hook([&shown](const modal::Question& q) {
        // Joins kind and text, so one string shows both that a message appeared, not an error
        // question, and what it said.
        shown.append(q.kind + u':' + q.text);
        return std::optional<int>(0);
    });
    // The maximum stays 1. Thus 10 runs backwards and is refused, 1 equals it and passes, 0.5 lies
    // below it, and 10 passes again once the fields are not marked as pairs.
    const struct {
        const char* typed; // into min. x, over 0
        bool pairs;
        bool refused;
    } rows[] = {{"10", true, true}, {"1", true, false}, {"0.5", true, false}, {"10", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + (row.pairs ? " pairs" : " margins"));
        shown.clear();
        pageZero(u"0|1|-1|1"_qs, u"min. x|max. x|min. y|max. y"_qs);
        // Set after pageZero(), which leaves the flag alone, and before open(), so the dialog sees
        // it from the start.
        ComBas::dialogRecord.rangePairs = row.pairs;
        auto d = open();
        QLineEdit* min = field(*d, 0);
        min->setFocus();
        min->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(row.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (row.refused) {
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), min);
            EXPECT_EQ(min->palette().color(QPalette::Base), errorColour);
            // The second field was not touched, but it is marked too, as the fault lies in the two
            // values together.
            EXPECT_EQ(field(*d, 1)->palette().color(QPalette::Base), errorColour);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(u"message:"_qs)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(u"ckw"_qs)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(u"10"_qs)) << shown[0].toStdString();
            EXPECT_EQ(ComBas::dialogRecord.values, u"0|1|-1|1"_qs);
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
            EXPECT_EQ(ComBas::dialogRecord.values.section(u'|', 0, 0), QString(row.typed));
        }
    }
    // The record outlives the test, so the flag is cleared for dialogs opened later by tests that
    // do not reset it.
    ComBas::dialogRecord.rangePairs = false;
}

} // namespace
