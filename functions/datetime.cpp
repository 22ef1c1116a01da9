#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <cmath>

namespace datetime {

namespace {

using checked::ArithmeticError;

// The standard guard: the examined (last) argument is no matrix, then no complex number.
double guarded(FunctionCall& call)
{
    return call.lastNumber();
}

// The interval code of a type: a type number, or minus (index + 1) of a text argument, the
// word as typed without the blanks around it.
QString intervalOf(FunctionCall& call, double type)
{
    if (type < 0) return call.text(-type - 1).trimmed();
    const qint32 k = rt::clng(type);
    if (k < 0 || k >= rt::intervalCodes().size())
        throw ArithmeticError(ArithmeticError::Kind::InvalidArgument);
    return rt::intervalCodes()[k];
}

constexpr int kNoDate = 3360;         // the value matches no time of day
constexpr int kOutsideCalendar = 3316; // the value matches no date of the calendar
constexpr int kNoDateFailure = 4092;

// A date argument: a day number of the calendar, from 1 January 100 to 31 December 9999.
double calendarDate(double value)
{
    if (!(value >= rt::minDateSerial && value <= rt::maxDateSerial))
        FunctionCall::raise(kNoDateFailure,
                            ComBas::resText(kOutsideCalendar, ComBas::messageNumber(value)));
    return value;
}

void pushTyped(FunctionCall& call, double value, int resultType)
{
    // The result line shows the fraction of a time (and of a value below 1) as a time of day,
    // any other value as a date: it must lie within the dates the display knows.
    if (resultType == ResultType::Date || resultType == ResultType::Time) {
        const double shown =
            resultType == ResultType::Time || value < 1 ? value - rt::fix(value) : value;
        if (!(shown >= 0 && shown <= rt::maxDateSerial))
            FunctionCall::raise(kNoDateFailure,
                                ComBas::resText(shown > 0 ? kOutsideCalendar : kNoDate,
                                                ComBas::messageNumber(shown)));
    }
    call.push(value);
    call.state().resultType = resultType;
}

// Part of a date: one of the calendar parts, Sunday first, the week of 1 January first.
void pushPart(FunctionCall& call, QStringView interval)
{
    pushTyped(call, rt::datePart(interval, calendarDate(guarded(call))), ResultType::Decimal);
}

// Three 16-bit whole numbers, written first to last.
struct Triple {
    int first, second, third;
};

// Every argument is taken before any is converted, so that a failure shows the whole call.
Triple popTriple(FunctionCall& call)
{
    const double third = guarded(call);
    const double second = call.popNumber();
    const double first = call.popNumber();
    return {rt::cint(first), rt::cint(second), rt::cint(third)};
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Num2date: pushTyped(call, guarded(call), ResultType::Date); return;
    case Num2time: pushTyped(call, guarded(call), ResultType::Time); return;
    case Now: pushTyped(call, rt::now(), ResultType::Date); return;
    case Day: pushPart(call, u"d"); return;
    case Month: pushPart(call, u"m"); return;
    case Year: pushPart(call, u"yyyy"); return;
    case Weekday:
        pushTyped(call, rt::weekday(calendarDate(guarded(call)), rt::Sunday), ResultType::Decimal);
        return;
    case DateAdd: {
        const double type = guarded(call);
        const double number = call.popNumber();
        const double date = calendarDate(call.popNumber());
        const QString interval = intervalOf(call, type);
        pushTyped(call, rt::dateAdd(interval, number, date), ResultType::Date);
        return;
    }
    case DateDiff: {
        const double type = guarded(call);
        const double date2 = calendarDate(call.popNumber());
        const double date1 = calendarDate(call.popNumber());
        const QString interval = intervalOf(call, type);
        pushTyped(call, rt::dateDiff(interval, date1, date2, rt::Sunday, rt::FirstJan1),
                  ResultType::Decimal);
        return;
    }
    case DatePart: {
        const double type = guarded(call);
        const double date = calendarDate(call.popNumber());
        const QString interval = intervalOf(call, type);
        pushTyped(call, rt::datePart(interval, date, rt::Sunday, rt::FirstJan1),
                  ResultType::Decimal);
        return;
    }
    case TimeSerial: {
        const Triple t = popTriple(call);
        pushTyped(call, rt::timeSerial(t.first, t.second, t.third), ResultType::Time);
        return;
    }
    case DateSerial: {
        const Triple d = popTriple(call);
        pushTyped(call, rt::dateSerial(d.first, d.second, d.third), ResultType::Date);
        return;
    }
    // The text in its 16-bit form: characters, and two bytes each.
    case Len: call.push(double(call.text(call.last().item).size())); return;
    case Lenb: call.push(2.0 * double(call.text(call.last().item).size())); return;
    case F2c: call.push((guarded(call) - 32) / 1.8); return;
    case C2f: call.push(guarded(call) * 1.8 + 32); return;
    }
}

} // namespace datetime
