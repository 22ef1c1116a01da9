#include "functions/tests/loadproposal.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <optional>
#include <random>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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

    // The header count holds for the clipboard too.
    driver.clipboard() = "x\ty\r\n1\t2\r\n3\t4\r\n";
    run(driver, "h := load(#; all; 1)");
    EXPECT_EQ(columnsOf(store, "h"), (std::vector<std::vector<double>>{{1, 3}, {2, 4}}));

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
    EXPECT_TRUE(bad.contains("could not be written: No such file or directory")) << bad.toStdString();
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

    // Rows go to the disk as they are made: the disk fills up half way through.
    QByteArray rows;
    for (int i = 0; i < 100000; ++i)
        rows += QByteArray::number(i) + "\t2.5\n";
    writeFile(dir.filePath("big.txt"), rows);
    run(driver, "big := load(" + dir.filePath("big.txt") + ")");
    atomicwrite::setSpaceLeftForTests(300000);
    const QString error = driver.evaluateLine("save(big; " + f + ")");
    atomicwrite::setSpaceLeftForTests(-1);
    EXPECT_TRUE(error.contains("could not be written") && error.contains(f)) << error.toStdString();
    QFile kept(f);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(" 1\t 2\r\n 3\t 4"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"big.txt", "m.txt"})); // no temporary file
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

// One row of the load table: the file's bytes, the arguments after the file name, and the
// columns of the matrix, or the pieces of the message (line, column, cell as in the file).
struct LoadCase {
    const char* what;
    QByteArray bytes;
    const char* arguments;
    std::vector<std::vector<double>> columns;
    std::vector<const char*> message;
};

TEST_F(DataExchange, FilesOtherProgramsWriteLoadRightOrNameTheCell)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const std::vector<LoadCase> cases = {
        {"python csv, German dialect", "1,5;2,25\r\n3;-4\r\n", "all; 0; comma; semicolon",
         {{1.5, 3}, {2.25, -4}}, {}},
        {"numpy savetxt, blank separated",
         "1.000000000000000000e+00 3.750000000000000000e+00\n"
         "-2.500000000000000000e-01 1.000000000000000021e-02\n",
         "all; 0; point; space", {{1, -0.25}, {3.75, 0.01}}, {}},
        {"numpy savetxt under the tab separator",
         "1.000000000000000000e+00 3.750000000000000000e+00\n", "", {},
         {"line 1, column 1", "1.000000000000000000e+00 3.750000000000000000e+00", "not a number"}},
        {"blank runs and leading blanks", "  1   2\n\t3 \t 4  \n", "all; 0; point; space",
         {{1, 3}, {2, 4}}, {}},
        {"Fortran d exponent", "  1.5D+02  2.0d-01\n -3.0D0 1d3\n", "all; 0; point; space",
         {{150, -3}, {0.2, 1000}}, {}},
        {"hexadecimal and octal", "&hFF\t&o17\n", "", {{255}, {15}}, {}},
        {"quoted spreadsheet cells", "\"1,5\",\"-2\"\r\n\"3\",4\r\n", "all; 0; comma; comma",
         {{1.5, 3}, {-2, 4}}, {}},
        {"separator typed as itself", "1,2\n3,4\n", "all; 0; point; ,", {{1, 3}, {2, 4}}, {}},
        {"unknown separator word", "1,2\n", "all; 0; point; xyz", {},
         {"xyz", "point, comma, semicolon, tab, space and newline"}},
        {"unknown decimal word", "1,2\n", "all; 0; dot; comma", {}, {"dot", "point, comma"}},
        {"a longer line", "1 2\n3 4 5\n6\n", "all; 0; point; space", {},
         {"line 2: 3 cell(s), 2 expected"}},
        {"a shorter line", "1\t2\n\n3\n", "", {}, {"line 3: 1 cell(s), 2 expected"}},
        {"data type takes more than the line has", "1\t2\n", "xny", {},
         {"line 1: 1 cell(s), 2 expected"}},
        {"lone CR ends a line", "1\t2\r3\t4\r", "", {{1, 3}, {2, 4}}, {}},
        {"UTF-16 with byte-order mark", QByteArray("\xFF\xFE" "1\0\t\0" "2\0\n\0", 10), "",
         {{1}, {2}}, {}},
        {"UTF-16 without byte-order mark", QByteArray("1\0\t\0" "2\0\n\0", 8), "", {},
         {"UTF-16 text without a byte-order mark"}},
        {"Windows-1252 header", "L\xE4nge\tZeit\r\n1\t2\r\n", "all; 1", {{1}, {2}}, {}},
        {"Unicode minus", "\xE2\x88\x92" "4\t1e\xE2\x88\x92" "2\n", "", {{-4}, {0.01}}, {}},
        {"formulas still calculate", "2*2\t3+4*i\n", "", {{4}, {3}}, {}},
        {"the compile's own exponent mark", "1\t2\xC2\xAA" "3\n", "", {},
         {"line 1, column 2", "Unknown term", "\xC2\xAA"}},
        {"the compile's own argument separator", "1\t2\xC2\xAC" "3\n", "", {},
         {"line 1, column 2", "Unknown term", "\xC2\xAC"}},
        {"gnuplot table with its flag column", "# Curve 0 of 1, 5 points\n# x y type\n 0  1  i\n",
         "xyn; 2; point; space", {{0}, {1}}, {}},
        {"gnuplot flag column read", " 0  1  i\n", "all; 0; point; space", {},
         {"line 1, column 3", "not a number"}},
        {"a header that is no formula", "Zeit [s]\tU\n1\t2\n", "", {},
         {"line 1, column 1", "Zeit [s]"}},
        {"a header line without a header count", "# Curve 0 of 1, 5 points\n1\n", "", {},
         {"line 1, column 1", "# Curve 0 of 1, 5 points"}},
        // Headers: the first line, or a line of # or %, hints at the header count.
        {"a header of names", "x\ty\n1\t2\n", "", {},
         {"line 1, column 1", "x", "not a number", "Is line 1 a header?", "; all; 1)"}},
        {"numpy savetxt header", "# x\ty\n1.000000000000000000e+00\t2.000000000000000000e+00\n", "",
         {}, {"line 1, column 1", "# x", "not a number", "; all; 1)"}},
        {"octave comment under blanks", "% Created by Octave\n% name: A\n 1 2\n",
         "all; 0; point; space", {}, {"line 1, column 1", "%", "; all; 2; point; space)"}},
        {"a header after one header line", "title\nZeit [s]\tU\n1\t2\n", "all; 1", {},
         {"line 2, column 1", "Zeit [s]", "Is line 2 a header?", "; all; 2)"}},
        // A spreadsheet's grouped digits: under the decimal comma a point stands only between
        // groups of three digits; under the decimal point a comma only before a decimal part.
        {"German spreadsheet, grouped cells", "Nr;Umsatz;Kosten\r\n2;1.275,71;1.035,06\r\n"
                                              "3;12.000,00;-1.234\r\n4;\"1.234.567,5\";0,5\r\n",
         "all; 1; comma; semicolon", {{2, 3, 4}, {1275.71, 12000, 1234567.5}, {1035.06, -1234, 0.5}},
         {}},
        {"a point that breaks the grouping", "1.234;2,5\r\n1.5;3\r\n", "all; 0; comma; semicolon",
         {}, {"line 2, column 1", "1.5", "not a number"}},
        {"grouping cut short", "1;2,5\r\n1.23.4;3\r\n", "all; 0; comma; semicolon", {},
         {"line 2, column 1", "1.23.4", "not a number"}},
        {"a point with an exponent under the decimal comma", "1,5\n2.5e3\n",
         "all; 0; comma; semicolon", {}, {"line 2, column 1", "2.5e3", "not a number"}},
        {"grouped by commas under the decimal point", "1,234.5\t-12,000.00\n", "",
         {{1234.5}, {-12000}}, {}},
        {"a point before three digits under the decimal point", "1.234\t15.000\n", "",
         {{1.234}, {15}}, {}},
        // Swiss grouping by apostrophes, typed or typeset, alone and in formulas.
        {"apostrophe groups", "1'234.5*2\t(1\xE2\x80\x99" "234.5)\t-12'345'678\n", "",
         {{2469}, {-1234.5}, {-12345678}}, {}},
        {"apostrophe groups under the decimal comma", "1'234,5;2\n", "all; 0; comma; semicolon",
         {{1234.5}, {2}}, {}},
        {"apostrophe groups with the other decimal mark", "1'234,5\t2\n", "", {},
         {"line 1, column 1", "1'234,5", "not a number", "With the decimal sign comma"}},
        {"apostrophe groups cut short", "1'23.5\t2\n", "", {}, {"line 1, column 1", "1'23.5"}},
        {"a sign no number holds", "1\t25 \xC2\xB0" "C\n", "", {},
         {"line 1, column 2", "The number ends at the sign \xC2\xB0"}},
        // A dotted month is no number: under the decimal comma in any form, under the decimal
        // point with its leading zero.
        {"a dotted month under the decimal comma", "01.2024;854,30\r\n", "all; 0; comma; semicolon",
         {}, {"line 1, column 1", "01.2024", "not a number"}},
        {"a short dotted month under the decimal comma", "1,5;2\r\n3.2024;854,30\r\n",
         "all; 0; comma; semicolon", {}, {"line 2, column 1", "3.2024", "not a number"}},
        {"a dotted month under the decimal point", "1.5\t2\n01.2024\t854.30\n", "", {},
         {"line 2, column 1", "01.2024", "not a number"}},
        // One mark for the decimals and the separator: only quoted cells tell the cells apart.
        {"decimal comma and separator comma", "1,5,2,5\n", "all; 0; comma; comma", {},
         {"line 1", "both comma", "quoted"}},
        {"decimal point and separator point", "1.5.2.5\n", "all; 0; point; point", {},
         {"line 1", "both point", "quoted"}},
        {"decimal comma and separator comma, quoted", "\" 1,5\",\"-2\", 3\n", "all; 0; comma; comma",
         {{1.5}, {-2}, {3}}, {}},
        // Cells with signed exponents calculate; an exponent beyond the range is an overflow.
        {"formulas with signed exponents", "2*1e-5\t2.5E-3*2\t(1e-3)\t1e-07 + i\xC2\xB7" "2e-08\n",
         "", {{2e-5}, {5e-3}, {-1e-3}, {1e-7}}, {}},
        {"an exponent beyond the range", "1\t1e+400\n", "", {}, {"line 1, column 2", "1e+400", "verflow"}},
        // Words that stand for a value are no header; a header of other names with another
        // separator gets the call with that separator.
        {"a comma-separated header", "a,b\n1,2\n", "", {}, {"Is line 1 a header?", "; all; 1; point; comma)"}},
        // Empty cells: pandas writes NaN as nothing; loggers end every line with the separator.
        {"pandas NaN", "a,b,c\n1.5,,3\n,2,\n", "all; 1; point; comma", {{1.5, 0}, {0, 2}, {3, 0}},
         {}},
        {"a separator at the end of every line", "1\t2\t\r\n3\t4\t\r\n", "", {{1, 3}, {2, 4}}, {}},
        {"the same under a data type", "1\t2\t\n3\t4\t\n", "xy", {{1, 3}, {2, 4}}, {}},
        {"an empty last cell that is no line end", "1,,3,\n4,5,6,\n", "all; 0; point; comma",
         {{1, 4}, {0, 5}, {3, 6}}, {}},
        {"empty last cells on some lines only", "1\t2\t\n3\t4\t5\n", "",
         {{1, 3}, {2, 4}, {0, 5}}, {}},
        // A ? where a code page lost a minus or a narrow blank, and an operator that a typed
        // line would drop at the start, are no number.
        {"a minus a code page lost", "?1,5;2\r\n3;4\r\n", "all; 0; comma; semicolon", {},
         {"line 1, column 1", "?1,5", "not a number", "code page could not write"}},
        {"a narrow blank a code page lost", "1?234,5;2\r\n", "all; 0; comma; semicolon", {},
         {"line 1, column 1", "1?234,5", "code page could not write"}},
        {"a leading operator", "1,5;2\r\n*3;4\r\n", "all; 0; comma; semicolon", {},
         {"line 2, column 1", "*3", "not a number"}},
        {"a leading slash", "1\t/3\n", "", {}, {"line 1, column 2", "/3", "not a number"}},
        // Pipes between numbers part cells: no "or" of a formula.
        {"a pipe under the tab separator", "1.5|2.25\n", "", {},
         {"line 1, column 1", "1.5|2.25", "The line holds no separator tab; it holds: |",
          "; all; 0; point; |)"}},
        {"a database client's pipes under the tab separator", "5 | 3\n12 | 10\n", "", {},
         {"line 1, column 1", "5 | 3", "; all; 0; point; |)"}},
        {"pipes as typed", "5 | 3\n12 | 10\n", "all; 0; point; |", {{5, 12}, {3, 10}}, {}},
        // Lakh grouping under the decimal point, in quotes of a comma file and unquoted.
        {"lakh grouping", "\"1,23,456.78\",\"-12,34,567\"\n", "all; 0; point; comma",
         {{123456.78}, {-1234567}}, {}},
        {"lakh grouping with decimals in a tab file", "1,00,00,000.50\t2\n", "",
         {{10000000.5}, {2}}, {}},
        {"lakh grouping cut short", "1,23,45.6\t2\n", "", {}, {"line 1, column 1", "1,23,45.6"}},
        {"two commas or more group under the decimal point", "1,234,567\t-12,34,567\n", "",
         {{1234567}, {-1234567}}, {}},
    };
    // Month periods as pandas writes them, month and year, Fortran's exponents of three digits
    // without their letter.
    for (const char* cell : {"1,5", "2024-01-05", "2024/01/05", "05.01.2024", "1e",
                             "1 2", "1.0 -2.0", "pi", "e", "1.2.3", "1,5", "2024-01", "2024-12",
                             "12/2024", "1/2024", "1.5-300", "0.15000000-299", "-1.5+300"}) {
        QByteArray bytes = QByteArray("7\t8\n9\t") + cell + "\n";
        const_cast<std::vector<LoadCase>&>(cases).push_back(
            {cell, bytes, "", {}, {"line 2, column 2", cell, "not a number"}});
    }
    int k = 0;
    for (const LoadCase& c : cases) {
        const QString f = dir.filePath(QStringLiteral("f%1.txt").arg(k++));
        writeFile(f, c.bytes);
        const QString arguments = QString(c.arguments).isEmpty() ? QString()
                                                                 : "; " + QString(c.arguments);
        const QString result = driver.evaluateLine("m := load(" + f + arguments + ")");
        if (c.message.empty()) {
            ASSERT_FALSE(result.startsWith("! ")) << c.what << ": " << result.toStdString();
            EXPECT_EQ(columnsOf(driver.state().matrices, "m"), c.columns) << c.what;
            continue;
        }
        EXPECT_TRUE(result.startsWith("! ")) << c.what << ": " << result.toStdString();
        for (const char* piece : c.message)
            EXPECT_TRUE(result.contains(QString::fromUtf8(piece))) << c.what << ": "
                                                                   << result.toStdString();
        if (!QString(c.what).startsWith("unknown")) { // the file is named (a long path cut)
            EXPECT_TRUE(result.contains(QFileInfo(f).fileName())) << c.what << ": "
                                                                             << result.toStdString();
        }
    }
    for (const char* word : {"True", "NA", "nan", "-inf"}) {
        writeFile(dir.filePath("w.txt"), QByteArray("1\t") + word + "\n");
        const QString result = driver.evaluateLine("load(" + dir.filePath("w.txt") + ")");
        EXPECT_TRUE(result.startsWith("! ") && !result.contains("header")) << result.toStdString();
    }
    // The complex formula's imaginary part.
    writeFile(dir.filePath("c.txt"), "2*2\t3+4*i\n");
    run(driver, "c := load(" + dir.filePath("c.txt") + ")");
    EXPECT_EQ(columnsOf(driver.state().matrices, "c", true),
              (std::vector<std::vector<double>>{{0}, {4}}));
}

