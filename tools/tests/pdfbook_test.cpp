#include "tools/mkmanual/pdfbook.h"
#include "tests/support/poppler.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


// The page (from 0) of the first place a word stands on, -1 when on none.
int pageOf(const QStringList& pages, const QString& word)
{
    for (qsizetype p = 0; p < pages.size(); ++p)
        if (pages[p].contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))))
            return int(p);
    return -1;
}

// Tables whose rows hold one to four lines of text run over several pages: every row, and
// every cell's first and last word, stands on one page.
TEST(PdfBook, EveryTableRowStandsOnOnePage)
{
    ASSERT_TRUE(manual::missingFonts().isEmpty()) << manual::missingFonts().join(", ").toStdString();
    constexpr int kRows = 90;
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
    for (int r = 0; r < kRows; ++r) {
        QString text = QStringLiteral("begin%1").arg(r);
        for (int w = 0; w < 14 * (r % 4) + 2; ++w)
            text += QStringLiteral(" word");
        text += QStringLiteral(" end%1").arg(r);
        html += QStringLiteral("<tr><td>name%1</td><td>%2</td></tr>").arg(r).arg(text);
    }
    html += QStringLiteral("</table>");
    const QList<manual::Part> parts = {
        {manual::Part::Kind::Markdown, QStringLiteral("# Book\n\nTitle page.\n")},
        {manual::Part::Kind::Markdown, QStringLiteral("# Tables\n\nThe rows.\n")},
        {manual::Part::Kind::Html, html},
        {manual::Part::Kind::Markdown, QStringLiteral("After the table.\n")}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(manual::renderPdf(QStringLiteral("Book"), parts));
    file.close();

    const QStringList pages = popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                                  .split(u'\f');
    ASSERT_GT(pages.size(), 4);
    for (int r = 0; r < kRows; ++r) {
        const int page = pageOf(pages, QStringLiteral("name%1").arg(r));
        ASSERT_GE(page, 0) << r;
        EXPECT_EQ(pageOf(pages, QStringLiteral("begin%1").arg(r)), page) << "row " << r;
        EXPECT_EQ(pageOf(pages, QStringLiteral("end%1").arg(r)), page) << "row " << r;
    }
    EXPECT_GE(pageOf(pages, QStringLiteral("After")), pageOf(pages, QStringLiteral("end89")));
}

// Every kind of text the guide has (paragraphs of one and of several lines, list items, code
// lines, table rows), with a filler before them that grows a little from book to book, so that
// each kind meets a page break at every height of its lines: each numbered line stands on one
// page only, once, and no page repeats a line of the page before.
TEST(PdfBook, NoLineIsWrittenOnTwoPages)
{
    ASSERT_TRUE(manual::missingFonts().isEmpty()) << manual::missingFonts().join(", ").toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int filler = 0; filler < 12; ++filler) {
        QString markdown = QStringLiteral("# Lines\n\n");
        for (int k = 0; k < filler; ++k)
            markdown += QStringLiteral("Filler %1.\n\n").arg(k);
        int n = 0;
        const auto word = [&n] { return QStringLiteral("w%1").arg(n++); };
        for (int round = 0; round < 14; ++round) {
            QString long_;
            for (int w = 0; w < 40; ++w)
                long_ += word() + QStringLiteral(" lorem ipsum ");
            markdown += long_ + QStringLiteral("\n\n") + word() + QStringLiteral(" one line.\n\n");
            markdown += QStringLiteral("- %1 an item\n- %2 another item that runs on for a while "
                                       "and on and on, past the end of its first line to a second "
                                       "one\n\n")
                            .arg(word(), word());
            markdown += QStringLiteral("    %1 code line\n    %2 code line\n\n").arg(word(), word());
            markdown += QStringLiteral("| a | b |\n|---|---|\n| %1 | %2 short |\n| %3 | %4 %5 %6 "
                                       "a cell of some words that wraps onto a second line of "
                                       "the table |\n\n")
                            .arg(word(), word(), word(), word(), word(), word());
        }
        const QList<manual::Part> parts = {
            {manual::Part::Kind::Markdown, QStringLiteral("# Book\n\nTitle page.\n")},
            {manual::Part::Kind::Markdown, markdown}};
        const QString path = dir.filePath(QStringLiteral("lines%1.pdf").arg(filler));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(manual::renderPdf(QStringLiteral("Book"), parts));
        file.close();
        const QStringList pages =
            popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\f');
        ASSERT_GT(pages.size(), 3) << filler;
        for (int w = 0; w < n; ++w) {
            const QRegularExpression name(QStringLiteral("\\bw%1\\b").arg(w));
            int count = 0;
            for (const QString& page : pages)
                count += int(page.count(name));
            EXPECT_EQ(count, 1) << "w" << w << " with filler " << filler;
        }
    }
}

// The same kinds of text, a paragraph and a list item taller than a page among them, after a
// space that grows pixel by pixel, so that the page's end falls on every height within a line of
// each kind: each numbered line stands on one page only, once.
TEST(PdfBook, NoLineIsWrittenOnTwoPagesWhereverThePageEnds)
{
    constexpr int kSpaces = 60; // pixels, more than a line's height
    ASSERT_TRUE(manual::missingFonts().isEmpty()) << manual::missingFonts().join(", ").toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int space = 0; space < kSpaces; ++space) {
        int n = 0;
        const auto word = [&n] { return QStringLiteral("w%1").arg(n++); };
        QString markdown;
        for (int round = 0; round < 8; ++round) {
            QString long_;
            for (int w = 0; w < (round == 3 ? 400 : 12); ++w)
                long_ += word() + QStringLiteral(" lorem ipsum dolor ");
            markdown += long_ + QStringLiteral("\n\n") + word() + QStringLiteral(" one line.\n\n");
            markdown += QStringLiteral("- %1 an item\n\n    %2 code line\n\n").arg(word(), word());
            if (round == 5) {
                markdown += QStringLiteral("- a tall item:");
                for (int w = 0; w < 400; ++w)
                    markdown += u' ' + word() + QStringLiteral(" sit amet");
                markdown += QStringLiteral("\n\n");
            }
            markdown += QStringLiteral("| a | b |\n|---|---|\n| %1 | %2 short |\n| %3 | %4 %5 %6 "
                                       "a cell of some words that wraps onto a second line of "
                                       "the table |\n\n")
                            .arg(word(), word(), word(), word(), word(), word());
            markdown += word() + QStringLiteral(" after a table.\n\n");
        }
        const QList<manual::Part> parts = {
            {manual::Part::Kind::Markdown, QStringLiteral("# Book\n\nTitle page.\n")},
            {manual::Part::Kind::Markdown, QStringLiteral("# Lines\n")},
            {manual::Part::Kind::Html,
             QStringLiteral("<p style=\"margin-top:%1px\">Space.</p>").arg(space)},
            {manual::Part::Kind::Markdown, markdown}};
        const QString path = dir.filePath(QStringLiteral("space%1.pdf").arg(space));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(manual::renderPdf(QStringLiteral("Book"), parts));
        file.close();
        const QStringList pages =
            popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\f');
        ASSERT_GT(pages.size(), 3) << space;
        for (int w = 0; w < n; ++w) {
            const QRegularExpression name(QStringLiteral("\\bw%1\\b").arg(w));
            int count = 0;
            for (const QString& page : pages)
                count += int(page.count(name));
            EXPECT_EQ(count, 1) << "w" << w << " with space " << space;
        }
    }
}

} // namespace
