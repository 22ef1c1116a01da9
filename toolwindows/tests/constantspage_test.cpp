/*
 * Tests the constants manager, page 9 of frmOPs, with real widgets and a real engine state. SetUp
 * builds the engine and registers the page, and a hook stands in for the message boxes: it records
 * their texts in messages and takes its replies from answers. A test stores user constants first
 * if it needs them, calls open, drives the page through its fields, buttons and grid, and then
 * compares the grid, state.userConsts, messages and the save counter. TearDown withdraws the
 * global registrations, which refer to members of the fixture.
 */
#include "toolwindows/constantspage.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "functions/computation.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"
#include "services/ui/rtfplain.h"
#include "worksheet/dialogmessages.h"
#include "worksheet/keywords.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <deque>
#include <memory>

#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

// The colours the page must show: errorColour as the base of a refused field, the other two as the
// background of fixed and user rows. A change of the page's colours has to be repeated here.
const QColor errorColour(255, 128, 128);
const QColor fixedColour(0xFE, 0xD5, 0xFF);
const QColor userColour(0xDA, 0xFE, 0xCD);

// The engine with its menus' constants, the manager as page 9, and a hook that records every
// message and answers from a queue (0, the first button, when it is empty).
class ConstantsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Language and decimal sign are global and are fixed here because the tests compare
        // literal texts such as "Abkürzung" and "1.5".
        ComBas::langOffset = 0;
        ComBas::setSysDecimal(u'.');
        ComBas::appWindows().reset();
        // With effects off and an opacity setter that does nothing, showing and closing the dialog
        // does not depend on fading.
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        ComBas::dialogRecord = DialogRequest{};
        // The parser state is set up first, since the functions are installed into it and the
        // keyword tables are then built from it.
        modParser::initParser(state, 8);
        installComputation(state);
        state.messages = &engineMessages;
        buildKeywordTables(state, keywordTables());
        frmOPs::setFieldEvaluator(frmOPs::engineEvaluator(state));
        // The callback only counts, so a test can tell how often the page asked for its constants
        // to be saved.
        registerConstantsPage(state, [this] { ++saves; });
        hook = std::make_unique<modal::ScopedHook>([this](const modal::Question& q) {
            messages.append(q.text);
            // An empty queue presses the first button, so a test has to queue an answer only where
            // it wants another one.
            if (answers.empty())
                return std::optional<int>(0);
            const int a = answers.front();
            answers.pop_front();
            return std::optional<int>(a);
        });
    }

    void TearDown() override
    {
        // The hook and the page's save callback capture this fixture, so they must be gone before
        // its members are destroyed.
        hook.reset();
        frmOPs::registerPage(9, {});
        frmOPs::setFieldEvaluator(nullptr);
        modSpecialEffects::setOpacitySetter(nullptr);
    }

    // Opens a fresh dialog on the constants page. A second call destroys the previous dialog, so
    // page and grid references from the earlier call must not be used after it.
    ConstantsPage& open()
    {
        ComBas::dialogRecord.mode = 9;
        dialog = std::make_unique<frmOPs>();
        dialog->prepare();
        dialog->show();
        // The focus checks and key presses need the dialog to be the active window.
        QApplication::setActiveWindow(dialog.get());
        // The cast relies on mode 9 having selected the page that SetUp registered.
        return *static_cast<ConstantsPage*>(dialog->page());
    }

    static QString message(int id, const QStringList& values = {})
    {
        // Converted to plain text, the form in which the hook records a message.
        return ComBas::rtfToPlain(ComBas::resText(id, values));
    }

    // Enters the three fields and presses a button.
    static void enter(ConstantsPage& page, const QString& name, const QString& value,
                      const QString& shortcut)
    {
        // Fields 24, 25 and 26 take the name, the value and the shortcut. The calling test
        // triggers the action itself.
        page.txtS(24)->setText(name);
        page.txtS(25)->setText(value);
        page.txtS(26)->setText(shortcut);
    }

    // Finds a row by the exact text of its shortcut, case included, and gives -1 if there is none.
    // A row number is only good until the next sort or refill.
    static int rowOf(ConstantsPage& page, const QString& shortcut)
    {
        for (int row = 0; row < page.constGrid()->rowCount(); ++row)
            if (page.constGrid()->item(row, 1)->text() == shortcut)
                return row;
        return -1;
    }

    static void select(ConstantsPage& page, const QString& shortcut)
    {
        page.constGrid()->setCurrentCell(rowOf(page, shortcut), 0);
    }

    // Returns the cells in displayed order, which is what the sorting tests compare.
    QStringList column(ConstantsPage& page, int c)
    {
        QStringList cells;
        for (int row = 0; row < page.constGrid()->rowCount(); ++row)
            cells.append(page.constGrid()->item(row, c)->text());
        return cells;
    }

    TestProgramFolder home;
    DialogMessages engineMessages;
    EvalState state;
    // Declared after state, so the dialog is destroyed before the engine state its page works on.
    std::unique_ptr<frmOPs> dialog;
    std::unique_ptr<modal::ScopedHook> hook;
    QStringList messages;
    std::deque<int> answers;
    int saves = 0;
};

