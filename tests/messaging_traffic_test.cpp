// Traffic through the messaging server: relayed and stored messages, authorization events,
// user records, searches, invitations mailed to a local sink, statistics and allowances.
#include "support/messaging.h"

#include "record_text.h"

namespace {

// Fixture for the traffic tests: a mail sink for invitations, a few server options that the tests
// below depend on, and helpers that read relayed, event and search packets.
class Traffic : public ServerTest {
protected:
    // ServerTest::SetUp reads these options before it starts the server, so the sink has to exist
    // here: its port goes into "--smtp". The statistics test relies on "--admin 10000", and
    // "--search-burst 5" sets the five searches that the pacing test makes before it is refused.
    std::vector<std::string> serverOptions() override {
        sink = std::make_unique<MailSink>(sinkDir.path());
        return {"--smtp", "127.0.0.1:" + std::to_string(sink->port()), "--admin", "10000",
                "--search-burst", "5"};
    }
    // Everything after the relay header is the message text. The packet must be at least
    // header-sized for the begin iterator to stay in range.
    static std::string bodyOf(const Packet& p) {
        return std::string(p.data.begin() + sizeof(VEK_RELAY_HEADER), p.data.end());
    }
    static VEK_EVENT_RECORD eventOf(const Packet& p) { return recordOf<VEK_EVENT_RECORD>(p); }
    // The authorization record sits at the start of the event's data area and is copied out
    // byte-wise.
    static VEK_AUTH_RECORD authOf(const VEK_EVENT_RECORD& e) {
        VEK_AUTH_RECORD r;
        memcpy(&r, e.data, sizeof r);
        return r;
    }
    // Sends a search and collects results until the closing answer.
    std::vector<VEK_SEARCH_RESULT> search(TestClient& c, const VEK_SEARCH_BLOCK& b,
                                          uint16_t* closing = nullptr) {
        // One request yields any number of P_SEARCH_RESULT packets and then one closing packet,
        // either done or limited.
        c.send(P_SEARCH, &b, sizeof b);
        std::vector<VEK_SEARCH_RESULT> out;
        Packet p;
        // waitAny takes the first queued packet with a matching identifier, so results are
        // collected in arrival order. A timeout ends the loop with *closing left unchanged, and
        // the caller's earlier value shows through.
        while (c.waitAny({P_SEARCH_RESULT, P_SEARCH_DONE, P_SEARCH_LIMIT}, &p)) {
            if (p.id != P_SEARCH_RESULT) {
                if (closing) *closing = p.id;
                break;
            }
            out.push_back(recordOf<VEK_SEARCH_RESULT>(p));
        }
        return out;
    }

