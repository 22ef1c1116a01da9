/*
 * Drives the main window's menus, toolbar and status bar by triggering actions and sending clicks
 * and keys, then checks captions, shortcuts, enabled states and what reaches the worksheet. The
 * windows start with German texts; pkSP_Click(2) turns them to English and pkSP_Click(1) back,
 * which relabels the existing menus. Modal questions land in the fixture's list and get its preset
 * answer, while opened addresses land in a recording desktop. Settings that the start-up reads
 * must be written before load(), and the question list must be cleared before a step whose own
 * questions are counted.
 */
#include "engine/modparser.h"
#include "mainwindow/statbar.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "menus/insertmenus.h"
#include "services/desktop.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/odmenus.h"
#include "services/ui/rtfplain.h"
#include "worksheet/keywords.h"
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// Records the addresses the program asks the desktop to open.
class RecordingDesktop final : public ComBas::Desktop {
public:
    // No box appears; the caller gets 0 at once, so a test cannot hang here.
    int showBox(const ComBas::SystemBox&) override { return 0; }
    bool openUrl(const QUrl& url) override
    {
        // The true result tells the caller that the address was opened, so it goes on as after a
        // success.
        opened.append(url.toString());
        return true;
    }
    QStringList opened;
};

// Puts the recording desktop under the fixture and adds helpers that see the menus as a user does,
// with hidden entries left out.
class MenusTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ComBas::setDesktop(&desktop);
    }
    void TearDown() override
    {
        // The program holds a plain pointer to the desktop member, so it is taken back while that
        // member still lives. The window itself goes afterwards, in the base TearDown.
        ComBas::setDesktop(nullptr);
        MainWindowTest::TearDown();
    }

    static QString evaluate(frmZorv& w, const QString& formula)
    {
        // The error text stays in the window's state between evaluations. Clearing it first means
        // that whatever stands there afterwards comes from this formula.
        double im = 0;
        w.evalState().evalErrorText.clear();
        return modParser::evalWithVars(w.evalState(), formula, QString(), 0, 0, false, 0, im,
                                       false);
    }

    // Every caption of a menu and its submenus, in order.
    static QStringList captions(const QMenu* menu)
    {
        QStringList all;
        for (const QAction* item : menu->actions()) {
            // A hidden entry is skipped before its submenu is looked at, so everything below it is
            // left out too.
            if (!item->isVisible())
                continue;
            all << item->text();
            if (item->menu())
                all << captions(item->menu());
        }
        return all;
    }

    // Walks the menu bar from left to right, each title before its entries, and then the pop-up.
    // The fixed order lets two lists be compared index by index.
    static QStringList allCaptions(frmZorv& w)
    {
        QStringList all;
        for (const QAction* title : w.menuBar()->actions())
            if (title->menu())
                all << title->text() << captions(title->menu());
        return all << captions(w.menus().mnuPop);
    }

    // The first visible entry with this caption, or nullptr. The lists may hold null gaps, as
    // mnuFileI[8] does, so each pointer is tested before use.
    static QAction* entry(const QList<QAction*>& items, const QString& caption)
    {
        for (QAction* item : items)
            if (item && item->isVisible() && item->text().trimmed() == caption)
                return item;
        return nullptr;
    }

    void typeLine(frmZorv& w, const QString& text)
    {
        w.txtF()->setPlainText(text);
    }

    RecordingDesktop desktop;
};

