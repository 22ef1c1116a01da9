#include "functions/calltext.h"

#include "functions/functioncall.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/keywordargs.h"
#include "engine/modparser.h"
#include "engine/textargs.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

class Picture {
public:
    Picture(const FunctionCall& call, int valueCount)
        : call(call), typed(typedPositions(call.name()))
    {
        const auto& taken = call.taken();
        values = valueCount;
        counted = valueCount < 0;
        if (counted) // n arguments and then n
            values = taken.empty() ? 1 : int(std::clamp(taken.front().item, 0.0, 1e6)) + 1;
    }

    // Argument k in formula order, counted from 1; zero when it was never taken.
    StackValue argument(int k) const
    {
        const auto& taken = call.taken();
        const int index = values - k;
        return index >= 0 && index < int(taken.size()) ? taken[size_t(index)] : StackValue{};
    }

    // One item: Nk a number, Tk a text, Dk a date, Vk a value, "..." as it stands. A matrix or
    // a complex value shows as it is, whatever the item asks for. A text the line holds as
    // typed (a file name, an option word, a label) shows as typed; a term is a formula.
    QString item(const QString& code) const
    {
        if (code == QLatin1String("...")) return code;
        const int k = code.mid(1).toInt();
        const StackValue v = argument(k);
        if (v.isMatrix || v.complexPart != 0.0) return valueOf(v);
        switch (code[0].unicode()) {
        case 'T': return typed.holds(k - 1) ? typedTextOf(v.item) : shown(textOf(v.item));
        case 'D': return dateOf(v.item);
        default: return shown(rt::cstr(v.item));
        }
    }

    // Every argument, without the count of a list, as its value.
    QStringList allValues() const
    {
        QStringList items;
        const int shown = counted ? values - 1 : values;
        for (int k = 1; k <= shown; ++k)
            items.append(valueOf(argument(k)));
        return items;
    }

    // A number or a text with the decimal sign of the display; a date keeps its dots.
    static QString shown(QString number)
    {
        const bool comma = ComBas::numberDisplay().decimalMode == 1;
        return number.replace(comma ? QLatin1Char('.') : QLatin1Char(','),
                              comma ? QLatin1Char(',') : QLatin1Char('.'));
    }

    // A number or a complex number with the decimal sign of the display, a named matrix by its
    // name (a negated one with "-"), any other matrix as "...".
    QString valueOf(const StackValue& v) const
    {
        if (!v.isMatrix) return shown(modParser::complexToText(v.item, v.complexPart, false));
        const MatrixStore& store = call.state().matrices;
        const double id = std::fabs(v.item);
        if (id < MatrixStore::kFirstTempId && store.isValidId(int(id))) {
            const QString& name = store.field(int(id)).name;
            if (!name.trimmed().isEmpty())
                return (std::signbit(v.item) ? QStringLiteral("-") : QString()) + name;
        }
        return QStringLiteral("...");
    }

    QString textOf(double index) const
    {
        try {
            return shownFormulaText(call.text(index));
        } catch (const checked::ArithmeticError&) {
            return rt::cstr(index);
        }
    }

    QString typedTextOf(double index) const
    {
        try {
            return shownTypedText(call.text(index));
        } catch (const checked::ArithmeticError&) {
            return shown(rt::cstr(index));
        }
    }

    static QString dateOf(double day)
    {
        try {
            // A serial below 1 is a date here too: the call names a day.
            const QString date = callargs::dateTimeText(std::floor(day));
            if (day == std::floor(day)) return date;
            const double time = day - std::floor(day);
            return date + QLatin1Char(' ') + callargs::dateTimeText(time);
        } catch (const checked::ArithmeticError&) {
            return rt::cstr(day);
        }
    }

    // The option of "decomp", "kond" and "norm" as typed, read from the engine's text table.
    QString optionText() const
    {
        const QStringList& texts = call.state().textArgs;
        const double index = std::nearbyint(call.last().item);
        if (index < 0 || index >= texts.size()) return shown(rt::cstr(call.last().item));
        return shownTypedText(texts[qsizetype(index)]);
    }

private:
    const FunctionCall& call;
    const TypedPositions typed; // the arguments the line holds as typed
    int values = 0;
    bool counted = false; // the last value is the count of the others
};

} // namespace

QString callText(const FunctionCall& call, const char* picture, int valueCount)
{
    const Picture p(call, valueCount);
    if (!picture) return p.allValues().join(QLatin1Char(';'));
    const QString code = QString::fromLatin1(picture);
    if (code == QLatin1String("...")) return code;
    if (code == QLatin1String("...;O")) return QStringLiteral("...; ") + p.optionText();
    if (code == QLatin1String("V*")) return p.allValues().join(QLatin1Char(';'));
    // An item "code=default" that shows its default is left out at the end of the list, as
    // the parser filled it in.
    QStringList items;
    int shown = 0;
    for (const QString& item : code.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype mark = item.indexOf(QLatin1Char('='));
        items.append(p.item(item.left(mark)));
        if (mark < 0 || items.last().trimmed() != item.mid(mark + 1)) shown = int(items.size());
    }
    return items.mid(0, shown).join(QLatin1Char(';'));
}
