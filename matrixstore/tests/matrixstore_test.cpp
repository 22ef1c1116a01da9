#include "matrixstore/matrixstore.h"

#include "platform/core/checked.h"

#include "platform/core/memoryroom.h"
#include "services/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kind = checked::ArithmeticError::Kind;

MatrixField matrix(std::initializer_list<std::initializer_list<double>> columns,
                   const QString& name = {})
{
    MatrixField f;
    f.name = name;
    for (const auto& values : columns)
        f.columns.push_back(FieldColumn{QString(), std::vector<double>(values)});
    return f;
}

Kind failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const checked::ArithmeticError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no failure";
    return Kind::TypeMismatch;
}

class MatrixStoreTest : public ::testing::Test {
protected:
    // Leaves a named matrix in the first free slot, as the engine keeps a result.
    int keep(const QString& name, const MatrixField& real, const MatrixField* imag = nullptr)
    {
        const int id = store.storeMatrix(0, real, false, {});
        const int imagId = imag ? store.storeMatrix(0, *imag, false, {}) : 0;
        return store.keepResult(name, id, imagId);
    }

    MatrixStore store;
};

TEST_F(MatrixStoreTest, StartsWithOneFreeSlot)
{
    ASSERT_EQ(store.userFields().size(), 1u);
    EXPECT_TRUE(store.userFields()[0].name.isEmpty());
    EXPECT_TRUE(store.tempFields().empty());
    EXPECT_EQ(store.dataNameList(), "|");
    EXPECT_EQ(store.dataNames(), QStringList{" "});
    // The empty key finds the first free slot without a failure.
    EXPECT_EQ(store.findMatrix(QString()), 0);
    EXPECT_TRUE(store.isDataName(QString()));
}

TEST_F(MatrixStoreTest, FirstComplexResultTakesSlotZeroAndAppendsItsImaginaryPart)
{
    store.beginTopLevelEvaluation();
    const MatrixField re = matrix({{1, 2}, {3, 4}});
    const MatrixField im = matrix({{5, 6}, {7, 8}});
    EXPECT_EQ(keep("ans", re, &im), 0);

    ASSERT_EQ(store.userFields().size(), 2u);
    EXPECT_EQ(store.userFields()[0].name, "ans");
    EXPECT_EQ(store.userFields()[0].imagIndex, 1);
    EXPECT_EQ(store.userFields()[1].name, "#ans");
    EXPECT_EQ(store.userFields()[1].columns[1].values[1], 8);
    EXPECT_EQ(store.dataNameList(), "|ans|#ans|");
    EXPECT_EQ(store.dataNames(), (QStringList{" ", "ans", "#ans"}));
    EXPECT_EQ(store.findMatrix("ANS", true), 1);

    // Two temporaries were made: the end of the evaluation drops them.
    EXPECT_EQ(store.tempFieldCounter(), 1);
    store.endTopLevelEvaluation();
    ASSERT_EQ(store.tempFields().size(), 1u);
    EXPECT_TRUE(store.tempFields()[0].columns.empty());
}

TEST_F(MatrixStoreTest, KeepingUnderTheSameNameReusesItsSlots)
{
    const MatrixField im = matrix({{1}});
    for (int run = 0; run < 5; ++run) {
        store.beginTopLevelEvaluation();
        keep("ans", matrix({{double(run)}}), &im);
        store.endTopLevelEvaluation();
    }
    EXPECT_EQ(store.userFields().size(), 2u);
    EXPECT_EQ(store.userFields()[0].columns[0].values[0], 4);

    // A real result under the same name frees the old imaginary part.
    store.beginTopLevelEvaluation();
    keep("ans", matrix({{9}}));
    EXPECT_EQ(store.userFields()[0].imagIndex, 0);
    EXPECT_FALSE(store.isDataName("#ans"));
}

TEST_F(MatrixStoreTest, KeepingAMatrixUnderItsOwnNameKeepsItsValues)
{
    const MatrixField im = matrix({{7}});
    keep("M", matrix({{3}}), &im);
    store.beginTopLevelEvaluation();
    const int id = *store.findMatrix("M");
    store.keepResult("M", id, store.findMatrix(id, true));
    const MatrixField& m = store.field(*store.findMatrix("M"));
    EXPECT_EQ(m.columns[0].values[0], 3);
    EXPECT_EQ(store.field(m.imagIndex).columns[0].values[0], 7);
    EXPECT_EQ(store.field(m.imagIndex).name, "#M");
}

TEST_F(MatrixStoreTest, LookupRules)
{
    keep("Abc", matrix({{1}}));
    EXPECT_EQ(store.findMatrix("ABC"), 0);
    EXPECT_EQ(store.userFields()[0].name, "Abc");
    EXPECT_EQ(store.findMatrix("nope"), std::nullopt);
    EXPECT_EQ(MatrixStore::notFoundText(), "Matrix nicht gefunden");

    // A numeric key is the id itself, whether or not the slot exists.
    EXPECT_EQ(store.findMatrix("5"), 5);
    EXPECT_EQ(store.findMatrix(" 2.5 "), 2);
    EXPECT_EQ(store.findMatrix("3.5"), 4);
    EXPECT_EQ(failureOf([&] { store.findMatrix("5", true); }), Kind::SubscriptOutOfRange);
    EXPECT_EQ(store.findMatrix("0", true), 0);
}