TEST_F(ConstantsPageTest, ListsTheFixedConstantsAndUserVariables)
{
    ConstantsPage& page = open();
    QTableWidget* grid = page.constGrid();
    // c_em and c_phi, which the menus keep as user variables too, are listed once.
    ASSERT_EQ(grid->rowCount(), 42 + state.userVars.Count() - 2);
    EXPECT_GE(rowOf(page, u"True"_qs), 0);
    EXPECT_GE(rowOf(page, u"False"_qs), 0);
    EXPECT_EQ(rowOf(page, u"Pi"_qs), -1);
    // No user constant is stored in this test, so the rows must carry the fixed colour throughout.
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(grid->item(row, c)->background().color(), fixedColour);
    // A constant the menus define by its value is listed by its name alone, with that value.
    const int row = rowOf(page, u"c_em"_qs);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(grid->item(row, 2)->text().startsWith(u"0.577215664901"_qs));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), u"Abkürzung"_qs);
    // Opening selects the first row and fills the fields from it. Buttons 0 and 2 stay disabled,
    // because that row is a fixed constant; they are enabled once a user constant is chosen.
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(page.txtS(26)->text(), grid->item(0, 1)->text());
    EXPECT_FALSE(page.cmdB(0)->isEnabled());
    EXPECT_FALSE(page.cmdB(2)->isEnabled());
    EXPECT_EQ(dialog->okButton()->text(), ComBas::resText(1328));
    // A default button would react to Enter pressed in one of the fields and close the dialog.
    EXPECT_FALSE(dialog->okButton()->isDefault());
}

// Every constant is listed once (the menus keep c_em and c_phi as user variables as well), with
// its whole value, whatever format the worksheet shows its results in.
TEST_F(ConstantsPageTest, EveryConstantOnceAndWhole)
{
    // With this format a value below 0.005 would appear as 0.00, which the comparison with 0.0
    // further down would catch.
    ComBas::numberDisplay().numberFormat = QStringLiteral("0.00");
    ComBas::numberDisplay().autoExponent = false;
    ConstantsPage& page = open();
    QTableWidget* grid = page.constGrid();
    QSet<QString> seen;
    for (const QString& shortcut : column(page, 1)) {
        // Case folding makes two shortcuts that differ only in case count as a duplicate.
        EXPECT_FALSE(seen.contains(shortcut.trimmed().toCaseFolded())) << shortcut.toStdString();
        seen.insert(shortcut.trimmed().toCaseFolded());
    }
    EXPECT_TRUE(seen.contains(u"c_em"_qs) && seen.contains(u"c_phi"_qs));
    for (const char* shortcut : {"c_e0", "c_µ0", "c_e", "c_h"}) {
        const int row = rowOf(page, QString::fromUtf8(shortcut));
        ASSERT_GE(row, 0) << shortcut;
        double imaginary = 0;
        // The expected value comes from the engine evaluating the shortcut itself, so the test
        // holds no numbers of its own.
        const double exact = rt::cdbl(modParser::evalWithVars(state, QString::fromUtf8(shortcut),
                                                              {}, -1, 0, false, -1, imaginary,
                                                              false),
                                      u'.');
        const double shown = rt::cdbl(grid->item(row, 2)->text(), u'.');
        EXPECT_NE(shown, 0.0) << shortcut;
        // The tolerance is relative to the value, since a fixed one would accept anything for very
        // small constants.
        EXPECT_NEAR(shown, exact, std::abs(exact) * 1e-14) << shortcut;
        // and it stands whole in the grid's width, not cut at its edge
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(grid->item(row, 2)->text()),
                  grid->columnWidth(2))
            << shortcut;
    }
    // The right edge of the value column lies inside the viewport, so the value can be read
    // without scrolling sideways.
    EXPECT_LE(grid->columnViewportPosition(2) + grid->columnWidth(2), grid->viewport()->width());
    // The display settings are global and SetUp does not reset them, so they are put back for the
    // tests that follow.
    ComBas::numberDisplay() = {};
}