TEST_F(DataExchange, EmptyCellsAreSaidAfterTheMatrix)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString f = dir.filePath("nan.csv");
    writeFile(f, "a,b,c\n1.5,,3\n,2,\n"); // pandas: NaN as an empty cell
    const QString result = driver.evaluateLine("m := load(" + f + "; all; 1; point; comma)");
    EXPECT_TRUE(result.endsWith("' 3 empty cell(s) were read as 0 (first: line 2, column 2)\\n"))
        << result.toStdString();
    writeFile(f, "1\t2\t\n3\t4\t\n");
    EXPECT_FALSE(driver.evaluateLine("m := load(" + f + ")").contains("empty"));
    writeFile(f, "1\t2\n3\t\n");
    EXPECT_TRUE(driver.evaluateLine("m := load(" + f + ")")
                    .contains("' 1 empty cell(s) were read as 0 (first: line 2, column 2)"));
}

// Cells a typed call reads, but not as they stand: amounts without their currency sign, ranges
// and phone numbers as formulas. The line below the matrix says so.
TEST_F(DataExchange, CellsReadAnotherWayAreSaidBelowTheMatrix)
{
    const struct {
        const char* lang;
        QByteArray bytes;
        const char* arguments;
        std::vector<std::vector<double>> columns;
        const char* said;
    } cases[] = {
        {"en", "-85,40 \xE2\x82\xAC;1.414,60 \xE2\x82\xAC\n\xE2\x82\xAC -3,5;\xE2\x82\xAC" "2\n",
         "all; 0; comma; semicolon", {{-85.4, -3.5}, {1414.6, 2}},
         "' 4 cell(s) were read without the currency sign \xE2\x82\xAC (first: line 1, column 1)"},
        {"en", "$5\t\xC2\xA3" "3.5\n-$1,234.50\t\xE2\x82\xB9" "7\n", "", {{5, -1234.5}, {3.5, 7}},
         "' 4 cell(s) were read without the currency sign $, \xC2\xA3, \xE2\x82\xB9 (first: line 1, column 1)"},
        {"de", "Name;Alter;Betrag\nM\xC3\xBCller;20-29;1,50\n", "nyy; 1; comma; semicolon",
         {{-9}, {1.5}},
         "' 1 Zelle(n) wie 20-29 als Formel gelesen, das ist -9 (die erste: Zeile 2, Spalte 2)"},
        {"en", "(18358)|-424|13\n(147)|-288|8\n", "", {{18358 | -424 | 13, 147 | -288 | 8}},
         "' 2 cell(s) such as (18358)|-424|13 were read as formulas, in which | is \"or\", which "
         "gives -1 (first: line 1, column 1); the separator | parts such cells"},
        {"en", "1\t030-1234567\n2\t4711-0815\n", "", {{1, 2}, {-1234537, 3896}},
         "' 2 cell(s) such as 030-1234567 were read as formulas, which gives -1234537 (first: line 1, "
         "column 2)"},
    };
    QTemporaryDir dir;
    const QString f = dir.filePath("said.csv");
    for (const auto& c : cases) {
        const bool de = QString(c.lang) == "de";
        EvalDriver driver({c.lang, "rad", de ? "comma" : "point", ""});
        writeFile(f, c.bytes);
        const QString arguments = QString(c.arguments).isEmpty() ? QString() : "; " + QString(c.arguments);
        const QString result = driver.evaluateLine("m := load(" + f + arguments + ")");
        ASSERT_FALSE(result.startsWith("! ")) << c.bytes.toStdString() << result.toStdString();
        EXPECT_EQ(columnsOf(driver.state().matrices, "m"), c.columns) << c.bytes.toStdString();
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.said))) << result.toStdString();
    }
    // A cell that is no number for another sign than its own: no word on where a number ends.
    EvalDriver driver({"de", "rad", "comma", ""});
    writeFile(f, "Kontonummer:;DE12 3456 7890\r\n");
    const QString label = driver.evaluateLine("load(" + f + ")");
    EXPECT_TRUE(label.startsWith("! ") && !label.contains("Die Zahl endet")) << label.toStdString();
    writeFile(f, "Konto: 12345\r\n");
    const QString labelled = driver.evaluateLine("load(" + f + ")");
    EXPECT_TRUE(labelled.startsWith("! ") && !labelled.contains("Die Zahl endet")) << labelled.toStdString();
    writeFile(f, "Zeit;Wert\n10:30:00;1,5\n");
    EXPECT_TRUE(driver.evaluateLine("load(" + f + "; all; 1; comma; semicolon)")
                    .contains("Die Zahl endet am Zeichen :"));
}

// A cell of a whole long line, as a wrong separator makes it: the message quotes its start and
// its length, and names the separators the line holds.
TEST_F(DataExchange, ALongCellIsQuotedShortWithTheSeparatorsItHolds)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString f = dir.filePath("wide.tsv");
    QByteArray line;
    for (int j = 0; j < 20000; ++j)
        line += QByteArray::number(j * 0.25) + (j + 1 < 20000 ? "\t" : "\n");
    writeFile(f, line + line + line + line + line);
    const QString result = driver.evaluateLine("WW := load(" + f + "; all; 0; point; comma)");
    EXPECT_TRUE(result.startsWith("! ")) << result.left(300).toStdString();
    // The message with the call that loads the file still fits the screen.
    EXPECT_LT(result.size(), 800) << result.left(1000).toStdString();
    for (const QString& piece :
         {QStringLiteral("line 1, column 1"), QString::fromLatin1(line.left(40)), QStringLiteral("\u2026"),
          QStringLiteral("(%1 characters)").arg(line.size() - 1),
          QStringLiteral("holds no separator comma; it holds: tab")})
        EXPECT_TRUE(result.contains(piece)) << piece.toStdString() << " in "
                                            << result.toStdString();

    // The same line of the clipboard.
    driver.clipboard() = QString::fromLatin1(line);
    EXPECT_TRUE(driver.evaluateLine("load(#; all; 0; point; semicolon)")
                    .contains("holds no separator semicolon; it holds: tab"));
    // Grouped thousands on the clipboard under the decimal comma.
    driver.clipboard() = "1.234\t2\r\n";
    run(driver, "G := load(#; all; 0; comma)");
    EXPECT_EQ(columnsOf(driver.state().matrices, "G"), (std::vector<std::vector<double>>{{1234}, {2}}));
}

// Each value of the file in row order, as written.
QStringList cellsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList cells;
    for (const QString& row : QString::fromUtf8(file.readAll()).split("\r\n"))
        for (const QString& cell : row.split('\t'))
            cells << cell.trimmed();
    return cells;
}

