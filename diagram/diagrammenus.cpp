// The menus of a diagram window: building them in the current language, and the File, View,
// Diagram, Curves and Help commands with the range, margin and text dialogs.
#include "diagram/frmdiag.h"

#include "diagram/diagramcanvas.h"
#include "diagram/diagrampreview.h"
#include "diagram/diagramsettings.h"

#include "services/texts.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/inputhistory.h"
#include "services/ui/msgdialog.h"
#include "services/ui/odmenus.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <initializer_list>
#include <utility>

namespace {

using Rows = std::initializer_list<std::pair<int, int>>; // item, text number (0: separator)

// Items and their texts in the order they are built.
constexpr int kSeparator = 0;
// The first number is the item's index in its list and what the click handler receives. Row {2,
// 1924} is built first, yet a click on it arrives in mnuFileI_Click() as 2.
const Rows kFileRows{{2, 1924}, {0, 1921}, {1, 1340}, {3, kSeparator}, {4, 1310}};
const Rows kViewRows{{5, 1100}, {0, 1099}, {4, kSeparator}, {6, kSeparator},
                     {1, 1098}, {2, 1101}, {3, 1102},       {7, 1191}};
const Rows kDiagRows{{0, 1082},  {1, 1053},  {2, 1054},  {3, kSeparator}, {4, 1085},
                     {5, 1086},  {6, kSeparator},        {7, 1083},       {8, 1084},
                     {9, kSeparator},        {11, 1079}, {10, 1080},      {12, kSeparator},
                     {13, 1144}, {14, 1145}, {15, 1146}, {16, 1091},      {17, 1092},
                     {18, kSeparator},       {19, 1087}};
// Just the fixed commands are listed here; the curve entries from item 21 on come from
// createMenus() and get their captions from the curves.
const Rows kPlotsRows{{2, 1090}, {3, 1089}, {0, 2614}, {1, kSeparator}};
const Rows kHelpRows{{0, 1435}};
constexpr std::array<int, 5> kBarTexts{1060, 1188, 1081, 1088, 1180};
constexpr int kRangeLabels = 2895, kMarginLabels = 2896;

// The menu is recognised by the address of its list, so the caller must pass the list inside m and
// not a copy.
bool isTickItem(const QList<QAction*>* items, const frmDiag::Menus& m, int index)
{
    if (items == &m.mnuViewI)
        return index != 4 && index != 6;
    if (items == &m.mnuDiagI)
        return index == 7 || index == 8 || index == 16 || index == 17;
    if (items == &m.mnuPlotsI)
        return index == 0;
    return false;
}

// Runs the handler with the index of the item clicked. A tick item is given back the tick it
// had: the handlers invert ticks themselves, as they do when called by index.
template <typename Handler>
void onItemClick(QMenu* menu, const QList<QAction*>& items, QObject* context, Handler handler)
{
    // The list is captured by reference because buildMenus() fills it after the connection is
    // made. It must therefore live as long as the connection, as the lists in menus_ do.
    QObject::connect(menu, &QMenu::triggered, context, [&items, handler](QAction* item) {
        const qsizetype index = items.indexOf(item);
        // Qt also emits triggered() on a parent menu for items of its submenus. A click in a
        // curve's submenu reaches the Curves menu this way, is not found in its list and ends
        // here.
        if (index < 0)
            return;
        // Qt has already switched the tick when the signal arrives. A tick that was on is now off;
        // it is turned on again, and the handler then switches it off itself.
        if (item->isCheckable())
            item->setChecked(!item->isChecked());
        handler(int(index));
    });
}

} // namespace

