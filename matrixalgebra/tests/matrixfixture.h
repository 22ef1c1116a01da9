#pragma once

#include "functions/computation.h"
#include "functions/tests/functionsfixture.h"
#include "matrixalgebra/tests/records.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"


// Every query of the time moves it on by 300 ms, so that every second step of a long
// operation reports its progress.
class SteppingClock : public keystate::Clock {
public:
    qint64 nowMs() const override { return now_ += 300; }

private:
    mutable qint64 now_ = 0;
};

// The real dispatcher with the matrix operators installed, and named matrices written by rows.
class MatrixTest : public FunctionsTest {
protected:
    MatrixTest() { installComputation(state, &library); }

    // A named matrix from its rows; with imagRows a complex one ("#name" holds the imaginary
    // parts).
    int byRows(const QString& name, const Columns& rows, const Columns& imagRows = {})
    {
        const int id = namedMatrix(name, transposed(rows));
        if (!imagRows.empty()) {
            const int imag = namedMatrix("#" + name, transposed(imagRows));
            state.matrices.mutableField(id).imagIndex = imag;
        }
        return id;
    }

    static Columns transposed(const Columns& rows)
    {
        Columns columns(rows.empty() ? 0 : rows[0].size());
        for (const auto& row : rows)
            for (size_t c = 0; c < row.size(); ++c)
                columns[c].push_back(row[c]);
        return columns;
    }

    // The named matrix's rows (empty when there is no such name).
    Columns rowsOf(const QString& name, bool imaginary = false) const
    {
        for (const MatrixField& m : state.matrices.userFields())
            if (m.name.compare(name, Qt::CaseInsensitive) == 0) {
                if (!imaginary) return transposed(columnsOf(m));
                return m.imagIndex > 0 ? transposed(columnsOf(state.matrices.field(m.imagIndex)))
                                       : Columns{};
            }
        return {};
    }


    // The rows of a formula's matrix result, which the evaluation keeps as "ans".
    Columns matrixResult(const QString& formula, Columns* imagRows = nullptr)
    {
        eval(formula);
        EXPECT_EQ(state.evalErrorText, QString()) << formula.toStdString();
        EXPECT_EQ(state.resultType, ResultType::MatrixStored) << formula.toStdString();
        if (imagRows) *imagRows = rowsOf("ans", true);
        return rowsOf("ans");
    }

    static QString platformText(checked::ArithmeticError::Kind kind)
    {
        return ComBas::resText(checked::ArithmeticError(kind).textId());
    }
};

// Element-wise comparison with a tolerance.
inline void expectNear(const Columns& actual, const Columns& expected, double tolerance,
                       const std::string& what = {})
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t r = 0; r < actual.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << what;
        for (size_t c = 0; c < actual[r].size(); ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << what << " at " << r << "," << c;
    }
}
