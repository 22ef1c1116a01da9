#include "engine/constants.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "functions/functiontable.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "tests/driver/evaldriver.h"
#include "tests/support/poppler.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTextStream>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QString manualPath(const char* file)
{
    return QStringLiteral(MANUAL_DIR "/") + QString::fromLatin1(file);
}

// The pages (of pdftotext -layout: a table's row is one line, not a line for each cell) whose
// first line repeats one of the last three lines of the page before, the page number left out,
// as "page n: line". Only a line of text counts that the whole document holds just there: a row
// of numbers, or a table's head that every table and its continuation repeat, may well stand
// where a page happens to end, wherever the fonts of a machine make it end.
QStringList linesRepeatedAtPageTops(const QStringList& pages)
{
    const auto rows = [](const QString& page) {
        QStringList lines;
        for (const QString& line : page.split(u'\n'))
            if (const QString row = line.simplified(); !row.isEmpty())
                lines.append(row);
        return lines;
    };
    QHash<QString, int> count;
    for (const QString& page : pages)
        for (const QString& line : rows(page))
            ++count[line];
    static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
    QStringList repeated;
    for (qsizetype p = 1; p + 2 < pages.size(); ++p) {
        QStringList before = rows(pages[p]);
        if (!before.isEmpty())
            before.removeLast(); // the page number
        const QString first = rows(pages[p + 1]).value(0);
        if (!first.contains(word) || count.value(first) > 2)
            continue;
        for (qsizetype k = std::max<qsizetype>(0, before.size() - 3); k < before.size(); ++k)
            if (before[k] == first)
                repeated.append(QStringLiteral("page %1: %2").arg(p + 2).arg(first));
    }
    return repeated;
}

// A table's row or head at the top of a page is no repeated line, whatever its cells; a line of
// text repeated there is.
TEST(Manual, ARepeatedLineAtAPageTopIsALineOfTextNotACellOrARow)
{
    const QStringList rows = {
        QStringLiteral("title"),
        QStringLiteral("Symbol   Unit\nA :=\n   1    50\nSymbol   Unit\n   2    50\n\n          2"),
        QStringLiteral("Symbol   Unit\n   2    50\n   3    50\n          3"),
        QStringLiteral("end"),
    };
    EXPECT_EQ(linesRepeatedAtPageTops(rows), QStringList());
    const QStringList text = {
        QStringLiteral("title"),
        QStringLiteral("The worksheet keeps   every line.\n          2"),
        QStringLiteral("The worksheet keeps every line.\nMore.\n          3"),
        QStringLiteral("end"),
    };
    EXPECT_EQ(linesRepeatedAtPageTops(text),
              QStringList{QStringLiteral("page 3: The worksheet keeps every line.")});
}

struct Manual {
    const char* file;
    const char* contents;  // the heading of the contents page
    const char* reference; // a heading of the function reference
};

TEST(Manual, BothLanguagesAreWholePdfsThatNameEveryBuiltInFunction)
{
    const Manual manuals[] = {{"zv_Help.pdf", "Inhalt", "Funktionsreferenz"},
                              {"zv_Help_en.pdf", "Contents", "Function reference"}};
    for (const Manual& m : manuals) {
        SCOPED_TRACE(m.file);
        const QString path = manualPath(m.file);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-1."));
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));

        const QString info = popplerOutput(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
        EXPECT_GT(pages.captured(1).toInt(), 20);

        const QString text =
            popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        const QStringList pageTexts = text.split(u'\f');
        ASSERT_GT(pageTexts.size(), 20);
        // The contents page lists the reference with its page, and every page after the title
        // page ends with its number.
        EXPECT_TRUE(pageTexts[1].contains(QString::fromUtf8(m.contents)));
        EXPECT_TRUE(pageTexts[1].contains(QString::fromUtf8(m.reference)));
        for (qsizetype p = 1; p + 1 < pageTexts.size(); ++p)
            EXPECT_EQ(pageTexts[p].trimmed().split(u'\n').last().trimmed(), QString::number(p + 1));
        // A page does not begin with a line of text the page before ends with.
        const QStringList rowPages =
            popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path,
                                                       QStringLiteral("-")})
                .split(u'\f');
        ASSERT_EQ(rowPages.size(), pageTexts.size());
        EXPECT_EQ(linesRepeatedAtPageTops(rowPages), QStringList());
        for (const BuiltinFunction& f : builtinFunctionTable()) {
            const QRegularExpression name(
                QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(f.name)),
                QRegularExpression::CaseInsensitiveOption);
            EXPECT_TRUE(text.contains(name)) << f.name;
        }
        // The menu's names that no function answers are not offered as functions.
        for (const char* absent : {"transp(", "fitData(", "regression(", "setColorOrder("})
            EXPECT_FALSE(text.contains(QLatin1String(absent), Qt::CaseInsensitive)) << absent;
    }
}

// Every physical constant's row shows its value, in full, as the constant table holds it.
TEST(Manual, ConstantTablesShowTheValueOfEveryConstant)
{
    for (const char* file : {"zv_Help.pdf", "zv_Help_en.pdf"}) {
        SCOPED_TRACE(file);
        const QString text = popplerOutput(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-layout"), manualPath(file),
                                            QStringLiteral("-")});
        ASSERT_FALSE(text.isEmpty());
        for (const PhysicalConstant& c : physicalConstants()) {
            const QString name = QString::fromUtf8(c.name);
            const QRegularExpression row(
                QStringLiteral("(?:^|\\s)%1\\s+(\\S+)\\s*$")
                    .arg(QRegularExpression::escape(name)),
                QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = row.match(text);
            ASSERT_TRUE(m.hasMatch()) << name.toStdString();
            bool ok = false;
            const double shown = m.captured(1).toDouble(&ok);
            ASSERT_TRUE(ok) << name.toStdString() << ": " << m.captured(1).toStdString();
            EXPECT_NEAR(shown, c.value, std::abs(c.value) * 1e-12) << name.toStdString();
        }
        // The imaginary unit is shown as one, not as its real part.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\si\\s+i\u00B71\\s*$"),
                                                     QRegularExpression::MultilineOption)));
    }
}

