/*
 * Drives the options dialog through its controls and checks what reaches the stored settings, the
 * globals of ComBas and modSpecialEffects, and the host. Most OptionsTest cases open frmOption
 * directly on a recording host and call applyClicked or cancelClicked; the SettingsItemTest cases
 * go through the main window's pkEinst_Click, with the answer hook in the user's place. A test
 * writes its entries first and opens the dialog afterwards, because loading reads them.
 */
#include "mainwindow/frmoption.h"
#include "worksheet/worksheeteditor.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "services/ui/dialogrecord.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

namespace {

// Counts what the dialog asks of its host. degrees stays empty until showAngleMode is called, so
// comparing it with false also proves that the call came: an empty optional is not equal to false.
struct RecordingHost : OptionsHost {
    int fontRefreshes = 0, relabels = 0;
    std::optional<bool> degrees;
    void refreshEditorFont() override { ++fontRefreshes; }
    void relabelWindows() override { ++relabels; }
    void showAngleMode(bool on) override { degrees = on; }
};

class OptionsTest : public MainWindowTest {
protected:
    // load() fills the controls from the settings, so entries must be written before open(). Each
    // call gives a fresh dialog on the same host, whose counts run on from one dialog to the next.
    std::unique_ptr<frmOption> open()
    {
        auto dialog = std::make_unique<frmOption>(host);
        dialog->load();
        return dialog;
    }
    RecordingHost host;
};

TEST_F(OptionsTest, ShowsTheStoredDecimalSeparator)
{
    // Only "1" selects the comma. A number out of range, a negative one and plain text fall back
    // to the point, as "0" does.
    const std::pair<QString, QString> cases[] = {
        {"1", ","}, {"0", "."}, {"5", "."}, {"-1", "."}, {"abc", "."}};
    for (const auto& [entry, shown] : cases) {
        ComBas::writeSetting(5, entry);
        EXPECT_EQ(open()->cmbS(0)->currentText(), shown) << entry.toStdString();
    }
}

TEST_F(OptionsTest, ApplyStoresWhatTheControlsShow)
{
    // A 2 in entry 2 checks neither optW button, and Apply then stores 0 instead of keeping the 2.
    ComBas::writeSetting(2, "2");
    ComBas::writeSetting(7, "F");
    auto dialog = open();
    EXPECT_FALSE(dialog->optW(0)->isChecked());
    EXPECT_FALSE(dialog->optW(1)->isChecked());
    EXPECT_FALSE(dialog->chkN(14)->isChecked());
    // A format of blanks counts as none: Apply stores "0.########" in its place, and
    // numberDisplay() follows at once.
    dialog->cmbS(19)->setEditText("   ");
    dialog->cmbS(0)->setCurrentIndex(1);
    dialog->slider()->setValue(180);
    dialog->chkN(4)->setChecked(true);
    dialog->applyClicked();
    EXPECT_EQ(ComBas::readSetting(51), "0.########");
    EXPECT_EQ(ComBas::numberDisplay().numberFormat, "0.########");
    EXPECT_EQ(field(2, 0), "0");
    EXPECT_EQ(host.degrees, false);
    EXPECT_EQ(ComBas::readSetting(7), "");
    EXPECT_EQ(ComBas::readSetting(5), "1");
    EXPECT_EQ(field(59, 0), "180");
    EXPECT_EQ(field(40, 20), "1");
    EXPECT_EQ(modSpecialEffects::windowAlpha, 180);
    EXPECT_TRUE(modSpecialEffects::effectsOn);
    EXPECT_EQ(host.fontRefreshes, 1);
    EXPECT_FALSE(ComBas::dialogCancelled);
}

TEST_F(OptionsTest, KeepsTheEditorColoursWithoutAStoredList)
{
    ComBas::writeSetting(49, QString());
    auto dialog = open();
    QPalette palette = dialog->sampleLabel()->palette();
    EXPECT_EQ(palette.color(QPalette::Window), palette.color(QPalette::Base));
    // Apply takes the sample's Window role as the colour to store: 255 in the third byte is 255 *
    // 65536 = 0xFF0000.
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    dialog->sampleLabel()->setPalette(palette);
    dialog->applyClicked();
    EXPECT_EQ(ComBas::colorSetting(true, 3), 0xFF0000); // blue, red in the lowest byte
}

TEST_F(OptionsTest, CancelWritesNothing)
{
    ComBas::writeSetting(51, "0.00");
    auto dialog = open();
    dialog->cmbS(19)->setEditText("0.0");
    dialog->optW(1)->setChecked(true);
    dialog->cancelClicked();
    EXPECT_TRUE(ComBas::dialogCancelled);
    EXPECT_EQ(ComBas::readSetting(51), "0.00");
    EXPECT_EQ(field(2, 0), "");
    EXPECT_EQ(host.fontRefreshes, 0);
}

TEST_F(OptionsTest, NumberFormatBoxTakesFormatCharactersOnly)
{
    auto dialog = open();
    QLineEdit* box = dialog->cmbS(19)->lineEdit();
    box->clear();
    // The 1, the comma and the x are dropped one at a time while the rest goes in, so "0.1,#e+E-x"
    // leaves "0.#e+E-".
    QTest::keyClicks(box, "0.1,#e+E-x");
    EXPECT_EQ(box->text(), "0.#e+E-");

    // Nothing is completed from the presets while typing, and an input method's text is held
    // to the same characters.
    box->clear();
    QTest::keyClicks(box, "0.000000");
    EXPECT_EQ(box->text(), "0.000000");
    // The box is not cleared between the cases: "1x" must leave "0.000000" alone, so that "E+0"
    // then gives "0.000000E+0".
    for (const auto& [commit, shown] : {std::pair{"1x", "0.000000"}, std::pair{"E+0", "0.000000E+0"}}) {
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(box, &event);
        EXPECT_EQ(box->text(), shown) << commit;
    }
}

TEST_F(OptionsTest, TheNumberFormatBoxFiltersWhatTheFocusedWidgetReceives)
{
    auto dialog = open();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    dialog->tabClicked(1);
    QComboBox* box = dialog->cmbS(19);
    box->setFocus();
    box->lineEdit()->clear();
    // Either the combo box or its line edit may be reported as focused. Keys, input method text
    // and paste go to that widget, as they would from a user, so a filter sitting only on the
    // other one would fail here.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == box || focus == box->lineEdit());
    QTest::keyClicks(focus, "1x,0.00e");
    EXPECT_EQ(box->currentText(), "0.00e");
    QInputMethodEvent commit;
    commit.setCommitString("x1");
    QApplication::sendEvent(focus, &commit);
    EXPECT_EQ(box->currentText(), "0.00e");
    // Paste is held to the same characters: a text with any other character is refused whole.
    QGuiApplication::clipboard()->setText(u"1x,"_qs);
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->currentText(), "0.00e");
    QGuiApplication::clipboard()->setText(u"+00"_qs);
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->currentText(), "0.00e+00");
    dialog->applyClicked();
    EXPECT_EQ(ComBas::readSetting(51), "0.00e+00");
}

