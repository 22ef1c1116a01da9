// File names reach save and load exactly as typed: each file is written and read under its own
// name, and every other file of the folder stays byte for byte.

#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

class TypedFileNames : public DriverHome {
protected:
    void SetUp() override
    {
        DriverHome::SetUp();
        ASSERT_TRUE(folder.isValid());
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder);
        DriverHome::TearDown();
    }

    // Files that a rewritten name would hit, each with a content of its own.
    void writeBystanders(const QStringList& names)
    {
        for (const QString& name : names) {
            const QByteArray content = "bystander " + name.toUtf8() + "\n";
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), content.size());
            bystanders[name] = content;
        }
    }

    void expectBystandersUnchanged()
    {
        for (const auto& [name, content] : bystanders)
            EXPECT_EQ(contentOf(folder.filePath(name)), content) << name.toStdString();
    }

    QTemporaryDir folder;
    QString previousFolder;
    std::map<QString, QByteArray> bystanders;
};

TEST_F(TypedFileNames, EachFileIsWrittenAndReadUnderItsOwnName)
{
    writeBystanders({"x+y.txt", "a.b.txt", "2*x.txt", "2020-01-05*report.txt", "two blanks.txt",
                     "p-q.txt", "2*y.txt", "run1e5*x.txt", "1,5.txt"});
    const struct {
        const char* name;
        bool absolute; // typed with the folder's path in front
    } cases[] = {
        {"x--y.txt", true},  {"a,b.txt", false},   {"2x.txt", false},
        {"2020-01-05report.txt", false}, {"two  blanks.txt", false}, {"p+-q.txt", true},
        {"2y.txt", false},   {"run1e5x.txt", false}, {"1.5.txt", false},
    };
    EvalDriver driver({"en", "rad", "point", "0"});
    int value = 1; // one digit each: the matrix line shows it as it is
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString typed = c.absolute ? folder.filePath(name) : name;
        SCOPED_TRACE(c.name);
        const QString saved =
            driver.evaluateLine(QStringLiteral("save(%1;%2)").arg(value).arg(typed));
        EXPECT_FALSE(saved.startsWith(QLatin1String("!"))) << saved.toStdString();
        ASSERT_TRUE(QFileInfo(folder.filePath(name)).isFile());
        EXPECT_TRUE(contentOf(folder.filePath(name)).contains(QByteArray::number(value)));
        const QString loaded = driver.evaluateLine(QStringLiteral("load(%1)").arg(typed));
        EXPECT_TRUE(loaded.endsWith(QStringLiteral("\\n %1\\n").arg(value))) << loaded.toStdString();
        ++value;
    }
    expectBystandersUnchanged();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(),
              qsizetype(bystanders.size() + std::size(cases)));
}

TEST_F(TypedFileNames, TheDecimalCommaLeavesFileNamesAlone)
{
    writeBystanders({"m,csv", "m.csv"});
    EvalDriver driver({"de", "rad", "comma", "0"});
    EXPECT_EQ(driver.evaluateLine("save(7;m.csv)"), "-"); // a command: no line
    EXPECT_NE(contentOf(folder.filePath("m.csv")), bystanders["m.csv"]);
    bystanders.erase("m.csv");
    expectBystandersUnchanged();
    const QString loaded = driver.evaluateLine("load(m.csv)");
    EXPECT_TRUE(loaded.contains(QLatin1String(" 7"))) << loaded.toStdString();
}

// Double quotes around a file name are the usual way to write one with blanks: the name is what
// stands inside them, relative or absolute, its ";" and ")" too.
TEST_F(TypedFileNames, QuotesAroundANameAreNotPartOfIt)
{
    writeBystanders({"\"a b.txt\"", "a b.txt\"", "ab.txt", "semi", "colon.txt\"", "\"semi",
                     "par"});
    EvalDriver driver({"en", "rad", "point", "0"});
    const struct {
        const char* typed; // between the "save(n;" and the ")"
        const char* name;  // the file that must hold n
    } cases[] = {
        {"\"a b.txt\"", "a b.txt"},
        {" \"two  blanks.txt\" ", "two  blanks.txt"},
        {"\" lead.txt\"", " lead.txt"},
        {"\"x+y.csv\"", "x+y.csv"},
        // A ";" or ")" inside the quotes belongs to the name.
        {"\"semi;colon.txt\"", "semi;colon.txt"},
        {"\"par)en(s.txt\"", "par)en(s.txt"},
        {"\"a;b)c.txt\"", "a;b)c.txt"},
    };
    int value = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(driver.evaluateLine(QStringLiteral("save(%1;%2)").arg(value).arg(typed)), "-");
        EXPECT_EQ(contentOf(folder.filePath(QString::fromUtf8(c.name))).trimmed(),
                  QByteArray::number(value));
        const QString loaded = driver.evaluateLine(QStringLiteral("load(%1)").arg(typed));
        EXPECT_TRUE(loaded.endsWith(QStringLiteral("\\n %1\\n").arg(value))) << loaded.toStdString();
        ++value;
    }
    // An absolute path in quotes.
    const QString path = folder.filePath(QStringLiteral("in folder.txt"));
    EXPECT_EQ(driver.evaluateLine(QStringLiteral("save(9;\"%1\")").arg(path)), "-");
    EXPECT_EQ(contentOf(path).trimmed(), QByteArray("9"));
    // The statement goes on after the call: the quoted ")" and ";" end nothing.
    EXPECT_EQ(driver.evaluateLine(QStringLiteral("save(8;\"q)r;s.txt\"); 2+3")), " 5");
    EXPECT_EQ(contentOf(folder.filePath(QStringLiteral("q)r;s.txt"))).trimmed(), QByteArray("8"));
    expectBystandersUnchanged();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(),
              qsizetype(bystanders.size() + std::size(cases) + 2));
}

} // namespace
