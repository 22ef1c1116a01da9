#include "matrixstore/matrixtext.h"

#include "matrixstore/matrixstore.h"
#include "platform/core/keystate.h"
#include "services/numberformat.h"
#include "services/progress.h"
#include "services/texts.h"
#include "tests/data/mpmath/displayrows.h"

#include <gtest/gtest.h>

namespace {

using Columns = std::vector<std::vector<double>>;

MatrixField matrix(const Columns& columns, const QString& name = {})
{
    MatrixField f;
    f.name = name;
    for (const auto& values : columns)
        f.columns.push_back(FieldColumn{QString(), values});
    return f;
}

// Advances the clock by a step at every reading, so that every test falls due.
class SteppingClock : public keystate::Clock {
public:
    qint64 nowMs() const override { return now_ += 600; }

private:
    mutable qint64 now_ = 0;
};

class RecordedProgress : public ProgressDisplay {
public:
    void showProgress(const QString& text, int percentMode, bool reset) override
    {
        calls.append(QStringLiteral("%1|%2|%3").arg(text).arg(percentMode).arg(reset));
    }
    void clearHint() override { calls.append(QStringLiteral("clear")); }
    QStringList calls;
};

class MatrixTextTest : public ::testing::Test {
protected:
    MatrixTextTest() { ComBas::numberDisplay() = {}; }
    ~MatrixTextTest() override
    {
        keystate::setClock(nullptr);
        keystate::setEscapePoller(nullptr);
        ComBas::langOffset = 0;
    }

    // Keeps the matrix under its name, as the engine does, and returns the kept record.
    MatrixField kept(const QString& name, const Columns& real, const Columns* imag = nullptr)
    {
        const int id = store.storeMatrix(0, matrix(real), false, {});
        const int imagId = imag ? store.storeMatrix(0, matrix(*imag), false, {}) : 0;
        return store.getMatrix(store.keepResult(name, id, imagId));
    }

    QString worksheetForm(const MatrixField& m)
    {
        return text.matrixToText(m, " \t", false, true, true, false, 0, "0.########");
    }
    QString plainForm(const MatrixField& m)
    {
        return text.matrixToText(m, " \t", false, false, false, false, 0, "0.########");
    }

