/*
 * Checks how the table of user constants is written to a file, read back and searched. Most tests
 * save one table, load the file into a second one and compare, or compare the raw bytes, so the
 * file layout itself is pinned. Others damage the file or make saving fail, and check what the
 * table and the old file still hold afterwards. Each file test works in a temporary folder of its
 * own.
 */
#include "engine/userconsts.h"

#include "platform/core/atomicwrite.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class UserConstantsFile : public ::testing::Test {
protected:
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray bytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opening with WriteOnly alone empties the file first, so data becomes its whole content. A
    // failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void write(const QByteArray& data) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // Has to stand before path, whose initializer uses it: members are initialized in the order of
    // declaration. The folder is deleted with the fixture.
    QTemporaryDir dir;
    QString path = dir.filePath("gVars.fil");
};

TEST_F(UserConstantsFile, EmptyTableIsFourBytesOfMinusOne)
{
    UserConstants table;
    ASSERT_TRUE(table.save(path));
    EXPECT_EQ(bytes(), QByteArray::fromHex("FFFFFFFF"));

    UserConstants loaded;
    loaded.add({"old", "", 1.0, 0});
    ASSERT_TRUE(loaded.load(path));
    // A negative count leaves the table untouched.
    EXPECT_EQ(loaded.size(), 1);
}

TEST_F(UserConstantsFile, AFullDiskKeepsTheOldFile)
{
    UserConstants table;
    ASSERT_TRUE(table.save(path));
    table.add({"g", "", 9.81, 0});
    // One constant needs 18 bytes, so room for 10 makes the save fail. The setting is taken back
    // before the checks, and the four bytes of the first save must still be there.
    atomicwrite::setSpaceLeftForTests(10);
    const bool saved = table.save(path);
    atomicwrite::setSpaceLeftForTests(-1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(bytes(), QByteArray::fromHex("FFFFFFFF"));
}

TEST_F(UserConstantsFile, OneConstantTakesEighteenBytes)
{
    UserConstants table;
    table.add({"g", "", 9.81, 0});
    ASSERT_TRUE(table.save(path));
    // The groups take 4 + 2 + 1 + 2 + 8 + 1 = 18 bytes. The leading number is 0 for one constant
    // and -1 for none: it is the highest index, not the number of constants.
    EXPECT_EQ(bytes(), QByteArray::fromHex("00000000" "0100" "67" "0000" "1F85EB51B89E2340" "00"));
}

TEST_F(UserConstantsFile, RoundTripKeepsEveryField)
{
    UserConstants table;
    table.add({"g", "Fallbeschleunigung", 9.81, 0});
    table.add({"Ärger", "€ und µ", -1.5e-300, 7});
    ASSERT_TRUE(table.save(path));

    UserConstants loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.size(), 2);
    // This too is the highest index: 1 for two constants, one less than size().
    EXPECT_EQ(loaded.userConstCount(), 1);
    EXPECT_EQ(loaded.at(1).name, "Ärger");
    EXPECT_EQ(loaded.at(1).description, "€ und µ");
    EXPECT_EQ(loaded.at(1).value, -1.5e-300);
    EXPECT_EQ(loaded.at(1).reserved, 7);
    EXPECT_EQ(loaded.at(0).description, "Fallbeschleunigung");
}

TEST_F(UserConstantsFile, CharactersOutsideWindows1252BecomeQuestionMarks)
{
    UserConstants table;
    table.add({"α", "日本", 1, 0});
    ASSERT_TRUE(table.save(path));
    UserConstants loaded;
    ASSERT_TRUE(loaded.load(path));
    // Each character that cannot be written becomes one question mark, so the length in characters
    // stays.
    EXPECT_EQ(loaded.at(0).name, "?");
    EXPECT_EQ(loaded.at(0).description, "??");
}

