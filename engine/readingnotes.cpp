#include "engine/readingnotes.h"

#include "engine/compiler.h"
#include "engine/modparser.h"

#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace readingnotes {

namespace {

enum class Op { None, Sum, Comparison };

struct Link {
    Op op = Op::None;
    qsizetype from = 0; // the operator with its blanks: [from, to)
    qsizetype to = 0;
};

// One bracket level's run of operands between separators, in positions of the text.
struct Chain {
    qsizetype start = 0;
    std::vector<Link> links;
};

bool endsOperand(QChar c)
{
    return isIdentifierChar(c) || c == QLatin1Char(')') || c == QLatin1Char('!') ||
           c == QLatin1Char('.') || c == QLatin1Char(',') || c == QChar(0x00B2) ||
           c == QChar(0x00B3);
}

// The comparison operator typed at p, its length; 0 for none.
qsizetype comparisonAt(const QString& t, qsizetype p)
{
    static const char* const marks[] = {">=", "=>", "<=", "=<", ">", "<", "="};
    for (const char* m : marks) {
        const QLatin1String mark(m);
        if (QStringView(t).mid(p).startsWith(mark))
            return mark.size();
    }
    return 0;
}

// The operand between from and to without its blanks: [first, last).
std::pair<qsizetype, qsizetype> trimmedRange(const QString& t, qsizetype from, qsizetype to)
{
    while (from < to && t[from].isSpace())
        ++from;
    while (to > from && t[to - 1].isSpace())
        --to;
    return {from, to};
}

// The chain as read (left to right) and as meant (the comparisons last), with the operators
// and blanks as typed.
ComparisonReading readingOf(const QString& t, const Chain& chain, qsizetype end)
{
    std::vector<std::pair<qsizetype, qsizetype>> operands;
    qsizetype from = chain.start;
    for (const Link& link : chain.links) {
        operands.push_back(trimmedRange(t, from, link.from));
        from = link.to;
    }
    operands.push_back(trimmedRange(t, from, end));
    const auto operand = [&](size_t k) {
        return t.mid(operands[k].first, operands[k].second - operands[k].first);
    };
    const auto op = [&](size_t k) { // operator k with the blanks around it
        return t.mid(operands[k].second, operands[k + 1].first - operands[k].second);
    };

    ComparisonReading r;
    r.typed = t.mid(operands.front().first, operands.back().second - operands.front().first);
    r.read = operand(0);
    for (size_t k = 0; k < chain.links.size(); ++k) {
        r.read += op(k) + operand(k + 1);
        if (k + 1 < chain.links.size())
            r.read = QLatin1Char('(') + r.read + QLatin1Char(')');
    }
    QString group = operand(0);
    bool sum = false;
    const auto closeGroup = [&] {
        r.meant += sum ? QLatin1Char('(') + group + QLatin1Char(')') : group;
    };
    for (size_t k = 0; k < chain.links.size(); ++k) {
        if (chain.links[k].op == Op::Comparison) {
            closeGroup();
            r.meant += op(k);
            group = operand(k + 1);
            sum = false;
        } else {
            group += op(k) + operand(k + 1);
            sum = true;
        }
    }
    closeGroup();
    return r;
}

bool misread(const Chain& chain)
{
    bool comparison = false;
    for (const Link& link : chain.links) {
        if (link.op == Op::Comparison)
            comparison = true;
        else if (comparison)
            return true;
    }
    return false;
}

} // namespace

