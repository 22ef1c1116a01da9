/*
 * Checks that pictures saved as BMP, GIF and JPEG, copied to the clipboard or loaded into a label
 * come out as expected, by writing real files and reading them back through Qt. The fixture gives
 * each test a temporary folder of its own, so a test may reuse file names and count what it wrote.
 * The disk test makes the savers fail through a space limit set in atomicwrite, which has to be
 * lifted again after each attempt. The loading tests check the message, the box and the pixels
 * shown.
 */
#include "platform/core/atomicwrite.h"
#include "printpreview/pictureload.h"
#include "printpreview/pictureoutput.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include "tests/support/qstringprinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A picture with a few flat colours and an anti-aliased line, as a diagram has.
QImage diagramPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // For 321 x 123 the rectangle covers x 10 to 169 and y 10 to 50, so a probe at (40, 20) sits
    // well inside the blue, away from edges that JPEG blurs.
    painter.fillRect(10, 10, size.width() / 2, size.height() / 3, QColor(0, 0, 160));
    painter.setPen(QPen(Qt::red, 2));
    painter.drawLine(0, size.height(), size.width(), 0);
    return image;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder;
// QTemporaryDir deletes it with its contents at the end.
class PictureOutput : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureOutput, KindFollowsTheExtensionInAnyCase)
{
    using pictureoutput::Kind;
    // No file is created for these names, so the answer has to come from the name. PNG counts as
    // Unknown, like a name without extension.
    const std::pair<QString, Kind> cases[] = {
        {u"a.jpg"_qs, Kind::Jpeg}, {u"a.JPEG"_qs, Kind::Jpeg}, {u"/x/a.Bmp"_qs, Kind::Bmp},
        {u"a.gif"_qs, Kind::Gif},  {u"a.png"_qs, Kind::Unknown}, {u"a"_qs, Kind::Unknown}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(pictureoutput::kindOf(name), kind) << name.toStdString();
}

TEST_F(PictureOutput, EachFormatWritesAPictureOfTheSizeThatReadsBack)
{
    const QImage picture = diagramPicture({321, 123});
    ASSERT_TRUE(pictureoutput::saveBmp(picture, file(u"x.BMP"_qs)));
    ASSERT_TRUE(pictureoutput::saveGif(picture, file(u"x.gif"_qs)));
    ASSERT_TRUE(pictureoutput::saveJpg(picture, file(u"x.jpg"_qs), 100));
    for (const auto& [name, format] : {std::pair{u"x.BMP"_qs, QByteArray("bmp")},
                                       std::pair{u"x.gif"_qs, QByteArray("gif")},
                                       std::pair{u"x.jpg"_qs, QByteArray("jpeg")}}) {
        // format() is asked before read(), because it can answer empty once the image has been
        // consumed.
        QImageReader reader(file(name));
        EXPECT_EQ(reader.format(), format) << name.toStdString();
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(321, 123)) << name.toStdString();
        // Flat colours survive every format (GIF and BMP exactly, JPEG nearly).
        const QColor blue = back.pixelColor(40, 20);
        // The drawn colour is (0, 0, 160): the limits leave JPEG a little room and still rule out
        // swapped red and blue channels.
        EXPECT_LT(blue.red() + blue.green(), 40) << name.toStdString();
        EXPECT_GT(blue.blue(), 140) << name.toStdString();
    }
    QFile gif(file(u"x.gif"_qs));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gif.read(6).startsWith("GIF8"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3); // no temporary files
}

