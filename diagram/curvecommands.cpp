// The curve entries of the Curves menu, their submenus and the commands on one curve: show,
// legend, delete, front, back, colour and title.
#include "diagram/frmdiag.h"

#include "diagram/curveexport.h"
#include "diagram/render/dashes.h"

#include "services/texts.h"
#include "services/ui/commondialogs.h"
#include "services/ui/elidedlabel.h"
#include "services/ui/inputhistory.h"
#include "services/ui/odmenus.h"
#include "services/viewhelpers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace {

constexpr int kCurveText = 1370; // "Kurve "
constexpr int kRenamePrompt = 1143;

// Submenu items in the order they are created: item, text number (0: separator).
constexpr std::array<std::pair<int, int>, 12> kSubmenuRows{
    {{0, 1351}, {2, 1333}, {7, 2803}, {8, 1143}, {9, 0}, {6, 0}, {3, 0}, {1, 1142}, {5, 1139},
     {4, 1138}, {10, 1140}, {11, 1141}}};

// Moves the record in slot from to slot to; the others keep their order.
void moveCurve(std::vector<PlotData>& plots, int count, int from, int to)
{
    // With count 0 no slot passes this test, so an empty plot list is left alone.
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    auto first = plots.begin();
    // Example with A B C D E: from 1 to 3 rotates B C D into C D B and gives A C D B E; from 3 to
    // 1 takes the other branch and gives A D B C E. Equal slots also land there and change
    // nothing.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

// The stored colour has red in the lowest byte, while QRgb has blue there. 0xFF8000 therefore
// means red 0, green 128, blue 255.
QRgb toQRgb(qint32 colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

qint32 fromQRgb(QRgb colour)
{
    // The alpha byte of the QRgb is dropped, so the result stays within 24 bits and is not
    // negative.
    return qRed(colour) | (qGreen(colour) << 8) | (qBlue(colour) << 16);
}

} // namespace

// The slot counts from 0 but the captions count from 1. The short list form goes into the Curves
// menu, the full form is the text after a rename.
QString frmDiag::curveCaption(int curve, bool forList) const
{
    QString caption;
    if (!forList) {
        caption = ComBas::resText(kCurveText) + QString::number(curve + 1) + QStringLiteral(": ") +
                  model_.plots[std::size_t(curve)].title;
    } else {
        // In a list: "*" shows as "·" and the caption is cut to a quarter of the screen.
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // A screen 1920 pixels wide leaves 480 for the caption; without a screen a fixed 256 is
        // used.
        const double width = screen ? screen->geometry().width() / 4.0 : 256.0;
        const QFontMetricsF metrics(menus_.mMain[3]->font());
        // The width is measured before "&" is doubled below, so the added characters do not cost
        // the title any room.
        caption = ComBas::fitText(
            model_.curveMenuCaption(curve + 1), width,
            [&metrics](const QString& t) { return metrics.horizontalAdvance(t); });
    }
    // A "&" of the title is shown, not taken as the item's access key.
    return caption.replace(u'&', QStringLiteral("&&"));
}

// Here n counts curves from 1. The items list is filled by item number, so an index in it is also
// the command number that plotMenuCommand() switches on.
void frmDiag::fillPlotMenuItems(QMenu* menu, QList<QAction*>& items, int n, bool visibleChecked,
                                bool legendChecked)
{
    // "Löschen" here deletes the curve: not the Clear command of the same German caption.
    modODMenus::setOwnItems(menu);
    // The row order decides just the order of creation: row {2, 1333} comes second, yet its item
    // is items[2] and runs command 2. Items 3, 6 and 9 have text 0 and become separators.
    for (const auto& [index, text] : kSubmenuRows) {
        const QString caption = text == 0 ? QStringLiteral("-") : ComBas::resText(text);
        const bool check = (index == 0 && visibleChecked) || (index == 1 && legendChecked);
        QAction* item = modODMenus::setMenuArrayItem(menu, items, index, caption, check ? 1 : 0);
        item->setCheckable(index <= 1);
    }
    // Item 0 carries the curve number from 1; plotMenuCommand() reads it back when it is called
    // with curve -1000.
    items[0]->setData(n);
}

void frmDiag::fillPlotMenu(int n, bool visibleChecked, bool legendChecked)
{
    // Curves past curveItemCount have no submenu in the window; the two tables used below end
    // there.
    if (n < 1 || n > curveItemCount)
        return;
    fillPlotMenuItems(menus_.plotMenus[std::size_t(n - 1)], menus_.mnuPlotsIU[std::size_t(n - 1)],
                      n, visibleChecked, legendChecked);
}

void frmDiag::plotMenuCommand(int command, int curve)
{
    if (curve >= 0 && curve < curveItemCount) {
        plotMenuCommand(command, menus_.mnuPlotsIU[std::size_t(curve)], curve);
        return;
    }
    // Curves beyond the menu entries: a submenu of their own for the command.
    QMenu menu;
    // The list stays empty for a slot outside the model, and the overload called below then
    // returns without doing anything. For a valid slot the ticks start from the curve's own flags,
    // because that overload inverts the ticks.
    QList<QAction*> items;
    if (curve >= 0 && curve < int(model_.plots.size())) {
        const PlotData& p = model_.plots[std::size_t(curve)];
        fillPlotMenuItems(&menu, items, curve + 1, p.visible, p.inLegend);
    }
    plotMenuCommand(command, items, curve);
}

void frmDiag::plotMenuCommand(int command, const QList<QAction*>& items, int curve)
{
    // -1000 asks for the curve that the submenu belongs to: data 3 in item 0 means slot 2. An
    // empty list gives -1, which the next test rejects.
    if (curve == -1000)
        curve = items.value(0) ? items[0]->data().toInt() - 1 : -1;
    if (curve < 0 || curve >= int(model_.plots.size()) || curve >= model_.plotCount)
        return;
    PlotData& p = model_.plots[std::size_t(curve)];
    // Curve entries begin at item 21 of the Curves menu, so slot 0 is item 21. A curve without an
    // entry gets null, which the cases below test for.
    QAction* entry = curve < curveItemCount ? menus_.mnuPlotsI.value(curve + 21) : nullptr;
    // The tick is inverted first and the curve's flag then takes the new tick. The two must agree
    // beforehand, or a command would leave the flag as it was. Without an item the flag becomes
    // false.
    const auto invert = [&items](int k) {
        if (QAction* item = items.value(k)) {
            item->setChecked(!item->isChecked());
            return item->isChecked();
        }
        return false;
    };
    switch (command) {
    case 0:
        p.visible = invert(0);
        redraw();
        break;
    case 1:
        p.inLegend = invert(1);
        redraw();
        break;
    case 2:
        // The slot is emptied but stays in the vector, so the curves after it keep their slots and
        // menu entries.
        if (entry)
            entry->setVisible(false);
        p.xValues.assign(1, 0.0);
        p.yValues.assign(1, 0.0);
        // The last point index -1 lies before the first point, so loops from 0 up to it do not
        // run; the single 0.0 in each list does not count as a point.
        p.pointUBound = -1;
        p.visible = false;
        redraw();
        break;
    case 4:
        // p refers to the slot, not to the curve, and denotes a different curve once the records
        // have moved. It must not be used after this call.
        moveCurve(model_.plots, model_.plotCount, curve, model_.plotCount - 1);
        rebuildPlotMenus();
        break;
    case 5:
        moveCurve(model_.plots, model_.plotCount, curve, 0);
        rebuildPlotMenus();
        break;
    case 7: {
        QRgb colour = toQRgb(p.lineColor);
        // Cancelling leaves the colour, the menu picture and the drawing untouched.
        if (!ComBas::chooseColor(colour))
            return;
        p.lineColor = fromQRgb(colour);
        drawPlotMenuIcon(curve);
        redraw();
        break;
    }
    case 8: {
        QString title;
        if (!ComBas::inputWithHistory(ComBas::resText(kRenamePrompt), windowTitle(), p.title,
                                      QStringLiteral("#15"), title))
            return;
        // The dialog may have closed the window's curves meanwhile; the slot is checked again.
        if (curve >= int(model_.plots.size()))
            return;
        // The record is looked up again instead of using p, which would dangle if the vector had
        // been reallocated meanwhile.
        model_.plots[std::size_t(curve)].title = title;
        if (entry)
            entry->setText(curveCaption(curve, false));
        redraw();
        drawPlotMenuIcon(curve);
        break;
    }
    case 10: curveexport::copyToClipboard(model_, curve, hintPanel()); break;
    case 11: curveexport::saveToFile(model_, curve, hintPanel()); break;
    default: break;
    }
}

void frmDiag::showHint(const QString& text)
{
    // An empty text ends the current note; the export's Busy object does this when it is
    // destroyed.
    if (text.isEmpty()) {
        dropNote();
        return;
    }
    // The filter goes in with the first note; a further note while one is showing just replaces
    // the text.
    if (note_.isEmpty()) // the user's next action anywhere in the window ends it
        QCoreApplication::instance()->installEventFilter(this);
    note_ = text;
    hint_->setText(text);
}

void frmDiag::dropNote()
{
    // Without a note there is no filter to remove, and the panel already has its normal text.
    if (note_.isEmpty())
        return;
    note_.clear();
    QCoreApplication::instance()->removeEventFilter(this);
    hint_->setText(rangeText_);
}

std::function<void(const QString&)> frmDiag::hintPanel()
{
    // The function captures the window's pointer, so it must not be kept longer than the window
    // lives.
    return [this](const QString& text) { showHint(text); };
}

void frmDiag::drawPlotMenuIcon(int curve)
{
    if (curve < 0 || curve >= curveItemCount || curve >= int(model_.plots.size()) ||
        !host().storeMenuPicture)
        return;
    const PlotData& p = model_.plots[std::size_t(curve)];
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is handed to the host.
        QPainter painter(&picture);
        // A line width of 0 is drawn as 1, since Qt takes a pen of width 0 as cosmetic.
        painter.setPen(QPen(modPlot::rgbColor(p.lineColor), std::max(p.lineWidth, 1)));
        const std::array<QPoint, 2> line{QPoint(0, 8), QPoint(16, 8)};
        modPlot::drawDashedPolyline(painter, line, p.dashPattern, 1.0);
    }
    // The picture is filed under the entry's current text, so a new caption has to be set before
    // this function is called.
    host().storeMenuPicture(menus_.mnuPlotsI[curve + 21]->text(), picture);
}

