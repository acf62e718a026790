// The messaging server's session: version check, log-in, presence between clients, keep-alive
// time-outs, the end of a session, and a server that is stopped or killed.
#include "support/messaging.h"

namespace {

class Session : public ServerTest {};

VEK_PRESENCE presenceIn(const Packet& p) { return recordOf<VEK_PRESENCE>(p); }

TEST_F(Session, VersionCheckSendsOldBuildsToThePatcher) {
    TestClient c(server->port());
    // Build 645 counts as old; the same connection is then accepted with the current build.
    VEK_VERSION old = {645}, current = {VEK_CURRENT_BUILD};
    ASSERT_TRUE(c.send(P_VERSION, &old, sizeof old));
    EXPECT_TRUE(c.wait(P_VERSION_OLD));
    ASSERT_TRUE(c.send(P_VERSION, &current, sizeof current));
    EXPECT_TRUE(c.wait(P_VERSION_OK));
}

TEST_F(Session, LogInWithTheRightPasswordOnly) {
    uint32_t uid = account("alice", "secret");
    ASSERT_NE(uid, 0u);
    TestClient wrong(server->port());
    EXPECT_FALSE(wrong.login(uid, "guess"));
    TestClient unknown(server->port());
    // An unknown number fails just as a wrong password does.
    EXPECT_FALSE(unknown.login(uid + 1000, "secret"));
    TestClient right(server->port());
    EXPECT_TRUE(right.login(uid, "secret"));
    // The control listing shows the user with status 499, the status a log-in that names none
    // reports.
    EXPECT_NE(server->control("online").find(std::to_string(uid) + " 499"), std::string::npos);
}

TEST_F(Session, RepeatedFailuresSlowTheAccountDown) {
    uint32_t uid = account("bob", "secret");
    TestClient c(server->port());
    // Three wrong passwords in a row start the wait.
    for (int i = 0; i < 3; i++) EXPECT_FALSE(c.login(uid, "wrong"));
    // Now even the right password is refused until the wait is over.
    EXPECT_FALSE(c.login(uid, "secret"));
    // Moving the server's clock on by 5000 ms ends the wait.
    server->advance(5000);
    EXPECT_TRUE(c.login(uid, "secret"));
}

TEST_F(Session, PresenceReachesEveryoneWhoListsTheUser) {
    auto a = online("alice");
    auto b = online("bob");
    auto c = online("carol");
    ASSERT_TRUE(a && b && c);
    a->notify({b->uid(), c->uid()});
    // Both are online already: one status list with two records.
    Packet list;
    ASSERT_TRUE(a->wait(P_STATUS_LIST, &list));
    ASSERT_EQ(list.data.size(), vekStatusListSize(2));
    EXPECT_EQ(list.data[0], 2);
    c->notify({b->uid()});
    ASSERT_TRUE(c->wait(P_STATUS_LIST));

    uint16_t away = VEK_STATUS_AFK;
    ASSERT_TRUE(b->send(P_STATUS, &away, 2));
    for (TestClient* watcher : {a.get(), c.get()}) {
        Packet p;
        ASSERT_TRUE(watcher->wait(P_USER_STATUS, &p));
        VEK_PRESENCE pr = presenceIn(p);
        EXPECT_EQ(pr.uid, b->uid());
        EXPECT_EQ(pr.wStatus, VEK_STATUS_AFK);
        EXPECT_EQ(pr.dwPort, 5555u);
        EXPECT_EQ(pr.ip[0], 127);
    }
    EXPECT_FALSE(b->has(P_USER_STATUS)) << "bob lists nobody";
}

TEST_F(Session, ContactComingOnlineAndGoingOffline) {
    auto a = online("alice");
    uint32_t bob = account("bob");
    ASSERT_TRUE(a && bob);
    a->notify({bob});
    TestClient b(server->port());
    // The status 5001 and port 6123 given at log-in are what the contact sees.
    ASSERT_TRUE(b.login(bob, "secret", 5001, 6123));
    Packet p;
    ASSERT_TRUE(a->wait(P_USER_STATUS, &p));
    EXPECT_EQ(presenceIn(p).wStatus, 5001);
    EXPECT_EQ(presenceIn(p).dwPort, 6123u);
    ASSERT_TRUE(b.send(P_CLOSE, nullptr, 0));
    // P_CLOSE ends the session, and contacts are told the user is offline.
    ASSERT_TRUE(a->wait(P_USER_OFFLINE, &p));
    EXPECT_EQ(recordOf<uint32_t>(p), bob);
}

TEST_F(Session, InvisibleLooksOfflineWithoutAnAddress) {
    auto a = online("alice");
    auto b = online("bob");
    a->notify({b->uid()});
    ASSERT_TRUE(a->wait(P_STATUS_LIST));
    uint16_t invisible = VEK_STATUS_INVISIBLE;
    ASSERT_TRUE(b->send(P_STATUS, &invisible, 2));
    Packet p;
    ASSERT_TRUE(a->wait(P_USER_STATUS, &p));
    VEK_PRESENCE pr = presenceIn(p);
    // Invisible is reported as offline with a zero port and address, so the watcher cannot tell it
    // apart from offline.
    EXPECT_EQ(pr.wStatus, VEK_STATUS_OFFLINE);
    EXPECT_EQ(pr.dwPort, 0u);
    EXPECT_EQ(pr.ip[0], 0);
    // A client that logs in afterwards does not see bob at all.
    auto c = online("carol");
    c->notify({b->uid()});
    // Even adding bob directly yields neither a list nor a status.
    c->send(P_USER_ADD, &pr.uid, 4);
    ASSERT_TRUE(c->sync());
    EXPECT_FALSE(c->has(P_STATUS_LIST));
    EXPECT_FALSE(c->has(P_USER_STATUS));
}

TEST_F(Session, SilentClientIsLoggedOffAfterTheKeepAlivePeriodAndMargin) {
    auto a = online("alice");
    auto b = online("bob");
    a->notify({b->uid()});
    ASSERT_TRUE(a->wait(P_STATUS_LIST));
    // Alice keeps talking, Bob falls silent.
    server->advance(60000);
    ASSERT_TRUE(a->send(P_KEEPALIVE, nullptr, 0));
    ASSERT_TRUE(a->send(P_KEEPALIVE2, nullptr, 0));
    ASSERT_TRUE(a->sync());
    server->advance(31000);
    Packet p;
    ASSERT_TRUE(a->wait(P_USER_OFFLINE, &p));
    EXPECT_EQ(recordOf<uint32_t>(p), b->uid());
    EXPECT_EQ(server->stat("online"), 1);
}

TEST_F(Session, PacketsFromAnotherAddressDoNotSpeakForTheUser) {
    auto a = online("alice");
    auto b = online("bob");
    b->notify({a->uid()});
    ASSERT_TRUE(b->wait(P_STATUS_LIST));
    // A second socket claims to be Alice without logging in: it is not heard.
    TestClient intruder(server->port());
    uint16_t away = VEK_STATUS_NA;
    ASSERT_TRUE(intruder.send(P_STATUS, &away, 2));
    Bytes msg = relayedMessage(a->uid(), b->uid(), 101, "not alice");
    ASSERT_TRUE(intruder.send(P_MESSAGE, msg));
    // And Alice cannot send as Bob.
    Bytes forged = relayedMessage(b->uid(), a->uid(), 101, "not bob");
    ASSERT_TRUE(a->send(P_MESSAGE, forged));
    ASSERT_TRUE(b->sync());
    // The intruder's two packets count as unauthenticated, and Alice's forged sender counts as
    // foreign.
    EXPECT_EQ(server->stat("unauthenticated"), 2);
    EXPECT_EQ(server->stat("foreign"), 1);
    EXPECT_FALSE(b->has(P_USER_STATUS));
    EXPECT_FALSE(b->has(P_MESSAGE));
}

TEST_F(Session, MalformedPacketsAreDroppedAndCounted) {
    auto a = online("alice");
    // Four faults: a login too short, a notify list whose count of 5 does not match its size, the
    // unknown id 4242, and a message whose length byte overstates its body. Each counts once, and
    // Alice stays online.
    Bytes shortLogin(10, 0), badList = {5, 0, 0, 0, 1, 0, 0, 0};
    a->send(P_LOGIN, shortLogin);
    a->send(P_NOTIFY_LIST, badList);
    a->send(4242, Bytes{1, 2, 3});
    Bytes lying = relayedMessage(a->uid(), a->uid(), 101, "abc");
    lying[2] = 200; // claims a longer body than it has
    a->send(P_MESSAGE, lying);
    ASSERT_TRUE(a->sync());
    EXPECT_EQ(server->stat("malformed"), 4);
    EXPECT_EQ(server->stat("online"), 1);
}

TEST_F(Session, StopTellsClientsToReconnect) {
    auto a = online("alice");
    ASSERT_TRUE(a);
    // A normal stop exits with 0 and tells the connected client to reconnect.
    EXPECT_EQ(server->terminate(), 0);
    EXPECT_TRUE(a->wait(P_RECONNECT));
}

TEST_F(Session, KilledServerRestartsWithNothingLost) {
    auto a = online("alice");
    uint32_t bob = account("bob", "bobpw");
    ASSERT_TRUE(a && bob);
    ASSERT_TRUE(a->send(P_MESSAGE, relayedMessage(a->uid(), bob, 101, "while you were out")));
    // The message is stored once the server has handled the packet.
    ASSERT_TRUE(a->sync());
    // kill9 gives the server no chance to shut down, so only what it wrote before survives.
    server->kill9();
    ASSERT_TRUE(server->start()) << server->log();
    TestClient b(server->port());
    ASSERT_TRUE(b.login(bob, "bobpw"));
    Packet p;
    ASSERT_TRUE(b.wait(P_MESSAGE, &p));
    // The text follows the relay header.
    std::string body(p.data.begin() + sizeof(VEK_RELAY_HEADER), p.data.end());
    EXPECT_EQ(body, "while you were out");
    EXPECT_EQ(server->stat("online"), 1);
}

} // namespace
