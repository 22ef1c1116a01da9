/*
 * Creates the menu bar, the pop-up menu and the toolbar of the main window and gives them their
 * texts. build() creates the actions once and then runs caption(), which can be repeated to
 * caption the same actions anew. The pop-up items are captioned first, the bar menus copy several
 * of those texts, and the finished captions then serve as keys for the shared shortcut and picture
 * tables. The keys entered are remembered so that they can be taken out again before the next
 * captioning and on destruction.
 */
#include "menus/mainmenus.h"

#include "menus/menutext.h"
#include "services/texts.h"
#include "services/ui/odmenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Text numbers of the captions.
constexpr int kFile = 1060, kEdit = 1110, kView = 1188, kFunctions = 1208, kConstants = 1206,
              kWindow = 1150, kHelp = 1180;
constexpr int kKeypad = 1189, kStatusBar = 1190, kToolbar = 1191, kHelpBar = 1194,
              kFormulaDisplay = 1195, kLineNumbers = 1196, kOnTop = 1381, kAdvert = 1040;
constexpr int kFirstGroupText = 1200, kEditConstants = 1915;
constexpr int kNewDiagram = 2616, kCloseDiagrams = 1155;
constexpr int kPasteFunction = 1910, kPasteOperator = 1911, kPasteConstant = 1912, kMore = 1913;
constexpr int kCut = 1419, kCopy = 1420, kPaste = 1421, kUndo = 1935;
constexpr int kContent = 1920, kOpen = 1922, kSave = 1921, kPrint = 1340, kClear = 1924;
constexpr int kSettings = 1930, kLanguage = 1341, kGerman = 1342, kEnglish = 1343;
constexpr int kUpdate = 1187, kCompany = 1940, kDonate = 1192, kBrand = 1941, kFeedback = 1942,
              kBugReport = 1943, kFaq = 1193, kManual = 1435;
constexpr int kFirstGroupCaption = 2160;
constexpr int kCtrl = 1031, kShift = 1030;
// Tooltip texts are numbered 1400 plus the button number, so button 12 takes text 1412; buttons
// numbered above 55 get an empty tooltip.
constexpr int kFirstTooltip = 1400, kLastTooltip = 55;

// Function slots of pkFuncs/mnuFuncs in menu order: a separator (0) or the build-order index of
// the submenu + 1.
constexpr int kFunctionSlots[] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12,
                                  0, 13, 14, 0, 15, 16, 17, 0, 18};

// Only makes the action checkable; the caption stays empty until captionItems() sets it.
QAction* switchItem(QMenu* menu)
{
    QAction* action = menu->addAction(QString());
    action->setCheckable(true);
    return action;
}

QString groupMenuCaption()
{
    return ComBas::resText(kKeypad) + QStringLiteral(" - ") + ComBas::resText(kView);
}

// The caller supplies the plus sign: ctrl("+Z") is the text for the key name followed directly by
// "+Z".
QString ctrl(const char* keys)
{
    return ComBas::resText(kCtrl) + QLatin1String(keys);
}

void createFunctionMenu(FunctionMenu& f, QMenu* menu)
{
    f.menu = menu;
    // Slot values are one higher than the submenu index because 0 is taken by the separator: slot
    // 4 creates submenus[3], and the last slot, 18, creates submenus[17]. The index therefore
    // follows the build order that InsertMenuBuilder uses, whatever separators stand between.
    for (int slot : kFunctionSlots) {
        if (slot == 0)
            menu->addSeparator();
        else
            f.submenus[std::size_t(slot - 1)] = menu->addMenu(QString());
    }
}

// A group caption "-" shows a separator line in place of the submenu.
void setGroupCaption(ConstantMenu& c, int i, const QString& caption)
{
    // Exactly one of submenu and line is visible afterwards, so a group can change between the two
    // with each captioning.
    const bool line = caption.trimmed() == u"-";
    c.groups[std::size_t(i)]->setTitle(caption);
    c.groups[std::size_t(i)]->menuAction()->setVisible(!line);
    c.groupLines[std::size_t(i)]->setVisible(line);
}

