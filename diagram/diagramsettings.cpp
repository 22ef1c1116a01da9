/*
 * Translates between the text records of the settings store, the "|"-joined texts of the diagram
 * commands and typed values. Readers replace missing or unusable fields with defaults, so an empty
 * record still gives a usable window. The small settings share one record, whose writers replace a
 * single field and keep the rest. Field numbers and their order are the contract between reader
 * and writer and must change on both sides together.
 */
#include "diagram/diagramsettings.h"

#include "diagram/model/diagrammodel.h"

#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/settings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace diagramsettings {

namespace {

QString tickText(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

void writeSmallSettingsField(int field, const QString& value)
{
    const QString record = ComBas::readSetting(kSmallSettingsEntry);
    ComBas::writeSetting(kSmallSettingsEntry, ComBas::recField(field, record, false, true, value));
}

} // namespace

double numberField(const QString& record, int index, double fallback)
{
    return ComBas::recNumber(index, record, fallback);
}

ViewTicks readViewTicks(const QString& record)
{
    // Fields 0 to 3 hold the window's position and size, so the ticks start at 4. The braces fill
    // ViewTicks by position: its members, this list and windowRecordText must keep the same order.
    // Any number other than 0 counts as on.
    const ViewTicks fresh;
    const auto tick = [&record](int field, bool fallback) {
        return numberField(record, field, fallback ? -1 : 0) != 0;
    };
    return {tick(4, fresh.crosshairs), tick(5, fresh.grid),        tick(6, fresh.scale),
            tick(7, fresh.square),     tick(8, fresh.trace),       tick(9, fresh.curveLegend),
            tick(10, fresh.colorLegend)};
}

QString windowRecordText(const WindowRecord& w)
{
    // Whole twips, halves away from zero: 2.5 is written as 3.
    const auto number = [](double x) { return rt::cstr(std::round(x), ComBas::sysDecimal()); };
    const ViewTicks& t = w.ticks;
    const QStringList fields{number(w.left),
                             number(w.top),
                             number(w.width),
                             number(w.height),
                             tickText(t.crosshairs),
                             tickText(t.grid),
                             tickText(t.scale),
                             tickText(t.square),
                             tickText(t.trace),
                             tickText(t.curveLegend),
                             tickText(t.colorLegend),
                             QString::number(w.legendTop),
                             QString::number(w.legendLeft)};
    return fields.join(ComBas::fieldSep);
}

bool toolbarTick()
{
    return numberField(ComBas::readSetting(kSmallSettingsEntry), 1, -1) != 0;
}

void writeToolbarTick(bool shown)
{
    writeSmallSettingsField(1, tickText(shown));
}

int readMouseMode()
{
    // Compared as a double before the conversion, so a stored 2.5 gives 4 and not 2.
    const double mode = numberField(ComBas::readSetting(kSmallSettingsEntry), 2, 4);
    return mode == 1 || mode == 2 || mode == 3 ? int(mode) : 4;
}

void writeMouseMode(int mode)
{
    writeSmallSettingsField(2, QString::number(mode));
}

QString limitsText(const DiagramModel& model)
{
    const QChar sep = ComBas::sysDecimal();
    return QStringList{rt::cstr(model.shownXMin, sep), rt::cstr(model.shownXMax, sep),
                       rt::cstr(model.shownYMin, sep), rt::cstr(model.shownYMax, sep)}
        .join(u'|');
}

QString marginsText(const PixelRect& m)
{
    return QStringList{QString::number(m.left), QString::number(m.right),
                       QString::number(m.bottom), QString::number(m.top)}
        .join(u'|');
}

double leadingNumber(QString text)
{
    // "1,5" and "1.5" both give 1.5. An infinite or undefined result becomes 0, which the clamp in
    // marginsFromAnswer relies on, since it would let NaN through.
    const double x = rt::val(text.replace(u',', u'.'));
    return std::isfinite(x) ? x : 0;
}

QString rangeText(double from, double to)
{
    const QChar sep = ComBas::sysDecimal();
    return rt::cstr(from, sep) + u':' + rt::cstr(to, sep);
}

PixelRect marginsFromAnswer(const QString& values)
{
    const QStringList parts = values.split(u'|');
    // Whole pixels, halves to the even neighbour; far beyond any screen is cut off.
    const auto pixels = [&parts](int k) {
        // A missing part reads as empty text and gives 0. Clamping comes first so that the
        // conversion to an integer cannot overflow; 2.5 then gives 2 and 3.5 gives 4.
        return rt::clng(std::clamp(leadingNumber(parts.value(k)), -1e6, 1e6));
    };
    // The answer's order differs from that of PixelRect: "10|20|30|40" becomes left 10, top 40,
    // right 20, bottom 30.
    return {pixels(0), pixels(3), pixels(1), pixels(2)};
}

} // namespace diagramsettings
