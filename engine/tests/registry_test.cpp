/*
 * Checks the tables in which an evaluation looks up names: user variables held as text, numeric
 * variables, the built-in function tables and the reserved names drawn from them. The first two
 * tests fill tables of their own, so their counts and IDs start from nothing. The last two read
 * the fixture's state, whose tables have to be built before the test body runs. A failed lookup is
 * checked through its error text, built from a message number and the missing name.
 */
#include "engine/tests/enginefixture.h"

#include "engine/reservednames.h"
#include "engine/uservars.h"
#include "engine/variables.h"

#include <stdexcept>

namespace {

TEST_F(EngineTest, UserVariablesAreKeyedByTrimmedNameWithoutCase)
{
    cUserVars vars;
    vars.Add(QStringLiteral("x "), QStringLiteral("1"), 0, QStringLiteral("d"));
    EXPECT_TRUE(vars.Existence(QStringLiteral("X")));
    // Lookup ignores case and outer blanks, but the entry keeps its name as typed. IDs count from
    // 1.
    EXPECT_EQ(vars.varnFromID(1), "x ");

    vars.Add(QStringLiteral("a"), QStringLiteral("1"), 0, QString());
    vars.Add(QStringLiteral("b"), QStringLiteral("2"), 2, QString());
    // A name that exists in another case replaces the old entry, and the new one goes to the end:
    // x, a, b becomes x, b, A. The ID of b drops from 3 to 2, so an ID must not be kept across
    // Add.
    vars.Add(QStringLiteral("A"), QStringLiteral("3"), 3, QStringLiteral("new"));
    EXPECT_EQ(vars.Count(), 3);
    EXPECT_EQ(vars.varnFromID(2), "b");
    EXPECT_EQ(vars.varnFromID(3), "A");
    EXPECT_EQ(vars.varDescFromID(3), "new");
    // IDs outside 1 to 3 give an empty text instead of failing.
    EXPECT_EQ(vars.valFromID(0), "");
    EXPECT_EQ(vars.valFromID(4), "");

    // No entry has type 9, so the 3 expected below can only come from the lookup.
    int type = 9;
    QString error;
    EXPECT_EQ(vars.Value(QStringLiteral(" a"), type, error), "3");
    EXPECT_EQ(type, 3);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(vars.Value(QStringLiteral("zz"), type, error), "");
    // A failed lookup leaves type as the lookup before it set it, so the caller has to look at
    // error.
    EXPECT_EQ(type, 3);
    EXPECT_EQ(error, text(3943, {"zz"}));

    // A CR LF pair is taken out of the value, while a CR standing alone stays.
    vars.Add(QStringLiteral("br"), QStringLiteral("1\r\n2\r3"), 0, QString());
    EXPECT_EQ(vars.Value(QStringLiteral("br"), type, error), "12\r3");

    vars.Remove(QStringLiteral("B"));
    EXPECT_FALSE(vars.Existence(QStringLiteral("b")));
    EXPECT_THROW(vars.Remove(QStringLiteral("b")), std::invalid_argument);
    vars.Clear();
    EXPECT_EQ(vars.Count(), 0);
}

TEST_F(EngineTest, VariableTableReplacesAndReportsMissingNames)
{
    CVariables table;
    table.Add(QStringLiteral(" Abc "), 1);
    const quint64 revision = table.revision();
    table.Add(QStringLiteral("abc"), 2);
    EXPECT_EQ(table.revision(), revision); // a new value keeps the slots
    QString error;
    EXPECT_EQ(table.Value(QStringLiteral("ABC"), error), 2.0);
    table.Remove(QStringLiteral("abc"));
    // Removing a name that is already gone passes quietly here, whereas cUserVars::Remove throws.
    table.Remove(QStringLiteral("abc"));
    EXPECT_NE(table.revision(), revision);
    EXPECT_EQ(table.Value(QStringLiteral("abc"), error), 0.0);
    EXPECT_EQ(error, text(3943, {"abc"}));
}

TEST_F(EngineTest, InitParserBuildsTheTables)
{
    const EngineTables& t = state.tables;
    EXPECT_TRUE(t.functionNameList.startsWith("|SIN|COS|TAN|"));
    EXPECT_TRUE(t.functionNameList.endsWith("|create|setdatatype|edit||"));
    EXPECT_EQ(t.functionGroups[3].names, QStringList({" ", "DipolX", "DipolY", "DipolZ"}));
    EXPECT_EQ(t.functionGroups[7].names, QStringList({"", "|"}));
    // Entry 0 of each list is a placeholder, so a group has one name fewer than its list has
    // entries.
    const int sizes[8] = {21, 86, 19, 3, 42, 6, 46, 1}; // lbincoeff takes two values
    QSet<QString> distinct;
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(t.functionGroups[size_t(g)].names.size() - 1, sizes[g]) << g;
    // Groups 1 to 6 hold 86 + 19 + 3 + 42 + 6 + 46 = 202 names. The set folds case, so a size of
    // 202 proves that no name stands in them twice.
    for (int g = 1; g < 7; ++g)
        for (const QString& name : t.functionGroups[size_t(g)].names.mid(1))
            distinct.insert(name.toLower());
    EXPECT_EQ(distinct.size(), 202);
    EXPECT_EQ(t.operatorChars, QString::fromUtf8("\u00B9\u00B8=<>+-*/\\%^\u00AA!?&|\u00B0"));
    EXPECT_EQ(t.plotVarList, "X|Y|Z|t|s|R|Phi|Theta");
    EXPECT_EQ(t.machEps, std::ldexp(1.0, -52));
    EXPECT_EQ(t.machEps100, 100 * std::ldexp(1.0, -52));
    EXPECT_EQ(t.lineStylePattern(QStringLiteral(" dashDot ")), "---..-..");
    // An empty name falls back to a pattern, while an unknown one gives none.
    EXPECT_EQ(t.lineStylePattern(QString()), "-");
    EXPECT_EQ(t.lineStylePattern(QStringLiteral("wavy")), "");

    int group = -1, position = -1;
    ASSERT_TRUE(t.findFunction(QStringLiteral("LEN"), group, position));
    EXPECT_EQ(group, 0);
    EXPECT_TRUE(t.isBuiltinName(QStringLiteral("Sin")));
    EXPECT_TRUE(t.isBuiltinName(QString())); // the framed empty name "||"
    EXPECT_FALSE(t.isBuiltinName(QStringLiteral("bin2numx")));

    EXPECT_EQ(eval("True+False"), 1.0);
    EXPECT_EQ(state.userVars.Count(), 2);

    EvalState other;
    // With this argument initParser leaves the new state without tables and without user
    // variables.
    modParser::initParser(other, 7);
    EXPECT_FALSE(other.tables.built);
    EXPECT_TRUE(other.tables.functionNameList.isEmpty());
    EXPECT_EQ(other.userVars.Count(), 0);
}

TEST_F(EngineTest, ReservedNamesComeFromTheTables)
{
    const EngineReservedNames reserved(state);
    EXPECT_EQ(reserved.plotVarList(), state.tables.plotVarList);
    EXPECT_TRUE(reserved.constantNameList().startsWith("|PI|E|c_mp|"));
    // The truth values are reserved like pi, even where user variables are skipped.
    EXPECT_TRUE(reserved.constantNameList().endsWith("|c_atm|i|True|False|"));
    EXPECT_TRUE(reserved.hasUserVariable(QStringLiteral("true")));
    EXPECT_FALSE(ComBas::isFreeName(QStringLiteral("false"), true, reserved));
    EXPECT_FALSE(ComBas::isFreeName(QStringLiteral("sin"), false, reserved));
    EXPECT_TRUE(ComBas::isFreeName(QStringLiteral("speed"), false, reserved));
}

} // namespace
