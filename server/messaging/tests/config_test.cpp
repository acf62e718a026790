// Server settings from the command line and the config file, and the mail address check.
#include "config.h"
#include "mailer.h"

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <fstream>

namespace {

// Puts a program name first, as main receives it; the char pointers point into the by-value args
// copies, which live until configFromArgs returns.
bool parse(std::vector<std::string> args, ServerConfig& c, std::string* error) {
    std::vector<char*> argv = {(char*)"vekserverd"};
    for (auto& a : args) argv.push_back(a.data());
    return configFromArgs(c, (int)argv.size(), argv.data(), error);
}

TEST(ServerConfigTest, DefaultsAndFlags) {
    ServerConfig c;
    std::string error;
    EXPECT_EQ(c.listenPort, 2601);
    EXPECT_EQ(c.dbPath, "vekserver.db");
    // The admin list accepts a space after the comma, and --manual-clock takes no value.
    ASSERT_TRUE(parse({"--listen", "0.0.0.0:2700", "--db", "x.db", "--smtp", "mail:2525",
                       "--admin", "10000, 10001", "--manual-clock"},
                      c, &error))
        << error;
    EXPECT_EQ(c.listenHost, "0.0.0.0");
    EXPECT_EQ(c.listenPort, 2700);
    EXPECT_EQ(c.dbPath, "x.db");
    EXPECT_EQ(c.smtpHost, "mail");
    EXPECT_EQ(c.smtpPort, 2525);
    EXPECT_EQ(c.admins, (std::vector<uint32_t>{10000, 10001}));
    EXPECT_TRUE(c.manualClock);
}

struct BadArgs {
    const char* what;
    std::vector<std::string> args;
};

class ServerConfigBad : public testing::TestWithParam<BadArgs> {};

// Each refusal must come with a message, not only a false result.
TEST_P(ServerConfigBad, IsRefusedWithAMessage) {
    ServerConfig c;
    std::string error;
    EXPECT_FALSE(parse(GetParam().args, c, &error));
    EXPECT_FALSE(error.empty());
}

// The what field names each case; gtest accepts only letters, digits and underscores there, and
// the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerConfigBad,
    testing::Values(BadArgs{"port_missing", {"--listen", "127.0.0.1"}},
                    BadArgs{"port_too_large", {"--listen", "127.0.0.1:70000"}},
                    BadArgs{"admin_not_a_number", {"--admin", "10000,abc"}},
                    BadArgs{"unknown_option", {"--colour", "blue"}},
                    BadArgs{"value_missing", {"--db"}},
                    BadArgs{"bare_word", {"serve"}},
                    BadArgs{"unknown_hash_cost", {"--hash-cost", "none"}}),
    [](const testing::TestParamInfo<BadArgs>& info) { return std::string(info.param.what); });

TEST(ServerConfigTest, FileUnderTheCommandLine) {
    vektest::TempFolder folder("vekconf");
    ASSERT_FALSE(folder.path().empty());
    std::string path = folder.file("vekserverd.conf");
    // The file mixes "key = value", "key=value" and a comment line; its db is overridden by --db
    // even though --config comes later on the command line.
    std::ofstream(path) << "# test\nlisten = 127.0.0.1:3000\ndb=file.db\nlog-level = warn\n";
    ServerConfig c;
    std::string error;
    ASSERT_TRUE(parse({"--db", "cli.db", "--config", path}, c, &error)) << error;
    EXPECT_EQ(c.listenPort, 3000);
    EXPECT_EQ(c.dbPath, "cli.db");
    EXPECT_EQ(c.logLevel, LogLevel::Warn);
    // Rewriting the file without '=' makes it invalid, and the error names the line as :1:.
    std::ofstream(path) << "listen 127.0.0.1:3000\n";
    EXPECT_FALSE(configLoadFile(c, path, &error));
    EXPECT_NE(error.find(":1:"), std::string::npos);
}

struct AddressCase {
    const char* what;
    const char* address;
    bool valid;
};

class MailAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(MailAddress, Checked) { EXPECT_EQ(mailAddressValid(GetParam().address), GetParam().valid); }

// The line-break case holds a second SMTP command after CR LF; like angle brackets and spaces, it
// must be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailAddress,
    testing::Values(AddressCase{"plain", "user@example.com", true},
                    AddressCase{"no_at", "user.example.com", false},
                    AddressCase{"no_dot_in_domain", "user@localhost", false},
                    AddressCase{"two_ats", "a@b@example.com", false},
                    AddressCase{"line_break", "a@example.com\r\nRCPT TO:<b@c.com>", false},
                    AddressCase{"angle_bracket", "a@example.com>", false},
                    AddressCase{"space", "a b@example.com", false},
                    AddressCase{"empty", "", false}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.what); });

} // namespace
