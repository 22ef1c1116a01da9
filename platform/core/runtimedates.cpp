/*
 * Turns date serials into calendar fields and back, and builds date arithmetic, week numbering and
 * the reading and writing of date texts on that. A serial enters through decode(), which gives a
 * Moment of whole seconds split into day number, time of day and civil date. Date arithmetic
 * leaves through serialAt(), which restores the sign rule for serials below 0. Both check the date
 * range, so the steps between them may run past it. Text parsers return nothing instead of
 * throwing, and parseDateTime() tries them in a fixed order.
 */
#include "platform/core/checked.h"
#include "platform/core/runtime.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

// Date serials: whole days since 30 Dec 1899, the fraction the time of day. Internally a
// moment is whole seconds on a linear scale, so that serials below 0 need no special cases.
namespace rt {

using checked::ArithmeticError;

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kFirstDay = -657434; // 1 Jan 100
constexpr qint64 kLastDay = 2958465;  // 31 Dec 9999

[[noreturn]] void fail(ArithmeticError::Kind kind)
{
    throw ArithmeticError(kind);
}

// Division rounded toward minus infinity. The built-in division rounds toward zero and would put
// the second before 30 Dec 1899 on day 0; floorDiv(-1, 86400) is -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days since 1 Jan 1970 of a proleptic Gregorian date.
constexpr qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // The year is counted from March, so that a leap day comes last and shifts no later month;
    // January and February belong to the year before.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Days before the month in a year that starts in March: April gives (153 * 1 + 2) / 5 = 31,
    // the length of March.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr qint64 kEpoch = daysFromCivil(1899, 12, 30);

qint64 dayNumberOf(qint64 y, qint64 m, qint64 d)
{
    return daysFromCivil(y, m, d) - kEpoch;
}

int daysInMonth(qint64 y, int m)
{
    // The distance to the first of the next month; for December that is month 1 of the following
    // year.
    return int(daysFromCivil(y + (m == 12), m % 12 + 1, 1) - daysFromCivil(y, m, 1));
}

// A decoded serial. momentAt() derives all other fields from seconds, so they agree; arithmetic
// builds a new serial rather than changing a single field.
struct Moment {
    qint64 seconds = 0; // since 30 Dec 1899 00:00 on a linear scale
    qint64 dayNumber = 0;
    qint64 secondOfDay = 0;
    qint64 year = 0;
    int month = 0;
    int day = 0;
};

Moment momentAt(qint64 seconds)
{
    Moment m;
    m.seconds = seconds;
    m.dayNumber = floorDiv(seconds, kDay);
    m.secondOfDay = seconds - m.dayNumber * kDay;
    // Civil date from the day number (inverse of daysFromCivil).
    const qint64 z = m.dayNumber + kEpoch + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era.
    // The last term keeps the final day of the 400 years in year 399.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    m.day = int(doy - (153 * mp + 2) / 5 + 1);
    m.month = int(mp < 10 ? mp + 3 : mp - 9);
    m.year = yoe + era * 400 + (m.month <= 2);
    return m;
}

// A serial's moment, rounded to whole seconds; Overflow outside the date range.
Moment decode(double serial)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    if (!(serial >= minDateSerial && serial <= maxDateSerial))
        fail(ArithmeticError::Kind::Overflow);
    const double whole = std::trunc(serial);
    // Below 0 the fraction is turned round: -1.25 gives 2 * -1 + 1.25 = -0.75, or -64800 seconds,
    // which momentAt() splits into day -1 and 21600 seconds, 06:00.
    const double linear = serial >= 0 ? serial : 2 * whole - serial;
    // Rounding comes before the split into day and time, so a fraction just short of midnight
    // carries into the next day instead of giving second 86400.
    return momentAt(std::llround(linear * double(kDay)));
}

