#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPalette;
class QWidget;

// The program's own look of the menu bar and the menus of a window: a picture column with
// pictures or check marks, highlighted items in a colour gradient, shortcut texts at the right,
// and the description of the highlighted item in the main window's status panel "hint".
// Drawn by a proxy style that is given to the window's menu bar and menus.
namespace modODMenus {

// A table keyed by item caption: the caption trimmed, letter case ignored. Adding under a key
// that is present leaves the older entry; removing a key that is absent changes nothing.
template <typename T>
class CaptionTable {
public:
    bool add(const QString& caption, const T& item)
    {
        const QString k = key(caption);
        if (items_.contains(k))
            return false;
        items_.insert(k, item);
        return true;
    }
    // Replaces an entry that is present.
    void set(const QString& caption, const T& item) { items_.insert(key(caption), item); }
    void remove(const QString& caption) { items_.remove(key(caption)); }
    const T* find(const QString& caption) const
    {
        const auto it = items_.constFind(key(caption));
        return it == items_.cend() ? nullptr : &*it;
    }
    bool contains(const QString& caption) const { return items_.contains(key(caption)); }
    int size() const { return int(items_.size()); }
    void clear() { items_.clear(); }

private:
    static QString key(const QString& caption) { return caption.trimmed().toCaseFolded(); }
    QHash<QString, T> items_;
};

// A menu picture: a picture and its mask, resource numbers below 1000, entries of the main
// window's picture list from 1000 on (1001 is its first picture).
struct OdmPicture {
    int picture = 0;
    int mask = 0;
    bool operator==(const OdmPicture&) const = default;
};

// Pictures drawn at the left of every item whose caption is a key; an item without an entry
// shows the action's own icon, if any.
inline CaptionTable<OdmPicture> odmPictures;
// Shortcut texts drawn right-aligned beside every item whose caption is a key.
inline CaptionTable<QString> odmShortcuts;
// Turns a picture pair into what the menu draws (installed by the main window).
using PictureSource = std::function<QIcon(const OdmPicture&)>;
void setPictureSource(PictureSource source);
// Fill of hot menu-bar items and text background of highlighted items (set by odmAttach).
inline QColor highlightColor;
// The flat menu look of the newer systems; Qt's menus are flat on every platform we run on.
inline bool flatMenus = true;

// The system colours the menus are drawn with.
struct MenuColours {
    QColor btnFace, menu, activeCaption, highlightText, btnText, grayText, windowFrame, menuText;
    static MenuColours fromPalette(const QPalette& palette);
};

// The colour for a key ("selected", "selectedtext", "generaltext", "graytext", "bordercolor",
// "menubg", "menubgreal", "menutext"; letter case ignored); black for any other key.
QColor odmColor(const QString& key, const MenuColours& colours, bool flat);
QColor odmColor(const QString& key);

// Per channel 85 % of the way from the darker to the lighter of the two colours.
QColor blendHighlight(const QColor& selected, const QColor& menuBackground);
// Column x of an item w pixels wide in the gradient from c1 (30 % towards c2) to c2.
QColor gradientColour(const QColor& c1, const QColor& c2, int x, int w);
// Colour of a disabled highlighted item: each channel of graytext times 1.1, at most 255.
QColor disabledSelectionColour(const QColor& grayText);

// What an item shows for its menu text (caption, then a tab and a shortcut, as Qt passes it):
// the caption without a leading "|", and the shortcut from the tab part, odmShortcuts or the
// three insert menus (F10, F11, F12).
struct ItemText {
    QString caption;
    QString shortcut;
};
// Without the caption tables only the tab part gives a shortcut.
ItemText itemText(const QString& menuText, bool captionTables = true);

// The items of this menu show their own captions only: no picture or shortcut of the caption
// tables, which belong to other items of the same caption.
void setOwnItems(QMenu* menu);

// The status text for a highlighted item: " " and the caption without "&", then ": " and its
// description when it has one.
QString hintText(const QString& caption);

// The description of an insert-menu item by its caption without "&" (ComBas.getItemDescription).
using ItemDescriber = std::function<QString(const QString& caption)>;
void setItemDescriber(ItemDescriber describer);

// Starts the look for a window's menus (and its menu bar with ownerDrawBar); ends it.
void odmAttach(QWidget* form, bool ownerDrawBar);
void odmDetach(QWidget* form);
// Gives the look again to the menu bar and every menu of the window, after a menu build.
void odmMenuBarOwnerDraw(QWidget* form);

// Item index of a menu array: created (unchecked) when missing, then captioned ("-" makes a
// separator), made visible and checked when checked is 1.
QAction* setMenuArrayItem(QMenu* menu, QList<QAction*>& items, int index, const QString& caption,
                          int checked);

} // namespace modODMenus
