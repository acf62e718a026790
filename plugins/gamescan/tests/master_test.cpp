// Master servers: each master type's reply from a stand-in becomes lines of the address file;
// Half-Life batches are asked for one after another and Tribes packets gathered in any order.
#include "support/query_run.h"
#include "support/standin.h"

#include <gtest/gtest.h>

namespace {

// IPv4 address and port, both in network order: the usual 6-byte record.
Bytes record6(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    // The port goes high byte first, so 27910 becomes 0x6D then 0x06.
    return {a, b, c, d, (uint8_t)(port >> 8), (uint8_t)port};
}

// Tribes: one unused byte, the address, the port little-endian.
Bytes record7(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    // Here the same port 27910 comes out as 0x06 then 0x6D.
    return {0, a, b, c, d, (uint8_t)port, (uint8_t)(port >> 8)};
}

// Builds an eight-byte head carrying the packet's number and the total count, then the caller's
// head bytes, then a zero byte and the record count. The count is a single byte, so at most 255
// records fit.
Bytes tribesPacket(uint8_t number, uint8_t total, const Bytes& head, std::vector<Bytes> records) {
    Bytes out = Bytes{0x10, 0x06, number, total, 0x00, 0x00, 0x00, 0x07} + head +
                Bytes{0x00, (uint8_t)records.size()};
    for (const Bytes& r : records) out = out + r;
    return out;
}

// The start request shared by the first three master types.
const Bytes kQuery = B("query\n\x00");
const Bytes kTwo = record6(10, 0, 0, 1, 27910) + record6(192, 168, 1, 20, 27911);
const char kTwoLines[] = "10.0.0.1:27910\n192.168.1.20:27911\n";

struct MasterCase {
    const char* what;
    int type;
    std::vector<Exchange> script;
    const char* before; // the file's content before the query, or null for no file
    const char* after;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const MasterCase& c) {
    return out << c.what;
}

// In the GQ_MASTER_HALFLIFE case, the second request echoes the four bytes after "f\n" of the
// first reply, and the result replaces the old file. In the GQ_MASTER_TRIBES case, the second copy
// of packet 2 adds nothing and packet 1's head bytes write no line.
std::vector<MasterCase> masterCases() {
    return {
        {"quake2_servers_reply", GQ_MASTER_QUAKE2,
         {{kQuery, {B("\xFF\xFF\xFF\xFFservers ") + kTwo}}}, nullptr, kTwoLines},
        {"quake2_lines_are_appended_to_the_file", GQ_MASTER_QUAKE2,
         {{kQuery, {B("\xFF\xFF\xFF\xFFservers ") + kTwo}}}, "1.2.3.4:5\n",
         "1.2.3.4:5\n10.0.0.1:27910\n192.168.1.20:27911\n"},
        {"heretic2_is_asked_without_connecting", GQ_MASTER_HERETIC2,
         {{kQuery, {B("\xFF\xFF\xFF\xFFservers ") + kTwo}}}, nullptr, kTwoLines},
        {"sin_servers_reply", GQ_MASTER_SIN, {{kQuery, {kTwo}}}, nullptr, kTwoLines},
        {"quakeworld_d_reply", GQ_MASTER_QUAKEWORLD,
         {{B("c\n") + Bytes(18, 0), {B("\xFF\xFF\xFF\xFF" "d\n") + kTwo}}}, nullptr, kTwoLines},
        {"hexenworld_reply_with_ff_head", GQ_MASTER_HEXENWORLD,
         {{B("\xFF" "c\n"), {B("\xFF\xFF\xFF\xFF\xFF" "d\n") + kTwo}}}, nullptr, kTwoLines},
        {"trailing_part_of_a_record_is_dropped", GQ_MASTER_QUAKEWORLD,
         {{B("c\n") + Bytes(18, 0), {B("\xFF\xFF\xFF\xFF" "d\n") + kTwo + Bytes{1, 2, 3}}}}, nullptr,
         kTwoLines},
        {"halflife_batches_replace_the_old_file", GQ_MASTER_HALFLIFE,
         {{B("e\x00\x00\x00\x00"),
           {B("\xFF\xFF\xFF\xFF" "f\n\x01\x02\x03\x04") + record6(10, 0, 0, 1, 27015)}},
          {B("e\x01\x02\x03\x04"),
           {B("\xFF\xFF\xFF\xFF" "f\n\x00\x00\x00\x00") + record6(10, 0, 0, 2, 27016)}}},
         "old.example:1\n", "10.0.0.1:27015\n10.0.0.2:27016\n"},
        {"tribes_packets_in_any_order_and_repeated", GQ_MASTER_TRIBES,
         {{B("\x10\x03\xFF\x00\x05\x00"),
           {tribesPacket(2, 2, {}, {record7(10, 0, 0, 2, 28001)}),
            tribesPacket(2, 2, {}, {record7(10, 0, 0, 9, 28009)}),
            tribesPacket(1, 2, pstr("Master") + pstr("Hello"), {record7(10, 0, 0, 1, 28001)})}}},
         "old\n", "10.0.0.2:28001\n10.0.0.1:28001\n"},
    };
}

class MasterReplies : public testing::TestWithParam<MasterCase> {
protected:
    void SetUp() override { queryTestSetUp(); }
};

// No file is written beforehand when before is null. Every case must yield a ping and exactly the
// expected file content.
TEST_P(MasterReplies, WriteTheAddressFile) {
    const MasterCase& c = GetParam();
    TempFolder folder;
    std::string file = folder.path("servers.dat");
    if (c.before) {
        FILE* out = fopen(file.c_str(), "w");
        ASSERT_TRUE(out);
        fputs(c.before, out);
        fclose(out);
    }
    StandIn server(c.script);
    auto query = runQuery(c.type, server.port(), file.c_str());
    EXPECT_NE(query->Ping(), GQ_NO_PING);
    EXPECT_EQ(folder.read("servers.dat"), c.after);
}

// Test names come from the what field, which is why each one holds only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryMaster, MasterReplies, testing::ValuesIn(masterCases()),
                         [](const testing::TestParamInfo<MasterCase>& info) { return info.param.what; });

class Master : public testing::Test {
protected:
    void SetUp() override { queryTestSetUp(); }
};

// The path lies in a folder that does not exist, so the file cannot be opened; the query must
// still end and create nothing.
TEST_F(Master, FileThatCannotBeOpenedEndsTheQueryWithoutLines) {
    TempFolder folder;
    std::string file = folder.path("no such folder/servers.dat");
    StandIn server({{kQuery, {B("\xFF\xFF\xFF\xFFservers ") + kTwo}}});
    auto query = runQuery(GQ_MASTER_QUAKE2, server.port(), file.c_str());
    EXPECT_TRUE(query->IsDone());
    EXPECT_FALSE(folder.exists("no such folder/servers.dat"));
}

// Every reply asks for another batch, so only the query's own limit ends the exchange.
TEST_F(Master, HalfLifeMasterThatAlwaysHasMoreIsAskedABoundedNumberOfTimes) {
    TempFolder folder;
    StandIn server([](const Bytes&) {
        return std::vector<Bytes>{B("\xFF\xFF\xFF\xFF" "f\n\x01\x01\x01\x01") + record6(10, 0, 0, 1, 1)};
    });
    auto query = runQuery(GQ_MASTER_HALFLIFE, server.port(), folder.path("hl.dat").c_str());
    EXPECT_EQ(server.requests().size(), 65u) << "the start request and 64 batches";
}

} // namespace