TEST_F(ConstantsPageTest, AddRefusesAndChangesNothing)
{
    // One refused entry: what is typed, the messages expected, and the number of the field that
    // must turn to the error colour and take the focus.
    struct Case {
        QString shortcut, value;
        QStringList shown;
        int field;
    };
    const Case cases[] = {
        {u"  "_qs, u"1"_qs, {message(2770)}, 26},
        {u"1a"_qs, u"1"_qs, {message(2771)}, 26},
        {u"sin"_qs, u"1"_qs, {message(2763, {u"sin"_qs})}, 26},
        {u"True"_qs, u"1"_qs, {message(2763, {u"True"_qs})}, 26}, // a user variable's row
        {u"k"_qs, u"wasistdas"_qs, {}, 25},                      // the engine speaks first
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case keeps the error colour and focus of the previous case from
        // satisfying the checks.
        ConstantsPage& page = open();
        messages.clear();
        enter(page, u"Beschreibung"_qs, c.value, c.shortcut);
        page.addClicked();
        EXPECT_EQ(state.userConsts.size(), 0) << c.shortcut.toStdString();
        // For a value that cannot be evaluated the first message is the engine's own, so only the
        // number of messages and the page's closing message are compared.
        if (c.field == 25) {
            ASSERT_EQ(messages.size(), 2);
            EXPECT_EQ(messages.back(), message(2772));
        } else {
            EXPECT_EQ(messages, c.shown);
        }
        EXPECT_EQ(page.txtS(c.field)->palette().color(QPalette::Base), errorColour);
        EXPECT_EQ(dialog->focusWidget(), page.txtS(c.field));
    }
}

TEST_F(ConstantsPageTest, EnterPressesTheFocusedButtonOnly)
{
    ConstantsPage& page = open();
    // The blank shortcut makes the press visible: adding is refused with message 2770.
    enter(page, u"Beschreibung"_qs, u"1"_qs, u"  "_qs);
    page.cmdB(1)->setFocus();
    QTest::keyClick(page.cmdB(1), Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{message(2770)});
    // Back in a field, Enter presses no button.
    messages.clear();
    page.txtS(25)->setFocus();
    // In a dialog the default button takes Enter from the fields, so the button must not keep that
    // role after losing the focus.
    EXPECT_FALSE(page.cmdB(1)->isDefault());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConstantsPageTest, AddedConstantHoldsTheValueAndServesFormulasAtOnce)
{
    ConstantsPage& page = open();
    const int rows = page.constGrid()->rowCount();
    enter(page, u"Zwei Pi"_qs, u"2*pi"_qs, u"zpi"_qs);
    page.addClicked();
    ASSERT_EQ(state.userConsts.size(), 1);
    EXPECT_EQ(saves, 1); // kept at once, whatever closes the dialog
    // The entered formula is evaluated when the constant is added, and its result is stored.
    EXPECT_NEAR(state.userConsts.at(0).value, 2 * 3.14159265358979, 1e-13);
    EXPECT_EQ(state.userConsts.at(0).description, u"Zwei Pi"_qs);
    EXPECT_EQ(page.constGrid()->rowCount(), rows + 1);
    const int row = rowOf(page, u"zpi"_qs);
    // For a user constant rowKey is its index in state.userConsts, whatever row the sorting gives
    // it.
    EXPECT_EQ(page.rowKey(row), 0);
    EXPECT_EQ(page.constGrid()->item(row, 3)->background().color(), userColour);
    QString vars;
    double im = 0;
    // The formula uses the new constant while the dialog is still open: 2*pi divided by 2 gives
    // pi.
    EXPECT_EQ(modParser::evalFormula(state, u"zpi/2"_qs, vars, false, im),
              rt::cstr(3.14159265358979, u'.'));

    // Applied without a constant chosen in the list, nothing is to be inserted.
    dialog->okClicked();
    EXPECT_TRUE(ComBas::dialogRecord.caption.isEmpty()) << ComBas::dialogRecord.caption.toStdString();
    // One save came from adding and the second from OK.
    EXPECT_EQ(saves, 2);
}