double serialAt(qint64 seconds)
{
    if (seconds < kFirstDay * kDay || seconds >= (kLastDay + 1) * kDay)
        fail(ArithmeticError::Kind::Overflow);
    const qint64 day = floorDiv(seconds, kDay);
    const double fraction = double(seconds - day * kDay) / double(kDay);
    // The reverse of decode(): -64800 seconds are day -1 and a fraction of 0.25, which is taken
    // off to give -1.25.
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

double serialAt(qint64 dayNumber, qint64 secondOfDay)
{
    if (dayNumber < kFirstDay || dayNumber > kLastDay)
        fail(ArithmeticError::Kind::Overflow);
    return serialAt(dayNumber * kDay + secondOfDay);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Compares the whole code, so "w" and "ww" stay apart. Callers look the code up first, so an
// unknown one throws InvalidArgument before the date is examined.
Interval intervalOf(QStringView code)
{
    static const struct {
        const char16_t* code;
        Interval interval;
    } table[] = {
        {u"yyyy", Interval::Year}, {u"q", Interval::Quarter}, {u"m", Interval::Month},
        {u"y", Interval::DayOfYear}, {u"d", Interval::Day}, {u"w", Interval::Weekday},
        {u"ww", Interval::Week}, {u"h", Interval::Hour}, {u"n", Interval::Minute},
        {u"s", Interval::Second},
    };
    for (const auto& entry : table)
        if (code.compare(QStringView(entry.code), Qt::CaseInsensitive) == 0)
            return entry.interval;
    fail(ArithmeticError::Kind::InvalidArgument);
}

} // namespace

// The position in this list is the type number, so the order must stay. It differs from the order
// of Interval, and each code must also be in the table of intervalOf().
const QStringList& intervalCodes()
{
    static const QStringList codes{QStringLiteral("s"), QStringLiteral("n"),
                                   QStringLiteral("h"), QStringLiteral("d"),
                                   QStringLiteral("ww"), QStringLiteral("m"),
                                   QStringLiteral("yyyy"), QStringLiteral("q"),
                                   QStringLiteral("w"), QStringLiteral("y")};
    return codes;
}

namespace {

int resolveFirstDay(int firstDayOfWeek)
{
    if (firstDayOfWeek == SystemFirstDay)
        return int(locale().firstDayOfWeek()) % 7 + 1; // Qt counts Monday 1 .. Sunday 7
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7)
        fail(ArithmeticError::Kind::InvalidArgument);
    return firstDayOfWeek;
}

int resolveFirstWeek(int firstWeekOfYear)
{
    // The system setting does not ask the locale here; it means the week of 1 January.
    if (firstWeekOfYear == SystemFirstWeek)
        return FirstJan1;
    if (firstWeekOfYear < 1 || firstWeekOfYear > 3)
        fail(ArithmeticError::Kind::InvalidArgument);
    return firstWeekOfYear;
}

// 1..7 counted from firstDay (1 = Sunday); day number 1 is a Sunday.
int weekdayOf(qint64 dayNumber, int firstDay)
{
    // Adding 6 makes day 1 give 1. Counted from Monday (firstDay 2), that Sunday becomes
    // floorMod(1 - 2, 7) + 1 = 7.
    const qint64 sundayBased = floorMod(dayNumber + 6, 7) + 1;
    return int(floorMod(sundayBased - firstDay, 7)) + 1;
}

qint64 weekStart(qint64 dayNumber, int firstDay)
{
    return dayNumber - (weekdayOf(dayNumber, firstDay) - 1);
}

// Day number on which week 1 starts, possibly in the December before: 1 Jan 2000 is a Saturday, so
// with Monday first its week starts on 27 Dec 1999.
qint64 firstWeekStart(qint64 year, int firstDay, int firstWeek)
{
    const qint64 jan1 = dayNumberOf(year, 1, 1);
    const qint64 start = weekStart(jan1, firstDay);
    // At most three days before 1 January leave at least four in the new year. For 2000 with
    // Monday first there are five before it, so week 1 starts on 3 January.
    if (firstWeek == FirstFourDays)
        return jan1 - start <= 3 ? start : start + 7;
    if (firstWeek == FirstFullWeek)
        return jan1 == start ? start : start + 7;
    return start;
}

int weekOfYear(const Moment& m, int firstDay, int firstWeek)
{
    qint64 week1 = firstWeekStart(m.year, firstDay, firstWeek);
    // With Monday first and FirstFourDays, 1 Jan 2000 lies before week 1 of 2000. Week 1 of 1999
    // starts on 4 January, and 27 Dec 1999 is 357 days later, so the result is 357 / 7 + 1 = 52.
    if (m.dayNumber < week1) // belongs to the last week of the year before
        week1 = firstWeekStart(m.year - 1, firstDay, firstWeek);
    return int((weekStart(m.dayNumber, firstDay) - week1) / 7 + 1);
}

double addMonths(const Moment& m, qint64 months)
{
    // Months are counted from year 0 with January as 0, so that one floor division gives year and
    // month, also for negative steps.
    const qint64 total = m.year * 12 + (m.month - 1) + months;
    const qint64 year = floorDiv(total, 12);
    const int month = int(total - year * 12) + 1;
    if (year < 100 || year > 9999)
        fail(ArithmeticError::Kind::Overflow);
    // The day is cut to the length of the target month instead of running over: 31 Jan 2000 plus
    // one month is 29 Feb 2000.
    const int day = std::min(m.day, daysInMonth(year, month));
    return serialAt(dayNumberOf(year, month, day), m.secondOfDay);
}

} // namespace