void frmDiag::createMenus()
{
    static constexpr std::array<const char*, 5> names{"mnuFile", "mnuView", "mnuDiag",
                                                      "mnuPlots", "mnuHelp"};
    for (std::size_t k = 0; k < menus_.mMain.size(); ++k) {
        menus_.mMain[k] = menuBar()->addMenu(QString());
        menus_.mMain[k]->setObjectName(QLatin1String(names[k]));
        // The ticks are refreshed each time before one of these menus opens.
        connect(menus_.mMain[k], &QMenu::aboutToShow, this, &frmDiag::mMain_Click);
    }
    // Item 0 of every menu exists from the start, and in the Curves menu the separator 20 and
    // the 21 curve entries, which stay hidden until a curve uses them.
    std::array<QList<QAction*>*, 5> arrays{&menus_.mnuFileI, &menus_.mnuViewI, &menus_.mnuDiagI,
                                           &menus_.mnuPlotsI, &menus_.mnuHelpI};
    for (std::size_t k = 0; k < arrays.size(); ++k)
        modODMenus::setMenuArrayItem(menus_.mMain[k], *arrays[k], 0, QString(), 0);
    QMenu* curves = menus_.mMain[3];
    modODMenus::setMenuArrayItem(curves, menus_.mnuPlotsI, 20, QStringLiteral("-"), 0);
    // The indices between the fixed commands and the separator at 20 may hold null, so code that
    // walks this list or takes an index from it has to test the item.
    menus_.mnuPlotsI.resize(21 + curveItemCount);
    for (int n = 1; n <= curveItemCount; ++n) {
        auto* sub = new QMenu(this);
        sub->setObjectName(QStringLiteral("mnuPlotsIU%1").arg(n));
        QList<QAction*>& items = menus_.mnuPlotsIU[std::size_t(n - 1)];
        // The number from 1 in item 0 lets plotMenuCommand() find the curve when it gets -1000.
        modODMenus::setMenuArrayItem(sub, items, 0, QString(), 0)->setData(n);
        menus_.plotMenus[std::size_t(n - 1)] = sub;
        curves->addAction(sub->menuAction());
        // Entry n sits at 20 + n, which is 21 + slot for a slot counted from 0: curve 1 is slot 0
        // and item 21.
        menus_.mnuPlotsI[20 + n] = sub->menuAction();
        sub->menuAction()->setVisible(false);
        // items refers to an element of menus_.mnuPlotsIU, so the capture stays valid after this
        // loop pass and sees the items that are added later.
        connect(sub, &QMenu::triggered, this, [this, &items](QAction* item) {
            const qsizetype index = items.indexOf(item);
            if (index < 0)
                return;
            // The tick goes back to its former state here too, since plotMenuCommand() inverts it
            // itself for items 0 and 1.
            if (item->isCheckable())
                item->setChecked(!item->isChecked());
            plotMenuCommand(int(index), items, -1000);
        });
    }
    onItemClick(menus_.mMain[0], menus_.mnuFileI, this, [this](int i) { mnuFileI_Click(i); });
    onItemClick(menus_.mMain[1], menus_.mnuViewI, this, [this](int i) { mnuViewI_Click(i); });
    onItemClick(menus_.mMain[2], menus_.mnuDiagI, this, [this](int i) { mnuDiagI_Click(i); });
    onItemClick(curves, menus_.mnuPlotsI, this, [this](int i) { mnuPlotsI_Click(i); });
    onItemClick(menus_.mMain[4], menus_.mnuHelpI, this, [this](int i) { mnuHelpI_Click(i); });
}

void frmDiag::buildMenus()
{
    // Titles with keyboard mnemonics, unique over the bar, as in the main window.
    QStringList titles;
    for (const int text : kBarTexts)
        titles.append(ComBas::resText(text));
    titles = ComBas::withMnemonics(titles);
    for (std::size_t k = 0; k < kBarTexts.size(); ++k)
        menus_.mMain[k]->setTitle(titles[qsizetype(k)]);
    // The lists are built in a different order from the menu bar, so each one's menu is looked up
    // through its position in the order array below.
    const std::pair<QList<QAction*>*, const Rows*> menus[] = {
        {&menus_.mnuFileI, &kFileRows}, {&menus_.mnuDiagI, &kDiagRows},
        {&menus_.mnuPlotsI, &kPlotsRows}, {&menus_.mnuViewI, &kViewRows},
        {&menus_.mnuHelpI, &kHelpRows}};
    const std::array<QList<QAction*>*, 5> order{&menus_.mnuFileI, &menus_.mnuViewI,
                                                &menus_.mnuDiagI, &menus_.mnuPlotsI,
                                                &menus_.mnuHelpI};
    for (const auto& [items, rows] : menus) {
        QMenu* menu = menus_.mMain[std::size_t(std::find(order.begin(), order.end(), items) -
                                               order.begin())];
        for (const auto& [index, text] : *rows) {
            const QString caption =
                text == kSeparator ? QStringLiteral("-") : ComBas::resText(text);
            QAction* item = modODMenus::setMenuArrayItem(menu, *items, index, caption, 0);
            // This has to be decided per item, because onItemClick() restores ticks on checkable
            // items only.
            item->setCheckable(isTickItem(items, menus_, index));
        }
    }
    // The window index counts from 0, the title from 1: index 0 shows as 1.
    setWindowTitle(ComBas::resText(diagramsettings::kCaption) + u' ' +
                   QString::number(index_ + 1));
    buildToolbar();
    modODMenus::odmMenuBarOwnerDraw(this);
}

