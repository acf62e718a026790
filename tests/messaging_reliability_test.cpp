// The messaging server's side of reliable datagrams, against a client that repeats, reorders and
// withholds acknowledgements by hand: duplicates are acknowledged but handled once, order does not
// matter, and what a client never acknowledges is sent four times, then the client is given up and
// the stored message waits for its next log-in.
#include "support/messaging.h"

namespace {

class Reliability : public ServerTest {};


TEST_F(Reliability, DuplicateIsAcknowledgedAgainButDeliveredOnce) {
    uint32_t alice = account("alice");
    auto bob = online("bob");
    RawClient raw(server->port());
    ASSERT_TRUE(raw.login(alice, "secret"));
    Bytes msg = relayedMessage(alice, bob->uid(), 101, "once");
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(raw.sendSequenced(P_MESSAGE, 500, msg));
        RawClient::Frame ack = raw.receive();
        ASSERT_EQ(ack.id, 1620);
        EXPECT_EQ(ack.payload, (Bytes{0xf4, 0x01}));
    }
    ASSERT_TRUE(bob->wait(P_MESSAGE));
    ASSERT_TRUE(bob->sync());
    EXPECT_FALSE(bob->has(P_MESSAGE));
    EXPECT_EQ(server->stat("duplicates"), 1);
}

TEST_F(Reliability, ReorderedDatagramsAreAllHandled) {
    uint32_t alice = account("alice");
    auto bob = online("bob");
    RawClient raw(server->port());
    ASSERT_TRUE(raw.login(alice, "secret"));
    ASSERT_TRUE(raw.sendSequenced(P_MESSAGE, 902, relayedMessage(alice, bob->uid(), 101, "second")));
    ASSERT_TRUE(raw.sendSequenced(P_MESSAGE, 901, relayedMessage(alice, bob->uid(), 101, "first")));
    Packet p1, p2;
    ASSERT_TRUE(bob->wait(P_MESSAGE, &p1));
    ASSERT_TRUE(bob->wait(P_MESSAGE, &p2));
    EXPECT_EQ(p1.data.back(), 'd');
    EXPECT_EQ(p2.data.back(), 't');
}

TEST_F(Reliability, UnacknowledgedClientIsGivenUpAndItsMessageWaits) {
    uint32_t alice = account("alice");
    auto bob = online("bob");
    bob->notify({alice});
    RawClient raw(server->port());
    ASSERT_TRUE(raw.login(alice, "secret"));
    ASSERT_TRUE(bob->wait(P_USER_STATUS));
    ASSERT_TRUE(bob->send(P_MESSAGE, relayedMessage(bob->uid(), alice, 101, "are you there")));
    RawClient::Frame first = raw.receivePacket(false);
    ASSERT_EQ(first.id, P_MESSAGE);
    // Three retransmissions, each more than five seconds after the last, with the same number.
    for (int i = 0; i < 3; i++) {
        server->advance(5000);
        ASSERT_TRUE(bob->sync());
        server->advance(1);
        RawClient::Frame again = raw.receivePacket(false);
        EXPECT_EQ(again.id, P_MESSAGE);
        EXPECT_EQ(again.sequence, first.sequence);
        EXPECT_EQ(again.payload, first.payload);
    }
    server->advance(5001);
    Packet p;
    ASSERT_TRUE(bob->wait(P_USER_OFFLINE, &p));
    EXPECT_EQ(recordOf<uint32_t>(p), alice);
    EXPECT_EQ(server->stat("given_up"), 1);

    TestClient back(server->port());
    ASSERT_TRUE(back.login(alice, "secret"));
    ASSERT_TRUE(back.wait(P_MESSAGE, &p));
    EXPECT_EQ(std::string(p.data.end() - 13, p.data.end()), "are you there");
}

} // namespace

namespace {

TEST_F(Reliability, EachClientGetsConsecutiveNumbersWhateverOthersReceive) {
    uint32_t alice = account("alice");
    auto bob = online("bob");
    auto carol = online("carol");
    carol->notify({bob->uid()});
    RawClient raw(server->port());
    ASSERT_TRUE(raw.login(alice, "secret"));
    uint32_t bobUid = bob->uid();
    ASSERT_TRUE(raw.sendSequenced(P_USER_ADD, 100, Bytes((uint8_t*)&bobUid, (uint8_t*)&bobUid + 4)));
    RawClient::Frame first = raw.receivePacket();
    ASSERT_EQ(first.id, P_USER_STATUS);
    // Carol is sent something in between; Alice's numbering does not skip.
    uint16_t away = VEK_STATUS_AFK;
    ASSERT_TRUE(bob->send(P_STATUS, &away, 2));
    ASSERT_TRUE(carol->wait(P_USER_STATUS));
    RawClient::Frame second = raw.receivePacket();
    ASSERT_EQ(second.id, P_USER_STATUS);
    EXPECT_EQ(second.sequence, (uint16_t)(first.sequence + 1));
}

} // namespace
