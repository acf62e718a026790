// Replies of every game type, captured from servers or built by hand, each answered by a stand-in
// on 127.0.0.1 to the engine's own requests, and the server record the engine makes of them.
#include "support/query_run.h"
#include "support/standin.h"

#include <gtest/gtest.h>

namespace {

const Bytes kStatus = B("\xFF\xFF\xFF\xFFstatus\n");
// The same request with a fifth 0xFF byte, used in the HexenWorld case.
const Bytes kStatusHW = B("\xFF\xFF\xFF\xFF\xFFstatus\n");
// The request of the backslash-keyed cases: Unreal, Shogo, Blood 2 and the Unreal master.
const Bytes kBackslashStatus = B("\\status\\");
// Laid out as control() builds it: length 0x0C = 12 is the 5-byte head, plus "QUAKE" with its zero
// byte (6), plus one final byte.
const Bytes kQuakeStart = B("\x80\x00\x00\x0C\x02QUAKE\x00\x03");
// Same layout: 5 + "HEXENII" with its zero byte (8) + 1 = 14 = 0x0E.
const Bytes kHexen2Start = B("\x80\x00\x00\x0E\x02HEXENII\x00\x04");
// The first rule request, length 8 with three zero body bytes; it is not ruleRequest(""), which
// would be 7 bytes long.
const Bytes kFirstRule = B("\x80\x00\x00\x08\x04\x00\x00\x00");

// A 7-byte control request with command 0x03: the head, the player's index, then a zero byte.
Bytes playerRequest(uint8_t index) {
    return {0x80, 0x00, 0x00, 0x07, 0x03, index, 0x00};
}

// The request for the rule after `after`: the length counts the 5-byte head, the name and two zero
// bytes, so "sv_gravity" (10 chars) gives 17 = 0x11 with a high byte of 0.
Bytes ruleRequest(const std::string& after) {
    size_t length = after.size() + 7;
    return Bytes{0x80, 0x00, (uint8_t)(length >> 8), (uint8_t)length, 0x04} +
           Bytes(after.begin(), after.end()) + Bytes{0, 0};
}

// A zero-terminated string as the control and Half-Life replies carry it; text("") is a single
// zero byte.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end()) + Bytes{0};
}

// A 0x84 control reply for one player: number, name, colour byte and three zero bytes,
// little-endian frags and seconds, then the address.
Bytes controlPlayer(uint8_t number, const std::string& name, uint8_t colors, int frags, int seconds,
                    const std::string& address) {
    return control(0x84, Bytes{number} + text(name) + Bytes{colors, 0, 0, 0} + le32(frags) +
                             le32(seconds) + text(address));
}

// A 0x85 control reply with one rule and its value; the scripts below then expect
// ruleRequest(name) to ask for the next one.
Bytes controlRule(const std::string& name, const std::string& value) {
    return control(0x85, text(name) + text(value));
}

struct ReplyCase {
    const char* what;
    int type;
    std::vector<Exchange> script;
    std::string record;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const ReplyCase& c) {
    return out << c.what;
}