TEST_F(MenusTest, CaptionsAndShortcutsFollowTheLanguage)
{
    frmZorv& w = load();
    MainMenus& m = w.menus();
    EXPECT_EQ(m.mnuFileI[12]->text(), "Schließen");
    // The key is not part of the caption: text() is exactly "Schließen", and itemText finds
    // "Alt+F4" by that caption. A caption in a new language therefore needs its key registered
    // again under the new words.
    EXPECT_EQ(modODMenus::itemText(m.mnuFileI[12]->text()).shortcut, "Alt+F4");
    EXPECT_EQ(modODMenus::itemText(m.mnuEditI[7]->text()).shortcut, "Strg+Umschalt+A");
    EXPECT_EQ(modODMenus::itemText(m.pkConstEdit->text()).shortcut, "F8");
    EXPECT_EQ(modODMenus::odmPictures.find(m.pkCut->text())->picture, 142);
    // Gaps and separators keep their indexes.
    EXPECT_EQ(m.mnuFileI[8], nullptr);
    EXPECT_TRUE(m.mnuHelpI[5]->isSeparator());
    EXPECT_EQ(m.mnuHelpI[14]->text(), "Info");
    // Taken before the first switch, as the reference for the way back from English.
    const QStringList german = allCaptions(w);

    w.pkSP_Click(2);
    EXPECT_EQ(m.mnuFileI[12]->text(), "Exit");
    EXPECT_EQ(modODMenus::itemText(m.mnuFileI[12]->text()).shortcut, "Alt+F4");
    EXPECT_EQ(modODMenus::itemText(m.mnuEditI[7]->text()).shortcut, "Ctrl+Shift+A");
    // The shortcut table is keyed by caption, so a switch must also remove the entries of the
    // language it leaves.
    EXPECT_FALSE(modODMenus::odmShortcuts.contains("Markierung aufheben"));

    w.pkSP_Click(1);
    QStringList again = allCaptions(w);
    ASSERT_EQ(again.size(), german.size());
    // Only the captions that differ are collected, so a failure prints them as pairs. The size
    // check above keeps both indexes in range.
    QStringList differ;
    for (qsizetype i = 0; i < again.size(); ++i)
        if (again[i] != german[i])
            differ << german[i] + " -> " + again[i];
    EXPECT_EQ(differ, QStringList()); // nothing of the English menus stays behind
    EXPECT_EQ(modODMenus::itemText(m.mnuFileI[12]->text()).shortcut, "Alt+F4");
}

// The keys of the worksheet beside the menu entries that they run, in both languages.
TEST_F(MenusTest, EveryEntryWithAKeyShowsIt)
{
    frmZorv& w = load();
    MainMenus& m = w.menus();
    for (const int language : {1, 2}) {
        w.pkSP_Click(language);
        // Read after the switch, because the text depends on the current language. Taken once
        // before the loop, it would be wrong for the second round.
        const QString ctrl = ComBas::resText(1031) + u'+';
        const std::pair<QAction*, QString> entries[] = {
            {m.mnuFileI[2], ctrl + "N"},   {m.mnuFileI[3], ctrl + "O"},
            {m.mnuFileI[4], ctrl + "S"},   {m.mnuFileI[5], ctrl + "P"},
            {m.mnuFileI[12], "Alt+F4"},    {m.mnuEditI[0], ctrl + "Z"},
            {m.mnuEditI[1], ctrl + "Y"},   {m.mnuEditI[3], ctrl + "X"},
            {m.mnuEditI[4], ctrl + "C"},   {m.mnuEditI[5], ctrl + "V"},
            {m.mnuEditI[6], ctrl + "A"},   {m.mnuEditI[9], ctrl + "Enter"},
            {m.mnuEditI[11], ctrl + "F"},  {m.mnuEditI[12], "F3"},
            {m.mnuEditI[13], ctrl + "H"},  {m.mnuWindI[3], "F6"},
            {m.mnuHelpI[2], "F1"},
        };
        for (const auto& [item, keys] : entries)
            EXPECT_EQ(modODMenus::itemText(item->text()).shortcut, keys)
                << language << ": " << item->text().toStdString();
    }
}

TEST_F(MenusTest, LargeIconsOnlyForOneOrMinusOne)
{
    frmZorv& w = load();
    const std::pair<QString, int> cases[] = {{"1", 24},  {"-1", 24}, {"0", 16},
                                             {"", 16},   {"x", 16},  {"2", 16}};
    for (const auto& [field, size] : cases) {
        // The setting changes under a window that is already loaded. setToolbarImages reads it
        // again, so one window serves all six values, among them an empty and a non-numeric one.
        ComBas::writeSetting(40, field);
        w.setToolbarImages();
        EXPECT_EQ(w.tlbM()->iconSize(), QSize(size, size)) << field.toStdString();
        const QList<int> buttons = w.menus().toolButtonNumbers();
        EXPECT_EQ(buttons.size(), 15);
        for (int number : buttons) {
            const QIcon icon = w.menus().toolButton(number)->icon();
            ASSERT_FALSE(icon.isNull()) << number;
            // An icon answers a large request with the size it really has, so asking for 64 x 64
            // reveals the picture behind it. A 16-pixel picture on a 24-pixel toolbar would fail
            // here, though iconSize() looked right.
            EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(size, size)) << number;
        }
    }
}

