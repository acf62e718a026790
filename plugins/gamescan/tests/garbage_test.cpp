// What servers must not be able to do: replies cut short, oversized or made of noise for every
// type are read within their datagram; lists stay bounded; walks end; a server that floods does
// not hold up the others.
#include "support/query_run.h"
#include "support/standin.h"

#include "vektest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The same twenty types that query_types.cpp lists, so every reply family is exercised.
const int kEveryType[] = {GQ_QUAKE2,           GQ_HERETIC2,          GQ_QUAKE,
                          GQ_HEXEN2,           GQ_SIN,               GQ_QUAKEWORLD,
                          GQ_HEXENWORLD,       GQ_UNREAL,            GQ_SHOGO,
                          GQ_HALFLIFE,         GQ_BLOOD2,            GQ_TRIBES,
                          GQ_MASTER_QUAKE2,    GQ_MASTER_HERETIC2,   GQ_MASTER_SIN,
                          GQ_MASTER_QUAKEWORLD, GQ_MASTER_HEXENWORLD, GQ_MASTER_UNREAL,
                          GQ_MASTER_HALFLIFE,  GQ_MASTER_TRIBES};

// Replies that are well formed up to the point where they are cut.
std::vector<Bytes> wellFormed() {
    // Appends the NUL that ends each string field in these replies.
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()) + Bytes{0}; };
    return {
        B("\xFF\xFF\xFF\xFFprint\n\\hostname\\H\\dmflags\\-1\\maxclients\\9\n1 2 \"a\"\n3 4 5 6 \"b\" \"c\" 7 8\n"),
        B("\\hostname\\U\\numplayers\\300\\player_0\\a\\frags_0\\1\\player_299\\z\\final\\"),
        control(0x83, text("addr") + text("name") + text("map") + Bytes{255, 255, 3}),
        control(0x84, Bytes{0} + text("p") + Bytes{0x12, 0, 0, 0} + le32(1) + le32(2) + text("a")),
        control(0x85, text("rule") + text("value")),
        B("\xFF\xFF\xFF\xFF" "j") + B("\xFF\xFF\xFF\xFF" "C") + text("a") + text("n") + text("m") +
            text("d") + text("g") + Bytes{1, 2, 3},
        B("\xFF\xFF\xFF\xFF" "D") + Bytes{1, 1} + text("n") + le32(1) + lef(1e30f) + Bytes{2} + text("m") +
            le32(2) + lef(-1.0f),
        B("\xFF\xFF\xFF\xFF" "E") + Bytes{1, 0} + text("k") + text("v") + text(""),
        B("a"),
        B("c\0\0\0") + pstr("g") + pstr("v") + pstr("n") + Bytes{1, 1, 3, 8, 1, 0} + pstr("m") +
            pstr("x") + pstr("y") + pstr("i") + Bytes{2} + pstr("%t") + pstr("%p") + pstr("s") +
            pstr("%t 1") + pstr("t") + pstr("%t 2") + Bytes{1, 2, 0} + pstr("p") + pstr("9") +
            Bytes{1, 2, 7} + pstr("q") + pstr("%l 3"),
        B("\xFF\xFF\xFF\xFF\xFF" "d\n") + Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
        B("\xFF\xFF\xFF\xFF" "f\n\x01\x02\x03\x04") + Bytes{1, 2, 3, 4, 5, 6},
        Bytes{0x10, 0x06, 1, 1, 0, 0, 0, 1} + pstr("m") + pstr("x") + Bytes{0, 2} +
            Bytes{0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6},
    };
}

// The test makes no assertions: it passes when every prefix, from one byte up to the whole reply,
// is fed to every type and each call returns.
TEST(Garbage, RepliesCutAtEveryLengthForEveryType) {
    for (int type : kEveryType)
        for (const Bytes& reply : wellFormed())
            for (size_t cut = 1; cut <= reply.size(); cut++) {
                // The cast gives the iterator a signed offset.
                Bytes part(reply.begin(), reply.begin() + (long)cut);
                gGameQueryFuzzReply(type, part.data(), part.size());
            }
}

TEST(Garbage, NoiseAndOversizedDatagramsForEveryType) {
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(1999);
    std::vector<Bytes> noise = {Bytes(65536, '\\'), Bytes(65536, 0xFF), Bytes(65536, '\n'),
                                Bytes(20000, 0x80), Bytes(16384, 0x85), B("\\") + Bytes(16383, 'x')};
    for (int i = 0; i < 300; i++) {
        // Lengths fall below 1500 bytes, and a length of zero gives an empty datagram.
        Bytes datagram(random() % 1500);
        for (uint8_t& b : datagram) b = (uint8_t)random();
        // Now and then a head the handlers look for, so that the noise reaches their bodies.
        static const Bytes kHeads[] = {B("\x80\x00\x05\xDC\x83"), B("\x80\x00\x05\xDC\x84"),
                                       B("\x80\x00\x05\xDC\x85"), B("\xFF\xFF\xFF\xFF" "C"),
                                       B("\xFF\xFF\xFF\xFF" "D"), B("\xFF\xFF\xFF\xFF" "E"),
                                       B("c"), Bytes{0x10, 0x06, 1, 1}};
        // The modulus matches the eight heads in kHeads.
        const Bytes& head = kHeads[random() % 8];
        // The head is copied only as far as the datagram reaches, so short datagrams get a partial
        // head.
        for (size_t j = 0; j < head.size() && j < datagram.size(); j++) datagram[j] = head[j];
        noise.push_back(datagram);
    }
    for (int type : kEveryType)
        for (const Bytes& datagram : noise) gGameQueryFuzzReply(type, datagram.data(), datagram.size());
}

