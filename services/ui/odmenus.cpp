/*
 * Draws menus in its own look through a proxy style and keeps that look on the menus of each
 * attached form. odmAttach creates one controller per form, which sets the shared style on the
 * menus it finds, watches for new ones and passes hints on when an item is hovered. Measuring and
 * painting both take an item's text apart with itemText and choose its icon with itemPicture, so
 * the two must stay in step. The picture and shortcut tables, the highlight colour and the two
 * installed callbacks are shared by all forms; odmDetach clears the tables when the last
 * controller goes.
 */
#include "services/ui/odmenus.h"

#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/pictures.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>

namespace modODMenus {
namespace {

// Width in pixels of the strip at the left of a pop-up. The panel, the item size and the item
// painting all use it, so the strip stays unbroken from item to item.
constexpr int pictureColumn = 20;
// What the window system adds to a measured pop-up item for its check-mark column; it keeps a
// shortcut clear of its caption.
constexpr int checkMarkColumn = 19;
constexpr int pictureSize = 16;
constexpr int separatorHeight = 9;

// Holds the installed callback in a local static, so it exists from the first call on, whatever
// the order of static initialisation. It is empty until setItemDescriber fills it, hence the test
// in hintText before it is called.
ItemDescriber& describer()
{
    static ItemDescriber installed;
    return installed;
}

PictureSource& pictureSource()
{
    static PictureSource installed;
    return installed;
}

QString withoutAmpersands(QString text)
{
    return text.remove(u'&');
}

// Rounds to the nearest whole number and limits it to 0..255, which QColor needs: 140.8 gives 141
// and 264 gives 255.
int channel(float v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

// A raised one-pixel edge: light at the top and left, shadow at the bottom and right.
void raisedEdge(QPainter* p, const QRect& r, const QPalette& pal)
{
    p->setPen(pal.color(QPalette::Light));
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    // The dark lines come last and so own the two corners they share with the light ones, top
    // right and bottom left.
    p->setPen(pal.color(QPalette::Dark));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

// Text as the system draws menu text: disabled text is embossed.
void drawMenuText(QPainter* p, const QRect& r, int flags, const QString& text, bool enabled,
                  const QColor& colour, const QPalette& pal)
{
    if (!enabled) {
        // The light copy, one pixel down and to the right, has to be drawn first: the grey text
        // then covers it and leaves only a bright rim.
        p->setPen(pal.color(QPalette::Light));
        p->drawText(r.translated(1, 1), flags, text);
        p->setPen(pal.color(QPalette::Disabled, QPalette::Text));
    } else {
        p->setPen(colour);
    }
    p->drawText(r, flags, text);
}

// Name of the dynamic property that setOwnItems sets and captionTablesFor reads. A plain QMenu can
// carry it, so no subclass is needed.
const char* const kOwnItems = "odmOwnItems";

// Tells whether captions of this menu may be looked up in the picture and shortcut tables. Without
// a widget the tables apply.
bool captionTablesFor(const QWidget* menu)
{
    return !menu || !menu->property(kOwnItems).toBool();
}

// Chooses the picture in a fixed order: the check mark of a checked item, then the table picture,
// then the action's own icon. A menu with its own items skips the tables. The result may be a null
// icon, which callers test for.
QIcon itemPicture(const QStyleOptionMenuItem* opt, const QString& rawCaption,
                  const QString& caption, bool captionTables)
{
    if (opt->checked && opt->checkType != QStyleOptionMenuItem::NotCheckable)
        return ComBas::picture(u"menu-check"_qs);
    if (!captionTables)
        return opt->icon;
    // The raw caption, which still has a leading "|", is tried before the stripped one, so an
    // entry can be meant for the marked form alone.
    const OdmPicture* entry = odmPictures.find(rawCaption);
    if (!entry)
        entry = odmPictures.find(caption);
    if (entry && pictureSource()) {
        const QIcon icon = pictureSource()(*entry);
        // A source that yields nothing for the entry is no error: the action's own icon is used
        // instead.
        if (!icon.isNull())
            return icon;
    }
    return opt->icon;
}

class OdmStyle : public QProxyStyle {
public:
    // The proxy takes ownership of its base style, so it gets a fresh instance of the same name;
    // handing over the application's own style object would leave two owners.
    OdmStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item)
            return drawPopupItem(item, p, widget);
        if (element == CE_MenuBarItem && item)
            return drawBarItem(item, p);
        if (element == CE_MenuBarEmptyArea)
            return p->fillRect(option->rect, odmColor(u"menubg"_qs));
        QProxyStyle::drawControl(element, option, p, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelMenuBar)
            return p->fillRect(option->rect, odmColor(u"menubg"_qs));
        if (element == PE_PanelMenu) {
            p->fillRect(option->rect, odmColor(u"menubgreal"_qs));
            // The strip is wider than the column by the panel's frame, 20 + 1 = 21 pixels, because
            // the items begin inside that frame.
            const int fw = pixelMetric(PM_MenuPanelWidth, option, widget);
            p->fillRect(QRect(option->rect.x(), option->rect.y(), pictureColumn + fw,
                              option->rect.height()),
                        odmColor(u"menubg"_qs));
            return;
        }
        if (element == PE_FrameMenu) {
            p->setPen(option->palette.color(QPalette::Dark));
            p->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges of a rectangle one pixel outside
            // it; the adjustment keeps the frame within the panel.
            p->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, p, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        switch (metric) {
        case PM_MenuHMargin:
        case PM_MenuBarItemSpacing:
        case PM_MenuBarHMargin:
        case PM_MenuBarVMargin:
        case PM_MenuBarPanelWidth:
            return 0;
        case PM_MenuVMargin:
        case PM_MenuPanelWidth:
            return 1;
        case PM_SmallIconSize:
            return pictureSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Measures menu items from the text that will be painted rather than from the size passed in.
    // Other contents, and options that are not menu items, go to the base style.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item || (type != CT_MenuItem && type != CT_MenuBarItem))
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QFontMetrics fm(item->font);
        if (type == CT_MenuBarItem) {
            const QString caption = withoutAmpersands(itemText(item->text).caption);
            return {fm.horizontalAdvance(caption) + 12, fm.height() + 4};
        }
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {size.width(), separatorHeight};
        const QString raw = item->text.section(u'\t', 0, 0);
        const bool tables = captionTablesFor(widget);
        const ItemText t = itemText(item->text, tables);
        // A shortcut of the tab part gets its column from the menu; others are part of the text.
        const bool ownShortcut = !t.shortcut.isEmpty() && !item->text.contains(u'\t');
        const QString text = withoutAmpersands(
            ownShortcut ? (t.caption + u"  "_qs + t.shortcut).trimmed() : t.caption);
        // A caption 60 pixels wide gives 60 + 20 + 2 + 19 = 101. A submenu adds 12 for the arrow
        // drawn at the right edge.
        int width = fm.horizontalAdvance(text) + pictureColumn + 2 + checkMarkColumn;
        if (!ownShortcut && !t.shortcut.isEmpty())
            width += fm.horizontalAdvance(u"  "_qs);
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
            width += 12;
        const QIcon icon = itemPicture(item, raw, t.caption, tables);
        const int pictureHeight = icon.isNull() ? 0 : pictureSize;
        // With a picture and a font 14 pixels high the item is 16 + 4 = 20 high; without the
        // picture it is 18.
        return {width, std::max(pictureHeight, fm.height()) + 4};
    }

private:
    void drawPopupItem(const QStyleOptionMenuItem* opt, QPainter* p, const QWidget* widget) const
    {
        p->save();
        const QRect r = opt->rect;
        const int x0 = r.x(), y0 = r.y(), w = r.width(), h = r.height();
        p->fillRect(r, odmColor(u"menubg"_qs));
        if (opt->menuItemType == QStyleOptionMenuItem::Separator) {
            p->fillRect(QRect(x0 + pictureColumn, y0, w - pictureColumn, h),
                        odmColor(u"menubgreal"_qs));
            // Two lines, dark above light, form an engraved rule. With the height of 9 the upper
            // one is at lround(3.5) = 4 and the lower one at 5.
            const int y = y0 + static_cast<int>(std::lround((h - 2) / 2.0));
            p->setPen(opt->palette.color(QPalette::Dark));
            p->drawLine(x0 + 25, y, x0 + w - 6, y);
            p->setPen(opt->palette.color(QPalette::Light));
            p->drawLine(x0 + 25, y + 1, x0 + w - 6, y + 1);
            p->restore();
            return;
        }
        const bool enabled = opt->state & State_Enabled;
        const bool selected = opt->state & State_Selected;
        const QString raw = opt->text.section(u'\t', 0, 0);
        const bool tables = captionTablesFor(widget);
        const ItemText t = itemText(opt->text, tables);
        QColor textColour = odmColor(u"menutext"_qs);
        if (selected) {
            const QColor c1 = enabled ? odmColor(u"selected"_qs)
                                      : disabledSelectionColour(odmColor(u"graytext"_qs));
            const QColor c2 = odmColor(u"menubgreal"_qs);
            // One column of a pixel's width at a time, from the selection colour towards the menu
            // background. This also covers the picture strip, so the icon must be painted after
            // it.
            for (int x = 0; x <= w; ++x)
                p->fillRect(QRect(x0 + x, y0, 1, h), gradientColour(c1, c2, x, w));
            p->setPen(c1);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(0, 0, -1, -1));
            if (enabled && !flatMenus)
                textColour = odmColor(u"selectedtext"_qs);
        } else {
            p->fillRect(QRect(x0 + pictureColumn, y0, w - pictureColumn, h),
                        odmColor(u"menubgreal"_qs));
        }
        p->setFont(opt->font);
        const int flags =
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        // The text starts 26 pixels from the left edge, clear of the picture strip.
        const QRect textRect(x0 + pictureColumn + 6, y0, w - pictureColumn - 6, h);
        drawMenuText(p, textRect, flags, t.caption, enabled, textColour, opt->palette);
        if (!t.shortcut.isEmpty()) {
            // The shortcut is aligned by its own width to end 10 pixels before the right edge: in
            // an item 120 wide, a shortcut of 30 starts at 80.
            const int sw = QFontMetrics(opt->font).horizontalAdvance(t.shortcut);
            drawMenuText(p, QRect(x0 + w - 10 - sw, y0, sw + 1, h), flags, t.shortcut, enabled,
                         textColour, opt->palette);
        }
        const QIcon icon = itemPicture(opt, raw, t.caption, tables);
        if (!icon.isNull()) {
            const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
            const int x = enabled ? 2 : (pictureColumn - pictureSize) / 2;
            const int y = static_cast<int>(std::lround((h - pictureSize) / 2.0));
            icon.paint(p, QRect(x0 + x, y0 + y, pictureSize, pictureSize), Qt::AlignCenter, mode);
        }
        if (opt->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The option is const, so the arrow gets a copy with its own rectangle. ButtonText
            // takes the item's text colour, so that a base style drawing arrows in that role
            // follows the selection.
            QStyleOptionMenuItem arrow = *opt;
            arrow.rect = QRect(x0 + w - 12, y0, 10, h);
            arrow.palette.setColor(QPalette::ButtonText, textColour);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, p, widget);
        }
        p->restore();
    }

    void drawBarItem(const QStyleOptionMenuItem* opt, QPainter* p) const
    {
        p->save();
        const QRect r = opt->rect;
        const bool enabled = opt->state & State_Enabled;
        const bool open = opt->state & State_Sunken;
        // An open menu's title can be selected as well; leaving it out here makes the hover look
        // and the open look exclude each other.
        const bool hot = (opt->state & State_Selected) && !open;
        p->fillRect(r, odmColor(u"menubg"_qs));
        QColor textColour = odmColor(u"generaltext"_qs);
        if (hot) {
            textColour = Qt::black;
            if (flatMenus) {
                if (enabled)
                    p->fillRect(r, highlightColor);
                p->setPen(odmColor(u"selected"_qs));
                p->drawRect(r.adjusted(0, 0, -1, -1));
            } else {
                raisedEdge(p, r.adjusted(0, 0, -1, -1), opt->palette);
            }
        } else if (open && enabled) {
            if (flatMenus) {
                raisedEdge(p, r.adjusted(0, 0, -1, 0), opt->palette);
            } else {
                p->setPen(odmColor(u"bordercolor"_qs));
                p->setBrush(highlightColor);
                p->drawRect(r.adjusted(0, 0, -1, -1));
                textColour = odmColor(u"selectedtext"_qs);
            }
        }
        p->setFont(opt->font);
        drawMenuText(p, r, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                     itemText(opt->text).caption, enabled, textColour, opt->palette);
        p->restore();
    }
};

// Returns the one style object that all forms share. QWidget::setStyle takes no ownership, so the
// application is its parent; the QPointer turns null if the style is destroyed, and the next call
// makes a new one.
QStyle* odmStyle()
{
    static QPointer<OdmStyle> style;
    if (!style) {
        style = new OdmStyle;
        style->setParent(qApp);
    }
    return style;
}

// Gives the look to menus as they appear and writes the hint of highlighted items.
class OdmController : public QObject {
public:
    explicit OdmController(QWidget* form, bool ownerDrawBar)
        : QObject(form), form_(form), ownerDrawBar_(ownerDrawBar)
    {
    }

