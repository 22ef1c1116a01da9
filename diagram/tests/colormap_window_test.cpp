#include "diagram/frmdiag.h"

#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A colour map of sin(x)·cos(y) over 0..10 with the colour legend beside it; with
// ZV_SCREENSHOT_DIR set the picture is kept there for a look.
TEST(ColorMapWindow, ShowsTheMapAndItsLegend)
{
    TestProgramFolder home;
    ASSERT_TRUE(home.isValid());
    frmDiag window(0);
    window.resize(560, 440);
    DiagramModel& model = window.model();
    std::vector<double> axis;
    for (double v = 0;; v += 0.1) {
        axis.push_back(std::min(v, 10.0));
        if (v >= 10)
            break;
    }
    std::vector<double> grid;
    for (double x : axis)
        for (double y : axis)
            grid.push_back(std::sin(x) * std::cos(y));
    CurveRequest c;
    c.x = grid;
    c.lastIndex = c.lineColor = qint32(axis.size()) - 1;
    c.plotType = CurveType::ColorMap;
    c.yRange = c.gridYRange = "0:0.1:10";
    c.gridX = c.gridY = {0, 0.1, 10};
    model.addNewPlot(c, "-");
    model.setLegendOptions(true, "right");
    window.show();
    const QImage shot = window.grab().toImage();
    EXPECT_GT(model.userMargins.right, 0); // the legend made room for itself
    const PixelRect box = model.colorLegendBox;
    EXPECT_GT(box.left, model.plotArea.left);
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath("colormap.png"));
}

} // namespace
