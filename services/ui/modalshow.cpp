/*
 * Runs a dialog's modal wait in two stages: a fade-in that already processes events, then exec()
 * with a DialogWatch beside it. The watch polls every 100 ms from its own timer and stops once the
 * window is on the screen, is hidden or has been rejected.
 */
#include "services/ui/modalshow.h"

#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/keyboardfocus.h"
#include "services/ui/fading.h"
#include "services/ui/ontop.h"

#include <QDialog>
#include <QWindow>

namespace ComBas {
namespace {

DialogWatch::OnScreen& onScreenCheck()
{
    static DialogWatch::OnScreen check;
    return check;
}

bool isOnScreen(const QWidget* window)
{
    if (onScreenCheck())
        return onScreenCheck()(window);
    return window->windowHandle() && window->windowHandle()->isExposed();
}

} // namespace

int execDialog(QDialog& dialog, EvaluationGuard::BoxKeys keys)
{
    EvaluationGuard::keepTypedAhead(&dialog, keys);
    applyOnTop(&dialog); // before the show: changing the flags of a shown window hides it
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    int answer = QDialog::Rejected;
    // The dialog can end during the fade; exec() would then show it again and wait, so the answer
    // is caught here.
    const QMetaObject::Connection finished =
        QObject::connect(&dialog, &QDialog::finished, [&answer](int r) { answer = r; });
    modSpecialEffects::fadeForm(&dialog, true);
    // The lambda holds a reference to a local variable and must not stay connected after this
    // function returns.
    QObject::disconnect(finished);
    if (!dialog.isVisible())
        return answer; // ended while it faded in
    DialogWatch watch(dialog);
    return dialog.exec(); // the dialog is shown already: exec() only waits
}

DialogWatch::DialogWatch(QDialog& dialog) : dialog_(&dialog), startMs_(keystate::clock().nowMs())
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!check())
            timer_.stop();
    });
    timer_.start();
}

bool DialogWatch::check()
{
    if (!dialog_ || !dialog_->isVisible() || isOnScreen(dialog_))
        return false;
    const qint64 waited = keystate::clock().nowMs() - startMs_;
    // Tested before the raise, so a first look after 5000 ms rejects at once; looks at 2000 and
    // 2100 ms raise the dialog only once.
    if (waited >= rejectAfterMs) {
        dialog_->reject();
        return false;
    }
    if (waited >= raiseAfterMs && !raised_) {
        raised_ = true;
        dialog_->raise();
        keyboardfocus::ask(dialog_);
    }
    return true;
}

void DialogWatch::setOnScreen(OnScreen onScreen)
{
    onScreenCheck() = std::move(onScreen);
}

} // namespace ComBas
