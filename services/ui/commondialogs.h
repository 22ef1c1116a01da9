#pragma once

#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

class QFont;

// The file, colour and font dialogs, placed in the middle of the screen. Each asks modal::answer
// first (kinds "openFile", "saveFile", "colour", "font"): the answer 0 takes what the dialog
// proposes (the given path, colour or font), any other answer cancels.
namespace modComDLG {

// Until unhookDialog(), every dialog window that opens is moved to (x, y); -1 centres it on that
// axis, and the first centred position is kept for the dialogs that follow.
void hookDialog(int x = -1, int y = -1);
void unhookDialog();

// Left and top of a window of this size centred on a screen of that size (halves rounded).
QPoint centredPosition(QSize window, QSize screen);

// Qt's filter text for a filter of "description|pattern|..." pairs; empty for all files.
QString qtFilter(const QString& filter);

// The chosen file, or "" when cancelled. Starts in the folder of path with its file proposed.
// With multiSelect and several files the answer is the folder and the names, joined by NUL.
QString showOpenDialog(const QString& path, const QString& filter, const QString& title,
                       bool multiSelect);
// The chosen file, or "" when cancelled; asks before an existing file is replaced. With
// filterSuffix a name that ends in none of the filter's types ("run1.5") gets the chosen type's
// extension, before that question.
QString showSaveDialog(const QString& path, const QString& filter, const QString& title,
                       bool filterSuffix = false);

} // namespace modComDLG

namespace ComBas {

// The colour dialog starting at colour; true with the chosen colour, false (colour unchanged)
// when cancelled.
bool chooseColor(QRgb& colour);

// The font dialog starting at font; true with the chosen font, false (font unchanged) when
// cancelled.
bool chooseFont(QFont& font);

} // namespace ComBas