// Python's formatting of the same doubles, rounded once from the binary value: the reference.
QStringList formattedByPython(const std::vector<double>& values, const char* kind)
{
    QString input;
    for (double v : values)
        input += QString::number(v, 'g', 17) + '\n';
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys\n"
                  "kind = sys.argv[1]\n"
                  "for line in sys.stdin.read().split():\n"
                  "    x = float(line)\n"
                  "    order = int(('%.16e' % x).split('e')[1])\n"
                  "    if kind == 'fixed2': t = '%.2f' % x\n"
                  "    elif kind == 'hash8': t = ('%.8f' % x).rstrip('0').rstrip('.')\n"
                  "    elif kind == 'fixed21': t = '%.*f' % (min(21, 16 - order), x)\n"
                  "    elif kind == 'sci6': t = '%.6E' % x\n"
                  "    else: t = '%.16E' % x\n"
                  "    if float(t.replace('E', 'e')) == 0: t = t.lstrip('-')\n"
                  "    print(t)\n",
                  kind});
    python.write(input.toLatin1());
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(60000));
    return QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(DataExchange, PatternsRoundOnceFromTheDouble)
{
    EvalDriver driver({"en", "rad", "point", ""});
    const struct {
        const char* value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {"-243558.67907910456", "0.########", "-243558.6790791"},
        {"-11901858618422.473", "0.00", "-11901858618422.47"},
        {"1.2345678901234567e-11", "0.0000000000000000000E+000", "1.2345678901234567E-011"},
        {"0.1", "0.000000000000000000000", "0.10000000000000001"},
        {"123456789012345678901", "0", "123456789012345680000"},
        {"1.5", "0.00E+0", "1.50"},
        {"-0.001", "0.00", "0.00"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(driver.evaluateLine(QStringLiteral("save(%1; #; %2)").arg(c.value, c.pattern)), "-");
        EXPECT_EQ(driver.clipboard(), c.text) << c.value << " " << c.pattern;
    }

    // Random doubles from 1e-12 to 1e8 under each pattern, against python's formatting.
    std::mt19937_64 random(62);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 7);
    QString rows;
    for (int i = 0; i < 60; ++i)
        rows += QStringLiteral("%1%2:%3").arg(i ? "; " : "")
                    .arg(QString::number(mantissa(random) * std::pow(10.0, exponent(random)), 'g', 17))
                    .arg(QString::number(mantissa(random) * std::pow(10.0, exponent(random)), 'g', 17));
    run(driver, "W := matrix(" + rows + ")");
    const auto columns = columnsOf(driver.state().matrices, "W");
    std::vector<double> values;
    for (size_t r = 0; r < columns.front().size(); ++r)
        for (const auto& column : columns)
            values.push_back(column[r]);
    QTemporaryDir dir;
    const QString f = dir.filePath("w.txt");
    const std::pair<const char*, const char*> patterns[] = {
        {"0.00", "fixed2"}, {"0.########", "hash8"}, {"0.000000000000000000000", "fixed21"},
        {"0.000000E+00", "sci6"}, {"0.0000000000000000E+00", "sci16"},
        {"0.00000000000000000000E+00", "sci16"}};
    for (const auto& [pattern, kind] : patterns) {
        ASSERT_EQ(driver.evaluateLine(QStringLiteral("save(W; %1; %2)").arg(f, pattern)), "-");
        const QStringList ours = cellsOf(f);
        const QStringList python = formattedByPython(values, kind);
        EXPECT_EQ(ours.size(), python.size()) << pattern;
        for (qsizetype k = 0; k < std::min(ours.size(), python.size()); ++k)
            EXPECT_EQ(ours[k], python[k]) << pattern << " " << QString::number(values[size_t(k)], 'g', 17).toStdString();
    }
}

TEST_F(DataExchange, TwoFilesOfDifferentLengthAreRefused)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "1\n2\n3\n");
    writeFile(dir.filePath("b.txt"), "4\n5\n");
    driver.openDialogAnswer() = {dir.filePath("a.txt"), dir.filePath("b.txt")};
    const QString result = driver.evaluateLine("load()");
    EXPECT_TRUE(result.contains("b.txt has 2 data lines, a.txt has 3")) << result.toStdString();
}

// A file written by save() as python's csv module and float() read it: each cell's bits.
std::vector<qint64> readByPython(const QString& path, const QString& separator, QChar decimal)
{
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import csv, struct, sys\n"
                  "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                  "    for row in csv.reader(f, delimiter=sys.argv[2]):\n"
                  "        for cell in row:\n"
                  "            v = float(cell.replace(sys.argv[3], '.'))\n"
                  "            print(struct.unpack('<q', struct.pack('<d', v))[0])\n",
                  path, separator, decimal});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<qint64> bits;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            bits.push_back(line.toLongLong());
    return bits;
}

std::vector<qint64> bitsOf(const std::vector<std::vector<double>>& columns)
{
    std::vector<qint64> bits;
    for (size_t r = 0; r < columns.front().size(); ++r)
        for (const auto& column : columns)
            bits.push_back(std::bit_cast<qint64>(column[r]));
    return bits;
}

TEST_F(DataExchange, SavedFilesReadBackByPythonAndByLoad)
{
    QTemporaryDir dir;
    const std::pair<const char*, QString> separators[] = {
        {"comma", ","}, {"semicolon", ";"}, {"tab", "\t"}, {"point", "."}};
    for (const char* display : {"point", "comma"}) {
        EvalDriver driver({"en", "rad", display, ""});
        run(driver, "A := matrix(3/2:-9/4:100; 1/8:-7:3)");
        const auto a = columnsOf(driver.state().matrices, "A");
        for (const char* decimal : {"point", "comma"}) {
            for (const auto& [name, separator] : separators) {
                const QString f = dir.filePath(QStringLiteral("%1-%2-%3.csv").arg(display, decimal, name));
                const QString arguments = QStringLiteral("%1; default; %2; %3").arg(f, decimal, name);
                ASSERT_EQ(driver.evaluateLine("save(A; " + arguments + ")"), "-") << arguments.toStdString();
                const QChar mark = QString(decimal) == "comma" ? u',' : u'.';
                EXPECT_EQ(readByPython(f, separator, mark), bitsOf(a)) << arguments.toStdString();
                run(driver, QStringLiteral("B := load(%1; all; 0; %2; %3)").arg(f, decimal, name));
                EXPECT_EQ(columnsOf(driver.state().matrices, "B"), a) << arguments.toStdString();
            }
        }
    }
}

TEST_F(DataExchange, SaveWritesTheDigitsAskedForAndExactReadsBackBitForBit)
{
    EvalDriver driver({"en", "rad", "point", ""});
    ComBas::numberDisplay().autoExponent = true;
    QTemporaryDir dir;
    const QString f = dir.filePath("p.txt");
    run(driver, "v := 1.2345678901234567e-11");
    ASSERT_EQ(driver.evaluateLine("save(v; #; 0.##############E+00)"), "-");
    EXPECT_EQ(driver.clipboard(), "1.23456789012346E-11");
    ASSERT_EQ(driver.evaluateLine("save(1/3; #; #)"), "-");
    EXPECT_EQ(driver.clipboard(), "0");
    ASSERT_EQ(driver.evaluateLine("save(1/3; #; 0.000)"), "-");
    EXPECT_EQ(driver.clipboard(), "0.333");
    for (const char* format : {"Scientific", "#,##0.00", "0.00E", "0.0.0"}) {
        const QString result = driver.evaluateLine(QStringLiteral("save(v; #; %1)").arg(format));
        EXPECT_TRUE(result.contains(format) && result.contains("no number format"))
            << format << ": " << result.toStdString();
    }

    // Random doubles of every size: exact writes digits that python and load() read back as
    // the same bits.
    std::mt19937_64 random(54);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-600, 600);
    QString rows;
    for (int i = 0; i < 40; ++i)
        rows += QStringLiteral("%1%2:%3").arg(i ? "; " : "")
                    .arg(QString::number(std::ldexp(mantissa(random), exponent(random)), 'g', 17))
                    .arg(QString::number(mantissa(random), 'g', 17));
    run(driver, "W := matrix(" + rows + ")");
    const auto r = columnsOf(driver.state().matrices, "W");
    ASSERT_EQ(driver.evaluateLine("save(W; " + f + "; exact; point; comma)"), "-");
    EXPECT_EQ(readByPython(f, ",", u'.'), bitsOf(r));
    run(driver, "back := load(" + f + "; all; 0; point; comma)");
    EXPECT_EQ(columnsOf(driver.state().matrices, "back"), r);
}

TEST_F(DataExchange, SavedTextIsUtf8)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString f = dir.filePath("c.csv");
    ASSERT_EQ(driver.evaluateLine("save(2+3*i; " + f + ")"), "-");
    QFile written(f);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << f.toStdString();
    EXPECT_EQ(written.readAll(), QByteArray("2 + i\xC2\xB7" "3"));
}

// Every file that save writes loads back: the exact format bit for bit, any other format to the
// values of its text (saved once more, the file is the same).
TEST_F(DataExchange, EverySavedFileLoadsBack)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("a.txt");
    const QString g = dir.filePath("b.txt");
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const char* display : {"point", "comma"}) {
        EvalDriver driver({"en", "rad", display, ""});
        const MatrixStore& store = driver.state().matrices;
        // Exponents of both signs, in the real and in the imaginary parts.
        run(driver, "Mre := matrix(1.5e-7:-2.5e+20:3; 0:-4e-3:1.25e21)");
        run(driver, "Mcx := matrix(1e-7+2e-8i:3+4e-20i; -5e-9-6e+7i:0.5)");
        for (const char* matrix : {"Mre", "Mcx"})
            for (const char* format : {"exact", "default", "0.000E+00", "0.####"})
                for (const char* decimal : {"point", "comma"})
                    for (const char* separator : {"comma", "semicolon", "tab", "space", "point"}) {
                        const QString arguments =
                            QStringLiteral("%1; %2; %3").arg(format, decimal, separator);
                        const std::string what = std::string(matrix) + ": " + arguments.toStdString();
                        ASSERT_EQ(driver.evaluateLine(QStringLiteral("save(%1; %2; %3)").arg(matrix, f, arguments)),
                                  "-") << what;
                        const QString loaded = driver.evaluateLine(
                            QStringLiteral("B := load(%1; all; 0; %2; %3)").arg(f, decimal, separator));
                        ASSERT_FALSE(loaded.startsWith("! ")) << what << ": " << loaded.toStdString();
                        if (QString(format) == "exact") {
                            EXPECT_EQ(bitsOf(columnsOf(store, "B")), bitsOf(columnsOf(store, matrix))) << what;
                            if (QString(matrix) == "Mcx") {
                                EXPECT_EQ(bitsOf(columnsOf(store, "B", true)), bitsOf(columnsOf(store, "Mcx", true)))
                                    << what;
                            }
                        }
                        ASSERT_EQ(driver.evaluateLine("save(B; " + g + "; " + arguments + ")"), "-") << what;
                        EXPECT_EQ(bytes(g), bytes(f)) << what;
                    }
    }
}

