#pragma once

#include "diagram/model/plotdata.h"

#include <QString>

class DiagramModel;

// What diagram windows keep in the settings store (entry 54, the window record, and fields 1
// and 2 of entry 40), and the texts their commands exchange; no widgets.
namespace diagramsettings {

inline constexpr int kWindowEntry = 54;
inline constexpr int kSmallSettingsEntry = 40;
inline constexpr int kCaption = 1161; // "Diagramm"

// A field of a record as a number; fallback when it is missing, empty or not a number.
double numberField(const QString& record, int index, double fallback);

// The View and Diagram ticks that entry 54 keeps, with the defaults of a fresh installation.
struct ViewTicks {
    bool crosshairs = false;
    bool grid = true;
    bool scale = true;
    bool square = true;
    bool trace = false;
    bool curveLegend = true;
    bool colorLegend = false;
};
ViewTicks readViewTicks(const QString& record);

// Entry 54 as a window writes it when it closes: twips relative to the main window, ticks as
// "-1" or "0", the legend box's top and left.
struct WindowRecord {
    double left = 0, top = 0, width = 0, height = 0;
    ViewTicks ticks;
    int legendTop = 0, legendLeft = 0;
};
QString windowRecordText(const WindowRecord& w);

// Entry 40 field 1, the toolbar tick (shown unless "0").
bool toolbarTick();
void writeToolbarTick(bool shown);
// Entry 40 field 2, the mouse mode 1 to 4; 4 (zoom box) when missing or out of range.
int readMouseMode();
void writeMouseMode(int mode);

// Task 18: x min, x max, y min, y max of the last drawing in the system's number format,
// joined by "|".
QString limitsText(const DiagramModel& model);
// Task 19: left, right, bottom, top of the margins, joined by "|".
QString marginsText(const PixelRect& margins);

// An answer of the four-value dialog read as a number: "," counts as ".", then the text's
// leading number (blanks skipped), 0 when it has none.
double leadingNumber(QString text);
// A range text "from:to" in the system's number format, unsorted.
QString rangeText(double from, double to);
// The margins of the margin dialog's answer (left, right, bottom, top), each rounded half to
// even.
PixelRect marginsFromAnswer(const QString& values);

} // namespace diagramsettings
