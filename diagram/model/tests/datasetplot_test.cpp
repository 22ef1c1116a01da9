/*
 * Plots stored data sets through command lines and checks the curves that arrive in the current
 * diagram. The fixture stores named columns in the driver's matrix store, a test evaluates a plot,
 * plotxy or int line, and the helpers read points, colours and captions back from the diagram.
 * Curves are counted from 1 in these tests, while the diagram's vector starts at 0. Several tests
 * also check that busyLevel is back at 0, both after a drawing and after a refused row range.
 */
#include "diagram/model/datasetplot.h"
#include "diagram/model/diagramslots.h"

#include "matrixstore/matrixstore.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload through argument-dependent lookup, so it has to be declared in
// QString's own, global namespace; inside the unnamed namespace below it would not be found.
void PrintTo(const QString& text, std::ostream* os);

namespace {

using Columns = std::vector<std::vector<double>>;

class DataSetPlots : public DriverHome {
protected:
    void SetUp() override
    {
        DriverHome::SetUp();
        // Three distinct colours in steps of 11 let a test read the palette position off a curve:
        // position n has colour 11 * n.
        driver.state().plotPalette = {11, 22, 33};
    }

    // A named data set of these columns.
    void store(const QString& name, const Columns& columns, const QString& dataType = {},
               const QStringList& headers = {})
    {
        MatrixField f;
        f.name = name;
        f.dataType = dataType;
        // Headers may be fewer than columns; the columns beyond them get an empty header, which
        // the caption test relies on.
        for (size_t c = 0; c < columns.size(); ++c)
            f.columns.push_back({c < size_t(headers.size()) ? headers[qsizetype(c)] : QString(),
                                 columns[c]});
        MatrixStore& matrices = driver.state().matrices;
        matrices.storeMatrix(matrices.getFreeDataSlot(0), f, true, name);
        // Refreshed after the slot is filled, since an earlier refresh would run without the new
        // set.
        matrices.refreshDataNameList();
    }

