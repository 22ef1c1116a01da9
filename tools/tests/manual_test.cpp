#include "functions/functiontable.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The output of a poppler tool on the file, empty when it failed.
QString popplerOutput(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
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
        const QString path = QStringLiteral(MANUAL_DIR "/") + QString::fromLatin1(m.file);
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

} // namespace