void createConstantMenu(ConstantMenu& c, QMenu* menu)
{
    c.menu = menu;
    // Each group gets both a separator and a submenu at its place, as setGroupCaption() only
    // switches their visibility and never inserts anything later.
    for (int i = 0; i < ConstantMenu::groupCount; ++i) {
        c.groupLines[std::size_t(i)] = menu->addSeparator();
        c.groups[std::size_t(i)] = menu->addMenu(QString());
    }
    // The captions of the layout, which German texts leave in place.
    setGroupCaption(c, 10, QStringLiteral("-"));
    // This title lasts as long as the text table has only a blank caption for group 11, since
    // caption() skips blank ones. It also serves as the key of the F9 shortcut.
    setGroupCaption(c, 11, QStringLiteral("Farben"));
    menu->addSeparator();
    c.more = menu->addAction(QString());
}

} // namespace

// Connects a click so that the handler alone decides about the check mark. The connection ends
// when context is destroyed, so a handler may use members of context.
void onClick(QAction* action, QObject* context, std::function<void()> handler)
{
    QObject::connect(action, &QAction::triggered, context, [action, handler](bool checked) {
        // Qt has already flipped a checkable action when triggered arrives. Putting the old state
        // back lets the handler see the state before the click and set the new one itself.
        // setChecked() does not emit triggered, so this cannot call the handler again.
        if (action->isCheckable())
            action->setChecked(!checked);
        handler();
    });
}

// Puts "&" before the first letter that no earlier title has claimed and adds that letter to used.
// Starting with an empty used, "File" becomes "&File"; "Functions" then finds f taken and becomes
// "F&unctions". A title without a free letter comes back unchanged.
QString withMnemonic(const QString& title, QString& used)
{
    for (qsizetype i = 0; i < title.size(); ++i) {
        // Folded, so that "F" and "f" count as the same key.
        const QChar c = title[i].toCaseFolded();
        if (title[i].isLetter() && !used.contains(c)) {
            used += c;
            return title.left(i) + u'&' + title.mid(i);
        }
    }
    return title;
}

QString MainMenus::pictureKey(int button)
{
    switch (button) {
    case OpenButton: return QStringLiteral("open");
    case SaveButton: return QStringLiteral("save");
    case PrintButton: return QStringLiteral("print");
    case ClearButton: return QStringLiteral("clear");
    case CutButton: return QStringLiteral("cut");
    case CopyButton: return QStringLiteral("copy");
    case PasteButton: return QStringLiteral("paste");
    case UndoButton: return QStringLiteral("undo");
    case RedoButton: return QStringLiteral("redo");
    case EvalButton: return QStringLiteral("eval");
    case KeypadButton: return QStringLiteral("keyb");
    case SettingsButton: return QStringLiteral("opt");
    case GermanButton: return QStringLiteral("DE");
    case EnglishButton: return QStringLiteral("EN");
    case HelpButton: return QStringLiteral("help");
    // A number without a picture gives a null string.
    default: return {};
    }
}

MainMenus::MainMenus(QMainWindow* form, QToolBar* toolbar) : form_(form), toolbar_(toolbar) {}

MainMenus::~MainMenus()
{
    // The shortcut and picture tables lie outside this object, so its entries would otherwise stay
    // behind when it goes.
    forgetTableEntries();
}

void MainMenus::forgetTableEntries()
{
    // Only keys that this object entered itself are removed; entries made elsewhere in the same
    // tables remain.
    for (const QString& key : std::as_const(shortcutKeys_))
        modODMenus::odmShortcuts.remove(key);
    for (const QString& key : std::as_const(pictureKeys_))
        modODMenus::odmPictures.remove(key);
    shortcutKeys_.clear();
    pictureKeys_.clear();
}

void MainMenus::build()
{
    // mnuView stands for the whole set of menus: while it is null, create() has not run. Calling
    // create() twice would add every menu and button a second time, and caption() without it would
    // follow null pointers.
    if (!mnuView)
        create();
    caption();
}

QAction* MainMenus::toolButton(int number) const
{
    const auto it = buttons_.find(number);
    return it != buttons_.end() ? it->second : nullptr;
}

QList<int> MainMenus::toolButtonNumbers() const
{
    QList<int> numbers;
    for (const auto& [number, action] : buttons_)
        numbers.append(number);
    return numbers;
}