std::vector<ComparisonReading> comparisonReadings(const QString& typed)
{
    QString t = typed;
    if (const qsizetype locals = t.indexOf(QLatin1String("_$")); locals >= 0)
        t.truncate(locals);
    qsizetype first = 0;
    if (const qsizetype assign = t.indexOf(QLatin1String(":=")); assign >= 0)
        first = assign + 2;
    const QString held = modParser::holdTextArguments(t);

    std::vector<ComparisonReading> found;
    std::vector<Chain> levels{Chain{first, {}}};
    const auto finish = [&](qsizetype end) {
        if (misread(levels.back()))
            found.push_back(readingOf(t, levels.back(), end));
    };
    bool quoted = false;
    qsizetype lastOperandEnd = -1; // where the last character that ends an operand stands
    for (qsizetype p = first; p < held.size(); ++p) {
        const QChar c = held[p];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (quoted || c == QLatin1Char('"') || c != t[p]) { // text in quotes, a text argument
            lastOperandEnd = p;
            continue;
        }
        if (c == QLatin1Char('(')) {
            levels.push_back(Chain{p + 1, {}});
            lastOperandEnd = -1;
            continue;
        }
        if (c == QLatin1Char(')') || c == QLatin1Char(';')) {
            finish(p);
            if (c == QLatin1Char(';'))
                levels.back() = Chain{p + 1, {}};
            else if (levels.size() > 1)
                levels.pop_back();
            lastOperandEnd = p;
            continue;
        }
        if (c.isSpace())
            continue;
        const bool afterOperand = lastOperandEnd >= 0 && endsOperand(held[lastOperandEnd]);
        if (const qsizetype n = comparisonAt(held, p)) {
            if (afterOperand)
                levels.back().links.push_back({Op::Comparison, p, p + n});
            p += n - 1;
            lastOperandEnd = -1;
            continue;
        }
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            // A sign after an operator, and the sign of a decimal exponent ("2e-3"), is none.
            const bool exponent = lastOperandEnd >= 1 && (held[lastOperandEnd] == QLatin1Char('e') ||
                                                          held[lastOperandEnd] == QLatin1Char('E')) &&
                                  lastOperandEnd == p - 1 && isDigitOrMark(held[p - 2]);
            if (afterOperand && !exponent)
                levels.back().links.push_back({Op::Sum, p, p + 1});
            lastOperandEnd = -1;
            continue;
        }
        if (endsOperand(c))
            lastOperandEnd = p;
        else
            lastOperandEnd = -1; // another operator
    }
    while (!levels.empty()) {
        finish(held.size());
        levels.pop_back();
    }
    return found;
}

namespace {

constexpr int kCommentStartNote = 3886;  // a comment that starts inside a number
constexpr int kSlashDateNote = 3887;     // a slash date whose day and month may swap
constexpr int kIntegralNote = 3888;      // one-argument int of a constant
constexpr int kEvenVectorPowerNote = 3840;
constexpr int kOddVectorPowerNote = 3885;
constexpr int kMatrixRowNote = 3740;      // a row of matrix(...) longer than the first
constexpr int kGroupOfThreeNote = 3710;   // "2,500" under the decimal point is 2.5
constexpr int kRefusedNameNote = 3711;    // a name used as the constant after a refused assignment
constexpr int kSignedPowerNote = 3712;    // "-3^2" is (-3)^2
constexpr int kSlashDateReason = 3717;    // a slash date that names a day read the other way
// Characters of a refused statement quoted in its note.
constexpr qsizetype kQuotedRefusal = 40;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool englishTexts()
{
    return ComBas::langOffset != 0;
}

// Whether the desktop writes the day before the month in its short date; nothing when it has
// no order of its own (the C locale of a plain server).
std::optional<bool> desktopDayFirst()
{
    if (rt::locale().language() == QLocale::C)
        return std::nullopt;
    const QString format = rt::locale().dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    if (day < 0 || month < 0)
        return std::nullopt;
    return day < month;
}

QString longDate(const QDate& d)
{
    return englishTexts() ? QLocale(QLocale::English).toString(d, QStringLiteral("d MMMM yyyy"))
                          : QLocale(QLocale::German).toString(d, QStringLiteral("d. MMMM yyyy"));
}

// The note on a date typed with slashes, where the day and the month could swap and the
// desktop writes them the other way round than the program reads them.
std::optional<QString> slashDateNote(const QString& typed)
{
    static const QRegularExpression shape(QStringLiteral(R"((?:^|\s)(\d{1,2})/(\d{1,2})/(\d{1,4})(?:\s|$))"));
    const QRegularExpressionMatch m = shape.match(typed);
    if (!m.hasMatch())
        return std::nullopt;
    const bool monthFirst = englishTexts();
    if (const std::optional<bool> dayFirst = desktopDayFirst(); !dayFirst || monthFirst != *dayFirst)
        return std::nullopt; // the desktop writes them as the program reads them
    const int first = m.captured(1).toInt();
    const int second = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2)
        year += year <= 29 ? 2000 : 1900;
    if (first == second || first > 12 || second > 12)
        return std::nullopt;
    const QDate read = monthFirst ? QDate(year, first, second) : QDate(year, second, first);
    const QDate other = monthFirst ? QDate(year, second, first) : QDate(year, first, second);
    if (!read.isValid() || !other.isValid())
        return std::nullopt;
    const QString dotted = QStringLiteral("%1.%2.%3").arg(other.day()).arg(other.month()).arg(
        m.captured(3));
    return ComBas::resText(kSlashDateNote,
                           QStringList{m.captured(0).trimmed(), longDate(read), dotted,
                                       longDate(other)});
}

