#pragma once

#include <QString>

// The generated chapters of the manual, read from what the program itself shows: the Functions
// menu (syntax and description of every entry, by submenu), the built-in names the menu does
// not list, the unit table and the constants menu, in the current language.
namespace manual {

struct Reference {
    QString functions; // HTML: a level-2 heading per family, in the order of the menu
    QString units;     // HTML: a level-2 heading per category
    QString constants; // HTML: a level-2 heading per group of the constants menu
};

// Needs a QApplication; builds the program's menus and tables for it.
Reference buildReference();

} // namespace manual
