#pragma once

#include <QString>
#include <QStringView>

#include <memory>

class QTextDocument;

namespace ComBas {

// The plain text of a rich-text fragment of the text table, on one line: the fragment is
// framed by rtfFrame, its paragraphs are joined with " - " (so are line breaks), the frame's
// closing blank paragraph is dropped and the result is trimmed.
QString rtfToPlain(QStringView fragment);

// The fragment framed by rtfFrame as a document for display: the frame's fonts (replaced by
// installed fonts that look alike), sizes, colours and tab stops.
std::unique_ptr<QTextDocument> fragmentDocument(QStringView fragment);

// The installed family shown in place of a font the frame names (the name itself when no
// look-alike is installed).
QString substituteFamily(const QString& family);

} // namespace ComBas
