/*
 * Checks the settings store from the bytes on disk up to the values packed into its entries:
 * fields, numbers, colours, fonts and paths. The fixture gives each test a program folder with a
 * default settings file, and a modal hook that records every question and answers it from a queue.
 * A typical test spoils the file, queues answers, calls readSetting or writeSetting, and then
 * compares the result, the questions and the bytes. Folder, language, decimal separator and the
 * store's memory of a reported failure outlive a test, so SetUp brings them to a known state.
 */
#include "services/settings.h"

#include "services/numberformat.h"
#include "services/settingsfile.h"
#include "services/texts.h"

#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

namespace {

using ComBas::fieldSep;

// A program folder of its own with the installed settings file; questions are recorded and
// answered from a script (the default button when the script is empty).
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        programfolder::setPathForTests(home.path());
        ComBas::langOffset = 0;
        ComBas::setSysDecimal(u'.');
        ASSERT_TRUE(QDir(home.path()).mkdir("files"));
        writeFile(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
        // A successful write also ends the silence after a failure cancelled by an earlier test.
        ASSERT_TRUE(ComBas::writeSetting(0, ""));
        // The hook is installed last, so the recorded questions are just those the test body
        // causes.
        hook = std::make_unique<modal::ScopedHook>([this](const modal::Question& q) {
            questions.push_back(q);
            if (beforeAnswer)
                beforeAnswer();
            if (answers.empty())
                return q.defaultButton;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    void TearDown() override
    {
        // The hook's function uses members of this fixture, so it is removed before anything else
        // is put back.
        hook.reset();
        ComBas::setSysDecimal(u'.');
        programfolder::setPathForTests(QString());
    }

    QString filePath() const { return home.path() + "/files/C_DefTxt.fil"; }

    // A failing ASSERT leaves only this helper: the calling test is marked as failed but runs on.
    void writeFile(const QByteArray& bytes) const
    {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Decodes the file directly instead of going through readSetting, whose trimming and macro
    // expansion would hide what was really stored. Undecodable bytes give a default-constructed
    // record.
    ComBas::SettingsRecord storedRecord() const
    {
        return ComBas::decodeSettings(fileBytes()).value_or(ComBas::SettingsRecord{});
    }

    QTemporaryDir home;
    std::unique_ptr<modal::ScopedHook> hook;
    std::vector<modal::Question> questions;
    std::deque<int> answers; // button indexes
    // Runs while a question is open, before its answer is given, so a test can change the disk in
    // between.
    std::function<void()> beforeAnswer;
};

// These are positions in the button list of the question, so the same number means Retry in one
// box and Yes in another.
constexpr int kRetry = 0;
constexpr int kCancel = 1;
constexpr int kYes = 0;
constexpr int kNo = 1;

TEST_F(SettingsStoreTest, InstalledFileRoundTripsByteForByte)
{
    // Entry 21 is a path entry and gets 0x81 and 0x9D, which have no character assigned in
    // Windows-1252. They must survive the way to QString and back all the same.
    ComBas::SettingsRecord record = ComBas::defaultSettingsRecord();
    // Every byte but the blank (which reading trims at the ends), in a plain and a path entry.
    QByteArray allBytes;
    for (int b = 1; b < 256; ++b)
        if (b != ' ')
            allBytes.append(char(b));
    *record.entry(60) = allBytes;
    *record.entry(21) = "/elsewhere/pic\x81\x9d.jpg";
    writeFile(ComBas::encodeSettings(record));
    const QByteArray before = fileBytes();

    // Writing back what was read must not change a single byte, whether an entry is plain, a path
    // or empty.
    for (int entry = 0; entry <= 100; ++entry)
        ASSERT_TRUE(ComBas::writeSetting(entry, ComBas::readSetting(entry))) << entry;
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(questions.empty());
}

TEST_F(SettingsStoreTest, StoresFieldSepAsItsWindows1252Bytes)
{
    const QString record = "a" + fieldSep + "b";
    ASSERT_TRUE(ComBas::writeSetting(40, record));
    // The section sign is the single byte A7 here, where UTF-8 would take two. The literal is
    // split before "b" because b is a hex digit and would be read as part of \x5F.
    EXPECT_EQ(*storedRecord().entry(40), QByteArray("a\x5F\x23\xA7\x26\x5F" "b"));
    EXPECT_EQ(ComBas::readSetting(40), record);
}

TEST_F(SettingsStoreTest, WritesBlanksAndReadsThemTrimmed)
{
    ASSERT_TRUE(ComBas::writeSetting(66, "  me@example.org  "));
    // Trimming happens on reading only; the blanks do reach the disk.
    EXPECT_EQ(*storedRecord().entry(66), "  me@example.org  ");
    EXPECT_EQ(ComBas::readSetting(66), "me@example.org");
}

TEST_F(SettingsStoreTest, TrailingBytesAreIgnoredAndKeptBehindAShorterRecord)
{
    ASSERT_TRUE(ComBas::writeSetting(66, "a rather long mail address"));
    writeFile(fileBytes() + "TAIL");
    const QByteArray before = fileBytes();
    EXPECT_EQ(ComBas::readSetting(66), "a rather long mail address");

    ASSERT_TRUE(ComBas::writeSetting(66, "short"));
    const QByteArray after = fileBytes();
    // The record is written over the front of the old file and nothing is cut off. The new text
    // has 5 bytes instead of 26, so 21 bytes of the old record and the 4 of "TAIL" stay behind it,
    // and the size is unchanged.
    const QByteArray record = ComBas::encodeSettings(storedRecord());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after.startsWith(record));
    EXPECT_EQ(after.mid(record.size()), before.mid(record.size()));
    EXPECT_TRUE(after.endsWith("TAIL"));
    EXPECT_EQ(ComBas::readSetting(66), "short");
}

TEST_F(SettingsStoreTest, PathEntriesUseTheProgramFolderMacro)
{
    const QString folder = programfolder::path();
    // Path entries are trimmed before they are stored, unlike entry 66 above, and the program
    // folder at the front becomes the macro.
    ASSERT_TRUE(ComBas::writeSetting(20, " " + folder + "/work/sheet.rtf "));
    EXPECT_EQ(*storedRecord().entry(20), "$$(AppPathGR)$$/work/sheet.rtf");
    EXPECT_EQ(ComBas::readSetting(20), folder + "/work/sheet.rtf");

    // 39 is the last path entry. A path outside the program folder is stored without the macro.
    ASSERT_TRUE(ComBas::writeSetting(39, "/tmp/other.txt"));
    EXPECT_EQ(*storedRecord().entry(39), "/tmp/other.txt");

    // Entries outside 20..39 are stored as passed.
    ASSERT_TRUE(ComBas::writeSetting(40, folder + "/x"));
    EXPECT_EQ(ansi::fromCp1252(*storedRecord().entry(40)), folder + "/x");

    // A macro in any letter case expands; a path the code page cannot hold is not stored.
    writeFile(ComBas::encodeSettings([] {
        // The lower-case macro is put into the file directly, since writeSetting would store the
        // usual spelling.
        ComBas::SettingsRecord r = ComBas::defaultSettingsRecord();
        *r.entry(22) = "$$(apppathgr)$$/data.txt";
        return r;
    }()));
    EXPECT_EQ(ComBas::readSetting(22), folder + "/data.txt");
    EXPECT_FALSE(ComBas::writeSetting(22, "/tmp/Ω.txt"));
    // The refused write left the old value in place: the omega has no byte in Windows-1252, and no
    // substitute was stored for it.
    EXPECT_EQ(ComBas::readSetting(22), folder + "/data.txt");
}

TEST(AppPath, ExpandsAndCompactsTheProgramFolder)
{
    programfolder::setPathForTests("/opt/zorvan");
    EXPECT_EQ(ComBas::expandAppPath("  $$(AppPathGR)$$/files/a.txt "), "/opt/zorvan/files/a.txt");
    EXPECT_EQ(ComBas::expandAppPath("$$(APPPATHGR)$$"), "/opt/zorvan");
    EXPECT_EQ(ComBas::expandAppPath(" /home/a.txt "), "/home/a.txt");
    EXPECT_EQ(ComBas::compactAppPath(" /opt/zorvan/files/a.txt "), "$$(AppPathGR)$$/files/a.txt");
    // The comparison is by leading text, not by whole folder names. What follows "/opt/zorvan" is
    // kept, here "2/a.txt", so expanding gives the same path again.
    EXPECT_EQ(ComBas::compactAppPath("/opt/zorvan2/a.txt"), "$$(AppPathGR)$$2/a.txt");
    // Folder names differ by letter case on this system.
    EXPECT_EQ(ComBas::compactAppPath("/opt/Zorvan/a.txt"), "/opt/Zorvan/a.txt");
    // There is no fixture here to put the folder back, so the test does it itself.
    programfolder::setPathForTests(QString());
}

TEST(RecField, ReadsAndReplacesFields)
{
    ComBas::setSysDecimal(u'.');
    const QString two = "a" + fieldSep + "b";
    // The arguments are position, record, numeric, replace and new value; a separator and a
    // fallback number may follow. Setting position 20 in a record of two fields fills up positions
    // 2 to 19, 18 empty fields, and gives 21 in all.
    const QString set20 = ComBas::recField(20, two, false, true, "v");
    const QStringList fields = set20.split(fieldSep);
    ASSERT_EQ(fields.size(), 21);
    EXPECT_EQ(fields[0], "a");
    EXPECT_EQ(fields[1], "b");
    EXPECT_EQ(fields.mid(2, 18), QStringList(18, QString()));
    EXPECT_EQ(fields[20], "v");

    EXPECT_EQ(ComBas::recField(1, two), "b");
    EXPECT_EQ(ComBas::recField(5, two), "");
    // A fallback number that is not negative comes back with a blank in the place of the sign: "
    // 255" and " 0", but "-1". It is used for a missing field, an empty one and one that is no
    // number, such as "a".
    EXPECT_EQ(ComBas::recField(3, two, true, false, {}, fieldSep, 255), " 255");
    EXPECT_EQ(ComBas::recField(0, two, true, false, {}, fieldSep, -1), "-1");
    EXPECT_EQ(ComBas::recField(0, "", true, false, {}, fieldSep, 0), " 0");
    EXPECT_EQ(ComBas::recField(-1, two), "");
    // With a negative position a replacement gives an empty text and not the unchanged record, so
    // the result must not be stored unchecked.
    EXPECT_EQ(ComBas::recField(-1, two, false, true, "v"), "");
    EXPECT_EQ(ComBas::recField(0, "", false, true, "v"), "v");
    EXPECT_EQ(ComBas::recField(1, two, false, true, "B"), "a" + fieldSep + "B");
    // The separator matches in either letter case: "aXbxc" splits into a, b and c at "x". Matching
    // only the small letter would give "c" here.
    EXPECT_EQ(ComBas::recField(1, "aXbxc", false, false, {}, "x"), "b");
    EXPECT_EQ(ComBas::recField(2, "0;1;2", false, false, {}, ";"), "2");
}

TEST(RecField, NumbersFallBackWhenMissingUnreadableOrOutOfRange)
{
    ComBas::setSysDecimal(u',');
    // With the comma as separator "12,5" reads as 12.5. "1e999" is too large for a double and
    // counts as unreadable, like "abc", so both give the fallback 7.
    const QString record = "12,5" + fieldSep + "abc" + fieldSep + "1e999" + fieldSep + "-3";
    EXPECT_EQ(ComBas::recNumber(0, record), 12.5);
    EXPECT_EQ(ComBas::recNumber(1, record, 7), 7);
    EXPECT_EQ(ComBas::recNumber(2, record, 7), 7);
    EXPECT_EQ(ComBas::recNumber(3, record), -3);
    EXPECT_EQ(ComBas::recNumber(9, record, -1), -1);
    // The separator is global and this test has no TearDown, so it is put back here for the tests
    // that follow.
    ComBas::setSysDecimal(u'.');
}

TEST(RecField, NumericFieldsReadWithTheSystemSeparator)
{
    ComBas::setSysDecimal(u',');
    // Point and comma are both understood in a stored number, and the result uses the system
    // separator. A record written under one setting thus stays readable under another.
    EXPECT_EQ(ComBas::recField(0, "0.5", true), "0,5");
    EXPECT_EQ(ComBas::recField(0, "0,5", true), "0,5");
    EXPECT_EQ(ComBas::recField(0, "abc", true, false, {}, fieldSep, 255), " 255");
    ComBas::setSysDecimal(u'.');
    EXPECT_EQ(ComBas::recField(0, "0,5", true), "0.5");
}

TEST_F(SettingsStoreTest, ColourListReadsAndReplacesPositions)
{
    // Entry 49 is still empty: a missing colour reads as 0 and raises no question.
    EXPECT_EQ(ComBas::colorSetting(true, 2), 0);
    EXPECT_TRUE(questions.empty());

    ASSERT_TRUE(ComBas::writeSetting(49, "1|2|16777215|0"));
    EXPECT_EQ(ComBas::colorSetting(true, 2), 16777215);
    // With false as the first argument the call replaces: position 1, counted from 0, changes from
    // 2 to 255.
    ComBas::colorSetting(false, 1, 255);
    EXPECT_EQ(ComBas::readSetting(49), "1|255|16777215|0");
    // A position behind the end changes nothing. The list is not filled up, unlike a record in
    // recField.
    ComBas::colorSetting(false, 9, 7);
    EXPECT_EQ(ComBas::readSetting(49), "1|255|16777215|0");
    EXPECT_EQ(ComBas::colorSetting(true, 9), 0);

    // Only colour numbers count as stored colours: others read as none.
    ASSERT_TRUE(ComBas::writeSetting(49, "1|99999999999|16777216|-1|x|16777215"));
    // The highest colour is 16777215, or 0xFFFFFF; one more, a negative number, one beyond 32 bits
    // and a letter all give none. The seventh position lies behind the six stored ones.
    const std::optional<qint32> expected[] = {1, {}, {}, {}, {}, 16777215, {}};
    for (quint8 position = 0; position < 7; ++position)
        EXPECT_EQ(ComBas::storedColour(position), expected[position]) << int(position);
    // colorSetting turns "none" into 0, so only storedColour can tell a missing colour from a
    // stored 0.
    EXPECT_EQ(ComBas::colorSetting(true, 1), 0);
}

TEST(FontSetting, RoundTripsAndKeepsWhatARecordLacks)
{
    ComBas::setSysDecimal(u',');
    // The members stand in the same order as the fields of the record: bold, charset, italic,
    // name, size, strikethrough, underline, weight.
    ComBas::FontSetting font{true, 2, false, "Liberation Sans", 9.75, false, true, 700};
    const QString record = ComBas::fontToSetting(font);
    EXPECT_EQ(record, QStringList({"True", "2", "False", "Liberation Sans", "9,75", "False",
                                   "True", "700"})
                          .join(fieldSep));
    const ComBas::FontSetting read = ComBas::fontFromSetting(record, {});
    EXPECT_EQ(ComBas::fontToSetting(read), record);

    // Unreadable fields leave their attribute; a point size reads with either separator.
    const ComBas::FontSetting base{false, 0, true, "Base", 12.0, true, false, 400};
    // "-1" counts as true and "0" as false, so bold and strikethrough change. "x", "maybe" and the
    // empty fields keep the base value, and so does the weight, whose field is missing altogether.
    const QString partial =
        QStringList({"-1", "x", "", "", "10.5", "0", "maybe"}).join(fieldSep);
    const ComBas::FontSetting merged = ComBas::fontFromSetting(partial, base);
    EXPECT_TRUE(merged.bold);
    EXPECT_EQ(merged.charset, 0);
    EXPECT_TRUE(merged.italic);
    EXPECT_EQ(merged.name, "Base");
    EXPECT_DOUBLE_EQ(merged.size, 10.5);
    EXPECT_FALSE(merged.strikethrough);
    EXPECT_FALSE(merged.underline);
    EXPECT_EQ(merged.weight, 400);
    EXPECT_EQ(ComBas::fontToSetting(ComBas::fontFromSetting("", base)), ComBas::fontToSetting(base));
    ComBas::setSysDecimal(u'.');

    // Sizes the font dialog cannot set are brought within its range.
    const std::pair<const char*, double> sizes[] = {
        {"5000", ComBas::kMaxFontSize}, {"0.01", ComBas::kMinFontSize}, {"1e999", 12.0}, {"-3", 12.0}};
    // Only a readable positive size is brought into the range. One that overflows or is negative
    // counts as unreadable and keeps the 12 points of the base.
    for (const auto& [size, expected] : sizes) {
        const QString record = QStringList({"", "", "", "", size}).join(fieldSep);
        EXPECT_DOUBLE_EQ(ComBas::fontFromSetting(record, base).size, expected) << size;
    }
}

TEST_F(SettingsStoreTest, EnsurePathTestsAndCreatesOneLevel)
{
    const QString root = home.path();
    EXPECT_TRUE(ComBas::ensurePath(filePath(), false));
    // The second argument asks for a folder when true and for a file when false; a folder does not
    // pass as a file.
    EXPECT_FALSE(ComBas::ensurePath(root + "/files", false));
    EXPECT_TRUE(ComBas::ensurePath(root + "/files", true));
    EXPECT_FALSE(ComBas::ensurePath(root + "/Temporary", true, false));
    EXPECT_TRUE(ComBas::ensurePath(root + "/Temporary", true, true));
    EXPECT_TRUE(QDir(root + "/Temporary").exists());
    // Two levels are missing here. The call fails and does not leave the first one behind.
    EXPECT_FALSE(ComBas::ensurePath(root + "/a/b", true, true));
    EXPECT_FALSE(QDir(root + "/a").exists());
}

TEST_F(SettingsStoreTest, MissingFileIsToldOnceAndTheProgramGoesOnWithDefaults)
{
    ASSERT_TRUE(QFile::remove(filePath()));
    // The first answer belongs to the error box, the second to the question whether a fresh
    // settings file may be written.
    answers = {kCancel, kNo};
    EXPECT_EQ(ComBas::readSetting(6), "X"); // the installed value: the worksheet is kept
    ASSERT_EQ(questions.size(), 2u);
    const modal::Question& q = questions[0];
    EXPECT_EQ(q.kind, "error");
    EXPECT_EQ(q.title, ComBas::resText(3900));
    EXPECT_EQ(q.text, ComBas::resText(3648) + QDir::toNativeSeparators(filePath()) +
                          ComBas::resText(3649));
    // The hook sees English button names although the texts follow the language offset.
    EXPECT_EQ(q.buttons, QStringList({"Retry", "Cancel"}));
    EXPECT_EQ(q.defaultButton, kCancel);
    EXPECT_EQ(questions[1].kind, "settings");
    EXPECT_EQ(questions[1].buttons, QStringList({"Yes", "No"}));
    EXPECT_TRUE(questions[1].text.contains(filePath())) << questions[1].text.toStdString();

    // Not asked again for that file, and without the user's word nothing is created.
    for (int entry = 0; entry <= 100; ++entry)
        ComBas::readSetting(entry);
    // The user said No to a new file, so the write fails quietly instead of creating one.
    EXPECT_FALSE(ComBas::writeSetting(7, "X"));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(QFile::exists(filePath()));

    // Once the file can be read again, a later failure is reported again.
    writeFile(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
    EXPECT_EQ(ComBas::readSetting(6), "X");
    ASSERT_TRUE(QFile::remove(filePath()));
    answers = {kCancel, kNo};
    ComBas::readSetting(6);
    // The list was not cleared, so the second failure brought its two questions on top of the
    // first two.
    EXPECT_EQ(questions.size(), 4u);
}

TEST_F(SettingsStoreTest, RetryAfterTheFileAppearsSucceeds)
{
    const QByteArray installed = fileBytes();
    ASSERT_TRUE(QFile::remove(filePath()));
    answers = {kRetry, kRetry};
    int asked = 0;
    // The file comes back only during the second question. The first Retry thus fails and asks
    // again, and the second lets the same writeSetting call finish.
    beforeAnswer = [&] {
        if (++asked == 2)
            writeFile(installed);
    };
    EXPECT_TRUE(ComBas::writeSetting(8, "E"));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(ComBas::readSetting(8), "E");
}

TEST_F(SettingsStoreTest, AMissingFolderIsMadeAgainAndAFreshFileWrittenWithTheUsersWord)
{
    ASSERT_TRUE(QDir(home.path() + "/files").removeRecursively());
    // Yes to the second question makes the folder and writes the default record. From then on
    // reads and writes work without another question.
    answers = {kCancel, kYes};
    EXPECT_EQ(ComBas::readSetting(7), "F");
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(fileBytes(), ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
    EXPECT_TRUE(ComBas::writeSetting(8, "E"));
    EXPECT_EQ(ComBas::readSetting(8), "E");
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(SettingsStoreTest, AnUnusableFileIsToldOnceWithItsPathAndReplacedOnlyWithTheUsersWord)
{
    ComBas::SettingsRecord shortRecord = ComBas::defaultSettingsRecord();
    shortRecord.entries.resize(40);
    *shortRecord.entry(8) = "E";
    // Entries enough, but numbered from 5: the message says where they are, not their count.
    ComBas::SettingsRecord shifted = ComBas::defaultSettingsRecord();
    // entry() counts from lowerBound, so the bound has to be set before the entries are filled.
    // Entry 6 is now the second element and entry 8 the fourth; set afterwards, they would be
    // numbered 11 and 13.
    shifted.lowerBound = 5;
    *shifted.entry(6) = "X";
    *shifted.entry(8) = "E";
    struct Case {
        const char* name;
        QByteArray bytes; // empty: a folder in the place of the file
        const char* reason;
    };
    // The huge case has 9 << 20 = 9437184 bytes, beyond the 8 MB named in the message.
    const Case cases[] = {
        {"damaged", QByteArray::fromHex("0100ffffffff00000000"), "Die Einstellungsdatei ist besch"},
        {"folder", QByteArray(), "keine gewöhnliche Datei"},
        {"huge", QByteArray(9 << 20, 'x'), "größer als 8 MB"},
        {"short", ComBas::encodeSettings(shortRecord), "die Datei enthält 40 Einträge, erwartet sind 101"},
        {"shifted", ComBas::encodeSettings(shifted),
         "die Datei nummeriert ihre Einträge von 5 bis 105, erwartet sind die Einträge 0 bis 100"},
    };
    for (const Case& c : cases) {
        for (const int repair : {kNo, kYes}) {
            // The last round may have left a file or a folder, both in place of the settings and
            // as the backup. Each path is therefore cleared in both ways, and a good file is put
            // in between for the read that ends the silence.
            QFile::remove(filePath() + ".bak");
            QDir(filePath()).removeRecursively();
            writeFile(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
            ComBas::readSetting(0); // a good read: earlier causes are told again
            QFile::remove(filePath());
            QDir(filePath() + ".bak").removeRecursively();
            if (c.bytes.isEmpty())
                ASSERT_TRUE(QDir().mkpath(filePath()));
            else
                writeFile(c.bytes);
            questions.clear();
            answers = {kCancel, repair};
            // Every entry is read and some are written, as the start-up does.
            for (int entry = 0; entry <= 100; ++entry)
                ComBas::readSetting(entry);
            ComBas::writeSetting(59, "255");
            // 101 reads and one write together cause only the error box and the question about
            // replacing the file.
            ASSERT_EQ(questions.size(), 2u) << c.name;
            EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3410) + ComBas::resText(3647) +
                                                   QDir::toNativeSeparators(filePath())))
                << questions[0].text.toStdString();
            EXPECT_TRUE(questions[0].text.contains(QString::fromUtf8(c.reason)))
                << questions[0].text.toStdString();
            EXPECT_EQ(ComBas::readSetting(6), "X") << c.name;
            // These two records can still be decoded, so their entry 8 is used although the layout
            // is wrong. For the other cases the default applies, which is empty.
            const bool keepsEntries = QString(c.name) == "short" || QString(c.name) == "shifted";
            EXPECT_EQ(ComBas::readSetting(8), keepsEntries ? "E" : "") << c.name;
            // After No the unusable file or folder stays where it is and no backup is made.
            if (repair == kNo) {
                EXPECT_FALSE(QFileInfo::exists(filePath() + ".bak")) << c.name;
                EXPECT_EQ(QFileInfo(filePath()).isDir(), c.bytes.isEmpty()) << c.name;
                continue;
            }
            EXPECT_EQ(ComBas::readSetting(59), "255") << c.name;
            // After Yes a full record of 101 entries is in place, and the old content is kept
            // unchanged as .bak, even when it was a folder.
            EXPECT_EQ(storedRecord().entries.size(), 101u) << c.name;
            if (c.bytes.isEmpty()) {
                EXPECT_TRUE(QFileInfo(filePath() + ".bak").isDir());
            } else {
                QFile kept(filePath() + ".bak");
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), c.bytes) << c.name;
            }
        }
    }
}

TEST_F(SettingsStoreTest, AFullDiskKeepsTheFileAndIsReported)
{
    const QString language = ComBas::readSetting(8);
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    answers = {kCancel};
    atomicwrite::setSpaceLeftForTests(0);
    // The result is kept in a variable so that the limit is lifted before any check can leave the
    // test; later tests would otherwise find the disk full.
    const bool written = ComBas::writeSetting(8, "E");
    atomicwrite::setSpaceLeftForTests(-1);
    EXPECT_FALSE(written);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions[0].kind, "error");
    EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3467))) << questions[0].text.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(ComBas::readSetting(8), language);
}