// A pattern rounds a half as the display does, wherever it is used.
TEST_F(DataExchange, PatternsRoundHalvesAsTheDisplay)
{
    EvalDriver driver({"en", "rad", "point", ""});
    const struct {
        const char* value;
        const char* pattern;
        const char* text;
        bool display; // the display shows the same text under the pattern
    } cases[] = {
        {"2.5", "0", "3", true},          {"-2.5", "0", "-3", true},
        {"0.5", "0", "1", true},          {"0.125", "0.00", "0.13", true},
        {"0.375", "0.00", "0.38", true},  {"2.675", "0.00", "2.68", true},
        {"1.005", "0.00", "1.01", true},  {"-0.125", "0.00", "-0.13", true},
        {"1.0625", "0.000", "1.063", true}, {"9.995", "0.00", "10.00", true},
        {"99.5", "0", "100", true},       {"0.125", "0.##", "0.13", true},
        {"1.25", "0.0E+00", "1.3E+00", false}, {"-125", "0.0E+00", "-1.3E+02", false},
        {"9.95", "0.0E+00", "1.0E+01", false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(driver.evaluateLine(QStringLiteral("save(%1; #; %2)").arg(c.value, c.pattern)), "-");
        EXPECT_EQ(driver.clipboard(), c.text) << c.value << " " << c.pattern;
        if (!c.display)
            continue;
        // The display and save's default format under the same pattern.
        ComBas::numberDisplay().numberFormat = c.pattern;
        EXPECT_EQ(driver.evaluateLine(c.value).trimmed(), c.text) << c.value << " " << c.pattern;
        ASSERT_EQ(driver.evaluateLine(QStringLiteral("save(%1; #)").arg(c.value)), "-");
        EXPECT_EQ(driver.clipboard(), c.text) << c.value << " " << c.pattern;
        ComBas::numberDisplay().numberFormat = "0.########";
    }
}

// The editor gets the digits that read back as the same doubles: Generate writes every one back.
TEST_F(DataExchange, TheEditorKeepsEveryDigit)
{
    for (const char* display : {"point", "comma"}) {
        EvalDriver driver({"en", "rad", display, ""});
        run(driver, "D := matrix(1.2345678901234567:-2/3; 1e-300+1/7i:6.02214076e23)");
        ASSERT_EQ(driver.evaluateLine("edit(D)"), "-");
        ASSERT_EQ(driver.editorTexts().size(), 1);
        const QString text = driver.editorTexts().front();
        EXPECT_TRUE(text.contains("1.2345678901234567")) << text.toStdString();
        driver.clipboard() = text;
        run(driver, "Back := load(#)");
        const MatrixStore& store = driver.state().matrices;
        EXPECT_EQ(bitsOf(columnsOf(store, "Back")), bitsOf(columnsOf(store, "D"))) << display;
        EXPECT_EQ(bitsOf(columnsOf(store, "Back", true)), bitsOf(columnsOf(store, "D", true))) << display;
    }
}

} // namespace

namespace {

// One number's text under a decimal sign: its value, or a refusal (and then the decimal sign
// under which it is a number, when there is one).
struct CellForm {
    const char* decimal;
    const char* cell;
    std::optional<double> value;
    const char* otherSign;
};

// A number reads alike in a plain cell and in a formula cell: (c), c*1 and ci.
TEST_F(DataExchange, ANumberReadsTheSameInEveryKindOfCell)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const std::vector<CellForm> forms = {
        // Under the decimal comma a point groups digits; a first group of 0 is no group.
        {"comma", "0.500", {}, "point"},
        {"comma", "0.001", {}, "point"},
        {"comma", "-0.250", {}, "point"},
        {"comma", "000.123", {}, "point"},
        {"comma", "0.215", {}, "point"},
        {"comma", "1.5", {}, "point"},
        {"comma", "1.234", 1234, nullptr},
        {"comma", "12.345.678", 12345678, nullptr},
        {"comma", "1.275,71", 1275.71, nullptr},
        {"comma", "1,5", 1.5, nullptr},
        {"comma", "0,001", 0.001, nullptr},
        {"comma", "1,2,3", {}, nullptr},
        {"comma", "1,5e3", 1500, nullptr},
        // Under the decimal point a comma groups digits before a decimal part only.
        {"point", "0,250.5", {}, nullptr},
        {"point", "0,250", {}, "comma"},
        {"point", "1,5", {}, "comma"},
        // One comma before three digits groups them, as one point does under the comma.
        {"point", "1,234", 1234, nullptr},
        {"point", "1,234.5", 1234.5, nullptr},
        {"point", "1.234", 1.234, nullptr},
        {"point", "0.500", 0.5, nullptr},
        {"point", "000.123", 0.123, nullptr},
        {"point", "1.5e3", 1500, nullptr},
        {"point", "1.2.3", {}, nullptr},
        // Blanks between groups of three digits: no-break and narrow no-break ones under both
        // signs, plain ones under the decimal comma only.
        {"comma", "1 234,5", 1234.5, nullptr},
        {"comma", "12\u00A0345\u00A0678", 12345678, nullptr},
        {"comma", "1 23,5", {}, nullptr},
        {"point", "1\u202F234.5", 1234.5, nullptr},
        {"point", "1 234.5", {}, nullptr},
        {"point", "1\u00A0234,5", {}, "comma"},
    };
    int k = 0;
    for (const CellForm& form : forms) {
        const bool comma = QString(form.decimal) == "comma";
        const QString cell = QString::fromUtf8(form.cell);
        const QStringList kinds = {cell, "(" + cell + ")", cell + "*1", cell + "i"};
        for (int kind = 0; kind < kinds.size(); ++kind) {
            const QString what = QString("%1 %2").arg(form.decimal, kinds[kind]);
            const QString f = dir.filePath(QString("c%1.txt").arg(k++));
            writeFile(f, ("7" + QString(comma ? ";" : "\t") + kinds[kind] + "\n").toUtf8());
            const QString result = driver.evaluateLine(
                "m := load(" + f + (comma ? "; all; 0; comma; semicolon)" : ")"));
            if (!form.value) {
                EXPECT_TRUE(result.startsWith("! ") && result.contains("line 1, column 2") &&
                            result.contains(kinds[kind]))
                    << what.toStdString() << ": " << result.toStdString();
                const QString hint = form.otherSign
                                         ? QString("With the decimal sign %1 it is a number").arg(form.otherSign)
                                         : QString("With the decimal sign");
                EXPECT_EQ(result.contains(hint), form.otherSign != nullptr)
                    << what.toStdString() << ": " << result.toStdString();
                continue;
            }
            ASSERT_FALSE(result.startsWith("! ")) << what.toStdString() << ": " << result.toStdString();
            const MatrixStore& store = driver.state().matrices;
            const double re = columnsOf(store, "m")[1][0];
            if (kind == 3) {
                EXPECT_EQ(re, 0) << what.toStdString();
                EXPECT_EQ(columnsOf(store, "m", true)[1][0], *form.value) << what.toStdString();
            } else {
                // In brackets an amount is negative, as accounting writes it.
                EXPECT_EQ(re, kind == 1 ? -*form.value : *form.value) << what.toStdString();
            }
        }
    }
}

// A German spreadsheet's file: a header row, a unit row, a date column, quoted texts with ";"
// and with a line break, decimal commas. The first refusal gives the call that loads it.
TEST_F(DataExchange, AGermanSpreadsheetLoadsWithTheFirstHintsCall)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("Lager.csv");
    writeFile(f, "Datum;Artikel;Menge;Preis;Summe\r\n"
                 ";;[Stk];[EUR];[EUR]\r\n"
                 "05.01.2024;\"Schraube; M4\";10;0,15;1,50\r\n"
                 "06.01.2024;\"D\xFC" "bel\nwei\xDF\";1.200;0,08;96,00\r\n"
                 "07.01.2024;Mutter;100;-0,05;-5,00\r\n");
    const QString call = f + "; nnyyy; 2; comma; semicolon";
    // A long path (a long temporary folder) is named once, at the message's start.
    const QString proposed = (f.size() > 60 ? QString(u'\u2026') : f) + "; nnyyy; 2; comma; semicolon";
    for (const char* lang : {"en", "de"}) {
        EvalDriver driver({lang, "rad", QString(lang) == "de" ? "comma" : "point", ""});
        const QString refused = driver.evaluateLine("load(" + f + ")");
        ASSERT_TRUE(refused.startsWith("! ")) << refused.toStdString();
        EXPECT_TRUE(refused.contains("load(" + proposed + ")")) << refused.toStdString();
        run(driver, "m := load(" + call + ")");
        EXPECT_EQ(columnsOf(driver.state().matrices, "m"),
                  (std::vector<std::vector<double>>{{10, 1200, 100}, {0.15, 0.08, -0.05}, {1.5, 96, -5}}))
            << lang;
        EXPECT_EQ(driver.state().matrices.field(driver.state().matrices.findMatrix("m").value()).dataType,
                  "yyy");
        // A later refusal names the other decimal sign.
        const QString point = driver.evaluateLine("load(" + f + "; nnyyy; 2; point; semicolon)");
        EXPECT_TRUE(point.contains("0,15") && point.contains(QString(lang) == "de"
                                                                 ? "Mit dem Dezimalzeichen comma"
                                                                 : "With the decimal sign comma"))
            << point.toStdString();
    }
    // A line break in a quoted cell of the clipboard as well.
    EvalDriver driver({"en", "rad", "point", ""});
    driver.clipboard() = "\"a\nb\"\t1\r\n\"c\"\t2\r\n";
    run(driver, "q := load(#; ny)");
    EXPECT_EQ(columnsOf(driver.state().matrices, "q"), (std::vector<std::vector<double>>{{1, 2}}));
    // A quote that never closes is no cell over many lines: its line stands alone.
    writeFile(dir.filePath("open.txt"), "1\t\"2\n3\t4\n");
    const QString open = driver.evaluateLine("load(" + dir.filePath("open.txt") + ")");
    EXPECT_TRUE(open.contains("line 1, column 2")) << open.toStdString();
}

// save() writes nothing onto a FIFO, a device or a folder, and leaves them as they were; a
// symbolic link is followed to its file.
TEST_F(DataExchange, SaveRefusesATargetThatIsNoRegularFile)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    driver.evaluateLine("A := matrix(1:2; 3:4)");
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList targets{fifo, dir.filePath("folder")};
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString device = dir.filePath("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        targets << device;
    for (const QString& target : targets) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        const QString result = driver.evaluateLine("save(A; " + target + ")");
        EXPECT_TRUE(result.startsWith("! ") && result.contains("not a regular file") &&
                    result.contains(target))
            << result.toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << target.toStdString();
        EXPECT_EQ(after.st_rdev, before.st_rdev) << target.toStdString();
        EXPECT_EQ(after.st_ino, before.st_ino) << target.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    writeFile(dir.filePath("real.txt"), "old");
    ASSERT_TRUE(QFile::link(dir.filePath("real.txt"), dir.filePath("link.txt")));
    EXPECT_EQ(driver.evaluateLine("save(A; " + dir.filePath("link.txt") + ")"), "-");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());
    QFile real(dir.filePath("real.txt"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_EQ(real.readAll(), QByteArray(" 1\t 2\r\n 3\t 4"));
}

// A pattern never writes a number beyond the range it came from: the largest double is cut
// toward zero and loads back.
TEST_F(DataExchange, TheLargestDoubleLoadsBack)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString f = dir.filePath("max.txt");
    driver.evaluateLine("M := matrix(1.7976931348623157e308:-1.7976931348623157e308)");
    const struct {
        const char* format;
        const char* text;
    } cases[] = {{"0.000E+00", " 1.797E+308\t-1.797E+308"},
                 {"0.000000000000000E+00", " 1.797693134862315E+308\t-1.797693134862315E+308"},
                 {"0E+0", " 1E+308\t-1E+308"},
                 {"exact", " 1.7976931348623157e+308\t-1.7976931348623157e+308"}};
    for (const auto& c : cases) {
        EXPECT_EQ(driver.evaluateLine(QString("save(M; %1; %2)").arg(f, c.format)), "-");
        QFile written(f);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray(c.text)) << c.format;
        run(driver, "B := load(" + f + ")");
        const std::vector<std::vector<double>> back = columnsOf(driver.state().matrices, "B");
        EXPECT_EQ(back[0][0], QByteArray(c.text).split('\t')[0].trimmed().toDouble()) << c.format;
        EXPECT_EQ(back[1][0], -back[0][0]) << c.format;
    }
    EXPECT_FALSE(driver.evaluateLine("save(M; " + f + ")").startsWith("! "));
    run(driver, "B := load(" + f + ")");
    EXPECT_TRUE(std::isfinite(columnsOf(driver.state().matrices, "B")[0][0]));
}

