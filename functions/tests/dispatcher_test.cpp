#include "functions/tests/functionsfixture.h"

#include "functions/functiontable.h"

#include <cmath>

namespace {

using DispatcherTest = FunctionsTest;

TEST_F(DispatcherTest, UnknownNameReportsItsCallAndKeepsTheValuesBelow)
{
    const StackValue below = call("FOO", {num(1), num(3)});
    EXPECT_EQ(state.evalErrorText,
              " \\par Function: \\b\\cf2 FOO(3)\\b0\\cf0\\par\\par  Function does not exist.");
    EXPECT_EQ(stack.Count(), 1);
    EXPECT_EQ(below.item, 1.0);

    // With nothing below, the final look at the stack reports the empty stack instead.
    stack.clear();
    call("FOO", {num(3)});
    EXPECT_EQ(state.evalErrorText, ComBas::resText(3934));
    // A built-in on an empty stack stops the evaluation the same way.
    stack.clear();
    call("SIN", {});
    EXPECT_EQ(state.evalErrorText, ComBas::resText(3934));
}

TEST_F(DispatcherTest, InAFormulaAnUnknownNameIsAnUnknownTerm)
{
    eval("foo(3)");
    EXPECT_EQ(state.evalErrorText, ComBas::resText(3942, "foo"));
}

TEST_F(DispatcherTest, NamesTheMenusOfferWithoutAFunctionSayTheyBelongToTheMenu)
{
    const char* const names[] = {"transp",     "rank",          "RGBA",          "COL2RGB",
                                 "cprod",      "encrypt",       "decrypt",       "filter",
                                 "interpol",   "fitData",       "regression",    "normalize",
                                 "solve",      "evalML",        "setText",       "setStyleOrder",
                                 "setColorOrder"};
    for (const char* name : names) {
        state.evalErrorText.clear();
        eval(QString::fromLatin1(name) + "(2)");
        // "NAME belongs to the Functions menu, but this version does not compute it", not an
        // unknown term
        EXPECT_TRUE(state.evalErrorText.contains(ComBas::resText(3640, QString::fromLatin1(name))))
            << name << ": " << qPrintable(state.evalErrorText);
    }
}

TEST_F(DispatcherTest, NamesAreFoundWhateverTheirCase)
{
    EXPECT_EQ(library.functionId("ATN"), library.functionId("atn"));
    EXPECT_EQ(library.functionId("NUM2HEX"), library.functionId("num2hex"));
    EXPECT_NE(library.functionId("ARCTAN"), library.functionId("ATN"));
    EXPECT_EQ(library.functionId("FOO"), -1);
    // Without a handle the dispatcher finds the name itself.
    stack.Push(0.5, false, 0.0);
    stack.ExecFunct("sIn", vars, -1);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_DOUBLE_EQ(top().item, std::sin(0.5));
}

TEST_F(DispatcherTest, AnOverflowingExponentialBecomesOneE250)
{
    EXPECT_EQ(call("EXP", {num(1000)}).item, 1e250);
    EXPECT_EQ(state.evalErrorText, QString());
    // A complex value part by part, each beyond the range with its own sign.
    const StackValue complexOverflow = call("EXP", {num(1000, 2)});
    EXPECT_EQ(complexOverflow.item, -1e250);
    EXPECT_EQ(complexOverflow.complexPart, 1e250);
    EXPECT_EQ(state.evalErrorText, QString());
    state.overflowReached = false;
    const StackValue partlyInRange = call("EXP", {num(710, 1e-300)});
    EXPECT_EQ(partlyInRange.item, 1e250);
    EXPECT_NEAR(partlyInRange.complexPart, 223399476.61617111, 1e-6);
    EXPECT_TRUE(state.overflowReached);
    EXPECT_DOUBLE_EQ(call("EXP", {num(700)}).item, std::exp(700.0));

    // Every other overflow is a failure.
    call("SINH", {num(1000)});
    EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(3451), "SINH", "1000"));
}