// A settings file that has become a FIFO is not replaced: the message says why.
TEST_F(SettingsStoreTest, AFifoInPlaceOfTheFileIsKept)
{
    ASSERT_TRUE(QFile::remove(filePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(filePath()).constData(), 0600), 0);
    answers = {kCancel, kCancel};
    EXPECT_FALSE(ComBas::writeSetting(8, "E"));
    ASSERT_FALSE(questions.empty());
    EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3400))) << questions[0].text.toStdString();
    // The file is examined with stat and not opened, because opening a FIFO for reading waits
    // until somebody writes to it.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(filePath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(SettingsStoreTest, AFailedWriteNamesTheFile)
{
    // Permission bits do not stop root, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes every folder";
    const QString files = home.path() + "/files";
    // Only the folder loses its write permission, not the file. The write still has to fail, so it
    // depends on being able to change the folder.
    QFile::setPermissions(files, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    answers = {kCancel, kCancel};
    EXPECT_FALSE(ComBas::writeSetting(8, "E"));
    // The permissions are given back before the checks, as the temporary directory could not be
    // removed otherwise if an ASSERT left the test.
    QFile::setPermissions(files, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
    ASSERT_FALSE(questions.empty());
    EXPECT_TRUE(questions[0].text.contains(QDir::toNativeSeparators(filePath())))
        << questions[0].text.toStdString();
}

TEST_F(SettingsStoreTest, EntryOutsideTheRecordIsAnInternalError)
{
    const QByteArray before = fileBytes();
    EXPECT_EQ(ComBas::readSetting(101), "");
    EXPECT_FALSE(ComBas::writeSetting(-1, "x"));
    // Valid entries are 0 to 100. Both calls raise their own box: this error is not silenced after
    // the first time, unlike an unreadable file.
    ASSERT_EQ(questions.size(), 2u);
    for (const modal::Question& q : questions) {
        EXPECT_EQ(q.title, ComBas::resText(3645) + ComBas::resText(3900));
        EXPECT_EQ(q.buttons, QStringList({"OK"}));
    }
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(SettingsStoreTest, TextsTooLongForAnEntryAreNotStored)
{
    // The length of an entry is stored in two bytes, so 65535 is the most it can hold. A longer
    // text is refused as a whole and not cut.
    EXPECT_FALSE(ComBas::writeSetting(40, QString(70000, u'a')));
    EXPECT_TRUE(ComBas::writeSetting(40, QString(65535, u'a')));
    EXPECT_EQ(ComBas::readSetting(40).size(), 65535);
}

} // namespace