void MainMenus::createGroupItems(QMenu* menu, std::map<int, QAction*>& items)
{
    // These indexes are the fixed keys of the map. Each group number from firstGroup to lastGroup
    // must be among them, because captionItems() looks up every one and sets its text. Index 1 is
    // a disabled heading, 2 and 20 are separators, and whatever lies outside the group range
    // starts hidden.
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21}) {
        QAction* item = menu->addAction(QString());
        item->setSeparator(index == 2 || index == 20);
        item->setCheckable(index >= firstGroup && index <= lastGroup);
        item->setVisible(index >= firstGroup && index <= lastGroup);
        item->setEnabled(index != 1);
        items[index] = item;
    }
}

// Creates everything without texts, in the order in which it appears on screen, since each call
// appends at the end. Moving a line here moves the entry in its menu.
void MainMenus::create()
{
    QMenuBar* bar = form_->menuBar();
    mnuMain[0] = bar->addMenu(QString());
    mnuMain[1] = bar->addMenu(QString());

    mnuView = bar->addMenu(QString());
    mnuViewMenu = switchItem(mnuView);
    mnuViewMenu->setVisible(false);
    mnuViewIA = switchItem(mnuView);
    mnuViewIH = switchItem(mnuView);
    mnuViewIF = switchItem(mnuView);
    mnuViewStat = switchItem(mnuView);
    mnuViewSymb = switchItem(mnuView);
    mnuViewLineNo = switchItem(mnuView);
    mnuViewAD = switchItem(mnuView);
    mnuView->addSeparator();
    mnuOnTop = switchItem(mnuView);
    mnuViewIAView = mnuView->addMenu(QString());
    createGroupItems(mnuViewIAView, mnuVIAV);

    createFunctionMenu(mnuFunc, bar->addMenu(QString()));
    createConstantMenu(mnuConst, bar->addMenu(QString()));
    mnuWind = bar->addMenu(QString());
    mnuHelp = bar->addMenu(QString());

    // The form is the parent and deletes the pop-up along with itself.
    mnuPop = new QMenu(form_);
    createFunctionMenu(pkFunc, mnuPop->addMenu(QString()));
    pkOP = mnuPop->addMenu(QString());
    createConstantMenu(pkConst, mnuPop->addMenu(QString()));
    pkConstEdit = mnuPop->addAction(QString());
    mnuPop->addSeparator();
    pkCut = mnuPop->addAction(QString());
    pkCopy = mnuPop->addAction(QString());
    pkPaste = mnuPop->addAction(QString());
    mnuPop->addSeparator();
    pkUndo = mnuPop->addAction(QString());
    // Hidden and disabled at first, yet its caption is still needed: fillMenuArrays() copies it
    // into entry 0 of the edit menu.
    pkUndo->setVisible(false);
    pkUndo->setEnabled(false);
    pkCont = mnuPop->addMenu(QString());
    pkContOpen = pkCont->addAction(QString());
    pkContSave = pkCont->addAction(QString());
    pkPrint = pkCont->addAction(QString());
    pkContClear = pkCont->addAction(QString());
    pkView = mnuPop->addMenu(QString());
    pkViewMenu = switchItem(pkView);
    // The entry is not shown, but its check mark still counts: caption() reads it to decide
    // whether the first two bar menus are visible.
    pkViewMenu->setVisible(false);
    pkViewIA = switchItem(pkView);
    pkViewIH = switchItem(pkView);
    pkViewIF = switchItem(pkView);
    pkViewStat = switchItem(pkView);
    pkViewSymb = switchItem(pkView);
    pkViewAD = switchItem(pkView);
    pkView->addSeparator();
    pkOnTop = switchItem(pkView);
    pkViewIAView = pkView->addMenu(QString());
    createGroupItems(pkViewIAView, pkVIAV);
    pkEinst = mnuPop->addAction(QString());
    pkSprache = mnuPop->addMenu(QString());
    // The index starts at 1, which captionItems() follows.
    pkSP[1] = switchItem(pkSprache);
    pkSP[2] = switchItem(pkSprache);
    mnuPop->addSeparator();
    pkUpDate = mnuPop->addAction(QString());
    pkHVB = mnuPop->addAction(QString());
    pkDonate = mnuPop->addAction(QString());
    pklx = mnuPop->addAction(QString());
    pkFB = mnuPop->addAction(QString());
    pkBuk = mnuPop->addAction(QString());
    mnuPop->addSeparator();
    pkFAQ = mnuPop->addAction(QString());
    pkHelp = mnuPop->addAction(QString());

    // Buttons without picture or command (1, 4, 9) are left out.
    const int order[] = {OpenButton,  SaveButton,     PrintButton,  0,          ClearButton,
                         CutButton,   CopyButton,     PasteButton,  0,          UndoButton,
                         RedoButton,  0,              EvalButton,   KeypadButton, SettingsButton,
                         0,           GermanButton,   EnglishButton, 0,         HelpButton};
    for (int number : order) {
        // 0 is not a button number here but marks a separator, so it gets no entry in buttons_.
        if (number == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* button = toolbar_->addAction(QString());
        button->setObjectName(QStringLiteral("tlbM%1").arg(number));
        // The keypad and the two language buttons show a state; the rest are plain push buttons.
        button->setCheckable(number == KeypadButton || number == GermanButton ||
                             number == EnglishButton);
        buttons_[number] = button;
    }
    modODMenus::odmAttach(form_, true);
}

// Sets all texts and may run as often as needed after create(). The order matters: captionItems()
// comes before fillMenuArrays(), which reads the pop-up captions, and both come before
// enterShortcutsAndPictures(), which uses the captions as keys.
void MainMenus::caption()
{
    using ComBas::resText;
    // Has to come first, while the remembered keys still match the table; after a change of texts
    // the old captions would remain there as dead entries.
    forgetTableEntries();

    const bool menusShown = pkViewMenu->isChecked();
    mnuMain[0]->menuAction()->setVisible(menusShown);
    mnuMain[1]->menuAction()->setVisible(menusShown);

    for (const auto& [number, button] : buttons_) {
        const QString tip = number <= kLastTooltip ? resText(kFirstTooltip + number).trimmed()
                                                   : QString();
        button->setToolTip(tip);
        button->setText(tip);
    }
    captionItems();
    // A blank group text keeps the caption the group has.
    for (int i = 0; i < ConstantMenu::groupCount; ++i) {
        const QString t = resText(kFirstGroupCaption + i);
        // A "-" is not blank: it gets through and turns the group into a line.
        if (!t.trimmed().isEmpty())
            for (ConstantMenu* c : {&pkConst, &mnuConst})
                setGroupCaption(*c, i, t);
    }
    // Menu titles with keyboard mnemonics, unique over the bar.
    QString used;
    // The order decides who gets a letter first: a title further down must take what the earlier
    // ones left.
    const std::pair<QMenu*, int> titles[] = {
        {mnuMain[0], kFile},      {mnuMain[1], kEdit},     {mnuView, kView},
        {mnuFunc.menu, kFunctions}, {mnuConst.menu, kConstants}, {mnuWind, kWindow},
        {mnuHelp, kHelp}};
    for (const auto& [menu, text] : titles)
        menu->setTitle(withMnemonic(resText(text), used));
    fillMenuArrays();
    enterShortcutsAndPictures();
    modODMenus::odmMenuBarOwnerDraw(form_);
    built_ = true;
}

void MainMenus::captionItems()
{
    using ComBas::resText;
    pkFunc.menu->setTitle(resText(kPasteFunction));
    pkOP->setTitle(resText(kPasteOperator));
    pkConst.menu->setTitle(resText(kPasteConstant));
    pkConst.more->setText(resText(kMore));
    mnuConst.more->setText(resText(kMore));
    pkConstEdit->setText(resText(kEditConstants));
    pkCut->setText(resText(kCut));
    pkCopy->setText(resText(kCopy));
    pkPaste->setText(resText(kPaste));
    pkUndo->setText(resText(kUndo));
    pkCont->setTitle(resText(kContent));
    pkContOpen->setText(resText(kOpen));
    pkContSave->setText(resText(kSave));
    pkPrint->setText(resText(kPrint));
    pkContClear->setText(resText(kClear));
    pkEinst->setText(resText(kSettings));
    pkSprache->setTitle(resText(kLanguage));
    pkSP[1]->setText(resText(kGerman));
    pkSP[2]->setText(resText(kEnglish));
    pkUpDate->setText(resText(kUpdate));
    pkHVB->setText(resText(kCompany));
    pkDonate->setText(resText(kDonate));
    pklx->setText(resText(kBrand));
    pkFB->setText(resText(kFeedback));
    pkBuk->setText(resText(kBugReport));
    pkFAQ->setText(resText(kFaq));
    pkHelp->setText(resText(kManual));

    pkView->setTitle(resText(kView));
    // Each pair is the same switch in the menu bar and the pop-up and gets one common text. The
    // captions array below runs parallel to it, so a new pair needs its number at the same index.
    const std::pair<QAction*, QAction*> twins[] = {
        {mnuViewIA, pkViewIA},     {mnuViewIH, pkViewIH},     {mnuViewIF, pkViewIF},
        {mnuViewStat, pkViewStat}, {mnuViewSymb, pkViewSymb}, {mnuViewAD, pkViewAD},
        {mnuOnTop, pkOnTop}};
    const int captions[] = {kKeypad, kHelpBar, kFormulaDisplay, kStatusBar, kToolbar, 0, kOnTop};
    for (std::size_t i = 0; i < std::size(twins); ++i) {
        // The 0 stands for the sixth pair, whose text is not used as it is: it is put through
        // properCase() and loses its colons and outer blanks.
        const QString text = captions[i] ? resText(captions[i])
                                         : properCase(resText(kAdvert)).remove(u':').trimmed();
        twins[i].first->setText(text);
        twins[i].second->setText(text);
    }
    // Captioned apart from the pairs, as the pop-up has no counterpart.
    mnuViewLineNo->setText(resText(kLineNumbers));
    mnuViewIAView->setTitle(groupMenuCaption());
    pkViewIAView->setTitle(groupMenuCaption());
    for (auto* items : {&mnuVIAV, &pkVIAV}) {
        (*items)[1]->setText(resText(kView));
        // The first group takes text 1200, the next 1201 and so on, whatever number firstGroup
        // has.
        for (int g = firstGroup; g <= lastGroup; ++g)
            (*items)[g]->setText(resText(kFirstGroupText + g - firstGroup));
        (*items)[21]->setText(resText(kEditConstants));
    }
}

// Fills the file, edit, window and help menus of the bar. The row numbers are lasting indexes, not
// a running count: the file menu goes from 7 to 9, and enterShortcutsAndPictures() reaches rows by
// these numbers, so renumbering one means changing it there too. Captions shared with the pop-up
// are read from its items, which must have their texts by now.
void MainMenus::fillMenuArrays()
{
    using ComBas::resText;
    const QString separator = QStringLiteral("-");
    const auto fill = [](QMenu* menu, QList<QAction*>& items,
                         std::initializer_list<std::pair<int, QString>> rows) {
        // Rows are made uncheckable, so onClick() leaves their state alone and simply runs the
        // handler.
        for (const auto& [index, caption] : rows)
            modODMenus::setMenuArrayItem(menu, items, index, caption, 0)->setCheckable(false);
    };
    fill(mnuMain[0], mnuFileI,
         {{2, resText(1418)},
          {3, resText(1402)},
          {4, resText(1403)},
          {5, resText(1408)},
          {6, separator},
          {7, pkEinst->text()},
          {9, separator},
          {10, pkUpDate->text()},
          {11, separator},
          {12, resText(1066)}});
    fill(mnuMain[1], mnuEditI,
         {{0, pkUndo->text()},
          {1, resText(1936)},
          {2, separator},
          {3, pkCut->text()},
          {4, pkCopy->text()},
          {5, pkPaste->text()},
          {6, resText(1173)},
          {7, resText(1174)},
          {8, separator},
          {9, resText(1382)},
          {10, separator},
          {11, resText(1170)},
          {12, resText(1171)},
          {13, resText(1172)}});
    fill(mnuWind, mnuWindI,
         {{0, resText(kNewDiagram)},
          {1, resText(kCloseDiagrams)},
          {2, separator},
          {3, resText(kKeypad)},
          {4, separator}});
    fill(mnuHelp, mnuHelpI,
         {{2, pkHelp->text()},
          {3, resText(1197)},
          {4, pkFAQ->text()},
          {5, separator},
          {6, pkUpDate->text()},
          {7, pkHVB->text()},
          {8, pkDonate->text()},
          {9, pklx->text()},
          {10, pkFB->text()},
          {11, pkBuk->text()},
          {12, separator},
          {13, resText(1198)},
          {14, resText(1186)}});
}

// Enters pictures and key texts under the caption of an entry, not under the action. One entry
// therefore serves all items with the same text, such as the keypad switch in the bar and in the
// pop-up, and the captions must be final before this runs.
void MainMenus::enterShortcutsAndPictures()
{
    using ComBas::resText;
    // A picture is entered as a pair of consecutive numbers: 130 gives 130 and 131. The key is
    // remembered only if add() accepted it, so that forgetTableEntries() does not remove an entry
    // that came from elsewhere.
    const auto picture = [this](const QString& key, int id) {
        if (modODMenus::odmPictures.add(key, {id, id + 1}))
            pictureKeys_.append(key);
    };
    const auto shortcut = [this](const QString& key, const QString& keys) {
        if (modODMenus::odmShortcuts.add(key, keys))
            shortcutKeys_.append(key);
    };
    // The rows read from the arrays rely on the indexes that fillMenuArrays() assigns. The last
    // three use text numbers directly and cover captions that differ from those of the file menu.
    const std::pair<QString, int> pictures[] = {
        {mnuFileI[2]->text(), 181}, {mnuFileI[3]->text(), 130}, {mnuFileI[4]->text(), 132},
        {pkHelp->text(), 166},      {pkCopy->text(), 144},      {pkCut->text(), 142},
        {pkPaste->text(), 146},     {pkEinst->text(), 172},     {mnuFileI[5]->text(), 136},
        {mnuEditI[0]->text(), 150}, {mnuEditI[1]->text(), 152}, {resText(1924), 181},
        {resText(1921), 132},       {resText(1340), 136}};
    for (const auto& [key, id] : pictures)
        picture(key, id);
    // Some keys stand under several captions, since the same command can have different texts in
    // different menus: Ctrl+S is entered for file row 4 and for text 1921, the save entry of the
    // pop-up. The title of constant group 11 is read here too, so the group captions must already
    // be set.
    const std::pair<QString, QString> shortcuts[] = {
        {mnuEditI[0]->text(), ctrl("+Z")},
        {mnuEditI[1]->text(), ctrl("+Y")},
        {mnuEditI[11]->text(), ctrl("+F")},
        {mnuEditI[12]->text(), QStringLiteral("F3")},
        {mnuEditI[13]->text(), ctrl("+H")},
        {mnuEditI[3]->text(), ctrl("+X")},
        {mnuEditI[9]->text(), ctrl("+Enter")},
        {mnuEditI[4]->text(), ctrl("+C")},
        {mnuEditI[5]->text(), ctrl("+V")},
        {mnuEditI[6]->text(), ctrl("+A")},
        {mnuEditI[7]->text(), resText(kCtrl) + u'+' + resText(kShift) + u"+A"_qs},
        {mnuFileI[2]->text(), ctrl("+N")},
        {mnuFileI[3]->text(), ctrl("+O")},
        {mnuFileI[4]->text(), ctrl("+S")},
        {mnuFileI[5]->text(), ctrl("+P")},
        {mnuConst.more->text(), QStringLiteral("F8")},
        {pkConstEdit->text(), QStringLiteral("F8")},
        {mnuHelpI[2]->text(), QStringLiteral("F1")},
        {mnuConst.groups[11]->title(), QStringLiteral("F9")},
        {resText(1085), ctrl("+Z")},
        {resText(1086), ctrl("+Y")},
        {resText(1924), ctrl("+N")},
        {resText(1921), ctrl("+S")},
        {resText(1340), ctrl("+P")},
        {resText(1310), QStringLiteral("Alt+F4")},
        {mnuFileI[12]->text(), QStringLiteral("Alt+F4")}, // "Exit" in English
        {resText(1082), ctrl("+1")},
        {resText(1053), QStringLiteral("+")},
        {resText(1054), QStringLiteral("-")},
        {mnuViewIA->text(), QStringLiteral("F6")}};
    for (const auto& [key, keys] : shortcuts)
        shortcut(key, keys);
}
