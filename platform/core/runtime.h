#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <optional>

// The run-time semantics the program relies on: reading and writing numbers as text, number
// patterns, whole-number conversions, rounding, random numbers and date serials. Failures are
// thrown as checked::ArithmeticError.
namespace rt {

// The locale taken as the system's (QLocale::system() unless a test installs another).
const QLocale& locale();
void setLocale(const QLocale& locale);
// The locale's decimal separator reduced to '.' or ','.
QChar decimalSeparator();

// ---- numbers and text ----

// The leading number of a text: blanks, tabs and line feeds are skipped anywhere, "." is the
// only decimal mark, an exponent e/E/d/D with an optional sign is read, "&H"/"&O" read
// hexadecimal/octal digits (up to FFFF / 177777 as signed 16-bit, then as signed 32-bit values).
// Nothing readable gives 0. Throws Overflow beyond the double range or 32 bits for &H/&O.
double val(QStringView text);

// A locale-aware number text: blanks around it, a sign, digits with the other of "." and ","
// as group separator in the whole part, decimalSep as the decimal mark, an exponent, or an
// "&H"/"&O" literal.
bool isNumeric(QStringView text, QChar decimalSep = decimalSeparator());
// The value of such a text; throws TypeMismatch when isNumeric() is false.
double cdbl(QStringView text, QChar decimalSep = decimalSeparator());

// The general text of a double: 15 significant digits, exponent form below 1E-4 and from 1E+15
// ("1E+20", "1.5E-06"), decimalSep as the decimal mark.
QString cstr(double x, QChar decimalSep = decimalSeparator());
// cstr() with "." and a blank in front of non-negative numbers.
QString str(double x);

// Round half to even to a whole number; Overflow outside 16 / 32 bits.
qint16 cint(double x);
qint32 clng(double x);

// x rounded to digits decimal places, half to even, from its 15 significant digits as a result
// line shows them (places beyond them round the digits x holds); InvalidArgument for negative
// digits.
double roundTo(double x, int digits = 0);
double fix(double x);     // toward zero
double intPart(double x); // toward minus infinity

// x under a number pattern: "0" digit always shown, "#" digit shown when significant, "." the
// decimal mark (written as decimalSep), "E+"/"E-"/"e+"/"e-" with "0"/"#" exponent digits;
// "," (digit grouping) is ignored, other characters are copied. An empty pattern gives cstr().
// Up to 15 significant digits, the last one shown rounded half away from zero.
QString format(double x, QStringView pattern, QChar decimalSep = decimalSeparator());

// Single-precision random number in [0, 1), seeded once per run unless randomize() was called.
float rnd();
void randomize(quint32 seed);

// ---- date serials: days since 30 Dec 1899, the fraction is the time of day ----
// Serials below 0 count whole days backwards, their fraction still forwards in the day
// (-1.25 is 29 Dec 1899, 06:00). Range 1 Jan 100 to 31 Dec 9999 23:59:59.

inline constexpr double minDateSerial = -657434.0;
inline constexpr double maxDateSerial = 2958465.99998843;

// Years 0..29 and 30..99 mean 2000..2029 and 1930..1999; months and days carry over
// (month 13, day 0, negative values). Overflow outside the date range.
double dateSerial(int year, int month, int day);
// Hours, minutes and seconds carry over into days, also backwards.
double timeSerial(int hour, int minute, int second);
// The current local date and time as a serial, from the system clock unless a source is
// installed; an empty source restores the system clock.
double now();
void setNowSource(std::function<double()> source);

// 1 = Sunday .. 7 = Saturday; 0 = the locale's first day.
enum FirstDayOfWeek { SystemFirstDay = 0, Sunday = 1, Monday = 2 };
// 1 = the week of 1 January, 2 = the first week with four days, 3 = the first full week.
enum FirstWeekOfYear { SystemFirstWeek = 0, FirstJan1 = 1, FirstFourDays = 2, FirstFullWeek = 3 };

// Day of the week counted from firstDayOfWeek (1..7).
int weekday(double date, int firstDayOfWeek = Sunday);
// Interval codes (letter case ignored): "yyyy" years, "q" quarters, "m" months, "y" days of
// the year, "d" days, "w" weekdays, "ww" weeks, "h" hours, "n" minutes, "s" seconds.
// InvalidArgument for another code, Overflow outside the date range.
// The codes by type number: type k of DateAdd, DateDiff and DatePart is entry k.
const QStringList& intervalCodes();
double dateAdd(QStringView interval, double number, double date);
double dateDiff(QStringView interval, double date1, double date2, int firstDayOfWeek = Sunday,
                int firstWeekOfYear = FirstJan1);
int datePart(QStringView interval, double date, int firstDayOfWeek = Sunday,
             int firstWeekOfYear = FirstJan1);

// Date and time texts in the locale's short date (four-digit year) and long time formats.
QString shortDateText(double date, const QLocale& loc = locale());
QString longTimeText(double date, const QLocale& loc = locale());
// The date alone for a whole serial, the time alone for a serial in [0, 1), else both.
QString dateTimeText(double date, const QLocale& loc = locale());
// How a date written with slashes reads: 1/2/2000 as 1 February or as January 2. A date with
// a four-digit year in front (2000/01/02) reads year/month/day either way.
enum class SlashDates { DayFirst, MonthFirst };
// A date, a time or both in the locale's short notations (also 2-digit years, ISO dates);
// nothing when the text is none of these. Day.month.year with points and the slash forms read
// the same under every locale; a slash form that names no day of the calendar is no date.
std::optional<double> parseDateTime(QStringView text, const QLocale& loc = locale(),
                                    SlashDates slash = SlashDates::DayFirst);
// A date, a time or both written as an interface language reads it back, under any locale:
// day.month.year and a 24-hour time (DayFirst), or month/day/year and a time with AM or PM.
QString dateTimeText(double date, SlashDates form);
// Whether the text is written as a date, one that does not exist (31.2.2000) too: three
// groups of digits parted by ".", "/" or "-", alone or beside a time.
bool looksLikeDate(QStringView text);

} // namespace rt
