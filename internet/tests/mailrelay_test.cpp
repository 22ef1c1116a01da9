#include "internet/mailrelay.h"

#include "internet/http.h"
#include "internet/tests/servicetestsupport.h"
#include "platform/core/keystate.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/testprogramfolder.h"
#include "updater/tests/servers.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class MailRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        setServiceAddress(folder, QStringLiteral("relay"), server.base());
        ComBas::setDesktop(&desktop);
    }
    void TearDown() override
    {
        ComBas::resetRelayRequestLimitForTests();
        internet::resetTimedOutForTests();
        ComBas::setDesktop(nullptr);
    }

    // Sends the mail and waits on the event loop for the relay's answer: nothing when none came.
    std::optional<bool> send()
    {
        std::optional<bool> sent;
        QObject context;
        ComBas::sendFeedbackMail(mail, &context, [&sent](ComBas::RelayAnswer answer) {
            sent = answer == ComBas::RelayAnswer::Sent;
        });
        EXPECT_FALSE(sent); // never before the event loop runs
        waitUntil([&sent] { return sent.has_value(); });
        return sent;
    }

    // The relay's answer to the mail: nothing when none came.
    std::optional<ComBas::RelayAnswer> answerTo(const ComBas::FeedbackMail& sent)
    {
        std::optional<ComBas::RelayAnswer> answer;
        QObject context;
        ComBas::sendFeedbackMail(sent, &context, [&answer](ComBas::RelayAnswer a) { answer = a; });
        waitUntil([&answer] { return answer.has_value(); });
        return answer;
    }

    TestProgramFolder folder;
    LocalHttpServer server;
    RecordingDesktop desktop;
    const ComBas::FeedbackMail mail{.caption = "Feedback", .senderName = "Ann & Bob",
                                    .senderAddress = "a@b.cde", .subject = "ZV-FdBk: #1",
                                    .comment = "a\r\nb&c", .recipientAddress = "fb@example.org",
                                    .recipientName = "Zorvan"};
};

TEST_F(MailRelay, EveryValueArrivesUnderItsOwnKey)
{
    const QUrlQuery query(QUrl(QStringLiteral("http://h") + ComBas::mailRelayQuery(mail)));
    const std::vector<std::pair<QString, QString>> expected{
        {"nameto", "Zorvan"},  {"emailto", "fb@example.org"}, {"name", "Ann & Bob"},
        {"email", "a@b.cde"},  {"betreff", "ZV-FdBk: #1"},    {"kommentar", "a**n**rb+c"}};
    const auto items = query.queryItems(QUrl::FullyEncoded);
    ASSERT_EQ(items.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].first, expected[i].first);
        const QString value = QUrl::fromPercentEncoding(QString(items[i].second).replace(u'+', u' ').toLatin1());
        EXPECT_EQ(value, expected[i].second) << expected[i].first.toStdString();
    }
}

TEST_F(MailRelay, OnlyAReplyOfDoneCountsAsSent)
{
    const std::vector<std::pair<QByteArray, bool>> cases{
        {" done ", true}, {"DONE", true}, {"Done      and more", true},
        {"Done.", false}, {"Done\r\n", false}, {"", false}, {"Error", false}};
    for (const auto& [reply, sent] : cases) {
        server.files[onTheWire(ComBas::mailRelayQuery(mail))] = reply;
        desktop.opened.clear();
        EXPECT_EQ(send(), sent) << reply.toStdString();
        EXPECT_EQ(desktop.opened.size(), sent ? 0 : 1);
    }
    EXPECT_EQ(desktop.opened, QStringList{server.base()});
}

// A line break in a value the relay writes on one line, and a request longer than the relay takes,
// are not sent; a relay that refuses a request as too long (414) halves the bound. None of these
// opens the home page.
TEST_F(MailRelay, WhatTheRelayCannotTakeIsNotSentAndOpensNothing)
{
    using ComBas::RelayAnswer;
    struct Case {
        ComBas::FeedbackMail mail;
        qsizetype serverLongest; // 0: any
        RelayAnswer answer;
        qsizetype requests;
    };
    auto withName = mail, withSubject = mail, longComment = mail;
    withName.senderName = "Ann\r\nBcc: x@example.org";
    withSubject.subject = QString("s") + QChar(0x2029) + "Bcc: x@example.org";
    longComment.comment = QString(9000, u'x');
    const Case cases[] = {{withName, 0, RelayAnswer::Refused, 0},
                          {withSubject, 0, RelayAnswer::Refused, 0},
                          {longComment, 0, RelayAnswer::TooLong, 0},
                          {mail, 100, RelayAnswer::TooLong, 1}};
    for (const Case& c : cases) {
        server.requested.clear();
        server.longestPath = c.serverLongest;
        EXPECT_EQ(answerTo(c.mail), c.answer);
        EXPECT_EQ(server.requested.size(), c.requests);
        EXPECT_TRUE(desktop.opened.isEmpty());
    }
    EXPECT_EQ(ComBas::relayRequestLimit(), ComBas::mailRelayQuery(mail).size() / 2);
}