TEST_F(DispatcherTest, CallPicturesShowTheArgumentsWithTheDisplayDecimal)
{
    ComBas::numberDisplay().decimalMode = 1;
    // The dipole at its own position divides 0 by 0.
    call("DIPOLX", {num(1.5), num(0), num(2), num(1.5), num(0), num(2), num(1), num(0), num(0)});
    EXPECT_EQ(state.evalErrorText,
              failure(ComBas::resText(3451), "DIPOLX", "1,5;0;2;1,5;0;2;1;0;0"));
    EXPECT_EQ(stack.Count(), 0); // all nine arguments were taken

    // A term is shown as its text, the decimal replaced there too; a range the line holds as
    // typed stands as typed. A table index of 3.5 selects text 4.
    ComBas::numberDisplay().decimalMode = 0;
    stack.setParsstr({"x*y+0,5", "x", "y", "0:1e-300:1", "0:0,5:1", "unused"});
    call("PLOTPC", {num(0), num(1), num(2), num(3), num(3.5), num(0)});
    EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(3455), "PLOTPC",
                                           "x*y+0.5;x;y;0:1e-300:1;0:0,5:1;0"));
    call("DELETE", {num(5)});
    EXPECT_EQ(state.evalErrorText, failure("Matrix not found", "DELETE", "unused"));
}

// The call shows the arguments as typed: the defaults the parser fills in stay out, a named
// matrix shows its name, and the decimal character of the display leaves "..." alone.
TEST_F(DispatcherTest, CallPicturesShowTheArgumentsAsTyped)
{
    namedMatrix("M", {{1, 2}, {3, 4}});
    namedMatrix("S", {{1, 2}, {2, 4}});
    state.matrices.refreshDataNameList();
    const struct {
        const char* formula;
        const char* picture;
        int decimalMode = 0;
    } cases[] = {
        {"hermite(0.5;-1)", "HERMITE(0.5;-1)"},
        {"chebyshev(0.5;-1;2)", "CHEBYSHEV(0.5;-1;2)"},
        {"legendre(0.5;-1;1)", "LEGENDRE(0.5;-1;1)"},
        {"Laguerre(0.5;-1;0;M)", "LAGUERRE(0.5;-1;0;M)"},
        {"size(M;3)", "SIZE(...;3)"},
        {"create(-1;2;m)", "CREATE(-1;2;m)"},
        {"create(-1;2;k;k)", "CREATE(-1;2;k;k)"},
        {"polynom(2;1+1i;3)", "POLYNOM(2;1 + i\u00B71;3)"},
        {"hermite(0,5;-1)", "HERMITE(0,5;-1)", 1},
        {"inv(S)", "INV(...)", 1},
        // Every argument, also those a failure left untaken, complex values and matrices whole.
        {"bincoeff(5;2+1i)", "BINCOEFF(5;2 + i\u00B71)"},
        {"delta(2;2+1i)", "DELTA(2;2 + i\u00B71)"},
        {"hermite(M;2)", "HERMITE(M;2)"},
        {"f_FD(1;2;3;M)", "F_FD(1;2;3;M)"},
        {"dist_norm(1;0;1+1i)", "DIST_NORM(1;0;1 + i\u00B71)"},
        {"dens_hg(1;2;3;4+1i)", "DENS_HG(1;2;3;4 + i\u00B71)"},
        {"hyper1f1(2;1;2)", "HYPER1F1(2;1;2)"},
        {"bincoeff(2000;1000)", "BINCOEFF(2000;1000)"},
        {"M(3;1)", "M(3;1)"},
        {"M(0;5)", "M(0;5)"},
        {"Airy(1;M)", "AIRY(1;M)"},
    };
    for (const auto& c : cases) {
        ComBas::numberDisplay().decimalMode = c.decimalMode;
        eval(c.formula);
        const QString picture = QString::fromUtf8(c.picture);
        const qsizetype open = picture.indexOf('(');
        EXPECT_TRUE(state.evalErrorText.endsWith(ComBas::resText(
            3937, QStringList{picture.left(open), picture.mid(open + 1).chopped(1)})))
            << c.formula << ": " << state.evalErrorText.toStdString();
    }
}

// A file name, a name or an option word the line holds is shown as typed under both decimal
// signs; a matrix shown as "..." and a matrix's name too.
TEST_F(DispatcherTest, CallPicturesShowHeldTextsAsTypedUnderEitherDecimalSign)
{
    namedMatrix("M", {{1, 2}, {3, 4}});
    state.matrices.refreshDataNameList();
    const struct {
        const char* formula;
        const char* picture;
    } cases[] = {
        {"rename(\"g05.csv\";\"b1,5\")", "RENAME(\"g05.csv\";\"b1,5\")"},
        {"flip(identity(2);\"x1.5,2\")", "FLIP(...;\"x1.5,2\")"},
        {"norm(M;\"x1.5,2\")", "NORM(...; \"x1.5,2\")"},
        {"decomp(M;q.r,s)", "DECOMP(...; q.r,s)"},
    };
    for (const int decimalMode : {0, 1}) {
        ComBas::numberDisplay().decimalMode = decimalMode;
        for (const auto& c : cases) {
            eval(c.formula);
            const QString picture = QString::fromUtf8(c.picture);
            const qsizetype open = picture.indexOf('(');
            EXPECT_TRUE(state.evalErrorText.endsWith(ComBas::resText(
                3937, QStringList{picture.left(open), picture.mid(open + 1).chopped(1)})))
                << c.formula << " decimal mode " << decimalMode << ": "
                << state.evalErrorText.toStdString();
        }
    }
}

