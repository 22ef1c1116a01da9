#include "functions/tests/functionsfixture.h"

#include "platform/core/checked.h"

namespace {

using Kind = checked::ArithmeticError::Kind;

class DateTimeTest : public FunctionsTest {
protected:
    ~DateTimeTest() override { rt::setNowSource({}); }

    static QString platformText(Kind kind)
    {
        return ComBas::resText(checked::ArithmeticError(kind).textId());
    }
};

TEST_F(DateTimeTest, DatesTimesTextsAndTemperatures)
{
    const struct {
        const char* formula;
        double value;
        int resultType;
    } cases[] = {
        {"weekday(1)", 1, ResultType::Decimal}, // 31 Dec 1899, a Sunday
        {"weekday(2)", 2, ResultType::Decimal},
        {"day(0)", 30, ResultType::Decimal},
        {"month(0)", 12, ResultType::Decimal},
        {"year(0)", 1899, ResultType::Decimal},
        {"day(2020-12-24)", 24, ResultType::Decimal}, // a date text as written
        {"DateAdd(0;1;5)", 31, ResultType::Date},     // one month: 30 Jan 1900
        {"DateAdd(0;1;m)", 31, ResultType::Date},     // the interval as a text
        {"DateAdd(0;-2;3)", -2, ResultType::Date},
        {"DateAdd(0,5;2;2)", 0.5 + 2.0 / 24, ResultType::Date}, // hours keep the time
        {"DateDiff(0;1;3)", 1, ResultType::Decimal},
        {"DateDiff(0;2;6)", 1, ResultType::Decimal}, // 1899 to 1900
        {"DateDiff(0;1;6)", 0, ResultType::Decimal},
        {"DateDiff(0;1;0)", 86400, ResultType::Decimal},
        {"DatePart(0;6)", 1899, ResultType::Decimal},
        {"DatePart(0;9)", 364, ResultType::Decimal}, // day of the year
        {"TimeSerial(12;0;0)", 0.5, ResultType::Time},
        {"TimeSerial(6;0;0)", 0.25, ResultType::Time},
        {"DateSerial(1900;1;1)", 2, ResultType::Date},
        {"DateSerial(1899;13;31)", 32, ResultType::Date}, // month 13 carries over
        {"num2date(5)", 5, ResultType::Date},
        {"num2time(0,75)", 0.75, ResultType::Time},
        {"f2c(212)", 100, ResultType::Decimal},
        {"c2f(-40)", -40, ResultType::Decimal},
        {"len(Hallo)", 5, ResultType::Decimal},
        {"lenb(Hallo)", 10, ResultType::Decimal},
    };
    for (const auto& c : cases) {
        state.resultType = 99;
        EXPECT_DOUBLE_EQ(eval(c.formula), c.value) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_EQ(state.resultType, c.resultType) << c.formula;
    }
}

TEST_F(DateTimeTest, FailuresShowTheCall)
{
    const struct {
        const char* formula;
        Kind kind;
        const char* arguments;
    } cases[] = {
        // Dates in the form the English texts read them back.
        {"DateAdd(2958465;1;3)", Kind::Overflow, "12/31/9999;1;3"},
        {"DateSerial(40000;1;1)", Kind::Overflow, "40000;1;1"},
        {"TimeSerial(1;1;32768)", Kind::Overflow, "1;1;32768"},
    };
    for (const auto& c : cases) {
        eval(c.formula);
        const QString name = QString::fromLatin1(c.formula).section(QLatin1Char('('), 0, 0);
        EXPECT_EQ(state.evalErrorText,
                  failure(platformText(c.kind), name.toUpper(), QString::fromLatin1(c.arguments)))
            << c.formula;
    }
    // An interval word that names nothing, and a type number past 9, are quoted as typed, not
    // as the index they would get, with the one list of intervals.
    for (const char* formula : {"DateAdd(0;1;xyz)", "DateAdd(0;1;10)"}) {
        eval(formula);
        const QString typed = QString::fromLatin1(formula).section(QLatin1Char(';'), 2, 2);
        EXPECT_TRUE(state.evalErrorText.contains(typed.chopped(1))) << formula;
        EXPECT_TRUE(state.evalErrorText.contains(
            QStringLiteral("s (0), n (1), h (2), d (3), ww (4), m (5), yyyy (6), q (7), w (8), "
                           "y (9)")))
            << formula;
        EXPECT_FALSE(state.evalErrorText.contains(QStringLiteral("DATEADD"))) << formula;
    }
}

// A date or time that the display does not know fails in the function that made it.
TEST_F(DateTimeTest, ResultsWithoutADateNameTheirFunction)
{
    const struct {
        const char* formula;
        const char* name;
        const char* value;
        const char* arguments;
    } cases[] = {
        {"num2date(1e9)", "NUM2DATE", "1000000000", "1000000000"},
        {"num2date(-0.5)", "NUM2DATE", "-0.5", "-0.5"},
        {"num2time(-1.25)", "NUM2TIME", "-0.25", "-1.25"},
        {"TimeSerial(-1;0;0)", "TIMESERIAL", "-0.958333333333333", "-1;0;0"},
    };
    for (const auto& c : cases) {
        eval(c.formula);
        const int text = c.value[0] == '-' ? 3360 : 3316; // no time of day, beyond the calendar
        EXPECT_EQ(state.evalErrorText,
                  failure(ComBas::resText(text, QString::fromLatin1(c.value)), c.name,
                          QString::fromLatin1(c.arguments)))
            << c.formula;
    }
    EXPECT_EQ(eval("num2date(2958465)"), 2958465.0);
    EXPECT_EQ(state.evalErrorText, QString());
}

// A date argument outside the calendar names the earliest and the latest date; the earliest
// date itself is a date.
TEST_F(DateTimeTest, DatesOutsideTheCalendarNameTheEarliestDate)
{
    const struct {
        const char* formula;
        const char* value;
        const char* arguments;
    } cases[] = {
        {"DateDiff(-700000;1;3)", "-700000", "-700000;12/31/1899;3"},
        {"day(2958466)", "2958466", "2958466"},
        {"year(-657435)", "-657435", "-657435"},
        {"DateAdd(-657434.5;1;3)", "-657434.5", "-657434.5;1;3"},
    };
    for (const auto& c : cases) {
        eval(c.formula);
        const QString name = QString::fromLatin1(c.formula).section(QLatin1Char('('), 0, 0);
        EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(3316, QString::fromLatin1(c.value)),
                                               name.toUpper(), QString::fromLatin1(c.arguments)))
            << c.formula;
    }
    EXPECT_TRUE(ComBas::resText(3316).contains("the earliest date is -657434 = 1 January 100"));
    EXPECT_TRUE(ComBas::resText(3360).contains("the earliest is 0 = 00:00:00 on 30 December 1899"));
    EXPECT_EQ(eval("year(-657434)"), 100.0);
    EXPECT_EQ(eval("day(2958465)"), 31.0);
    EXPECT_EQ(state.evalErrorText, QString());
}

