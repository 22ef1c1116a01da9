/*
 * Checks which names a user may give to variables, and the small text helpers for captions,
 * worksheet names and repeated strings. The name tests hand isFreeName a FakeReservedNames, whose
 * fixed lists stand in for the engine, so no engine has to run. A test that needs a matrix or a
 * user variable changes dataNames or userVars on its own local instance, which keeps the tests
 * independent of each other.
 */
#include "services/names.h"

#include "platform/core/checked.h"

#include <QObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The engine's lists as it builds them at start-up (abridged function list, same borders).
class FakeReservedNames : public ComBas::ReservedNames {
public:
    // This list has no outer bars, while the function and constant lists do, so the lookup has to
    // find first and last names in both forms.
    QString plotVarList() const override { return "X|Y|Z|t|s|R|Phi|Theta"; }
    QString functionNameList() const override
    {
        return "|SIN|COS|TAN|ATN|EXP|LN|num2int|gamma|dawson|Y_lm|int|plot|DipolX|RGB|if|SUM|"
               "PROD|ROUND|max|min|create|setdatatype|edit||";
    }
    QString dataNameList() const override { return dataNames; }
    QString constantNameList() const override
    {
        return "|PI|E|c_mp|c_mn|c_me|c_mµ|c_a0|c_h|c_µNk|c_µB|c_h_|c_a|c_re|c_lc|c_gp|c_lcp|c_lcn|"
               "c_R_|c_u|c_µp|c_µe|c_µn|c_µµ|c_Fa|c_e|c_NA|c_k|c_Vm|c_R|c_c0|c_c1|c_c2|c_sig|c_e0|"
               "c_µ0|c_Phi0|c_g|c_G0|c_Z0|c_t0|c_f|c_atm|i|";
    }
    bool hasUserVariable(const QString& name) const override
    {
        // The query is lowered but the set is not, so names put into userVars must be lower case
        // to be found.
        return userVars.contains(name.toLower());
    }

    QString dataNames = "|";
    QSet<QString> userVars{"true", "false"};
};

TEST(IsFreeName, ReservedAndIndexedPlotNamesAreTaken)
{
    const FakeReservedNames reserved;
    // "end" and "F" stand in none of the fake's lists, so isFreeName has to refuse them by itself.
    // "x1", "z3e2" and "x0.5" are a plot variable followed by a number and count as taken; the
    // empty name does too.
    for (const char* name : {"sin", "SIN", " sin ", "pi", "x", "end", "F", "c_k", "c_µ0", "i",
                             "Theta", "edit", "x1", "Y20", "z3e2", "x0.5", ""}) {
        EXPECT_FALSE(ComBas::isFreeName(name, true, reserved)) << name;
        EXPECT_FALSE(ComBas::isFreeName(name, false, reserved)) << name;
    }
    // "x1a" and "xe" stay free because what follows the x is not a number, and "sinus" because a
    // reserved name blocks whole names, not beginnings.
    for (const char* name : {"abc", " abc ", "xa", "x1a", "xe", "sinus", "Wert_2", "c_kk"})
        EXPECT_TRUE(ComBas::isFreeName(name, false, reserved)) << name;
}

TEST(IsFreeName, NamedMatricesAreTaken)
{
    FakeReservedNames reserved;
    reserved.dataNames = "|Messung|M2|";
    EXPECT_FALSE(ComBas::isFreeName("messung", true, reserved));
    EXPECT_FALSE(ComBas::isFreeName("M2", true, reserved));
    // "M" is free beside "M2": an entry has to match from bar to bar.
    EXPECT_TRUE(ComBas::isFreeName("M", true, reserved));
}

TEST(IsFreeName, UserVariablesCountUnlessSkipped)
{
    FakeReservedNames reserved;
    reserved.userVars.insert("abc");
    EXPECT_FALSE(ComBas::isFreeName("abc", false, reserved));
    // With true as second argument the user variables are left out, so "abc" and "True" become
    // free; reserved names stay taken either way.
    EXPECT_TRUE(ComBas::isFreeName("abc", true, reserved));
    EXPECT_FALSE(ComBas::isFreeName("True", false, reserved));
    EXPECT_TRUE(ComBas::isFreeName("True", true, reserved));
}

TEST(IsNameChars, AcceptsOnlyTheNameCharacterSet)
{
    // The empty text passes here although isFreeName refuses it, so this check alone does not make
    // a name usable.
    for (const char* text : {"Wert_2", "Größe", "ÜBER", "µ", "", "x1"})
        EXPECT_TRUE(ComBas::isNameChars(QString::fromUtf8(text))) << text;
    for (const char* text : {"a b", "x-1", "é", " a", "a.b", "a|b"})
        EXPECT_FALSE(ComBas::isNameChars(QString::fromUtf8(text))) << text;
}

TEST(FuncCaption, GivesTheInsertTextOrTheName)
{
    struct Case {
        const char* caption;
        bool beforeParen;
        const char* result;
        const char* trimmed;
    };
    // The insert text runs up to and including the bracket, "cos(", so that the argument can be
    // typed next; an empty pair as in "now()" is kept whole. With beforeParen the bracket is
    // dropped.
    const Case cases[] = {
        {"  cos(x)  ", false, "cos(", "cos(x)"},
        {"sin(x)", true, "sin", "sin(x)"},
        {"now()", false, "now()", "now()"},
        {"now()", true, "now", "now()"},
        {"pi", false, "", "pi"},
    };
    for (const Case& c : cases) {
        QString caption = c.caption;
        EXPECT_EQ(ComBas::funcCaption(caption, c.beforeParen), c.result) << c.caption;
        // The caption is passed by reference and comes back trimmed.
        EXPECT_EQ(caption, c.trimmed);
    }
    QString noBracket = "pi";
    // Without a bracket, asking for the part before it throws, whereas the plain call above
    // returns an empty text.
    EXPECT_THROW(ComBas::funcCaption(noBracket, true), checked::ArithmeticError);
}

TEST(SheetName, MakesASafeWorksheetName)
{
    EXPECT_EQ(ComBas::sheetName("a/b [1]", 30), "a b (1)");
    EXPECT_EQ(ComBas::sheetName("???", 30), "Blatt 1");
    EXPECT_EQ(ComBas::sheetName("   ", 30), "Blatt 1");
    EXPECT_EQ(ComBas::sheetName(" x\\y*z ", 30), "x y z");
    EXPECT_EQ(ComBas::sheetName("abcdefghij", 4), "abcd");
}

TEST(SmallHelpers, RepeatStringAndHasName)
{
    EXPECT_EQ(ComBas::repeatString(3, "#"), "###");
    EXPECT_EQ(ComBas::repeatString(2, "ab"), "abab");
    EXPECT_EQ(ComBas::repeatString(0, "#"), "");
    EXPECT_EQ(ComBas::repeatString(-4, "#"), "");

    QObject named;
    named.setObjectName("txtF");
    const QObject unnamed;
    EXPECT_TRUE(ComBas::hasName(&named));
    EXPECT_FALSE(ComBas::hasName(&unnamed));
    EXPECT_FALSE(ComBas::hasName(nullptr));
}

} // namespace
