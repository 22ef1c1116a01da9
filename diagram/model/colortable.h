#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class CVariables;
struct EvalState;

// The program-wide colour table of colour maps and the colour legend, and the gradient of
// pre-interpolated colours that every colour-map vertex is looked up in.
namespace modPlot {

struct ColorStop {
    qint32 color = 0;        // RGB, red in the low byte
    double value = 0;
    double transparency = 0; // 0 opaque .. 1 clear
};

struct ColorTable {
    QString name;                 // "Standard" for the built-in table, empty for a definition
    bool scaled = false;          // the stop values were moved onto a value range
    std::vector<ColorStop> stops; // at least two, values rising

    double low() const { return stops.front().value; }
    double high() const { return stops.back().value; }
};

// The built-in table: dark blue, blue, cyan, green, yellow, red, magenta at 0, 10 .. 60.
ColorTable standardColorTable();

// Where v lies between lo and hi as a fraction (0 at lo, 1 at hi), also where hi - lo lies
// beyond the number range; no number when lo equals hi.
double valueFraction(double v, double lo, double hi);
// The value at a fraction of lo..hi, also where hi - lo lies beyond the number range.
double valueAt(double fraction, double lo, double hi);

struct ColorTableState {
    // The table as chosen; an automatic range fits a copy of it to each map, so that no map
    // changes how the next one is coloured.
    ColorTable chosen;
    ColorTable table; // the table in use: chosen, or fitted to the map drawn last
    // Entries 0xAARRGGBB, A = 255 for an opaque stop; entries past gradientLast are 0.
    std::vector<quint32> gradient;
    qint32 gradientLast = 0; // the last entry the last build wrote, 0 when it wrote none
    qint32 count = 1000;     // colours asked for, 2 .. 1000
    bool rangeAuto = true;   // every colour map fits the table to its values
};

// The one table of the program: Standard, 1000 colours, automatic range until chosen anew.
ColorTableState& colorTables();

// ChooseColorTable: "copper", "gray", a definition "colour|value|transparency:..." whose parts
// may be formulas (evaluated with vars when given), or any other word for Standard. count is
// clamped in place (below 2 gives 10, above 1000 gives 1000); a range "a:b" fits the table to
// a..b, anything without ":" makes the range automatic. Values that do not rise are repaired
// and reported in evalErrorText; the table is still made. Returns 0.
double chooseColorTable(EvalState& state, const QString& table, qint32& count,
                        const QString& range, CVariables* vars);

// The table with its stop values moved linearly onto min..max (equal bounds keep its width).
ColorTable scaleColorTable(const ColorTable& table, double min, double max);

// Rebuilds state.gradient from the table with about count - 1 entries. False when an entry
// would fall outside the array; the entries written so far stay and gradientLast is kept.
bool buildColorGradient(ColorTableState& state, const ColorTable& table, qint32 count);

} // namespace modPlot
