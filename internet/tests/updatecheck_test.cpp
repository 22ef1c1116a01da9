#include "internet/updatecheck.h"

#include "internet/http.h"
#include "platform/core/keystate.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/rtfplain.h"
#include "internet/tests/servicetestsupport.h"
#include "tests/support/testprogramfolder.h"
#include "updater/tests/servers.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

QString plain(int id)
{
    return ComBas::rtfToPlain(ComBas::resText(id));
}

// A program folder whose update service is the local server, and a host that records what the
// check starts instead of starting it.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.filePath(QStringLiteral("files")));
        setService(server.base());
        ComBas::setUpdateHost({.title = QStringLiteral("Zorvan Pro BETA"),
                               .product = QStringLiteral("Zorvan Pro"),
                               .version = QStringLiteral("2.04.013"),
                               .updater = QStringLiteral("/opt/zv/lx_update"),
                               .startDetached =
                                   [this](const QString& program, const QStringList& arguments,
                                          const QString&) {
                                       started.push_back(program);
                                       started.append(arguments);
                                       return true;
                                   },
                               .saveAndExit = [this] { ++exits; }});
        ComBas::appWindows().showHint = [this](const QString& text) { hint = text; };
        ComBas::appWindows().hintText = [this] { return hint; };
    }
    void TearDown() override
    {
        internet::resetTimedOutForTests();
        ComBas::setUpdateHost({});
        ComBas::appWindows().reset();
        ComBas::langOffset = 0;
    }
    void setService(const QString& base)
    {
        setServiceAddress(folder, QStringLiteral("update"), base);
    }
    // Runs the check, answering every question with yes/OK but question 3705 with No.
    std::vector<modal::Question> check(bool silent)
    {
        std::vector<modal::Question> asked;
        modal::ScopedHook hook([&asked](const modal::Question& q) {
            asked.push_back(q);
            return std::optional<int>(q.text == plain(3705) ? 1 : 0);
        });
        ComBas::checkForUpdate(silent);
        finish();
        return asked;
    }
    // Runs the event loop until the service's answer was taken.
    static void finish()
    {
        while (ComBas::updateCheckRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    TestProgramFolder folder;
    LocalHttpServer server;
    QStringList started;
    int exits = 0;
    QString hint = QStringLiteral("old");
};

TEST_F(UpdateCheck, ComparesTheDigitsOfTheVersion)
{
    const std::vector<std::pair<QString, std::optional<int>>> cases{
        {"2.04.013", 204013}, {" 2.04.014 ", 204014}, {"2.4.14", 2414},
        {"10.00.000", 1000000}, {"Error", std::nullopt}, {"", std::nullopt},
        {"99.99.999999", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e10", std::nullopt}, {"99999999999", std::nullopt}, {"-2.04.014", std::nullopt},
        {"2.147.483647", 2147483647}, {"2.147.483648", std::nullopt}};
    for (const auto& [reply, number] : cases)
        EXPECT_EQ(ComBas::versionComparison(reply), number) << reply.toStdString();
}

TEST_F(UpdateCheck, OffersANewerVersionAndHandsItToTheUpdater)
{
    server.files[QStringLiteral("/lx/zvUpdate/version.php?un=")] = "  2.04.014\r\n";
    const auto asked = check(false);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, plain(3700));
    EXPECT_TRUE(asked[1].text.startsWith(ComBas::rtfToPlain(ComBas::resText(3707, "Zorvan Pro BETA"))));
    EXPECT_TRUE(asked[1].text.contains(QStringLiteral("2.04.014")));
    EXPECT_EQ(asked[1].defaultButton, 1); // No: the next Enter typed does not end the program
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/lx/zvUpdate/version.php?un=")});
    const QString fields = QStringList{"2.04.013 BETA", "Zorvan Pro", "", "0", "204014", "0"}
                               .join(ComBas::fieldSep);
    EXPECT_EQ(started, (QStringList{QStringLiteral("/opt/zv/lx_update"), fields}));
    EXPECT_EQ(exits, 1);
}

TEST_F(UpdateCheck, AnswersEachReplyAsThePartSays)
{
    struct Case {
        QByteArray reply;
        bool silent;
        std::vector<int> texts; // the questions asked, after the notice 3700 on request
        bool offer;
    };
    const std::vector<Case> cases{
        {"2.4.14", false, {3704}, false},  {"2.4.14", true, {}, false},
        {"2.04.013", false, {3704}, false}, {"2.04.013", true, {}, false},
        {"10.00.000", true, {}, true},     {"Error", true, {3705}, false},
        {"Error", false, {3705}, false},
        // Numbers that are no version are transmission errors too.
        {"nan", false, {3705}, false},     {"inf", false, {3705}, false},
        {"1e10", false, {3705}, false},    {"99999999999", false, {3705}, false},
        {"nan", true, {3705}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString() + (c.silent ? " silent" : " on request"));
        server.files[QStringLiteral("/lx/zvUpdate/version.php?un=")] = c.reply;
        started.clear();
        hint = QStringLiteral("old");
        const auto asked = check(c.silent);
        QStringList texts;
        for (const auto& q : asked)
            texts << q.text;
        if (!c.silent)
            texts.removeFirst();
        if (c.offer) {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(started.value(1).split(ComBas::fieldSep).value(4), "1000000");
            continue;
        }
        QStringList expected;
        for (int id : c.texts)
            expected << plain(id);
        EXPECT_EQ(texts, expected);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(hint, QString());
    }
}

TEST_F(UpdateCheck, EnglishTextsSendTheirOffsetAndAnErrorPageCanBeRetried)
{
    ComBas::langOffset = 3000;
    server.files[QStringLiteral("/lx/zvUpdate/version.php?un=")] = "2.04.014";
    check(true);
    EXPECT_EQ(started.value(1).split(ComBas::fieldSep).value(5), "3000");

    // A missing page is a transmission error; Yes asks again, and the second reply counts.
    ComBas::langOffset = 0;
    started.clear();
    server.files.clear();
    server.requested.clear();
    int questions = 0;
    modal::ScopedHook hook([&](const modal::Question& q) {
        if (q.text == plain(3705) && ++questions == 1)
            server.files[QStringLiteral("/lx/zvUpdate/version.php?un=")] = "2.04.020";
        return std::optional<int>(0);
    });
    ComBas::checkForUpdate(true);
    finish();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(server.requested.size(), 2);
    EXPECT_EQ(started.value(1).split(ComBas::fieldSep).value(4), "204020");
}

TEST_F(UpdateCheck, AServiceThatIsOffIsSaidOnceOnRequestAndNeverRetried)
{
    setService(QString());
    EXPECT_TRUE(check(true).empty());
    const auto asked = check(false);
    ASSERT_EQ(asked.size(), 2u); // the notice, then once that the service is not set up
    EXPECT_EQ(asked[1].text, ComBas::rtfToPlain(ComBas::resText(3438, plain(3439))));
    EXPECT_EQ(asked[1].buttons.size(), 1);
    EXPECT_EQ(asked[1].title, "Internet-Update");
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(hint, QString());
}

// A service that trickles (a byte a second) holds nothing up: the check returns at once and the
// answer comes on the event loop. At the deadline the service is off for the checks the program
// makes by itself, said once; the user's own check asks it again, and its answer is shown.
TEST_F(UpdateCheck, ATimedOutServiceIsOffForTheSilentCheckButTheUsersCheckAsksAgain)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    const QString query = QStringLiteral("/lx/zvUpdate/version.php?un=");
    server.trickles[query] = {QByteArray(5000, '1'), 100000, [&clock](int) { clock.advance(1000); }};
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) {
        asked.push_back(q);
        return std::optional<int>(0);
    });
    ComBas::checkForUpdate(true);
    EXPECT_TRUE(ComBas::updateCheckRunning());
    EXPECT_EQ(server.trickled, 0);
    finish();
    EXPECT_LT(server.trickled, 5000);
    const QString timedOut = ComBas::rtfToPlain(ComBas::resText(3421, plain(3439)));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, timedOut);
    EXPECT_EQ(asked[0].buttons.size(), 1);
    EXPECT_TRUE(internet::timedOut(internet::Service::Update));

    asked.clear();
    server.requested.clear();
    ComBas::checkForUpdate(true);
    finish();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(server.requested.isEmpty());

    server.trickles.remove(query);
    server.files[query] = "2.04.013";
    ComBas::checkForUpdate(false);
    finish();
    ASSERT_EQ(asked.size(), 2u); // the notice, then the service's answer
    EXPECT_EQ(asked[1].text, plain(3704));
    EXPECT_EQ(server.requested, QStringList{query});
    EXPECT_FALSE(internet::timedOut(internet::Service::Update));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(hint, QString());
    keystate::setClock(nullptr);
}