double dateSerial(int year, int month, int day)
{
    qint64 y = year;
    if (y >= 0 && y <= 29)
        y += 2000;
    else if (y >= 30 && y <= 99)
        y += 1900;
    // Short years are already widened here, so year 99 with month 13 is January 2000. Month 0 of
    // 2000 gives 23999, which is December 1999.
    const qint64 months = y * 12 + (qint64(month) - 1);
    const qint64 fullYear = floorDiv(months, 12);
    const qint64 firstOfMonth = dayNumberOf(fullYear, months - fullYear * 12 + 1, 1);
    // The range is checked on the finished day, not on the parts. Day 0 of March 2000 is one
    // before 1 March, so 29 February.
    return serialAt(firstOfMonth + (qint64(day) - 1), 0);
}

// -6 hours are -21600 seconds, day -1 with 0.75 of the day, so the result is -1.75. The parts are
// widened before multiplying, so large hours do not overflow an int.
double timeSerial(int hour, int minute, int second)
{
    return serialAt(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

namespace {

// A static inside a function is built on first use, so a source can be set even while other static
// objects are being initialised.
std::function<double()>& nowSource()
{
    static std::function<double()> source;
    return source;
}

} // namespace

void setNowSource(std::function<double()> source)
{
    nowSource() = std::move(source);
}

double now()
{
    if (const auto& source = nowSource())
        return source();
    // Date and time come from one reading of the clock; two readings could fall on either side of
    // midnight.
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    return double(dayNumberOf(d.year(), d.month(), d.day()))
           + double(t.time().msecsSinceStartOfDay()) / (1000.0 * double(kDay));
}

int weekday(double date, int firstDayOfWeek)
{
    return weekdayOf(decode(date).dayNumber, resolveFirstDay(firstDayOfWeek));
}

double dateAdd(QStringView interval, double number, double date)
{
    const Interval unit = intervalOf(interval);
    const Moment m = decode(date);
    // Rounded half to even, so 2.5 adds 2, and held in 64 bits so that the products below fit.
    const qint64 n = clng(number);
    switch (unit) {
    case Interval::Year: return addMonths(m, n * 12);
    case Interval::Quarter: return addMonths(m, n * 3);
    case Interval::Month: return addMonths(m, n);
    case Interval::DayOfYear:
    case Interval::Day:
    // All three codes add calendar days; "w" does not skip weekends.
    case Interval::Weekday: return serialAt(m.dayNumber + n, m.secondOfDay);
    case Interval::Week: return serialAt(m.dayNumber + 7 * n, m.secondOfDay);
    // Clock units move along the linear seconds and so cross midnight and day 0 by themselves,
    // while the day units above keep the time of day.
    case Interval::Hour: return serialAt(m.seconds + n * 3600);
    case Interval::Minute: return serialAt(m.seconds + n * 60);
    case Interval::Second: return serialAt(m.seconds + n);
    }
    return date;
}

// Except for weekdays, the result counts boundaries passed, not full units elapsed: 31 Dec 1999 to
// 1 Jan 2000 is one year. Boundaries passed backwards count negative.
double dateDiff(QStringView interval, double date1, double date2, int firstDayOfWeek,
                int firstWeekOfYear)
{
    const Interval unit = intervalOf(interval);
    const int firstDay = resolveFirstDay(firstDayOfWeek);
    // Called for its check alone: the choice of a year's first week does not change the number of
    // weeks between two dates.
    resolveFirstWeek(firstWeekOfYear);
    const Moment a = decode(date1);
    const Moment b = decode(date2);
    switch (unit) {
    case Interval::Year: return double(b.year - a.year);
    case Interval::Quarter:
        return double((b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3));
    case Interval::Month: return double((b.year * 12 + b.month) - (a.year * 12 + a.month));
    case Interval::DayOfYear:
    case Interval::Day: return double(b.dayNumber - a.dayNumber);
    // Full spans of seven days, whereas "ww" counts week starts passed: Saturday 1 Jan 2000 to the
    // next day is 0 here and 1 there with Sunday first.
    case Interval::Weekday: return double((b.dayNumber - a.dayNumber) / 7);
    case Interval::Week:
        return double((weekStart(b.dayNumber, firstDay) - weekStart(a.dayNumber, firstDay)) / 7);
    // Seconds before 30 Dec 1899 are negative, and rounding toward zero would merge the hours on
    // both sides of that midnight.
    case Interval::Hour: return double(floorDiv(b.seconds, 3600) - floorDiv(a.seconds, 3600));
    case Interval::Minute: return double(floorDiv(b.seconds, 60) - floorDiv(a.seconds, 60));
    case Interval::Second: return double(b.seconds - a.seconds);
    }
    return 0.0;
}

int datePart(QStringView interval, double date, int firstDayOfWeek, int firstWeekOfYear)
{
    const Interval unit = intervalOf(interval);
    // Both week settings are checked whatever the interval, so an invalid one throws even where it
    // has no effect.
    const int firstDay = resolveFirstDay(firstDayOfWeek);
    const int firstWeek = resolveFirstWeek(firstWeekOfYear);
    const Moment m = decode(date);
    switch (unit) {
    case Interval::Year: return int(m.year);
    case Interval::Quarter: return (m.month - 1) / 3 + 1;
    case Interval::Month: return m.month;
    case Interval::DayOfYear: return int(m.dayNumber - dayNumberOf(m.year, 1, 1) + 1);
    case Interval::Day: return m.day;
    case Interval::Weekday: return weekdayOf(m.dayNumber, firstDay);
    case Interval::Week: return weekOfYear(m, firstDay, firstWeek);
    case Interval::Hour: return int(m.secondOfDay / 3600);
    case Interval::Minute: return int(m.secondOfDay / 60 % 60);
    case Interval::Second: return int(m.secondOfDay % 60);
    }
    return 0;
}

// ---- texts ----

namespace {

// The locale's short date format with a four-digit year.
QString shortDateFormat(const QLocale& loc)
{
    QString f = loc.dateFormat(QLocale::ShortFormat);
    // Without this test, replacing "yy" inside "yyyy" would double it to eight letters.
    if (!f.contains(u"yyyy"))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

// The locale's long time format without the time zone ("t").
QString longTimeFormat(const QLocale& loc)
{
    const QString f = loc.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : f) {
        if (c == u'\'')
            quoted = !quoted;
        // A t inside quotes is literal text and stays. Elsewhere it goes together with the blanks
        // before it: "HH:mm:ss t" becomes "HH:mm:ss".
        if (c == u't' && !quoted) {
            while (out.endsWith(u' '))
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

std::optional<qint64> parseTime(const QString& s, const QLocale& loc)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*(\S*)$)"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int n = m.captured(2).toInt();
    const int sec = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString suffix = m.captured(4);
    if (!suffix.isEmpty()) {
        const bool am = suffix.compare(loc.amText(), Qt::CaseInsensitive) == 0
                        || suffix.compare(u"AM", Qt::CaseInsensitive) == 0;
        const bool pm = suffix.compare(loc.pmText(), Qt::CaseInsensitive) == 0
                        || suffix.compare(u"PM", Qt::CaseInsensitive) == 0;
        if ((!am && !pm) || h < 1 || h > 12)
            return std::nullopt;
        // 12 counts as 0 in each half of the day: 12:30 AM is 1800 seconds, and 12:30 PM stays
        // 12:30.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || n > 59 || sec > 59)
        return std::nullopt;
    return h * 3600 + n * 60 + sec;
}

// Nothing carries over here, unlike in dateSerial(): 31 February gives nothing. The month is
// checked before daysInMonth() uses it.
std::optional<qint64> validDay(qint64 year, int month, int day)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        return std::nullopt;
    return dayNumberOf(year, month, day);
}

qint64 fullYear(const QString& digits)
{
    const qint64 y = digits.toLongLong();
    // The number of digits decides, not the value: "05" is 2005, while "005" is the year 5, which
    // validDay() refuses.
    if (digits.size() > 2)
        return y;
    return y <= 29 ? y + 2000 : y + 1900;
}

// Day, month and year in the order and with the separator of the locale's short date.
std::optional<qint64> parseNumericDate(const QString& s, const QLocale& loc)
{
    const QString format = loc.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator;
    // Keeps the first appearance of each letter, so "dd.MM.yy" gives the order "dMy", and the
    // first separator.
    for (const QChar c : format) {
        if ((c == u'd' || c == u'M' || c == u'y') && !order.contains(c))
            order += c;
        if (separator.isNull() && QStringView(u"./-").contains(c))
            separator = c;
    }
    if (separator.isNull() || order.size() != 3)
        return std::nullopt;
    const QStringList parts = s.split(separator);
    static const QRegularExpression digitsOnly(QStringLiteral(R"(^\d{1,4}$)"));
    for (const QString& p : parts)
        if (!digitsOnly.match(p).hasMatch())
            return std::nullopt;
    // Without a year the rest of the order still tells day from month, and the current year is
    // used.
    if (parts.size() == 2)
        order.remove(u'y');
    else if (parts.size() != 3)
        return std::nullopt;
    qint64 year = QDate::currentDate().year();
    int month = 0, day = 0;
    for (int i = 0; i < parts.size(); ++i) {
        if (order[i] == u'y')
            year = fullYear(parts[i]);
        else if (parts[i].size() > 2)
            return std::nullopt;
        else if (order[i] == u'M')
            month = parts[i].toInt();
        else
            day = parts[i].toInt();
    }
    return validDay(year, month, day);
}

// A date with slashes, read the same under every locale: year/month/day with a year of more
// than two digits in front, else day/month/year or month/day/year as asked. Any other text
// with a slash is no date ("1/2" is a division).
std::optional<qint64> parseSlashDate(const QString& s, SlashDates slash)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,4})/(\d{1,2})/(\d{1,4})$)"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const QString first = m.captured(1), last = m.captured(3);
    const int middle = m.captured(2).toInt();
    if (first.size() > 2)
        return last.size() > 2 ? std::nullopt
                               : validDay(first.toLongLong(), middle, last.toInt());
    if (slash == SlashDates::MonthFirst)
        return validDay(fullYear(last), first.toInt(), middle);
    return validDay(fullYear(last), middle, first.toInt());
}

