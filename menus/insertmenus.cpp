/*
 * Receives the entries that buildKeywordTables() reports and turns them into menu actions. build()
 * first hides the function and constant entries, then passes itself as the sink, and each callback
 * shows, captions and tags the entry at its position again. Functions and constants are written
 * twice, to the pop-up and to the menu bar, while operators exist in the pop-up alone.
 */
#include "menus/insertmenus.h"

#include "engine/enginetables.h"
#include "services/names.h"

#include <QAction>
#include <QMenu>

namespace {

// The element at position of an item array, created when missing; shown and enabled.
QAction* element(QMenu* menu, QList<QAction*>& items, int position)
{
    // Skipped positions stay null: with 2 items, position 4 grows the array to 5 and leaves 2 and
    // 3 empty, which is why hideAll() tests each pointer.
    if (position >= items.size())
        items.resize(position + 1, nullptr);
    // A reference, so that a newly created action is stored in the array and found again by the
    // next build.
    QAction*& action = items[position];
    if (!action)
        action = menu->addAction(QString());
    action->setVisible(true);
    action->setEnabled(true);
    return action;
}

void setEntry(QAction* item, const QString& caption, const QString& tag)
{
    // Set on each call, since a reused entry may have been a separator in the last build and a
    // normal item now.
    item->setSeparator(caption.trimmed() == u"-");
    item->setText(caption);
    // A null tag keeps the data of an earlier build; an empty but non-null one replaces it.
    if (!tag.isNull())
        item->setData(tag);
}

void hideAll(const QList<QAction*>& items)
{
    for (QAction* item : items)
        if (item)
            item->setVisible(false);
}

} // namespace

InsertMenuBuilder::InsertMenuBuilder(MainMenus& menus, SwatchPainter drawSwatch)
    : menus_(menus), drawSwatch_(std::move(drawSwatch))
{
}

void InsertMenuBuilder::build(EvalState& state, KeywordTables& tables)
{
    for (ConstantMenu* c : {&menus_.pkConst, &menus_.mnuConst})
        for (const QList<QAction*>& items : c->items)
            hideAll(items);
    for (FunctionMenu* f : {&menus_.pkFunc, &menus_.mnuFunc})
        for (const QList<QAction*>& items : f->items)
            hideAll(items);
    buildKeywordTables(state, tables, this);
}

void InsertMenuBuilder::constantItem(int group, int position, const QString& caption,
                                     const QString& tag)
{
    for (ConstantMenu* c : {&menus_.pkConst, &menus_.mnuConst}) {
        // The item array is chosen by the group itself, the submenu through groupOf.
        const auto g = std::size_t(group);
        QMenu* submenu = c->groups[std::size_t(ConstantMenu::groupOf[g])];
        setEntry(element(submenu, c->items[g], position), caption, tag);
    }
}

void InsertMenuBuilder::colourSwatch(const QString& caption, qint32 colour)
{
    if (drawSwatch_)
        drawSwatch_(caption, colour);
}

void InsertMenuBuilder::operatorItem(int id, const QString& caption, const QString& tag)
{
    QAction*& item = menus_.pkOPs[id];
    if (!item) {
        // Items in order of their ids, whatever order they are created in.
        const auto next = menus_.pkOPs.upper_bound(id);
        // With ids 1 and 5 present, a new 3 goes in front of 5; a new 7 has no successor, and a
        // null "before" makes Qt append it.
        QAction* before = next != menus_.pkOPs.end() ? next->second : nullptr;
        item = new QAction(menus_.pkOP);
        menus_.pkOP->insertAction(before, item);
    }
    item->setVisible(true);
    setEntry(item, caption, tag);
}

void InsertMenuBuilder::functionMenu(int menu, const QString& caption)
{
    for (FunctionMenu* f : {&menus_.pkFunc, &menus_.mnuFunc}) {
        QMenu* submenu = f->submenus[std::size_t(menu)];
        submenu->setTitle(caption);
        submenu->menuAction()->setVisible(true);
        submenu->menuAction()->setEnabled(true);
    }
}

void InsertMenuBuilder::functionItem(int menu, int position, const QString& caption,
                                     const QString& syntax)
{
    // A name this version does not have would insert a call that cannot work: not offered.
    const qsizetype paren = syntax.indexOf(u'(');
    const bool absent =
        EngineTables::isAbsentFunction((paren < 0 ? syntax : syntax.left(paren)).trimmed());
    for (FunctionMenu* f : {&menus_.pkFunc, &menus_.mnuFunc}) {
        QAction* item =
            element(f->submenus[std::size_t(menu)], f->items[std::size_t(menu)], position);
        setEntry(item, caption, syntax);
        // Must follow element(), which makes the entry visible. The hidden entry still keeps its
        // position.
        if (absent)
            item->setVisible(false);
    }
}

QString functionTemplate(const QString& syntax)
{
    QString caption = syntax;
    return ComBas::funcCaption(caption, false);
}
