#include "engine/enginetext.h"

#include "engine/formitem.h"
#include "engine/modparser.h"
#include "services/rtfescape.h"
#include "services/texts.h"

namespace {

// How the user writes an internal operator character; nothing for any other character.
QStringView userNotation(QChar c)
{
    if (c == OperatorText::exponent[0])
        return u"e";
    if (c == OperatorText::capitalExponent[0])
        return u"E";
    if (c == OperatorText::lessEqual[0])
        return u"<=";
    if (c == OperatorText::greaterEqual[0])
        return u">=";
    if (c == OperatorText::exclusiveOr[0])
        return u"^^";
    if (c == OperatorText::argSeparator[0])
        return u";";
    return {};
}

bool isInvisible(QChar c)
{
    return c != u' ' && (c.isSpace() || !c.isPrint());
}

} // namespace

QString engineText(int id, const QStringList& values)
{
    return values.isEmpty() ? ComBas::resText(id) : ComBas::resText(id, values);
}

QString typedOperator(QChar op)
{
    const QStringView user = userNotation(op);
    return user.isEmpty() ? QString(op) : user.toString();
}

namespace {

// A quoted text longer than this on each side of its middle shows its start and its end, the
// rest as "…": a message fits the screen whatever the line holds.
constexpr qsizetype kQuotedEnd = 60;

QString shortened(const QString& text)
{
    if (text.size() <= 2 * kQuotedEnd + 1)
        return text;
    qsizetype head = kQuotedEnd;
    if (text[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = kQuotedEnd;
    if (text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString shownText(QStringView text, bool internalNotation)
{
    QString plain;
    plain.reserve(text.size());
    QString out;
    const auto flush = [&] {
        out += ComBas::rtfEscape(plain);
        plain.clear();
    };
    // Typed text holds no held characters: a private-use one stands as it was typed.
    const QString source = shortened(
        internalNotation ? modParser::releaseTextArguments(text.toString()) : text.toString());
    for (const QChar c : source) {
        if (const QStringView user = internalNotation ? userNotation(c) : QStringView();
            !user.isEmpty()) {
            plain += user;
        } else if (isInvisible(c)) {
            flush();
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            plain += c;
        }
    }
    flush();
    if (out.trimmed().isEmpty())
        return u'"' + out + u'"';
    return out;
}

} // namespace

QString shownFormulaText(QStringView text)
{
    return shownText(text, true);
}

QString shownTypedText(QStringView text)
{
    return shownText(text, false);
}