// The message of one mark for the decimals and the separator quotes the refused line.
TEST_F(DataExchange, OneMarkForBothQuotesTheLine)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("m.txt"), "3,25,4,75\n");
    for (const char* lang : {"en", "de"}) {
        EvalDriver driver({lang, "rad", "point", ""});
        const QString result =
            driver.evaluateLine("load(" + dir.filePath("m.txt") + "; all; 0; comma; comma)");
        EXPECT_TRUE(result.contains("(3,25,4,75)") && !result.contains("1,5,2,5") &&
                    result.contains(QString(lang) == "de" ? "beide comma, so" : "both comma, so"))
            << result.toStdString();
    }
}

} // namespace

namespace {

// A file as another program writes it, loaded first with the defaults: the first message's call
// either loads every number of the file (columns), or the message names the line, the column
// and the cell where that call stops. `other` is a piece the first message holds besides (the
// other decimal sign's reading, a line of numbers skipped).
struct ProposalCase {
    const char* what;
    const char* lang; // "en" with the decimal point, "de" with the decimal comma
    QByteArray bytes;
    std::vector<std::vector<double>> columns;
    qint64 line = 0;
    int column = 0;
    const char* cell = nullptr; // named where the call stops; "" with column 0: a ragged line
    const char* other = nullptr;
    const char* sign = nullptr; // the sign the cell's number ends at
    const char* said = nullptr; // a piece of the line below the loaded matrix
};

} // namespace

// Loads the case's file with the defaults, then with the call the message proposes, and checks
// what it loads or where it stops.
static void checkProposal(const ProposalCase& c, const QString& f)
{
    const bool de = QString(c.lang) == "de";
    EvalDriver driver({c.lang, "rad", de ? "comma" : "point", ""});
    writeFile(f, c.bytes);
    const QString first = driver.evaluateLine("load(" + f + ")");
    ASSERT_TRUE(first.startsWith("! ")) << c.what << ": " << first.toStdString();
    const QString call = proposedCall(first, f);
    ASSERT_FALSE(call.isEmpty()) << c.what << ": " << first.toStdString();
    const QString result = driver.evaluateLine("m := load(" + call + ")");
    if (c.cell) {
        QString at = de ? QStringLiteral("bis Zeile %1, Spalte %2").arg(c.line).arg(c.column)
                        : QStringLiteral("up to line %1, column %2").arg(c.line).arg(c.column);
        if (c.column == 0) // a line of another number of cells
            at = QStringLiteral("up to line %1, which has").arg(c.line);
        EXPECT_TRUE(first.contains(at) && first.contains(QString::fromUtf8(c.cell)))
            << c.what << ": " << first.toStdString();
        EXPECT_TRUE(result.startsWith("! ") && result.contains(QString::fromUtf8(c.cell)))
            << c.what << ": " << result.toStdString();
        if (c.sign) {
            EXPECT_TRUE(first.contains("Die Zahl endet am Zeichen " + QString::fromUtf8(c.sign)))
                << c.what << ": " << first.toStdString();
        }
        return;
    }
    ASSERT_FALSE(result.startsWith("! ")) << c.what << ": " << call.toStdString() << ": "
                                          << result.toStdString();
    EXPECT_EQ(columnsOf(driver.state().matrices, "m"), c.columns) << c.what << ": "
                                                                  << call.toStdString();
    if (c.other) {
        EXPECT_TRUE(first.contains(c.other)) << c.what << ": " << first.toStdString();
    }
    if (c.said) {
        EXPECT_TRUE(result.contains(c.said)) << c.what << ": " << result.toStdString();
    }
}