// Apply answers the shortcut of the constant the user chose with the mouse or the keys, never the
// row that merely stands selected; the manager says what it is in its title.
TEST_F(ConstantsPageTest, ApplyAnswersOnlyAConstantTheUserChose)
{
    ConstantsPage& page = open();
    EXPECT_EQ(dialog->windowTitle(), ComBas::resText(2701));
    enter(page, u"Zwei Pi"_qs, u"2*pi"_qs, u"zpi"_qs);
    page.addClicked();
    QTableWidget* grid = page.constGrid();
    const int row = rowOf(page, u"zpi"_qs);
    // A row scrolled out of view has its rectangle outside the viewport, and the click would miss
    // it.
    grid->scrollToItem(grid->item(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, 1)).center());
    // The chosen row is a user constant, so the buttons that were disabled for a fixed one are now
    // enabled.
    EXPECT_TRUE(page.cmdB(0)->isEnabled());
    EXPECT_TRUE(page.cmdB(2)->isEnabled());
    dialog->okClicked();
    EXPECT_EQ(ComBas::dialogRecord.caption, u"zpi"_qs);

    ConstantsPage& again = open();
    QTableWidget* list = again.constGrid();
    list->setFocus();
    // Opening leaves row 0 current, so one press of Down chooses row 1.
    QTest::keyClick(list, Qt::Key_Down); // the second row, by the keys
    dialog->okClicked();
    EXPECT_EQ(ComBas::dialogRecord.caption, list->item(1, 1)->text());
}

TEST_F(ConstantsPageTest, ChangeReplacesAnotherConstantAfterOneQuestion)
{
    // The three constants get the indexes 0 to 2, which the checks below follow.
    for (const char16_t* name : {u"aa", u"bb", u"cc"})
        state.userConsts.add({.name = QString::fromUtf16(name),
                              .description = u"Konstante "_qs + QString::fromUtf16(name),
                              .value = 1});
    ConstantsPage& page = open();
    // "cc" takes the shortcut of "aa", which sorts before it: the selection follows "cc".
    select(page, u"cc"_qs);
    const int selected = page.constGrid()->currentRow();
    enter(page, u"Konstante cc"_qs, u"5"_qs, u"AA"_qs);
    page.changeClicked();
    // "AA" meets "aa" because shortcuts are compared without regard to case. The answer queue is
    // empty, so the question is answered with the first button.
    EXPECT_EQ(messages, QStringList{message(2761, {u"AA"_qs, ComBas::resText(1364)})});
    // The list goes from aa, bb, cc to bb, AA: the replaced entry is removed, and the changed one
    // moves down from index 2 to 1.
    ASSERT_EQ(state.userConsts.size(), 2);
    EXPECT_EQ(state.userConsts.at(0).name, u"bb"_qs);
    EXPECT_EQ(state.userConsts.at(1).name, u"AA"_qs);
    EXPECT_EQ(state.userConsts.at(1).value, 5);
    EXPECT_EQ(page.constGrid()->currentRow(), selected - 1);
    EXPECT_EQ(page.txtS(26)->text(), u"AA"_qs);

    // Cancel changes nothing; a fixed constant cannot be replaced.
    answers = {1};
    enter(page, u"x"_qs, u"7"_qs, u"bb"_qs);
    page.changeClicked();
    EXPECT_EQ(state.userConsts.at(1).value, 5);
    messages.clear();
    enter(page, u"x"_qs, u"7"_qs, u"c_h"_qs);
    page.changeClicked();
    EXPECT_EQ(messages.back(), message(2763, {u"c_h"_qs}));
    EXPECT_EQ(state.userConsts.at(1).name, u"AA"_qs);

    // Add with a user constant selected and a shortcut already there goes through the change.
    messages.clear();
    enter(page, u"y"_qs, u"8"_qs, u"bb"_qs);
    page.addClicked();
    // AA is still selected, so the entry becomes a change of AA into bb. The old bb is replaced
    // after one question, and a single constant with the value 8 remains.
    EXPECT_EQ(messages.size(), 1);
    ASSERT_EQ(state.userConsts.size(), 1);
    EXPECT_EQ(state.userConsts.at(0).name, u"bb"_qs);
    EXPECT_EQ(state.userConsts.at(0).value, 8);
}

