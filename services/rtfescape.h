#pragma once

#include <QString>
#include <QStringView>

namespace ComBas {

// Raw text (from the user or a file) made safe to place into a rich-text fragment: "\", "{"
// and "}" are escaped, and every character outside ASCII is written as \uN? so that it reads
// back as the same character in any font and code page. The result shows the text literally.
QString rtfEscape(QStringView text);

} // namespace ComBas