TEST_F(UserConstantsFile, ShorterSaveLeavesOldBytesThatLoadIgnores)
{
    UserConstants table;
    table.add({"a", "", 1, 0});
    table.add({"b", "", 2, 0});
    ASSERT_TRUE(table.save(path));
    const qsizetype longSize = bytes().size();
    table.removeAt(0);
    ASSERT_TRUE(table.save(path));
    // The file is not shortened. The second save writes 4 + 14 = 18 bytes over the front of 32,
    // and the leading 0 makes load stop after one record.
    EXPECT_EQ(bytes().size(), longSize);

    UserConstants loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).name, "b");
}

TEST_F(UserConstantsFile, DamagedFilesLoadTheirCompleteRecordsOnly)
{
    UserConstants table;
    table.add({"a", "x", 1, 0});
    table.add({"b", "y", 2, 0});
    ASSERT_TRUE(table.save(path));
    // Each record takes 15 bytes here, so the file has 4 + 2 * 15 = 34. Cutting 3 leaves the first
    // record whole and the second with 12.
    const QByteArray full = bytes();

    // Cut inside the second record: the first one is kept.
    write(full.left(full.size() - 3));
    UserConstants loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).name, "a");

    // A count far beyond the data allocates nothing for it.
    QByteArray huge = full;
    huge.replace(0, 4, QByteArray::fromHex("FFFFFF7F"));
    write(huge);
    ASSERT_TRUE(loaded.load(path));
    // Loading replaces the entry left from the cut file, so there are 2 and not 3.
    EXPECT_EQ(loaded.size(), 2);

    // Shorter than the count itself: the table stays as it was.
    write(QByteArray::fromHex("0000"));
    EXPECT_EQ(loaded.load(path).kind, UserConstants::LoadResult::Damaged);
    EXPECT_EQ(loaded.size(), 2);
}

TEST_F(UserConstantsFile, ValuesThatAreNotFiniteAreRefused)
{
    UserConstants table;
    // The names follow the position, c0 to c4. The table and the file accept all five; it is load
    // that refuses c1 to c3 and reports their names.
    for (const double value : {1.5, std::nan(""), HUGE_VAL, -HUGE_VAL, 2.5})
        table.add({QString("c%1").arg(table.size()), "", value, 0});
    ASSERT_TRUE(table.save(path));
    UserConstants loaded;
    const UserConstants::LoadResult result = loaded.load(path);
    EXPECT_EQ(result.kind, UserConstants::LoadResult::Read);
    EXPECT_EQ(result.refused, QStringList({"c1", "c2", "c3"}));
    EXPECT_TRUE(result.isIncomplete());
    // The accepted constants close up, so index 1 is now c4.
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(1).value, 2.5);
}

TEST_F(UserConstantsFile, MissingFileLeavesTheTableAlone)
{
    UserConstants table;
    table.add({"k", "", 3, 0});
    EXPECT_EQ(table.load(dir.filePath("none.fil")).kind, UserConstants::LoadResult::Missing);
    EXPECT_FALSE(table.load(dir.filePath("none.fil")).isIncomplete());
    // A folder in place of the file is told apart from a file that is not there.
    EXPECT_EQ(table.load(dir.path()).kind, UserConstants::LoadResult::Unreadable);
    EXPECT_EQ(table.size(), 1);
    // Saving does not create missing folders.
    EXPECT_FALSE(table.save(dir.filePath("no/such/folder/gVars.fil")));
}

TEST(UserConstants, LookupIgnoresCaseAndFindsTheFirst)
{
    UserConstants table;
    table.add({"Rho", "", 1, 0});
    table.add({"rho", "", 2, 0});
    table.add({"k", "", 3, 0});
    ASSERT_NE(table.find("RHO"), nullptr);
    EXPECT_EQ(table.find("RHO")->value, 1);
    EXPECT_EQ(table.indexOf("K"), 2);
    EXPECT_EQ(table.find("x"), nullptr);
    // Removing the first match uncovers the second, which has the same name in another case.
    table.removeAt(0);
    EXPECT_EQ(table.find("RHO")->value, 2);
    table.replace(1, {"m", "mass", 4, 0});
    EXPECT_EQ(table.indexOf("k"), -1);
    EXPECT_EQ(table.userConstCount(), 1);
}

}  // namespace