// Slash texts are settled first and never reach the locale, so "1/2" stays no date even where the
// locale writes dates with slashes. After that, the first form that yields a day wins.
std::optional<qint64> parseDate(const QString& s, const QLocale& loc, SlashDates slash)
{
    if (s.contains(u'/'))
        return parseSlashDate(s, slash);
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    // The ISO shape is final: a day that does not exist gives nothing, and no later form is tried.
    if (const QRegularExpressionMatch m = iso.match(s); m.hasMatch())
        return validDay(m.captured(1).toLongLong(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto day = parseNumericDate(s, loc))
        return day;
    for (const QString& format : {shortDateFormat(loc), loc.dateFormat(QLocale::ShortFormat)}) {
        const QDate d = loc.toDate(s, format);
        if (d.isValid())
            return validDay(d.year(), d.month(), d.day());
    }
    // Day.month.year with points is read so under every locale, the C locale of a plain server
    // included, whose short date has no numeric form.
    static const QLocale dotted(QLocale::German, QLocale::Germany);
    if (s.count(u'.') != 2)
        return std::nullopt; // "1.5" is a number
    return parseNumericDate(s, dotted);
}

} // namespace

QString shortDateText(double date, const QLocale& loc)
{
    const Moment m = decode(date);
    return loc.toString(QDate(int(m.year), m.month, m.day), shortDateFormat(loc));
}

