#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace updater {

// The system's plain message box, without an icon. buttons are among "OK", "Retry", "Cancel",
// "Yes", "No"; the answer is the index of the pressed one (the last when the box was closed).
// Asks modal::answer first, so tests answer it.
int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& buttons);

} // namespace updater
