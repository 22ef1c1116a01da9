#pragma once

#include <QPointF>
#include <QRectF>

// The arithmetic of the main window's layout pass, in twips, free of widgets: where the
// buttons, the worksheet editor, the line-number gutter, the advert panel or the logo and the
// two bottom panels go for a client area, the bar heights, the views and the twips per pixel.
namespace mainwindow {

struct TwipsRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

struct LayoutInput {
    double clientWidth = 0;       // SW
    double clientHeight = 0;      // SH
    double toolbarHeight = 0;     // tb, 0 when the toolbar is hidden
    double statusHeight = 0;      // sb, 0 when hidden
    double helpHeight = 0;        // hb, 0 when hidden
    double formulaHeight = 0;     // fd, 0 when hidden
    bool adverts = false;         // A
    bool lineNumbers = false;     // G
    double px = 15;               // twips per pixel, horizontally
    double py = 15;               // and vertically
    double buttonHeight = 315;    // h
    double closeWidth = 1245;     // w0
    double commandsWidth = 1245;  // w1
    double advertLabelHeight = 0; // lblAD
    double hideLabelWidth = 0;    // lblH
    double gutterTextWidth = 0;   // "2999" in the editor's font
    double editorMinHeight = 0;   // the worksheet's least readable height
    double statusMinWidth = 0;    // the status bar's panels side by side, 0 when hidden
};

struct LayoutResult {
    // The client area after the minimum size; larger than the input when the window must grow.
    double clientWidth = 0;
    double clientHeight = 0;
    TwipsRect closeButton;       // CMD(0)
    TwipsRect commandsButton;    // CMD(1)
    TwipsRect editor;            // txtF, and text1 behind it
    TwipsRect gutter;            // picLines
    TwipsRect advertLabel;       // lblAD (left and top)
    TwipsRect advertPanel;       // picAD
    TwipsRect logo;              // picZV
    TwipsRect hideLabel;         // lblH (left and top)
    double advertTextHeight = 0; // rtfAD
    bool gutterVisible = false;
    bool advertVisible = false; // picAD, lblAD and lblH
    bool logoVisible = false;
    double helpTop = 0;    // picHelp, directly above the status bar
    double formulaTop = 0; // picFun, directly above the help bar
};

// The least client size: room for the buttons, and for the bars, the bottom panels and the
// worksheet at its least height above them, and for the status panels side by side.
double minClientHeight(const LayoutInput& in);
double minClientWidth(const LayoutInput& in);

LayoutResult layoutMainWindow(const LayoutInput& in);

// Where a tool window docked to the main window goes when the main window changed its size
// from lastWidth x lastHeight to main's: offsets right of and below the main window's left and
// top edges grow in proportion; a last size of 0 leaves that coordinate.
QPointF followResize(QPointF tool, const QRectF& main, double lastWidth, double lastHeight);

} // namespace mainwindow
