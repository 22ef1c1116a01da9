/*
 * Converts operator characters to codes and back through one shared string, and counts the stack
 * values a postfix item takes.
 */
#include "engine/formitem.h"

namespace {

// Operator characters in the order of OpCode.
const QString opChars = QStringLiteral("\u00B9\u00B8=<>+-*/\\%^\u00AA!?&|\u00B0");

} // namespace

OpCode opCodeOf(QChar c)
{
    const auto k = opChars.indexOf(c);
    // The index is the code: "+" at 5 gives OpCode::Add.
    return k < 0 ? OpCode::None : OpCode(k);
}

QChar opChar(OpCode code)
{
    return code == OpCode::None ? QChar() : opChars[int(code)];
}

std::optional<size_t> valuesTaken(const CFormItem& item)
{
    switch (item.ItemType) {
    case ItemKind::Number:
    case ItemKind::Name:
    case ItemKind::ImaginaryUnit:
        return 0;
    case ItemKind::Operator:
        return item.opCode == OpCode::Factorial ? 1 : 2;
    case ItemKind::Function:
        // Still -1 when unknown; cast to size_t it would become a huge count.
        if (item.arguments < 0)
            return std::nullopt;
        return size_t(item.arguments);
    default:
        return std::nullopt;
    }
}