    // May be run again at will: installing the same filter twice keeps one, a style already set is
    // left alone, and the hover connection is unique. odmMenuBarOwnerDraw relies on this.
    void applyAll()
    {
        watch(form_);
        for (QMenuBar* bar : form_->findChildren<QMenuBar*>())
            apply(bar);
        for (QMenu* menu : form_->findChildren<QMenu*>())
            apply(menu);
    }

    void removeAll()
    {
        form_->removeEventFilter(this);
        for (QMenuBar* bar : form_->findChildren<QMenuBar*>()) {
            bar->removeEventFilter(this);
            // Only a style set from here is taken back; one that other code has put on the widget
            // since then stays. A null style returns the widget to the application's style.
            if (bar->style() == odmStyle())
                bar->setStyle(nullptr);
        }
        for (QMenu* menu : form_->findChildren<QMenu*>()) {
            menu->removeEventFilter(this);
            disconnect(menu, nullptr, this, nullptr);
            if (menu->style() == odmStyle())
                menu->setStyle(nullptr);
        }
    }

    QWidget* form() const { return form_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both events are needed. ChildAdded can arrive while the child is still under
        // construction, when the cast to QMenu fails; ChildPolished comes later, with the object
        // complete. Menus are watched too, so submenus added to them are found as well.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (auto* menu = qobject_cast<QMenu*>(child))
                apply(menu);
            else if (auto* bar = qobject_cast<QMenuBar*>(child))
                apply(bar);
        }
        Q_UNUSED(watched);
        // Nothing is swallowed: the watched widgets still get all their events.
        return false;
    }

private:
    void watch(QObject* o) { o->installEventFilter(this); }