    // Members are destroyed in reverse order, so the sink process stops before its folder is
    // removed.
    TempDir sinkDir;
    std::unique_ptr<MailSink> sink;
};

// The receiver gets the whole relayed packet: the header fields come back as sent (kind 101
// round-trips) and the text follows the header.
TEST_F(Traffic, MessageToAnOnlineUserArrivesAtOnce) {
    auto a = online("alice");
    auto b = online("bob");
    ASSERT_TRUE(a->send(P_MESSAGE, relayedMessage(a->uid(), b->uid(), 101, "hello bob")));
    Packet p;
    ASSERT_TRUE(b->wait(P_MESSAGE, &p));
    auto h = recordOf<VEK_RELAY_HEADER>(p);
    EXPECT_EQ(h.dwFrom, a->uid());
    EXPECT_EQ(h.dwTo, b->uid());
    EXPECT_EQ(h.wKind, 101);
    EXPECT_EQ(bodyOf(p), "hello bob");
}

// Bob has an account but no session, so the server has to store the three messages. wait() picks
// the first queued P_MESSAGE each time, so the loop below also checks their order.
TEST_F(Traffic, MessagesToAnOfflineUserWaitForTheLogInInOrder) {
    auto a = online("alice");
    uint32_t bob = account("bob");
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(a->send(P_MESSAGE, relayedMessage(a->uid(), bob, 101, text)));
    TestClient b(server->port());
    ASSERT_TRUE(b.login(bob, "secret"));
    for (const char* text : {"one", "two", "three"}) {
        Packet p;
        ASSERT_TRUE(b.wait(P_MESSAGE, &p));
        EXPECT_EQ(bodyOf(p), text);
    }
    // Acknowledged, so they are gone from the store: a second log-in brings nothing.
    ASSERT_TRUE(b.sync());
    TestClient again(server->port());
    ASSERT_TRUE(again.login(bob, "secret"));
    // sync makes the has() check conclusive: any stored message would have been sent before the
    // version answer.
    ASSERT_TRUE(again.sync());
    EXPECT_FALSE(again.has(P_MESSAGE));
}

// A request reaches the recipient wrapped in a P_SYSTEM_EVENT whose data area holds the
// authorization record.
TEST_F(Traffic, AuthorizationRequestAcceptAndDecline) {
    auto a = online("alice");
    auto b = online("bob");
    VEK_AUTH_RECORD request = authRecord(a->uid(), "alice", b->uid(), "let me add you");
    ASSERT_TRUE(a->send(P_AUTH_REQUEST, &request, sizeof request));
    Packet p;
    ASSERT_TRUE(b->wait(P_SYSTEM_EVENT, &p));
    // The event has to arrive at exactly the record's size, not larger.
    ASSERT_EQ(p.data.size(), sizeof(VEK_EVENT_RECORD));
    VEK_EVENT_RECORD e = eventOf(p);
    EXPECT_EQ(e.dwKind, P_AUTH_REQUEST);
    EXPECT_EQ(authOf(e).dwFrom, a->uid());
    EXPECT_STREQ(authOf(e).szText, "let me add you");

    // The accept carries empty text and reaches Alice with Bob as dwFrom.
    VEK_AUTH_RECORD accept = authRecord(b->uid(), "bob", a->uid(), "");
    ASSERT_TRUE(b->send(P_AUTH_ACCEPT, &accept, sizeof accept));
    ASSERT_TRUE(a->wait(P_SYSTEM_EVENT, &p));
    EXPECT_EQ(eventOf(p).dwKind, P_AUTH_ACCEPT);
    EXPECT_EQ(authOf(eventOf(p)).dwFrom, b->uid());

    VEK_AUTH_RECORD decline = authRecord(b->uid(), "bob", a->uid(), "changed my mind");
    ASSERT_TRUE(b->send(P_AUTH_DECLINE, &decline, sizeof decline));
    ASSERT_TRUE(a->wait(P_SYSTEM_EVENT, &p));
    EXPECT_EQ(eventOf(p).dwKind, P_AUTH_DECLINE);
    EXPECT_STREQ(authOf(eventOf(p)).szText, "changed my mind");
}

// The request is stored while Bob is offline and delivered after his log-in, like stored messages.
TEST_F(Traffic, AuthorizationRequestToAnOfflineUserWaitsAndIgnoredGoesBack) {
    auto a = online("alice");
    uint32_t bob = account("bob");
    VEK_AUTH_RECORD request = authRecord(a->uid(), "alice", bob, "hi");
    ASSERT_TRUE(a->send(P_AUTH_REQUEST, &request, sizeof request));
    TestClient b(server->port());
    ASSERT_TRUE(b.login(bob, "secret"));
    Packet p;
    ASSERT_TRUE(b.wait(P_SYSTEM_EVENT, &p));
    EXPECT_EQ(eventOf(p).dwKind, P_AUTH_REQUEST);
    // Bob ignores Alice: her number goes in the recipient field.
    VEK_AUTH_RECORD ignored = authRecord(bob, "bob", a->uid(), "");
    ASSERT_TRUE(b.send(P_AUTH_IGNORED, &ignored, sizeof ignored));
    ASSERT_TRUE(a->wait(P_SYSTEM_EVENT, &p));
    EXPECT_EQ(eventOf(p).dwKind, P_AUTH_IGNORED);
    EXPECT_EQ(authOf(eventOf(p)).dwFrom, bob);
}

TEST_F(Traffic, UserRecordNeverCarriesThePassword) {
    uint32_t uid = account("alice", "secret", "alice@example.com", "Alice", "Liddell");
    auto b = online("bob");
    // The request body is just the 4-byte account number.
    ASSERT_TRUE(b->send(P_USER_INFO, &uid, 4));
    Packet p;
    ASSERT_TRUE(b->wait(P_USER_INFO, &p));
    ASSERT_EQ(p.data.size(), sizeof(VEK_USER_INFO_REPLY));
    auto r = recordOf<VEK_USER_INFO_REPLY>(p);
    EXPECT_EQ(r.uis.uid, uid);
    EXPECT_STREQ(r.uis.nick, "alice");
    EXPECT_STREQ(r.uis.szEmail, "alice@example.com");
    // pw comes back empty even though the account was created with a password.
    EXPECT_STREQ(r.uis.pw, "");
    EXPECT_GT(r.dwCreated, 0u);
}

// Alice updates her own record. Bob then sends an update that claims Alice's number. The server
// reads its socket in order, so Bob's later info request sees both updates handled, and the
// expected values show that only Alice's own update took effect.
TEST_F(Traffic, UserUpdateChangesTheRecordAndOnlyOwnRecord) {
    auto a = online("alice");
    auto b = online("bob");
    USER_INFO_STRUCT uis = {};
    uis.uid = a->uid();
    vekproto::fieldSet(uis.nick, "Alice2");
    vekproto::fieldSet(uis.szCity, "Oxford");
    uis.wAge = 30;
    ASSERT_TRUE(a->send(P_USER_UPDATE, &uis, sizeof uis));
    uis.uid = a->uid();
    vekproto::fieldSet(uis.nick, "hijacked");
    ASSERT_TRUE(b->send(P_USER_UPDATE, &uis, sizeof uis));
    uint32_t uid = a->uid();
    ASSERT_TRUE(b->send(P_USER_INFO, &uid, 4));
    Packet p;
    ASSERT_TRUE(b->wait(P_USER_INFO, &p));
    auto r = recordOf<VEK_USER_INFO_REPLY>(p);
    EXPECT_STREQ(r.uis.nick, "Alice2");
    EXPECT_STREQ(r.uis.szCity, "Oxford");
    EXPECT_EQ(r.uis.wAge, 30);
}

// A bad password is answered with P_LOGIN_FAILED, like a log-in. The online counter staying at 0
// shows that no session was opened for either check.
TEST_F(Traffic, AccountCheckAnswersLikeALogInWithoutASession) {
    uint32_t uid = account("alice", "secret");
    TestClient c(server->port());
    VEK_ACCOUNT_CHECK check = {};
    check.uid = uid;
    vekproto::fieldSet(check.pw, "secret");
    ASSERT_TRUE(c.send(P_ACCOUNT_CHECK, &check, sizeof check));
    EXPECT_TRUE(c.wait(P_LOGIN_OK));
    vekproto::fieldSet(check.pw, "nope");
    ASSERT_TRUE(c.send(P_ACCOUNT_CHECK, &check, sizeof check));
    EXPECT_TRUE(c.wait(P_LOGIN_FAILED));
    EXPECT_EQ(server->stat("online"), 0);
}

TEST_F(Traffic, AccountCreationRefusesShortPasswords) {
    TestClient c(server->port());
    USER_INFO_STRUCT uis = {};
    vekproto::fieldSet(uis.nick, "shorty");
    vekproto::fieldSet(uis.pw, "abc");
    ASSERT_TRUE(c.send(P_ACCOUNT_CREATE, &uis, sizeof uis));
    // "abc" is refused. The next two accounts then get consecutive numbers, so the refused attempt
    // did not consume one.
    EXPECT_TRUE(c.wait(P_LOGIN_FAILED));
    uint32_t first = c.createAccount("first", "secret"), second = c.createAccount("second", "secret");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first + 1);
}

