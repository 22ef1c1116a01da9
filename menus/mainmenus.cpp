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
constexpr int kFile = 1060, kEdit = 1110, kView = 1188, kWindow = 1150, kHelp = 1180;
constexpr int kKeypad = 1189, kStatusBar = 1190, kToolbar = 1191, kHelpBar = 1194,
              kFormulaDisplay = 1195, kLineNumbers = 1196, kOnTop = 1381, kAdvert = 1040;
constexpr int kFirstGroupText = 1200, kEditConstants = 1915;
constexpr int kNewDiagram = 2616, kCloseDiagrams = 1155;
constexpr int kLanguage = 1341, kGerman = 1342, kEnglish = 1343;
constexpr int kCut = 1020, kCopy = 1021, kPaste = 1022, kSelectAll = 1173;
constexpr int kContent = 1920, kClear = 1924, kSettings = 1930, kExit = 1066;
constexpr int kManual = 1435, kUpdate = 1187, kFeedback = 1942, kInfo = 1186;
constexpr int kFirstTooltip = 1400;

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

} // namespace

void onClick(QAction* action, QObject* context, std::function<void()> handler)
{
    QObject::connect(action, &QAction::triggered, context, [action, handler](bool checked) {
        if (action->isCheckable())
            action->setChecked(!checked);
        handler();
    });
}

MainMenus::MainMenus(QMainWindow* form, QToolBar* toolbar) : form_(form), toolbar_(toolbar) {}

void MainMenus::build()
{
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
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21}) {
        QAction* item = menu->addAction(QString());
        item->setSeparator(index == 2 || index == 20);
        item->setCheckable(index >= firstGroup && index <= lastGroup);
        item->setVisible(index >= firstGroup && index <= lastGroup);
        item->setEnabled(index != 1);
        items[index] = item;
    }
}

