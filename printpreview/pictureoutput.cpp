/*
 * Encodes the diagram picture as JPEG, bitmap or GIF and delivers it to a file or to the
 * clipboard. For a file, the encoder fills a memory buffer first, and the atomic writer runs only
 * when the encoding succeeded. JPEG goes straight through libjpeg and GIF through giflib with a
 * colour table computed here, while the bitmap uses Qt's writer. The clipboard path decodes its
 * own JPEG again, so the pasted picture shows the loss of the chosen quality.
 */
#include "printpreview/pictureoutput.h"

#include "platform/core/atomicwrite.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>

namespace pictureoutput {
namespace {

constexpr std::size_t kGifColours = 256;

// The manager must stay the first member: libjpeg hands back only a pointer to it, and
// jpegFailed() casts that pointer to the whole struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// jump leads back to the setjmp in writeJpeg(), which then returns false.
[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

struct JpegBytes {
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

// Qt's JPEG writer halves the colour resolution (4:2:0) at every quality, which dulls thin
// coloured curves; at the top quality every pixel keeps its colour (4:4:4).
bool writeJpeg(const QImage& image, QIODevice& device, int quality)
{
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Zeroed, so that destroying it is harmless even when creating it is what failed.
    jpeg_compress_struct info{};
    JpegFailure failure{};
    JpegBytes out;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    // setjmp returns 0 on the first pass; a libjpeg error further down arrives here again with 1.
    // It must therefore stand before the first call that can fail.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out.data);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out.data, &out.size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they write the sampling
    // factors, so the 4:4:4 override has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (quality >= 100)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (rgb.dotsPerMeterX() > 0 && rgb.dotsPerMeterY() > 0) {
        info.density_unit = 1; // dots per inch
        // An inch is 0.0254 metres: 3780 dots per metre give 96.012, stored as 96.
        info.X_density = UINT16(std::lround(rgb.dotsPerMeterX() * 0.0254));
        info.Y_density = UINT16(std::lround(rgb.dotsPerMeterY() * 0.0254));
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const qint64 size = qint64(out.size);
    const bool written = device.write(reinterpret_cast<const char*>(out.data), size) == size;
    // The buffer made by jpeg_mem_dest belongs to the caller and comes from malloc.
    std::free(out.data);
    return written;
}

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
    // A failed encoding short-circuits, so the file is not touched.
    return write(buffer) && atomicwrite::writeFile(fileName, buffer.data());
}

// giflib compares the returned count with length, so a short write makes the calling giflib
// function fail.
int writeToDevice(GifFileType* gif, const GifByteType* data, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(data), length));
}

// A box of colours of the picture, with how often each occurs.
struct ColourBox {
    // Both point into the colour vector of paletteOf(), which must not grow or shrink while boxes
    // exist.
    std::vector<std::pair<QRgb, qint64>>::iterator begin, end;
    qint64 pixels = 0;
    int widestChannel = 0; // 0 red, 1 green, 2 blue
    int width = 0;          // of that channel
};

int channel(QRgb rgb, int which)
{
    return which == 0 ? qRed(rgb) : which == 1 ? qGreen(rgb) : qBlue(rgb);
}

// The width starts at 0 and is replaced only by a larger one: a box with a single colour keeps
// width 0, which marks it as not splittable, and on a tie the earlier channel wins. Spreads of 20,
// 50 and 50 choose green.
ColourBox makeBox(std::vector<std::pair<QRgb, qint64>>::iterator begin,
                  std::vector<std::pair<QRgb, qint64>>::iterator end)
{
    ColourBox box{begin, end};
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (auto it = begin; it != end; ++it) {
        box.pixels += it->second;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channel(it->first, c));
            high[c] = std::max(high[c], channel(it->first, c));
        }
    }
    for (int c = 0; c < 3; ++c)
        if (high[c] - low[c] > box.width) {
            box.width = high[c] - low[c];
            box.widestChannel = c;
        }
    return box;
}