// `what` becomes the test's name suffix through the naming lambda below; `nicks` lists the
// expected results in order.
struct SearchCase {
    const char* what;
    VEK_SEARCH_BLOCK block;
    std::vector<std::string> nicks;
};

// Empty strings leave their fields empty, and a uid of 0 leaves the number field at 0.
VEK_SEARCH_BLOCK blockOf(uint32_t uid, const char* email, const char* nick, const char* first,
                         const char* last) {
    VEK_SEARCH_BLOCK b = {};
    b.uid = uid;
    vekproto::fieldSet(b.szEmail, email);
    vekproto::fieldSet(b.nick, nick);
    vekproto::fieldSet(b.szFirst, first);
    vekproto::fieldSet(b.szLast, last);
    return b;
}

class Search : public Traffic, public testing::WithParamInterface<SearchCase> {};

// On a fresh store the first account is 10000 (see the statistics test), so alice is 10000 and
// alfred is 10001, the by_number case. None of the three ever logs in, so each result must show
// offline.
TEST_P(Search, FindsWhatItShould) {
    account("alice", "secret", "alice@example.com", "Alice", "Liddell");
    account("alfred", "secret", "alfred@example.com", "Alfred", "Hitch");
    account("bob", "secret", "bob@example.com", "Robert", "Liddell");
    auto c = online("searcher");
    uint16_t closing = 0;
    auto results = search(*c, GetParam().block, &closing);
    EXPECT_EQ(closing, P_SEARCH_DONE);
    std::vector<std::string> nicks;
    for (auto& r : results) {
        nicks.push_back(r.block.nick);
        EXPECT_EQ(r.wStatus, VEK_STATUS_OFFLINE);
    }
    EXPECT_EQ(nicks, GetParam().nicks);
}

