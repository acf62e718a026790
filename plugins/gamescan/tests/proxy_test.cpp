// Queries through a SOCKS 5 proxy (Dante on 127.0.0.1): game-server and master datagrams travel
// through the proxy's UDP relay and come back as the same records as without it.
#include "support/proxy_daemon.h"
#include "support/query_run.h"
#include "support/standin.h"

#include "vekapi.h"

#include <gtest/gtest.h>

namespace {

class ThroughProxy : public testing::Test {
protected:
    // The proxy daemon starts once for the whole suite. When it cannot start, the pointer stays
    // null and why_ holds the reason.
    static void SetUpTestSuite() { dante_ = ProxyDaemon::dante(&why_); }
    static void TearDownTestSuite() { dante_.reset(); }
    void SetUp() override {
        queryTestSetUp();
        // A missing proxy program skips the tests; any other start failure fails each test.
        if (!dante_) {
            if (why_.find("not installed") != std::string::npos) GTEST_SKIP() << why_;
            FAIL() << why_;
        }
        // From here on, every socket the query opens goes through the proxy.
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)dante_->port());
    }
    // Turns the proxy off again so that later suites talk to servers directly.
    void TearDown() override { vekSockSetProxy(FALSE, "", 0); }

    static std::unique_ptr<ProxyDaemon> dante_;
    static std::string why_;
};

std::unique_ptr<ProxyDaemon> ThroughProxy::dante_;
std::string ThroughProxy::why_;

TEST_F(ThroughProxy, GameServerStatusComesBackThroughTheRelay) {
    StandIn server({{B("\xFF\xFF\xFF\xFFstatus\n"),
                     {B("\xFF\xFF\xFF\xFFn\\hostname\\Relayed\\map\\e1m1\n1 2 3 4 \"P\" \"s\" 5 6\n")}}});
    auto query = runQuery(GQ_QUAKEWORLD, server.port());
    EXPECT_EQ(recordOf(*query), "ping=0 name=Relayed map=e1m1 game=(none) players=1/0\n"
                                "rule hostname=Relayed\nrule map=e1m1\n"
                                "player 1 name=P frags=2 ping=4 time=180 skin=s color1=5 color2=6\n");
}

TEST_F(ThroughProxy, MastersThatUseAddressedDatagramsGoThroughTheRelayToo) {
    // Both types use the same request and reply, so one script serves each of them.
    for (int type : {GQ_MASTER_QUAKE2, GQ_MASTER_HERETIC2}) {
        SCOPED_TRACE(type);
        TempFolder folder;
        // The record is exactly what record6(10, 0, 0, 1, 27910) builds in master_test.cpp.
        StandIn master({{B("query\n\x00"), {B("\xFF\xFF\xFF\xFFservers \x0A\x00\x00\x01\x6D\x06")}}});
        auto query = runQuery(type, master.port(), folder.path("list.dat").c_str());
        EXPECT_EQ(folder.read("list.dat"), "10.0.0.1:27910\n");
    }
}

} // namespace