std::vector<ReplyCase> replyCases() {
    // Other points the expected records bear out: SiN's 1/0 and the second Quake 2 case's 0/0 come
    // from datagrams without maxclients. QuakeWorld time 12 is minutes, giving 720 s, and
    // HexenWorld's 2 gives 120. Shogo counts its two player entries, not numplayers 3. Quake's
    // colour byte 0x4C splits into 4 and 12. Half-Life times 61.7 and 5.2 come out as 61 and 5.
    // Tribes bytes 0x2C 0x01 read little-endian as 300.
    return {
        {"quake2_status_with_two_players", GQ_QUAKE2,
         {{kStatus,
           {B("\xFF\xFF\xFF\xFFprint\n\\hostname\\Frag Fest\\mapname\\q2dm1\\gamename\\baseq2"
              "\\maxclients\\16\n5 40 \"Alpha\"\n-2 120 \"Be ta\"\n")}}},
         "ping=0 name=Frag Fest map=q2dm1 game=baseq2 players=2/16\n"
         "rule hostname=Frag Fest\nrule mapname=q2dm1\nrule gamename=baseq2\nrule maxclients=16\n"
         "player 0 name=Alpha frags=5 ping=40\nplayer 1 name=Be ta frags=-2 ping=120\n"},
        {"heretic2_prefers_game_and_map_keys_over_the_others", GQ_HERETIC2,
         {{kStatus,
           {B("\xFF\xFF\xFF\xFFprint\n\\map\\ht2dm1\\game\\sidekick\\gamename\\Heretic II"
              "\\hostname\\Snakes\\maxclients\\8\n")}}},
         "ping=0 name=Snakes map=ht2dm1 game=sidekick players=0/8\n"
         "rule map=ht2dm1\nrule game=sidekick\nrule gamename=Heretic II\nrule hostname=Snakes\n"
         "rule maxclients=8\n"},
        {"sin_status_has_one_more_header_line", GQ_SIN,
         {{kStatus,
           {B("\xFF\xFF\xFF\xFFprint\nSiN status\n\\hostname\\SiN City\\mapname\\dm1\n"
              "9 70 \"Blade\"\n")}}},
         "ping=0 name=SiN City map=dm1 game=(none) players=1/0\n"
         "rule hostname=SiN City\nrule mapname=dm1\nplayer 0 name=Blade frags=9 ping=70\n"},
        {"quakeworld_eight_field_lines_with_minutes_and_font_names", GQ_QUAKEWORLD,
         {{kStatus,
           {B("\xFF\xFF\xFF\xFFn\\maxclients\\8\\map\\dm4\\*gamedir\\qw\\hostname\\QW Arena\n"
              "12 7 12 33 \"") +
            Bytes{0x81, 0xE1, 0x92, 0x10} + B("x\x11\" \"base\" 4 12\n301 -1 0 999 \"\" \"\" 0 0\n")}}},
         "ping=0 name=QW Arena map=dm4 game=qw players=2/8\n"
         "rule maxclients=8\nrule map=dm4\nrule *gamedir=qw\nrule hostname=QW Arena\n"
         "player 12 name=a0[x] frags=7 ping=33 time=720 skin=base color1=4 color2=12\n"
         "player 301 name= frags=-1 ping=999\n"},
        {"hexenworld_request_has_five_ff_bytes", GQ_HEXENWORLD,
         {{kStatusHW,
           {B("\xFF\xFF\xFF\xFFn\\hostname\\HW\\map\\demo1\\*gamedir\\data1\\maxclients\\16\n"
              "3 10 2 50 \"Crusader\" \"\" 1 2\n")}}},
         "ping=0 name=HW map=demo1 game=data1 players=1/16\n"
         "rule hostname=HW\nrule map=demo1\nrule *gamedir=data1\nrule maxclients=16\n"
         "player 3 name=Crusader frags=10 ping=50 time=120 color1=1 color2=2\n"},
        {"status_without_hostname_is_ignored_until_one_with_it", GQ_QUAKE2,
         {{kStatus,
           {B("\xFF\xFF\xFF\xFFprint\n\\mapname\\q2dm2\\maxclients\\4\n"),
            B("\xFF\xFF\xFF\xFFprint\n\\hostname\\Second\\mapname\\q2dm3\n")}}},
         "ping=0 name=Second map=q2dm3 game=(none) players=0/0\n"
         "rule hostname=Second\nrule mapname=q2dm3\n"},
        {"value_equal_to_a_key_name_is_not_taken_for_that_key", GQ_QUAKE2,
         {{kStatus, {B("\xFF\xFF\xFF\xFFprint\n\\motd\\hostname\\hostname\\Real\n")}}},
         "ping=0 name=Real map=(none) game=(none) players=0/0\n"
         "rule motd=hostname\nrule hostname=Real\n"},
        {"rules_repeated_in_other_case_or_empty_are_kept_once", GQ_QUAKE2,
         {{kStatus,
           {B("\xFF\xFF\xFF\xFFprint\n\\hostname\\H\\Fraglimit\\10\\fraglimit\\20\\empty\\\\\\x\n")}}},
         "ping=0 name=H map=(none) game=(none) players=0/0\n"
         "rule hostname=H\nrule Fraglimit=10\n"},
        {"unreal_over_two_datagrams_without_hostname", GQ_UNREAL,
         {{kBackslashStatus,
           {B("\\gamename\\ut\\numplayers\\2\\maxplayers\\10\\mapname\\DM-Deck16\\player_0\\Ann"
              "\\frags_0\\3\\ping_0\\50\\team_0\\1\\skin_0\\Soldier\\mesh_0\\Male\\queryid\\12.1"),
            B("\\player_1\\Bo\\frags_1\\7\\final\\\\queryid\\12.2")}}},
         "ping=0 name=(none) map=DM-Deck16 game=ut players=2/10\n"
         "rule gamename=ut\nrule numplayers=2\nrule maxplayers=10\nrule mapname=DM-Deck16\n"
         "player 0 name=Ann frags=3 ping=50 skin=Soldier model=Male team=1\n"
         "player 1 name=Bo frags=7\n"},
        {"shogo_indexed_status_completes_at_once", GQ_SHOGO,
         {{kBackslashStatus,
           {B("\\hostname\\Siege\\gamename\\shogo\\maxplayers\\8\\numplayers\\3\\player_0\\Hex"
              "\\frags_0\\4\\player_2\\Tri\\ping_2\\80")}}},
         "ping=0 name=Siege map=(none) game=shogo players=2/8\n"
         "rule hostname=Siege\nrule gamename=shogo\nrule maxplayers=8\nrule numplayers=3\n"
         "player 0 name=Hex frags=4\nplayer 2 name=Tri ping=80\n"},
        {"blood2_indexed_status", GQ_BLOOD2,
         {{kBackslashStatus,
           {B("\\hostname\\Cabal\\mapname\\Cathedral\\gametype\\bloodbath\\maxplayers\\4")}}},
         "ping=0 name=Cabal map=Cathedral game=(none) players=0/4\n"
         "rule hostname=Cabal\nrule mapname=Cathedral\nrule gametype=bloodbath\nrule maxplayers=4\n"},
        {"quake_control_protocol_walks_players_and_rules", GQ_QUAKE,
         {{kQuakeStart, {control(0x83, text("127.0.0.1:26000") + text("NQ Server") + text("e1m1") +
                                           Bytes{2, 8, 3})}},
          {playerRequest(0), {controlPlayer(0, "Ranger\x90", 0x4C, 12, 95, "127.0.0.1:5000")}},
          {playerRequest(1), {controlPlayer(1, "Shub", 0x00, -1, 3, "")}},
          {kFirstRule, {controlRule("sv_gravity", "800")}},
          {ruleRequest("sv_gravity"), {controlRule("teamplay", "1")}},
          {ruleRequest("teamplay"), {control(0x85, {})}}},
         "ping=0 name=NQ Server map=e1m1 game=(none) players=2/8\n"
         "rule sv_gravity=800\nrule teamplay=1\n"
         "player 0 name=Ranger[ frags=12 time=95 color1=4 color2=12 address=127.0.0.1:5000\n"
         "player 1 name=Shub frags=-1 time=3\n"},
        {"hexen2_control_server_with_no_players_ends_with_the_rules", GQ_HEXEN2,
         {{kHexen2Start, {control(0x83, text("127.0.0.1:26900") + text("H2") + text("demo1") +
                                            Bytes{0, 16, 4})}},
          {kFirstRule, {controlRule("deathmatch", "1")}},
          {ruleRequest("deathmatch"), {control(0x85, text(""))}}},
         "ping=0 name=H2 map=demo1 game=(none) players=0/16\nrule deathmatch=1\n"},
        {"halflife_four_step_sequence", GQ_HALFLIFE,
         {{B("\xFF\xFF\xFF\xFFping\x00"), {B("\xFF\xFF\xFF\xFFj\x00")}},
          {B("\xFF\xFF\xFF\xFFinfo\x00"),
           {B("\xFF\xFF\xFF\xFF" "C") + text("127.0.0.1:27015") + text("HL Box") + text("crossfire") +
            text("valve") + text("Half-Life") + Bytes{2, 12, 46}}},
          {B("\xFF\xFF\xFF\xFFplayers\x00"),
           {B("\xFF\xFF\xFF\xFF" "D") + Bytes{2, 1} + text("Gordon") + le32(9) + lef(61.7f) + Bytes{2} +
            text("Barn\x12y") + le32(-3) + lef(5.2f) + Bytes{0}}},
          {B("\xFF\xFF\xFF\xFFrules\x00"),
           {B("\xFF\xFF\xFF\xFF" "E") + Bytes{2, 0} + text("mp_timelimit") + text("30") +
            text("sv_password") + text("0") + text("")}}},
         "ping=0 name=HL Box map=crossfire game=Half-Life players=2/12\n"
         "rule mp_timelimit=30\nrule sv_password=0\n"
         "player 1 name=Gordon frags=9 time=61\nplayer 2 name=Barn0y frags=-3 time=5\n"},
        {"tribes_two_step_exchange", GQ_TRIBES,
         {{Bytes{0x60, 0x00, 0x00}, {B("a\x00\x00\x00")}},
          {Bytes{0x62, 0x00, 0x00},
           {B("c\x00\x00\x00") + pstr("Tribes") + pstr("1.11") + pstr("Camp") + Bytes{1, 0, 2, 32} +
            Bytes{0x2C, 0x01} + pstr("Raindance") + pstr("base") + pstr("CTF") +
            pstr("Welcome") + Bytes{2} + pstr("%t\t%s") + pstr("%p\t%l\t%s") + pstr("Blood Eagle") +
            pstr("%t\t 25") + pstr("Diamond Sword") + pstr("%t\t7") + Bytes{40, 2, 1} +
            pstr("Scout\x90") + pstr("%p\t%l\t14") + Bytes{90, 0, 255} + pstr("Watcher") +
            pstr("%p 3 %l")}}},
         "ping=0 name=Camp map=Raindance game=base (CTF) players=2/32\n"
         "rule GameName=Tribes\nrule Version=1.11\nrule Dedicated=Yes\nrule Password=No\n"
         "rule CPU Speed=300\nrule Info=Welcome\nrule Teams=2\n"
         "rule Team #1=Blood Eagle (Score: 25)\nrule Team #2=Diamond Sword (Score: 7)\n"
         "player 0 name=Scout[ frags=14 ping=40 time=2 skin=Diamond Sword\n"
         "player 1 name=Watcher frags=3 ping=90 skin=Observer\n"},
    };
}