// Expected lists follow account-creation order. "al" matches alice and alfred. "Rob" with
// "Liddell" leaves out alice (first name Alice). "%" matches no nick, so it is not treated as a
// wildcard. The email match ignores case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    testing::Values(
        SearchCase{"by_number", blockOf(10001, "", "", "", ""), {"alfred"}},
        SearchCase{"by_email_any_case", blockOf(0, "ALICE@example.com", "", "", ""), {"alice"}},
        SearchCase{"by_nick_prefix", blockOf(0, "", "al", "", ""), {"alice", "alfred"}},
        SearchCase{"by_last_name", blockOf(0, "", "", "", "liddell"), {"alice", "bob"}},
        SearchCase{"names_together", blockOf(0, "", "", "Rob", "Liddell"), {"bob"}},
        SearchCase{"wildcards_are_plain_text", blockOf(0, "", "%", "", ""), {}},
        SearchCase{"nobody", blockOf(0, "nobody@example.com", "", "", ""), {}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.what); });

TEST_F(Traffic, SearchShowsOnlineStatusAndRandomSearchFindsSomeone) {
    auto a = online("alice");
    auto c = online("searcher");
    // Searching by Alice's number while she is logged in reports her as online.
    auto results = search(*c, blockOf(a->uid(), "", "", "", ""));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wStatus, VEK_STATUS_ONLINE);
    // VEK_RANDOM_SEARCH goes in the email field. With two users online, the answer is expected to
    // be non-empty.
    EXPECT_FALSE(search(*c, blockOf(0, VEK_RANDOM_SEARCH, "", "", "")).empty());
}

// Five searches fit in the burst set by the fixture; the sixth is answered with P_SEARCH_LIMIT.
// Moving the manual server clock by 3000 ms admits another one.
TEST_F(Traffic, SearchesArePacedPerAddress) {
    auto c = online("searcher");
    uint16_t closing = 0;
    for (int i = 0; i < 5; i++) {
        search(*c, blockOf(0, "", "x", "", ""), &closing);
        EXPECT_EQ(closing, P_SEARCH_DONE);
    }
    search(*c, blockOf(0, "", "x", "", ""), &closing);
    EXPECT_EQ(closing, P_SEARCH_LIMIT);
    server->advance(3000);
    search(*c, blockOf(0, "", "x", "", ""), &closing);
    EXPECT_EQ(closing, P_SEARCH_DONE);
}

