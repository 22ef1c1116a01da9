#include "internet/http.h"

#include "updater/tests/servers.h"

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

} // namespace