// Files as spreadsheets (German, Austrian, Swiss, English), pandas, R, numpy, Octave, gnuplot and
// lab instruments write them: the first proposal loads every number, or names the cell it stops
// at; no row or column is left out without a word.
TEST_F(DataExchange, TheFirstProposalLoadsEveryNumberOrNamesTheCell)
{
    const std::vector<ProposalCase> cases = {
        {"German spreadsheet with a unit row", "de",
         "Datum;Artikel;Menge;Preis;Summe\r\n;;[Stk];[EUR];[EUR]\r\n"
         "05.01.2024;\"Schraube; M4\";10;0,15;1,50\r\n06.01.2024;D\xFC" "bel;1.200;0,08;96,00\r\n",
         {{10, 1200}, {0.15, 0.08}, {1.5, 96}}},
        {"Austrian spreadsheet in Windows-1252", "de",
         "Monat;Umsatz;Anteil\r\nJ\xE4nner;12.345,50;0,25\r\nFeber;9.876,00;0,75\r\n",
         {{12345.5, 9876}, {0.25, 0.75}}},
        {"Swiss spreadsheet, apostrophe groups", "de",
         "Datum;Betrag;Menge\r\n01.03.2024;1'234.50;3\r\n02.03.2024;12'000.00;4\r\n",
         {{1234.5, 12000}, {3, 4}}},
        {"Swiss spreadsheet, typeset apostrophe", "en",
         "Betrag\tMenge\n1\xE2\x80\x99" "234.50\t2\n-7\xE2\x80\x99" "000\t3\n", {{1234.5, -7000}, {2, 3}}},
        {"English spreadsheet, grouped by commas", "en",
         "Date,Amount\r\n2024-01-05,\"1,275.71\"\r\n2024-01-06,-12.5\r\n", {{1275.71, -12.5}}},
        {"English spreadsheet, one quoted 1,234 among quantities", "en",
         "Item,Quantity,Price\r\nBolt,12,0.15\r\nNut,\"1,234\",0.05\r\nWasher,7,0.02\r\n",
         {{12, 1234, 7}, {0.15, 0.05, 0.02}}},
        {"English quantities, every one quoted and grouped", "en",
         "Item,Quantity\r\nBolt,\"1,234\"\r\nNut,\"12,500\"\r\nWasher,\"1,000,000\"\r\n",
         {{1234, 12500, 1000000}}},
        {"accounting negatives in brackets", "en",
         "Date,Amount,Fee\r\n2024-01-05,\"(1,234.50)\",(15.25)\r\n2024-01-06,200.00,1.5\r\n",
         {{-1234.5, 200}, {-15.25, 1.5}}, 0, 0, nullptr, nullptr, nullptr,
         "2 cell(s) in brackets such as (1,234.50) were read as negative numbers, as accounting writes "
         "them (first: line 2, column 2)"},
        // A German cash book, a bank's or shop's export: one decimal comma among text cells.
        {"German cash book", "de",
         "Datum;Artikel;Betrag\r\n02.01.2024;Kaffee;3,50\r\n03.01.2024;Brot;2,15\r\n"
         "04.01.2024;Milch;1,09\r\n", {{3.5, 2.15, 1.09}}},
        {"German cash book, English sheet", "en",
         "Datum;Artikel;Betrag\r\n02.01.2024;Kaffee;3,50\r\n03.01.2024;Brot;2,15\r\n"
         "04.01.2024;Milch;1,09\r\n", {{3.5, 2.15, 1.09}}},
        {"names and places", "de",
         "Name;Ort;Wert\nM\xC3\xBCller;Berlin;1,5\nSchmidt;Hamburg;2,25\nWei\xC3\x9F;M\xC3\xBCnchen;0,75\n",
         {{1.5, 2.25, 0.75}}},
        {"a single column of decimal commas under a header", "en", "Betrag\n3,50\n2,15\n",
         {{3.5, 2.15}}},
        // Blanks between groups of three digits: plain, no-break and narrow no-break.
        {"French spreadsheet, grouped by blanks", "en",
         "Produit;Quantit\xC3\xA9;Prix\r\nVis;1 250;0,08\r\n\xC3\x89" "crous;3;1 234,5\r\n",
         {{1250, 3}, {0.08, 1234.5}}},
        {"French spreadsheet, no-break blanks", "de",
         "Produit;Quantit\xC3\xA9;Prix\r\nVis;1\xC2\xA0" "250;0,08\r\n\xC3\x89" "crous;3;1\xC2\xA0" "234,5\r\n",
         {{1250, 3}, {0.08, 1234.5}}},
        {"a whole column grouped by narrow no-break blanks", "en",
         "Compte;Solde\nA;418\xE2\x80\xAF" "190,17\nB;12\xE2\x80\xAF" "000,00\nC;5,5\n",
         {{418190.17, 12000, 5.5}}},
        {"a tab file grouped by blanks", "en", "a\tb\n1 234,5\t2\n", {{1234.5}, {2}}},
        // Formula cells in the lines a proposal checks.
        {"a formula cell after a header", "en", "x;y\n2*2;1,5\n3;4\n", {{4, 3}, {1.5, 4}}},
        {"a bracketed cell after a header", "en", "x;y\n(3);1,5\n3;4\n", {{-3, 3}, {1.5, 4}}, 0, 0,
         nullptr, nullptr, nullptr, "in brackets"},
        {"a complex cell after a header", "en", "x;y\n1+2i;1,5\n3;4\n", {{1, 3}, {1.5, 4}}},
        // A quoted header of a comma file is no formula to evaluate.
        {"a quoted header holding a comma", "en", "\"Date,Rate\",Value\n1.5,2\n2.5,3\n",
         {{1.5, 2.5}, {2, 3}}},
        // A preamble of many lines of numbers and units before a few lines of data.
        {"a lab export's long preamble", "en",
         QByteArray("Wavelength: 540 nm\n").repeated(20) + "Time\tAbs\n0\t0.1\n1\t0.2\n2\t0.3\n3\t0.4\n4\t0.5\n",
         {{0, 1, 2, 3, 4}, {0.1, 0.2, 0.3, 0.4, 0.5}}},
        {"pandas to_csv with an index and a NaN", "en",
         ",a,b\n0,1.5,2.25\n1,,3.0\n2,-0.5,1e-05\n", {{0, 1, 2}, {1.5, 0, -0.5}, {2.25, 3, 1e-5}}},
        {"pandas to_csv, German options", "de", ";a;b\n0;1,5;2\n1;3,25;-4\n",
         {{0, 1}, {1.5, 3.25}, {2, -4}}},
        // Columns with NA: the columns that are whole load, the others are named.
        {"R write.csv with NA", "en",
         "\"\",\"a\",\"b\"\n\"1\",1.5,NA\n\"2\",-2.25,0.001\n\"3\",NA,3\n\"4\",2,4\n",
         {{2, 4}, {-2.25, 2}, {0.001, 4}}, 0, 0, nullptr, nullptr, nullptr,
         "2 row(s) left out, since a loaded column holds no value there such as NA (first: line 2, column 3)"},
        {"R write.csv2 with NA", "de", "\"\";\"a\";\"b\"\n\"1\";1,5;2\n\"2\";NA;0,001\n",
         {{1}, {1.5}, {2}}, 0, 0, nullptr, nullptr, nullptr, "1 Zeile(n) ausgelassen"},
        {"numpy savetxt", "en",
         "1.000000000000000000e+00 2.500000000000000000e-01\n"
         "-3.000000000000000000e+00 1.000000000000000021e-02\n", {{1, -3}, {0.25, 0.01}}},
        {"numpy savetxt with a header and commas", "en", "# x,y\n1.5,2\n3,4\n", {{1.5, 3}, {2, 4}}},
        {"Octave text matrix", "en",
         "# Created by Octave 8.4.0\n# name: A\n# type: matrix\n# rows: 2\n# columns: 3\n"
         " 1 2 3\n 4 5 6\n", {{1, 4}, {2, 5}, {3, 6}}},
        {"gnuplot table", "en", "# Curve 0 of 1, 3 points\n# x y type\n 0 1 i\n 0.5 1.25 i\n 1 2 i\n",
         {{0, 0.5, 1}, {1, 1.25, 2}}},
        {"photometer with an overrange word", "de",
         "Zeit [s];Extinktion\r\n1;0,215\r\n2;OVER\r\n3;0,433\r\n4;0,512\r\n", {}, 3, 2, "OVER"},
        {"lab export with a preamble", "de",
         "Messung: Probe A\r\nDatum: 05.01.2024\r\n\r\nZeit/s\tTemperatur/\xC2\xB0" "C\tDruck/hPa\r\n"
         "0\t21,5\t1013,2\r\n10\t21,7\t1013,1\r\n", {{0, 10}, {21.5, 21.7}, {1013.2, 1013.1}}},
        {"German file with - for a missing value", "de", "Nr;Wert\n1;2,5\n2;-\n3;4,0\n",
         {{1, 3}, {2.5, 4}}, 0, 0, nullptr, nullptr, nullptr, "1 Zeile(n) ausgelassen"},
        // Times, like dates, are no numbers: their column is left out.
        {"a time column", "de", "Zeit;Wert\n10:30:00;1,5\n10:31:00;2,5\n", {{1.5, 2.5}}},
        {"a percent column", "de", "Artikel;Anteil\nA;12,5%\nB;87,5%\n", {{12.5, 87.5}}, 0, 0, nullptr,
         nullptr, nullptr, "2 Zelle(n) mit Prozentzeichen wie 12,5%"},
        // Amounts with a currency sign before or after them load, and the sign is named.
        {"a currency column", "de", "Artikel;Preis\nA;\xE2\x82\xAC 1.234,50\nB;\xE2\x82\xAC 99,00\n",
         {{1234.5, 99}}, 0, 0, nullptr, nullptr, nullptr,
         "2 Zelle(n) ohne das W\xC3\xA4hrungszeichen \xE2\x82\xAC gelesen (die erste: Zeile 2, Spalte 2)"},
        {"a German bank export", "de",
         "Kontonummer:;DE12 3456 7890\r\nBuchungstag;Verwendungszweck;Betrag;Saldo\r\n"
         "01.02.2024;Miete;-85,40 \xE2\x82\xAC;1.414,60 \xE2\x82\xAC\r\n"
         "02.02.2024;Gehalt;2.500,00 \xE2\x82\xAC;3.914,60 \xE2\x82\xAC\r\n",
         {{-85.4, 2500}, {1414.6, 3914.6}}, 0, 0, nullptr, nullptr, nullptr, "W\xC3\xA4hrungszeichen"},
        {"dollars before the amount, in quotes", "en",
         "Item,Price\r\nA,\"$1,234.50\"\r\nB,-$5.25\r\nC,$0.99\r\n", {{1234.5, -5.25, 0.99}}, 0, 0,
         nullptr, nullptr, nullptr, "3 cell(s) were read without the currency sign $"},
        {"grouped integers only, German sheet", "de", "Menge;Betrag\n1.234;5.678\n2.000;12.500\n",
         {{1234, 2000}, {5678, 12500}}, 0, 0, nullptr,
         "Mit dem Dezimalzeichen point sind die Zellen andere Zahlen (1.234 ist dann 1,234 statt 1234)"},
        {"grouped integers only, English sheet", "en", "Menge;Betrag\n1.234;5.678\n2.000;12.500\n",
         {{1.234, 2}, {5.678, 12.5}}, 0, 0, nullptr,
         "With the decimal sign comma the cells are other numbers (1.234 is then 1234 instead of 1.234)"},
        {"a logger's separator at every line end", "de", "t;U;\n0;1,5;\n1;1,6;\n",
         {{0, 1}, {1.5, 1.6}}},
        {"a text column between numbers with an empty cell", "de", "Nr;Name;Wert\n1;A;2,5\n2;;3,5\n",
         {{1, 2}, {2.5, 3.5}}},
        {"a line of another length among the data", "en", "a;b\n1;2\n3\n4;5\n", {}, 3, 0, ""},
        // Blanks that part every line alike into whole numbers are columns; the reading of a
        // line as one number grouped by blanks is named.
        {"numpy's %d, blank separated", "en", "1 250\n2 500\n3 750\n", {{1, 2, 3}, {250, 500, 750}},
         0, 0, nullptr, "With the separator tab the cell 1 250 is one number (1250)"},
        {"a gnuplot x-y file with a header", "en", "x y\n0 100\n10 200\n20 300\n",
         {{0, 10, 20}, {100, 200, 300}}},
        {"blank separated, German sheet", "de", "x y\n5 125\n10 250\n", {{5, 10}, {125, 250}}},
        // English grouping at whole numbers: both decimal signs read the cells, the sheet's
        // decides, the other reading is named.
        {"English quantities in a tab file", "en", "Item\tQty\nBolt\t1,234\nNut\t12\nWasher\t5,000\n",
         {{1234, 12, 5000}}, 0, 0, nullptr,
         "With the decimal sign comma the cells are other numbers (1,234 is then 1.234 instead of 1234)",
         nullptr, "with the decimal sign comma they are other numbers"},
        {"English quantities in a tab file, German sheet", "de",
         "Item\tQty\nBolt\t12,500\nNut\t7\n", {{12.5, 7}}, 0, 0, nullptr,
         "Mit dem Dezimalzeichen point sind die Zellen andere Zahlen (12,500 ist dann 12500 statt 12,5)"},
        {"one column of quoted grouped numbers", "en", "Qty\n\"1,234\"\n\"5,000\"\n12\n",
         {{1234, 5000, 12}}},
        // Pipes part cells; a formula would read them as "or".
        {"pipe separated", "en", "1.5|2.25\n3|4\n10|20\n", {{1.5, 3, 10}, {2.25, 4, 20}}},
        {"a database client's table", "en", " a | b\n---+---\n 5 | 3\n12 | 10\n",
         {{5, 12}, {3, 10}}},
        // Ranges and phone numbers are texts to a proposal.
        {"age bands", "de", "Name;Alter;Betrag\nM\xC3\xBCller;20-29;1,50\nSchmidt;30-39;2,25\n",
         {{1.5, 2.25}}, 0, 0, nullptr, "Zellen wie 20-29 (ein Bereich, eine Telefonnummer) nimmt der Aufruf als Text"},
        {"a comma file of whole numbers and codes", "en",
         "88971,0184/28282,0658-6540075\n93466,9720-8123,9046-8681\n58687,4814-1524,60-69\n",
         {{88971, 93466, 58687}}, 0, 0, nullptr, "The call takes cells such as 0184/28282"},
        {"phone numbers", "en", "Name,Phone,Amount\nA,030-1234567,1.5\nB,0171/2345678,2\n",
         {{1.5, 2}}, 0, 0, nullptr, "The call takes cells such as 030-1234567"},
        // Rows of numbers the reader does not take are no header.
        {"lakh grouping", "en",
         "Item,Amount\nA,\"1,23,456.78\"\nB,\"1,00,00,000.00\"\nC,999.50\nD,12.25\n",
         {{123456.78, 10000000, 999.5, 12.25}}},
        {"lakh grouping of whole numbers, padded", "en",
         "Item,   Amount\nA,   \"12,34,567\"\nB,   \"1,00,000\"\n", {{1234567, 100000}}},
        {"a number the reader does not take before the data", "de",
         "Artikel;Menge\nA;1'23.5\nB;5\nC;6\n", {}, 2, 2, "1'23.5"},
        {"a minus a code page lost, in a column of its own", "de",
         "Datum;Betrag;Menge\r\n22.05.2023;?311,3;8\r\n23.05.2023;12,5;9\r\n", {}, 2, 2, "?311,3"},
        {"a euro sign a code page lost", "de", "Artikel;Preis\r\nA;? 85,70\r\nB;? 1.234,50\r\n", {}, 2,
         2, "? 85,70"},
        {"one column of quoted 652,416, German sheet", "de", "\"652,416\"\n\"1,5\"\n",
         {{652.416, 1.5}}},
        {"one column of quoted 1,234, English sheet", "en", "x\n\"652,416\"\n\"1,234\"\n",
         {{652416, 1234}}, 0, 0, nullptr,
         "With the decimal sign comma the cells are other numbers (652,416 is then 652.416 instead of 652416)"},
        {"a formula with a decimal comma among codes", "de", "\"Kaffee,Rate\",Probe A\n97007,0759/82057\n",
         {{97007}}},
        {"padded cells under a preamble of four words", "en",
         "Integration time: 100 ms\nIntegration time: 100 ms\nIntegration time: 100 ms\n"
         "Nut;M\xC3\xBCller;Code;Schraube M4;Schraube M4\n"
         "  -80,413;  -696,92;2976-9223;    54293;  919,933\n"
         "    -97,0;  -144,16;6651-0576;    57290;  854,141\n"
         "  -410,54;   -178,7;0628-6490601;     1253;   170,12\n",
         {{-80.413, -97, -410.54}, {-696.92, -144.16, -178.7}, {54293, 57290, 1253},
          {919.933, 854.141, 170.12}}},
        // What a logger and pandas write: every separator and sign tried.
        {"a logger's timestamp with a blank", "en",
         "Time\tTemp\tPressure\n2024-01-02 10:00:00\t21.5\t1013.25\n2024-01-02 10:01:00\t21.6\t1013.5\n",
         {{21.5, 21.6}, {1013.25, 1013.5}}},
        {"bracketed decimal commas in one column: the call that stops, then one that reads", "en",
         "(715,54)\n(451,717)\n(63288,58)\n", {{-715.54, -451.717, -63288.58}}, 0, 0, nullptr, nullptr,
         nullptr, "in brackets"},
        {"pandas to_csv with decimal=','", "en",
         ",a,b\n0,\"1,5\",\"2,25\"\n1,\"3,25\",\"-4,0\"\n", {{0, 1}, {1.5, 3.25}, {2.25, -4}}},
        {"a count line of another length before the data", "en",
         "Samples;2\nt;x;y\n0;1.5;2\n1;2.5;3\n", {{0, 1}, {1.5, 2.5}, {2, 3}}, 0, 0, nullptr,
         "Line 1 holds numbers, but 2 cell(s) instead of 3"},
    };
    QTemporaryDir dir;
    int k = 0;
    for (const ProposalCase& c : cases)
        checkProposal(c, dir.filePath(QStringLiteral("p%1.csv").arg(k++)));
    // The clipboard's text gets the same check.
    EvalDriver driver({"en", "rad", "point", ""});
    driver.clipboard() = "Zeit [s];Extinktion\r\n1;0,215\r\n2;OVER\r\n3;0,433\r\n";
    const QString clipboard = driver.evaluateLine("load(#)");
    EXPECT_TRUE(clipboard.contains("load(#; all; 1; comma; semicolon) loads the first lines up to "
                                   "line 3, column 2"))
        << clipboard.toStdString();
}