// The one-argument calls of int whose argument is constant in x: (call as typed, argument).
std::vector<std::pair<QString, QString>> constantIntegrals(const QString& typed)
{
    std::vector<std::pair<QString, QString>> found;
    const QString keyword = QStringLiteral("int(");
    for (qsizetype at = typed.indexOf(keyword, 0, Qt::CaseInsensitive); at >= 0;
         at = typed.indexOf(keyword, at + 1, Qt::CaseInsensitive)) {
        if (at > 0 && isIdentifierChar(typed[at - 1]))
            continue;
        const qsizetype open = at + keyword.size() - 1;
        int depth = 0;
        qsizetype close = -1;
        bool oneArgument = true;
        for (qsizetype p = open + 1; p < typed.size() && close < 0; ++p) {
            const QChar c = typed[p];
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && depth-- == 0)
                close = p;
            else if (c == QLatin1Char(';') && depth == 0)
                oneArgument = false;
        }
        if (close < 0 || !oneArgument)
            continue;
        const QString argument = typed.mid(open + 1, close - open - 1).trimmed();
        // Constant in x: numbers and names, but not the name x.
        bool constant = !argument.isEmpty();
        for (qsizetype p = 0; p < argument.size() && constant;) {
            if (!isIdentifierChar(argument[p])) {
                ++p;
                continue;
            }
            qsizetype end = p;
            while (end < argument.size() && isIdentifierChar(argument[end]))
                ++end;
            if (end - p == 1 && argument[p].toLower() == QLatin1Char('x'))
                constant = false;
            p = end;
        }
        if (constant)
            found.emplace_back(typed.mid(at, close - at + 1), argument);
    }
    return found;
}

// The typed text to look at: text arguments held, the name before ":=" and (unless kept) the
// locals after "_$" left out (blanked).
QString formulaOnly(const QString& typed, bool withLocals = false)
{
    QString held = modParser::holdTextArguments(typed);
    if (const qsizetype locals = held.indexOf(QLatin1String("_$")); locals >= 0 && !withLocals)
        held.truncate(locals);
    if (const qsizetype assign = held.indexOf(QLatin1String(":=")); assign >= 0)
        held.replace(0, assign + 2, QString(assign + 2, QLatin1Char(' ')));
    bool quoted = false;
    for (qsizetype p = 0; p < held.size(); ++p) {
        const QChar c = held[p];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (quoted || c == QLatin1Char('"') || (p < typed.size() && c != typed[p]))
            held[p] = QLatin1Char(' '); // text in quotes, a text argument
    }
    return held;
}

// The end of the operand of a power that starts at p: a bracket with what it holds, or a number
// or name (a leading sign included); p when there is none.
qsizetype operandEnd(const QString& t, qsizetype p)
{
    if (p < t.size() && t[p] == QLatin1Char('(')) {
        int depth = 0;
        for (qsizetype k = p; k < t.size(); ++k) {
            if (t[k] == QLatin1Char('('))
                ++depth;
            else if (t[k] == QLatin1Char(')') && --depth == 0)
                return k + 1;
        }
        return p;
    }
    qsizetype k = p;
    if (k < t.size() && (t[k] == QLatin1Char('+') || t[k] == QLatin1Char('-')))
        ++k;
    const qsizetype first = k;
    while (k < t.size() && (isIdentifierChar(t[k]) || t[k] == QLatin1Char('.') ||
                            t[k] == QLatin1Char(',')))
        ++k;
    return k == first ? p : k;
}