// The colour table of a GIF made from the picture: its own colours when they are at most 256,
// otherwise the means of 256 boxes of its colours, each box split in turn at the median pixel of
// its widest channel (the box with the most pixels among those that can be split goes first).
QList<QRgb> paletteOf(const QImage& rgb)
{
    std::unordered_map<QRgb, qint64> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The top byte is forced to opaque so that a colour is not counted twice for differing
        // unused bits.
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    std::vector<std::pair<QRgb, qint64>> colours(counts.begin(), counts.end());
    QList<QRgb> palette;
    if (colours.size() <= kGifColours) {
        for (const auto& [colour, count] : colours)
            palette.append(colour);
        return palette;
    }
    std::vector<ColourBox> boxes{makeBox(colours.begin(), colours.end())};
    while (boxes.size() < kGifColours) {
        auto split = boxes.end();
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            if (it->width > 0 && (split == boxes.end() || it->pixels > split->pixels))
                split = it;
        // No box with two different colours is left.
        if (split == boxes.end())
            break;
        // A copy, because the box's own slot is overwritten by the first half, and push_back may
        // move the vector's elements.
        const ColourBox box = *split;
        const int c = box.widestChannel;
        // Sorting reorders just this box's range, so the iterators of the other boxes still
        // enclose their own colours.
        std::sort(box.begin, box.end, [c](const auto& a, const auto& b) {
            return channel(a.first, c) < channel(b.first, c);
        });
        // The median pixel, kept off both ends so that each half holds a colour.
        qint64 seen = 0;
        auto middle = box.begin;
        // Counts 5, 1, 1, 3 make 10 pixels: the first colour fills the half of 5 and the cut falls
        // after it. With 7, 1, 2 the loop stops at once, and the step below moves the cut behind
        // the first colour.
        while (middle + 1 != box.end && seen + middle->second <= box.pixels / 2)
            seen += (middle++)->second;
        if (middle == box.begin)
            ++middle;
        *split = makeBox(box.begin, middle);
        boxes.push_back(makeBox(middle, box.end));
    }
    for (const ColourBox& box : boxes) {
        // The mean is weighted by pixels: red 10 three times and red 20 once give 12.5, rounded to
        // 13.
        double sum[3] = {0, 0, 0};
        for (auto it = box.begin; it != box.end; ++it)
            for (int c = 0; c < 3; ++c)
                sum[c] += double(channel(it->first, c)) * double(it->second);
        const auto mean = [&](int c) { return int(std::lround(sum[c] / double(box.pixels))); };
        palette.append(qRgb(mean(0), mean(1), mean(2)));
    }
    return palette;
}

bool encodeGif(const QImage& image, QIODevice& device)
{
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Each pixel takes the nearest colour of the table.
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, paletteOf(rgb));
    const QList<QRgb> colours = indexed.colorTable();
    if (indexed.isNull() || colours.isEmpty() || std::size_t(colours.size()) > kGifColours)
        return false;
    // The colour map of a GIF holds a power of two of entries.
    std::vector<GifColorType> map(256, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < colours.size(); ++i)
        map[std::size_t(i)] = {GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
                               GifByteType(qBlue(colours[i]))};
    // Five colours need 3 bits and a map of 8 entries; one or two colours still take 1 bit. The
    // 256 prepared entries cover the largest case, and those beyond the picture's colours stay
    // black.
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
    // Closing also releases gif, so it runs even after a failed line; an earlier failure still
    // makes the result false.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

} // namespace

Kind kindOf(const QString& fileName)
{
    // The suffix is what follows the last dot, so "a.b.JPG " counts as JPEG.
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
        return writeJpeg(image, file, std::clamp(quality, 0, 100));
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
    if (!writeJpeg(image, buffer, std::clamp(quality, 0, 100)))
        return false;
    const QImage readBack = QImage::fromData(buffer.data(), "jpeg");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is touched only after the bytes decoded again.
    if (readBack.isNull() || !clipboard)
        return false;
    clipboard->setImage(readBack);
    return true;
}

} // namespace pictureoutput