    void apply(QMenuBar* bar)
    {
        watch(bar);
        if (ownerDrawBar_ && bar->style() != odmStyle())
            bar->setStyle(odmStyle());
    }

    void apply(QMenu* menu)
    {
        watch(menu);
        if (menu->style() != odmStyle())
            menu->setStyle(odmStyle());
        connect(menu, &QMenu::hovered, this, &OdmController::hovered, Qt::UniqueConnection);
    }

    void hovered(QAction* action)
    {
        const ComBas::AppWindows& app = ComBas::appWindows();
        if (action && !action->isSeparator() && app.showHint)
            app.showHint(hintText(itemText(action->text()).caption));
    }

    QPointer<QWidget> form_;
    bool ownerDrawBar_;
};

// Drops dead entries at each access. A controller is a child of its form and is deleted with it,
// which leaves a null pointer in the list; callers can therefore use the entries without a test.
QList<QPointer<OdmController>>& controllers()
{
    static QList<QPointer<OdmController>> list;
    list.removeIf([](const QPointer<OdmController>& c) { return c.isNull(); });
    return list;
}

OdmController* controllerOf(const QWidget* form)
{
    for (const QPointer<OdmController>& c : controllers())
        if (c->form() == form)
            return c;
    return nullptr;
}

} // namespace

