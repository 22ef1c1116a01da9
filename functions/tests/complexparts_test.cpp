/*
 * Checks rounding, bit and colour functions, the choice made by IF, and the parts of complex
 * values, first on numbers and then on matrices. Direct calls push values and inspect the returned
 * stack value, while whole formulas go through eval where nesting matters. Errors are read from
 * the shared evaluation state, so a check of that state belongs to the call just before it. The
 * matrix tests also watch ids: they tell whether a function made a new matrix, changed its
 * argument or passed it on.
 */
#include "functions/tests/functionsfixture.h"

#include "engine/enginetext.h"

namespace {

using ComplexPartsTest = FunctionsTest;

TEST_F(ComplexPartsTest, RoundingTruncationAndBitwiseNot)
{
    // NUM2INT rounds halves to the even neighbour: 2.5 gives 2, 3.5 gives 4. NOT rounds the same
    // way and then gives -n-1, so 3.5 becomes 4 and then -5. FIX cuts toward zero, -2.7 to -2.
    const struct {
        const char* name;
        double x;
        double result;
    } cases[] = {
        {"NUM2INT", 2.5, 2}, {"NUM2INT", 3.5, 4}, {"NUM2INT", -2.5, -2}, {"NUM2INT", 2.4999, 2},
        {"NOT", 0, -1},      {"NOT", 2.5, -3},    {"NOT", -1, 0},        {"NOT", 3.5, -5},
        {"FIX", -2.7, -2},   {"FIX", 2.7, 2},     {"FIX", -0.2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.name, {num(c.x)}).item, c.result) << c.name << "(" << c.x << ")";
        EXPECT_EQ(state.evalErrorText, QString());
    }
    // 3e9 lies beyond the largest signed 32-bit integer, 2147483647, and is refused instead of
    // wrapping round.
    call("NOT", {num(3e9)});
    EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(3451), "NOT", "3000000000"));
}

TEST_F(ComplexPartsTest, ColourNumbersAndSelection)
{
    // Each share from 0 to 1 is scaled to 255, with red in the lowest byte and blue in the
    // highest. 0.5 becomes 128, and 128*(1+256+65536) is 8421504.
    EXPECT_EQ(call("RGB", {num(1), num(0), num(0)}).item, 255.0);
    EXPECT_EQ(call("RGB", {num(0.5), num(0.5), num(0.5)}).item, 8421504.0);
    // Shares outside the range are clipped: -1 counts as 0 and 2 as 1, which leaves full green,
    // 255*256.
    EXPECT_EQ(call("RGB", {num(-1), num(2), num(0)}).item, 65280.0);
    EXPECT_EQ(call("RGB", {num(0), num(0), num(1)}).item, 16711680.0);
    EXPECT_EQ(call("IF", {num(0), num(5), num(7)}).item, 7.0);
    // A condition is true when it is not 0; it is not rounded first, or -0.1 would pick 7.
    EXPECT_EQ(call("IF", {num(-0.1), num(5), num(7)}).item, 5.0);
    // The chosen value passes whole; a complex condition is refused.
    const StackValue chosen = call("IF", {num(0), num(5), num(7, 1)});
    EXPECT_EQ(chosen.item, 7.0);
    EXPECT_EQ(chosen.complexPart, 1.0);
    call("IF", {num(0, 1), num(5), num(7)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "IF"), "IF", QStringLiteral("0 + i\u00B71;5;7")));
    call("RGB", {num(0.5, 1), num(0), num(0)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "RGB"), "RGB", QStringLiteral("0.5 + i\u00B71;0;0")));
}