// The digit of a superscript digit, -1 for another character.
int superscriptDigit(QChar c)
{
    switch (c.unicode()) {
    case 0x2070: return 0;
    case 0x00B9: return 1;
    case 0x00B2: return 2;
    case 0x00B3: return 3;
    default: return c.unicode() >= 0x2074 && c.unicode() <= 0x2079 ? c.unicode() - 0x2070 : -1;
    }
}

// Whether an exponent as typed is an odd whole number, in brackets or not, with a sign or
// not: "3", "(3)", "3.0", "-3". The power of the negative number is then the negative power.
bool isOddWhole(QString exponent)
{
    exponent = exponent.trimmed();
    while (exponent.startsWith(QLatin1Char('(')) && exponent.endsWith(QLatin1Char(')')))
        exponent = exponent.mid(1, exponent.size() - 2).trimmed();
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+')))
        exponent = exponent.mid(1).trimmed();
    if (exponent.isEmpty() || !std::all_of(exponent.begin(), exponent.end(), [](QChar c) {
            return isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
        }))
        return false;
    exponent.replace(QLatin1Char(','), QLatin1Char('.'));
    bool number = false;
    const double n = exponent.toDouble(&number);
    return number && std::isfinite(n) && n < 0x1p53 && std::floor(n) == n &&
           std::fmod(n, 2.0) == 1.0;
}

// A sign that stands before a number raised to a power ("-3^2", "2*-3²"): the sign binds
// first, so the power is of the negative number. An odd whole exponent gives the same; a sign
// behind + or - is none (the two are written as one), and a name binds the power first.
std::vector<std::pair<QString, QString>> signedPowers(const QString& typed)
{
    const QString t = formulaOnly(typed);
    std::vector<std::pair<QString, QString>> found; // (as typed, the power alone)
    for (qsizetype p = 0; p < t.size(); ++p) {
        if (t[p] != QLatin1Char('-'))
            continue;
        qsizetype before = p - 1;
        while (before >= 0 && t[before].isSpace())
            --before;
        // Behind an operand it is a difference; behind "^" the exponent's own sign.
        if (before >= 0 && (isIdentifierChar(t[before]) || t[before] == QLatin1Char(')') ||
                            t[before] == QLatin1Char('!') || t[before] == QLatin1Char('^') ||
                            t[before] == QLatin1Char('.') || t[before] == QLatin1Char(',') ||
                            t[before] == QLatin1Char('+') || t[before] == QLatin1Char('-') ||
                            superscriptDigit(t[before]) >= 0))
            continue;
        qsizetype k = p + 1;
        while (k < t.size() && t[k].isSpace())
            ++k;
        const qsizetype baseStart = k;
        while (k < t.size() && isDigitOrMark(t[k]))
            ++k;
        if (k == baseStart)
            continue; // no number
        if (k + 1 < t.size() && (t[k] == QLatin1Char('e') || t[k] == QLatin1Char('E'))) {
            qsizetype e = k + 1;
            if (e < t.size() && (t[e] == QLatin1Char('+') || t[e] == QLatin1Char('-')))
                ++e;
            const qsizetype digits = e;
            while (e < t.size() && isDigit(t[e]))
                ++e;
            if (e > digits)
                k = e;
        }
        const qsizetype baseEnd = k;
        QString exponent;
        qsizetype exponentEnd = k;
        if (k < t.size() && superscriptDigit(t[k]) >= 0) {
            while (exponentEnd < t.size() && superscriptDigit(t[exponentEnd]) >= 0)
                exponent += QChar(u'0' + superscriptDigit(t[exponentEnd++]));
        } else {
            while (k < t.size() && t[k].isSpace())
                ++k;
            if (k >= t.size() || t[k] != QLatin1Char('^'))
                continue; // a product, no power
            qsizetype e = k + 1;
            while (e < t.size() && t[e].isSpace())
                ++e;
            exponentEnd = operandEnd(t, e);
            if (exponentEnd == e)
                continue;
            exponent = t.mid(e, exponentEnd - e);
        }
        if (isOddWhole(exponent))
            continue;
        const QString base = typed.mid(baseStart, baseEnd - baseStart);
        found.emplace_back(typed.mid(p, exponentEnd - p), base + QLatin1Char('^') + exponent);
    }
    return found;
}

} // namespace

