/*
 * Checks unit conversion, prefixes and delta on numbers, on failing input and on matrices. Each
 * formula runs through the evaluator against a unit table that the fixture has built beforehand.
 * Number tests compare the value and the error text, while matrix tests also read the progress
 * hints and make sure that the named source matrix is unchanged, even after a stop.
 */
#include "functions/unittable.h"

#include "matrixalgebra/tests/matrixfixture.h"
#include "services/texts.h"

namespace {

class UnitFunctions : public MatrixTest {
protected:
    // The constructor runs before each test, so every test starts from a freshly built table.
    UnitFunctions() { state.unitTable().buildUnitTable(); } // English names
};

TEST_F(UnitFunctions, NumbersConvert)
{
    // Not every conversion is a plain factor: F to C shifts first, (1 - 32) * 5/9 = -17.2222, and
    // nm_ph to eV is reciprocal, about 1239.84/500.
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"conv(1;km;m)", 1000},
        {"conv(1;km^2;m^2)", 1e6},
        {"conv(1;kha;ha)", 1000},
        {"conv(1;cm^3;l)", 0.001},
        {"conv(0;C;K)", 273.15},
        {"conv(1;F;C)", -17.222222222222},
        {"conv(500;nm_ph;eV)", 2.4796837},
        {"prefix(5;k;)", 5000},
        {"prefix(1;M;m)", 1e9},
        {"delta(2;2)", 1},
        {"delta(2;2,0000001)", 0},
    };
    for (const auto& c : cases) {
        // The tolerance is relative, so an expected 0 must be met exactly.
        EXPECT_NEAR(eval(c.formula), c.value, std::abs(c.value) * 1e-7) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
}

TEST_F(UnitFunctions, FailuresLeaveTheirText)
{
    const struct {
        const char* formula;
        QString error;
    } cases[] = {
        // "Einheiten unbekannt!", and the unit that is not in the table
        {"conv(1;xyz;m)", ComBas::resText(3365) + " \\par " + ComBas::resText(3715, "xyz")},
        {"conv(1;Km;m)", ComBas::resText(3365) + " \\par " + ComBas::resText(3715, "Km")},
        {"conv(1;m;chain)", ComBas::resText(3365) + " \\par " + ComBas::resText(3715, "chain")},
        {"prefix(1;K;-)", ComBas::resText(3366, QStringLiteral("K"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.formula), 0.0) << c.formula;
        EXPECT_EQ(state.evalErrorText, c.error) << c.formula;
    }
    // A complex value in any place is refused; the call shows every argument as given.
    const struct {
        const char* formula;
        const char* name;
        QString shown;
    } refusals[] = {
        {"delta(2;2+1i)", "DELTA", QStringLiteral("2;2 + i\u00B71")},
        {"delta(2+1i;2)", "DELTA", QStringLiteral("2 + i\u00B71;2")},
        {"conv(2+3i;km;m)", "CONV", QStringLiteral("2 + i\u00B73;km;m")},
    };
    for (const auto& c : refusals) {
        eval(c.formula);
        EXPECT_EQ(state.evalErrorText, failure(refusal(3973, c.name), c.name, c.shown))
            << c.formula;
    }
}

TEST_F(UnitFunctions, MatricesConvertEveryValueWithProgress)
{
    // Columns holds rows here: 25 rows of one value, which make a single long column.
    Columns rows;
    for (int r = 0; r < 25; ++r)
        rows.push_back({double(r)});
    byRows("M", rows);
    expectNear(
        matrixResult("prefix(M;k;-)"),
        [&] {
            Columns expected = rows;
            for (auto& row : expected)
                row[0] *= 1000;
            return expected;
        }(),
        0);
    // A report comes every ten values, measured against the last index 24: 10/24 gives 42% and
    // 20/24 gives 83%.
    EXPECT_EQ(hints.texts, (QStringList{"PREFIX: 0%", "PREFIX: 42%", "PREFIX: 83%"}));

    // The list keeps growing across evaluations, so the earlier PREFIX hints must go before the
    // CONV ones are compared.
    hints.texts.clear();
    byRows("R", {{1, 2, 3}}); // columns of one value are done at once
    EXPECT_EQ(matrixResult("conv(R;km;m)"), (Columns{{1000, 2000, 3000}}));
    EXPECT_EQ(hints.texts, (QStringList{"CONV: 100%", "CONV: 100%", "CONV: 100%"}));
    EXPECT_EQ(matrixResult("delta(R;2)"), (Columns{{0, 1, 0}}));
    EXPECT_EQ(rowsOf("R"), (Columns{{1, 2, 3}})); // the named matrix keeps its values

    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    poller.pressAt(2); // the evaluation's start reads the first
    eval("conv(M;km;m)");
    EXPECT_EQ(state.evalErrorText, ComBas::resText(3956));
    EXPECT_EQ(rowsOf("M"), rows);
}

} // namespace