    MatrixStore store;
    RecordedProgress progress;
    StoreMatrixText text{store, &progress};
};

TEST_F(MatrixTextTest, WorksheetFormWithCommonFactor)
{
    const MatrixField m = kept("m", {{-3000, 1500}, {2500, 4000.5}});
    EXPECT_EQ(worksheetForm(m), "m :=  1000 \u00B7\r\n-3 \t 2.5\r\n 1.5 \t 4.0005");
    // No factor: the name line alone ends the head.
    EXPECT_EQ(worksheetForm(kept("n", {{9.5}})), "n := \r\n 9.5");
    EXPECT_EQ(worksheetForm(kept("p", {{-5, -7}})), "p := \r\n-5\r\n-7");
    EXPECT_TRUE(worksheetForm(kept("q", {{0.05, 0.06}})).startsWith("q :=  0.1 \u00B7\r\n"));
    // A single value reads as it stands, never under a factor.
    EXPECT_EQ(worksheetForm(kept("u", {{12.3881935}})), "u := \r\n 12.3881935");
    EXPECT_EQ(worksheetForm(kept("s", {{0.05}})), "s := \r\n 0.05");
}

TEST_F(MatrixTextTest, FactorFromTheLargestMagnitudeAndNoValueShownAsZero)
{
    const Columns tinyImag{{1e-9}};
    const struct {
        Columns columns;
        const Columns* imag;
        const char* shown;
    } cases[] = {
        {{{-1e-20, 2e-20}}, nullptr, "r :=  1E-19 \u00B7\r\n-0.1\r\n 0.2"},
        {{{-1e300, 2e300}}, nullptr, "r :=  1E+300 \u00B7\r\n-1\r\n 2"},
        {{{-1234.5, 2000}}, nullptr, "r :=  1000 \u00B7\r\n-1.2345\r\n 2"},
        // Whole numbers that show in full get no factor.
        {{{19, 43}, {22, 50}}, nullptr, "r := \r\n 19 \t 22\r\n 43 \t 50"},
        {{{1200, 1200}}, nullptr, "r := \r\n 1200\r\n 1200"},
        // The digits shown decide: rounding noise below the format's digits shows whole.
        {{{33.99999999999997, 25.000000000000004, 33}}, nullptr, "r := \r\n 34\r\n 25\r\n 33"},
        // A factor that writes no cell shorter stands nowhere: 72 under 10 is 7.2.
        {{{72, 65.5, 88}}, nullptr, "r := \r\n 72\r\n 65.5\r\n 88"},
        {{{-1234.5, 2}}, nullptr, "r := \r\n-1234.5\r\n 2"},
        {{{12.5, 30}}, nullptr, "r :=  10 \u00B7\r\n 1.25\r\n 3"},
        // A value far below the largest shows in its own exponent form.
        {{{-0.479}}, &tinyImag, "r := \r\n-0.479 + i\u00B71E-9"},
        {{{-1e-20}}, nullptr, "r := \r\n-1E-20"},
        {{{1e10, 1e-5}}, nullptr, "r := \r\n 1E+10\r\n 0.00001"},
    };
    for (const auto& c : cases) {
        const QString shown = worksheetForm(kept("r", c.columns, c.imag));
        EXPECT_EQ(shown, c.shown) << shown.toStdString();
    }
}

// The factor stands only where every non-zero cell keeps every digit it shows without it, the
// cells are shorter with it and none shows zeros after the decimal mark where the number
// format shows digits; otherwise each cell shows in the number format.
TEST_F(MatrixTextTest, FactorOnlyWhereEveryCellKeepsItsDigits)
{
    const struct {
        Columns columns;
        const char* shown;
    } cases[] = {
        {{{123456.7, 0.0160709}}, "r := \r\n 123456.7\r\n 0.0160709"},
        {{{12345678.5, 1.2345}}, "r := \r\n 12345678.5\r\n 1.2345"},
        {{{12345678.5, 1.2345, 20000000}}, "r := \r\n 1.23456785E+7\r\n 1.2345\r\n 2E+7"},
        {{{1234567.5, 1.2345}}, "r := \r\n 1234567.5\r\n 1.2345"},
        {{{123456.5, 1.2346, 300000}}, "r := \r\n 123456.5\r\n 1.2346\r\n 300000"},
        {{{1234.5, 2.5, 3000}}, "r := \r\n 1234.5\r\n 2.5\r\n 3000"},
        {{{1234.5, 0, 3000}}, "r :=  1000 \u00B7\r\n 1.2345\r\n 0\r\n 3"},
        // A measured frequency and gain, money: no 0.00000926 or 0.01299 under a factor.
        {{{1000, 1000000}, {9.26, -3.5}}, "r := \r\n 1000 \t 9.26\r\n 1000000 \t-3.5"},
        {{{12.99, 1200}, {4.5, 0.99}}, "r := \r\n 12.99 \t 4.5\r\n 1200 \t 0.99"},
        {{{0.0012, 0.0034}}, "r :=  0.01 \u00B7\r\n 0.12\r\n 0.34"},
        // Coordinates to the millimetre: no 6.96124587 under 1000000.
        {{{6961245.873, 6961353.206}}, "r := \r\n 6961245.873\r\n 6961353.206"},
        {{{-1234.5678901, 2000}}, "r := \r\n-1234.5678901\r\n 2000"},
    };
    for (const auto& c : cases) {
        const QString shown = worksheetForm(kept("r", c.columns));
        EXPECT_EQ(shown, c.shown) << shown.toStdString();
    }
}

TEST_F(MatrixTextTest, PlainCellsAndComplexCells)
{
    EXPECT_EQ(plainForm(matrix({{5}})), " 5");
    EXPECT_EQ(plainForm(matrix({{-5}})), "-5");
    const Columns imag{{-2, 0}};
    const MatrixField z = kept("z", {{1, -1}}, &imag);
    EXPECT_EQ(plainForm(z), " 1 - i\u00B72\r\n-1 + i\u00B70");
    // The largest value may come from the imaginary parts.
    const Columns big{{3000, 1000}};
    EXPECT_TRUE(worksheetForm(kept("w", {{550.5, 2000}}, &big)).startsWith("w :=  1000 \u00B7"));
    // An imaginary part of another size is left out.
    const Columns other{{1, 2}};
    EXPECT_EQ(plainForm(kept("v", {{3}}, &other)), " 3");
}

// The cells of a matrix show the digits a number shows: the double rounded once (the rows of
// the display at its default pattern, tests/data/mpmath/display.inc).
TEST_F(MatrixTextTest, CellsShowTheDoubleRoundedOnce)
{
    const auto& rows = kDisplayRows;
    // As installed: the cells that fit are written directly, the others in the exponent form.
    ComBas::numberDisplay().autoExponent = true;
    std::vector<double> column;
    QStringList expected;
    for (const auto& r : rows) {
        if (QLatin1String(r.pattern) != QLatin1String("0.########") || !r.autoExponent ||
            r.x == 0.0)
            continue;
        column.push_back(r.x);
        const QString t = QString::fromLatin1(r.text);
        expected << (t.startsWith(u'-') ? t : u' ' + t);
    }
    ASSERT_GT(column.size(), 10u);
    const QStringList shown = plainForm(matrix({column})).split(QStringLiteral("\r\n"));
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].toStdString(), expected[i].toStdString()) << column[size_t(i)];
}

