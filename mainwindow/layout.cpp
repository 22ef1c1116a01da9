/*
 * Computes the main window's rectangles from plain numbers and keeps no state between calls. The
 * client size is first raised to the minimum; the bottom bars are then taken off its height, the
 * buttons and adverts are placed upwards from that line, and the worksheet gets the rest. The
 * minimum and the layout share belowEditor, so a change there moves both. A separate function
 * shifts a tool window after a resize.
 */
#include "mainwindow/layout.h"

#include <algorithm>

namespace mainwindow {

namespace {

// The height between the worksheet's bottom and the bottom panels: the buttons, and with the
// adverts on the advert panel.
double belowEditor(const LayoutInput& in)
{
    return (in.adverts ? 2.6 : 1.4) * in.buttonHeight;
}

constexpr double advertPanelWidth = 5000;

// The width from the client's left edge to the right edge of the advert panel.
double advertPanelRight(const LayoutInput& in)
{
    return 2 * in.px + advertPanelWidth;
}

} // namespace

double minClientHeight(const LayoutInput& in)
{
    const double stacked = in.py + in.toolbarHeight + in.editorMinHeight + belowEditor(in) +
                           in.formulaHeight + in.helpHeight + in.statusHeight;
    // With h = 315 the first bound is 2100. A least editor height of 0 switches the stacked bound
    // off.
    return std::max(in.buttonHeight * 20 / 3, in.editorMinHeight > 0 ? stacked : 0.0);
}

double minClientWidth(const LayoutInput& in)
{
    // Beside the advert panel the buttons keep a gap of two pixels.
    const double buttons = in.adverts ? advertPanelRight(in) + 2 * in.px + in.closeWidth +
                                            0.2 * in.buttonHeight
                                      : 3 * in.commandsWidth;
    return std::max(buttons, in.statusMinWidth);
}

LayoutResult layoutMainWindow(const LayoutInput& in)
{
    LayoutResult r;
    const double h = in.buttonHeight, w0 = in.closeWidth, w1 = in.commandsWidth;
    const double px = in.px, py = in.py, tb = in.toolbarHeight;
    r.clientHeight = std::max(in.clientHeight, minClientHeight(in));
    r.clientWidth = std::max(in.clientWidth, minClientWidth(in));
    const double SW = r.clientWidth, SH = r.clientHeight;
    // B is the top edge of the formula panel; with all three bars hidden it is the client's
    // bottom.
    const double B = SH - in.statusHeight - in.helpHeight - in.formulaHeight;

    r.closeButton = {SW - w0 - 0.2 * h, B - 1.2 * h, w0, h};
    if (in.adverts) {
        r.commandsButton = {SW - w0 - 0.2 * h, B - 2.4 * h, w1, h};
        r.editor = {px, py + tb, SW - 3 * px, B - belowEditor(in) - tb};
    } else {
        r.commandsButton = {SW - w0 - 0.4 * h - w1, r.closeButton.top, w1, h};
        r.editor = {px, py + tb, SW - 3 * px, B - belowEditor(in) - tb};
    }

    r.gutterVisible = in.lineNumbers;
    if (in.lineNumbers) {
        // The gutter is cut from the editor's left side, so the editor's right edge stays put.
        r.gutter = {r.editor.left, r.editor.top, in.gutterTextWidth + 12 * px, r.editor.height};
        r.editor.left += r.gutter.width;
        r.editor.width -= r.gutter.width;
    }

    const double advertTop = B - 2.6 * h;
    r.advertLabel = {2 * px, advertTop + 2 * py, 0, in.advertLabelHeight};
    // The label's height cancels out: the panel ends two pixels above B.
    r.advertPanel = {2 * px, advertTop + 4 * py + in.advertLabelHeight, advertPanelWidth,
                     2.6 * h - 6 * py - in.advertLabelHeight};
    // At most 245 pixels wide, and narrower when needed to end two pixels before the commands
    // button.
    r.logo = {2 * px, r.closeButton.top - 0.1 * h,
              std::min(SW - w0 - 0.4 * h - w1 - 4 * px, 245 * px), 1.2 * h};
    r.hideLabel = {r.advertPanel.left + r.advertPanel.width - in.hideLabelWidth - 3 * px,
                   advertTop + 2 * py, in.hideLabelWidth, 0};
    r.advertTextHeight = r.advertPanel.height;
    r.advertVisible = in.adverts;
    r.logoVisible = !in.adverts;

    r.helpTop = SH - in.helpHeight - in.statusHeight;
    r.formulaTop = SH - in.formulaHeight - in.statusHeight - in.helpHeight;
    return r;
}

QPointF followResize(QPointF tool, const QRectF& main, double lastWidth, double lastHeight)
{
    const double dx = tool.x() - main.left();
    // Offsets of 0 or less stay unscaled. An offset of 2000 becomes 2500 when the width grows from
    // 4000 to 5000.
    if (dx > 0 && lastWidth != 0)
        tool.setX(dx * main.width() / lastWidth + main.left());
    const double dy = tool.y() - main.top();
    if (dy > 0 && lastHeight != 0)
        tool.setY(dy * main.height() / lastHeight + main.top());
    return tool;
}

} // namespace mainwindow
