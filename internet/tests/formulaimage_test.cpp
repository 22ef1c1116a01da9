#include "internet/formulaimage.h"

#include "internet/http.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"

#include "services/paths.h"
#include "internet/tests/servicetestsupport.h"
#include "tests/support/testprogramfolder.h"
#include "updater/tests/servers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(UrlEncode, KeepsLettersAndDigitsAndEncodesEveryOtherByte)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"x^2+1", "x%5E2%2B1"},     {QString(QChar(10)), "%0A"}, {"a b", "a+b"},
        {QString::fromUtf8("ä"), "%E4"}, {"-._*~", "%2D%2E%5F%2A%7E"}, {"", ""},
        {QString::fromUtf8("€"), "%80"}};
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(ComBas::urlEncode(text), encoded) << text.toStdString();
}

class FormulaImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.filePath(QStringLiteral("Temporary")));
        setServiceAddress(folder, QStringLiteral("picture"), server.base());
        ComBas::helpState().lastFormula.clear();
    }
    void TearDown() override
    {
        internet::resetTimedOutForTests();
        ComBas::appWindows().reset();
    }
    // Fetches as the display does and runs the event loop until the picture request ended.
    void load(const QString& text, bool rerender)
    {
        ComBas::loadFormulaImage(text, rerender, &box);
        while (ComBas::formulaImagePending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    static QByteArray png(int width)
    {
        QImage image(width, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QStringList temporaryFiles() const
    {
        return QDir(folder.filePath(QStringLiteral("Temporary"))).entryList(QDir::Files);
    }

    TestProgramFolder folder;
    LocalHttpServer server;
    QLabel box;
};

// A failed fetch keeps the picture of its own formula and takes away that of another one.
TEST_F(FormulaImage, ShowsThePictureAndKeepsItOnlyForItsOwnFormulaWhenAFetchFails)
{
    server.files[QStringLiteral("/pw.php?input=2%2Ax")] = png(40);
    load(QString::fromUtf8("2·x"), false);
    ASSERT_FALSE(box.pixmap().isNull());
    EXPECT_EQ(box.pixmap().toImage().pixelColor(box.width() / 2, box.height() / 2), Qt::red);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    const qint64 shown = box.pixmap().cacheKey();

    // Re-render of the same formula fails: its picture stays.
    server.files.clear();
    load(QStringLiteral("ignored"), true);
    EXPECT_EQ(box.pixmap().cacheKey(), shown);
    // Missing on the server: the earlier formula's picture goes; re-render sends the text again.
    load(QStringLiteral("y"), false);
    EXPECT_TRUE(box.pixmap().isNull());
    load(QStringLiteral("ignored"), true);
    EXPECT_EQ(server.requested, (QStringList{"/pw.php?input=2%2Ax", "/pw.php?input=2%2Ax",
                                             "/pw.php?input=y", "/pw.php?input=y"}));
    EXPECT_EQ(ComBas::helpState().lastFormula, QStringLiteral("y"));
}

// A reply that is no picture (garbage, a picture too large to hold) takes away the picture of the
// formula before, as a failed fetch does: no other formula's picture stays under the new line.
TEST_F(FormulaImage, AReplyThatIsNoPictureClearsThePreviousPicture)
{
    QByteArray huge = png(1);
    {
        // A PNG whose header claims 20000 x 20000 pixels.
        QImage image(20000, 1, QImage::Format_Mono);
        image.fill(0);
        QBuffer buffer(&huge);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        huge[16 + 4] = 0;
        huge[16 + 5] = 0;
        huge[16 + 6] = 0x4E;
        huge[16 + 7] = 0x20; // height 20000
        // The chunk's CRC-32 over its type and data, so that the header reads as sound.
        quint32 crc = 0xFFFFFFFF;
        for (int i = 12; i < 29; ++i) {
            crc ^= quint8(huge[i]);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        crc ^= 0xFFFFFFFF;
        for (int i = 0; i < 4; ++i)
            huge[29 + i] = char(crc >> (24 - 8 * i));
    }
    for (const QByteArray& reply : {QByteArray("<html>error</html>"), huge}) {
        server.files[QStringLiteral("/pw.php?input=a")] = png(40);
        load(QStringLiteral("a"), false);
        ASSERT_FALSE(box.pixmap().isNull());
        server.files[QStringLiteral("/pw.php?input=b")] = reply;
        load(QStringLiteral("b"), false);
        EXPECT_TRUE(box.pixmap().isNull());
        EXPECT_TRUE(temporaryFiles().isEmpty());
        // Its own re-render, failing again, does not bring back another formula's picture.
        load(QStringLiteral("ignored"), true);
        EXPECT_TRUE(box.pixmap().isNull());
    }
}

TEST_F(FormulaImage, AFullDiskShowsWhichFileCouldNotBeWritten)
{
    server.files[QStringLiteral("/pw.php?input=x")] = png(40);
    atomicwrite::setSpaceLeftForTests(100);
    load(QStringLiteral("x"), false);
    atomicwrite::setSpaceLeftForTests(-1);
    EXPECT_TRUE(box.pixmap().isNull());
    EXPECT_TRUE(box.text().contains(folder.filePath(QStringLiteral("Temporary/tmpF"))))
        << box.text().toStdString();
    EXPECT_TRUE(temporaryFiles().isEmpty());

    load(QStringLiteral("x"), false);
    EXPECT_FALSE(box.pixmap().isNull());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(FormulaImage, ABlankTextClearsThePictureAndSendsNothing)
{
    for (const QString& text : {QStringLiteral("  "), QStringLiteral("_$"), QString()}) {
        box.setPixmap(QPixmap::fromImage(QImage::fromData(png(5))));
        load(text, false);
        EXPECT_TRUE(box.pixmap().isNull()) << text.toStdString();
    }
    EXPECT_TRUE(server.requested.isEmpty());
}

// The request returns at once, the picture follows. A service that trickles (a byte a second)
// is off at the deadline for the session, which the status bar says once.
TEST_F(FormulaImage, NothingWaitsForThePictureAndATimedOutServiceIsOffForTheSession)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    QStringList hints;
    ComBas::appWindows().showHint = [&hints](const QString& text) { hints << text; };
    server.files[QStringLiteral("/pw.php?input=x")] = png(40);
    ComBas::loadFormulaImage(QStringLiteral("x"), false, &box);
    EXPECT_TRUE(ComBas::formulaImagePending());
    EXPECT_TRUE(box.pixmap().isNull());
    // A newer formula replaces the request that waits.
    const QByteArray slow(100000, 'x'); // far more than a slow machine sends before the deadline
    server.trickles[QStringLiteral("/pw.php?input=y")] = {slow, 100000,
                                                          [&clock](int) { clock.advance(1000); }};
    load(QStringLiteral("y"), false);
    EXPECT_TRUE(box.pixmap().isNull());
    EXPECT_LT(server.trickled, slow.size());
    EXPECT_EQ(hints, QStringList{ComBas::resText(3421, ComBas::resText(3420))});
    EXPECT_TRUE(internet::timedOut(internet::Service::Picture));

    server.requested.clear();
    load(QStringLiteral("x"), false);
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(hints.size(), 1);
    keystate::setClock(nullptr);
}

} // namespace

namespace {

TEST(FormulaImageText, WritesTheFormulaInTheServiceSyntax)
{
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"int(x^2;x;0;3)", " 9", "int(x^2,x,0,3) =  9"},
        {"2,5*SQR(2)", "", "2.5*sqrt(2)"},
        {"SUM(k;k;1;10;2)", "", "SUM(k,k=1,10)"},
        {"PI*PI", "", "\\pi\\*\\pi\\"},
        {"1,5+2,5", "4", "1.5+2.5 = 4"},
        {"sqr(2)+Sqr(2)+pie+sqrt(1)+Pi", "", "sqrt(2)+sqrt(2)+pie+sqrt(1)+\\pi\\"},
        {"int(x;x;0;1;8;1;255)", "", "int(x,x,0,1)"},
        {"if(x>0;1;-1)", "", "if(x>0,  1,  -1)"},
        {"sum(M;row)+sum(M)", "", "sum(M,row)+sum(M)"},
        {"diff(x^2;x;3)", "", "diff(x^2,x)_(x=3)"},
        {"diff(x^3;x;2;2)*PI", "", " # diff(x^3,x,2,2)*pi"},
        {"max(k;k;1)+SUM(k;k;1)", "", "max(k,k=1)+SUM(k,k,1)"},
        {"diff(x^2;x;3)+SQR(2)", "", "diff(x^2,x)_(x=3)+sqrt(2)"},
        {"diff(sin(x);x;PI)", "", "diff(sin(x),x)_(x=\\pi\\)"},
        {"", "", ""},
    };
    for (const auto& [formula, result, request] : cases)
        EXPECT_EQ(ComBas::formulaImageText(formula, result), request) << formula.toStdString();
}

} // namespace
