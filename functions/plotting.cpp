#include "functions/families.h"
#include "functions/functioncall.h"

#include "diagram/model/colormaps.h"
#include "diagram/model/plotdata.h"
#include "diagram/model/sampler.h"
#include "engine/evalstate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"

namespace plotting {

namespace {

constexpr int kReversedRangeText = 3354;

void finish(FunctionCall& call, double value)
{
    call.push(value);
    call.state().resultType = ResultType::Command;
}

// Without diagrams a data-set term plots into nowhere, as every other plot does.
void plotted(FunctionCall& call, const std::optional<double>& result)
{
    finish(call, result.value_or(0.0));
}

int curveType(int code)
{
    switch (code) {
    case Hist: return CurveType::Histogram;
    case PlotLogY: return CurveType::LogY;
    case PlotLogX: return CurveType::LogX;
    case PlotLogXY: return CurveType::LogXY;
    case PlotPolar: return CurveType::Polar;
    case PlotXY: return CurveType::Parametric;
    default: return CurveType::Curve;
    }
}

// The call left its line colour out (the line style, its last argument, says so).
bool colourLeftOut(const FunctionCall& call)
{
    return call.state().defaultColourStyles.contains(int(call.last().item));
}

// plot, hist, plotlogy, plotlogx, plotlogxy: term; variable; start; end; y range; points;
// colour; width; dash pattern (taken by the dispatcher).
void curvePlot(FunctionCall& call, int code)
{
    modPlot::PlotRequest plot;
    plot.lineStyle = call.text(call.last().item);
    plot.colourLeftOut = colourLeftOut(call);
    plot.lineWidth = rt::clng(call.popNumber());
    plot.lineColor = rt::clng(call.popNumber());
    plot.pointCount = rt::clng(call.popNumber());
    plot.yRange = call.text(call.popNumber());
    plot.end = call.popNumber();
    plot.start = call.popNumber();
    plot.variable = call.text(call.popNumber());
    plot.term = call.text(call.popNumber());
    plot.plotType = curveType(code);
    plot.rangeGiven = true;
    plotted(call, modPlot::plotFunction(call.state(), call.variables(), plot));
}

// plotpolar, plotxy: x term (radius); y term (angle); variable; start; end; points; colour;
// width; dash pattern.
void parametricPlot(FunctionCall& call, int code)
{
    modPlot::PlotRequest plot;
    plot.lineStyle = call.text(call.last().item);
    plot.colourLeftOut = colourLeftOut(call);
    plot.lineWidth = rt::clng(call.popNumber());
    plot.lineColor = rt::clng(call.popNumber());
    plot.pointCount = rt::clng(call.popNumber());
    plot.end = call.popNumber();
    plot.start = call.popNumber();
    plot.variable = call.text(call.popNumber());
    plot.term = call.text(call.popNumber());
    plot.secondTerm = call.text(call.popNumber());
    plot.plotType = curveType(code);
    plot.rangeGiven = true;
    call.state().resultType = ResultType::Command;
    plotted(call, modPlot::plotFunction(call.state(), call.variables(), plot));
}

void colorMap(FunctionCall& call)
{
    double indexes[5];
    for (int k = 4; k >= 0; --k)
        indexes[k] = call.popNumber();
    QStringList texts;
    for (double index : indexes)
        texts.append(call.text(index));
    finish(call, modPlot::plotColorMap(call.state(), call.variables(), texts));
}

void chooseColorTable(FunctionCall& call)
{
    const double countValue = call.popNumber();
    const double typeIndex = call.popNumber();
    const QString interval = call.text(call.last().item);
    qint32 count = rt::clng(countValue);
    finish(call, modPlot::chooseColorTable(call.state(), call.text(typeIndex), count, interval,
                                           &call.variables()));
}

// The last value as a real number: matrices and complex values refused.
double realLast(FunctionCall& call)
{
    return call.lastNumber();
}

// The last value where a switch or a window number is asked: a 1 x 1 matrix is its value, any
// other matrix is refused; a complex value counts with its real part.
double switchValue(FunctionCall& call)
{
    const StackValue v = call.number(call.last());
    if (v.isMatrix)
        call.refuseMatrix();
    return v.item;
}

void limits(FunctionCall& call, DiagramAxis axis)
{
    const double to = realLast(call);
    const double from = call.popNumber();
    finish(call, 0);
    // An axis runs upwards; equal bounds stand for the automatic range.
    if (from > to) {
        call.state().evalErrorText =
            ComBas::resText(kReversedRangeText,
                            QStringList{ComBas::messageNumber(from), ComBas::messageNumber(to)});
        return;
    }
    call.state().diagramHost().setAxisLimits(axis, from, to);
}

void fillCurve(FunctionCall& call)
{
    FillRequest request;
    request.opacity = realLast(call);
    request.fillColor = call.popNumber();
    request.fillOn = call.popNumber();
    request.curve = call.popNumber();
    call.push(1);
    EvalState& state = call.state();
    state.diagramHost().fillCurve(state, request.curve == -1, request);
    state.resultType = ResultType::Command;
}

void legend(FunctionCall& call, bool colorLegend)
{
    const QString second = call.text(call.last().item);
    const QString position = call.text(call.popNumber());
    call.push(1);
    call.state().diagramHost().setLegendOptions(colorLegend,
                                                position + QLatin1Char('|') + second);
    call.state().resultType = ResultType::Command;
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    EvalState& state = call.state();
    DiagramHost& host = state.diagramHost();
    switch (code) {
    case Plot:
    case Hist:
    case PlotLogY:
    case PlotLogX:
    case PlotLogXY: curvePlot(call, code); break;
    case PlotPolar:
    case PlotXY: parametricPlot(call, code); break;
    case PlotPC: colorMap(call); break;
    case Hold: {
        const double on = switchValue(call);
        state.holdFlags[0] = on != 0;
        finish(call, on);
        host.showHoldState();
        break;
    }
    case Cld:
        host.clearDiagram(false);
        finish(call, 0);
        break;
    case XLimit: limits(call, DiagramAxis::X); break;
    case YLimit: limits(call, DiagramAxis::Y); break;
    case YLabel:
    case XLabel:
    case DiagTitle: {
        const QString text = call.text(call.last().item);
        finish(call, 1);
        const DiagramLabel which = code == YLabel   ? DiagramLabel::Y
                                   : code == XLabel ? DiagramLabel::X
                                                    : DiagramLabel::Title;
        host.setLabel(which, text);
        break;
    }
    case NewDiag:
        finish(call, 1);
        host.newDiagram();
        break;
    case Diag: {
        const qint16 number = rt::cint(switchValue(call));
        finish(call, 1);
        // Whether or not the current diagram is still open: a missing one is said.
        host.selectDiagram(state, number);
        break;
    }
    case FillCurve: fillCurve(call); break;
    case ChooseColorTable: chooseColorTable(call); break;
    case ViewCurveLegend: legend(call, false); break;
    case ViewColorLegend: legend(call, true); break;
    default: break;
    }
}

} // namespace plotting
