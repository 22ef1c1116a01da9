/*
 * Checks the date functions of rt, in which a date is a double: the whole part counts days from 30
 * Dec 1899 and the fraction is the time of day. The first test pins dateSerial and timeSerial to
 * plain numbers, and the later ones use them to write their own inputs and expectations, so a
 * fault there shows up in many tests. Calculations come first, then texts and the parser that
 * reads them back. Failing calls are compared by error kind through failureOf.
 */
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "platform/core/tests/failureof.h"

#include <gtest/gtest.h>

#include <cmath>

using checked::ArithmeticError;
using Kind = checked::ArithmeticError::Kind;
using rt::dateSerial;
using rt::timeSerial;

namespace {

// One second as a part of a day. It has no exact binary value, so times built from it are mostly
// compared with a tolerance.
constexpr double kSecond = 1.0 / 86400;

} // namespace

TEST(RuntimeDates, SerialsCarryOver)
{
    // Months and days outside their range carry into the neighbouring month or year: day 0 is the
    // last day of the month before, month 0 is December of the year before. A two-digit year is
    // completed first and carried afterwards, so 99 with month 13 is January 2000.
    const struct {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2},     {2000, 1, 1, 36526},
        {1800, 1, 1, -36522}, {100, 1, 1, rt::minDateSerial}, {9999, 12, 31, 2958465},
        {2000, 13, 1, 36892},     // 1 Jan 2001
        {2000, 3, 0, 36585},      // 29 Feb 2000
        {2000, 1, -1, 36524},     // 30 Dec 1999
        {2000, 0, 1, 36495},      // 1 Dec 1999
        {2000, -13, 1, 36100},    // 1 Nov 1998
        {99, 1, 1, 36161},        // 1 Jan 1999
        {29, 1, 1, 47119},        // 1 Jan 2029
        {99, 13, 1, 36526},       // two-digit year, then the carry
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateSerial(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    // The limits apply to the date after the carry: day 0 of January 100 falls one day before the
    // earliest serial.
    EXPECT_EQ(failureOf([] { dateSerial(10000, 1, 1); }), Kind::Overflow);
    EXPECT_EQ(failureOf([] { dateSerial(100, 1, 0); }), Kind::Overflow);

    EXPECT_DOUBLE_EQ(timeSerial(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(timeSerial(0, 90, 0), 1.5 / 24);
    // Hours beyond a day spill into the whole part: 25 hours are one day and one hour.
    EXPECT_DOUBLE_EQ(timeSerial(25, 0, 0), 1 + 1.0 / 24);
    // One second before 30 Dec 1899: day -1 counts backwards, its time forwards.
    const double before = timeSerial(0, 0, -1);
    // The whole part -1 is 29 Dec 1899 and the fraction 86399/86400 is 23:59:59, written as about
    // -1.99999. Within a negative day a later time is therefore a smaller number, and serials must
    // not be subtracted as they are to get a duration.
    EXPECT_NEAR(before, -1 - 86399 * kSecond, 1e-9);
    EXPECT_EQ(rt::datePart(u"d", before), 29);
    EXPECT_EQ(rt::datePart(u"h", before), 23);
    EXPECT_EQ(rt::datePart(u"s", before), 59);
}

TEST(RuntimeDates, Weekday)
{
    // Without a second argument the week starts on Sunday as 1. Day 0 is a Saturday: 7 in that
    // count, 6 when Monday is first.
    EXPECT_EQ(rt::weekday(1), 1); // 31 Dec 1899, a Sunday
    EXPECT_EQ(rt::weekday(0), 7);
    EXPECT_EQ(rt::weekday(0, rt::Monday), 6);
    // The day comes from cutting the fraction off, which gives -1, a Friday. Rounding down would
    // give -2 and the wrong day.
    EXPECT_EQ(rt::weekday(-1.25), 6); // 29 Dec 1899, 06:00
    EXPECT_EQ(rt::weekday(dateSerial(2024, 2, 29)), 5);
    EXPECT_EQ(failureOf([] { rt::weekday(1, 8); }), Kind::InvalidArgument);
    EXPECT_EQ(failureOf([] { rt::weekday(3e6); }), Kind::Overflow);
    EXPECT_EQ(failureOf([] { rt::weekday(NAN); }), Kind::Overflow);
}

// Steps by month, quarter or year keep the day of the month and fall back to the last one if the
// target month is shorter: 31 Jan 2000 plus a month is 29 Feb. "d", "y" and "w" each add single
// days, "ww" adds seven. The interval's case does not matter.
TEST(RuntimeDates, DateAdd)
{
    const struct {
        const char16_t* interval;
        double number;
        double date;
        double result;
    } cases[] = {
        {u"m", 1, dateSerial(2000, 1, 31), dateSerial(2000, 2, 29)},
        {u"m", 1, 0, 31}, // 30 Jan 1900
        {u"M", -1, dateSerial(2000, 3, 31), dateSerial(2000, 2, 29)},
        {u"yyyy", 1, dateSerial(2000, 2, 29), dateSerial(2001, 2, 28)},
        {u"q", 1, dateSerial(2000, 11, 30), dateSerial(2001, 2, 28)},
        {u"d", -1, 0, -1},
        {u"y", 2, 0, 2},
        {u"w", 1, 0, 1},
        {u"ww", 2, 0, 14},
        {u"d", 1.5, 0, 2}, // whole intervals, halves to even
        {u"h", 1, 0.5, 0.5 + 1.0 / 24},
        {u"n", -30, 0, -1 - 47.0 / 48}, // 29 Dec 1899, 23:30
        {u"s", 86400, 0, 1},
        {u"m", 1, 36526.75, dateSerial(2000, 2, 1) + 0.75}, // keeps the time
    };
    // The tolerance of 1e-9 days is about a tenth of a millisecond.
    for (const auto& c : cases)
        EXPECT_NEAR(rt::dateAdd(QStringView(c.interval), c.number, c.date), c.result, 1e-9)
            << QString::fromUtf16(c.interval).toStdString() << " " << c.number << " " << c.date;
    // The first two leave the range of dates, one by the year 11000 and one by the sheer number of
    // days; the third names an unknown interval.
    EXPECT_EQ(failureOf([] { rt::dateAdd(u"yyyy", 9000, 36526); }), Kind::Overflow);
    EXPECT_EQ(failureOf([] { rt::dateAdd(u"d", 1e12, 0); }), Kind::Overflow);
    EXPECT_EQ(failureOf([] { rt::dateAdd(u"x", 1, 0); }), Kind::InvalidArgument);
}

TEST(RuntimeDates, DateDiffCountsBoundaries)
{
    // "ww" counts how often the first day of the week is reached, so the same two dates give 1
    // with Sunday first and 0 with Monday first. "w" counts full spans of seven days: 31 Dec to 6
    // Jan is six days and gives 0. From -1.25, which is 06:00 on 29 Dec, to 0 there are 18 hours
    // or 64800 seconds, although the plain numbers differ by 1.25 days.
    const struct {
        const char16_t* interval;
        double a, b;
        int firstDay;
        double result;
    } cases[] = {
        {u"d", 0, 1, 1, 1},
        {u"d", 1, 0, 1, -1},
        {u"d", 0.9, 1.1, 1, 1},
        {u"yyyy", 0, 2, 1, 1},
        {u"yyyy", 0, 1, 1, 0},
        {u"m", dateSerial(2000, 1, 31), dateSerial(2000, 2, 1), 1, 1},
        {u"q", dateSerial(2000, 3, 31), dateSerial(2000, 4, 1), 1, 1},
        {u"q", dateSerial(1999, 12, 31), dateSerial(2000, 1, 1), 1, 1},
        // Weeks across a year end: 31 Dec 2004 is a Friday, 2 Jan 2005 a Sunday.
        {u"ww", dateSerial(2004, 12, 31), dateSerial(2005, 1, 2), rt::Sunday, 1},
        {u"ww", dateSerial(2004, 12, 31), dateSerial(2005, 1, 1), rt::Sunday, 0},
        {u"ww", dateSerial(2004, 12, 31), dateSerial(2005, 1, 2), rt::Monday, 0},
        {u"ww", dateSerial(2004, 12, 31), dateSerial(2005, 1, 3), rt::Monday, 1},
        {u"ww", dateSerial(2005, 1, 2), dateSerial(2004, 12, 31), rt::Sunday, -1},
        {u"w", dateSerial(2004, 12, 31), dateSerial(2005, 1, 6), 1, 0},
        {u"w", dateSerial(2004, 12, 31), dateSerial(2005, 1, 7), 1, 1},
        {u"w", dateSerial(2005, 1, 7), dateSerial(2004, 12, 31), 1, -1},
        {u"h", 0.99, 1.01, 1, 1},
        {u"n", 0, 1, 1, 1440},
        {u"s", 0, 1, 1, 86400},
        {u"s", -1.25, 0, 1, 64800},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::dateDiff(QStringView(c.interval), c.a, c.b, c.firstDay), c.result)
            << QString::fromUtf16(c.interval).toStdString() << " " << c.a << " " << c.b;
    // A fifth argument of 4 is refused even for an interval of days.
    EXPECT_EQ(failureOf([] { rt::dateDiff(u"d", 0, 1, 1, 4); }), Kind::InvalidArgument);
}

TEST(RuntimeDates, DatePartAndWeekRules)
{
    EXPECT_EQ(rt::datePart(u"yyyy", 0), 1899);
    EXPECT_EQ(rt::datePart(u"d", 0), 30);
    EXPECT_EQ(rt::datePart(u"m", 0), 12);
    EXPECT_EQ(rt::datePart(u"q", dateSerial(2000, 8, 15)), 3);
    EXPECT_EQ(rt::datePart(u"y", dateSerial(2000, 12, 31)), 366);
    EXPECT_EQ(rt::datePart(u"w", 1), 1);
    EXPECT_EQ(rt::datePart(u"w", 1, rt::Monday), 7);
    EXPECT_EQ(rt::datePart(u"h", 0.75), 18);
    EXPECT_EQ(rt::datePart(u"n", timeSerial(1, 2, 3)), 2);
    EXPECT_EQ(rt::datePart(u"s", timeSerial(1, 2, 3)), 3);
    // This is 0.4 seconds before noon. The time is rounded to the full second before it is split,
    // so the second is 0 and not 59.
    EXPECT_EQ(rt::datePart(u"s", 0.5 - 0.4 * kSecond), 0); // rounded to the second

    // 1 Jan 2000 is a Saturday. Under FirstJan1 it makes up week 1 alone and Sunday starts week 2,
    // which leads to week 54 on 31 Dec. Under FirstFullWeek the same day still belongs to week 52
    // of the year before. Under FirstFourDays 1 Jan 2004, a Thursday, has just the four days
    // needed for week 1.
    const struct {
        int y, m, d;
        int firstDay, firstWeek;
        int week;
    } weeks[] = {
        {2000, 1, 1, rt::Sunday, rt::FirstJan1, 1},
        {2000, 1, 2, rt::Sunday, rt::FirstJan1, 2},
        {2000, 12, 31, rt::Sunday, rt::FirstJan1, 54},
        {2000, 1, 1, rt::Sunday, rt::FirstFullWeek, 52},
        {2000, 1, 2, rt::Sunday, rt::FirstFullWeek, 1},
        {2005, 1, 2, rt::Monday, rt::FirstFourDays, 53},
        {2005, 1, 3, rt::Monday, rt::FirstFourDays, 1},
        {2004, 1, 1, rt::Monday, rt::FirstFourDays, 1},
    };
    for (const auto& w : weeks)
        EXPECT_EQ(rt::datePart(u"ww", dateSerial(w.y, w.m, w.d), w.firstDay, w.firstWeek), w.week)
            << w.y << "-" << w.m << "-" << w.d;
}

TEST(RuntimeDates, TextsFollowTheLocale)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The year has four digits under both locales, so the century survives when the text is read
    // back.
    EXPECT_EQ(rt::shortDateText(36526, de), "01.01.2000");
    EXPECT_EQ(rt::shortDateText(36526, us), "1/1/2000");
    EXPECT_EQ(rt::longTimeText(0.5, de), "12:00:00");
    EXPECT_EQ(rt::longTimeText(0.75 + kSecond, us), "6:00:01 PM");
    // A date at midnight is written without its time, and a time on day 0 without its date. Only a
    // serial with both parts gets both.
    EXPECT_EQ(rt::dateTimeText(36526, de), "01.01.2000");
    EXPECT_EQ(rt::dateTimeText(0.5, de), "12:00:00");
    EXPECT_EQ(rt::dateTimeText(36526.5, de), "01.01.2000 12:00:00");
    EXPECT_EQ(rt::dateTimeText(-1.25, de), "29.12.1899 06:00:00");
    // A million days back lies before the year 100, where the dates begin.
    EXPECT_EQ(failureOf([] { rt::shortDateText(-1e6); }), Kind::Overflow);
}

// A date with slashes reads the same under every locale, in the order asked for; one that names
// no day is no date, and no other text with a slash is one.
TEST(RuntimeDates, SlashDatesReadTheSameUnderEveryLocale)
{
    using rt::SlashDates;
    // The order asked for decides how day and month are read, and they are not swapped when that
    // fails: 13/1/2000 read month first is no date. A four-digit year in front fixes the order as
    // year, month, day, whichever is asked for.
    const struct {
        const char* text;
        std::optional<double> dayFirst, monthFirst;
    } cases[] = {
        {"1/2/2000", 36557, 36527},
        {"2000/01/02", 36527, 36527},
        {"2/1/00", 36527, 36557},
        {"1/2/2000 18:00", 36557.75, 36527.75},
        {"13/1/2000", 36538, std::nullopt},
        {"1/13/2000", std::nullopt, 36538},
        {"31/2/2000", std::nullopt, std::nullopt},
        {"2000/13/01", std::nullopt, std::nullopt},
        {"1/2", std::nullopt, std::nullopt},
        {"1/2/3/4", std::nullopt, std::nullopt},
    };
    // These locales order or separate their own dates differently, which must not show in the
    // results.
    const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c()};
    for (const QLocale& loc : locales) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " " + loc.name().toStdString());
            EXPECT_EQ(rt::parseDateTime(QString::fromLatin1(c.text), loc, SlashDates::DayFirst),
                      c.dayFirst);
            EXPECT_EQ(rt::parseDateTime(QString::fromLatin1(c.text), loc, SlashDates::MonthFirst),
                      c.monthFirst);
        }
    }
    // looksLikeDate judges the shape alone: 31.2.2000 looks like a date although parseDateTime
    // finds no such day. A plain number, a fraction such as 1/2 or a time by itself does not
    // count.
    for (const char* dated : {"31.2.2000", "1.13.2000", "1/2/2000", "2000-02-30", " 31.2.2000 12:00"})
        EXPECT_TRUE(rt::looksLikeDate(QString::fromLatin1(dated))) << dated;
    for (const char* other : {"1.5", "1/2", "12:30", "abc", "1.2.3.4", "12345.1.1"})
        EXPECT_FALSE(rt::looksLikeDate(QString::fromLatin1(other))) << other;
}

