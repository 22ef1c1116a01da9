#include "platform/core/atomicwrite.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using DataExchange = DriverHome;

std::vector<std::vector<double>> columnsOf(const MatrixStore& store, const QString& name,
                                           bool imag = false)
{
    std::vector<std::vector<double>> out;
    for (const FieldColumn& c : store.field(store.findMatrix(name, imag).value()).columns)
        out.push_back(c.values);
    return out;
}

// Evaluates a line that must succeed.
void run(EvalDriver& driver, const QString& line)
{
    const QString result = driver.evaluateLine(line);
    ASSERT_FALSE(result.startsWith("! ")) << line.toStdString() << ": " << result.toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(DataExchange, LoadFromTheClipboardAndFiles)
{
    EvalDriver driver({"en", "rad", "point", ""});
    const MatrixStore& store = driver.state().matrices;
    driver.clipboard() = "1\t2\r\n3\t4\r\n\r\n5\t6\r\n";
    ASSERT_EQ(driver.evaluateLine("a := load(#)"), " a := \\n 1 \t 2\\n 3 \t 4\\n");
    EXPECT_EQ(columnsOf(store, "a"), (std::vector<std::vector<double>>{{1, 3}, {2, 4}}));
    const MatrixField& a = store.field(store.findMatrix("a").value());
    EXPECT_EQ(a.dataType, "yy");
    EXPECT_EQ(a.columns[0].header, "#");
    EXPECT_EQ(a.columns[1].header, "#");

    driver.clipboard() = "1\t2\t3\r\n4\t5\t6";
    run(driver, "b := load(#; xny)");
    EXPECT_EQ(columnsOf(store, "b"), (std::vector<std::vector<double>>{{1, 4}, {3, 6}}));
    EXPECT_EQ(store.field(store.findMatrix("b").value()).dataType, "xy");

    driver.clipboard() = "1\t2+3*i";
    run(driver, "c := load(#)");
    EXPECT_EQ(columnsOf(store, "c"), (std::vector<std::vector<double>>{{1}, {2}}));
    EXPECT_EQ(columnsOf(store, "c", true), (std::vector<std::vector<double>>{{0}, {3}}));

    QTemporaryDir dir;
    const QString f = dir.filePath("data.txt");
    writeFile(f, "\xEF\xBB\xBF" "a;b\r\n1,5;2\r\n\r\n3;2*2\r\n");
    run(driver, "d := load(" + f + "; all; 1; comma; semicolon)");
    EXPECT_EQ(columnsOf(store, "d"), (std::vector<std::vector<double>>{{1.5, 3}, {2, 4}}));
    EXPECT_EQ(store.field(store.findMatrix("d").value()).columns[0].header, f);

    // Ragged lines: short ones padded with 0, extra pieces ignored.
    driver.clipboard() = "1\t2\r\n3\r\n4\t5\t6";
    run(driver, "rag := load(#)");
    EXPECT_EQ(columnsOf(store, "rag"), (std::vector<std::vector<double>>{{1, 3, 4}, {2, 0, 5}}));

    driver.clipboard() = "  ";
    EXPECT_TRUE(driver.evaluateLine("load(#)").contains("No valid data found!"));
    // No file and no dialog: canceled.
    EXPECT_TRUE(driver.evaluateLine("load()").contains("Evaluation canceled"));
}

TEST_F(DataExchange, CellsOfImportedDataOnlyCalculate)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString evil = dir.filePath("evil.txt");
    run(driver, "v := 3");
    driver.evaluateLine("M := matrix(1:2)");
    for (const char* cell : {"save(x;evil.txt)", "save(x;#)", "M", "M(1;1)", "sum(k;k;1;3)"}) {
        driver.clipboard() = QStringLiteral("1\t%1").arg(cell);
        const QString line = driver.evaluateLine("load(#)");
        EXPECT_TRUE(line.startsWith("! ")) << cell << " " << line.toStdString();
        EXPECT_EQ(driver.clipboard(), QStringLiteral("1\t%1").arg(cell));
    }
    EXPECT_FALSE(QFile::exists("evil.txt"));
    EXPECT_FALSE(driver.state().restrictedEvaluation);
    // Numbers, operators, constants, variables and pure functions still work.
    driver.clipboard() = "2*2\tv*2\tsqr(16)";
    run(driver, "ok := load(#)");
    EXPECT_EQ(columnsOf(driver.state().matrices, "ok"),
              (std::vector<std::vector<double>>{{4}, {6}, {4}}));
}

TEST_F(DataExchange, SaveToTheClipboardAndBackFromAFile)
{
    EvalDriver driver({"en", "rad", "point", ""});
    driver.evaluateLine("m := matrix(1:-2; 3.5:4)");
    EXPECT_EQ(driver.evaluateLine("save(m; #)"), "-");
    EXPECT_EQ(driver.clipboard(), " 1\t-2\r\n 3.5\t 4");
    driver.evaluateLine("save(m; #; default; comma; semicolon)");
    EXPECT_EQ(driver.clipboard(), " 1;-2\r\n 3,5; 4");
    driver.evaluateLine("save(2+3*i; #)");
    EXPECT_EQ(driver.clipboard(), "2 + i\u00B73");

    QTemporaryDir dir;
    const QString f = dir.filePath("m.txt");
    driver.evaluateLine("A := matrix(1.25:-7; 1e-3:12345678)");
    EXPECT_EQ(driver.evaluateLine("save(A; " + f + ")"), "-");
    run(driver, "B := load(" + f + ")");
    EXPECT_EQ(columnsOf(driver.state().matrices, "B"), columnsOf(driver.state().matrices, "A"));

    // A failed write is an error text, nothing more.
    const QString bad = driver.evaluateLine("save(A; " + dir.filePath("no/such/dir.txt") + ")");
    EXPECT_TRUE(bad.contains("could not be written")) << bad.toStdString();
}

TEST_F(DataExchange, AFullDiskKeepsTheOldFileAndTheErrorNamesIt)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString f = dir.filePath("m.txt");
    writeFile(f, "old data");
    driver.evaluateLine("A := matrix(1:2; 3:4)");
    for (const qint64 space : {0, 10}) {
        atomicwrite::setSpaceLeftForTests(space);
        const QString error = driver.evaluateLine("save(A; " + f + ")");
        atomicwrite::setSpaceLeftForTests(-1);
        EXPECT_TRUE(error.contains("could not be written") && error.contains(f))
            << error.toStdString();
        QFile old(f);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old data"));
    }
    EXPECT_EQ(driver.evaluateLine("save(A; " + f + ")"), "-");
}

TEST_F(DataExchange, EditOpensAnEditorOrReportsTheMissingSpreadsheet)
{
    EvalDriver driver({"en", "rad", "point", ""});
    driver.evaluateLine("m := matrix(1:2; 3:4)");
    driver.clipboard() = "kept";
    EXPECT_EQ(driver.evaluateLine("edit(m)"), "-");
    EXPECT_EQ(driver.editorTexts(), QStringList{" 1\t 2\r\n 3\t 4"});
    EXPECT_TRUE(driver.evaluateLine("edit(m; 1)").contains("CSV files"));
    EXPECT_EQ(driver.clipboard(), "kept");
    EXPECT_TRUE(driver.evaluateLine("edit(5)").startsWith("! "));
}

} // namespace