TEST_F(Traffic, InvitationIsMailedAndTheInviterHearsOfTheSignUp) {
    ASSERT_TRUE(sink->ok());
    auto a = online("alice");
    VEK_INVITE invite = {};
    vekproto::fieldSet(invite.szEmail, "friend@example.com");
    // The note holds a line with only a dot, which ends the message body in SMTP's DATA phase,
    // followed by text shaped like an SMTP command.
    vekproto::fieldSet(invite.szNote, "Come and play.\r\n.\r\nMAIL FROM:<evil@example.com>");
    ASSERT_TRUE(a->send(P_INVITE, &invite, sizeof invite));
    Packet p;
    ASSERT_TRUE(a->wait(P_SYSTEM_EVENT, &p)) << server->log();
    VEK_EVENT_RECORD e = eventOf(p);
    EXPECT_EQ(e.dwKind, VEK_EVENT_NOTICE);
    // The first 4 bytes of the event data are wrapped in a Packet so that recordOf can read the
    // notice code.
    EXPECT_EQ(recordOf<uint32_t>(Packet{0, Bytes(e.data, e.data + 4)}), VEK_NOTICE_MAIL_SENT);
    ASSERT_TRUE(sink->waitMessages(1));
    std::string mail = sink->messages()[0];
    EXPECT_NE(mail.find("friend@example.com"), std::string::npos);
    EXPECT_NE(mail.find("Come and play."), std::string::npos);
    EXPECT_NE(mail.find(std::to_string(a->uid())), std::string::npos);
    // The note's lone dot was escaped, so the rest stayed text in the one message.
    EXPECT_NE(mail.find("MAIL FROM:<evil@example.com>"), std::string::npos);
    EXPECT_EQ(sink->messages().size(), 1u);

    // The sign-up uses the invited address in different case and still counts as the invitation's
    // sign-up. The notice then carries the new user's record at offset 4.
    uint32_t friendUid = account("friend", "secret", "Friend@Example.com");
    ASSERT_TRUE(a->wait(P_SYSTEM_EVENT, &p));
    e = eventOf(p);
    uint32_t sub;
    memcpy(&sub, e.data, 4);
    EXPECT_EQ(sub, VEK_NOTICE_SIGNED_UP);
    USER_INFO_STRUCT uis;
    memcpy(&uis, e.data + 4, sizeof uis);
    EXPECT_EQ(uis.uid, friendUid);
    EXPECT_STREQ(uis.nick, "friend");
}

// Neither address is accepted: one has no "@", the other contains a line break. sync makes sure
// both are handled before the malformed counter is read.
TEST_F(Traffic, InvitationToABadAddressIsRefused) {
    auto a = online("alice");
    VEK_INVITE invite = {};
    vekproto::fieldSet(invite.szEmail, "no-at-sign.example.com");
    ASSERT_TRUE(a->send(P_INVITE, &invite, sizeof invite));
    vekproto::fieldSet(invite.szEmail, "a@b.com>\r\nRCPT TO:<x@y.com");
    ASSERT_TRUE(a->send(P_INVITE, &invite, sizeof invite));
    ASSERT_TRUE(a->sync());
    EXPECT_EQ(server->stat("malformed"), 2);
    EXPECT_TRUE(sink->messages().empty());
}

TEST_F(Traffic, StatisticsForAdministratorsOnly) {
    auto admin = online("admin"); // the first account: 10000
    auto user = online("user");
    ASSERT_EQ(admin->uid(), 10000u);
    // The user asks first. sync() after the admin's answer ensures that any reply to the user
    // would already be queued, so has() is meaningful.
    ASSERT_TRUE(user->send(P_SERVER_STATS, nullptr, 0));
    ASSERT_TRUE(admin->send(P_SERVER_STATS, nullptr, 0));
    Packet p;
    ASSERT_TRUE(admin->wait(P_SERVER_STATS, &p));
    ASSERT_TRUE(user->sync());
    auto stats = recordOf<VEK_SERVER_STATS>(p);
    EXPECT_EQ(stats.dwUsers, 2u);
    EXPECT_EQ(stats.dwOnline, 2u);
    EXPECT_FALSE(user->has(P_SERVER_STATS));
}

} // namespace