TEST_F(MatrixStoreTest, InvalidIdsFail)
{
    for (int id : {-1, 1, 99999, 100000, 123456}) {
        EXPECT_FALSE(store.isValidId(id)) << id;
        EXPECT_EQ(failureOf([&] { store.getMatrix(id); }), Kind::SubscriptOutOfRange) << id;
    }
    EXPECT_EQ(failureOf([&] { store.storeMatrix(100003, MatrixField{}, false, {}); }),
              Kind::SubscriptOutOfRange);
    // A named store into a bad slot fails before it deletes anything.
    keep("A", matrix({{1}}));
    EXPECT_EQ(failureOf([&] { store.storeMatrix(7, matrix({{2}}), true, "A"); }),
              Kind::SubscriptOutOfRange);
    EXPECT_TRUE(store.isDataName("A"));
}

TEST_F(MatrixStoreTest, StoreMatrixNamesAndReplaces)
{
    // No free slot at or after the start: one slot is appended each time.
    EXPECT_EQ(store.getFreeDataSlot(4), 1);
    EXPECT_EQ(store.getFreeDataSlot(2), 2);
    EXPECT_EQ(store.getFreeDataSlot(3), 3);
    EXPECT_EQ(store.getFreeDataSlot(0), 0);
    EXPECT_EQ(store.storeMatrix(3, matrix({{1}}), true, "  A "), 3);
    EXPECT_EQ(store.userFields()[3].name, "A");
    EXPECT_EQ(store.dataNameList(), "|A|");

    // A name of blanks keeps the record's name and leaves the list alone.
    EXPECT_EQ(store.storeMatrix(2, matrix({{2}}, "rec"), true, "   "), 2);
    EXPECT_EQ(store.userFields()[2].name, "rec");
    EXPECT_EQ(store.dataNameList(), "|A|");

    // Not named: a new temporary, the user store untouched.
    store.beginTopLevelEvaluation();
    EXPECT_EQ(store.storeMatrix(3, matrix({{5}}), false, {}), MatrixStore::kFirstTempId);
    EXPECT_EQ(store.userFields()[3].columns[0].values[0], 1);

    // Storing under an existing name removes the old matrix and its "#" slot first.
    const MatrixField im = matrix({{9}});
    const int b = keep("B", matrix({{1}}), &im);
    const int imagSlot = store.userFields()[std::size_t(b)].imagIndex;
    store.storeMatrix(0, matrix({{4}}), true, "b");
    EXPECT_TRUE(store.userFields()[std::size_t(imagSlot)].name.isEmpty());
    EXPECT_EQ(store.findMatrix("B"), 0);
}

TEST_F(MatrixStoreTest, TemporariesLiveForOneTopLevelEvaluation)
{
    store.beginTopLevelEvaluation();
    const int first = store.createNewTempMatrix(2, 3);
    EXPECT_EQ(first, 100000);
    const MatrixField& m = store.field(first);
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(store.createNewTempMatrix(-1), 100001);
    EXPECT_TRUE(store.field(100001).columns.empty());
    store.createNewTempMatrix(0, 0);

    // The next top-level evaluation numbers from 100000 again and cuts the store back.
    store.beginTopLevelEvaluation();
    EXPECT_EQ(store.createNewTempMatrix(-1), 100000);
    EXPECT_EQ(store.tempFields().size(), 1u);
    // The slot existed: it keeps its old columns until the caller overwrites it.
    EXPECT_EQ(store.field(100000).columnCount(), 4);

    // Exactly one temporary: it stays after the evaluation.
    store.endTopLevelEvaluation();
    EXPECT_EQ(store.field(100000).columnCount(), 4);

    EXPECT_EQ(failureOf([&] { store.createNewTempMatrix(100000, 100000); }), Kind::OutOfMemory);
    EXPECT_EQ(store.tempFieldCounter(), 0);
}

