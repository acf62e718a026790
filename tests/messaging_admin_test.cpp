// The server's administration commands, run beside a live server on the same store.
#include "support/messaging.h"

#include <cstdlib>

namespace {

class Admin : public ServerTest {};

TEST_F(Admin, CreatedAccountLogsInAndIsListedOnline) {
    int status = -1;
    // create prints the new user number, and the first account gets 10000.
    std::string out = server->admin({"create", "operator", "opsecret", "ops@example.com"}, &status);
    ASSERT_EQ(status, 0);
    uint32_t uid = (uint32_t)std::strtoul(out.c_str(), nullptr, 10);
    ASSERT_EQ(uid, 10000u);
    TestClient c(server->port());
    ASSERT_TRUE(c.login(uid, "opsecret", VEK_STATUS_AFK, 6000));
    ASSERT_TRUE(c.sync());
    // Rows are user, status and address separated by tabs; 504 is the AFK status and 6000 the port
    // given at log-in.
    EXPECT_EQ(server->admin({"online"}), "10000\t504\t127.0.0.1:6000\n");
    ASSERT_TRUE(c.send(P_CLOSE, nullptr, 0));
    ASSERT_TRUE(c.sync());
    EXPECT_EQ(server->admin({"online"}), "");
}

struct BadAdmin {
    const char* what;
    std::vector<std::string> args;
};

class AdminRefuses : public ServerTest, public testing::WithParamInterface<BadAdmin> {};

TEST_P(AdminRefuses, WithAnErrorAndNoAccount) {
    int status = 0;
    // A refusal prints nothing, exits non-zero and creates no account, so 10000 cannot log in.
    EXPECT_EQ(server->admin(GetParam().args, &status), "");
    EXPECT_NE(status, 0);
    EXPECT_EQ(server->admin({"online"}), "");
    TestClient c(server->port());
    EXPECT_FALSE(c.login(10000, "abc"));
}

// Passwords of three and of eleven characters are both refused, and so are an empty or unknown
// command.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdminRefuses,
    testing::Values(BadAdmin{"password_too_short", {"create", "op", "abc"}},
                    BadAdmin{"password_too_long", {"create", "op", "abcdefghijk"}},
                    BadAdmin{"no_command", {}},
                    BadAdmin{"unknown_command", {"delete", "10000"}}),
    [](const testing::TestParamInfo<BadAdmin>& info) { return std::string(info.param.what); });

} // namespace
