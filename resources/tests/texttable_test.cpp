/*
 * Tests the numbered text table in two ways: parse gets a small handmade string, and the compiled
 * table is read back file by file and through the lookup functions. The language check splits
 * texts into lowercase words and counts them against two word lists, pairing a German number with
 * the one 3000 above it. As this check is a heuristic, the last test runs it on sentences whose
 * language is known.
 */
#include "resources/texttable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>

TEST(TextTableFormat, ParsesEntriesEscapesAndComments)
{
    // Three lines give entries. "bad" has no tab and 999 lies below the first valid number 1000,
    // which makes the two errors; the comment and the empty lines count as neither.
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
    // Maps each number to the file that held it first; emplace keeps that entry on a duplicate, so
    // the message can name both files.
    std::map<int, QString> seen;
    for (const QString& name : dir.entryList({"*.txt"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Parsed here directly, since the loader lets a later duplicate overwrite an earlier one
        // and does not report the errors.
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

namespace {

// Words that mark a sentence as English or as German: a text with two of the other language's
// words, or with one such word and no word of its own, speaks the other language.
const QSet<QString> kEnglishWords = {
    "the",  "is",   "are",    "must", "cannot", "can't", "found", "press", "cancel", "of",
    "to",   "with", "and",    "only", "not",    "can",   "has",   "have",  "been",   "this",
    "that", "from", "please", "your", "you",    "does",  "will",  "value", "out",    "range",
    "number", "numbers", "contains", "supported", "unknown", "there"};
const QSet<QString> kGermanWords = {
    "der",  "die",   "das",   "ist",  "nicht", "und",  "mit",   "ein",    "eine", "einen",
    "sie",  "oder",  "wurde", "werden", "kann", "keine", "kein", "bitte", "für",  "von",
    "auf",  "den",   "dem",   "des",  "sind",  "wird", "muss",  "nur",    "gefunden", "zu",
    "außerhalb", "bereichs", "wert", "enthält", "ungültige", "zahl", "zahlen", "müssen"};

int countWords(const QStringList& words, const QSet<QString>& set)
{
    int n = 0;
    for (const QString& w : words)
        n += set.contains(w) ? 1 : 0;
    return n;
}

// The words of a text, rich-text control words and placeholders left out.
QStringList wordsOf(QString text)
{
    // Without this step the "b" of "\b Yes" would count as a word and push a short text towards
    // the four words that speaks asks for.
    static const QRegularExpression control(QStringLiteral(R"(\\[a-zA-Z]+-?\d* ?|%\d#&!)"));
    static const QRegularExpression word(QStringLiteral(R"([A-Za-zÄÖÜäöüß']+)"));
    text.remove(control);
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured().toLower();
    return words;
}

// A lone foreign word counts only in a text of four or more words with no native one, so a label
// like "Cancel" passes as German. " - press ESC to cancel" holds three English words and fails as
// German at once.
bool speaks(const QStringList& words, const QSet<QString>& own, const QSet<QString>& other)
{
    const int foreign = countWords(words, other), native = countWords(words, own);
    return !(foreign >= 2 || (foreign == 1 && native == 0 && words.size() >= 4));
}

} // namespace

// Every text has both languages: the other language's number exists, neither is empty where the
// other is not, and neither speaks the other language. The adverts beyond the English table's
// count stand alone.
TEST(TextTableLanguages, EveryTextSpeaksItsOwnLanguage)
{
    const int englishAdverts = texttable::text(3099 + 3000).trimmed().toInt();
    // The adverts take five numbers each from 3100 on, up to 13 of them: an English count of 10
    // exempts 3150 to 3164.
    const auto advertOnlyInGerman = [&](int number) {
        return number >= 3100 + 5 * englishAdverts && number < 3100 + 5 * 13;
    };
    for (int number : texttable::numbers()) {
        // Either half of a pair leads to the same German number (4304 to 1304), so a text missing
        // on one side is found from the other.
        const int german = number < 4000 ? number : number - 3000;
        if (advertOnlyInGerman(german))
            continue;
        // Ends the test at an unpaired number, because text would return an empty string for it
        // and blur the checks below.
        ASSERT_TRUE(texttable::contains(german) && texttable::contains(german + 3000)) << number;
        const QString de = texttable::text(german), en = texttable::text(german + 3000);
        // A separator ("-") shows no text either.
        const auto blank = [](const QString& t) { return t.trimmed().isEmpty() || t.trimmed() == u"-"; };
        EXPECT_EQ(blank(de), blank(en)) << german;
        EXPECT_TRUE(speaks(wordsOf(de), kGermanWords, kEnglishWords))
            << german << ": " << de.toStdString();
        EXPECT_TRUE(speaks(wordsOf(en), kEnglishWords, kGermanWords))
            << german + 3000 << ": " << en.toStdString();
    }
}

TEST(TextTableLanguages, TheCheckKnowsEachLanguage)
{
    const struct {
        const char* text;
        bool german;
    } cases[] = {{"Matrix is singular! Therefore matrix inversion can't be performed.", false},
                 {"Die Matrix ist singulär!", true},
                 {"Wert außerhalb des Bereichs 1 bis 3999", true},
                 {"Value out of range 1 to 3999", false},
                 {" - press ESC to cancel", false}};
    for (const auto& c : cases) {
        const QStringList words = wordsOf(QString::fromUtf8(c.text));
        // Both directions are tried because speaks rejects on foreign words alone: a text with no
        // word from either list passes as both languages.
        EXPECT_EQ(speaks(words, kGermanWords, kEnglishWords), c.german) << c.text;
        EXPECT_EQ(speaks(words, kEnglishWords, kGermanWords), !c.german) << c.text;
    }
}
