#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class CVariables;
struct EvalState;

// Colour maps and the program-wide colour table, which a later build provides: until then
// colorMapsAvailable() is false and the built-ins report that they are not available.
namespace modPlot {

bool colorMapsAvailable();
// plotPC: term, the two variable names and their two intervals.
double plotColorMap(EvalState& state, CVariables& vars, const QStringList& texts);
// ChooseColorTable: table type, number of colours, value interval.
qint16 chooseColorTable(EvalState& state, QString& type, qint32& count, QString& interval,
                        CVariables* vars);

} // namespace modPlot
