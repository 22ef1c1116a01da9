#include "printpreview/pictureoutput.h"

#include "platform/core/atomicwrite.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pictureoutput {
namespace {

bool writeImage(const QImage& image, QIODevice& device, const char* format, int quality = -1)
{
    if (image.isNull())
        return false;
    QImageWriter writer(&device, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

// The picture is encoded in memory and goes to the disk whole through the atomic writer.
template <class Write> bool saveWhole(const QString& fileName, Write write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return write(buffer) && atomicwrite::writeFile(fileName, buffer.data());
}

int writeToDevice(GifFileType* gif, const GifByteType* data, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(data), length));
}

bool encodeGif(const QImage& image, QIODevice& device)
{
    if (image.isNull())
        return false;
    QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QList<QRgb> colours = indexed.colorTable();
    if (indexed.isNull() || colours.isEmpty() || colours.size() > 256)
        return false;
    // The colour map of a GIF holds a power of two of entries.
    std::vector<GifColorType> map(256, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < colours.size(); ++i)
        map[std::size_t(i)] = {GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
                               GifByteType(qBlue(colours[i]))};
    int bits = 1;
    while ((1 << bits) < colours.size())
        ++bits;
    const std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> colourMap(
        GifMakeMapObject(1 << bits, map.data()), &GifFreeMapObject);
    if (!colourMap)
        return false;

    int error = 0;
    GifFileType* gif = EGifOpen(&device, &writeToDevice, &error);
    if (!gif)
        return false;
    const int w = indexed.width(), h = indexed.height();
    bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, colourMap.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indexed.scanLine(y), w) == GIF_OK;
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

} // namespace

Kind kindOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName.trimmed()).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        return Kind::Jpeg;
    if (suffix == u"bmp")
        return Kind::Bmp;
    if (suffix == u"gif")
        return Kind::Gif;
    return Kind::Unknown;
}

bool saveJpg(const QImage& image, const QString& fileName, int quality)
{
    return saveWhole(fileName, [&](QIODevice& file) {
        return writeImage(image, file, "jpeg", std::clamp(quality, 0, 100));
    });
}

bool saveBmp(const QImage& image, const QString& fileName)
{
    return saveWhole(fileName, [&](QIODevice& file) { return writeImage(image, file, "bmp"); });
}

bool saveGif(const QImage& image, const QString& fileName)
{
    return saveWhole(fileName, [&](QIODevice& file) { return encodeGif(image, file); });
}

bool copyAsJpeg(const QImage& image, int quality)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeImage(image, buffer, "jpeg", std::clamp(quality, 0, 100)))
        return false;
    const QImage readBack = QImage::fromData(buffer.data(), "jpeg");
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (readBack.isNull() || !clipboard)
        return false;
    clipboard->setImage(readBack);
    return true;
}

} // namespace pictureoutput