TEST_F(MenusTest, MenuBuildRegistersConstantsColoursAndPalette)
{
    {
        // Constructed but not loaded: c_em has no value yet and evaluates to an empty text. This
        // shows that load() brings the constants in. The inner scope ends this window before the
        // next one is created.
        frmZorv before;
        EXPECT_EQ(evaluate(before, "c_em"), QString());
        EXPECT_TRUE(before.evalState().evalErrorText.contains(ComBas::resText(3942).left(10)) ||
                    !before.evalState().evalErrorText.isEmpty());
    }
    frmZorv& w = load();
    // Colours are numbers with red in the lowest byte: cRed is 255 = 0x0000FF, cBlue is 16711680 =
    // 0xFF0000 and cGray is 8421504 = 0x808080.
    const std::pair<QString, QString> values[] = {{"cRed", "255"},
                                                  {"cBlue", "16711680"},
                                                  {"cWhite", "16777215"},
                                                  {"cGray", "8421504"},
                                                  {"c_em", "0.577215664901533"},
                                                  {"c_phi", "1.61803398874989"}};
    for (const auto& [name, value] : values) {
        int type = 0;
        QString error;
        EXPECT_EQ(w.evalState().userVars.Value(name, type, error), value) << name.toStdString();
    }
    const std::vector<qint32>& palette = w.evalState().plotPalette;
    // Stops the test on a wrong size, since front() and back() need a vector that is not empty.
    ASSERT_EQ(palette.size(), 25u);
    EXPECT_EQ(palette.front(), 0);          // cBlack
    EXPECT_EQ(palette.back(), 0xFF80FF);    // cBMagenta
    const KeywordTables& k = keywordTables();
    EXPECT_EQ(k.keywordCaptions.value("dens_Norm"),
              "Normalverteilung (Gauß-Verteilung) (Dichtefunktion)");
    // The table is read in two directions: a function name leads to its caption, while the caption
    // of a constant leads to its name and value joined by "|". The stored value has more digits
    // than the 1.61803398874989 found in the variables above.
    EXPECT_EQ(k.keywordCaptions.value("Goldener Schnitt"), "c_phi|1.61803398874989484820");
    EXPECT_TRUE(k.keywordSyntax.value("c_phi").startsWith("1.618033988749"));
}

TEST_F(MenusTest, ColourSwatchesGoToThePictureList)
{
    // The picture list is global and outlives a window. Emptied first, it can only hold what this
    // load() registers.
    modODMenus::odmPictures.clear();
    frmZorv& w = load();
    // 26 swatches, picture and mask each, black first; rebuilds paint over them.
    EXPECT_EQ(w.imgMenuPics().size(), 2 * 26);
    EXPECT_EQ(*modODMenus::odmPictures.find("Schwarz"), (modODMenus::OdmPicture{1001, 1002}));
    // Each caption keeps its pair: the English captions add theirs once, switches add nothing.
    w.pkSP_Click(2);
    w.pkSP_Click(1);
    // Measured after one full round, when both languages have added their captions. The second
    // round must find each of them again and leave the count as it is.
    const qsizetype bothLanguages = w.imgMenuPics().size();
    w.pkSP_Click(2);
    w.pkSP_Click(1);
    EXPECT_EQ(w.imgMenuPics().size(), bothLanguages);
    EXPECT_EQ(modODMenus::odmPictures.find("Schwarz")->picture, 1001);
    // Margin 0 fills the whole square.
    w.drawColorIcon("Probe", 0x0000FF, 0);
    // A pair is stored picture first, mask second, so the picture of the last pair stands at size
    // - 2. The colour 0x0000FF has its red in the low byte and must come out as QColor(255, 0, 0).
    const QImage& swatch = w.imgMenuPics()[w.imgMenuPics().size() - 2];
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(255, 0, 0));
    w.drawColorIcon("Probe", 0x0000FF, 2);
    const QImage& framed = w.imgMenuPics()[w.imgMenuPics().size() - 2];
    // With margin 2 the pixel at 2,2 still belongs to the white frame, while 6,6 lies inside the
    // coloured square.
    EXPECT_EQ(framed.pixelColor(2, 2), QColor(255, 255, 255));
    EXPECT_EQ(framed.pixelColor(6, 6), QColor(255, 0, 0));
}

