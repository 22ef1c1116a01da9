#include "services/rtfescape.h"

namespace ComBas {

QString rtfEscape(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out.append(u'\\');
            out.append(c);
        } else if (u < 0x80) {
            out.append(c);
        } else {
            // \u takes a signed 16-bit number; "?" is the fallback that readers skip (\uc1).
            out.append(QStringLiteral("\\u%1?").arg(int(int16_t(u))));
        }
    }
    return out;
}

} // namespace ComBas
