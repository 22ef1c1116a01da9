/*
 * Times saving one picture as JPEG, BMP and GIF. The picture is drawn once before the timed loop,
 * so a pass costs only the save call, including its file writing. The three benchmarks share one
 * template and differ in the file name and save function they hand it.
 */
#include "printpreview/pictureoutput.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The largest picture the preview exports (3000 x 2500) with a diagram's few flat colours and
// an anti-aliased curve.
QImage largestPicture()
{
    QImage image(3000, 2500, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(200, 200, 2600, 2100, QColor(240, 240, 255));
    painter.setPen(QPen(QColor(0, 0, 160), 4));
    QPolygonF curve;
    // 650 points, x from 200 to 2796 and y within 350 to 2150, so the curve stays inside the
    // filled rectangle.
    for (int x = 0; x < 2600; x += 4)
        curve << QPointF(200 + x, 1250 - 900 * std::sin(x / 300.0));
    painter.drawPolyline(curve);
    return image;
}

template <class Save> void exportPicture(benchmark::State& state, const char* name, Save save)
{
    const QImage image = largestPicture();
    // Every pass writes to the same path; the directory and its contents are removed when the
    // function returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(name));
    for (auto _ : state)
        benchmark::DoNotOptimize(save(image, file));
}

void BM_ExportJpeg(benchmark::State& state)
{
    exportPicture(state, "x.jpg", [](const QImage& i, const QString& f) {
        return pictureoutput::saveJpg(i, f, 72);
    });
}
void BM_ExportBmp(benchmark::State& state)
{
    exportPicture(state, "x.bmp", &pictureoutput::saveBmp);
}
void BM_ExportGif(benchmark::State& state)
{
    exportPicture(state, "x.gif", &pictureoutput::saveGif);
}

} // namespace

BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMillisecond);
