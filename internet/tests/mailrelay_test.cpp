#include "internet/mailrelay.h"

#include "internet/http.h"
#include "internet/tests/servicetestsupport.h"
#include "platform/core/keystate.h"
#include "tests/support/testprogramfolder.h"
#include "updater/tests/servers.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The request as sent: letters such as "." and "-" need no encoding there.
QString onTheWire(const QString& pathAndQuery)
{
    return QString::fromLatin1(QUrl(QStringLiteral("http://h") + pathAndQuery)
                                   .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
}

class MailRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        setServiceAddress(folder, QStringLiteral("relay"), server.base());
        ComBas::setDesktop(&desktop);
    }
    void TearDown() override { ComBas::setDesktop(nullptr); }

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
        EXPECT_EQ(ComBas::sendFeedbackMail(mail), sent) << reply.toStdString();
        EXPECT_EQ(desktop.opened.size(), sent ? 0 : 1);
    }
    EXPECT_EQ(desktop.opened, QStringList{server.base()});
}

TEST_F(MailRelay, ARelayThatIsOffIsSaidOnceWithoutARetry)
{
    setServiceAddress(folder, QStringLiteral("relay"), QString());
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) {
        asked.push_back(q);
        return std::optional<int>(0);
    });
    EXPECT_FALSE(ComBas::sendFeedbackMail(mail));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons.size(), 1);
    EXPECT_EQ(asked[0].title, "Feedback");
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

} // namespace