// Common web servers send a page with their 414: it is the same refusal as an empty one, not a
// failure that opens the home page.
TEST_F(MailRelay, ARefusalWithAPageHalvesTheBoundAsAnEmptyOne)
{
    server.longestPath = 100;
    server.tooLongPage = "<html><head><title>414 Request-URI Too Long</title></head><body>"
                         "<h1>Request-URI Too Long</h1><p>The requested URL's length exceeds "
                         "the capacity limit for this server.</p></body></html>\r\n";
    EXPECT_EQ(answerTo(mail), ComBas::RelayAnswer::TooLong);
    EXPECT_EQ(server.requested.size(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_EQ(ComBas::relayRequestLimit(), ComBas::mailRelayQuery(mail).size() / 2);
}

TEST_F(MailRelay, ARelayThatIsOffIsSaidOnceWithoutARetry)
{
    setServiceAddress(folder, QStringLiteral("relay"), QString());
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) {
        asked.push_back(q);
        return std::optional<int>(0);
    });
    EXPECT_EQ(send(), false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons.size(), 1);
    EXPECT_EQ(asked[0].title, "Feedback");
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// A relay that trickles (a byte every five seconds) holds nothing up: the send returns at once and the
// answer comes on the event loop. At the deadline that is said under the caption, and the home
// page opens as for any failure. The user's next send is a retry: it asks the relay again, one
// request for each send.
TEST_F(MailRelay, ATimedOutRelayIsSaidAndTheNextSendTriesAgain)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    server.trickles[onTheWire(ComBas::mailRelayQuery(mail))] = {
        "Done", 100000, [&clock](int) { clock.advance(5000); }};
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) {
        asked.push_back(q);
        return std::optional<int>(0);
    });
    const QString timedOut =
        ComBas::rtfToPlain(ComBas::resText(3421, ComBas::rtfToPlain(ComBas::resText(3440))));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        asked.clear();
        desktop.opened.clear();
        EXPECT_EQ(send(), false);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, timedOut);
        EXPECT_EQ(asked[0].title, "Feedback");
        EXPECT_EQ(desktop.opened, QStringList{server.base()});
        EXPECT_TRUE(internet::timedOut(internet::Service::Relay));
        EXPECT_EQ(server.requested.size(), round + 1);
    }
    // Once it answers again, the retry is sent.
    server.trickles.clear();
    server.files[onTheWire(ComBas::mailRelayQuery(mail))] = "Done";
    asked.clear();
    EXPECT_EQ(send(), true);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(server.requested.size(), 3);
    keystate::setClock(nullptr);
}

// A reply that is no HTTP (garbage, a cut status line, nothing at all, a redirect away) is one
// failed send: the relay gets the request once, never again behind the user's back, so that no
// mail goes out twice. A redirect within the relay's host is followed.
TEST_F(MailRelay, AGarbledReplyIsOneFailedSendNeverRepeated)
{
    const QString query = onTheWire(ComBas::mailRelayQuery(mail));
    const QByteArray replies[] = {"garbage that is no status line\r\n\r\n", "HTTP/1.", "",
                                  "\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
                                  "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\nDone",
                                  "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nDo"};
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        server.requested.clear();
        server.raw[query] = reply;
        EXPECT_EQ(send(), false);
        EXPECT_EQ(server.requested, QStringList{query});
    }
    server.raw.clear();
    server.requested.clear();
    server.redirects[query] = "/Else/moved.php";
    server.files["/Else/moved.php"] = "Done";
    EXPECT_EQ(send(), true);
    EXPECT_EQ(server.requested, (QStringList{query, "/Else/moved.php"}));
    LocalHttpServer other;
    other.files["/Else/moved.php"] = "Done";
    server.redirects[query] = (other.base() + "/Else/moved.php").toLatin1();
    EXPECT_EQ(send(), false);
    EXPECT_TRUE(other.requested.isEmpty());
}

// Deleting the context while the relay answers abandons the send: no answer, no home page.
TEST_F(MailRelay, DeletingTheContextAbandonsTheSend)
{
    auto* context = new QObject;
    server.trickles[onTheWire(ComBas::mailRelayQuery(mail))] = {
        "Done", 4, [&context](int sent) {
            if (sent == 1)
                delete std::exchange(context, nullptr);
        }};
    bool answered = false;
    ComBas::sendFeedbackMail(mail, context, [&answered](ComBas::RelayAnswer) { answered = true; });
    EXPECT_TRUE(waitUntil([this] { return server.closed == 1; }));
    EXPECT_FALSE(context);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

} // namespace