// A GIF holds 256 colours: a picture of few colours keeps each exactly, a colour map of thousands
// of shades gets a table made from it, so that it keeps its shades instead of banding.
TEST_F(PictureOutput, AGifKeepsTheShadesOfAColourMap)
{
    // Hue runs with x from 0 to 299 and brightness with y from 60 to 254 (60 + 199 * 195 / 200),
    // which gives far more shades than a GIF can hold.
    QImage colourMap(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < colourMap.height(); ++y)
        for (int x = 0; x < colourMap.width(); ++x)
            colourMap.setPixelColor(x, y, QColor::fromHsv(x * 300 / colourMap.width(), 255,
                                                          60 + y * 195 / colourMap.height()));
    const auto colours = [](const QImage& image) {
        QSet<QRgb> found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found.insert(image.pixel(x, y));
        return found.size();
    };
    ASSERT_GT(colours(colourMap), 4000);
    struct Case {
        QImage picture;
        qsizetype leastColours;
        double mostMeanError; // per pixel and channel
    };
    QImage greys(256, 40, QImage::Format_RGB32); // as many colours as a GIF holds
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < greys.height(); ++y)
            greys.setPixel(x, y, qRgb(x, x, 255 - x));
    // The first picture fits the table, so no pixel may change. The second must keep at least 200
    // different colours and may be off by 6 of 255 steps on average.
    const Case cases[] = {{greys, 256, 0.0}, {colourMap, 200, 6.0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(pictureoutput::saveGif(c.picture, file(u"map.gif"_qs)));
        const QImage back = QImage(file(u"map.gif"_qs)).convertToFormat(QImage::Format_RGB32);
        // The loops below read both pictures at the same coordinates, so a wrong size must end the
        // test here.
        ASSERT_EQ(back.size(), c.picture.size());
        EXPECT_GE(colours(back), c.leastColours);
        EXPECT_LE(colours(back), 256);
        double error = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb a = back.pixel(x, y), b = c.picture.pixel(x, y);
                error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LE(error / (3.0 * back.width() * back.height()), c.mostMeanError);
    }
}

TEST_F(PictureOutput, JpegQualityIsBroughtIntoRange)
{
    const QImage picture = diagramPicture({200, 100});
    const auto bytes = [&](int quality) {
        const QString name = file(u"q"_qs + QString::number(quality) + u".jpg"_qs);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a lambda that
        // returns a value.
        EXPECT_TRUE(pictureoutput::saveJpg(picture, name, quality));
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    EXPECT_EQ(bytes(120), bytes(100));
    EXPECT_EQ(bytes(-5), bytes(0));
    // Without this, a saver that ignored the quality would pass both checks above.
    EXPECT_NE(bytes(0), bytes(100));
}

TEST_F(PictureOutput, TopQualityJpegKeepsAThinCurveInItsColour)
{
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::red, 1));
        // One pixel wide and not anti-aliased, so row 31 is pure red between white rows. If JPEG
        // stored colour at half the height, that row would share its colour with a white neighbour
        // and come back near (165, 38, 38), failing both limits.
        painter.drawLine(0, 31, 119, 31);
    }
    ASSERT_TRUE(pictureoutput::saveJpg(picture, file(u"thin.jpg"_qs), 100));
    const QImage back(file(u"thin.jpg"_qs));
    ASSERT_FALSE(back.isNull());
    for (const int x : {5, 60, 114}) {
        const QColor c = back.pixelColor(x, 31);
        EXPECT_GT(c.red(), 235) << x;
        EXPECT_LT(c.green() + c.blue(), 40) << x << " " << c.green() << "," << c.blue();
    }
}

TEST_F(PictureOutput, AFailedWriteKeepsTheOldFileAndReportsFalse)
{
    const QImage picture = diagramPicture({50, 40});
    EXPECT_FALSE(pictureoutput::saveBmp(picture, file(u"missing/x.bmp"_qs)));
    // A null picture must fail without leaving an empty file behind.
    EXPECT_FALSE(pictureoutput::saveGif(QImage(), file(u"x.gif"_qs)));
    EXPECT_FALSE(QFile::exists(file(u"x.gif"_qs)));
    ASSERT_TRUE(pictureoutput::saveBmp(picture, file(u"keep.bmp"_qs)));
    const qint64 size = QFileInfo(file(u"keep.bmp"_qs)).size();
    EXPECT_FALSE(pictureoutput::saveBmp(QImage(), file(u"keep.bmp"_qs)));
    // A new QFileInfo is needed, since an object made before the save could answer with a cached
    // size.
    EXPECT_EQ(QFileInfo(file(u"keep.bmp"_qs)).size(), size);
}