TEST_F(DispatcherTest, CommandsWithoutArgumentsShowEmptyBrackets)
{
    // The last command without arguments that failed here is a command of its own now.
    call("CLD", {num(0)});
    EXPECT_TRUE(state.evalErrorText.isEmpty());
    EXPECT_EQ(top().item, 0);
}

TEST_F(DispatcherTest, ArgumentsNotYetTakenShowWithTheirValues)
{
    call("BINCOEFF", {num(5), num(2, 1)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "BINCOEFF"), "BINCOEFF", QStringLiteral("5;2 + i\u00B71")));
}

TEST_F(DispatcherTest, LaterFamiliesTakeTheirWholeArgumentList)
{
    const struct {
        const char* name;
        int values;
    } cases[] = {{"PLOTPC", 6}, {"CHOOSECOLORTABLE", 3}};
    for (const auto& c : cases) {
        stack.clear();
        stack.Push(-1, false, 0);
        std::vector<StackValue> args(size_t(c.values), num(1));
        for (const StackValue& v : args)
            stack.Push(v);
        stack.ExecFunct(c.name, vars, library.functionId(c.name));
        // No argument texts: the failure shows the whole call, the value below stays.
        EXPECT_TRUE(state.evalErrorText.contains(QString(c.name) + "(1;1;1")) << c.name;
        EXPECT_EQ(stack.Count(), 1) << c.name;
        EXPECT_EQ(top().item, -1) << c.name;
    }
    // n + 1 names take the count first; MERGE then stops at the last argument that is no matrix.
    stack.clear();
    stack.setParsstr({"left"});
    for (double v : {9.0, 1.0, 2.0, 0.0, 3.0})
        stack.Push(v, false, 0);
    stack.ExecFunct("MERGE", vars, library.functionId("MERGE"));
    EXPECT_TRUE(state.evalErrorText.startsWith(ComBas::resText(3944, "2")));
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(top().item, 1.0);
}

TEST_F(DispatcherTest, EveryBuiltinHasItsFamily)
{
    // No name is a stand-in that only reports it is missing.
    for (const BuiltinFunction& f : builtinFunctionTable())
        EXPECT_NE(f.branch, nullptr) << f.name;
    // The number of the stand-in's text holds another text now.
    ComBas::langOffset = 0;
    EXPECT_FALSE(ComBas::resText(3490).contains(u"nicht verfügbar"));
    ComBas::langOffset = 3000;
    EXPECT_FALSE(ComBas::resText(3490).contains(u"not available"));
    ComBas::langOffset = 0;
    stack.setParsstr({"x*y", "x", "y", "0:1", "0:1"});
    call("PLOTPC", {num(0), num(1), num(2), num(3), num(4), num(0)});
    EXPECT_EQ(state.evalErrorText, QString());
}

TEST_F(DispatcherTest, TheTableHoldsTheBuiltinNamesInOrder)
{
    const auto table = builtinFunctionTable();
    ASSERT_EQ(table.size(), 202u);
    EXPECT_STREQ(table.front().name, "SIN");
    EXPECT_STREQ(table.back().name, "setdatatype");
    // Every name the parser knows as a function is one the dispatcher knows.
    for (const QString& name : state.tables.functionNameList.split('|', Qt::SkipEmptyParts))
        EXPECT_GE(library.functionId(name.toUpper()), 0) << name.toStdString();
}