MenuColours MenuColours::fromPalette(const QPalette& pal)
{
    // The values are matched by position, so their order has to follow that of the fields in
    // MenuColours.
    return {pal.color(QPalette::Button),     pal.color(QPalette::Base),
            pal.color(QPalette::Highlight),  pal.color(QPalette::HighlightedText),
            pal.color(QPalette::ButtonText), pal.color(QPalette::Disabled, QPalette::Text),
            pal.color(QPalette::Shadow),     pal.color(QPalette::WindowText)};
}

QColor odmColor(const QString& key, const MenuColours& c, bool flat)
{
    const QString k = key.toLower();
    // The fixed blue and white apply only if flat menus are on and the button and menu colours are
    // equal; otherwise the palette decides. Keys match in any letter case, and an unknown key
    // gives black.
    const bool flatLook = flat && c.btnFace == c.menu;
    if (k == u"selected")
        return flatLook ? QColor(0, 0, 255) : c.activeCaption;
    if (k == u"selectedtext")
        return c.highlightText;
    if (k == u"generaltext")
        return c.btnText;
    if (k == u"graytext")
        return c.grayText;
    if (k == u"bordercolor")
        return c.windowFrame;
    if (k == u"menubg")
        return c.btnFace;
    if (k == u"menubgreal")
        return flatLook ? QColor(255, 255, 255) : c.menu;
    if (k == u"menutext")
        return c.menuText;
    return QColor(0, 0, 0);
}

