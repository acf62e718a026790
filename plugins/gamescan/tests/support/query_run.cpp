// Running engine queries in tests on a socket layer started once per program.
#include "query_run.h"

#include "standin.h"

#include "vekapi.h"
#include "vektest.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The socket layer lives for the whole program: its thread must be ended before the program's
// statics are torn down.
class SocketLayer : public testing::Environment {
public:
    // Runs once, before the first test of the program.
    void SetUp() override { vekSockInit(TRUE); }
    // Ends the layer's thread while the program is still running, then turns the manual clock off
    // again.
    void TearDown() override {
        vekSockCleanup();
        VekTestClockManual(FALSE);
    }
};

// Registered during static initialisation, so gtest runs SetUp before the first test and TearDown
// after the last; gtest owns and deletes the environment.
const testing::Environment* const gSocketLayer = testing::AddGlobalTestEnvironment(new SocketLayer);

} // namespace

// Called from each fixture's SetUp; with the clock manual, a ping is exactly the time the test has
// advanced it.
void queryTestSetUp() {
    VekTestClockManual(TRUE);
}

namespace {

// Calls one of the query's text getters through a member pointer; a getter that returns FALSE
// gives "(none)", which is where name=(none) and similar come from.
std::string text(BOOL (CGameQuery::*get)(LPSTR, int), CGameQuery& query) {
    char buffer[600];
    return (query.*get)(buffer, sizeof buffer) ? buffer : "(none)";
}

// Writes nothing for a null or empty string, so such fields are absent from the player line.
void field(std::ostringstream& out, const char* name, const char* value) {
    if (value && *value) out << " " << name << "=" << value;
}

// Writes nothing for zero, so a real frag count of 0 cannot be told apart from a missing one.
void field(std::ostringstream& out, const char* name, int value) {
    if (value) out << " " << name << "=" << value;
}

} // namespace

std::string recordOf(CGameQuery& query) {
    std::ostringstream out;
    out << "ping=" << query.Ping() << " name=" << text(&CGameQuery::ServerName, query)
        << " map=" << text(&CGameQuery::MapName, query)
        << " game=" << text(&CGameQuery::GameName, query) << " players=" << query.PlayerCount()
        << "/" << query.PlayerLimit() << "\n";
    // The rule list is taken from the query and closed here once read; the null check in the loop
    // covers a query that hands back no list.
    PVEK_LIST rules = query.TakeRules();
    for (DWORD i = 0; rules && i < rules->count; i++) {
        PGQ_RULE rule = (PGQ_RULE)rules->items[i];
        out << "rule " << rule->szName << "=" << rule->szValue << "\n";
    }
    vekListClose(rules);
    PVEK_LIST players = query.TakePlayers();
    for (DWORD i = 0; players && i < players->count; i++) {
        PGQ_PLAYER p = (PGQ_PLAYER)players->items[i];
        out << "player " << p->nNumber << " name=" << (p->szName ? p->szName : "(none)");
        field(out, "frags", p->nFrags);
        field(out, "ping", p->nPing);
        field(out, "time", p->nTime);
        field(out, "skin", p->szSkin);
        field(out, "model", p->szModel);
        field(out, "team", p->nTeam);
        field(out, "color1", p->nColor1);
        field(out, "color2", p->nColor2);
        field(out, "address", p->szAddress);
        out << "\n";
    }
    vekListClose(players);
    return out.str();
}

// EXPECT rather than ASSERT: when Start fails or 5 s of real time pass, the test is marked failed
// but still gets the query back, so its record can be compared.
std::unique_ptr<CGameQuery> runQuery(int type, int port, const char* output) {
    auto query = std::make_unique<CGameQuery>("127.0.0.1", (WORD)port, type);
    EXPECT_TRUE(query->Start(output));
    EXPECT_TRUE(waitFor([&] { return query->IsDone() != FALSE; })) << "the query never finished";
    return query;
}

std::string TempFolder::path(const char* name) const {
    return folder_.path().string() + "/" + name;
}

std::string TempFolder::read(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool TempFolder::exists(const char* name) const {
    return std::filesystem::exists(path(name));
}