// Each test starts with the layer's clock in manual mode, so pings stay at 0 unless a test
// advances it.
class Replies : public testing::TestWithParam<ReplyCase> {
protected:
    void SetUp() override { queryTestSetUp(); }
};

TEST_P(Replies, MakeTheRecord) {
    const ReplyCase& c = GetParam();
    StandIn server(c.script);
    auto query = runQuery(c.type, server.port());
    EXPECT_EQ(recordOf(*query), c.record);
}

// Test names come from `what`, so each must be unique and made only of letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(EveryType, Replies, testing::ValuesIn(replyCases()),
                         [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.what; });

class Status : public testing::Test {
protected:
    void SetUp() override { queryTestSetUp(); }
};

// 16 is 1 << 4, the fifth entry of the list below, so only "Instant Powerups" is expected On; each
// flag follows DMFlags as its own rule, in this order.
TEST_F(Status, DMFlagsValueBecomesOneRuleAfterItPerFlag) {
    StandIn server({{kStatus, {B("\xFF\xFF\xFF\xFFprint\n\\hostname\\D\\DMFlags\\16\n")}}});
    auto query = runQuery(GQ_QUAKE2, server.port());
    std::string expected = "ping=0 name=D map=(none) game=(none) players=0/0\n"
                           "rule hostname=D\nrule DMFlags=16\n";
    for (const char* flag :
         {"No Health", "Allow Powerups", "Weapons Stay", "No Falling", "Instant Powerups",
          "Same Map", "Teams by Skin", "Teams by Model", "No Friendly Fire", "Spawn Farthest",
          "Force Respawn", "No Armor", "Allow Exit", "Infinite Ammo", "Quad Drop", "Fixed FOV",
          "CTF ForceJoin", "Armor Protect", "CTF No Tech"})
        expected += std::string("rule DMFlags:") + flag + "=" +
                    (std::string(flag) == "Instant Powerups" ? "On" : "Off") + "\n";
    EXPECT_EQ(recordOf(*query), expected);
}

