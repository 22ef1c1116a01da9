#pragma once

#include <QImage>
#include <QString>

// Writing the diagram picture: JPEG with a quality, Windows bitmap, GIF, and the clipboard.
// Files are written whole or not at all: a failed write leaves an existing file as it was.
namespace pictureoutput {

enum class Kind { Jpeg, Bmp, Gif, Unknown };

// The kind of a file name by its extension, any case: .jpg and .jpeg, .bmp, .gif.
Kind kindOf(const QString& fileName);

// quality in percent; values outside 0 to 100 are brought inside.
bool saveJpg(const QImage& image, const QString& fileName, int quality);
bool saveBmp(const QImage& image, const QString& fileName);
// 256 colours at most (the image's own when it has no more).
bool saveGif(const QImage& image, const QString& fileName);

// Puts the picture on the clipboard as it reads back from a JPEG of that quality; the clipboard
// is replaced only when that succeeded.
bool copyAsJpeg(const QImage& image, int quality);

} // namespace pictureoutput