TEST_F(OptionsTest, AnEmptyFormatEntryShowsTheFormatInUse)
{
    ComBas::writeSetting(51, "");
    auto dialog = open();
    EXPECT_EQ(dialog->cmbS(19)->currentText(), ComBas::numberDisplay().numberFormat);
    // Without this check the comparison above would also pass with both texts empty.
    EXPECT_FALSE(dialog->cmbS(19)->currentText().isEmpty());
}

TEST_F(OptionsTest, LanguageOptionRelabelsAtOnce)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Voreinstellungen");
    const int relabelsAtLoad = host.relabels;
    EXPECT_EQ(relabelsAtLoad, 1); // selecting the stored language counts as a click
    dialog->optLang(0)->click();
    EXPECT_EQ(ComBas::langOffset, 3000);
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    EXPECT_EQ(dialog->tabStrip()->tabText(1), "Calculator");
    EXPECT_EQ(host.relabels, relabelsAtLoad + 1);
    dialog->tabClicked(1);
    EXPECT_EQ(dialog->shownPage(), 1);
    // isHidden() asks for the page's own flag. The dialog is never shown here, so isVisible()
    // would be false for both pages and prove nothing.
    EXPECT_TRUE(dialog->page(0)->isHidden());
}

// The settings item of the main window: the dialog, then everything applied again.
using SettingsItemTest = MainWindowTest;

TEST_F(SettingsItemTest, SwapsSeparatorsOnlyWhenTheSettingChanged)
{
    frmZorv& w = load();
    ComBas::writeSetting(5, "1"); // stored differently from what the worksheet was shown with
    w.txtF()->setPlainText("1.5 + 2,5");
    // After Cancel the text keeps both separators, although numberDisplay() has taken up the
    // stored 1. The next step therefore goes from mode 1 to 0, a real change.
    answer = [](const modal::Question& q) { return q.kind == "options" ? 1 : 0; }; // cancel
    w.pkEinst_Click();
    EXPECT_EQ(w.txtF()->toPlainText(), "1.5 + 2,5");
    EXPECT_EQ(ComBas::numberDisplay().decimalMode, 1);

    ComBas::writeSetting(5, "0");
    answer = [](const modal::Question&) { return 0; }; // apply, "." now
    // Positions 2 to 5 select "5 +", ahead of the comma at 7. Setting the whole text anew would
    // send the caret to the start, unless the selection is put back afterwards.
    QTextCursor caret = w.txtF()->textCursor();
    caret.setPosition(2);
    caret.setPosition(5, QTextCursor::KeepAnchor);
    w.txtF()->setTextCursor(caret);
    w.pkEinst_Click();
    EXPECT_EQ(w.txtF()->toPlainText(), "1.5 + 2.5");
    EXPECT_EQ(w.txtF()->textCursor().anchor(), 2); // the caret and selection stay
    EXPECT_EQ(w.txtF()->textCursor().position(), 5);
    w.pkEinst_Click(); // applied again without a change
    EXPECT_EQ(w.txtF()->toPlainText(), "1.5 + 2.5");

    // Comments and text arguments keep their separators both ways.
    const QString kept = "save(M;a,b.txt) ' Hallo, Welt am 1.2.2000";
    // Only the comma in "0,5" is a decimal separator. With "1" nothing may change, not even the
    // points in "b.txt" and the date; with "0" the first line becomes "0.5*2" and the rest stays.
    w.txtF()->setPlainText("0,5*2\n" + kept);
    ComBas::writeSetting(5, "1");
    w.pkEinst_Click();
    EXPECT_EQ(w.txtF()->toPlainText(), "0,5*2\n" + kept);
    ComBas::writeSetting(5, "0");
    w.pkEinst_Click();
    EXPECT_EQ(w.txtF()->toPlainText(), "0.5*2\n" + kept);
}

