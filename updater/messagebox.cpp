#include "updater/messagebox.h"

#include "platform/core/keystate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace updater {
namespace {

QMessageBox::StandardButton standardButton(const QString& name)
{
    if (name == u"Retry")
        return QMessageBox::Retry;
    if (name == u"Cancel")
        return QMessageBox::Cancel;
    if (name == u"Yes")
        return QMessageBox::Yes;
    if (name == u"No")
        return QMessageBox::No;
    return QMessageBox::Ok;
}

} // namespace

int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& buttons)
{
    if (const std::optional<int> answer =
            modal::answer({QStringLiteral("message"), title, text, buttons, 0}))
        return *answer;
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    for (const QString& name : buttons)
        box.addButton(standardButton(name));
    box.setDefaultButton(standardButton(buttons.value(0)));
    box.setEscapeButton(standardButton(buttons.value(buttons.size() - 1)));
    // Wide enough for its whole title beside the window manager's icon and buttons.
    constexpr int titleBarExtras = 120; // pixels
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(QFontMetrics(QApplication::font()).horizontalAdvance(title)
                                          + titleBarExtras,
                                      0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    const int index = buttons.indexOf(
        [&] {
            for (const QString& name : buttons)
                if (box.clickedButton() == box.button(standardButton(name)))
                    return name;
            return buttons.value(buttons.size() - 1);
        }());
    return index < 0 ? int(buttons.size()) - 1 : index;
}

} // namespace updater