// A failure in the value that if does not pick does not count, however deeply it is nested and
// whatever kind of failure it is; one in the value it picks (or in the condition, or in either
// value of a matrix condition) does, with its own text.
TEST_F(ComplexPartsTest, OnlyTheValueThatIfPicksCanFail)
{
    const QString divided = ComBas::resText(3450); // "Division by zero"
    // The sum over 1/(k-2) divides by zero at k = 2, in the middle of its loop. Rows that succeed
    // after a failing one also show that eval does not carry the old error over.
    const struct {
        const char* formula;
        double value; // where it gives one
        bool fails;
    } cases[] = {
        {"if(1; 2; 1/0)", 2, false},
        {"if(0; 1/0; 3)", 3, false},
        {"if(2 > 1; 4; arcsin(5)) + 1", 5, false},
        {"2*if(0; arcsin(5)*1/0; if(1; 6; 1/0))", 12, false},
        {"if(1; if(0; 1/0; 5); 1/0)", 5, false},
        {"if(0; 1; sum(1/(k-2); k; 1; 3))", 0, true},
        {"if(1; 1; sum(1/(k-2); k; 1; 3))", 1, false},
        {"if(0; 1; 2^1e400) + if(1; 7; FIX(1e300)*NOT(3e9))", 0, true},
        {"if(1; 7; NOT(3e9))", 7, false},
        {"if(1; 1/0; 2)", 0, true},
        {"if(0; 2; 1/0)", 0, true},
        {"if(1/0; 1; 2)", 0, true},
        {"if(0; 1/0; if(1; 1/0; 7))", 0, true},
        {"max(if(1; 3; 1/0); 2; if(0; 1/0; 4))", 4, false},
    };
    for (const auto& c : cases) {
        const double v = eval(c.formula);
        SCOPED_TRACE(c.formula);
        // A failing row is only asked for some error text; its value column is not compared.
        if (c.fails) {
            EXPECT_FALSE(state.evalErrorText.isEmpty());
            continue;
        }
        EXPECT_EQ(state.evalErrorText, QString());
        EXPECT_EQ(v, c.value);
    }
    // The failure of the value picked is its own, and so is its place in the formula.
    eval("if(0; 3; 1/0)");
    EXPECT_TRUE(state.evalErrorText.contains(divided)) << state.evalErrorText.toStdString();
    // Stops the test here when no fault is recorded, since front() on an empty list is undefined.
    ASSERT_FALSE(state.currentFaults().empty());
    EXPECT_EQ(state.currentFaults().front().token, QStringLiteral("/"));
    // Nor does the overflow of the value not picked mark the result.
    const struct {
        const char* formula;
        bool overflowed;
    } overflows[] = {
        {"if(1; 7; exp(1000))", false}, {"if(0; exp(1000); 7)", false},
        {"if(0; 7; exp(1000))", true},  {"if(1; exp(1000); 7)", true},
        {"exp(1000)*0 + if(1; 7; 8)", true}, {"if(exp(1000) > 1; 7; 8)", true},
        {"if(1; if(0; exp(1000); 2); 3)", false},
    };
    for (const auto& c : overflows) {
        eval(c.formula);
        EXPECT_EQ(state.overflowReached, c.overflowed) << c.formula;
    }
    // A matrix condition picks both values.
    eval("if(matrix(1:0); 5; 1/0)");
    EXPECT_TRUE(state.evalErrorText.contains(divided)) << state.evalErrorText.toStdString();
    // Two good values under the same condition leave no error; eval gives 0 here, as the result is
    // a matrix and no single number.
    EXPECT_EQ(eval("if(matrix(1:0); 5; 7)"), 0.0);
    EXPECT_EQ(state.evalErrorText, QString());
}

TEST_F(ComplexPartsTest, RoundRefusesComplexValuesAndComplexDigits)
{
    // 2.675 is stored slightly below its decimal value yet rounds up to 2.68, so the decimal
    // digits decide. A half goes to the even digit: -1.25 gives -1.2.
    EXPECT_EQ(call("ROUND", {num(2.675), num(2)}).item, 2.68);
    EXPECT_EQ(call("ROUND", {num(-1.25), num(1)}).item, -1.2);
    call("ROUND", {num(2.5, 1), num(0)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "ROUND"), "ROUND", QStringLiteral("2.5 + i\u00B71;0")));
    call("ROUND", {num(1), num(0, 1)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "ROUND"), "ROUND", QStringLiteral("1;0 + i\u00B71")));
    call("ROUND", {num(1), num(-1)});
    // Places below 0 name the way to round to tens.
    EXPECT_EQ(state.evalErrorText,
              failure(ComBas::resText(3716, QStringList{"-1", "10"}), "ROUND", "1;-1"));
}

