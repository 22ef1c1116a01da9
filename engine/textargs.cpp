/*
 * Prepares the arguments of a call for the compiled formula. Texts cannot stand in a formula as
 * values, so they move into the table in EvalState and the argument becomes the index of its
 * entry. The table has textArgCount + 1 entries, and the functions that lengthen it change the
 * count and the list together. The other helpers pad argument lists and convert numbers, dates and
 * interval words, with the text language deciding how a slash date is read.
 */
#include "engine/textargs.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QDate>

#include <cmath>

namespace modParser {

void padArgsDefaults(QStringList& args, int maxIndex, const QStringList& defaults)
{
    // Entries added here are blank, so the loop can give them their defaults.
    callargs::resizeTo(args, maxIndex + 1);
    for (qsizetype i = 0; i < defaults.size() && i < args.size(); ++i)
        if (callargs::isBlank(args[i]) && !callargs::isBlank(defaults[i]))
            args[i] = defaults[i];
}

void storeTextArgs(int& textArgCount, QStringList& textArgs, QStringList& args,
                   std::initializer_list<int> positions)
{
    textArgCount += int(positions.size());
    textArgs.resize(textArgCount + 1);
    int i = 0;
    // With textArgCount at 2 and positions 0 and 3, the count becomes 4: argument 0 goes to entry
    // 4, argument 3 to entry 3. The positions are not checked against the size of args.
    for (const int position : positions) {
        const int index = textArgCount - i++;
        textArgs[index] = args[position];
        args[position] = QString::number(index);
    }
}

} // namespace modParser

namespace callargs {

int growTable(EvalState& state, int count)
{
    state.textArgCount += count;
    state.textArgs.resize(state.textArgCount + 1);
    return state.textArgCount;
}

int appendToTable(EvalState& state, const QString& text)
{
    const int index = growTable(state, 1);
    state.textArgs[index] = text;
    return index;
}

void moveToTable(EvalState& state, QStringList& args, int position, int index)
{
    // The entry must already exist, so growTable comes first. The text has to be stored before the
    // index overwrites it.
    state.textArgs[index] = args[position];
    args[position] = QString::number(index);
}

QString formulaNumber(double x)
{
    QString text = rt::cstr(x, QLatin1Char('.'));
    // The tokenizer would take the E of 1E+20 for a name and read 1 * E + 20.
    text.replace(QLatin1Char('E'), QChar(0x00AA));
    return text;
}

namespace {

bool englishTexts()
{
    return ComBas::langOffset != 0;
}

} // namespace

std::optional<double> dateSerialOf(const QString& text)
{
    // 5/6/2024 is 5 June with the day first and 6 May with the month first. dateTimeText must make
    // the same choice, or its dates would read back wrongly.
    return rt::parseDateTime(text, rt::locale(),
                             englishTexts() ? rt::SlashDates::MonthFirst
                                            : rt::SlashDates::DayFirst);
}

QString dateTimeText(double serial)
{
    return rt::dateTimeText(serial, englishTexts() ? rt::SlashDates::MonthFirst
                                                   : rt::SlashDates::DayFirst);
}

QString exampleDate()
{
    // Day 0 is 30 December 1899 and floor drops the time of day: 45418.75 gives 6 May 2024.
    const QDate today = QDate(1899, 12, 30).addDays(qint64(std::floor(rt::now())));
    return today.toString(englishTexts() ? QStringLiteral("M/d/yyyy")
                                         : QStringLiteral("d.M.yyyy"));
}

std::optional<double> numberOf(const QString& text)
{
    QString t = text;
    // A comma is never a thousands separator: "1,000" is 1.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!rt::isNumeric(t, QLatin1Char('.')))
        return std::nullopt;
    try {
        return rt::cdbl(t, QLatin1Char('.'));
    } catch (const checked::ArithmeticError&) {
        // A numeric text can still fail to convert, and callers get the same empty result as for a
        // text that is no number.
        return std::nullopt;
    }
}

void typedArgs(QStringList& args, std::initializer_list<int> positions)
{
    for (const int position : positions)
        if (position < args.size())
            args[position] = modParser::typedText(args[position]);
}

void lengthenTo(QStringList& args, int count)
{
    if (args.size() < count)
        args.resize(count);
}

void resizeTo(QStringList& args, int count)
{
    args.resize(count);
}

void appendArgCount(QStringList& args)
{
    // The size is taken before the append, so three arguments get a fourth, "3".
    args.append(QString::number(args.size()));
}

void fillBlanks(QStringList& args, int count, const QString& value)
{
    for (qsizetype i = 0; i < count && i < args.size(); ++i)
        if (isBlank(args[i]))
            args[i] = value;
}

void clampDigits(QString& arg, const QString& fallback)
{
    if (isBlank(arg)) {
        arg = fallback;
    } else if (const auto digits = numberOf(arg)) {
        // Numbers from 2 to 15 stay as typed, and so does a text that is no number. The fallback
        // is not limited.
        if (*digits > 15)
            arg = QStringLiteral("15");
        else if (*digits < 2)
            arg = QStringLiteral("2");
    }
}

QString intervalWord(const QString& arg)
{
    const QString word = arg.trimmed();
    // The size check keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (word.size() >= 2 && word.startsWith(QLatin1Char('"')) && word.endsWith(QLatin1Char('"')))
        return word.mid(1, word.size() - 2).trimmed();
    return word;
}

bool isInterval(const QString& word)
{
    // A number is judged by its value alone: 2 passes, 2.5 and -1 do not. Only other words are
    // looked up among the codes.
    if (const std::optional<double> type = numberOf(word))
        return *type >= 0 && *type < double(rt::intervalCodes().size()) &&
               *type == std::floor(*type);
    return rt::intervalCodes().contains(word, Qt::CaseInsensitive);
}

} // namespace callargs
