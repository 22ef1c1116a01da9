#pragma once

#include <QString>

class QLabel;

// The formula picture: the formula text goes to the rendering service, and the PNG picture it
// answers is shown in the main window's formula box.
namespace ComBas {

// Letters and digits stay, a blank becomes "+", every other Windows-1252 byte "%HH".
QString urlEncode(const QString& text);

// The request text of the formula display for a formula and its result: decimal commas become
// points, the calls int, SUM, diff and if and the words SQR and PI are written in the rendering
// service's syntax, ";" becomes ",", and " = " and the result follow when there is one.
QString formulaImageText(QString formula, const QString& result);

// Fetches the picture of text into box (rerender: of the text of the last request without
// rerender). A text that is blank clears the box; a failed fetch keeps the picture shown.
// Nothing is reported.
void loadFormulaImage(const QString& text, bool rerender, QLabel* box);

} // namespace ComBas
