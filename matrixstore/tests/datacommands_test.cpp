/*
 * Exercises the command words that build, query, reduce, differentiate, integrate and compare
 * matrices, all through matrixCommand. A test keeps its named operands in the store, sends a word
 * with run, and reads a matrix answer back from its id with columnsOf. Some words answer with a
 * plain number or text instead, and the reply argument often tells which. Matrices are written
 * column by column throughout.
 */
#include "matrixstore/matrixstore.h"

#include <QVariantList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = checked::ArithmeticError::Kind;
using Columns = std::vector<std::vector<double>>;

MatrixField matrix(const Columns& columns)
{
    MatrixField f;
    for (const auto& values : columns)
        f.columns.push_back(FieldColumn{QString(), values});
    return f;
}

// The data words, on a store holding the named matrices of each test.
class DataCommandTest : public ::testing::Test {
protected:
    // The evaluation is left open, because ending it would drop the temporaries that hold the
    // results under test.
    DataCommandTest() { store.beginTopLevelEvaluation(); }

    int keep(const QString& name, const Columns& real, const Columns* imag = nullptr)
    {
        // The matrix is first stored as a temporary, then kept under its name in a user slot,
        // whose id is returned. An imagId of 0 means a real matrix.
        const int id = store.storeMatrix(0, matrix(real), false, {});
        const int imagId = imag ? store.storeMatrix(0, matrix(*imag), false, {}) : 0;
        return store.keepResult(name, id, imagId);
    }

    Columns columnsOf(const QVariant& id) const
    {
        Columns out;
        for (const FieldColumn& c : store.field(id.toInt()).columns)
            out.push_back(c.values);
        return out;
    }

    // reply works both ways: diff is given a value in it, while SUM, PROD, int and "=" write their
    // second answer there.
    MatrixStore::CommandResult run(const QString& word, const QVariant& value,
                                   const QString& text = {}, QVariant* reply = nullptr)
    {
        return store.matrixCommand(word, value, text, reply);
    }

    MatrixStore store;
};

TEST_F(DataCommandTest, IdentityAndUnitVectors)
{
    // A size that is no number falls back to 3, as "x" shows with three elements. An empty
    // position for unitvec gives the single value 1.
    struct Case {
        const char* word;
        QString value;
        QString text;
        Columns expected;
    } cases[] = {
        {"id", "2", "", {{1, 0}, {0, 1}}},
        {"ID", "abc", "", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"unitvec", "3", "2", {{0, 1, 0}}},
        {"unitvec", "3", "", {{1}}},
        {"unitvec", "x", "1", {{1, 0, 0}}},
    };
    for (const Case& c : cases) {
        const QVariant id = run(c.word, c.value, c.text).value;
        EXPECT_GE(id.toInt(), MatrixStore::kFirstTempId);
        EXPECT_EQ(columnsOf(id), c.expected) << c.word << " " << c.value.toStdString();
    }
    EXPECT_EQ(columnsOf(run("id", "4").value).size(), 4u);
    // Out of range and beyond the memory left fail instead of making a matrix.
    EXPECT_THROW(run("id", "0"), checked::ArithmeticError);
    EXPECT_THROW(run("unitvec", "3", "4"), checked::ArithmeticError);
    // 1e6 squared is 1e12 cells, far over the store's bound of 50000000. The catch checks the
    // kind, which EXPECT_THROW cannot do.
    try {
        run("id", "1e6");
        ADD_FAILURE();
    } catch (const checked::ArithmeticError& e) {
        EXPECT_EQ(e.kind(), Kind::OutOfMemory);
    }
}

TEST_F(DataCommandTest, QueriesAndDataTypes)
{
    const int a = keep("A", {{1, 2, 3}, {4, 5, 6}});
    keep("B", {{1, 2, 3}, {4, 5, 6}});
    keep("C", {{1, 2}, {4, 5}});
    EXPECT_EQ(run("getSizeString", "a").value.toString(), "3x2");
    EXPECT_EQ(run("getSizeString", QString::number(a)).value.toString(), "3x2");
    EXPECT_EQ(run("getSizeString", "nope").errorText, "Matrix nicht gefunden");
    EXPECT_TRUE(run("checkSize", "A", "b").value.toBool());
    EXPECT_FALSE(run("checkSize", "A", "C").value.toBool());
    EXPECT_EQ(run("getmatrixname", a).value.toString(), "A");

    // The first argument is the last index, so 2 gives three letters. The text is the zero-based
    // place of the x: -1 places none, and 3 lies past the end and throws.
    EXPECT_EQ(run("getDataTypeString", 2, "-1").value.toString(), "yyy");
    EXPECT_EQ(run("getDataTypeString", 2, "0").value.toString(), "xyy");
    EXPECT_EQ(run("getDataTypeString", 2, "2").value.toString(), "yyx");
    EXPECT_THROW(run("getDataTypeString", 2, "3"), checked::ArithmeticError);
    run("setdatatype", a, "xy");
    EXPECT_EQ(store.field(a).dataType, "xy");
}

