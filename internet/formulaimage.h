#pragma once

#include <QString>

#include <functional>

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

// Runs show, the step that changes the box; the caller may look at the box around it.
using Presenter = std::function<void(const std::function<void()>& show)>;

// Fetches the picture of text into box (rerender: of the text of the last request without
// rerender) without waiting: the picture is shown when it arrives, through present when given.
// A newer request replaces one still waiting. A text that is blank clears the box at once; a
// failed fetch keeps a picture of the same text and clears a picture of another. A service that
// did not answer in time is off for the pictures asked by themselves until the user asks again
// (internet::askAgain), which the status bar says once.
void loadFormulaImage(const QString& text, bool rerender, QLabel* box,
                      const Presenter& present = {});
// A request waits for its picture.
bool formulaImagePending();

} // namespace ComBas