// Every column gets one kind from all its cells before a reading is chosen: identifiers (addresses,
// phone numbers, versions, a spreadsheet's text) are never numbers, under either sheet sign; an
// amount the reader does not take in the first row is data, loaded or named, never a header;
// brackets are negative, percent cells the number written, markers leave their rows out, each
// with its line below the matrix.
TEST_F(DataExchange, EachColumnIsReadAsOneKind)
{
    std::vector<ProposalCase> cases;
    const std::vector<std::pair<const char*, QByteArray>> identifiers = {
        {"dotted quads", "Zeit;IP;Bytes\n08:30;192.168.100.200;1234\n08:31;172.016.254.100;99\n"},
        {"short octets", "Host\tIP\tBytes\nA\t10.0.0.1\t1234\nB\t10.0.12.7\t99\n"},
        {"US phone numbers", "Name\tPhone\tBytes\nSmith\t(555) 123-4567\t1234\nJones\t(555) 987-6543\t99\n"},
        {"German phone numbers", "Name;Telefon;Bytes\nA;(030) 1234567;1234\nB;(089) 7654321;99\n"},
        {"versions", "Paket;Version;Bytes\nqt;6.5.3;1234\nzlib;1.3.1;99\n"},
        {"a spreadsheet's text", "Nr;Bytes\n=\"00123\";1234\n=\"00456\";99\n"},
    };
    for (const auto& [what, bytes] : identifiers)
        for (const char* lang : {"en", "de"})
            cases.push_back({what, lang, bytes, {{1234, 99}}});
    const std::vector<ProposalCase> more = {
        // The first data row's amount is named where the call stops, never skipped.
        {"S after the first amount", "de",
         "Datum;Text;Betrag\n01.12.2026;Kaffee;4,50 S\n02.12.2026;Lohn;3.500,00\n03.12.2026;Miete;-1.200,00\n",
         {}, 2, 3, "4,50 S"},
        {"DR after the first amount", "en",
         "Date,Memo,Amount\n2026-12-01,Coffee,12.50 DR\n2026-12-02,Salary,3500.00\n2026-12-03,Rent,-1200.00\n",
         {}, 2, 3, "12.50 DR"},
        {"a lab limit in the first row", "de", "Probe;Pb\nA;<0,05\nB;0,12\nC;0,30\n", {{0.12, 0.3}}, 0, 0,
         nullptr, nullptr, nullptr, "1 Zeile(n) ausgelassen, da eine geladene Spalte dort keinen Wert h\xC3\xA4lt wie <0,05"},
        {"francs in the first row", "de", "Datum;Betrag\n01.12.2026;Fr. 814'234.11\n02.12.2026;907.91 SFr.\n",
         {{814234.11, 907.91}}, 0, 0, nullptr, nullptr, nullptr, "Fr."},
        {"a bracketed dollar amount in the first row", "en",
         "Date,Amount\n2026-12-01,($4.50)\n2026-12-02,$12.00\n", {{-4.5, 12}}, 0, 0, nullptr, nullptr,
         nullptr, "1 cell(s) in brackets such as ($4.50) were read as negative numbers"},
        {"bracketed amounts with and without a currency", "en",
         "Date,Description,Amount\n2026-12-01,Fee,(84.37)\n2026-12-02,Refund,(\xE2\x82\xAC" "33.50)\n"
         "2026-12-03,Deposit,100.00\n",
         {{-84.37, -33.5, 100}}, 0, 0, nullptr, nullptr, nullptr, "2 cell(s) in brackets such as (84.37)"},
        // Decimals written ,345 and 16, beside percent cells: every row loads.
        {"percent and bare decimal commas in a tab file", "de",
         "Anteil\tWert\tProbe\tMenge\n92,77 %\t,345\tA\t16,\n12,5 %\t1,25\tB\t3,\n7,03 %\t,5\tC\t12,5\n"
         "50 %\t2,\tD\t1\n0,1 %\t,001\tE\t2,75\n",
         {{92.77, 12.5, 7.03, 50, 0.1}, {0.345, 1.25, 0.5, 2, 0.001}, {16, 3, 12.5, 1, 2.75}}, 0, 0,
         nullptr, nullptr, nullptr, "5 Zelle(n) mit Prozentzeichen wie 92,77 %"},
        {"a percent column", "en", "Item\tShare\nA\t5.5%\nB\t-3%\n", {{5.5, -3}}, 0, 0, nullptr, nullptr,
         nullptr, "2 cell(s) with a percent sign such as 5.5% were read as the number written"},
        // Markers of missing values leave their rows out, with the line that names them.
        {"a lab file with n.d., n.m. and #N/A", "de",
         "Probe;Ca;Mg\nA;n.d.;1,5\nB;2,5;n.m.\nC;#N/A;2\nD;1;3\nE;4;5\n", {{1, 4}, {3, 5}}, 0, 0, nullptr,
         nullptr, nullptr, "3 Zeile(n) ausgelassen, da eine geladene Spalte dort keinen Wert h\xC3\xA4lt wie n.d. (die erste: Zeile 2, Spalte 2)"},
        {"NA and a dash in an R export", "en", "x;y\n1;NA\n2;-\n3;4,5\n", {{3}, {4.5}}, 0, 0, nullptr,
         nullptr, nullptr, "2 row(s) left out"},
        // A marker in every row: the call leaves the columns of markers out and loads the rest.
        {"markers spread over every row", "de",
         "Probe;Ca;Mg;K\nA;n.d.;1,5;3\nB;2,5;n.m.;4\nC;#N/A;-;5\n", {{3, 4, 5}}, 0, 0, nullptr,
         "Spalte 2 h\xC3\xA4lt neben Zahlen Zellen ohne Wert wie n.d. (Zeile 2)"},
        {"lab limits and NA in every row", "en",
         "Zn Cu Pb Cd\n1.5 <0.05 2 NA\n2.5 0.12 <LOD 0.3\n", {{1.5, 2.5}}, 0, 0, nullptr,
         "Column 2 holds cells without a value such as <0.05 beside numbers"},
        {"markers in one column only", "en", "Item,Qty,Note\nA,1,NA\nB,2,#N/A\n", {{1, 2}}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    QTemporaryDir dir;
    int k = 0;
    for (const ProposalCase& c : cases)
        checkProposal(c, dir.filePath(QStringLiteral("k%1.csv").arg(k++)));

    // Markers in every row and every column of numbers: no call is proposed, and the typed one
    // says why it loads nothing.
    EvalDriver driver({"en", "rad", "point", ""});
    const QString marked = dir.filePath("marked.csv");
    writeFile(marked, "a;b\n1;NA\nNA;2\n");
    const QString why = "Every row holds a cell without a value such as NA in a loaded column";
    const QString first = driver.evaluateLine("load(" + marked + ")");
    EXPECT_TRUE(first.startsWith("! ") && first.contains(why + " (first: line 2, column 2)") &&
                proposedCall(first, marked).isEmpty())
        << first.toStdString();
    const QString typed = driver.evaluateLine("load(" + marked + "; all; 1; point; semicolon)");
    EXPECT_TRUE(typed.contains("No valid data found!") && typed.contains(why + " (first: line 2, column 2)"))
        << typed.toStdString();

    // The typed call reads no identifier as a number either, nor from the clipboard.
    for (const char* cell : {"(555) 123-4567", "(030) 1234567", "192.168.100.200", "10.0.0.1", "1.2.3"}) {
        driver.clipboard() = QString::fromLatin1(cell) + "\t1\r\n";
        const QString result = driver.evaluateLine("load(#)");
        EXPECT_TRUE(result.startsWith("! ") && result.contains(QString::fromLatin1(cell) + " is not a number"))
            << cell << ": " << result.toStdString();
    }
}

// One row of 10^6 numbers: the proposal reads the row's start and answers Escape; its call loads
// the whole row.
TEST_F(DataExchange, OneLongRowIsProposedFromItsStart)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("row.csv");
    constexpr int kCells = 1000000;
    QByteArray row;
    row.reserve(kCells * 8);
    for (int j = 0; j < kCells; ++j) {
        row += QByteArray::number(j % 1000) + '.' + QByteArray::number(j % 7);
        row += j + 1 < kCells ? ';' : '\n';
    }
    writeFile(f, row);
    EvalDriver driver({"en", "rad", "point", ""});
    struct Striding : keystate::Clock {
        qint64 nowMs() const override { return now += 2000; }
        mutable qint64 now = 0;
    } clock;
    struct Held : keystate::EscapePoller {
        bool escapePressed() override { return true; }
    } escape;
    keystate::setClock(&clock);
    keystate::setEscapePoller(&escape);
    const QString stopped = driver.evaluateLine("load(" + f + ")");
    keystate::setEscapePoller(nullptr);
    keystate::setClock(nullptr);
    EXPECT_TRUE(stopped.startsWith("! ") && !stopped.contains("; all; 0; point; semicolon"))
        << stopped.left(300).toStdString();

    const QString first = driver.evaluateLine("load(" + f + ")");
    EXPECT_EQ(proposedCall(first, f), f + "; all; 0; point; semicolon") << first.left(400).toStdString();
    const QString loaded = driver.evaluateLine("m := load(" + f + "; all; 0; point; semicolon)");
    ASSERT_FALSE(loaded.startsWith("! ")) << loaded.left(300).toStdString();
    const std::optional<int> id = driver.state().matrices.findMatrix(QStringLiteral("m"), false);
    ASSERT_TRUE(id);
    const MatrixField& m = driver.state().matrices.field(*id);
    ASSERT_EQ(m.columns.size(), size_t(kCells));
    for (const int j : {0, 1, 999, 123456, kCells - 1}) {
        ASSERT_EQ(m.columns[size_t(j)].values.size(), 1u);
        const QByteArray text = QByteArray::number(j % 1000) + '.' + QByteArray::number(j % 7);
        EXPECT_EQ(m.columns[size_t(j)].values[0], std::strtod(text.constData(), nullptr)) << j;
    }
}

// Escape during the check of a proposal: the refusal comes at once, without a call it has not
// tried.
TEST_F(DataExchange, EscapeStopsTheCheckOfAProposal)
{
    // A clock a second further at every look: every line polls the key.
    struct Striding : keystate::Clock {
        qint64 nowMs() const override { return now += 2000; }
        mutable qint64 now = 0;
    } clock;
    // Escape held down.
    struct Held : keystate::EscapePoller {
        bool escapePressed() override { return down; }
        bool down = true;
    } escape;
    QTemporaryDir dir;
    const QString f = dir.filePath("photometer.csv");
    writeFile(f, "Zeit [s];Extinktion\r\n1;0,215\r\n2;0,3\r\n3;0,433\r\n");
    EvalDriver driver({"en", "rad", "point", ""});
    keystate::setClock(&clock);
    keystate::setEscapePoller(&escape);
    const QString stopped = driver.evaluateLine("load(" + f + ")");
    escape.down = false;
    const QString checked = driver.evaluateLine("load(" + f + ")");
    keystate::setEscapePoller(nullptr);
    keystate::setClock(nullptr);
    EXPECT_TRUE(stopped.contains("line 1, column 1") && !stopped.contains("; all; 1; comma"))
        << stopped.toStdString();
    EXPECT_TRUE(checked.contains("The first lines load with load(")) << checked.toStdString();
    EXPECT_EQ(proposedCall(checked, f), f + "; all; 1; comma; semicolon") << checked.toStdString();
}

// Lines after the data that are no data (an instrument's END): the call is made for the data
// block, and the message says from which line on and how to load without them.
TEST_F(DataExchange, AFooterIsNamedWithTheWayRound)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("lab.txt");
    const QByteArray data = "0\t0.1\n1\t0.2\n2\t0.3\n3\t0.4\n4\t0.5\n";
    writeFile(f, QByteArray("Wavelength: 540 nm\nGain: 10\n").repeated(10) + "Time\tAbs\n" + data +
                     "END\n");
    EvalDriver driver({"en", "rad", "point", ""});
    const QString first = driver.evaluateLine("load(" + f + ")");
    EXPECT_EQ(proposedCall(first, f), f + "; all; 21") << first.toStdString();
    EXPECT_TRUE(first.contains("From line 27 on (END) no data follows") &&
                first.contains("load(#; all; 0)"))
        << first.toStdString();
    // As the message says: the data lines alone, copied.
    driver.clipboard() = QString::fromLatin1(data);
    run(driver, "m := load(#; all; 0)");
    EXPECT_EQ(columnsOf(driver.state().matrices, "m"),
              (std::vector<std::vector<double>>{{0, 1, 2, 3, 4}, {0.1, 0.2, 0.3, 0.4, 0.5}}));
    // A footer beyond the first lines: the load that stops at it says so.
    QByteArray many;
    for (int i = 0; i < 100; ++i)
        many += QByteArray::number(i) + "\t0.5\n";
    writeFile(f, many + "END\n");
    const QString stopped = driver.evaluateLine("load(" + f + ")");
    EXPECT_TRUE(stopped.contains("line 101, column 1: END is not a number") &&
                stopped.contains("From line 101 on (END) no data follows"))
        << stopped.toStdString();
    // Data after the lines that are no data: no footer, the call stops at the line.
    writeFile(f, "Time\tAbs\n0\t0.1\n1\t0.2\nEND\n2\t0.3\n");
    const QString ragged = driver.evaluateLine("load(" + f + ")");
    EXPECT_TRUE(ragged.contains("up to line 4, column 1, which it does not read either: END") &&
                !ragged.contains("no data follows"))
        << ragged.toStdString();
}

