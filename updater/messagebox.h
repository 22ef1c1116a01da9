#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace updater {

// The system's plain message box, without an icon. buttons are among "OK", "Retry", "Cancel",
// "Yes", "No"; the answer is the index of the pressed one (the last when the box was closed).
// captions, when given, are the buttons' shown texts in the same order; every button shows a
// letter that Alt and it press. Asks modal::answer first, so tests answer it. A box onTop
// stays above every other window, another program's too.
int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& buttons,
        const QStringList& captions = {}, bool onTop = false);

} // namespace updater