void frmDiag::relabel()
{
    menusBuilt_ = true;
    buildMenus();
    // In a hidden window just the fixed items and titles are renewed; the curve entries keep their
    // captions for now.
    if (!isVisible())
        return;
    // Item i belongs to slot i - 21 and curve number i - 20, so item 21 is slot 0 and curve 1.
    // curveCaption() takes the slot, fillPlotMenu() the number.
    for (int i = 21; i < menus_.mnuPlotsI.size() && i <= 20 + curveItemCount; ++i) {
        QAction* item = menus_.mnuPlotsI[i];
        // Hidden entries belong to deleted or unused slots and must not be filled from the model.
        if (!item || !item->isVisible() || i - 21 >= int(model_.plots.size()))
            continue;
        item->setText(curveCaption(i - 21, true));
        const PlotData& p = model_.plots[std::size_t(i - 21)];
        fillPlotMenu(i - 20, p.visible, p.inLegend);
        // The line sample belongs to the caption, which has just changed.
        drawPlotMenuIcon(i - 21);
    }
}

bool frmDiag::tick(const QList<QAction*>& items, int index) const
{
    // A missing item counts as not ticked, because the lists can have gaps.
    return index < items.size() && items[index] && items[index]->isChecked();
}

void frmDiag::setTick(const QList<QAction*>& items, int index, bool on)
{
    if (index < items.size() && items[index])
        items[index]->setChecked(on);
}

void frmDiag::applyViewTicks()
{
    // The model's flags are copied to the menu, not the other way round. Item 7, the toolbar, has
    // no flag in the model and is left out.
    setTick(menus_.mnuViewI, 0, model_.showGrid);
    setTick(menus_.mnuViewI, 1, model_.showScale);
    setTick(menus_.mnuViewI, 2, model_.squareView);
    setTick(menus_.mnuViewI, 3, model_.trace);
    setTick(menus_.mnuViewI, 5, model_.crosshairs);
    setTick(menus_.mnuDiagI, 16, model_.showCurveLegend);
    setTick(menus_.mnuDiagI, 17, model_.showColorLegend);
}

void frmDiag::mMain_Click()
{
    // A host without a hold function shows as hold off. Together with the lines below this makes
    // the ticks right even if the state was changed by other means than the menu.
    setTick(menus_.mnuPlotsI, 0, host().holdOn && host().holdOn());
    updateUndoButtons();
    setTick(menus_.mnuDiagI, 7, model_.logX);
    setTick(menus_.mnuDiagI, 8, model_.logY);
    applyViewTicks();
}

void frmDiag::mnuFileI_Click(int index)
{
    switch (index) {
    case 0:
    case 1: showDiagramPreview(*this, index == 1); break;
    case 2: taskCom(taskClearDiagram, 0); break;
    case 4: closeWindow(); break;
    default: break;
    }
}

void frmDiag::mnuViewI_Click(int index)
{
    // Items 4 and 6 are separators; leaving here also spares the redraw at the end.
    if (index == 4 || index == 6 || index < 0 || index > 7)
        return;
    // The new state comes from the tick, not from the model. A caller that passes an index
    // directly depends on the tick being up to date.
    const bool on = !tick(menus_.mnuViewI, index);
    setTick(menus_.mnuViewI, index, on);
    switch (index) {
    case 0: model_.showGrid = on; break;
    case 1: model_.showScale = on; break;
    case 2: model_.squareView = on; break;
    case 3: model_.trace = on; break;
    case 5: canvas_->setCrosshair(on); break;
    case 7:
        tlbM_->setVisible(on);
        diagramsettings::writeToolbarTick(on);
        // Showing or hiding the toolbar changes the room left for the drawing, so the layout is
        // renewed before the redraw.
        resizeHandler();
        break;
    default: break;
    }
    redraw();
}

void frmDiag::mnuDiagI_Click(int index)
{
    switch (index) {
    case 0: model_.standardZoom(); break;
    case 1: canvas_->zoomIn(); break;
    case 2: canvas_->zoomOut(); break;
    case 4: model_.undoView(); break;
    case 5: model_.redoView(); break;
    // The ticks of items 7 and 8 are not set here; mMain_Click() takes them from the model before
    // a menu opens again.
    case 7: model_.logX = !model_.logX; redraw(); break;
    case 8: model_.logY = !model_.logY; redraw(); break;
    case 10: rangeDialog(); break;
    case 11: marginDialog(); break;
    case 13:
    case 14:
    case 15: textDialog(index); break;
    case 16:
        model_.showCurveLegend = !model_.showCurveLegend;
        // The tick follows the model here, so it is right even when the command did not come from
        // a click in the menu.
        setTick(menus_.mnuDiagI, 16, model_.showCurveLegend);
        redraw();
        break;
    case 17:
        model_.showColorLegend = !model_.showColorLegend;
        setTick(menus_.mnuDiagI, 17, model_.showColorLegend);
        redraw();
        break;
    default: break;
    }
    // Zooming, undo, redo and a new range can change which views can be undone or redone, so the
    // buttons are brought up to date after the command.
    updateUndoButtons();
}

