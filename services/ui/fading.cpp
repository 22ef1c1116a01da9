/*
 * Fades windows by stepping their opacity while the event loop runs between the steps, so repaints
 * go on but so does other event handling. fadeForm gathers the windows that fade together,
 * FadeGuard filters their events as long as the loop lasts, and each step goes through
 * setWindowAlpha, which hands it to an installed setter or else to the platform. fadeLevel
 * supplies the end point from the cached windowAlpha. Without effects or visible opacity a fade-in
 * still shows its windows and a fade-out does nothing.
 */
#include "services/ui/fading.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "platform/ui/keyboardfocus.h"
#include "platform/ui/windowsystem.h"
#include "services/settings.h"
#include "services/ui/appwindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace modSpecialEffects {
namespace {

OpacitySetter& opacitySetter()
{
    static OpacitySetter setter;
    return setter;
}

int alphaFromSettings()
{
    QString field =
        ComBas::recField(0, ComBas::readSetting(59), true, false, {}, ComBas::fieldSep, 255.0);
    try {
        // Clamped before the cast so that the value fits an int. A value such as -7 ends as -1
        // rather than 0: fadeLevel takes 0 for unset and gives 255, but turns -1 into 200.
        const double value = rt::val(field.replace(u',', u'.'));
        return static_cast<int>(std::nearbyint(std::clamp(value, -1.0, 255.0)));
    } catch (const checked::ArithmeticError&) {
        return 0;
    }
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Keeps the fading windows out of reach while events are processed between the steps: input is
// dropped, and close and delete requests are replayed once the fade is over.
class FadeGuard : public QObject {
public:
    explicit FadeGuard(const QList<QPointer<QWidget>>& windows) : windows_(windows)
    {
        qApp->installEventFilter(this);
    }
    ~FadeGuard() override
    {
        // The filter goes first: the close() calls below would otherwise be caught by it again.
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& w : std::as_const(closeLater_))
            if (w)
                w->close();
        for (const QPointer<QWidget>& w : std::as_const(deleteLater_))
            if (w)
                w->deleteLater();
    }
    void dropCloseRequests() { replayCloses_ = false; }

protected:
    // Input is swallowed for a fading window and its child widgets; close and delete requests are
    // held only when they reach the window itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* target = qobject_cast<QWidget*>(watched);
        if (!target)
            return false;
        for (const QPointer<QWidget>& w : std::as_const(windows_)) {
            if (!w)
                continue;
            if (isInputEvent(event->type()) && (w == target || w->isAncestorOf(target)))
                return true;
            if (w != target)
                continue;
            if (event->type() == QEvent::DeferredDelete) {
                deleteLater_.append(w);
                return true;
            }
            if (event->type() == QEvent::Close) {
                if (replayCloses_)
                    closeLater_.append(w);
                // A close event starts out accepted, so without ignore() QWidget::close would hide
                // the window although the filter swallowed the event.
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> windows_;
    QList<QPointer<QWidget>> closeLater_;
    QList<QPointer<QWidget>> deleteLater_;
    bool replayCloses_ = true;
};

QList<QWidget*> loadedWindows(const std::function<QList<QWidget*>()>& list)
{
    return list ? list() : QList<QWidget*>{};
}

// Whether opacity steps can show: the platform shows opacity, or a test records the steps.
bool opacityShows()
{
    return opacitySetter() || windowsystem::showsOpacity();
}

void setAlpha(const QList<QPointer<QWidget>>& windows, int alpha)
{
    for (const QPointer<QWidget>& w : windows)
        if (w)
            setWindowAlpha(w, alpha);
}

} // namespace

void setOpacitySetter(OpacitySetter setter)
{
    opacitySetter() = std::move(setter);
}

void setWindowAlpha(QWidget* window, int alpha, bool /*useColourKey*/, QRgb /*colourKey*/)
{
    if (!window)
        return;
    alpha = std::clamp(alpha, 0, 255);
    if (opacitySetter())
        opacitySetter()(window, alpha);
    else if (windowsystem::showsOpacity())
        window->setWindowOpacity(alpha / 255.0);
}

// A cached 24 gives 200, 25 stays 25 and 300 gives 255. The settings are read only while
// windowAlpha is 0.
int fadeLevel()
{
    if (windowAlpha == 0)
        windowAlpha = alphaFromSettings();
    if (windowAlpha == 0)
        windowAlpha = 255;
    return windowAlpha < 25 ? 200 : std::min(windowAlpha, 255);
}

void fadeForm(QWidget* form, bool fadeIn)
{
    if (!form)
        return;
    const int level = fadeLevel();
    const ComBas::AppWindows& app = ComBas::appWindows();
    const bool isMain = form == app.mainWindow;
    // The keypad comes and goes with a main window that is on the screen, never alone.
    QPointer<QWidget> keypad = isMain && !form->isMinimized() ? app.keypad : nullptr;

    QList<QPointer<QWidget>> group{form};
    if (keypad)
        group.append(keypad);

    if (fadeIn) {
        ComBas::fadeRunning = true;
        for (const QPointer<QWidget>& w : std::as_const(group)) {
            // Made transparent before the show, so that the window does not flash at full opacity
            // ahead of the first step.
            setWindowAlpha(w, 0);
            keyboardfocus::show(w);
        }
        // A Wayland window cannot ask for the focus; one whose user turned to another program
        // does not.
        if (isMain && windowsystem::placesWindows())
            keyboardfocus::ask(form);
        ComBas::fadeRunning = false;
    } else {
        if (!effectsOn || !opacityShows())
            return;
        if (isMain) {
            for (QWidget* w : loadedWindows(app.diagramWindows))
                group.append(w);
            for (QWidget* w : loadedWindows(app.editorWindows))
                group.append(w);
        }
    }

    if (effectsOn && opacityShows()) {
        FadeGuard guard(group);
        // The caller closes the window after a fade-out, so close requests made meanwhile are
        // dropped instead of replayed.
        if (!fadeIn)
            guard.dropCloseRequests();
        // processEvents can destroy the window; this pointer then turns null and ends the loop,
        // where the raw form would dangle.
        const QPointer<QWidget> self(form);
        if (fadeIn) {
            // At level 255 the steps run 1, 7 and so on to 253; the setAlpha after the loops sets
            // the exact level, also when no steps ran.
            for (int a = 1; a <= level && self; a += 6) {
                setAlpha(group, a);
                QCoreApplication::processEvents();
            }
        } else {
            // From level 255 the steps run 254, 248 and so on to 2, so the last one need not reach
            // 0.
            for (int a = level - 1; a >= 0 && self; a -= 6) {
                setAlpha(group, a);
                QCoreApplication::processEvents();
            }
        }
    }
    if (fadeIn)
        setAlpha(group, level);
}

} // namespace modSpecialEffects
