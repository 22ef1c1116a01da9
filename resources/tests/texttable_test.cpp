#include "resources/texttable.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <map>

TEST(TextTableFormat, ParsesEntriesEscapesAndComments)
{
    const auto parsed = texttable::parse(
        "# comment\n\n1304\tJa\n1305\t a⟨tab⟩b⟨sp⟩\r\n4304\t\\b Yes\\b0 \nbad\n999\tx\n", "t.txt");
    ASSERT_EQ(parsed.entries.size(), 3u);
    EXPECT_EQ(parsed.entries[0], std::make_pair(1304, QString("Ja")));
    EXPECT_EQ(parsed.entries[1].second, QString(" a\tb "));
    EXPECT_EQ(parsed.entries[2].second, QString("\\b Yes\\b0 "));
    EXPECT_EQ(parsed.errors.size(), 2);
}

// Every file of the compiled table parses cleanly and no number appears twice.
TEST(TextTableFormat, CompiledTableIsWellFormed)
{
    const QDir dir(":/texts");
    std::map<int, QString> seen;
    for (const QString& name : dir.entryList({"*.txt"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto parsed = texttable::parse(QString::fromUtf8(file.readAll()), name);
        EXPECT_TRUE(parsed.errors.isEmpty()) << parsed.errors.join('\n').toStdString();
        for (const auto& entry : parsed.entries) {
            const auto [it, fresh] = seen.emplace(entry.first, name);
            EXPECT_TRUE(fresh) << entry.first << " in " << name.toStdString() << " and "
                               << it->second.toStdString();
        }
    }
}

TEST(TextTableFormat, LooksUpBothLanguages)
{
    EXPECT_EQ(texttable::text(1304), QString("Ja"));
    EXPECT_EQ(texttable::text(1304 + 3000), QString("Yes"));
    EXPECT_TRUE(texttable::contains(1323));
    EXPECT_FALSE(texttable::contains(999));
    EXPECT_EQ(texttable::text(70000), QString());
}