    // Counts up by 1 from the offset, so a value tells its row: in ramp(8, 10) the value 12 is row
    // index 2.
    static std::vector<double> ramp(int n, double offset)
    {
        std::vector<double> v(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            v[size_t(k)] = k + offset;
        return v;
    }

    DiagramModel* diagram() { return driver.diagrams().current(); }
    // Gives 0 when there is no current diagram. curve() has no such check, so a test asserts the
    // count before it reads a curve.
    int curves() { return diagram() ? diagram()->plotCount : 0; }
    const PlotData& curve(int n) { return diagram()->plots[size_t(n - 1)]; }
    // pointUBound is the last valid index, not a count, and the arrays may be longer, hence the
    // cut after pointUBound + 1 values. A bound of -1 gives an empty list.
    static std::vector<double> points(const std::vector<double>& v, const PlotData& c)
    {
        return {v.begin(), v.begin() + c.pointUBound + 1};
    }

    EvalDriver driver{{"de", "rad", "point", ""}};
};

TEST_F(DataSetPlots, ColumnsBecomeCurvesInPaletteColours)
{
    store("M", {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    EXPECT_EQ(driver.evaluateLine("plot(M)"), "-");
    ASSERT_EQ(curves(), 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(curve(n).lineColor, 11 * n);
        // With no column pattern every column is an ordinate, and the row indexes from 0 serve as
        // x.
        EXPECT_EQ(points(curve(n).xValues, curve(n)), (std::vector<double>{0, 1, 2, 3}));
    }
    EXPECT_EQ(points(curve(2).yValues, curve(2)), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(curve(2).title, "M - Spalte 2");
    EXPECT_EQ(driver.state().busyLevel, 0);

    // plotxy reads "xy" cyclically: column 0 is the abscissa of column 1, column 2 an abscissa
    // without a curve.
    driver.evaluateLine("plotxy(M;;)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(points(curve(1).xValues, curve(1)), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(points(curve(1).yValues, curve(1)), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(curve(1).lineColor, 11);
    EXPECT_EQ(driver.state().busyLevel, 0);
}

// Data sets plotted one after another with hold on get the palette's next colours, and so does
// a formula curve after them: whatever drew the window's curves, no colour comes twice.
TEST_F(DataSetPlots, FurtherDataSetsTakeTheNextColours)
{
    store("d", {{1, 2, 3}, {4, 5, 6}}, "xy");
    store("g", {{1, 2, 3}, {6, 5, 4}}, "xy");
    driver.evaluateLine("plot(d)");
    driver.evaluateLine("hold(1)");
    driver.evaluateLine("plot(g)");
    // The line names no colour, so the formula curve takes the third palette entry after the two
    // data-set curves.
    driver.evaluateLine("plot(x;x;0;1)");
    ASSERT_EQ(curves(), 3);
    EXPECT_EQ(curve(1).lineColor, 11);
    EXPECT_EQ(curve(2).lineColor, 22);
    EXPECT_EQ(curve(3).lineColor, 33);
    driver.evaluateLine("hold(0)");
    driver.evaluateLine("plot(g)"); // a cleared window starts with the first colour again
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).lineColor, 11);
}

TEST_F(DataSetPlots, RowRangesAndPatterns)
{
    store("D", {ramp(100, 0), ramp(100, 1000), ramp(100, 2000)});
    driver.evaluateLine("plotxy(D;0:9|50:99;xyy)");
    ASSERT_EQ(curves(), 4);
    // Two y columns times two pieces make four curves, column by column. Pieces of one column
    // share its colour, and both ends of a piece count: 50:99 has 50 rows and starts at 1000 + 50
    // = 1050.
    const struct {
        int first, count;
        double y0;
        qint32 color;
    } expected[] = {{0, 10, 1000, 11}, {50, 50, 1050, 11}, {0, 10, 2000, 22}, {50, 50, 2050, 22}};
    for (int n = 1; n <= 4; ++n) {
        const auto& e = expected[n - 1];
        EXPECT_EQ(curve(n).pointUBound, e.count - 1) << n;
        EXPECT_EQ(curve(n).xValues[0], e.first) << n; // from the abscissa column
        EXPECT_EQ(curve(n).yValues[0], e.y0) << n;
        EXPECT_EQ(curve(n).lineColor, e.color) << n;
    }

    store("R", {ramp(8, 10)});
    // Numbers 2 to 5 are the row indexes 1 to 4, so y starts at 10 + 1 = 11 and x shows the
    // indexes. The same digits as 2:5 below start one row later, at 12.
    driver.evaluateLine("plot(R;x;2;5)"); // 1-based numbers
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(points(curve(1).yValues, curve(1)), (std::vector<double>{11, 12, 13, 14}));
    EXPECT_EQ(points(curve(1).xValues, curve(1)), (std::vector<double>{1, 2, 3, 4}));
    driver.evaluateLine("plot(R;2:5)"); // 0-based indexes
    EXPECT_EQ(points(curve(1).yValues, curve(1)), (std::vector<double>{12, 13, 14, 15}));
    driver.evaluateLine("plot(R;6:99)"); // the end is clipped to the data
    EXPECT_EQ(points(curve(1).yValues, curve(1)), (std::vector<double>{16, 17}));

    store("N", {ramp(3, 0), ramp(3, 0)}, "nn");
    // Draws a curve first, so that the count of 0 after the next line shows a cleared window and
    // not one that was empty before.
    driver.evaluateLine("plot(R)");
    driver.evaluateLine("plot(N)");
    EXPECT_EQ(curves(), 0); // cleared, nothing added
}

TEST_F(DataSetPlots, IntegralOfADataSetIsAFilledCurve)
{
    driver.evaluateLine("D := matrix(0:0;1:2;3:8)");
    driver.evaluateLine("int(D;;0;1;8;1;255;65280;0.5)"); // the matrix form: no variable
    ASSERT_GE(curves(), 1);
    EXPECT_EQ(curve(1).curveType, CurveType::Filled);
    EXPECT_EQ(curve(1).fillColor, 65280);
    EXPECT_EQ(driver.state().busyLevel, 0);
}

TEST_F(DataSetPlots, CaptionsFromHeaders)
{
    store("H", {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}, "xy",
          {"t", "U", "", "", "v", "V"});
    // Columns pair up as x and y. A curve whose columns have no header is named by the 1-based
    // number of its y column within the whole set: the second pair is columns 3 and 4.
    driver.evaluateLine("plot(H)");
    ASSERT_EQ(curves(), 3);
    EXPECT_EQ(curve(1).title, "t; U");
    EXPECT_EQ(curve(2).title, "H - Spalte 4");
    EXPECT_EQ(curve(3).title, "V"); // the same header as the abscissa's, case ignored
    ComBas::langOffset = 3000;
    // The caption is worded when the curve is drawn, so the set is plotted again after the
    // language switch.
    driver.evaluateLine("plot(H)");
    EXPECT_EQ(curve(2).title, "H - Column 4");

    // Columns read from a file written with its folders are named by the file alone.
    store("F", {{1, 2}, {3, 4}}, "xy", {"/home/user/data/a.txt", "/home/user/data/b.txt"});
    driver.evaluateLine("plot(F)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "a.txt; b.txt");
}

TEST_F(DataSetPlots, BadRowRangesAreRefused)
{
    store("R", {ramp(8, 10), ramp(8, 20)});
    // Valid rows are the indexes 0 to 7 or the numbers 1 to 8. Each of these ranges starts outside
    // them or runs backwards; an end that lies too far is merely clipped, as 6:99 shows above.
    for (const char* line : {"plot(R;8:9)", "plot(R;5:2)", "plot(R;-1:3)", "plot(R;x;0;3)",
                             "plot(R;x;9;12)"}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.contains("außerhalb des Datensatzes (8 Zeilen)"))
            << line << " " << result.toStdString();
        // One driver runs all these lines, so a level left raised by one refusal would carry over
        // into the next.
        EXPECT_EQ(driver.state().busyLevel, 0) << line;
    }
    // Pieces before the bad one stay drawn.
    EXPECT_TRUE(driver.evaluateLine("plot(R;0:1|7:9|9:10)").contains("9:10"));
    // The two curves are the first column's pieces 0:1 and 7:9, the latter clipped to row 7; the
    // bad third piece ends the command before the second column.
    EXPECT_EQ(curves(), 2);

    EXPECT_FALSE(driver.evaluateLine("plot(nothing)").startsWith(" "));
    EXPECT_EQ(driver.state().busyLevel, 0);
}

} // namespace