class NamedMatrixCall : public FunctionsTest {
protected:
    NamedMatrixCall()
    {
        m = namedMatrix("M", {{11, 21, 31}, {12, 22, 32}, {13, 23, 33}});
        const int imag = namedMatrix("#M", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        state.matrices.mutableField(m).imagIndex = imag;
        state.matrices.refreshDataNameList();
    }

    // M(rows; columns) with both texts in the text-argument table.
    StackValue element(const QString& rows, const QString& columns)
    {
        stack.clear();
        stack.setParsstr({rows, columns});
        return call("m", {num(0), num(1)});
    }

    int m = 0;
};

TEST_F(NamedMatrixCall, OneElementWithEndStandingForTheCount)
{
    const StackValue e = element("2", "3");
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(e.item, 23.0);
    EXPECT_EQ(e.complexPart, 8.0);
    EXPECT_FALSE(e.isMatrix);
    EXPECT_EQ(element("end", "1").item, 31.0);
    EXPECT_EQ(element("end-1", "end").item, 23.0);
    QString error;
    EXPECT_EQ(vars.Value("end", error), 3.0);
}

TEST_F(NamedMatrixCall, RangesCutATemporaryMatrixWithItsImaginaryPart)
{
    const StackValue cut = element("1:2", "1");
    EXPECT_EQ(state.evalErrorText, QString());
    ASSERT_TRUE(cut.isMatrix);
    EXPECT_GE(cut.item, MatrixStore::kFirstTempId);
    EXPECT_EQ(valuesOf(int(cut.item)), (std::vector<std::vector<double>>{{11, 21}}));
    EXPECT_EQ(valuesOf(int(cut.complexPart)), (std::vector<std::vector<double>>{{1, 2}}));

    EXPECT_EQ(valuesOf(int(element(" ", "2:").item)),
              (std::vector<std::vector<double>>{{12}, {13}}));
    EXPECT_EQ(valuesOf(int(element("end:", ":").item)),
              (std::vector<std::vector<double>>{{31}, {32}, {33}}));
}

TEST_F(NamedMatrixCall, IndicesOutsideTheMatrixFail)
{
    for (const auto& [rows, columns] :
         {std::pair{"0", "1"}, {"1", "4"}, {"3:1", "1"}, {"1:4", "1"}}) {
        element(rows, columns);
        EXPECT_EQ(state.evalErrorText,
                  failure(ComBas::resText(3453), "m", QString(rows) + ";" + columns))
            << rows;
    }
    // A failing index term keeps its own message, without the picture of the call.
    for (const auto& [rows, columns] : {std::pair{"1", "nonsense"}, {"nonsense:2", "1"}}) {
        element(rows, columns);
        EXPECT_TRUE(state.evalErrorText.contains(QStringLiteral("nonsense")));
        EXPECT_FALSE(state.evalErrorText.contains(ComBas::resText(3453))) << rows;
    }
}

TEST_F(NamedMatrixCall, NegatedNamesBecomeNegatedTemporaries)
{
    // -M arrives as minus the id, -0 for the first slot.
    ASSERT_EQ(m, 0);
    const int n = namedMatrix("N", {{1, -2}});
    for (const auto& [id, negated] :
         {std::pair{m, std::vector<double>{-13, -23, -33}}, {n, {-1, 2}}}) {
        const StackValue fixed = call("FIX", {StackValue{-double(id), true, 0.0}});
        ASSERT_TRUE(fixed.isMatrix);
        EXPECT_GE(fixed.item, MatrixStore::kFirstTempId);
        EXPECT_EQ(valuesOf(int(fixed.item)).back(), negated);
    }
    EXPECT_EQ(valuesOf(m)[2], (std::vector<double>{13, 23, 33}));
    EXPECT_EQ(valuesOf(n)[0], (std::vector<double>{1, -2}));
}

class ExtraFunctions : public FunctionsTest {
protected:
    ExtraFunctions()
        : FunctionsTest({{"SPIN", 1,
                          [](FunctionCall& c) {
                              for (;;)
                                  c.pollEscape();
                          }},
                         {"NOTE", 1, [](FunctionCall& c) {
                              c.state().resultType = ResultType::Message;
                              c.state().resultComment = "noted";
                              c.push(0);
                          }}})
    {
        library.addExtrasTo(state.tables);
    }
};

TEST_F(ExtraFunctions, AnEscapePressEndsALoopThroughTheCancelExit)
{
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    poller.pressAt(5);
    call("SPIN", {num(1)});
    EXPECT_EQ(state.evalErrorText, "Evaluation canceled");
    EXPECT_EQ(poller.polls(), 5);
    EXPECT_EQ(stack.Count(), 0); // nothing pushed
}

TEST_F(ExtraFunctions, ExtraNamesAreFunctionsForTheParser)
{
    EXPECT_EQ(eval("note(3)"), 0.0);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(state.resultType, ResultType::Message);
    EXPECT_EQ(state.resultComment, "noted");
    EXPECT_EQ(library.functionId("SPIN"), 202);
    EXPECT_EQ(builtinFunctions().functionId("SPIN"), -1);
}

} // namespace
