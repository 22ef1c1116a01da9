#pragma once

#include "menus/mainmenus.h"
#include "worksheet/keywords.h"

#include <functional>

struct EvalState;

// Fills the insert menus of functions, operators and constants of the pop-up and the menu bar
// from one walk of the text table, which also rebuilds the keyword tables, the user variables
// of the constants and colours and the plot palette. Entries are reused by position; entries
// past the last of a build are hidden.
class InsertMenuBuilder final : public InsertMenuSink {
public:
    // drawSwatch draws and registers the menu picture of a colour under its caption.
    using SwatchPainter = std::function<void(const QString& caption, qint32 colour)>;

    InsertMenuBuilder(MainMenus& menus, SwatchPainter drawSwatch);

    void build(EvalState& state, KeywordTables& tables);

    void constantItem(int group, int position, const QString& caption,
                      const QString& tag) override;
    void colourSwatch(const QString& caption, qint32 colour) override;
    void operatorItem(int id, const QString& caption, const QString& tag) override;
    void functionMenu(int menu, const QString& caption) override;
    void functionItem(int menu, int position, const QString& caption,
                      const QString& syntax) override;

private:
    MainMenus& menus_;
    SwatchPainter drawSwatch_;
};

// The text a click on a function entry inserts: its syntax text up to the first "(", or "()"
// when the brackets are empty ("sin(", "now()"); empty without "(".
QString functionTemplate(const QString& syntax);
