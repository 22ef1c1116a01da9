#include "services/settingsfile.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(SettingsFile, DefaultRecordHasTheInstalledLayout)
{
    const QByteArray encoded = ComBas::encodeSettings(ComBas::defaultSettingsRecord());
    EXPECT_EQ(encoded.left(10), bytes({0x01, 0x00, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    const auto decodedViews = ComBas::decodeSettings(encoded);
    ASSERT_TRUE(decodedViews);
    const QByteArray views = *decodedViews->entry(53);
    // 101 entries of two count bytes, "X" and "F" one byte each, the keypad, the views, the
    // diagram windows, the update assistant's servers, the spare value.
    const qsizetype servers = decodedViews->entry(90)->size() + decodedViews->entry(92)->size()
                              + decodedViews->entry(93)->size();
    const qsizetype keypad = decodedViews->entry(52)->size();
    const qsizetype diagram = decodedViews->entry(54)->size();
    EXPECT_EQ(encoded.size(), 10 + 101 * 2 + 2 + keypad + views.size() + diagram + servers + 4);
    // 21 view fields; the automatic exponent form (field 4) is on.
    EXPECT_EQ(views.count("_#\xA7&_"), 20);
    EXPECT_EQ(QString::fromLatin1(views).split(QString::fromLatin1("_#\xA7&_")).at(4), "-1");

    const auto decoded = ComBas::decodeSettings(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded->entry(6), "X");
    EXPECT_EQ(*decoded->entry(7), "F");
    EXPECT_EQ(*decoded->entry(8), "");
    EXPECT_EQ(*decoded->entry(52), "7200_#\xA7&_0_#\xA7&_5850_#\xA7&_7200_#\xA7&_0");
    // Diagram windows: no stored place, equal scales (field 7) off.
    EXPECT_EQ(QString::fromLatin1(*decoded->entry(54)).split(QString::fromLatin1("_#\xA7&_")),
              (QStringList{"", "", "", "", "0", "-1", "-1", "0", "0", "-1", "0", "0", "0"}));
    EXPECT_EQ(*decoded->entry(90), "https://www.example.org");
    EXPECT_EQ(*decoded->entry(91), "");
    EXPECT_EQ(*decoded->entry(92), "zvupdate");
    EXPECT_EQ(*decoded->entry(93), "tovaqe53");
    EXPECT_EQ(decoded->entry(101), nullptr);
    EXPECT_EQ(ComBas::encodeSettings(*decoded), encoded);
}

TEST(SettingsFile, KeepsBoundSpareValueAndIgnoresTrailingBytes)
{
    ComBas::SettingsRecord record;
    record.lowerBound = -2;
    record.entries = {"a", "", QByteArray("\x81\xff\x00z", 4)};
    record.spareValue = 0xDEADBEEF;
    const QByteArray encoded = ComBas::encodeSettings(record);

    const auto decoded = ComBas::decodeSettings(encoded + "trailing bytes");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->lowerBound, -2);
    EXPECT_EQ(*decoded->entry(-2), "a");
    EXPECT_EQ(*decoded->entry(0), QByteArray("\x81\xff\x00z", 4));
    EXPECT_EQ(decoded->entry(1), nullptr);
    EXPECT_EQ(decoded->spareValue, 0xDEADBEEF);
    EXPECT_EQ(ComBas::encodeSettings(*decoded), encoded);
}

TEST(SettingsFile, DamagedBytesGiveNoRecord)
{
    const QByteArray good = ComBas::encodeSettings(ComBas::defaultSettingsRecord());
    const QByteArray cases[] = {
        QByteArray(),
        good.left(9),
        good.left(good.size() - 1),                             // spare value cut short
        bytes({2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), // two dimensions
        // A huge count: refused before anything is allocated for it.
        bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}),
        // One entry whose length runs past the end.
        bytes({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 'a', 0, 0, 0, 0}),
    };
    for (const QByteArray& damaged : cases)
        EXPECT_FALSE(ComBas::decodeSettings(damaged)) << damaged.toHex().toStdString();
}

} // namespace