// Driven by hand rather than through runQuery: the first datagram sets a ping but leaves the query
// open, and runQuery would wait on it until it failed.
TEST_F(Status, UnrealStaysOpenUntilTheDatagramWithFinal) {
    StandIn server({{kBackslashStatus, {B("\\hostname\\U\\numplayers\\1\\player_0\\Ann")}}});
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_UNREAL);
    ASSERT_TRUE(query.Start());
    // A ping other than GQ_NO_PING shows the first datagram has been read.
    ASSERT_TRUE(waitFor([&] { return query.Ping() != GQ_NO_PING; }));
    EXPECT_FALSE(query.IsDone());
    // The later datagram goes to the query's address, recorded from its request; its final key
    // ends the query, and its gamename is added after the earlier rules.
    server.sendToLast(B("\\gamename\\ut\\final\\"));
    ASSERT_TRUE(waitFor([&] { return query.IsDone() != FALSE; }));
    EXPECT_EQ(recordOf(query), "ping=0 name=U map=(none) game=ut players=1/0\n"
                               "rule hostname=U\nrule numplayers=1\nrule gamename=ut\n"
                               "player 0 name=Ann\n");
}

TEST_F(Status, UnrealMasterAsksOverAStreamOnceConnected) {
    StandIn server({{kBackslashStatus, {B("\\hostname\\List\\gamename\\ut\\final\\")}}}, true);
    auto query = runQuery(GQ_MASTER_UNREAL, server.port());
    EXPECT_EQ(recordOf(*query), "ping=0 name=List map=(none) game=ut players=0/0\n"
                                "rule hostname=List\nrule gamename=ut\n");
}

} // namespace