TEST_F(DataCommandTest, SumAndProduct)
{
    keep("M", {{1, 3}, {2, 4}}); // rows (1,2), (3,4)
    keep("W", {{1, 2, 3}});     // one column
    QVariant reply;
    // The direction names the shape of the result, not what is reduced: "row" gives one value per
    // column (1*3 and 2*4), "col" one per row (1+2 and 3+4). The reply is true when the value is a
    // matrix id and false when it is the number itself.
    EXPECT_EQ(columnsOf(run("PROD", "M", "row", &reply).value), (Columns{{3}, {8}}));
    EXPECT_TRUE(reply.toBool());
    EXPECT_EQ(columnsOf(run("SUM", "M", "col", &reply).value), (Columns{{3, 7}}));
    EXPECT_EQ(columnsOf(run("SUM", "M", "row", &reply).value), (Columns{{4}, {6}}));
    EXPECT_EQ(run("SUM", "M", "ALL", &reply).value.toDouble(), 10);
    EXPECT_FALSE(reply.toBool());
    // A vector is reduced whole, whatever the direction.
    EXPECT_EQ(run("PROD", "W", "row", &reply).value.toDouble(), 6);
    EXPECT_FALSE(reply.toBool());
}

TEST_F(DataCommandTest, DifferencesAndRunningIntegrals)
{
    keep("D", {{0, 1, 3}, {0, 2, 8}});
    QVariant x = 1;
    // The slopes 2/1 and 6/2 stand at the midpoints 0.5 and 2 of the abscissas. The second pass
    // works on that result: (3-2)/(2-0.5) = 2/3 at 1.25. Each pass costs one row, so three rows
    // allow two.
    EXPECT_EQ(columnsOf(run("diff", "D", "1", &x).value), (Columns{{0.5, 2}, {2, 3}}));
    const Columns twice = columnsOf(run("diff", "D", "2", &x).value);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_DOUBLE_EQ(twice[0][0], 1.25);
    EXPECT_DOUBLE_EQ(twice[1][0], 2.0 / 3.0);
    EXPECT_THROW(run("diff", "D", "3", &x), checked::ArithmeticError); // no row left

    QVariant reply;
    // Trapezoids: (0+2)/2*1 = 1, then (2+8)/2*2 = 10, together 11. The reply joins the id of the
    // running integral and a flag that is True when the totals are a matrix.
    const QVariant total = run("int", "D", "1", &reply).value;
    EXPECT_EQ(total.toDouble(), 11);
    const QString text = reply.toString();
    ASSERT_TRUE(text.endsWith("_#§&_False")) << text.toStdString();
    const int running = text.section("_#§&_", 0, 0).toInt();
    EXPECT_EQ(columnsOf(running), (Columns{{0, 1, 3}, {0, 1, 11}}));
    EXPECT_EQ(store.field(running).dataType, "xy");

    // With two value columns the totals come as a matrix of one row, with 0 in the place of the x
    // column.
    keep("E", {{0, 1, 3}, {0, 2, 8}, {1, 1, 1}});
    const QVariant totals = run("int", "E", "1", &reply).value;
    EXPECT_TRUE(reply.toString().endsWith("True"));
    EXPECT_EQ(columnsOf(totals), (Columns{{0}, {11}, {3}}));

    // A row without x column: the total, the running integral as a column.
    keep("R", {{1}, {3}, {5}});
    // The step is 1 here: (1+3)/2 = 2 and (3+5)/2 = 4 add up to 6.
    EXPECT_EQ(run("int", "R", "0", &reply).value.toDouble(), 6);
    EXPECT_EQ(columnsOf(reply.toString().section("_#§&_", 0, 0).toInt()), (Columns{{0, 2, 6}}));

    keep("Same", {{1, 1}, {2, 3}});
    EXPECT_THROW(run("diff", "Same", "1", &x), checked::ArithmeticError); // equal abscissas
}

TEST_F(DataCommandTest, EqualityOfMatrices)
{
    const Columns zeros{{0, 0}, {0, 0}};
    const Columns oneImag{{0, 1}, {0, 0}};
    const int a = keep("A", {{1, 2}, {3, 4}});
    const int b = keep("B", {{1, 2}, {3, 4}}, &zeros);
    const int c = keep("C", {{1, 2}, {3, 4}}, &oneImag);
    const int wide = keep("W", {{1, 2}, {3, 4}, {5, 6}});
    // The command takes both ids first, then the ids of both imaginary parts.
    const auto equal = [&](int x, int y, QVariant* reply = nullptr) {
        const QVariantList ids{x, y, store.field(x).imagIndex, store.field(y).imagIndex};
        return run("=", ids, {}, reply).value.toInt();
    };
    EXPECT_EQ(equal(a, a), 1);
    // A missing imaginary part equals one of zeros, whichever side lacks it.
    EXPECT_EQ(equal(a, b), 1);
    EXPECT_EQ(equal(b, a), 1);
    EXPECT_EQ(equal(a, c), 0);
    EXPECT_EQ(equal(b, c), 0);
    QVariant reply;
    // Different sizes are an answer of 0 with a message in the reply, not an exception.
    EXPECT_EQ(equal(a, wide, &reply), 0);
    EXPECT_EQ(reply.toString(), "Die Matrizen müssen gleich groß sein.");
}

} // namespace
