#include "engine/readingnotes.h"

#include "engine/compiler.h"
#include "engine/modparser.h"

#include <QStringList>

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

} // namespace readingnotes
