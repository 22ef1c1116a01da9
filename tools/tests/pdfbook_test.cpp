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

} // namespace
