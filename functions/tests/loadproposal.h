#pragma once

#include <QString>

// The first call of load() a message proposes, its arguments after the file name. A long path is
// named once, at the message's start; the call has "…" for it.
inline QString proposedCall(const QString& message, const QString& file)
{
    for (const QString& named : {file, QStringLiteral("\u2026")}) {
        const qsizetype at = message.indexOf("load(" + named + ";");
        if (at < 0)
            continue;
        const qsizetype from = at + 5 + named.size();
        return file + message.mid(from, message.indexOf(u')', at) - from);
    }
    return {};
}