QColor odmColor(const QString& key)
{
    return odmColor(key, MenuColours::fromPalette(QApplication::palette("QMenu")), flatMenus);
}

// Goes, channel by channel, 85 per cent of the way from the darker value to the brighter: 100 and
// 200 give 185. The order of the two colours makes no difference.
QColor blendHighlight(const QColor& s, const QColor& b)
{
    const auto mix = [](int x, int y) {
        return channel(static_cast<float>(std::min(x, y)) +
                       static_cast<float>(std::abs(x - y)) * 0.85f);
    };
    return QColor(mix(s.red(), b.red()), mix(s.green(), b.green()), mix(s.blue(), b.blue()));
}

QColor gradientColour(const QColor& c1, const QColor& c2, int x, int w)
{
    // The share of the second colour runs from 0.3 at the left to 1 at x = w. With channels 0 and
    // 200 and w = 100, x = 0 gives 60, x = 50 gives 130 and x = 100 gives 200. The lower bound of
    // 1 prevents a division by zero.
    const double f = 0.7 * x / std::max(w, 1) + 0.3;
    const auto mix = [f](int a, int b) { return channel(static_cast<float>(a + (b - a) * f)); };
    return QColor(mix(c1.red(), c2.red()), mix(c1.green(), c2.green()), mix(c1.blue(), c2.blue()));
}

QColor disabledSelectionColour(const QColor& g)
{
    return QColor(channel(g.red() * 1.1f), channel(g.green() * 1.1f), channel(g.blue() * 1.1f));
}

void setOwnItems(QMenu* menu)
{
    menu->setProperty(kOwnItems, true);
}

