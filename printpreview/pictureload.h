#pragma once

#include <QString>

class QLabel;

namespace modPictureEx {

// Loads the image file (any format Qt reads) and draws it at its own pixel size, centred, as
// the picture of box, which loses its border first; with grow the box is first made at least as
// large as the image (it never shrinks). True when the picture was drawn; otherwise errorText
// says why ("Eingabeparameter fehlen", "Datei existiert nicht", "Bitmap kann nicht geöffnet
// werden", ...) and a box is changed only from the preparing step on.
bool loadPictureGdip(const QString& fileName, QLabel* box, bool grow, QString& errorText);

} // namespace modPictureEx