// While the check at start-up still waits for a silent service, Help > Internet Update is not
// lost: the waiting question is dropped unanswered, a new one is sent, and its answer is shown.
TEST_F(UpdateCheck, TheUsersCheckTakesThePlaceOfAWaitingOne)
{
    keystate::ManualClock clock; // the waiting question never stalls by itself
    keystate::setClock(&clock);
    LocalEndlessServer silent(LocalEndlessServer::Mode::Stall);
    setService(silent.base());
    ComBas::checkForUpdate(true);
    ASSERT_TRUE(ComBas::updateCheckRunning());
    ASSERT_TRUE(waitUntil([&] { return silent.sent() > 0; }));

    const QString query = QStringLiteral("/lx/zvUpdate/version.php?un=");
    server.files[query] = "2.04.013";
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&](const modal::Question& q) {
        if (asked.empty())
            setService(server.base()); // the user's check goes to a service that answers
        asked.push_back(q);
        return std::optional<int>(0);
    });
    ComBas::checkForUpdate(false);
    finish();
    ASSERT_EQ(asked.size(), 2u) << asked.back().text.toStdString();
    EXPECT_EQ(asked[0].text, plain(3700));
    EXPECT_EQ(asked[1].text, plain(3704));
    EXPECT_EQ(server.requested, QStringList{query});
    EXPECT_FALSE(ComBas::updateCheckRunning());
    keystate::setClock(nullptr);
}