TEST_F(MenusTest, InsertMenusInsertTheirEntries)
{
    frmZorv& w = load();
    MainMenus& m = w.menus();
    struct Case {
        // Points into the menus of the loaded window, so the cases can only be built after load().
        // Their captions are the German ones that the window starts with.
        QList<QAction*>* items;
        bool function;
        QString caption, inserted;
    };
    const Case cases[] = {
        {&m.pkFunc.items[5], true, "Sinus (sin)", "sin("},
        {&m.mnuFunc.items[14], true, "Aktuelles Datum und Uhrzeit", "now()"},
        {&m.pkConst.items[8], false, "Rot", "cRed"},
        {&m.mnuConst.items[2], false, "Impedanz im Vakuum Z0", "c_Z0 "},
    };
    for (const Case& c : cases) {
        QAction* item = entry(*c.items, c.caption);
        ASSERT_NE(item, nullptr) << c.caption.toStdString();
        typeLine(w, "a x b");
        // textCursor() returns a copy. The selection made on it, the "x" between positions 2 and
        // 3, counts only after setTextCursor.
        QTextCursor caret = w.txtF()->textCursor();
        caret.setPosition(2);
        caret.setPosition(3, QTextCursor::KeepAnchor);
        w.txtF()->setTextCursor(caret);
        c.function ? w.insertFunction(item) : w.insertTag(item);
        EXPECT_EQ(w.txtF()->toPlainText(), "a " + c.inserted + " b");
        // The insertion replaces the "x", and the caret ends right behind it. For "sin(" the sheet
        // reads "a sin( b" with the caret at 2 + 4 = 6, ready for the argument.
        EXPECT_EQ(w.txtF()->textCursor().position(), 2 + c.inserted.size());
    }
    const std::pair<int, QString> operators[] = {{2142, "|"}, {2144, "°"}, {2134, "i"}};
    for (const auto& [id, inserted] : operators) {
        typeLine(w, QString());
        // Operators are looked up by number instead of caption, and each puts a single character
        // into the empty sheet.
        w.insertTag(m.pkOPs.at(id));
        EXPECT_EQ(w.txtF()->toPlainText(), inserted);
    }
}

// The commands button opens its pop-up without taking the keyboard: what the user types after
// an insertion, or after closing the pop-up, goes on in the worksheet.
TEST_F(MenusTest, CommandsButtonLeavesTheKeysWithTheWorksheet)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    auto* commands = w.findChild<QPushButton*>(QStringLiteral("CMD1"));
    ASSERT_NE(commands, nullptr);
    QMenu* popup = w.menus().mnuPop;

    QTest::mouseMove(commands);
    QTest::mouseClick(commands, Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    // Closing the pop-up must leave the focus in the sheet; the typing below relies on it.
    ASSERT_EQ(QApplication::focusWidget(), w.txtF());

    QTest::mouseClick(commands, Qt::LeftButton);
    QAction* sine = entry(w.menus().pkFunc.items[5], "Sinus (sin)");
    ASSERT_NE(sine, nullptr);
    sine->trigger();
    // trigger() runs the entry but does not close the menu as a click would, so the pop-up is
    // hidden by hand.
    popup->hide();
    // Sent to whatever widget has the focus, not to the sheet directly; if the button or the
    // pop-up had kept it, the text would be missing below. With the inserted "sin(" the line
    // becomes "sin(pi/2)", and Return adds the result 1.
    QTest::keyClicks(QApplication::focusWidget(), "pi/2)");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w.txtF()->toPlainText().startsWith("sin(pi/2)\n 1"))
        << w.txtF()->toPlainText().toStdString();
}

TEST_F(MenusTest, FunctionMenusShowTheirEntriesInTheLanguage)
{
    frmZorv& w = load();
    // Counts the visible entries of each submenu, skipping null gaps, so the numbers follow the
    // order of the submenus.
    const auto counts = [&w](const FunctionMenu& f) {
        std::vector<int> n;
        for (const QList<QAction*>& items : f.items)
            n.push_back(int(std::count_if(items.begin(), items.end(),
                                          [](QAction* a) { return a && a->isVisible(); })));
        return n;
    };
    const std::vector<int> german = {8, 29, 18, 17, 7, 13, 13, 27, 20,
                                     6, 20, 15, 14, 5, 17, 3,  1,  3};
    EXPECT_EQ(counts(w.menus().pkFunc), german);
    EXPECT_EQ(counts(w.menus().mnuFunc), german);
    w.pkSP_Click(2);
    // Only the second submenu differs from the German counts, with 30 entries instead of 29.
    const std::vector<int> english = {8, 30, 18, 17, 7, 13, 13, 27, 20,
                                      6, 20, 15, 14, 5, 17, 3,  1,  3};
    EXPECT_EQ(counts(w.menus().mnuFunc), english);
    EXPECT_EQ(w.menus().mnuFunc.submenus[0]->title(), "Calculate");
}

