// Colour maps: sampling sin(x)*cos(y) on a 301 x 301 grid through the function library, and
// redrawing maps of 102 x 102 and 501 x 501 points into an 800 x 600 image.

#include "diagram/model/colormaps.h"
#include "diagram/model/diagramslots.h"
#include "diagram/render/renderer.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/variables.h"
#include "functions/computation.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Creates the one QGuiApplication on the first call and leaves it in place on later ones, so that
// both sizes of the redraw benchmark share it.
void ensureApplication()
{
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "colormap_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        // Must come before the constructor, which reads the variable to pick the platform plugin;
        // offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

void BM_SampleColorMap(benchmark::State& bs)
{
    EvalState state;
    DiagramStore diagrams;
    installComputation(state);
    state.diagrams = &diagrams;
    modParser::initParser(state, 8);
    CVariables vars;
    const QStringList texts = {"sin(x)*cos(y)", "x", "y", "0:0.01:3", "0:0.01:3"};
    for (auto _ : bs) {
        state.holdFlags[1] = true;
        modPlot::plotColorMap(state, vars, texts);
    }
    // 0:0.01:3 gives 301 points, so the last index is 300; a shorter grid would falsify the item
    // count below.
    if (diagrams.current()->plots[0].gridLastX < 300)
        bs.SkipWithError("the grid is short");
    bs.SetItemsProcessed(bs.iterations() * 301 * 301);
}
BENCHMARK(BM_SampleColorMap)->Unit(benchmark::kMillisecond);

void BM_RedrawColorMap(benchmark::State& bs)
{
    ensureApplication();
    const int n = int(bs.range(0));
    DiagramModel model(0);
    std::vector<double> grid;
    // Column by column: the value for c and i lands at c * n + i.
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < n; ++i)
            grid.push_back(std::sin(c * 10.0 / n) * std::cos(i * 10.0 / n));
    CurveRequest map;
    map.x = grid;
    map.lastIndex = map.lineColor = n - 1;
    map.plotType = 30;
    // Start, step and end: for n = 501 the step is 0.02, and 500 steps reach 10.
    map.gridX = map.gridY = {0, 10.0 / (n - 1), 10};
    model.addNewPlot(map, QStringLiteral("-"));
    model.showColorLegend = true;
    QImage image(800, 600, QImage::Format_RGB32);
    DiagramRenderer renderer;
    for (auto _ : bs) {
        // Made anew each pass, since an image takes one active painter at a time; its destructor
        // ends the painting.
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
    }
}
BENCHMARK(BM_RedrawColorMap)->Arg(102)->Arg(501)->Unit(benchmark::kMillisecond);

} // namespace