TEST_F(ComplexPartsTest, ComplexPartsOfNumbers)
{
    EXPECT_EQ(call("RE", {num(3, 4)}).item, 3.0);
    // The imaginary part has to be cleared, or the 4 would live on in a result meant to be real.
    EXPECT_EQ(top().complexPart, 0.0);
    const StackValue im = call("IM", {num(3, 4)});
    EXPECT_EQ(im.item, 4.0);
    EXPECT_EQ(im.complexPart, 0.0);
    const StackValue conj = call("CONJ", {num(3, 4)});
    EXPECT_EQ(conj.item, 3.0);
    EXPECT_EQ(conj.complexPart, -4.0);
    for (const char* name : {"RND", "FIX", "NUM2INT", "NOT"}) {
        call(name, {num(1, 2)});
        EXPECT_EQ(state.evalErrorText,
                  failure(refusal(3973, name), name, QStringLiteral("1 + i\u00B72")))
            << name;
    }
}

// Supplies a real matrix M of two columns with three values each, and a complex 1 x 1 matrix C.
// The members keep the store's ids, which the tests push as arguments and compare with the
// results.
class MatrixForms : public FunctionsTest {
protected:
    MatrixForms()
    {
        m = namedMatrix("M", {{1.5, -2.5, 0}, {2.25, 3.75, -0.5}});
        c = namedMatrix("C", {{1}});
        cImag = namedMatrix("#C", {{2}});
        // Joins two real matrices into a complex one: C holds 1 and #C holds 2, so together they
        // are 1 + 2i.
        state.matrices.mutableField(c).imagIndex = cImag;
        state.matrices.refreshDataNameList();
    }

    // Stores the columns as an unnamed temporary and returns the id that storeMatrix gives back.
    // The argument is a copy, so moving its values out leaves the caller's data alone.
    int temporary(std::vector<std::vector<double>> columns)
    {
        const int id = state.matrices.createNewTempMatrix();
        MatrixField f;
        for (auto& values : columns)
            f.columns.push_back(FieldColumn{QString(), std::move(values)});
        return state.matrices.storeMatrix(id, f, false, QString());
    }

    int m = 0, c = 0, cImag = 0;
};

TEST_F(MatrixForms, ANamedMatrixGivesANewTemporaryAndStaysUnchanged)
{
    const StackValue fixed = call("FIX", {mat(m)});
    ASSERT_TRUE(fixed.isMatrix);
    EXPECT_EQ(fixed.complexPart, 0.0);
    // Ids from kFirstTempId upwards belong to temporaries, so this shows that the result is not M
    // itself.
    EXPECT_GE(fixed.item, MatrixStore::kFirstTempId);
    EXPECT_EQ(valuesOf(int(fixed.item)), (std::vector<std::vector<double>>{{1, -2, 0}, {2, 3, 0}}));
    EXPECT_EQ(valuesOf(m), (std::vector<std::vector<double>>{{1.5, -2.5, 0}, {2.25, 3.75, -0.5}}));

    EXPECT_EQ(valuesOf(int(call("NUM2INT", {mat(m)}).item)),
              (std::vector<std::vector<double>>{{2, -2, 0}, {2, 4, 0}}));
    // Each element is rounded before its bits are turned: -2.5 becomes -2 and then 1, and -0.5
    // becomes 0 and then -1.
    EXPECT_EQ(valuesOf(int(call("NOT", {mat(m)}).item)),
              (std::vector<std::vector<double>>{{-3, 1, -1}, {-3, -5, -1}}));
    EXPECT_EQ(valuesOf(int(call("ROUND", {mat(m), num(1)}).item)),
              (std::vector<std::vector<double>>{{1.5, -2.5, 0}, {2.2, 3.8, -0.5}}));
    // The choice is made per element: the 0 in the first column picks 7, while -0.5 is not 0 and
    // picks 5.
    EXPECT_EQ(valuesOf(int(call("IF", {mat(m), num(5), num(7)}).item)),
              (std::vector<std::vector<double>>{{5, 5, 7}, {5, 5, 5}}));
}

