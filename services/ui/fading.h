#pragma once

#include <QRgb>

#include <functional>

class QWidget;

// One opacity for all windows, and fading in and out. Opacity is what the window manager makes
// of QWidget::setWindowOpacity: a compositor is needed for it to show, and the offscreen platform
// ignores it. The see-through colour key has no Qt equivalent: only the opacity is applied.
namespace modSpecialEffects {

inline bool effectsOn = false;    // window effects (settings entry 40, field 20)
inline int windowAlpha = 0;       // 0..255; 0 = not read yet (settings entry 59, field 0)
inline bool fadeOnUnload = false; // set while a close command unloads diagram or editor windows

// Sets one opacity step on a window. Tests install a recorder; nullptr restores the real setter.
using OpacitySetter = std::function<void(QWidget* window, int alpha)>;
void setOpacitySetter(OpacitySetter setter);

void setWindowAlpha(QWidget* window, int alpha, bool useColourKey = false,
                    QRgb colourKey = 0xFFFFFF);

// The opacity a fade reaches: windowAlpha (read from the settings when 0, 0 there gives 255),
// 200 when that is below 25.
int fadeLevel();

// Shows and fades the window in, or fades it out (the caller then closes it). The window is
// shown once and faded by its opacity only: a modal dialog stays shown for its exec(). While it
// fades, the window takes no input, and a close or delete request waits until the fade has ended.
void fadeForm(QWidget* form, bool fadeIn);

} // namespace modSpecialEffects

namespace ComBas {
inline bool fadeRunning = false; // true while a fade-in makes its window visible
} // namespace ComBas
