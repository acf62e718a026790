// The time-out step on the layer's manual clock: a silent server is asked twice and given up at
// 6 s, a control server's missing answers are asked for again, and a query the user stopped
// ignores its socket.
#include "support/query_run.h"
#include "support/standin.h"

#include "vektest.h"

#include <gtest/gtest.h>

namespace {

const Bytes kStatus = B("\xFF\xFF\xFF\xFFstatus\n");

class TimeOutStep : public testing::Test {
protected:
    void SetUp() override { queryTestSetUp(); }

    // Moves the clock on and, as the browser does, gives the query its step once 3000 ms have
    // passed since its last request.
    static void pass(CGameQuery& query, DWORD ms) {
        VekTestClockAdvance(ms);
        // GQ_STEP_MS is the 3000 ms step of the comment above; a query that is already done gets
        // no step.
        if (!query.IsDone() && GetTickCount() - query.SendTime() >= GQ_STEP_MS) query.TimeOut();
    }
};

// Timeline: at 2999 ms there is still one request; at 3000 ms the step sends it again; at 5999 ms
// the query is still open; at 6000 ms the second step gives up with no ping.
TEST_F(TimeOutStep, SilentServerGetsTwoStartRequestsAndPing9999AtSixSeconds) {
    StandIn server(std::vector<Exchange>{});
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_QUAKEWORLD);
    ASSERT_TRUE(query.Start());
    ASSERT_TRUE(server.waitRequests(1));
    pass(query, 2999);
    EXPECT_EQ(server.requests().size(), 1u);
    pass(query, 1);
    // A real-time wait, because the resent request travels through the socket layer's thread.
    ASSERT_TRUE(server.waitRequests(2));
    EXPECT_FALSE(query.IsDone());
    pass(query, 2999);
    EXPECT_FALSE(query.IsDone());
    pass(query, 1);
    EXPECT_TRUE(query.IsDone());
    EXPECT_EQ(query.Ping(), GQ_NO_PING);
    EXPECT_EQ(server.requests(), (std::vector<Bytes>{kStatus, kStatus}));
}

// The first request goes unanswered and the second gets a reply; the clock stays at 3000 ms after
// the retry, so ping 0 shows the ping is counted from the retry, not from the first request at 0.
TEST_F(TimeOutStep, SecondStartRequestStillCountsItsPingFromTheRetry) {
    int asked = 0;
    StandIn server([&](const Bytes&) {
        return ++asked == 1 ? std::vector<Bytes>{}
                            : std::vector<Bytes>{B("\xFF\xFF\xFF\xFFprint\n\\hostname\\Late\n")};
    });
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_QUAKE2);
    ASSERT_TRUE(query.Start());
    ASSERT_TRUE(server.waitRequests(1));
    VekTestClockAdvance(GQ_STEP_MS);
    query.TimeOut();
    ASSERT_TRUE(waitFor([&] { return query.IsDone() != FALSE; }));
    EXPECT_EQ(query.Ping(), 0);
}

// The status has no final key: the first step does not resend to a server that answered, and the
// second ends the query with no ping even though a reply came.
TEST_F(TimeOutStep, AnswerWithoutTheEndStillEndsWithPing9999) {
    StandIn server({{B("\\status\\"), {B("\\hostname\\Half\\numplayers\\0")}}});
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_UNREAL);
    ASSERT_TRUE(query.Start());
    ASSERT_TRUE(waitFor([&] { return query.Ping() != GQ_NO_PING; }));
    pass(query, GQ_STEP_MS);
    EXPECT_FALSE(query.IsDone());
    EXPECT_EQ(server.requests().size(), 1u) << "an answered query is not started again";
    pass(query, GQ_STEP_MS);
    EXPECT_TRUE(query.IsDone());
    EXPECT_EQ(query.Ping(), GQ_NO_PING);
}