TEST_F(DateTimeTest, EveryArgumentIsGuarded)
{
    call("DAY", {num(1, 1)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3973, "DAY"), "DAY", "1 + i·1"));
    const int m = namedMatrix("M", {{1, 2}}); // a 1 x 1 matrix would count as a number
    call("F2C", {mat(m)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3974, "F2C"), "F2C", "M"));
    call("DATEADD", {num(0, 3), num(1), num(3)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3973, "DATEADD"), "DATEADD", "0 + i·3;1;3"));
    call("DATEADD", {mat(m), num(1), num(3)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3974, "DATEADD"), "DATEADD", "M;1;3"));
    call("LEN", {num(40)}); // no text at that index
    EXPECT_EQ(state.evalErrorText, failure(platformText(Kind::SubscriptOutOfRange), "LEN", "40"));
}

TEST_F(DateTimeTest, NowReadsTheInstalledClock)
{
    rt::setNowSource([] { return 45000.25; });
    stack.Push(num(7));
    const StackValue now = call("NOW", {});
    EXPECT_EQ(now.item, 45000.25);
    EXPECT_EQ(state.resultType, ResultType::Date);
    EXPECT_EQ(stack.Count(), 2); // nothing taken
    EXPECT_EQ(eval("now()+1"), 45001.25);
    rt::setNowSource({});
    EXPECT_GT(rt::now(), 45000.0); // the system clock again
}

} // namespace