TEST_F(MenusTest, HoveringAnEntryDescribesItInTheHintPanel)
{
    frmZorv& w = load();
    QMenu* trig = w.menus().pkFunc.submenus[5];
    QAction* sine = entry(w.menus().pkFunc.items[5], "Sinus (sin)");
    ASSERT_NE(sine, nullptr);
    // The signal is emitted directly, so the menu need not be open and no mouse has to move.
    emit trig->hovered(sine);
    const QString hint = w.statBar()->panelText("hint");
    EXPECT_TRUE(hint.startsWith(" Sinus (sin): sin(")) << hint.toStdString();
}

TEST_F(MenusTest, ClearAndUndoButtonsFollowTheWorksheet)
{
    frmZorv& w = load();
    QAction* clear = w.menus().toolButton(MainMenus::ClearButton);
    QAction* undo = w.menus().toolButton(MainMenus::UndoButton);
    // Blanks alone count as an empty sheet, but a single line break does not.
    const std::pair<QString, bool> cases[] = {{"   ", false}, {"\n", true}, {" x ", true}};
    for (const auto& [text, enabled] : cases) {
        w.txtF()->setPlainText(text);
        EXPECT_EQ(clear->isEnabled(), enabled) << text.toStdString();
        EXPECT_EQ(w.menus().mnuFileI[2]->isEnabled(), enabled);
    }
    EXPECT_TRUE(w.menus().mnuFileI[12]->isEnabled());
    w.undoHistory().clear();
    w.undoHistory().change(*w.txtF());
    // The history was changed here directly and not through an edit, so the buttons have to be
    // refreshed by hand. They then show that there is nothing to undo yet.
    w.tlbC();
    EXPECT_FALSE(undo->isEnabled());
    w.txtF()->setPlainText("1+1");
    EXPECT_TRUE(w.undoHistory().canUndo());
    // No call of tlbC() this time: the change of the text has to update the button by itself.
    EXPECT_TRUE(undo->isEnabled());
    w.tlbM_ButtonClick(MainMenus::UndoButton);
    // The only step has been taken back, so undo goes grey and redo becomes available.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(w.menus().toolButton(MainMenus::RedoButton)->isEnabled());
}