class Hostile : public testing::Test {
protected:
    void SetUp() override { queryTestSetUp(); }
};

// The 40 datagrams each bring 30 new rule names and 10 new players, 1200 rules and 400 players in
// all, yet only 512 rules and 256 players are expected to be kept.
TEST_F(Hostile, RulesAndPlayersStayBoundedOverManyDatagrams) {
    // An Unreal server that never says "final" and makes up new rules and players forever.
    StandIn server([](const Bytes&) {
        std::vector<Bytes> replies;
        for (int k = 0; k < 40; k++) {
            std::string text = "\\numplayers\\1000";
            for (int j = 0; j < 30; j++) text += "\\rule" + std::to_string(k * 30 + j) + "\\v";
            for (int j = 0; j < 10; j++) text += "\\player_" + std::to_string(k * 10 + j) + "\\p";
            replies.push_back(Bytes(text.begin(), text.end()));
        }
        return replies;
    });
    // Two TimeOut calls, each made after the test clock moves on by GQ_STEP_MS, bring the query to
    // its end without any real waiting.
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_UNREAL);
    ASSERT_TRUE(query.Start());
    ASSERT_TRUE(waitFor([&] { return query.PlayersReceived() >= 256; }));
    VekTestClockAdvance(GQ_STEP_MS);
    query.TimeOut();
    VekTestClockAdvance(GQ_STEP_MS);
    query.TimeOut();
    ASSERT_TRUE(query.IsDone());
    PVEK_LIST rules = query.TakeRules();
    PVEK_LIST players = query.TakePlayers();
    EXPECT_EQ(rules->count, 512u);
    EXPECT_EQ(players->count, 256u);
    vekListClose(rules);
    vekListClose(players);
}

TEST_F(Hostile, ControlRuleWalkThatRepeatsItselfEnds) {
    // Every rule request is answered with the same rule: the walk must not go round for ever.
    StandIn server([](const Bytes& request) -> std::vector<Bytes> {
        // The fifth byte, 0x02 in the GQ_QUAKE start request of kTypes, tells the start request
        // apart from later requests.
        if (request[4] == 0x02)
            return {control(0x83, B("a\0n\0m\0\x00\x08\x03"))};
        return {control(0x85, B("same\0value\0"))};
    });
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_QUAKE);
    ASSERT_TRUE(query.Start());
    // The start request and two rule requests have arrived, and the repeated "same" rule has not
    // ended the query on its own.
    ASSERT_TRUE(server.waitRequests(3));
    EXPECT_FALSE(query.IsDone());
    for (int step = 0; step < 2; step++) {
        VekTestClockAdvance(GQ_STEP_MS);
        query.TimeOut();
    }
    EXPECT_TRUE(query.IsDone());
    // The walk stops after at most one further request.
    EXPECT_LE(server.requests().size(), 4u);
}

TEST_F(Hostile, ControlRuleWalkWithEndlessNewNamesEndsAtTheRuleLimit) {
    // Captured by reference so that each rule request gets a new name: r0, r1 and so on.
    int next = 0;
    StandIn server([&](const Bytes& request) -> std::vector<Bytes> {
        if (request[4] == 0x02) return {control(0x83, B("a\0n\0m\0\x00\x08\x03"))};
        std::string name = "r" + std::to_string(next++);
        return {control(0x85, Bytes(name.begin(), name.end()) + B("\0v\0"))};
    });
    // Every name is new, so only the rule limit can stop the walk.
    auto query = runQuery(GQ_QUAKE, server.port());
    // The start, the first rule request and one after each of the 512 rules.
    EXPECT_EQ(server.requests().size(), 2u + 512u);
}

TEST_F(Hostile, FloodingServerDoesNotHoldUpTheOthers) {
    StandIn flood([](const Bytes&) {
        return std::vector<Bytes>(3000, B("\xFF\xFF\xFF\xFFprint\n\\maxclients\\1\\") + Bytes(1000, 'x'));
    });
    StandIn normal({{B("\xFF\xFF\xFF\xFFstatus\n"), {B("\xFF\xFF\xFF\xFFprint\n\\hostname\\Calm\n")}}});
    CGameQuery flooded("127.0.0.1", (WORD)flood.port(), GQ_QUAKE2);
    ASSERT_TRUE(flooded.Start());
    ASSERT_TRUE(flood.waitRequests(1));
    // The calm query runs while the flood is still arriving, and it must finish with its own
    // server's name.
    auto calm = runQuery(GQ_QUAKE2, normal.port());
    char name[16];
    ASSERT_TRUE(calm->ServerName(name, sizeof name));
    EXPECT_STREQ(name, "Calm");
    // The flooded query is still unfinished, so the calm query did not merely outlast it.
    EXPECT_FALSE(flooded.IsDone());
}

} // namespace