TEST_F(MatrixTextTest, HelpBarFormAndItsSizeLimit)
{
    ComBas::langOffset = 0;
    Columns square(11, std::vector<double>(11, 1.0));
    const MatrixField m11 = kept("m", square);
    const QString full = text.matrixToText(m11, " \t", true, true, true, true, 10, {});
    EXPECT_TRUE(full.startsWith("m(11x11 Matrix; Datentyp: yy) := \r\nZeile 1 \t 1 \t 1"))
        << full.toStdString();
    square.push_back(std::vector<double>(11, 1.0));
    const MatrixField wide = kept("m", square);
    EXPECT_EQ(text.matrixToText(wide, " \t", true, true, true, true, 10, {}),
              "m(11x12 Matrix; Datentyp: yy)");
    ComBas::langOffset = 3000;
    EXPECT_TRUE(text.matrixToText(m11, " \t", true, true, true, true, 10, {})
                    .contains("data type: yy) := \r\nRow 1 \t"));
}

TEST_F(MatrixTextTest, ProgressAndEscapeInAWideMatrixAndInAColumn)
{
    SteppingClock clock;
    keystate::setClock(&clock);
    keystate::ScriptedEscapePoller escape;
    keystate::setEscapePoller(&escape);
    const MatrixField m = matrix({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});
    plainForm(m);
    ASSERT_GE(progress.calls.size(), 3);
    EXPECT_EQ(progress.calls[0], "Matrixtext erzeugen %|1|0");
    EXPECT_EQ(progress.calls[1], "20|1|0"); // 2 of 10 cells done at row 0, column 1
    EXPECT_EQ(progress.calls.mid(progress.calls.size() - 2), (QStringList{"clear", "|0|1"}));

    escape.pressAt(3); // the first poll only clears the key; the second test stops
    EXPECT_EQ(plainForm(m), " 1 \t 3 \t 5#");

    // A column is tested after each row's cell: a million rows stop as a wide matrix does.
    progress.calls.clear();
    escape.pressAt(3);
    EXPECT_EQ(plainForm(matrix({{1, 2, 3, 4, 5}})), " 1\r\n 2#");
    EXPECT_FALSE(progress.calls.isEmpty());

    // The scans for a common factor, which look at every cell before the first is written,
    // stop too: only "#" is written.
    const Columns column{std::vector<double>(100000, 1234.5678)};
    escape.pressAt(3);
    EXPECT_EQ(text.matrixToText(matrix(column), " \t", false, true, false, false, 0, {}), "#");
}

// A text that takes a few tenths of a second looks at Escape every few hundredths: a press
// stops it at the next cell, before the first progress is due.
TEST_F(MatrixTextTest, EscapeStopsTheTextBeforeTheFirstProgress)
{
    class TenthClock : public keystate::Clock {
    public:
        qint64 nowMs() const override { return now_ += 60; }

    private:
        mutable qint64 now_ = 0;
    } clock;
    keystate::setClock(&clock);
    keystate::ScriptedEscapePoller escape;
    keystate::setEscapePoller(&escape);
    escape.pressAt(2); // the first poll only clears the key
    EXPECT_EQ(plainForm(matrix({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}})), " 1 \t 3#");
    EXPECT_EQ(progress.calls, QStringList());
}

// The hint that Esc stops the work speaks the language of the interface.
TEST(ProgressText, KeepsTheTaskAndReplacesEveryPercentSign)
{
    for (const auto& [offset, hint] : {std::pair{0, " - Esc bricht ab"},
                                       std::pair{3000, " - press ESC to cancel"}}) {
        ComBas::langOffset = offset;
        QStringList panel;
        ProgressText progress([&](const QString& t) { panel.append(t); });
        progress.showProgress("DrawPraph %", 1, false);
        progress.showProgress("37", 1, false);
        progress.showProgress("Step % of %", 1, true);
        progress.showProgress("5", 1, false);
        progress.showProgress(QString(), 0, true); // resets without touching the panel
        progress.clearHint();
        const QString h = QString::fromUtf8(hint);
        EXPECT_EQ(panel, (QStringList{"DrawPraph %" + h, "DrawPraph 37%" + h, "Step % of %" + h,
                                      "Step 5% of 5%" + h, ""}));
    }
    ComBas::langOffset = 0;
}

} // namespace
