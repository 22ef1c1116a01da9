#include "worksheet/resultline.h"

#include "matrixstore/matrixstore.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "tests/data/mpmath/displayrows.h"

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kBreak = QStringLiteral(" \\par\\par ");

// A text form that shows what it was asked for.
class FakeMatrixText : public MatrixTextForm {
public:
    QString matrixToText(const MatrixField& m, const QString& separator, bool rowLabels,
                         bool commonFactor, bool showName, bool showSize, int maxIndex,
                         const QString& formatText) override
    {
        calls++;
        EXPECT_EQ(separator, " \t");
        EXPECT_FALSE(rowLabels);
        EXPECT_TRUE(commonFactor);
        EXPECT_TRUE(showName);
        EXPECT_FALSE(showSize);
        EXPECT_EQ(maxIndex, 0);
        EXPECT_TRUE(formatText.isEmpty());
        return m.name + ":=\r\n1,5 \t2\r\n3 \t4";
    }
    int calls = 0;
};

class ResultLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComBas::numberDisplay() = {};
        ComBas::langOffset = 3000;
    }
    void TearDown() override
    {
        ComBas::numberDisplay() = {};
        ComBas::langOffset = 0;
    }

    ResultLine render(int type, const QString& value, double imag = 0,
                      const QString& comment = {}, const QString& caption = {})
    {
        return renderResultLine({value, imag, type, comment, caption, false, false, {}, {}}, store,
                                &matrixText);
    }

    QString line(int type, const QString& value, double imag = 0, const QString& comment = {})
    {
        const ResultLine r = render(type, value, imag, comment);
        EXPECT_EQ(r.kind, ResultLine::Kind::Line) << type << " " << value.toStdString();
        return r.text;
    }

    MatrixStore store;
    FakeMatrixText matrixText;
};

TEST_F(ResultLineTest, EachResultTypeHasItsForm)
{
    struct {
        int type;
        const char* value;
        double imag;
        const char* comment;
        QString expected;
    } cases[] = {
        {0, "5", 0, "", " 5"},
        {0, "1.4142135623731", 0, "", " 1.41421356"},
        {0, "0", -2, "", " -i*2"},
        {0, "0", 2, "", " i*2"},
        {0, "3", -2, "", " 3 - i*2"},
        {0, "3", 2.5, "", " 3 + i*2.5"},
        {0, "1E+20", 0, "", " 100000000000000000000"},
        {1, "5", 0, "", " 101"},
        {1, "-5", 0, "", " -101"},
        {2, "8", 0, "", " 10"},
        {2, "-1", 0, "", " 37777777777"},
        {3, "255", 0, "", " FF"},
        {3, "-1", 0, "", " FFFFFFFF"},
        {5, "1994", 0, "", " MCMXCIV"},
        {5, "2.5", 0, "", " II"},
        {7, "1", 0, "", " True"},
        {7, "0", 0, "", " False"},
        {10, "0", 0, "Done", " Done"},
        {17, "1", 1, "", " 1.41421356*EXP(i*0.78539816)"}, // the polar form of 1 + i
        {17, "2", 0, "", " 2"},
        {17, "-1", 0, "", " 1*EXP(i*3.14159265)"},
        {17, "0", -2, "", " 2*EXP(i*-1.57079633)"},
        {20, "0", 0, "Hello  world", " Hello world"},
        {20, "0", 0, "", " 0"},
        {99, "abc", 0, "", " abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line(c.type, QString::fromLatin1(c.value), c.imag, QString::fromLatin1(c.comment)),
                  c.expected)
            << "type " << c.type << " value " << c.value;
    }
}