// Beyond the cell bound the failure names the bound, the size and the cells asked for, counted
// exactly however large the sizes are (the counts by hand: 8000², (2^31-1)², (2^63-1)²).
TEST(CellBound, TheFailureNamesTheBoundAndTheCellsAskedFor)
{
    const struct {
        std::int64_t rows, columns;
        QStringList shown;
    } cases[] = {
        {8000, 8000, {"50000000", "8000", "8000", "64000000"}},
        {50'000'001, 1, {"50000000", "50000001", "1", "50000001"}},
        {2147483647, 2147483647,
         {"50000000", "2147483647", "2147483647", "4611686014132420609"}},
        {INT64_MAX, INT64_MAX,
         {"50000000", "9223372036854775807", "9223372036854775807",
          "85070591730234615847396907784232501249"}},
    };
    for (const auto& c : cases) {
        try {
            MatrixStore::checkCellCount(c.rows, c.columns);
            ADD_FAILURE() << c.rows << " x " << c.columns << " passed";
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.kind(), Kind::OutOfMemory);
            for (const int lang : {0, 3000}) {
                ComBas::langOffset = lang;
                EXPECT_EQ(ComBas::resText(e), ComBas::resText(3490, c.shown));
            }
            ComBas::langOffset = 0;
        }
    }
    ComBas::langOffset = 3000;
    EXPECT_EQ(ComBas::resText(3490, cases[0].shown),
              "A matrix holds at most 50000000 cells: 8000 \u00D7 8000 are 64000000 cells.");
    ComBas::langOffset = 0;
    // At the bound, and with a size below 0, only the memory left may refuse.
    for (const auto& [rows, columns] : {std::pair<std::int64_t, std::int64_t>{50'000'000, 1},
                                        {-5, INT64_MAX}, {INT64_MAX, 0}}) {
        try {
            MatrixStore::checkCellCount(rows, columns);
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.textId(), 3455) << rows << " x " << columns;
        }
    }
}

TEST_F(MatrixStoreTest, StoringATemporaryAsANewOneCopiesItFirst)
{
    store.beginTopLevelEvaluation();
    const int first = store.storeMatrix(0, matrix({{1, 2, 3}}), false, {});
    // The record lives in the store that grows while it is stored.
    for (int i = 0; i < 64; ++i) {
        const int id = store.storeMatrix(0, store.field(first), false, {});
        ASSERT_EQ(store.field(id).columns[0].values, (std::vector<double>{1, 2, 3}));
    }
}

TEST_F(MatrixStoreTest, RenameDeleteAndTheNameList)
{
    keep("A", matrix({{1}}));
    keep("B", matrix({{2}}));
    EXPECT_TRUE(store.rename("a", "B"));
    // Two slots of one name: lookups find the lower one.
    EXPECT_EQ(store.findMatrix("b"), 0);
    // Rename and delete rebuild the name list.
    EXPECT_EQ(store.dataNameList(), "|B|B|");
    EXPECT_FALSE(store.rename("zz", "Q"));

    EXPECT_TRUE(store.deleteMatrix("B"));
    EXPECT_EQ(store.dataNameList(), "|B|");
    EXPECT_TRUE(store.userFields()[0].name.isEmpty());
    EXPECT_EQ(store.userFields()[1].name, "B");
    EXPECT_EQ(store.userFields()[0].columns.size(), 1u);
    EXPECT_TRUE(store.deleteMatrix("B"));
    EXPECT_FALSE(store.deleteMatrix("B"));
}

TEST_F(MatrixStoreTest, RenameTakesTheImaginaryPartAlong)
{
    const MatrixField im = matrix({{5}});
    keep("Z", matrix({{1}}), &im);
    ASSERT_TRUE(store.rename("z", "W"));
    EXPECT_EQ(store.dataNameList(), "|W|#W|");
    EXPECT_EQ(store.findMatrix("W", true), store.findMatrix("#W"));
    EXPECT_TRUE(store.deleteMatrix("w"));
    EXPECT_EQ(store.dataNameList(), "|");
}

TEST_F(MatrixStoreTest, CommandWords)
{
    store.beginTopLevelEvaluation();
    QVariant id = store.matrixCommand("createnewtempmatrix", 2, "3").value;
    EXPECT_EQ(id.toInt(), 100000);
    EXPECT_EQ(store.field(100000).columnCount(), 4);
    EXPECT_EQ(store.field(100000).rowCount(), 3);

    EXPECT_EQ(store.matrixCommand("rename", "nope", "x").errorText, "Matrix nicht gefunden");
    QVariant reply;
    store.matrixCommand("delete", "nope", {}, &reply);
    EXPECT_EQ(reply.toString(), "Matrix nicht gefunden");

    QString unknown;
    store.setUnknownCommandHandler([&](const QString& word) { unknown = word; });
    EXPECT_FALSE(store.matrixCommand("frobnicate").value.isValid());
    EXPECT_EQ(unknown, "frobnicate");

    store.matrixCommand("clearTempFields");
    EXPECT_EQ(store.tempFields().size(), 1u);
}

TEST_F(MatrixStoreTest, GenerationFollowsNameChanges)
{
    const auto before = store.generation();
    keep("A", matrix({{1}}));
    const auto afterKeep = store.generation();
    EXPECT_GT(afterKeep, before);
    store.isDataName("A");
    store.getMatrix(0);
    EXPECT_EQ(store.generation(), afterKeep);
    store.rename("A", "C");
    EXPECT_GT(store.generation(), afterKeep);
}

}  // namespace