namespace {

// A file whose readings the proposal compares: loaded with the defaults, then with the first
// call the message proposes. That call (its arguments after the file name) either loads the
// columns, or stops at the cell `stop`, which both messages name.
struct ReadingCase {
    const char* what;
    const char* lang;
    QByteArray bytes;
    const char* call;
    std::vector<std::vector<double>> columns;
    const char* stop = nullptr;
    const char* first = nullptr;  // a piece of the first message
    const char* said = nullptr;   // a piece of the line below the loaded matrix
    const char* absent = nullptr; // no piece of the first message
};

} // namespace

// Cells with a unit, a sign or a marker, currency codes, grouping read under both decimal signs:
// no reading that cuts a cell another keeps whole comes first, and where two read other numbers
// the other one is named.
TEST_F(DataExchange, EveryReadingOfAFileIsComparedBeforeOneIsProposed)
{
    const std::vector<ReadingCase> cases = {
        // A separator that cuts the decimal comma of 16,91% is no reading of the file.
        {"percent beside a date", "de", "Anteil;Datum\r\n16,91%;19.04.2026\r\n71,37%;22.09.2026\r\n",
         "; yn; 1; comma; semicolon", {{16.91, 71.37}}, nullptr, nullptr, "Prozentzeichen wie 16,91%"},
        {"percent beside a date, English sheet", "en",
         "Anteil;Datum\r\n16,91%;19.04.2026\r\n71,37%;22.09.2026\r\n", "; yn; 1; comma; semicolon",
         {{16.91, 71.37}}, nullptr, nullptr, "with a percent sign such as 16,91%"},
        {"a unit after the number", "de", "Gewicht;Ort\n12,5 kg;Bonn\n3,25 kg;Ulm\n",
         "; yn; 1; comma; semicolon", {}, "12,5 kg"},
        {"a temperature", "en", "Temp\tOrt\n21,5 \xC2\xB0" "C\tBonn\n19,0 \xC2\xB0" "C\tUlm\n",
         "; yn; 1; comma; tab", {}, "21,5 \xC2\xB0" "C", "The number ends at the sign \xC2\xB0"},
        // The minus after the number, as accounting lists write it.
        {"SAP list", "en", "Betrag\tOrt\r\n287,30-\tK\xC3\xB6ln\r\n622,10-\tBonn\r\n413,00\tUlm\r\n",
         "; yn; 1; comma; tab", {{-287.3, -622.1, 413}}, nullptr, nullptr,
         "with the minus after the number such as 287,30- were read as negative numbers"},
        {"a grouped amount with the minus after it", "de", "Betrag\n1.234,56-\n12,00\n",
         "; all; 1; comma; tab", {{-1234.56, 12}}, nullptr, nullptr, "Minus hinter der Zahl"},
        // Currency codes before and after the amount load as the signs do.
        {"EUR after the amount", "de", "Betrag;Text\n1.234,56 EUR;A\n-5,00 EUR;B\n",
         "; yn; 1; comma; semicolon", {{1234.56, -5}}, nullptr, nullptr,
         "ohne das W\xC3\xA4hrungszeichen EUR"},
        {"CHF before the amount", "de", "Betrag;Konto\nCHF 1'234.50;A\nCHF 99.00;B\n",
         "; yn; 1; point; semicolon", {{1234.5, 99}}, nullptr, nullptr, "CHF"},
        {"DM after the amount", "de", "Preis;Artikel\n12,50 DM;A\n3,00 DM;B\n",
         "; yn; 1; comma; semicolon", {{12.5, 3}}, nullptr, nullptr, "DM"},
        {"USD before the amount", "en", "Amount,Item\nUSD 5.00,A\nUSD 12.25,B\n", "; yn; 1; point; comma",
         {{5, 12.25}}, nullptr, nullptr, "the currency sign USD"},
        {"an amount with a code beside a text column", "en", "Item;Amount\nA;287,30 EUR\nB;12,00 EUR\n",
         "; ny; 1; comma; semicolon", {{287.3, 12}}, nullptr, nullptr, "EUR"},
        // Spreadsheet errors and markers of missing values: every column of numbers loads, the
        // rows of the markers are left out and said.
        {"#DIV/0! at the top", "de", "Wert;Menge\n#DIV/0!;1\n#DIV/0!;2\n4,5;3\n",
         "; all; 1; comma; semicolon", {{4.5}, {3}}, nullptr, nullptr, "2 Zeile(n) ausgelassen"},
        {"a lab file with n.d., #N/A, NA and -", "de",
         "Probe;Ca;Mg;K\nA;n.d.;1,5;2\nB;2,5;1,7;3\nC;#N/A;2;4\nD;NA;2,5;-\nE;1;3;5\n",
         "; nyyy; 1; comma; semicolon", {{2.5, 1}, {1.7, 3}, {3, 5}}, nullptr, nullptr,
         "3 Zeile(n) ausgelassen"},
        {"a dash in the middle", "en", "Nr;Wert;Menge\n1;2,5;3\n2;-;4\n3;4,0;5\n",
         "; all; 1; comma; semicolon", {{1, 3}, {2.5, 4}, {3, 5}}, nullptr, nullptr, "1 row(s) left out"},
        // 82,853 under both signs: the sheet's decides, the other is named, and said below.
        {"English grouped quantities in a tab file", "en", "Item\tQty\nBolt\t82,853\nNut\t12\n", "; ny; 1",
         {{82853, 12}}, nullptr, "(82,853 is then 82.853 instead of 82853)",
         "with the decimal sign comma they are other numbers (82,853 is then 82.853)"},
        {"English grouped quantities in a tab file, German sheet", "de",
         "Item\tQty\nBolt\t82,853\nNut\t12\n", "; ny; 1; comma; tab", {{82.853, 12}}, nullptr,
         "Mit dem Dezimalzeichen point sind die Zellen andere Zahlen",
         "mit dem Dezimalzeichen point sind sie andere Zahlen (82,853 ist dann 82853)"},
        // Messages that point the right way.
        {"one column of decimal commas, German sheet", "de", "1,5\n2,25\n3,75\n",
         "; all; 0; comma; tab", {{1.5, 2.25, 3.75}}, nullptr,
         "Mit dem Trennzeichen comma sind die Zellen andere Zahlen"},
        {"a Fortran file whose negative cells touch", "en",
         "  1.000   2.000   3.000\n  4.000   5.000   6.000\n  12.345-123.456   1.000\n"
         "  7.000-100.000   2.000\n",
         "; all; 0; point; space", {}, "12.345-123.456", "numbers touch", nullptr, "no data follows"},
        {"a photometer's preamble", "en", "Wavelength: 540 nm\nGain: 10\nTime\tAbs\n0\t0.1\n1\t0.2\n",
         "; all; 3", {{0, 1}, {0.1, 0.2}}, nullptr, nullptr, nullptr, "spelling"},
    };
    QTemporaryDir dir;
    int k = 0;
    for (const ReadingCase& c : cases) {
        const bool de = QString(c.lang) == "de";
        EvalDriver driver({c.lang, "rad", de ? "comma" : "point", ""});
        const QString f = dir.filePath(QStringLiteral("r%1.csv").arg(k++));
        writeFile(f, c.bytes);
        const QString first = driver.evaluateLine("load(" + f + ")");
        if (!first.startsWith("! ")) {
            ADD_FAILURE() << c.what << ": " << first.toStdString();
            continue;
        }
        EXPECT_EQ(proposedCall(first, f), f + c.call) << c.what << ": " << first.toStdString();
        if (c.first) {
            EXPECT_TRUE(first.contains(QString::fromUtf8(c.first))) << c.what << ": " << first.toStdString();
        }
        if (c.absent) {
            EXPECT_FALSE(first.contains(QString::fromUtf8(c.absent))) << c.what << ": " << first.toStdString();
        }
        const QString result = driver.evaluateLine("m := load(" + f + c.call + ")");
        if (c.stop) {
            EXPECT_TRUE(first.contains(QString::fromUtf8(c.stop))) << c.what << ": " << first.toStdString();
            EXPECT_TRUE(result.startsWith("! ") && result.contains(QString::fromUtf8(c.stop)))
                << c.what << ": " << result.toStdString();
            if (c.absent) {
                EXPECT_FALSE(result.contains(QString::fromUtf8(c.absent))) << c.what << ": " << result.toStdString();
            }
            continue;
        }
        if (result.startsWith("! ")) {
            ADD_FAILURE() << c.what << ": " << result.toStdString();
            continue;
        }
        EXPECT_EQ(columnsOf(driver.state().matrices, "m"), c.columns) << c.what;
        if (c.said) {
            EXPECT_TRUE(result.contains(QString::fromUtf8(c.said))) << c.what << ": " << result.toStdString();
        }
    }

    // The clipboard's text gets the same comparison.
    EvalDriver driver({"en", "rad", "point", ""});
    driver.clipboard() = "Gewicht;Ort\r\n12,5 kg;K\xC3\xB6ln\r\n3,25 kg;Bonn\r\n";
    const QString clipboard = driver.evaluateLine("load(#)");
    EXPECT_EQ(proposedCall(clipboard, "#"), "#; yn; 1; comma; semicolon") << clipboard.toStdString();

    // A number, a blank and a word is no product.
    for (const char* cell : {"1 TRUE", "2 FALSE", "2 e", "2 pi", "12.5 kg"}) {
        driver.clipboard() = QString::fromLatin1(cell) + "\r\n3\r\n";
        const QString result = driver.evaluateLine("load(#)");
        EXPECT_TRUE(result.startsWith("! ") && result.contains(QString::fromLatin1(cell) + " is not a number"))
            << cell << ": " << result.toStdString();
    }
}

// A separator in double quotes is the character inside them.
TEST_F(DataExchange, AQuotedSeparatorIsTheCharacterInside)
{
    EvalDriver driver({"en", "rad", "point", ""});
    QTemporaryDir dir;
    const QString f = dir.filePath("m.txt");
    driver.evaluateLine("m := matrix(1:-2; 3.5:4)");
    EXPECT_EQ(driver.evaluateLine("save(m; " + f + "; default; comma; \";\")"), "-");
    QFile saved(f);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray(" 1;-2\r\n 3,5; 4"));
    run(driver, "n := load(" + f + "; all; 0; comma; \";\")");
    EXPECT_EQ(columnsOf(driver.state().matrices, "n"), (std::vector<std::vector<double>>{{1, 3.5}, {-2, 4}}));
}