QStringList groupOfThreeNotes(const QString& typed, QChar decimal)
{
    static const QRegularExpression group(
        QStringLiteral(R"((?<![\w.,'])([1-9]\d{0,2})([.,])(\d{3})(?![\w.,']))"));
    // The values of the locals are read as the formula is.
    const QString t = formulaOnly(typed, true);
    QStringList notes;
    for (auto it = group.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QChar mark = m.captured(2).front();
        if (mark == decimal)
            continue;
        QString fraction = m.captured(3);
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        const QString read = fraction.isEmpty() ? m.captured(1) : m.captured(1) + decimal + fraction;
        const QString note =
            ComBas::resText(kGroupOfThreeNote, QStringList{m.captured(0), read, QString(mark),
                                                           m.captured(1) + m.captured(3)});
        if (!notes.contains(note))
            notes.append(note);
    }
    return notes;
}

QString slashDateReason(const QString& typed)
{
    static const QRegularExpression shape(QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{1,4})\s*$)"));
    const QRegularExpressionMatch m = shape.match(typed);
    if (!m.hasMatch())
        return QString();
    const bool monthFirst = englishTexts();
    const int first = m.captured(1).toInt();
    const int second = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2)
        year += year <= 29 ? 2000 : 1900;
    const QDate read = monthFirst ? QDate(year, first, second) : QDate(year, second, first);
    const QDate other = monthFirst ? QDate(year, second, first) : QDate(year, first, second);
    if (read.isValid() || !other.isValid())
        return QString();
    const QString dotted =
        QStringLiteral("%1.%2.%3").arg(other.day()).arg(other.month()).arg(m.captured(3));
    const QString slashed = monthFirst ? QStringLiteral("%1/%2/%3").arg(other.month()).arg(other.day())
                                       : QStringLiteral("%1/%2/%3").arg(other.day()).arg(other.month());
    return ComBas::resText(kSlashDateReason,
                           QStringList{longDate(other), dotted, slashed.arg(m.captured(3))});
}

QString slashDateResultNote(const QString& shown)
{
    return slashDateNote(shown.trimmed()).value_or(QString());
}