// Splits a menu text into caption and shortcut: "|Copy\tCtrl+C" gives "Copy" and "Ctrl+C". With
// the tables in use, a shortcut found there replaces the one after the tab.
ItemText itemText(const QString& menuText, bool captionTables)
{
    ItemText t;
    const qsizetype tab = menuText.indexOf(u'\t');
    t.caption = tab < 0 ? menuText : menuText.left(tab);
    if (tab >= 0)
        t.shortcut = menuText.mid(tab + 1);
    if (t.caption.startsWith(u'|'))
        t.caption.remove(0, 1);
    const QString trimmed = t.caption.trimmed();
    if (trimmed.isEmpty() || !captionTables)
        return t;
    if (const QString* shortcut = odmShortcuts.find(trimmed))
        t.shortcut = *shortcut;
    // These come after the table lookup and so win over it. The trailing blank counts in the
    // measured width, which sets the key a little further from the right edge.
    static const std::pair<int, const char16_t*> insertMenus[] = {
        {1910, u"F10 "}, {1911, u"F11 "}, {1912, u"F12 "}};
    for (const auto& [id, key] : insertMenus)
        if (trimmed == ComBas::resText(id))
            t.shortcut = QString::fromUtf16(key);
    return t;
}

QString hintText(const QString& caption)
{
    const QString plain = withoutAmpersands(caption);
    const QString description = describer() ? describer()(plain) : QString();
    // Gives " Copy" alone, or " Copy: description" when the describer returns more than blanks.
    QString hint = u' ' + plain;
    if (!description.trimmed().isEmpty())
        hint += u": "_qs + description;
    return hint;
}

void setItemDescriber(ItemDescriber d)
{
    describer() = std::move(d);
}

void setPictureSource(PictureSource source)
{
    pictureSource() = std::move(source);
}

void odmAttach(QWidget* form, bool ownerDrawBar)
{
    // A form has at most one controller; attaching it again changes nothing, not even
    // ownerDrawBar.
    if (!form || controllerOf(form))
        return;
    // Worked out once per attachment, not at each paint, and shared: the latest attachment sets it
    // for all forms.
    highlightColor = blendHighlight(odmColor(u"selected"_qs), odmColor(u"menubg"_qs));
    auto* controller = new OdmController(form, ownerDrawBar);
    controllers().append(controller);
    controller->applyAll();
}

void odmDetach(QWidget* form)
{
    OdmController* controller = controllerOf(form);
    if (!controller)
        return;
    // The menus outlive the controller, so its filters, connections and styles are taken off
    // before it is deleted.
    controller->removeAll();
    controllers().removeAll(controller);
    delete controller;
    if (controllers().isEmpty()) {
        odmPictures.clear();
        odmShortcuts.clear();
    }
}

void odmMenuBarOwnerDraw(QWidget* form)
{
    if (OdmController* controller = controllerOf(form))
        controller->applyAll();
}

// Returns the item at an index of a menu array and creates it if needed; caption and visibility
// are set on each call. Gives null without a menu or for a negative index.
QAction* setMenuArrayItem(QMenu* menu, QList<QAction*>& items, int index, const QString& caption,
                          int checked)
{
    if (!menu || index < 0)
        return nullptr;
    // Gaps are filled with null: index 5 in a list of 3 makes it 6 long, with 3 and 4 empty until
    // they are asked for.
    if (index >= items.size())
        items.resize(index + 1, nullptr);
    QAction*& action = items[index];
    if (!action) {
        // Items stand in the order of their indexes, whatever the order of creation.
        QAction* before = nullptr;
        // Looks for the next higher index whose item is still in this menu. With 0 and 2 present,
        // item 1 goes before 2; if none follows, the null anchor makes insertAction append.
        for (qsizetype k = index + 1; k < items.size() && !before; ++k)
            if (items[k] && menu->actions().contains(items[k]))
                before = items[k];
        action = new QAction(menu);
        menu->insertAction(before, action);
        action->setCheckable(true);
        action->setChecked(false);
    }
    action->setSeparator(caption == u"-");
    action->setText(caption);
    action->setVisible(true);
    // Only 1 acts here; with any other value an existing item keeps its check state.
    if (checked == 1)
        action->setChecked(true);
    return action;
}

} // namespace modODMenus