TEST_F(MatrixForms, ATemporaryIsChangedInPlace)
{
    const int t = temporary({{2, 4}});
    const StackValue r = call("RND", {mat(t)});
    EXPECT_EQ(r.item, double(t));
    // The results are random, so only their range can be checked: each old element is the
    // exclusive upper bound of its new value, 2 and 4 here.
    const auto values = valuesOf(t)[0];
    EXPECT_GE(values[0], 0.0);
    EXPECT_LT(values[0], 2.0);
    EXPECT_GE(values[1], 0.0);
    EXPECT_LT(values[1], 4.0);
    const StackValue named = call("RND", {mat(m)});
    EXPECT_NE(named.item, double(m));
    EXPECT_EQ(valuesOf(m)[0], (std::vector<double>{1.5, -2.5, 0}));
}

TEST_F(MatrixForms, ComplexMatricesAndTheirParts)
{
    call("RND", {mat(c, cImag)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3973, "RND"), "RND", "C"));
    // RE and IM hand back the id of the stored part without copying it, and the result counts as
    // real. For a real matrix IM gives the plain number 0 instead of a matrix of zeros.
    const StackValue re = call("RE", {mat(c, cImag)});
    EXPECT_TRUE(re.isMatrix);
    EXPECT_EQ(re.item, double(c));
    EXPECT_EQ(re.complexPart, 0.0);
    const StackValue im = call("IM", {mat(c, cImag)});
    EXPECT_TRUE(im.isMatrix);
    EXPECT_EQ(im.item, double(cImag));
    const StackValue realIm = call("IM", {mat(m)});
    EXPECT_FALSE(realIm.isMatrix);
    EXPECT_EQ(realIm.item, 0.0);
    const StackValue realConj = call("CONJ", {mat(m)});
    EXPECT_TRUE(realConj.isMatrix);
    EXPECT_EQ(realConj.item, double(m));
    // Without the matrix operators conjugating an imaginary-part matrix fails with their text.
    call("CONJ", {mat(c, cImag)});
    EXPECT_TRUE(state.evalErrorText.startsWith(engineText(3974, {operatorCaption(QLatin1Char('*'))})));
}

// Multiplies by the number in place, as the matrix operators do for a temporary.
class ScalingMatrixAlgebra : public MatrixArithmetic {
public:
    // left brings in the matrix id as a double and takes the result's id out. The unnamed
    // parameters are ignored, which is enough for a product with a real number.
    void matrixArithmetic(EvalState& state, double& left, bool&, double right, bool, double,
                          double&, double) override
    {
        MatrixField f = state.matrices.getMatrix(int(left));
        for (FieldColumn& column : f.columns)
            for (double& v : column.values)
                v *= right;
        left = state.matrices.storeMatrix(int(left), f, false, QString());
    }
};

TEST_F(MatrixForms, ConjNegatesTheImaginaryPartMatrixWithTheOperators)
{
    ScalingMatrixAlgebra algebra;
    state.matrixAlgebra = &algebra;
    const StackValue conj = call("CONJ", {mat(c, cImag)});
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(conj.item, double(c));
    ASSERT_GE(conj.complexPart, MatrixStore::kFirstTempId);
    EXPECT_EQ(valuesOf(int(conj.complexPart)), (std::vector<std::vector<double>>{{-2}}));
    // The multiplication above overwrites the matrix it is given, so #C keeps its 2 only because
    // CONJ passes a temporary copy.
    EXPECT_EQ(valuesOf(cImag), (std::vector<std::vector<double>>{{2}}));
}

} // namespace