// Dates and times are written in the form the interface language reads them back, whatever
// the locale: day.month.year and a 24-hour time in German, month/day/year with AM or PM in
// English. Below 1 and for the time type only the time of day counts; before 30 Dec 1899 the
// whole value counts, down to the year 100.
TEST_F(ResultLineTest, DatesAndTimesAreWrittenAsTheLanguageReadsThem)
{
    const int language = ComBas::langOffset;
    const struct {
        int type;
        const char* value;
        const char* german;
        const char* english;
    } cases[] = {
        {4, "36526", " 01.01.2000", " 1/1/2000"},
        {4, "0.5", " 12:00:00", " 12:00:00 PM"},
        {6, "36526.75", " 18:00:00", " 6:00:00 PM"},
        {4, "36526.25", " 01.01.2000 06:00:00", " 1/1/2000 6:00:00 AM"},
        {4, "-1", " 29.12.1899", " 12/29/1899"},
        {4, "-36522", " 01.01.1800", " 1/1/1800"},
        {4, "-657434", " 01.01.0100", " 1/1/0100"},
        {4, "-1.5", " 29.12.1899 12:00:00", " 12/29/1899 12:00:00 PM"},
    };
    for (const int offset : {0, 3000}) {
        ComBas::langOffset = offset;
        for (const auto& c : cases)
            EXPECT_EQ(line(c.type, QString::fromLatin1(c.value)),
                      QString::fromLatin1(offset ? c.english : c.german))
                << c.value << " offset " << offset;
    }
    ComBas::langOffset = language;
}

// A result that reached the overflow value is followed by a comment line that says so; a
// command or a message is not.
TEST_F(ResultLineTest, AnOverflowedResultIsFollowedByItsNote)
{
    ComBas::numberDisplay().autoExponent = true;
    const QString note = ComBas::resText(3325);
    ASSERT_TRUE(note.startsWith(QLatin1String("' Overflow")));
    auto overflowed = [&](int type, const QString& value, const QString& caption = {}) {
        return renderResultLine(
            {value, 0, type, QStringLiteral("'done"), caption, true, false, {}, {}}, store,
            &matrixText);
    };
    const ResultLine number = overflowed(0, "1E+250");
    EXPECT_TRUE(number.overflowed);
    EXPECT_EQ(number.text, " 1E+250\r\n'done\r\n" + note); // a number's comment comes first
    EXPECT_EQ(number.displayText, " 1E+250");
    EXPECT_EQ(overflowed(7, "1").text, " True\r\n" + note);

    MatrixField m;
    m.columns = {{QString(), {1e250}}};
    store.storeMatrix(store.getFreeDataSlot(0), m, true, "big");
    // A matrix's comment (the empty cells of a load) comes after it, then the note.
    EXPECT_EQ(overflowed(12, "0", "big").text,
              " big:=\r\n1.5 \t2\r\n3 \t4\r\n'done\r\n" + note + "\r\n");

    const ResultLine command = overflowed(10, "0");
    EXPECT_FALSE(command.overflowed);
    EXPECT_EQ(command.text, " 'done");
    EXPECT_EQ(line(0, "1E+250"), " 1E+250"); // the value alone says nothing
}

// The comment of a command or a message is words: its punctuation stays in both decimal modes,
// only the decimal signs of its numbers follow the display.
TEST_F(ResultLineTest, ACommentKeepsItsPunctuation)
{
    const QString comment =
        QStringLiteral("' Warning: Complex numbers came up, complex parts were neglected! 1.5");
    for (const int mode : {0, 1})
        for (const int type : {10, 20}) {
            ComBas::numberDisplay().decimalMode = mode;
            QString want = QLatin1Char(' ') + comment;
            if (mode == 1)
                want.replace(QLatin1String("1.5"), QLatin1String("1,5"));
            EXPECT_EQ(render(type, "0", 0, comment).text, want) << mode << " " << type;
        }
}

