/*
 * Asks a question in a message box and answers with the index of the pressed button. A hook behind
 * modal::answer() may settle it before a window is built. Otherwise the names choose the roles,
 * the captions supply the shown texts, and the button's position in the list becomes the answer.
 */
#include "updater/messagebox.h"

#include "platform/core/keystate.h"
#include "services/ui/msgdialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <vector>

namespace updater {
namespace {

// Takes the name, not the caption, so roles do not depend on the language. "OK", "Retry" and
// unknown names accept.
QMessageBox::ButtonRole buttonRole(const QString& name)
{
    if (name == u"Cancel")
        return QMessageBox::RejectRole;
    if (name == u"Yes")
        return QMessageBox::YesRole;
    if (name == u"No")
        return QMessageBox::NoRole;
    return QMessageBox::AcceptRole;
}

} // namespace

int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& buttons,
        const QStringList& captions, bool onTop)
{
    if (const std::optional<int> answer =
            modal::answer({QStringLiteral("message"), title, text, buttons, 0}))
        return *answer;
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    QStringList shown;
    // A button without a caption shows its name, so captions may be shorter than buttons.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        shown.append(i < captions.size() ? captions[i] : buttons[i]);
    shown = ComBas::withMnemonics(shown);
    // Buttons of our own, so that their texts keep the letters the platform's would drop.
    std::vector<QPushButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added.push_back(box.addButton(shown[i], buttonRole(buttons[i])));
    if (!added.empty()) {
        // The order matters: the first button is the default and the last is what Escape presses,
        // so "Retry", "Cancel" gives 1 on Escape.
        box.setDefaultButton(added.front());
        box.setEscapeButton(added.back());
    }
    // Wide enough for its whole title beside the window manager's icon and buttons.
    constexpr int titleBarExtras = 120; // pixels
    // An extra row of no height across all columns forces the minimum width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(QFontMetrics(QApplication::font()).horizontalAdvance(title)
                                          + titleBarExtras,
                                      0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    const auto clicked = std::find(added.begin(), added.end(), box.clickedButton());
    // Without a match the last index is returned, which is -1 for an empty list.
    return clicked == added.end() ? int(buttons.size()) - 1 : int(clicked - added.begin());
}

} // namespace updater