// An update address that the assistant would refuse is never offered: the check says which
// address and why, and asks nothing of it; the silent check says nothing.
TEST_F(UpdateCheck, AnAddressTheDownloadRefusesIsNamedAndNotAsked)
{
    setService(QStringLiteral("http://www.example.org"));
    EXPECT_TRUE(check(true).empty());
    const auto asked = check(false);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, ComBas::rtfToPlain(ComBas::resText(3865, "http://www.example.org")));
    EXPECT_TRUE(asked[1].text.contains("https"));
    setService(QStringLiteral("ftp://{x}"));
    const auto malformed = check(false);
    ASSERT_EQ(malformed.size(), 2u);
    EXPECT_TRUE(malformed[1].text.contains("ftp://{x}")) << malformed[1].text.toStdString();
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

// The check the desktop interrupts at start-up: the reply so far is no version, nothing is
// offered or started, and no question waits for the user.
TEST_F(UpdateCheck, AReplyCutOffByTheProgramEndingOffersNothing)
{
    server.trickles[QStringLiteral("/lx/zvUpdate/version.php?un=")] = {
        "1111111111", 100000, [](int sent) {
            if (sent == 7)
                modal::setProgramEnding(true);
        }};
    const auto asked = check(true);
    modal::setProgramEnding(false);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(hint, QString());
}

} // namespace