TEST_F(SettingsItemTest, EveryWindowGetsTheEffectiveOpacity)
{
    frmZorv& w = load();
    w.taskCom(frmZorv::taskNewDiagram);
    // The level is not the stored number: 0 stands for fully opaque, 255, and 10 comes out as 200.
    for (const auto& [stored, level] : {std::pair{"0", 255}, std::pair{"10", 200}}) {
        ComBas::writeSetting(59, stored);
        modSpecialEffects::windowAlpha = QString(stored).toInt();
        opacity.clear();
        w.pkEinst_Click(); // applied: the slider keeps the stored value
        EXPECT_EQ(opacity[&w], level) << stored;
        EXPECT_EQ(opacity[w.diagForms()[0].data()], level) << stored;
    }
}

} // namespace

TEST_F(OptionsTest, EveryCaptionFitsItsControlInBothLanguages)
{
    // The font and the language offset hold for the whole process. The checks are EXPECTs, which
    // do not leave the test, so both are put back below even when a caption is too wide.
    const QFont systemFont = QApplication::font();
    QFont large = systemFont; // a desktop with a larger font than the design's
    large.setPointSizeF(systemFont.pointSizeF() * 1.3);
    QApplication::setFont(large);
    for (int offset : {0, 3000}) {
        ComBas::langOffset = offset;
        auto d = open();
        d->show();
        for (int tab = 0; tab < 2; ++tab) {
            d->findChild<QTabBar*>()->tabBarClicked(tab);
            QCoreApplication::processEvents();
            for (QWidget* w : d->findChildren<QWidget*>()) {
                if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
                    continue;
                EXPECT_GE(w->width(), w->minimumSizeHint().width())
                    << offset << ' ' << w->metaObject()->className() << ' '
                    << w->property("text").toString().toStdString();
            }
        }
    }
    ComBas::langOffset = 0;
    QApplication::setFont(systemFont);
}

// Apply with nothing changed leaves the worksheet's font and colours as they were, whether or
// not any are stored (the dialog's own font is not the worksheet's); a font the user changed is
// stored.
TEST_F(OptionsTest, ApplyWithNothingChangedLeavesTheWorksheetFont)
{
    const QString courier = ComBas::fontToSetting({.name = u"Courier New"_qs, .size = 12});
    for (const QString& stored : {QString(), courier}) {
        SCOPED_TRACE(stored.toStdString());
        ComBas::writeSetting(48, stored);
        ComBas::writeSetting(49, QString());
        // The window is rebuilt so that it starts from the entries just written, not from those of
        // the previous turn.
        main.reset();
        frmZorv& w = load();
        const QFont before = w.txtF()->document()->defaultFont();
        questions.clear();
        w.menus().pkEinst->trigger(); // answered by Apply
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].kind, u"options"_qs);
        EXPECT_EQ(ComBas::readSetting(48), stored);
        EXPECT_EQ(ComBas::readSetting(49), QString());
        const QFont after = w.txtF()->document()->defaultFont();
        EXPECT_EQ(after.family(), before.family());
        EXPECT_EQ(after.pointSizeF(), before.pointSizeF());
    }
    ComBas::writeSetting(48, QString());
    auto dialog = open();
    QFont chosen = dialog->sampleLabel()->font();
    // Three points more make this a font the user changed, which Apply must store even though
    // entry 48 was empty.
    chosen.setPointSizeF(chosen.pointSizeF() + 3);
    dialog->sampleLabel()->setFont(chosen);
    dialog->applyClicked();
    EXPECT_EQ(ComBas::fontFromSetting(ComBas::readSetting(48), {}).size, chosen.pointSizeF());
}