QString longTimeText(double date, const QLocale& loc)
{
    const Moment m = decode(date);
    const QTime t(int(m.secondOfDay / 3600), int(m.secondOfDay / 60 % 60), int(m.secondOfDay % 60));
    return loc.toString(t, longTimeFormat(loc));
}

QString dateTimeText(double date, const QLocale& loc)
{
    // The serial itself decides: 0 is whole and gives a date, 0.25 gives the time alone, and
    // -0.25, neither whole nor in [0, 1), gives both.
    if (date == std::trunc(date))
        return shortDateText(date, loc);
    if (date >= 0.0 && date < 1.0)
        return longTimeText(date, loc);
    return shortDateText(date, loc) + u' ' + longTimeText(date, loc);
}

QString dateTimeText(double date, SlashDates form)
{
    const Moment m = decode(date);
    const bool monthFirst = form == SlashDates::MonthFirst;
    const QString day =
        QDate(int(m.year), m.month, m.day)
            .toString(monthFirst ? QStringLiteral("M/d/yyyy") : QStringLiteral("dd.MM.yyyy"));
    const QString time =
        QTime(int(m.secondOfDay / 3600), int(m.secondOfDay / 60 % 60), int(m.secondOfDay % 60))
            .toString(monthFirst ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss"));
    if (date == std::trunc(date))
        return day;
    if (date >= 0.0 && date < 1.0)
        return time;
    return day + u' ' + time;
}

std::optional<double> parseDateTime(QStringView text, const QLocale& loc, SlashDates slash)
{
    const QString t = text.trimmed().toString();
    if (t.isEmpty() || t.size() > 64)
        return std::nullopt;
    if (const auto time = parseTime(t, loc))
        return serialAt(*time);
    if (const auto day = parseDate(t, loc, slash))
        return serialAt(*day, 0);
    // A date and a time in either order, split at a blank.
    const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
    // Each blank is tried as the border, because a time may hold one itself: "6:00 PM 1/2/2000"
    // fails after the first word and fits after the second.
    for (qsizetype k = 1; k < words.size(); ++k) {
        const QString left = words.mid(0, k).join(u' ');
        const QString right = words.mid(k).join(u' ');
        auto day = parseDate(left, loc, slash);
        auto time = parseTime(right, loc);
        // Both halves are read again the other way round, so a date and a time taken from the same
        // words are never combined.
        if (!day || !time) {
            day = parseDate(right, loc, slash);
            time = parseTime(left, loc);
        }
        if (day && time)
            return serialAt(*day, *time);
    }
    return std::nullopt;
}

bool looksLikeDate(QStringView text)
{
    // The back reference asks for the same separator twice: "1.2.2000" fits, "1.2-2000" does not.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{1,4}([./-])\d{1,2}\1\d{1,4}$)"));
    const QString t = text.trimmed().toString();
    if (t.size() > 64)
        return false;
    for (const QString& word : t.split(u' ', Qt::SkipEmptyParts))
        if (shape.match(word).hasMatch())
            return true;
    return false;
}

} // namespace rt