TEST_F(MenusTest, EveryMenuCommandRuns)
{
    frmZorv& w = load();
    MainMenus& m = w.menus();
    struct Case {
        QAction* item;
        QString kind; // the modal question it asks, or "" when it asks none
    };
    const Case cases[] = {
        {m.mnuFileI[2], "message"},    {m.mnuFileI[3], "openFile"},  {m.mnuFileI[4], "saveFile"},
        {m.mnuFileI[5], "print"},      {m.mnuFileI[7], "options"},   {m.mnuFileI[10], "message"},
        {m.mnuEditI[11], ""},          {m.mnuEditI[13], ""},         {m.mnuHelpI[3], "tip"},
        {m.mnuHelpI[13], "tip"},       {m.mnuHelpI[14], "about"},    {m.pkConstEdit, "page9"},
        {m.pkConst.more, "page9"},     {m.mnuConst.more, "page9"},   {m.pkContOpen, "openFile"},
        {m.pkContSave, "saveFile"},    {m.pkPrint, "print"},         {m.pkEinst, "options"},
        {m.pkUpDate, "message"},
    };
    // The constants browser answers with a chosen constant.
    ComBas::setDialogRunner([this] {
        // Takes the place of the dialog: it records the requested page as a question of kind
        // "page" plus the mode, so that "page9" can stand in the table above. It then behaves as
        // if the user had picked c_e0.
        questions.push_back({QStringLiteral("page%1").arg(ComBas::dialogRecord.mode), {}, {}, {}, 0});
        ComBas::dialogRecord.caption = QStringLiteral("c_e0");
        // The flag is global and may still be set from an earlier dialog, which would make the
        // choice count as cancelled.
        ComBas::dialogCancelled = false;
    });
    answer = [](const modal::Question&) { return 1; };
    // The first command is mnuFileI[2], which is disabled on a blank sheet, and triggering a
    // disabled action does nothing.
    w.txtF()->setPlainText("x");
    for (const Case& c : cases) {
        // Emptied for each command, so front() is the first question of this one; further
        // questions may follow it.
        questions.clear();
        c.item->trigger();
        if (c.kind.isEmpty())
            EXPECT_TRUE(questions.empty()) << c.item->text().toStdString();
        else
            EXPECT_TRUE(!questions.empty() && questions.front().kind == c.kind)
                << c.item->text().toStdString() << " "
                << (questions.empty() ? "" : questions.front().kind.toStdString());
    }

    // Only the pop-up's "More..." and F8 insert the chosen constant.
    w.txtF()->setPlainText(QString());
    m.mnuConst.more->trigger();
    EXPECT_EQ(w.txtF()->toPlainText(), "");
    m.pkConst.more->trigger();
    EXPECT_EQ(w.txtF()->toPlainText(), "c_e0");
    // The runner is global and captures this test object, so it must not stay installed after the
    // test.
    ComBas::setDialogRunner(nullptr);

    // Edit commands on the worksheet.
    w.txtF()->setPlainText("ab");
    m.mnuEditI[6]->trigger();
    EXPECT_EQ(w.txtF()->textCursor().selectedText(), "ab");
    m.mnuEditI[7]->trigger();
    EXPECT_FALSE(w.txtF()->textCursor().hasSelection());
    m.mnuEditI[9]->trigger();
    // The sheet held the single line "ab"; the command splits it into two blocks.
    EXPECT_EQ(w.txtF()->document()->blockCount(), 2);

    // The maker's pages in the language of the moment; feedback and bug report in the form.
    for (QAction* item : {m.mnuHelpI[4], m.mnuHelpI[7], m.mnuHelpI[8], m.mnuHelpI[9]})
        item->trigger();
    w.pkSP_Click(2);
    m.pkFAQ->trigger();
    // Four pages were opened in German and the fifth after the switch. The language is therefore
    // taken when the entry is triggered, not when the menus are built.
    ASSERT_EQ(desktop.opened.size(), 5);
    EXPECT_TRUE(desktop.opened[0].contains("/de/"));
    EXPECT_TRUE(desktop.opened[4].contains("/en/"));
    questions.clear();
    m.mnuHelpI[10]->trigger();
    // The data of pkFB tells which command was used: "EF" after entry 10, "EB" after entry 11 and
    // "SYS" after entry 13.
    EXPECT_EQ(m.pkFB->data().toString(), "EF");
    ASSERT_EQ(questions.size(), 2u); // the relay is off as installed: said first, then the form
    EXPECT_EQ(questions[0].kind, "message");
    EXPECT_EQ(questions[1].kind, "tip");
    EXPECT_EQ(desktop.opened.size(), 5); // cancelled: nothing sent, no mail program
    m.mnuHelpI[11]->trigger();
    EXPECT_EQ(m.pkFB->data().toString(), "EB");
    m.mnuHelpI[13]->trigger();
    EXPECT_EQ(m.pkFB->data().toString(), "SYS");
}

TEST_F(MenusTest, F1OpensTheManualOfTheLanguage)
{
    // Small placeholder files are enough, because the recording desktop never opens them; only
    // their addresses are compared.
    for (const char* name : {"zv_Help.pdf", "zv_Help_en.pdf"})
        writeFile(home() + "/" + name, "%PDF-1.4\n");
    frmZorv& w = load();
    w.show();
    questions.clear();
    // Activates the window and puts the focus back into the sheet before each press, since the
    // language switch comes between the two.
    const auto pressF1 = [&] {
        w.activateWindow();
        w.txtF()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w.txtF());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    };
    pressF1();
    w.pkSP_Click(2);
    pressF1();
    EXPECT_EQ(desktop.opened,
              (QStringList{QUrl::fromLocalFile(home() + "/zv_Help.pdf").toString(),
                           QUrl::fromLocalFile(home() + "/zv_Help_en.pdf").toString()}));
    // A manual that is found opens without a modal question.
    EXPECT_TRUE(questions.empty());
}

