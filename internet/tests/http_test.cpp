#include "internet/http.h"

#include "internet/formulaimage.h"
#include "internet/mailrelay.h"
#include "internet/tests/servicetestsupport.h"
#include "internet/updatecheck.h"
#include "platform/core/keystate.h"
#include "tests/support/testprogramfolder.h"
#include "updater/tests/servers.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Http, FollowsRedirectsOnlyWithinTheHostAndCapsTheReply)
{
    LocalHttpServer server;
    LocalHttpServer other;
    server.files["/answer"] = "0123456789";
    other.files["/answer"] = "elsewhere";
    server.redirects["/same"] = "/answer";
    server.redirects["/away"] = (other.base() + "/answer").toLatin1();

    EXPECT_EQ(internet::httpGet(server.base(), "/same"), QByteArray("0123456789"));
    EXPECT_EQ(internet::httpGet(server.base(), "/away"), std::nullopt);
    EXPECT_TRUE(other.requested.isEmpty());
    EXPECT_EQ(internet::httpGet(server.base(), "/missing"), std::nullopt);
    EXPECT_EQ(internet::httpGet(QString(), "/answer"), std::nullopt);

    EXPECT_EQ(internet::httpGet(server.base(), "/answer", {.maxBytes = 4, .cutLonger = true}),
              QByteArray("0123"));
    EXPECT_EQ(internet::httpGet(server.base(), "/answer", {.maxBytes = 4, .cutLonger = false}),
              std::nullopt);
    EXPECT_EQ(internet::httpGet(server.base(), "/answer", {.maxBytes = 10, .cutLonger = false}),
              QByteArray("0123456789"));
}

// A reply that trickles in never counts in part: the overall deadline ends it however often a
// byte comes, and the program ending ends it at once. Meanwhile the busy pointer shows.
TEST(Http, AReplyThatDidNotFinishIsAFailureAndTheWaitShows)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    struct Case {
        const char* what;
        std::function<void(int sent)> beforeByte;
    };
    QList<Qt::CursorShape> pointers;
    const auto pointer = [&pointers] {
        const QCursor* shown = QGuiApplication::overrideCursor();
        pointers << (shown ? shown->shape() : Qt::ArrowCursor);
    };
    const Case cases[] = {
        {"a byte every 5 s", [&](int) { pointer(), clock.advance(5000); }},
        {"ending after 7 bytes", [&](int sent) {
             pointer();
             if (sent == 7)
                 modal::setProgramEnding(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server;
        server.trickles["/version"] = {QByteArray(5000, '1'), 100000, c.beforeByte};
        pointers.clear();
        EXPECT_EQ(internet::httpGet(server.base(), "/version"), std::nullopt);
        EXPECT_LT(server.trickled, 5000); // it gave up long before
        ASSERT_FALSE(pointers.isEmpty());
        EXPECT_EQ(pointers.count(Qt::BusyCursor), pointers.size());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        modal::setProgramEnding(false);
    }
    // A request started while the program ends does not wait at all.
    LocalHttpServer server;
    server.files["/answer"] = "0123456789";
    modal::setProgramEnding(true);
    EXPECT_EQ(internet::httpGet(server.base(), "/answer"), std::nullopt);
    modal::setProgramEnding(false);
    keystate::setClock(nullptr);
}

// The update check, the feedback relay and the formula picture against a server that sends
// without end and one that falls silent after five bytes: what a request holds stays within
// its limits, every request ends
// (the endless one at its size bound, the silent one by its stall window, which turns the
// service off for the session) and nothing waits for the user.
TEST(Http, EveryServiceKeepsMemoryFlatAndGivesUpOnAStalledReply)
{
    using internet::Service;
    TestProgramFolder folder;
    QDir().mkpath(folder.filePath("Temporary"));
    RecordingDesktop desktop;
    ComBas::setDesktop(&desktop);
    ComBas::setUpdateHost({.title = "Zorvan Pro BETA", .product = "Zorvan Pro",
                           .version = "2.04.013", .updater = "/opt/zv/lx_update",
                           .startDetached = [](const QString&, const QStringList&,
                                               const QString&) { return false; },
                           .saveAndExit = [] {}});
    // Every question closed: no retry.
    modal::ScopedHook hook([](const modal::Question&) { return std::optional<int>(-1); });
    QLabel box;
    QObject context;
    struct Case {
        Service service;
        const char* key;
        qint64 replyLimit; // the service's limit on a reply
        std::function<std::function<bool()>()> start; // starts the request; answers "ended"
    };
    const Case cases[] = {
        {Service::Update, "update", 5000,
         [] {
             ComBas::checkForUpdate(true);
             return [] { return !ComBas::updateCheckRunning(); };
         }},
        {Service::Relay, "relay", 10,
         [&context] {
             auto answered = std::make_shared<bool>(false);
             ComBas::sendFeedbackMail({.caption = "Feedback", .senderName = "Ann",
                                       .senderAddress = "a@b.cde", .subject = "s",
                                       .comment = "c", .recipientAddress = "fb@example.org",
                                       .recipientName = "Zorvan"},
                                      &context, [answered](ComBas::RelayAnswer) { *answered = true; });
             return [answered] { return *answered; };
         }},
        {Service::Picture, "picture", qint64(10) << 20,
         [&box] {
             ComBas::loadFormulaImage("x^2", false, &box);
             return [] { return !ComBas::formulaImagePending(); };
         }},
    };
    for (const auto mode : {LocalEndlessServer::Mode::Flood, LocalEndlessServer::Mode::Stall}) {
        LocalEndlessServer server(mode);
        // A stall is looked for only where the server stalls: a flood that a busy machine
        // holds up for a moment is no stall.
        internet::setStallWindowMs(mode == LocalEndlessServer::Mode::Stall ? 300 : 60000);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.key << ' ' << int(mode));
            internet::resetTimedOutForTests();
            setServiceAddress(folder, c.key, server.base());
            internet::resetMostHeldReplyBytes();
            const qint64 sentBefore = server.sent();
            const std::function<bool()> ended = c.start();
            EXPECT_TRUE(waitUntil(ended));
            // The body up to its limit and a read buffer of at most 1 MiB, however much came.
            EXPECT_LE(internet::mostHeldReplyBytes(), c.replyLimit + 1 + (qint64(1) << 20));
            if (mode == LocalEndlessServer::Mode::Flood) {
                EXPECT_GT(internet::mostHeldReplyBytes(), 0);
                // The flood went past the limit (the server counts a write once it returns).
                EXPECT_TRUE(waitUntil([&] { return server.sent() - sentBefore > c.replyLimit; }));
            }
            EXPECT_EQ(internet::timedOut(c.service), mode == LocalEndlessServer::Mode::Stall);
        }
    }
    internet::setStallWindowMs(0);
    internet::resetTimedOutForTests();
    ComBas::setUpdateHost({});
    ComBas::setDesktop(nullptr);
}

} // namespace