TEST_F(ConstantsPageTest, DeleteAsksAndKeepsARowSelected)
{
    state.userConsts.add({.name = u"zz"_qs, .description = u"zuletzt"_qs, .value = 3});
    ConstantsPage& page = open();
    QTableWidget* grid = page.constGrid();
    const int rows = grid->rowCount();
    // The list opens sorted by name, so it is sorted by shortcut here to bring "zz" to the last
    // row.
    page.headerClicked(1); // "zz" sorts last
    grid->setCurrentCell(rows - 1, 0);
    ASSERT_EQ(page.rowKey(rows - 1), 0);
    // Only the first deletion gets answer 1 and is declined. The queue is then empty, so the
    // second is confirmed with the first button.
    answers = {1};
    page.deleteClicked();
    EXPECT_EQ(messages, QStringList{message(2764, {u"zz"_qs})});
    EXPECT_EQ(state.userConsts.size(), 1);
    page.deleteClicked();
    // userConstCount gives -1 for an empty list, where size gives 0.
    EXPECT_EQ(state.userConsts.userConstCount(), -1);
    EXPECT_EQ(grid->rowCount(), rows - 1);
    // With the last row gone the selection moves to the new last row: of 50 rows 49 remain, and
    // row 48 is current. The fields must follow it.
    EXPECT_EQ(grid->currentRow(), rows - 2);
    EXPECT_EQ(page.txtS(26)->text(), grid->item(rows - 2, 1)->text());
}

TEST_F(ConstantsPageTest, CopyTableGivesHeaderAndRowsWithTabsAndCrLf)
{
    state.userConsts.add({.name = u"k1"_qs, .description = u"Eins"_qs, .value = 1.5});
    ConstantsPage& page = open();
    page.copyTable();
    const QStringList lines = QGuiApplication::clipboard()->text().split(u"\r\n"_qs);
    // The split yields the header, one line per row and an empty string after the final line
    // break, hence the 2.
    ASSERT_EQ(lines.size(), page.constGrid()->rowCount() + 2);
    // The copy has three columns, although the grid has a fourth.
    EXPECT_EQ(lines.front(), u"Name\tAbkürzung\tWert"_qs);
    EXPECT_TRUE(lines.contains(u"Eins\tk1\t1.5"_qs));
    EXPECT_EQ(lines.back(), QString());
}

TEST_F(ConstantsPageTest, HeaderClicksSortAscendingThenDescending)
{
    state.userConsts.add({.name = u"m1"_qs, .description = u"Mitte"_qs, .value = -100});
    ConstantsPage& page = open();
    // Builds the expected order from the cells themselves: sorted without regard to case, then
    // reversed for descending.
    const auto sorted = [](QStringList cells, bool descending) {
        std::stable_sort(cells.begin(), cells.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        if (descending)
            std::reverse(cells.begin(), cells.end());
        return cells;
    };
    // The list opens in ascending order of the names, which counts as the first sort of that
    // column.
    EXPECT_EQ(column(page, 0), sorted(column(page, 0), false));
    page.headerClicked(1);
    EXPECT_EQ(column(page, 1), sorted(column(page, 1), false));
    // Column 0 was last sorted ascending, and the click on column 1 in between does not reset
    // that, so this click sorts descending.
    page.headerClicked(0);
    EXPECT_EQ(column(page, 0), sorted(column(page, 0), true));
    // A refill sorts the way the next click would.
    select(page, u"m1"_qs);
    enter(page, u"Mitte"_qs, u"-100"_qs, u"m1"_qs);
    // The fields repeat the stored values, so the change alters no data and only refills the grid.
    page.changeClicked();
    EXPECT_EQ(column(page, 0), sorted(column(page, 0), false));
    // Numbers compare as numbers.
    page.headerClicked(2);
    const QStringList values = column(page, 2);
    // -100 is the smallest value in the list, so ascending order puts it first.
    EXPECT_EQ(values.front(), u"-100"_qs);
    page.headerClicked(-1); // outside every column: nothing
    EXPECT_EQ(page.sortColumn(), 2);
    EXPECT_EQ(column(page, 2), values);
}

} // namespace