TEST_F(MenusTest, AltWithALetterNeverTypes)
{
    frmZorv& w = load();
    w.txtF()->setPlainText("1");
    w.txtF()->moveCursor(QTextCursor::End);
    for (Qt::Key key : {Qt::Key_D, Qt::Key_B, Qt::Key_H}) {
        // The event carries the letter as text besides the Alt modifier, for example "d" from 'a'
        // + (Key_D - Key_A) = 'a' + 3. An editor that looked only at the text would type it.
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier,
                        QString(QChar(u'a' + (key - Qt::Key_A))));
        QCoreApplication::sendEvent(w.txtF(), &press);
    }
    EXPECT_EQ(w.txtF()->toPlainText(), "1");
    // Every title of the bar has its own mnemonic.
    QString letters;
    for (const QAction* title : w.menuBar()->actions()) {
        const qsizetype amp = title->text().indexOf(u'&');
        // Without an "&" the index would be -1 and the letter below would be the first of the
        // title, so the test stops here.
        ASSERT_GE(amp, 0) << title->text().toStdString();
        // Compared in lower case, because Alt with a letter does not tell "D" from "d".
        const QChar letter = title->text()[amp + 1].toLower();
        EXPECT_FALSE(letters.contains(letter)) << title->text().toStdString();
        letters += letter;
    }
}

TEST_F(MenusTest, ViewMenuTicksShowTheRestoredViews)
{
    // Written before load(), because the start-up restores the views from this setting.
    ComBas::writeSetting(53, QStringList{"0", "-1", "-1"}.join(ComBas::fieldSep));
    frmZorv& w = load();
    const MainMenus& m = w.menus();
    EXPECT_TRUE(m.mnuViewStat->isChecked());
    EXPECT_TRUE(m.mnuViewSymb->isChecked());
    // The same view has an entry in the menu bar and one in the pop-up, and both ticks must agree.
    // The next line requires the tick to be set, as two cleared ones would agree as well.
    EXPECT_EQ(m.mnuViewIH->isChecked(), m.pkViewIH->isChecked());
    EXPECT_TRUE(m.mnuViewIH->isChecked());
}

TEST_F(MenusTest, LanguageIndicatorsFollowASwitchInTheOptions)
{
    frmZorv& w = load();
    const QString germanPosition = w.statBar()->panelText("pos");
    EXPECT_EQ(w.statBar()->panelText("ins"), "EINFG");
    // Set directly, without pkSP_Click, so the relabelling alone has to move the ticks and the
    // status bar texts to English.
    ComBas::langOffset = 3000; // what the options dialog does, then it relabels
    w.taskCom(frmZorv::taskRelabel);
    const MainMenus& m = w.menus();
    EXPECT_TRUE(m.toolButton(MainMenus::EnglishButton)->isChecked());
    EXPECT_FALSE(m.toolButton(MainMenus::GermanButton)->isChecked());
    EXPECT_TRUE(m.pkSP[2]->isChecked());
    EXPECT_FALSE(m.pkSP[1]->isChecked());
    EXPECT_NE(w.statBar()->panelText("pos"), germanPosition);
    EXPECT_EQ(w.statBar()->panelText("ins"), "INS");
}

} // namespace