// Start, player 0, player 1 and the first rule all go out before the step; only player 0 is
// answered, so the step should ask again only for the first rule and player 1, in that order.
TEST_F(TimeOutStep, ControlServerIsAskedAgainOnlyForWhatIsMissing) {
    const Bytes info = control(0x83, B("127.0.0.1:26000\0Slow\0e2m1\0\x02\x04\x03"));
    const Bytes player0 = {0x80, 0x00, 0x00, 0x07, 0x03, 0x00, 0x00};
    const Bytes player1 = {0x80, 0x00, 0x00, 0x07, 0x03, 0x01, 0x00};
    const Bytes firstRule = B("\x80\x00\x00\x08\x04\x00\x00\x00");
    int player1Asked = 0, ruleAsked = 0;
    StandIn server([&](const Bytes& request) -> std::vector<Bytes> {
        // Byte 4 is the command byte of the control head; 0x02 is the start request's command.
        if (request[4] == 0x02) return {info};
        if (request == player0) return {control(0x84, B("\0One\0\x11\0\0\0") + le32(1) + le32(2) + B("\0"))};
        // The second player and the rules answer only when asked the second time.
        if (request == player1 && ++player1Asked == 2)
            return {control(0x84, B("\x01Two\0\x22\0\0\0") + le32(3) + le32(4) + B("\0"))};
        // An empty 0x85 reply ends the rules.
        if (request == firstRule && ++ruleAsked == 2) return {control(0x85, {})};
        return {};
    });
    CGameQuery query("127.0.0.1", (WORD)server.port(), GQ_QUAKE);
    ASSERT_TRUE(query.Start());
    ASSERT_TRUE(server.waitRequests(4));
    // Waiting for player 0's answer keeps the step from arriving before the first round has been
    // handled.
    ASSERT_TRUE(waitFor([&] { return query.PlayersReceived() == 1; }));
    pass(query, GQ_STEP_MS);
    ASSERT_TRUE(waitFor([&] { return query.IsDone() != FALSE; }));
    // The ping was taken at the info reply, before the clock moved, so it stays 0 although 3000 ms
    // have passed.
    EXPECT_EQ(query.Ping(), 0);
    EXPECT_EQ(query.PlayerCount(), 2);
    std::vector<Bytes> asked = server.requests();
    // Requests from the fifth on are the ones the step sent.
    std::vector<Bytes> again(asked.begin() + 4, asked.end());
    EXPECT_EQ(again, (std::vector<Bytes>{firstRule, player1})) << "only the missing answers";
}

// 4242 is a type the engine does not know: Start fails and shows one message box with the text
// below, and later steps end the query with no ping.
TEST_F(TimeOutStep, UnknownTypeSendsNothingAndSaysSo) {
    VekTestMessageBoxRecord(0);
    StandIn server(std::vector<Exchange>{});
    CGameQuery query("127.0.0.1", (WORD)server.port(), 4242);
    EXPECT_FALSE(query.Start());
    ASSERT_EQ(VekTestMessageBoxCount(), 1);
    char text[128] = "";
    VekTestMessageBoxGet(0, NULL, 0, text, sizeof text, NULL);
    EXPECT_STREQ(text, "CGameQuery::Start() Unknown Game Type");
    pass(query, GQ_STEP_MS);
    pass(query, GQ_STEP_MS);
    EXPECT_TRUE(query.IsDone());
    EXPECT_EQ(query.Ping(), GQ_NO_PING);
    // Restores the default message box policy for the tests that follow.
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

TEST_F(TimeOutStep, AddressThatDoesNotResolveIsNeverAsked) {
    // 999 is not a valid octet, so the address does not resolve and Start fails without sending
    // anything.
    CGameQuery query("999.1.2.3", 0, GQ_QUAKE2);
    EXPECT_FALSE(query.Address(NULL));
    EXPECT_FALSE(query.Start());
    pass(query, GQ_STEP_MS);
    pass(query, GQ_STEP_MS);
    EXPECT_TRUE(query.IsDone());
    EXPECT_EQ(query.Ping(), GQ_NO_PING);
}

// gGameQueryStop() before Start marks this query as stopped, and the next query made after it
// works again; the server sees only that query's one request, and the stopped query never
// finishes.
TEST_F(TimeOutStep, StoppedQueriesIgnoreTheirSocketUntilTheNextQueryIsMade) {
    StandIn server({{kStatus, {B("\xFF\xFF\xFF\xFFprint\n\\hostname\\S\n")}}});
    CGameQuery stopped("127.0.0.1", (WORD)server.port(), GQ_QUAKE2);
    gGameQueryStop();
    ASSERT_TRUE(stopped.Start()); // its connection report is ignored: nothing goes out
    CGameQuery next("127.0.0.1", (WORD)server.port(), GQ_QUAKE2);
    ASSERT_TRUE(next.Start());
    ASSERT_TRUE(waitFor([&] { return next.IsDone() != FALSE; }));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(stopped.IsDone());
}

} // namespace