TEST_F(ResultLineTest, ConversionsThatFailShowAMessageAndWriteNoLine)
{
    const QString head = ComBas::resText(3931) + kBreak;
    struct {
        int type;
        const char* value;
        QString body;
    } cases[] = {
        {5, "0", head + "Value out of range 1 to 3999"},
        {1, "2000000000",
         head + ComBas::resText(3960) + ComBas::resText(3961, QStringLiteral("2000000000"))},
        {4, "-700000", head + ComBas::resText(3316, QStringLiteral("-700000"))},
        {4, "3000000", head + ComBas::resText(3316, QStringLiteral("3000000"))},
        {6, "-0.25", head + ComBas::resText(3360, QStringLiteral("-0.25"))},
    };
    for (const auto& c : cases) {
        const ResultLine r = render(c.type, QString::fromLatin1(c.value));
        EXPECT_EQ(r.kind, ResultLine::Kind::Message) << c.type << " " << c.value;
        EXPECT_EQ(r.messageBody, c.body) << c.type << " " << c.value;
        EXPECT_EQ(r.messageTitle, ComBas::resText(3930));
        EXPECT_TRUE(r.text.isEmpty());
    }
    // Beyond the 32 and 16 bits of the octal, hexadecimal and Roman forms.
    for (int type : {2, 3, 5}) {
        const ResultLine r = render(type, type == 5 ? "40000" : "5e9");
        EXPECT_EQ(r.kind, ResultLine::Kind::Message) << type;
        EXPECT_TRUE(r.messageBody.startsWith(head)) << type;
        EXPECT_GT(r.messageBody.size(), head.size()) << type;
    }
}

TEST_F(ResultLineTest, CommandWithoutCommentWritesNoLine)
{
    EXPECT_EQ(render(10, "0").kind, ResultLine::Kind::NoLine);
}

TEST_F(ResultLineTest, DecimalCommaAndPowerOfTenNotation)
{
    ComBas::numberDisplay().decimalMode = 1;
    EXPECT_EQ(line(0, "1.5"), " 1,5");
    EXPECT_EQ(line(0, "2.5", -0.5), " 2,5 - i*0,5");
    ComBas::numberDisplay().decimalMode = 0;
    ComBas::numberDisplay().autoExponent = true;
    EXPECT_EQ(line(0, "1E+20"), " 1E+20");
    ComBas::numberDisplay().tenPowerNotation = true;
    EXPECT_EQ(line(0, "12345678"), " 1.2345678*10^7");
    EXPECT_EQ(line(0, "0.000001"), " 1*10^-6");
}

TEST_F(ResultLineTest, MatrixResultUsesItsTextForm)
{
    MatrixField m;
    m.columns = {{QString(), {1.5, 3}}, {QString(), {2, 4}}};
    store.storeMatrix(store.getFreeDataSlot(0), m, true, "ans");

    const ResultLine r = render(12, "0", 0, {}, "ans");
    ASSERT_EQ(r.kind, ResultLine::Kind::Line);
    EXPECT_EQ(matrixText.calls, 1);
    // The other decimal character becomes the display one here too.
    EXPECT_EQ(r.text, " ans:=\r\n1.5 \t2\r\n3 \t4\r\n");
    EXPECT_EQ(r.displayText, "(1.5,2;3,4)");
    EXPECT_EQ(r.displayCaption, "ans:");

    // No stored matrix of that name, or no text form: nothing is written.
    EXPECT_EQ(render(12, "0", 0, {}, "nope").kind, ResultLine::Kind::NoLine);
    EXPECT_EQ(renderResultLine({"0", 0, 12, {}, "ans", false, false, {}, {}}, store, nullptr).kind,
              ResultLine::Kind::NoLine);
}

TEST_F(ResultLineTest, DisplayTextFollowsTheWrittenLine)
{
    const ResultLine r = render(0, "7", 0, {}, "3+4");
    EXPECT_EQ(r.displayText, " 7");
    EXPECT_EQ(r.displayCaption, "3+4");
}

}  // namespace

namespace {

// The line shows the computed value rounded once, not its 15-digit text rounded again
// (tests/data/mpmath/display.inc: the exact double, Python's decimals).
TEST_F(ResultLineTest, TheValueIsRoundedOnceForTheLine)
{
    const auto& rows = kDisplayRows;
    int compared = 0;
    for (const auto& r : rows) {
        if (!r.autoExponent || r.x == 0.0) continue;
        ComBas::numberDisplay().numberFormat = QString::fromLatin1(r.pattern);
        ComBas::numberDisplay().autoExponent = true;
        StatementResult result{rt::cstr(r.x, u'.'), 0.0, 0, {}, {}, false, false, {}, {}};
        result.value = r.x;
        const ResultLine shown = renderResultLine(result, store, &matrixText);
        EXPECT_EQ(shown.text.toStdString(), std::string(" ") + r.text) << r.x;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

} // namespace
