/*
 * Walks the locale variables in order of precedence: "C.UTF-8" in LC_ALL passes on to the next,
 * while "en_US" there ends the search with false.
 */
#include "services/desktoplanguage.h"

namespace ComBas {

bool desktopSpeaksGerman()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable).trimmed();
        if (value.isEmpty() || value == u"C" || value.startsWith(u"C.") || value == u"POSIX")
            continue;
        return value.startsWith(u"de", Qt::CaseInsensitive);
    }
    return false;
}

} // namespace ComBas