bool usesNameAsValue(const QString& typed, const QString& name)
{
    // A local of that name is the statement's own.
    if (const qsizetype locals = typed.indexOf(QLatin1String("_$")); locals >= 0)
        for (const QString& local : typed.mid(locals + 2).split(QLatin1Char(';')))
            if (local.section(QLatin1Char('='), 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return false;
    const QString t = formulaOnly(typed);
    for (qsizetype at = t.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = t.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        if ((at > 0 && isIdentifierChar(t[at - 1])) || (end < t.size() && isIdentifierChar(t[end])))
            continue;
        qsizetype next = end;
        while (next < t.size() && t[next].isSpace())
            ++next;
        if (next < t.size() && t[next] == QLatin1Char('('))
            continue; // a call
        return true;
    }
    return false;
}

QString refusedNameNote(const QString& name, const QString& refused)
{
    QString statement = refused.trimmed();
    const qsizetype assign = statement.indexOf(QLatin1String(":="));
    QString example = name + QLatin1Char('1') +
                      (assign < 0 ? QString() : QStringLiteral(" := ") + statement.mid(assign + 2).trimmed());
    const auto shorten = [](QString& text) {
        if (text.size() > kQuotedRefusal)
            text = text.left(kQuotedRefusal) + QChar(0x2026);
    };
    shorten(statement);
    shorten(example);
    return ComBas::resText(kRefusedNameNote, QStringList{name, statement, example});
}

QString commentStartNote(const QString& line)
{
    const qsizetype mark = line.indexOf(QLatin1Char('\''));
    if (mark <= 0 || !isDigit(line[mark - 1]) || mark + 3 >= line.size())
        return QString();
    for (qsizetype k = mark + 1; k <= mark + 3; ++k)
        if (!isDigit(line[k]))
            return QString();
    if (mark + 4 < line.size() && isDigit(line[mark + 4]))
        return QString();
    // The number as typed, around the mark: its digits, decimal marks and further groups.
    qsizetype start = mark;
    while (start > 0 && isDigitOrMark(line[start - 1]))
        --start;
    qsizetype end = mark + 1;
    while (end < line.size() &&
           (isDigitOrMark(line[end]) ||
            (line[end] == QLatin1Char('\'') && end + 1 < line.size() && isDigit(line[end + 1]))))
        ++end;
    const QString number = line.mid(start, end - start);
    return ComBas::resText(kCommentStartNote,
                           QStringList{number, line.mid(start, mark - start),
                                       QString(number).remove(QLatin1Char('\''))});
}

QStringList statementNotes(const QString& typed, const QStringList& slashDates)
{
    QStringList notes;
    for (const QString& date : slashDates)
        if (const std::optional<QString> note = slashDateNote(date);
            note && !notes.contains(*note))
            notes.append(*note);
    for (const auto& [typedPower, power] : signedPowers(typed)) {
        const QString note = ComBas::resText(
            kSignedPowerNote,
            QStringList{typedPower,
                        QStringLiteral("(-") + power.section(QLatin1Char('^'), 0, 0) +
                            QStringLiteral(")^") + power.section(QLatin1Char('^'), 1),
                        QStringLiteral("-(") + power + QLatin1Char(')')});
        if (!notes.contains(note))
            notes.append(note);
    }
    for (const auto& [call, argument] : constantIntegrals(typed)) {
        const QString note = ComBas::resText(
            kIntegralNote,
            QStringList{call, argument, QStringLiteral("FIX(") + argument + QLatin1Char(')')});
        if (!notes.contains(note))
            notes.append(note);
    }
    return notes;
}

QString withoutUntakenBranches(const QString& typed, const std::vector<int>& untaken, int choices)
{
    if (untaken.empty())
        return typed;
    const QString t = formulaOnly(typed, true);
    struct Call {
        qsizetype close = -1;
        std::vector<std::pair<qsizetype, qsizetype>> arguments; // [from, to)
    };
    std::vector<Call> calls;
    for (qsizetype at = t.indexOf(QLatin1String("if("), 0, Qt::CaseInsensitive); at >= 0;
         at = t.indexOf(QLatin1String("if("), at + 1, Qt::CaseInsensitive)) {
        if (at > 0 && isIdentifierChar(t[at - 1]))
            continue;
        Call call;
        qsizetype from = at + 3;
        int depth = 0;
        for (qsizetype p = from; p < t.size() && call.close < 0; ++p) {
            const QChar c = t[p];
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && depth-- == 0)
                call.close = p;
            if ((c == QLatin1Char(';') && depth == 0) || call.close == p) {
                call.arguments.emplace_back(from, p);
                from = p + 1;
            }
        }
        if (call.close < 0 || call.arguments.size() != 3)
            return typed;
        calls.push_back(std::move(call));
    }
    if (int(calls.size()) != choices)
        return typed;
    // The choices are counted as their calls close.
    std::sort(calls.begin(), calls.end(),
              [](const Call& a, const Call& b) { return a.close < b.close; });
    QString blanked = typed;
    for (const int branch : untaken) {
        if (branch < 0 || branch / 2 >= choices)
            continue;
        const auto [from, to] = calls[size_t(branch / 2)].arguments[size_t(branch % 2 + 1)];
        for (qsizetype p = from; p < to && p < blanked.size(); ++p)
            blanked[p] = QLatin1Char(' ');
    }
    return blanked;
}

QString vectorPowerNote(int n)
{
    // v^n with the scalar product: (v·v)^(n/2), times v once more for an odd n.
    const int half = n / 2;
    QString product = half == 0 ? QString()
                      : half == 1 ? QStringLiteral("v\u00B7v")
                                  : QStringLiteral("(v\u00B7v)^") + QString::number(half);
    if (n % 2 == 0)
        return ComBas::resText(kEvenVectorPowerNote,
                               QStringList{QString::number(n),
                                           product.isEmpty() ? QStringLiteral("1") : product});
    if (half == 1)
        product = QLatin1Char('(') + product + QLatin1Char(')');
    return ComBas::resText(kOddVectorPowerNote,
                           QStringList{QString::number(n),
                                       product.isEmpty() ? QStringLiteral("v")
                                                         : product + QStringLiteral("\u00B7v")});
}

QString matrixRowNote(int columns, const QString& row, const QString& leftOut)
{
    return ComBas::resText(kMatrixRowNote, QStringList{QString::number(columns), row, leftOut});
}

} // namespace readingnotes
