#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's menu bar, its pop-up menu mnuPop and its toolbar tlbM, as far as the frame of
// the main window uses them: File, Edit, View, Window and Help, the commands pop-up with the view
// switches, the language items and the edit items, and the toolbar buttons by number. The items
// are plain actions; the main window connects them to its handlers.
class MainMenus {
public:
    // Toolbar buttons, numbered as their tooltip texts (1400 + number).
    enum ToolButton {
        ClearButton = 18,
        CutButton = 19,
        CopyButton = 20,
        PasteButton = 21,
        KeypadButton = 29,
        SettingsButton = 30,
        GermanButton = 32,
        EnglishButton = 33,
        InfoButton = 35,
    };
    // Items of the Help menu by index.
    enum HelpItem { HelpManual = 0, HelpUpdate = 2, HelpFeedback = 10, HelpInfo = 12 };
    // Items of the keypad-group submenus: 1 heading, 2 separator, 3 to 10 the groups, 20 separator,
    // 21 edit constants; only 3 to 10 show in the View menus.
    static constexpr int firstGroup = 3;
    static constexpr int lastGroup = 10;

    MainMenus(QMainWindow* form, QToolBar* toolbar);

    // Creates the menus at the first call, then captions every menu, item and toolbar tooltip in
    // the current language; File and Edit show exactly while pkViewMenu is ticked.
    void build();

    QAction* toolButton(int number) const;
    QList<int> toolButtonNumbers() const;

    // Menu bar
    QMenu* mnuFile = nullptr; // mnuMain(0)
    QMenu* mnuEdit = nullptr; // mnuMain(1)
    QMenu* mnuView = nullptr;
    QMenu* mnuViewIAView = nullptr;
    QMenu* mnuWind = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuFileSettings = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuEditCut = nullptr;
    QAction* mnuEditCopy = nullptr;
    QAction* mnuEditPaste = nullptr;
    QAction* mnuEditSelectAll = nullptr;
    QAction *mnuViewMenu = nullptr, *mnuViewIA = nullptr, *mnuViewIH = nullptr,
            *mnuViewIF = nullptr, *mnuViewStat = nullptr, *mnuViewSymb = nullptr,
            *mnuViewLineNo = nullptr, *mnuViewAD = nullptr, *mnuOnTop = nullptr;
    std::map<int, QAction*> mnuVIAV;
    QList<QAction*> mnuWindI; // 0 to 4 built here, the list of diagram windows from 5 on
    std::map<int, QAction*> mnuHelpI;

    // Pop-up menu
    QMenu* mnuPop = nullptr;
    QMenu* pkView = nullptr;
    QMenu* pkViewIAView = nullptr;
    QMenu* pkSprache = nullptr;
    QMenu* pkContent = nullptr;
    QAction *pkViewMenu = nullptr, *pkViewIA = nullptr, *pkViewIH = nullptr, *pkViewIF = nullptr,
            *pkViewStat = nullptr, *pkViewSymb = nullptr, *pkViewAD = nullptr, *pkOnTop = nullptr;
    std::map<int, QAction*> pkVIAV;
    QAction* pkSP[3] = {}; // 1 German, 2 English
    QAction *pkCut = nullptr, *pkCopy = nullptr, *pkPaste = nullptr, *pkClear = nullptr,
            *pkConstEdit = nullptr, *pkEinst = nullptr;

private:
    void create();
    void caption();
    void createGroupItems(QMenu* menu, std::map<int, QAction*>& items);

    QMainWindow* form_;
    QToolBar* toolbar_;
    std::map<int, QAction*> buttons_;
    QStringList shortcutKeys_;
};

// Connects an item's click to handler so that the handler finds the tick as it was before the
// click: the view handlers invert the ticks themselves.
void onClick(QAction* action, QObject* context, std::function<void()> handler);