void frmDiag::rebuildPlotMenus()
{
    // The smallest of the three bounds keeps the model and both menu tables within range; entries
    // from this number on are not touched here.
    const int last = std::min({model_.plotCount, int(curveItemCount), int(model_.plots.size())});
    for (int i = 0; i < last; ++i) {
        const PlotData& p = model_.plots[std::size_t(i)];
        if (p.isFree()) {
            // A deleted curve's entry is hidden, not removed, so slot i stays at item i + 21.
            menus_.mnuPlotsI[i + 21]->setVisible(false);
            continue;
        }
        modODMenus::setMenuArrayItem(menus_.mMain[3], menus_.mnuPlotsI, i + 21,
                                     curveCaption(i, true), 0);
        fillPlotMenu(i + 1, p.visible, p.inLegend);
        QList<QAction*>& items = menus_.mnuPlotsIU[std::size_t(i)];
        // fillPlotMenu() passes the ticks before it makes the items checkable, so they are set
        // once more now that the items can hold them.
        items[0]->setChecked(p.visible);
        items[1]->setChecked(p.inLegend);
        drawPlotMenuIcon(i);
    }
    redraw();
}

void frmDiag::showCurvePopup(int curve, const QPoint& globalPos)
{
    if (curve < 0 || curve >= int(model_.plots.size()))
        return;
    // A submenu of its own for the curve, with that curve's check marks.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("curvePopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The item list lives as long as the menu's connection.
    auto items = std::make_shared<QList<QAction*>>();
    const PlotData& p = model_.plots[std::size_t(curve)];
    fillPlotMenuItems(menu, *items, curve + 1, p.visible, p.inLegend);
    // popup() returns at once, so the handler runs after this function has ended. It therefore
    // holds the slot by value and shares ownership of the item list.
    connect(menu, &QMenu::triggered, this, [this, items, curve](QAction* item) {
        const qsizetype index = items->indexOf(item);
        if (index >= 0)
            plotMenuCommand(int(index), curve);
    });
    modODMenus::odmMenuBarOwnerDraw(this);
    menu->popup(globalPos);
}
