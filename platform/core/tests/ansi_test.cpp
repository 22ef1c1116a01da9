#include "platform/core/ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    bool lossless = false;
    EXPECT_EQ(ansi::toCp1252(ansi::fromCp1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Ansi, KnownCharacters)
{
    EXPECT_EQ(ansi::toCp1252(u"_#§&_"), QByteArray::fromHex("5f23a7265f"));
    EXPECT_EQ(ansi::toCp1252(u"€äß…"), QByteArray::fromHex("80e4df85"));
    EXPECT_EQ(ansi::fromCp1252(QByteArray::fromHex("809f8a")), QString::fromUtf8("€Ÿ\u0160"));
}

TEST(Ansi, UnmappableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    EXPECT_EQ(ansi::toCp1252(QString::fromUtf8("aΩb😀c"), &lossless), "a?b?c");
    EXPECT_FALSE(lossless);
}