// The function menus offer no name that this version answers as a function that does not
// exist: such entries are left out, also for the keyboard, as in the manual.
TEST_F(MenusTest, FunctionMenusOfferOnlyFunctionsThatExist)
{
    frmZorv& w = load();
    const QStringList absent = {"rank", "normalize", "setStyleOrder", "setText", "transp"};
    const auto nameOf = [](const QAction* item) {
        // The data of an entry holds the syntax of its function, and the name is what stands
        // before the "(". Without a parenthesis indexOf gives -1, and left(-1) returns the whole
        // text.
        const QString syntax = item->data().toString();
        return syntax.left(syntax.indexOf(u'(')).trimmed();
    };
    for (int language : {1, 2}) {
        w.pkSP_Click(language);
        for (FunctionMenu* f : {&w.menus().pkFunc, &w.menus().mnuFunc})
            for (QMenu* submenu : f->submenus) {
                // The list of submenus may hold null gaps.
                if (!submenu) continue;
                for (const QAction* item : submenu->actions()) {
                    if (item->isVisible() && !item->isSeparator()) {
                        EXPECT_FALSE(absent.contains(nameOf(item), Qt::CaseInsensitive))
                            << item->text().toStdString();
                    }
                }
            }
    }

    // The matrix submenu that holds "rank": walked with the keyboard, it never stops on a
    // left-out entry, and Return inserts the entry it stops on.
    w.pkSP_Click(1);
    QMenu* holder = nullptr;
    // A left-out entry is only hidden and remains among the actions of its submenu, which is how
    // the right submenu can be found by it.
    for (QMenu* submenu : w.menus().mnuFunc.submenus)
        for (const QAction* item : submenu ? submenu->actions() : QList<QAction*>{})
            if (nameOf(item).compare(u"rank", Qt::CaseInsensitive) == 0) holder = submenu;
    ASSERT_NE(holder, nullptr);
    w.txtF()->setPlainText(QString());
    // popup() returns at once, unlike exec(), so the test can go on and send keys to the open
    // menu.
    holder->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(holder));
    QSet<const QAction*> visited;
    // One press more than there are actions, so the selection passes the end of the menu and wraps
    // round even if no entry were skipped.
    for (int k = 0; k < holder->actions().size() + 1; ++k) {
        QTest::keyClick(holder, Qt::Key_Down);
        const QAction* active = holder->activeAction();
        ASSERT_NE(active, nullptr);
        EXPECT_TRUE(active->isVisible());
        EXPECT_FALSE(absent.contains(nameOf(active), Qt::CaseInsensitive));
        visited.insert(active);
    }
    // Proves that the selection moved and did not rest on one permitted entry.
    EXPECT_GT(visited.size(), 1);
    // Worked out before Return, because the menu closes then and its active entry may be gone.
    const QString inserted = functionTemplate(holder->activeAction()->data().toString());
    QTest::keyClick(holder, Qt::Key_Return);
    EXPECT_EQ(w.txtF()->toPlainText(), inserted);
}

// A name the function menus list but this version does not compute is answered as such, with
// any number of arguments.
TEST_F(MenusTest, AMenuNameThisVersionDoesNotComputeSaysSo)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    for (const QString& call : {u"RGBA(1;0)"_qs, u"RGBA(1;0;0;0.5)"_qs, u"COL2RGB(3)"_qs}) {
        // Cleared for each call, so that exactly one question must come from this evaluation.
        questions.clear();
        w.txtF()->setPlainText(QString());
        QTest::keyClicks(QApplication::focusWidget(), call);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(questions.size(), 1u) << call.toStdString();
        const QString name = call.left(call.indexOf(u'('));
        // Both the expected message and the one shown go through rtfToPlain, so only the words are
        // compared and not their formatting.
        const QString expected = ComBas::rtfToPlain(ComBas::resText(3640, QStringList{name}));
        EXPECT_TRUE(ComBas::rtfToPlain(questions[0].text).contains(expected.trimmed()))
            << questions[0].text.toStdString();
    }
}

// Large pictures keep every button of the toolbar, the language flags and help included, out of
// the overflow arrow in the window's default width.
TEST_F(MenusTest, EveryToolbarButtonShowsInTheDefaultWindowWithLargeIcons)
{
    ComBas::writeSetting(40, QStringLiteral("1"));
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    // The entry toggles the toolbar, so it is triggered only when the toolbar is hidden; otherwise
    // it would hide it.
    if (!w.menus().pkViewSymb->isChecked())
        w.menus().mnuViewSymb->trigger();
    ASSERT_TRUE(w.tlbM()->isVisible());
    ASSERT_EQ(w.tlbM()->iconSize(), QSize(24, 24));
    // Lets the pending layout events run, so that the button positions read below are final.
    QApplication::processEvents();
    // rect() is in the toolbar's own coordinates, and so is the geometry() of its child buttons,
    // so the two can be compared directly.
    const QRect bar = w.tlbM()->rect();
    for (int number : w.menus().toolButtonNumbers()) {
        QWidget* button = w.tlbM()->widgetForAction(w.menus().toolButton(number));
        ASSERT_NE(button, nullptr) << number;
        EXPECT_TRUE(button->isVisible()) << number;
        EXPECT_TRUE(bar.contains(button->geometry())) << number;
    }
    // Qt gives its overflow arrow this object name. The arrow may exist as long as it is not
    // visible.
    const auto* overflow = w.tlbM()->findChild<QToolButton*>("qt_toolbar_ext_button");
    EXPECT_TRUE(!overflow || !overflow->isVisible());
}