TEST(RuntimeDates, ParsesTheLocaleNotations)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale plain = QLocale::c();
    // The table holds references to the locales, so they must be declared before it and outlive
    // it. Date and time may come in either order, but a bare number is no date, not even "1.5"
    // where points separate day and month.
    const struct {
        const QLocale& loc;
        const char* text;
        std::optional<double> serial;
    } cases[] = {
        {de, "1.1.2000", 36526},
        {de, "01.01.00", 36526},
        {de, " 1.1.2000 12:30 ", 36526 + 12.5 / 24},
        {de, "12:30 1.1.2000", 36526 + 12.5 / 24},
        {de, "12:30", 12.5 / 24},
        {de, "12:30:15", (12.5 * 3600 + 15) / 86400},
        {de, "2000-01-02", 36527},
        {de, "3,5", std::nullopt},
        {de, "12", std::nullopt},
        {de, "abc", std::nullopt},
        {de, "31.2.2000", std::nullopt},
        {de, "25:00", std::nullopt},
        {us, "6:00 PM", 0.75},
        {us, "12:00 AM", 0},
        {us, "1.5", std::nullopt},
        // Day.month.year with points under every locale, the C locale of a server too.
        {us, "1.1.2000", 36526},
        {plain, "31.12.1999", 36525},
        {plain, "1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = rt::parseDateTime(QString::fromLatin1(c.text), c.loc);
        ASSERT_EQ(got.has_value(), c.serial.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.serial, 1e-9) << c.text;
        }
    }
    // Whatever the texts write, the parser reads back (the US dates month first).
    for (const QLocale& loc : {de, us, QLocale::c()}) {
        // 45000 is 15 March 2023, which the US text writes with the month first; read day first it
        // would name a month 15.
        const rt::SlashDates slash = loc == us ? rt::SlashDates::MonthFirst
                                               : rt::SlashDates::DayFirst;
        // The serials include the last day of the range and one before day 0. They are whole days,
        // so the round trip must return them exactly.
        for (const double serial : {36526.0, 2958465.0, -36522.0, 45000.0}) {
            const auto back = rt::parseDateTime(rt::shortDateText(serial, loc), loc, slash);
            ASSERT_TRUE(back.has_value()) << qPrintable(rt::shortDateText(serial, loc));
            EXPECT_EQ(*back, serial);
        }
        // Seven seconds past six shows that the seconds survive the round trip as well.
        const auto time = rt::parseDateTime(rt::longTimeText(0.25 + 7 * kSecond, loc), loc);
        ASSERT_TRUE(time.has_value()) << qPrintable(rt::longTimeText(0.25, loc));
        EXPECT_NEAR(*time, 0.25 + 7 * kSecond, 1e-9);
    }
}
