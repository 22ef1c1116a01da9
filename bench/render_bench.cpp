// Diagram drawing: a 10-curve diagram of 10^4 points each redrawn into an image.

#include "diagram/render/renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Qt keeps using argc and argv for as long as the application object lives, so both are static
// like the object itself.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "render_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        // Has to come before the constructor, which picks the platform plugin; offscreen needs no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

void BM_RedrawTenCurves(benchmark::State& bs)
{
    ensureApplication();
    DiagramModel model(0);
    std::vector<double> x(10001), y(10001);
    for (int c = 0; c < 10; ++c) {
        for (int k = 0; k <= 10000; ++k) {
            x[size_t(k)] = k * 1e-3;
            y[size_t(k)] = std::sin(x[size_t(k)] + c) * (1 + 0.1 * c);
        }
        CurveRequest curve;
        curve.x = x;
        curve.y = y;
        // The index of the last point, not the count: indices 0 to 10000 make 10001 points, with x
        // from 0 to 10.
        curve.lastIndex = 10000;
        curve.lineColor = 0x20 * c;
        curve.lineStyle = c % 2 ? QStringLiteral("---...") : QStringLiteral("-");
        model.addNewPlot(curve, QStringLiteral("-"));
    }
    QImage image(800, 600, QImage::Format_RGB32);
    DiagramRenderer renderer;
    for (auto _ : bs) {
        // Made anew in each pass, so its setup and its end are part of the measured time.
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
    }
}
BENCHMARK(BM_RedrawTenCurves)->Unit(benchmark::kMillisecond);

} // namespace
