#include "engine/formitem.h"

namespace {

// Operator characters in the order of OpCode.
const QString opChars = QStringLiteral("\u00B9\u00B8=<>+-*/\\%^\u00AA!?&|\u00B0");

} // namespace

OpCode opCodeOf(QChar c)
{
    const auto k = opChars.indexOf(c);
    return k < 0 ? OpCode::None : OpCode(k);
}

QChar opChar(OpCode code)
{
    return code == OpCode::None ? QChar() : opChars[int(code)];
}
