#include "services/ui/altletters.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace ComBas {
namespace {

// A mnemonic's key is taken by the shortcuts before it reaches the line edit; what comes on to
// the line edit has no mnemonic and is dropped.
class AltLetterFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::KeyPress && takesText(watched)
               && isAltMnemonicKey(*static_cast<QKeyEvent*>(event));
    }

    // A combo box and a spin box hand their keys to their line edit directly.
    static bool takesText(QObject* widget)
    {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
            return true;
        const auto* combo = qobject_cast<QComboBox*>(widget);
        return combo && combo->isEditable();
    }
};

} // namespace

bool isAltMnemonicKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const QString text = event.text();
    return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

void keepAltLettersOutOfLineEdits()
{
    if (!qApp)
        return;
    static QPointer<QObject> filter;
    if (filter)
        return;
    filter = new AltLetterFilter;
    filter->setParent(qApp); // lives as long as the application
    qApp->installEventFilter(filter);
}

} // namespace ComBas