TEST_F(PictureOutput, AFullDiskKeepsTheOldFile)
{
    const QImage picture = diagramPicture({50, 40});
    using Save = std::function<bool(const QString&)>;
    const std::pair<QString, Save> savers[] = {
        {u"x.jpg"_qs, [&](const QString& f) { return pictureoutput::saveJpg(picture, f, 90); }},
        {u"x.bmp"_qs, [&](const QString& f) { return pictureoutput::saveBmp(picture, f); }},
        {u"x.gif"_qs, [&](const QString& f) { return pictureoutput::saveGif(picture, f); }},
    };
    for (const auto& [name, save] : savers) {
        QFile old(file(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
        old.close();
        for (const qint64 space : {0, 100}) {
            atomicwrite::setSpaceLeftForTests(space);
            EXPECT_FALSE(save(file(name))) << name.toStdString() << " " << space;
            // Lifts the limit before the ASSERT below, which could leave the test and let the
            // limit spoil later saves.
            atomicwrite::setSpaceLeftForTests(-1);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("old picture")) << name.toStdString();
            old.close();
        }
        // The same call succeeds without the limit, so the failures above came from lack of space.
        EXPECT_TRUE(save(file(name))) << name.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(PictureOutput, ClipboardGetsThePictureAsItReadsBackFromJpeg)
{
    QGuiApplication::clipboard()->setText(u"before"_qs);
    EXPECT_FALSE(pictureoutput::copyAsJpeg(QImage(), 50));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_qs);
    ASSERT_TRUE(pictureoutput::copyAsJpeg(diagramPicture({120, 90}), 100));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(120, 90));
}

// ---- picture loading

TEST_F(PictureOutput, LoadingReportsWhyNothingWasDrawn)
{
    QFile text(file(u"text.png"_qs));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture here");
    text.close();
    QLabel box;
    box.setFrameShape(QFrame::Box);
    box.resize(200, 40);
    const std::pair<QString, QString> cases[] = {
        {u"   "_qs, u"Eingabeparameter fehlen"_qs},
        {file(u"none.png"_qs), u"Datei existiert nicht"_qs},
        {file(u"text.png"_qs), u"Bitmap kann nicht geöffnet werden"_qs},
    };
    for (const auto& [name, expected] : cases) {
        QString error;
        EXPECT_FALSE(modPictureEx::loadPictureGdip(name, &box, true, error));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(box.size(), QSize(200, 40)); // the box is untouched
        EXPECT_EQ(box.frameShape(), QFrame::Box);
    }
    QString error;
    // The missing box is reported ahead of the file: this file cannot be read as a picture, yet
    // the message is the one for missing input.
    EXPECT_FALSE(modPictureEx::loadPictureGdip(file(u"text.png"_qs), nullptr, true, error));
    EXPECT_EQ(error, u"Eingabeparameter fehlen"_qs);
}

TEST_F(PictureOutput, LoadedPictureIsCentredAndTheBoxGrowsOnRequest)
{
    // 300 x 80, its top-left pixel marked.
    QImage formula(300, 80, QImage::Format_RGB32);
    formula.fill(Qt::white);
    formula.setPixelColor(0, 0, Qt::red);
    formula.setPixelColor(150, 40, Qt::blue);
    ASSERT_TRUE(formula.save(file(u"f.png"_qs)));
    struct Case {
        QSize box;
        bool grow;
        QSize expectedBox;
        QPoint redAt; // where the picture's top-left pixel lands, when inside the box
        QPoint blueAt;
    };
    // The offset is half of box minus picture. 400 x 200 gives (50, 60); 200 x 40 without growing
    // gives (-50, -20), so the corner is cut off and the picture's centre (150, 40) lands at (100,
    // 20).
    const Case cases[] = {
        {{200, 40}, true, {300, 80}, {0, 0}, {150, 40}},
        {{400, 200}, true, {400, 200}, {50, 60}, {200, 100}},
        {{200, 40}, false, {200, 40}, {-1, -1}, {100, 20}},
    };
    for (const Case& c : cases) {
        QLabel box;
        box.resize(c.box);
        // Starts with an old message to show that success clears it.
        QString error = u"old"_qs;
        ASSERT_TRUE(modPictureEx::loadPictureGdip(file(u"f.png"_qs), &box, c.grow, error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(box.size(), c.expectedBox);
        const QImage shown = box.pixmap().toImage();
        if (c.redAt.x() >= 0) {
            EXPECT_EQ(shown.pixelColor(c.redAt), QColor(Qt::red));
        }
        EXPECT_EQ(shown.pixelColor(c.blueAt), QColor(Qt::blue));
    }
}
