#include "internet/http.h"

#include "platform/core/keystate.h"
#include "updater/tests/servers.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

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

} // namespace