void frmDiag::rangeDialog()
{
    using namespace diagramsettings;
    // The record is shared by the dialogs and keeps what the last one left in it. The fields are
    // therefore set anew, also those with plain values: marginDialog() leaves pixelUnits 1 and
    // rangePairs false.
    DialogRequest& r = ComBas::dialogRecord;
    r.labels = ComBas::resText(kRangeLabels);
    r.caption = menus_.mnuDiagI[10]->text();
    r.pixelUnits = 0;
    r.values = taskCom(taskGetLimits).toString();
    r.mode = 0;
    r.rangePairs = true;
    ComBas::showDialogRecord();
    if (ComBas::dialogCancelled)
        return;
    // The old view is saved after the cancel test and before the first change, so cancelling adds
    // no undo step and undo leads back to the former ranges.
    model_.pushViewUndo();
    const QStringList v = r.values.split(u'|');
    // The answer holds four fields divided by "|": x from, x to, y from, y to. value() gives an
    // empty string for a missing field instead of reading past the end.
    const double a = leadingNumber(v.value(0)), b = leadingNumber(v.value(1));
    const double c = leadingNumber(v.value(2)), d = leadingNumber(v.value(3));
    // Equal ends do not make a range: "0|10|5|5" sets x to 0 to 10 and makes that the new x
    // default, while y gets "m~" and its default stays as it was.
    if (a == b) {
        model_.xRangeText = QStringLiteral("m~");
    } else {
        model_.xRangeText = rangeText(a, b);
        model_.xRangeDefault = model_.xRangeText;
    }
    if (c == d) {
        model_.yRangeText = QStringLiteral("m~");
    } else {
        model_.yRangeText = rangeText(c, d);
        model_.yRangeDefault = model_.yRangeText;
    }
    // This takes the text just chosen, so it also becomes "m~" when the y ends were equal.
    model_.yRangeSet = model_.yRangeText;
    model_.yRangeOfMap = false;
    redraw();
}

void frmDiag::marginDialog()
{
    DialogRequest& r = ComBas::dialogRecord;
    r.labels = ComBas::resText(kMarginLabels);
    r.caption = menus_.mnuDiagI[11]->text();
    r.pixelUnits = 1;
    r.values = taskCom(taskGetMargins).toString();
    r.mode = 0;
    // Margins are four separate values, so the pair setting of the range dialog is switched off
    // again.
    r.rangePairs = false;
    ComBas::showDialogRecord();
    if (ComBas::dialogCancelled)
        return;
    // The margins are stored only after the cancel test, and unlike a range change they add no
    // undo step.
    model_.userMargins = diagramsettings::marginsFromAnswer(r.values);
    redraw();
}

void frmDiag::textDialog(int item)
{
    // Items 13, 14, 15: title, x label, y label; task 16 numbers them 3, 2, 1.
    const int which = 16 - item;
    const QString& current = which == 3   ? model_.diagTitle
                             : which == 2 ? model_.xLabel
                                          : model_.yLabel;
    QString entered;
    // For item 14 the text number is 1144 + 14 - 13 = 1145, the one its menu row uses, and the key
    // is "#13". The three labels get "#12" to "#14", apart from the "#15" that curve titles use.
    if (ComBas::inputWithHistory(ComBas::resText(1144 + item - 13), windowTitle(), current,
                                 QStringLiteral("#%1").arg(item - 1), entered))
        taskCom(taskSetLabel, which, 0, entered);
}

void frmDiag::mnuPlotsI_Click(int index)
{
    switch (index) {
    case 0:
        // The new state is the opposite of what the host reports and does not depend on the tick.
        // Without a holdOn function it counts as off, so hold is switched on.
        if (host().setHold)
            host().setHold(!(host().holdOn && host().holdOn()));
        taskCom(taskShowHoldState);
        break;
    case 2:
    case 3: {
        // Deleted slots stay out, so that they do not come back into the legend.
        for (int k = 0; k < model_.plotCount && k < int(model_.plots.size()); ++k) {
            PlotData& p = model_.plots[std::size_t(k)];
            if (p.isFree())
                continue;
            // Item 2 shows the curves and item 3 hides them.
            p.visible = index == 2;
            // The submenu's tick must follow, because plotMenuCommand() derives the next state
            // from it. Curves past the menu entries have just the flag.
            if (k < curveItemCount && !menus_.mnuPlotsIU[std::size_t(k)].isEmpty())
                setTick(menus_.mnuPlotsIU[std::size_t(k)], 0, p.visible);
        }
        redraw();
        break;
    }
    default: break;
    }
}

void frmDiag::mnuHelpI_Click(int index)
{
    if (index == 0 && host().showHelp)
        host().showHelp();
}
