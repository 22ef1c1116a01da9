/*
 * Checks the list of earlier inputs and the input box that offers it. pushHistory is tested
 * directly on lists joined with the separator. For inputWithHistory a scripted runner stands in
 * for the dialog: it copies the request out of the shared dialogRecord, then writes the answer or
 * the cancel mark back there. Stored histories are fields of setting 40, chosen by a number such
 * as #13.
 */
#include "services/ui/inputhistory.h"

#include "services/settings.h"
#include "services/ui/dialogrecord.h"
#include "windowtestsupport.h"

#include <QGuiApplication>
#include <QStringList>

namespace {

QString numbered(int from, int count)
{
    QStringList entries;
    for (int i = from; i < from + count; ++i)
        entries.append(QString::number(i));
    return entries.join(ComBas::historySep.toString());
}

TEST(History, PushPutsTheTextFirstAndDropsEqualAndEmptyEntries)
{
    struct Case {
        QString list, text, expected;
    };
    // Entries are compared trimmed and without regard to case, so b replaces B and the new
    // spelling wins. An empty text is put in front too, but the next push drops it. The last two
    // cases start with 101 entries: a new text pushes out the last one, 100, while 50 is only
    // moved to the front and 51 to 100 all stay.
    const Case cases[] = {
        {u"a_%$_B_%$_c"_qs, u"b"_qs, u"b_%$_a_%$_c"_qs},
        {u"a_%$_B_%$_c"_qs, u"  B  "_qs, u"B_%$_a_%$_c"_qs},
        {{}, u"x"_qs, u"x"_qs},
        {u"a_%$__%$_  _%$_b"_qs, u"c"_qs, u"c_%$_a_%$_b"_qs},
        {u"a"_qs, u""_qs, u"_%$_a"_qs},
        {u"_%$_a"_qs, u"b"_qs, u"b_%$_a"_qs},
        {numbered(0, 101), u"new"_qs, u"new_%$_"_qs + numbered(0, 100)},
        {numbered(0, 101), u"50"_qs,
         u"50_%$_"_qs + numbered(0, 50) + u"_%$_"_qs + numbered(51, 50)},
    };
    for (const Case& c : cases) {
        QString list = c.list;
        ComBas::pushHistory(list, c.text);
        EXPECT_EQ(list, c.expected) << c.list.left(40).toStdString();
    }
}

// The input box runs through a scripted dialog that types an answer or cancels.
class InputWithHistoryTest : public WindowServicesTest {
protected:
    void SetUp() override
    {
        WindowServicesTest::SetUp();
        ComBas::setDialogRunner([this] {
            // Copied before the answer is typed, so seen.text still holds the text offered to the
            // user.
            seen = ComBas::dialogRecord;
            ComBas::dialogCancelled = cancel;
            if (!cancel)
                ComBas::dialogRecord.text = typed;
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it must be gone before the fixture is.
        ComBas::setDialogRunner(nullptr);
        WindowServicesTest::TearDown();
    }

    QString history(int n) { return ComBas::recField(n, ComBas::readSetting(40)); }

    DialogRequest seen;
    bool cancel = false;
    QString typed;
};

TEST_F(InputWithHistoryTest, OkReturnsTheTextAndStoresItFirstInItsHistory)
{
    ComBas::writeSetting(40, ComBas::recField(13, {}, false, true, u"old_%$_NEW"_qs));
    ComBas::dialogRecord = DialogRequest{};
    ComBas::dialogRecord.prompt = u"caller's"_qs;
    ComBas::dialogRecord.mode = 9;
    typed = u"new"_qs;
    QString result;
    // The history number selects field 13, whose list goes to the dialog as labels. The answer new
    // then replaces NEW at the front, leaving new and old.
    EXPECT_TRUE(
        ComBas::inputWithHistory(u"Label:"_qs, u"Title"_qs, u"start"_qs, u"#13"_qs, result));
    EXPECT_EQ(result, u"new"_qs);
    EXPECT_EQ(seen.mode, 17);
    EXPECT_EQ(seen.prompt, u"Label:"_qs);
    EXPECT_EQ(seen.values, u"Title"_qs);
    EXPECT_EQ(seen.text, u"start"_qs);
    EXPECT_EQ(seen.labels, u"old_%$_NEW"_qs);
    EXPECT_EQ(history(13), u"new_%$_old"_qs);
    EXPECT_EQ(ComBas::dialogRecord.prompt, u"caller's"_qs); // the caller's record is back
    EXPECT_EQ(ComBas::dialogRecord.mode, 9);
}

TEST_F(InputWithHistoryTest, CancelLeavesResultAndHistory)
{
    ComBas::writeSetting(40, ComBas::recField(12, {}, false, true, u"a"_qs));
    cancel = true;
    QString result = u"unchanged"_qs;
    EXPECT_FALSE(ComBas::inputWithHistory(u"p"_qs, u"t"_qs, u"x"_qs, u"#12"_qs, result));
    EXPECT_EQ(result, u"unchanged"_qs);
    EXPECT_EQ(history(12), u"a"_qs);
}

TEST_F(InputWithHistoryTest, DirectListAndBlankTitle)
{
    QGuiApplication::setApplicationDisplayName(u"Zorvan Pro BETA"_qs);
    const QString before = ComBas::readSetting(40);
    typed = u"z"_qs;
    QString result;
    EXPECT_TRUE(ComBas::inputWithHistory(u"p"_qs, u"   "_qs, {}, u"b_%$_a"_qs, result));
    // A title of blanks is replaced by the application's display name.
    EXPECT_EQ(seen.values, u"Zorvan Pro BETA"_qs);
    // A list without a number sign is handed to the dialog as it stands.
    EXPECT_EQ(seen.labels, u"b_%$_a"_qs);
    EXPECT_TRUE(ComBas::inputWithHistory(u"p"_qs, u"t"_qs, {}, {}, result));
    EXPECT_TRUE(seen.labels.isEmpty());
    EXPECT_EQ(ComBas::readSetting(40), before); // no history number: nothing stored
}

TEST_F(InputWithHistoryTest, WithoutAnInstalledDialogTheRequestCountsAsCancelled)
{
    ComBas::setDialogRunner(nullptr);
    QString result;
    EXPECT_FALSE(ComBas::inputWithHistory(u"p"_qs, u"t"_qs, {}, {}, result));
}

} // namespace
