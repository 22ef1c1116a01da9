/*
 * Runs statements through an EvalDriver and checks both the text it returns and the matrix store
 * behind it. A complex matrix occupies two fields, the real part under its own name and the
 * imaginary part under that name prefixed with #, so the tests check that the pair is created,
 * renamed and removed together. Each test builds its own driver, and later statements rely on
 * variables left by earlier ones.
 */
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <gtest/gtest.h>

namespace {

using DataSets = DriverHome;

int slotsNamed(const MatrixStore& store, const QString& name)
{
    // Counting matches instead of looking the name up exposes duplicates: a result of 2 means an
    // assignment added a second field.
    int n = 0;
    for (const MatrixField& f : store.userFields())
        n += f.name == name;
    return n;
}

TEST_F(DataSets, AssigningAMatrixToItselfKeepsItsValues)
{
    EvalDriver driver({"en", "rad", "point", ""});
    const MatrixStore& store = driver.state().matrices;
    for (const QString& definition : {QStringLiteral("matrix(1:2; 3:4)"),
                                      QStringLiteral("matrix(1:2; 3:4+i)")}) {
        const QString first = driver.evaluateLine("Q := " + definition);
        EXPECT_EQ(driver.evaluateLine("Q := Q"), first);
        // The repeat catches a self-assignment that prints correctly but leaves damaged values
        // behind.
        EXPECT_EQ(driver.evaluateLine("Q := Q"), first);
        EXPECT_EQ(slotsNamed(store, "Q"), 1);
        // Only the definition ending in "4+i)" has an imaginary part, so the real one must leave
        // no #Q field.
        EXPECT_EQ(slotsNamed(store, "#Q"), definition.endsWith("i)") ? 1 : 0);
    }
    // A number result replaces the matrix; a failing statement keeps it.
    EXPECT_TRUE(driver.evaluateLine("Q := 1/0").startsWith("! "));
    EXPECT_TRUE(store.isDataName("Q"));
    EXPECT_EQ(driver.evaluateLine("Q := 5"), " 5");
    EXPECT_FALSE(store.isDataName("Q"));
    EXPECT_FALSE(store.isDataName("#Q"));
}

TEST_F(DataSets, RenameMovesTheImaginaryPartAndRefusesTakenNames)
{
    EvalDriver driver({"en", "rad", "point", ""});
    const MatrixStore& store = driver.state().matrices;
    driver.evaluateLine("Q := matrix(1:2+i)");
    driver.evaluateLine("P := matrix(1)");
    EXPECT_EQ(driver.evaluateLine("rename(Q; W)"), "-");
    EXPECT_EQ(store.dataNameList(), "|W|#W|P|");
    EXPECT_EQ(driver.evaluateLine("W(1; 2)"), " 2 + i*1");
    // P is an existing matrix, while the last three are not well-formed names.
    for (const char* taken : {"P", "sin", "pi", "", "2x", "a b"})
        EXPECT_TRUE(driver.evaluateLine(QStringLiteral("rename(W; %1)").arg(taken)).startsWith("! "))
            << taken;
    EXPECT_EQ(store.dataNameList(), "|W|#W|P|");
    EXPECT_EQ(driver.evaluateLine("delete(W)"), "-");
    EXPECT_EQ(store.dataNameList(), "|P|");
}

TEST_F(DataSets, ComplexCellsGiveAnImaginaryPartMatrix)
{
    EvalDriver driver({"en", "rad", "point", ""});
    ASSERT_EQ(driver.evaluateLine("C := matrix(1+2*i:3)"), " C := \\n 1 + i\u00B72 \t 3 + i\u00B70\\n");
    const MatrixStore& store = driver.state().matrices;
    const MatrixField& re = store.field(store.findMatrix("C").value());
    const MatrixField& im = store.field(store.findMatrix("C", true).value());
    // A colon separates columns, so 1+2*i:3 splits into real parts 1, 3 and imaginary parts 2, 0;
    // the real cell still gets an explicit zero.
    EXPECT_EQ(re.columns[0].values, std::vector<double>{1});
    EXPECT_EQ(re.columns[1].values, std::vector<double>{3});
    EXPECT_EQ(im.columns[0].values, std::vector<double>{2});
    EXPECT_EQ(im.columns[1].values, std::vector<double>{0});
    EXPECT_EQ(re.dataType, "yy");
    // The largest random matrix is refused instead of exhausting memory, by the cell bound.
    const QString huge = driver.evaluateLine("matrix(rand; 100000)");
    EXPECT_TRUE(huge.contains("A matrix holds at most 50000000 cells")) << huge.toStdString();
}

} // namespace
