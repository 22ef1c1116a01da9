// Every text number that the program's code names literally exists in the table.
//
// The scan reads the *.cpp and *.h files below the source folder, leaving out tests, the
// resources, build and hidden folders, and the update assistant (it has a table of its own).
// It looks for calls of the text lookups in kLookups whose first argument starts with a number:
//   resText(1381)            German 1381 and English 4381 must exist;
//   engineText(3943, {name}) the same;
//   resText(1199 + i)        a run of numbers: 1199 or 1200 (and their English twins) must exist.
// A German-only number needs no English twin; a number from 4000 on is checked as it stands.
// Add a new lookup function to kLookups when the code gets one.

#include "resources/texttable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

#ifndef ZV_SOURCE_DIR
#error "ZV_SOURCE_DIR must name the source folder"
#endif

namespace {

constexpr int kEnglish = 3000;

const QStringList kLookups = {"resText", "engineText", "texttable::text"};
const QStringList kSkippedFolders = {"tests", "resources", "updater"};

bool germanOnly(int number)
{
    return number >= 3146 && number <= 3169; // the adverts beyond the English table's count
}

bool exists(int number)
{
    if (!texttable::contains(number))
        return false;
    return number >= 4000 || germanOnly(number) || texttable::contains(number + kEnglish);
}

bool skipped(const QString& relativePath)
{
    for (const QString& part : relativePath.split(u'/')) {
        if (part.startsWith(u'.') || part.startsWith(u"build") || kSkippedFolders.contains(part))
            return true;
    }
    return false;
}

// "file:line: resText(1234" for every literal number the table lacks.
QStringList missingNumbers(const QString& relativePath, const QString& source)
{
    static const QRegularExpression call(QStringLiteral(R"((?<!\w)(?:%1)\s*\(\s*(\d+)\s*(\+)?)")
                                             .arg(kLookups.join(u'|')));
    QStringList missing;
    for (const QRegularExpressionMatch& m : call.globalMatch(source)) {
        const int number = m.captured(1).toInt();
        const bool run = m.hasCaptured(2);
        if (exists(number) || (run && exists(number + 1)))
            continue;
        const int line = int(source.left(m.capturedStart()).count(u'\n')) + 1;
        missing << QStringLiteral("%1:%2: %3").arg(relativePath).arg(line).arg(m.captured(0));
    }
    return missing;
}

TEST(TextNumbers, ScanFindsLiteralCallsAndRuns)
{
    // 999 and 7000 lie outside the numbered range, so the table never holds them.
    const QString code = "a = ComBas::resText(1381);\n"
                         "b = engineText(\n  999, {x});\n"
                         "c = resText(1199 + i);\n"
                         "d = texttable::text(7000 + k);\n"
                         "e = presText(999); f = resText(id);\n";
    const QStringList missing = missingNumbers("x.cpp", code);
    ASSERT_EQ(missing.size(), 2) << missing.join(u'\n').toStdString();
    EXPECT_EQ(missing[0].toStdString(), "x.cpp:2: engineText(\n  999");
    EXPECT_EQ(missing[1].toStdString(), "x.cpp:5: texttable::text(7000 +");
}

TEST(TextNumbers, EveryNumberTheCodeNamesExists)
{
    const QDir root(QStringLiteral(ZV_SOURCE_DIR));
    ASSERT_TRUE(root.exists());
    QStringList missing;
    int files = 0;
    QDirIterator it(root.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relativePath = root.relativeFilePath(it.next());
        if (skipped(relativePath))
            continue;
        QFile file(it.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
        missing << missingNumbers(relativePath, QString::fromUtf8(file.readAll()));
        ++files;
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(missing.isEmpty()) << "text numbers missing from the table:\n"
                                   << missing.join(u'\n').toStdString();
}

} // namespace
