#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// One insert menu of functions (pop-up pkFunc or menu bar mnuFunc): the 18 submenus in build
// order (the item arrays pkFun1 ... pkFun18), each with its entries from position 1 on; an
// entry's data is the syntax text a click inserts from.
struct FunctionMenu {
    static constexpr int count = 18;
    QMenu* menu = nullptr;
    std::array<QMenu*, count> submenus{};
    std::array<QList<QAction*>, count> items;
};

// One constants menu (pop-up pkConst or menu bar mnuConst): the groups pkC(0) to pkC(11), the
// item arrays of the nine filled groups in build order (pkCM ... pkCAL, the colours pkCol1)
// from position 1 on, and "More...". An entry's data is the text a click inserts.
struct ConstantMenu {
    static constexpr int groupCount = 12;
    static constexpr int filledCount = 9;
    // The group (index of pkC) of each item array.
    static constexpr std::array<int, filledCount> groupOf{0, 2, 3, 4, 5, 6, 8, 9, 11};
    QMenu* menu = nullptr;
    std::array<QMenu*, groupCount> groups{};
    std::array<QAction*, groupCount> groupLines{}; // shown in place of a group captioned "-"
    std::array<QList<QAction*>, filledCount> items;
    QAction* more = nullptr; // pkConstmore / mnuConstmore
};

// The main window's menu bar, its pop-up menu mnuPop and its toolbar tlbM. The items are plain
// actions addressed by the indexes of the menu tables; the main window connects them to its
// handlers and fills the insert menus.
class MainMenus {
public:
    // Toolbar buttons, numbered as their tooltip texts (1400 + number).
    enum ToolButton {
        OpenButton = 2,
        SaveButton = 3,
        PrintButton = 8,
        ClearButton = 18,
        CutButton = 19,
        CopyButton = 20,
        PasteButton = 21,
        UndoButton = 24,
        RedoButton = 25,
        EvalButton = 28,
        KeypadButton = 29,
        SettingsButton = 30,
        GermanButton = 32,
        EnglishButton = 33,
        HelpButton = 35,
    };
    // The picture key of a button ("open", "undo", "DE" ...), empty for none.
    static QString pictureKey(int button);
    // Items of the keypad-group submenus: 1 heading, 2 separator, 3 to 10 the groups, 20 separator,
    // 21 edit constants; only 3 to 10 show in the View menus.
    static constexpr int firstGroup = 3;
    static constexpr int lastGroup = 10;

    MainMenus(QMainWindow* form, QToolBar* toolbar);
    // Takes the table entries this window entered out again.
    ~MainMenus();
    MainMenus(const MainMenus&) = delete;
    MainMenus& operator=(const MainMenus&) = delete;

    // Creates the menus at the first call, then captions every menu, item and toolbar tooltip in
    // the current language and enters the shortcut texts and pictures of the owner-drawn menus;
    // File and Edit show exactly while pkViewMenu is ticked.
    void build();

    // True once the first build has created and captioned every item.
    bool built() const { return built_; }
    QAction* toolButton(int number) const;
    QList<int> toolButtonNumbers() const;

    // Menu bar
    QMenu* mnuMain[2] = {}; // File, Edit
    QList<QAction*> mnuFileI, mnuEditI, mnuHelpI;
    QMenu* mnuView = nullptr;
    QMenu* mnuViewIAView = nullptr;
    QAction *mnuViewMenu = nullptr, *mnuViewIA = nullptr, *mnuViewIH = nullptr,
            *mnuViewIF = nullptr, *mnuViewStat = nullptr, *mnuViewSymb = nullptr,
            *mnuViewLineNo = nullptr, *mnuViewAD = nullptr, *mnuOnTop = nullptr;
    std::map<int, QAction*> mnuVIAV;
    FunctionMenu mnuFunc;
    ConstantMenu mnuConst;
    QMenu* mnuWind = nullptr;
    QList<QAction*> mnuWindI; // 0 to 4 built here, the list of diagram windows from 5 on
    QMenu* mnuHelp = nullptr;

    // Pop-up menu
    QMenu* mnuPop = nullptr;
    FunctionMenu pkFunc;
    QMenu* pkOP = nullptr;
    std::map<int, QAction*> pkOPs; // by text id
    ConstantMenu pkConst;
    QMenu* pkCont = nullptr;
    QMenu* pkView = nullptr;
    QMenu* pkViewIAView = nullptr;
    QMenu* pkSprache = nullptr;
    QAction *pkViewMenu = nullptr, *pkViewIA = nullptr, *pkViewIH = nullptr, *pkViewIF = nullptr,
            *pkViewStat = nullptr, *pkViewSymb = nullptr, *pkViewAD = nullptr, *pkOnTop = nullptr;
    std::map<int, QAction*> pkVIAV;
    QAction* pkSP[3] = {}; // 1 German, 2 English
    QAction *pkConstEdit = nullptr, *pkCut = nullptr, *pkCopy = nullptr, *pkPaste = nullptr,
            *pkUndo = nullptr, *pkContOpen = nullptr, *pkContSave = nullptr, *pkPrint = nullptr,
            *pkContClear = nullptr, *pkEinst = nullptr, *pkUpDate = nullptr, *pkHVB = nullptr,
            *pkDonate = nullptr, *pklx = nullptr, *pkFB = nullptr, *pkBuk = nullptr,
            *pkFAQ = nullptr, *pkHelp = nullptr;

private:
    void forgetTableEntries();
    void create();
    void createInsertMenus();
    void caption();
    void captionItems();
    void fillMenuArrays();
    void enterShortcutsAndPictures();
    void createGroupItems(QMenu* menu, std::map<int, QAction*>& items);

    QMainWindow* form_;
    QToolBar* toolbar_;
    std::map<int, QAction*> buttons_;
    bool built_ = false;
    QStringList shortcutKeys_, pictureKeys_; // what the last build entered
};

// Connects an item's click to handler so that the handler finds the tick as it was before the
// click: the view handlers invert the ticks themselves.
void onClick(QAction* action, QObject* context, std::function<void()> handler);

// The title with a keyboard mnemonic on its first letter that no earlier title of used took
// (used grows by it); a title whose letters are all taken stays as it is.
QString withMnemonic(const QString& title, QString& used);
