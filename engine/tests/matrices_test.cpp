/*
 * Tests how matrices pass through an evaluation. A matrix travels over the stack as an id, while
 * its values lie in state.matrices; a complex one is stored as two fields, the real one pointing
 * to the imaginary one through imagIndex. A top-level run turns a matrix result into a named field
 * and clears the temporaries, whereas a nested run leaves them to its caller. Names are resolved
 * at each run, so storing or deleting a matrix changes what a compiled formula means.
 */
#include "engine/tests/enginefixture.h"

namespace {

MatrixField column(std::vector<double> values)
{
    MatrixField m;
    m.columns.push_back(FieldColumn{QString(), std::move(values)});
    return m;
}

class MatrixTest : public EngineTest {
protected:
    MatrixTest()
    {
        // M = (1; 2) + i(3; 4) as a named matrix with its imaginary part.
        const int real = state.matrices.getFreeDataSlot(0);
        state.matrices.storeMatrix(real, column({1, 2}), true, QStringLiteral("M"));
        const int imag = state.matrices.getFreeDataSlot(real + 1);
        state.matrices.storeMatrix(imag, column({3, 4}), true, QStringLiteral("#M"));
        // Links the two parts once both are stored. The result tests rely on this link to reach
        // "#ans"; a field without an imaginary part has 0 here.
        state.matrices.mutableField(real).imagIndex = imag;
        state.matrices.refreshDataNameList();
        // TRANSPOSE() stands in for a function that makes two temporaries and returns the second, its argument ignored.
        functions.add("TRANSPOSE", [this](CDoubleStack& s, CVariables&) {
            // The argument must leave the stack although it is unused, or it would remain beneath
            // the result.
            s.Pop();
            state.matrices.storeMatrix(state.matrices.createNewTempMatrix(), column({7}), false,
                                       QString());
            const int id = state.matrices.createNewTempMatrix();
            state.matrices.storeMatrix(id, column({8, 9}), false, QString());
            // The true flag marks the pushed number as a matrix id; plain numbers are pushed with
            // false.
            s.Push(id, true, 0);
        });
    }

    // Looks among the user fields only, with exact case, so a temporary is not found; nullptr
    // means there is none.
    const MatrixField* named(const QString& name)
    {
        for (const MatrixField& m : state.matrices.userFields())
            if (m.name == name)
                return &m;
        return nullptr;
    }
};

TEST_F(MatrixTest, TopLevelMatrixResultIsKeptAsAns)
{
    // The number returned for a matrix result is 0; the outcome is in the result type, the caption
    // and the stored fields.
    EXPECT_EQ(eval("M"), 0.0);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(state.resultType, 12);
    EXPECT_EQ(state.resultCaption, "ans");
    const MatrixField* ans = named(QStringLiteral("ans"));
    const MatrixField* imag = named(QStringLiteral("#ans"));
    ASSERT_TRUE(ans && imag);
    EXPECT_EQ(ans->columns[0].values, std::vector<double>({1, 2}));
    EXPECT_EQ(imag->columns[0].values, std::vector<double>({3, 4}));
    EXPECT_EQ(state.matrices.field(ans->imagIndex).name, "#ans");

    // The target name is trimmed, replaces "ans" and is used up by this one evaluation.
    state.assignTarget = QStringLiteral(" T ");
    eval("TRANSPOSE(0)");
    EXPECT_EQ(state.resultCaption, "T");
    EXPECT_EQ(state.assignTarget, QString());
    ASSERT_TRUE(named(QStringLiteral("T")));
    EXPECT_EQ(named(QStringLiteral("T"))->columns[0].values, std::vector<double>({8, 9}));
    EXPECT_EQ(named(QStringLiteral("T"))->imagIndex, 0);
    EXPECT_EQ(state.matrices.tempFields().size(), 1u); // the temporaries are gone
    EXPECT_TRUE(state.matrices.tempFields().front().columns.empty());
}

TEST_F(MatrixTest, NestedMatrixResultStaysTemporary)
{
    // A nested compile does not open a new evaluation, so the test does it by hand before
    // temporaries are made.
    state.matrices.beginTopLevelEvaluation();
    CParser parser(state);
    parser.ParseInfix(QStringLiteral("TRANSPOSE(0)"), QString(), 0, 0, QString(), true);
    // The id of the second temporary is returned as the value. Both temporaries must outlive the
    // run, because the caller still has to read the result.
    EXPECT_EQ(parser.Execute(), 100001.0);
    EXPECT_EQ(state.resultType, 12);
    EXPECT_EQ(state.resultCaption, "100001");
    EXPECT_EQ(state.matrices.tempFields().size(), 2u);
    EXPECT_FALSE(named(QStringLiteral("ans")));
}

TEST_F(MatrixTest, NamedMatricesAreTestedBeforeTheVariableTable)
{
    CVariables table;
    table.Add(QStringLiteral("X"), 2);
    CParser parser(state);
    parser.setVariables(table);
    parser.ParseInfix(QStringLiteral("X*3"), QString(), -10, 0, QString(), true);
    EXPECT_EQ(parser.Execute(), 6.0);
    // x and X are one variable, so the compiled list now gives 5 * 3 = 15.
    table.Add(QStringLiteral("x"), 5);
    EXPECT_EQ(parser.Execute(), 15.0);

    // A matrix named like the plot variable takes over at the next run ...
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), column({1}), true,
                               QStringLiteral("x"));
    // The same list runs without a new compile. x is now a matrix, and "*" refuses it beside the
    // number 3.
    parser.Execute();
    EXPECT_EQ(state.evalErrorText, text(3974, {text(1362) + " \\b\\cf2 *\\cf0\\b0 "}));
    EXPECT_EQ(parser.LastError(), 4);
    // ... and gives way again when it is deleted.
    state.matrices.deleteMatrix(QStringLiteral("x"));
    EXPECT_EQ(parser.Execute(), 15.0);
    EXPECT_EQ(parser.LastError(), 0);
}

TEST_F(MatrixTest, EqualityOfMatrices)
{
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), column({1, 2}), true,
                               QStringLiteral("R"));
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), column({1, 2, 3}), true,
                               QStringLiteral("L"));
    EXPECT_EQ(eval("M=M"), 1.0);
    EXPECT_EQ(state.resultType, 7);
    // The real parts match, both being (1; 2), so the imaginary part alone decides.
    EXPECT_EQ(eval("R=M"), 0.0); // M has a non-zero imaginary part
    EXPECT_EQ(eval("R=R"), 1.0);
    // A failed evaluation also returns 0.0, the value for "not equal", so these cases check the
    // error text instead.
    eval("R=L");
    EXPECT_EQ(state.evalErrorText,
              "Matrix dimensions must be equal." + text(3936, {"=", text(1372)}));
    eval("R=1");
    EXPECT_EQ(state.evalErrorText, "Arguments must be from the same type, either matrices or "
                                   "numbers." + text(3936, {"=", "1"}));
    eval("M>1");
    EXPECT_EQ(state.evalErrorText, text(3974, {text(1362) + " \\b\\cf2 >\\cf0\\b0 "}));
}

} // namespace
