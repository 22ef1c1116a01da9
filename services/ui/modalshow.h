#pragma once

#include "platform/ui/escapepoller.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QDialog;
class QWidget;

namespace ComBas {

// Shows a modal dialog once (stay-on-top applied before it appears), fades it in by opacity on
// the shown window and waits for its answer. A watch makes sure the wait never outlives a
// dialog that the window manager did not put on the screen. Shown while an evaluation runs, the
// dialog is a box of the evaluation with the given kind of keys (see EvaluationGuard).
int execDialog(QDialog& dialog,
               EvaluationGuard::BoxKeys keys = EvaluationGuard::BoxKeys::All);

// Watches a shown modal dialog until its window is on the screen. When it is not there after
// raiseAfterMs, the watch raises and activates it; when it still is not there after rejectAfterMs,
// it rejects the dialog, which ends the modal wait. Time comes from keystate::clock().
class DialogWatch : public QObject {
public:
    static constexpr int raiseAfterMs = 2000;
    static constexpr int rejectAfterMs = 5000;

    explicit DialogWatch(QDialog& dialog);

    // One look at the dialog (the timer calls it); false once the watch has ended.
    bool check();

    // Whether a window is on the screen; tests install their own, nullptr restores the real one
    // (the window is exposed).
    using OnScreen = std::function<bool(const QWidget*)>;
    static void setOnScreen(OnScreen onScreen);

private:
    QPointer<QDialog> dialog_;
    QTimer timer_;
    qint64 startMs_;
    bool raised_ = false;
};

} // namespace ComBas