void MainMenus::create()
{
    QMenuBar* bar = form_->menuBar();
    mnuFile = bar->addMenu(QString());
    mnuFileSettings = mnuFile->addAction(QString());
    mnuFile->addSeparator();
    mnuFileExit = mnuFile->addAction(QString());

    mnuEdit = bar->addMenu(QString());
    mnuEditCut = mnuEdit->addAction(QString());
    mnuEditCopy = mnuEdit->addAction(QString());
    mnuEditPaste = mnuEdit->addAction(QString());
    mnuEdit->addSeparator();
    mnuEditSelectAll = mnuEdit->addAction(QString());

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

    mnuWind = bar->addMenu(QString());
    mnuHelp = bar->addMenu(QString());
    for (int index :
         {int(HelpManual), 1, int(HelpUpdate), 9, int(HelpFeedback), 11, int(HelpInfo)}) {
        QAction* item = mnuHelp->addAction(QString());
        item->setSeparator(index == 1 || index == 9 || index == 11);
        mnuHelpI[index] = item;
    }

    mnuPop = new QMenu(form_);
    pkView = mnuPop->addMenu(QString());
    pkViewMenu = switchItem(pkView);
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
    pkSprache = mnuPop->addMenu(QString());
    pkSP[1] = switchItem(pkSprache);
    pkSP[2] = switchItem(pkSprache);
    mnuPop->addSeparator();
    pkCut = mnuPop->addAction(QString());
    pkCopy = mnuPop->addAction(QString());
    pkPaste = mnuPop->addAction(QString());
    mnuPop->addSeparator();
    pkContent = mnuPop->addMenu(QString());
    pkClear = pkContent->addAction(QString());
    pkConstEdit = mnuPop->addAction(QString());
    pkEinst = mnuPop->addAction(QString());

    const int order[] = {
        ClearButton,    0, CutButton,    CopyButton,    PasteButton, 0,         KeypadButton,
        SettingsButton, 0, GermanButton, EnglishButton, 0,           InfoButton};
    for (int number : order) {
        if (number == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* button = toolbar_->addAction(QString());
        button->setCheckable(number == KeypadButton || number == GermanButton ||
                             number == EnglishButton);
        buttons_[number] = button;
    }
    modODMenus::odmAttach(form_, true);
}

void MainMenus::caption()
{
    using ComBas::resText;
    for (const QString& key : std::as_const(shortcutKeys_))
        modODMenus::menuShortcuts.remove(key);
    shortcutKeys_.clear();
    const auto shortcut = [this](QAction* item, const QString& keys) {
        modODMenus::menuShortcuts.insert(item->text().trimmed(), keys);
        shortcutKeys_.append(item->text().trimmed());
    };

    mnuFile->setTitle(resText(kFile));
    mnuFileSettings->setText(resText(kSettings));
    mnuFileExit->setText(resText(kExit));
    mnuEdit->setTitle(resText(kEdit));
    mnuEditCut->setText(resText(kCut));
    mnuEditCopy->setText(resText(kCopy));
    mnuEditPaste->setText(resText(kPaste));
    mnuEditSelectAll->setText(resText(kSelectAll));

    mnuView->setTitle(resText(kView));
    pkView->setTitle(resText(kView));
    const std::pair<QAction*, QAction*> twins[] = {
        {mnuViewIA, pkViewIA},     {mnuViewIH, pkViewIH},     {mnuViewIF, pkViewIF},
        {mnuViewStat, pkViewStat}, {mnuViewSymb, pkViewSymb}, {mnuViewAD, pkViewAD},
        {mnuOnTop, pkOnTop}};
    const int captions[] = {kKeypad, kHelpBar, kFormulaDisplay, kStatusBar, kToolbar, 0, kOnTop};
    for (std::size_t i = 0; i < std::size(twins); ++i) {
        const QString text = captions[i] ? resText(captions[i])
                                         : properCase(resText(kAdvert)).remove(u':').trimmed();
        twins[i].first->setText(text);
        twins[i].second->setText(text);
    }
    mnuViewLineNo->setText(resText(kLineNumbers));
    shortcut(mnuViewIA, QStringLiteral("F6"));

    mnuViewIAView->setTitle(groupMenuCaption());
    pkViewIAView->setTitle(groupMenuCaption());
    for (auto* items : {&mnuVIAV, &pkVIAV}) {
        (*items)[1]->setText(resText(kView));
        for (int g = firstGroup; g <= lastGroup; ++g)
            (*items)[g]->setText(resText(kFirstGroupText + g - firstGroup));
        (*items)[21]->setText(resText(kEditConstants));
    }

    mnuWind->setTitle(resText(kWindow));
    const QString windowItems[] = {resText(kNewDiagram), resText(kCloseDiagrams),
                                   QStringLiteral("-"), resText(kKeypad), QStringLiteral("-")};
    for (int i = 0; i < 5; ++i)
        modODMenus::setMenuArrayItem(mnuWind, mnuWindI, i, windowItems[i], 0)->setCheckable(false);

    mnuHelp->setTitle(resText(kHelp));
    mnuHelpI[HelpManual]->setText(resText(kManual));
    mnuHelpI[HelpUpdate]->setText(resText(kUpdate));
    mnuHelpI[HelpFeedback]->setText(resText(kFeedback));
    mnuHelpI[HelpInfo]->setText(resText(kInfo));

    pkSprache->setTitle(resText(kLanguage));
    pkSP[1]->setText(resText(kGerman));
    pkSP[2]->setText(resText(kEnglish));
    pkCut->setText(resText(kCut));
    pkCopy->setText(resText(kCopy));
    pkPaste->setText(resText(kPaste));
    pkContent->setTitle(resText(kContent));
    pkClear->setText(resText(kClear));
    pkConstEdit->setText(resText(kEditConstants));
    pkEinst->setText(resText(kSettings));

    for (const auto& [number, button] : buttons_) {
        const QString tip = resText(kFirstTooltip + number).trimmed();
        button->setToolTip(tip);
        button->setText(tip);
    }

    const bool menusShown = pkViewMenu->isChecked();
    mnuFile->menuAction()->setVisible(menusShown);
    mnuEdit->menuAction()->setVisible(menusShown);
    modODMenus::odmMenuBarOwnerDraw(form_);
}