// The operator list's examples give what the guide says they give.
TEST(Manual, OperatorExamplesGiveTheResultsTheGuideNames)
{
    struct Guide {
        const char* file, *from, *to, *gives;
    };
    const Guide guides[] = {{"zv_Help.pdf", "Die Operatoren", "Das Kontextmen", "ergibt"},
                            {"zv_Help_en.pdf", "The operators,", "The pop-up menu", "gives"}};
    rt::setLocale(QLocale::c());
    EvalState state;
    modParser::initParser(state, 8);
    for (const Guide& g : guides) {
        SCOPED_TRACE(g.file);
        const QString text = popplerOutput(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-layout"), manualPath(g.file),
                                            QStringLiteral("-")});
        const qsizetype from = text.indexOf(QLatin1String(g.from));
        const QString list = text.mid(from, text.indexOf(QLatin1String(g.to), from) - from);
        ASSERT_GE(from, 0);
        const QRegularExpression example(
            QStringLiteral("(\\S+) %1 (\\S+?)[.,]?(?=\\s|$)").arg(QLatin1String(g.gives)));
        QStringList operators;
        for (auto it = example.globalMatch(list); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString formula = m.captured(1), expected = m.captured(2);
            SCOPED_TRACE(formula.toStdString());
            double imaginary = 0;
            const QString result = modParser::evalWithVars(state, formula, QString(), -1, 0,
                                                           false, -1, imaginary, false);
            ASSERT_TRUE(state.evalErrorText.isEmpty()) << state.evalErrorText.toStdString();
            const double value = rt::cdbl(result);
            if (expected == u"True" || expected == u"False")
                EXPECT_EQ(value != 0, expected == u"True");
            else
                EXPECT_DOUBLE_EQ(value, expected.toDouble());
            operators.append(formula);
        }
        // Every operator the keypad and the pop-up menu offer has its example.
        for (const char* op : {"+", "-", "*", "/", "\\", "%", "^", "?", "!", "<", ">=", "&", "|",
                               "^^"})
            EXPECT_TRUE(std::any_of(operators.begin(), operators.end(),
                                    [op](const QString& f) { return f.contains(QLatin1String(op)); }))
                << op;
    }
}

// A worksheet example of the guide: its lines in order, each formula with the lines the
// worksheet must show for it (a result line begins with a blank, a comment line below it with
// an apostrophe).
struct Example {
    QStringList formulas;
    QList<QStringList> outcomes;
    int line = 0; // where the example begins in the guide
};

// Lines as a reader compares them: every run of blanks and tabs one blank, none at the end of a
// line, no empty lines at the end.
QStringList normalized(QStringList lines)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (QString& line : lines) {
        line.replace(blanks, QStringLiteral(" "));
        while (line.endsWith(u' '))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The ```worksheet blocks of a guide.
QList<Example> worksheetExamples(const QString& guide)
{
    QFile file(guide);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QList<Example> examples;
    bool inside = false;
    QString line;
    for (int number = 1; in.readLineInto(&line); ++number) {
        if (!inside && line.trimmed() == u"```worksheet") {
            inside = true;
            examples.append({{}, {}, number});
        } else if (inside && line.trimmed() == u"```") {
            inside = false;
        } else if (inside && (line.startsWith(u' ') || line.startsWith(u'\'')) &&
                   !examples.last().formulas.isEmpty()) {
            examples.last().outcomes.last().append(line);
        } else if (inside && !line.isEmpty()) {
            examples.last().formulas.append(line);
            examples.last().outcomes.append(QStringList());
        }
    }
    return examples;
}

// Every worksheet example of the guides, typed into the worksheet line by line, shows the lines
// the guide gives: the result line, or nothing but a new line for a command; a matrix shows its
// lines in the text form the worksheet writes (the driver joins them with a backslash and n).
TEST(Manual, WorksheetExamplesGiveWhatTheGuideShows)
{
    const struct {
        const char* guide;
        const char* lang;
    } guides[] = {{"guide_de.md", "de"}, {"guide_en.md", "en"}};
    int checked = 0;
    for (const auto& g : guides) {
        const QList<Example> examples =
            worksheetExamples(QStringLiteral(GUIDE_DIR "/") + QLatin1String(g.guide));
        for (const Example& example : examples) {
            SCOPED_TRACE(testing::Message() << g.guide << ":" << example.line);
            TestProgramFolder home;
            EvalDriver driver({QLatin1String(g.lang), "rad", "point", {}});
            for (qsizetype i = 0; i < example.formulas.size(); ++i) {
                const QString shown = driver.evaluateLine(example.formulas[i]);
                const QStringList& expected = example.outcomes[i];
                SCOPED_TRACE(example.formulas[i].toStdString());
                EXPECT_FALSE(shown.startsWith(u"! ")) << shown.toStdString();
                if (!expected.isEmpty()) {
                    EXPECT_EQ(normalized(shown.split(QStringLiteral("\\n"))),
                              normalized(expected));
                }
                ++checked;
            }
        }
        ComBas::numberDisplay() = {};
        ComBas::langOffset = 0;
    }
    EXPECT_GT(checked, 20);
}

} // namespace
