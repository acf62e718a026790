// The remote-access calls of "rasapi32.dll": the records' layout, the size and handle checks, and
// the dial-up links of a network namespace of the test's own (this program runs again inside it).
#include "support/posix_peer.h"
#include "vektest_support.h"

#include <ras.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// RemoteAccessNamespace sets this to "1" for the run inside the namespace; RemoteAccessIsolated
// skips itself unless it is set.
const char* kInsideVariable = "VEK2_RAS_ISOLATED";

// The 32-bit layout (412 and 160 bytes) with the handle pointer-sized.
static_assert(offsetof(RASCONNA, hrasconn) == 8, "handle after the size, aligned");
static_assert(offsetof(RASCONNA, szEntryName) == 16, "names after the handle");
static_assert(offsetof(RASCONNA, szDeviceType) == 16 + 257, "entry name of 257");
static_assert(offsetof(RASCONNA, szDeviceName) == 16 + 257 + 17, "device type of 17");
// On a 64-bit build the 8-byte handle and its alignment make the 412-byte record 424 bytes.
static_assert(sizeof(RASCONNA) == 412 - 4 + 8 + 8, "412 on a 32-bit build");
static_assert(sizeof(RASCONNSTATUSA) == 160, "no pointer: the same on every build");
static_assert(offsetof(RASCONNSTATUSA, szDeviceType) == 12, "after size, state and error");
static_assert(RASCS_Connected == 8192, "the connected state");

// At least one entry is allocated, so even with no room there is a record whose dwSize can be set,
// yet bytes stays 0 then. Only the first entry carries dwSize. On success the vector shrinks to
// the count returned; on any error it is emptied.
std::vector<RASCONNA> enumerate(DWORD room, DWORD* result, DWORD* count) {
    std::vector<RASCONNA> entries(room ? room : 1);
    entries[0].dwSize = sizeof(RASCONNA);
    DWORD bytes = room * sizeof(RASCONNA);
    *result = RasEnumConnectionsA(entries.data(), &bytes, count);
    entries.resize(*result == ERROR_SUCCESS ? *count : 0);
    return entries;
}

// The 32-bit size 412 is refused by this build, and null byte or count pointers are refused; the
// status record must be exactly its own size, 156 is refused.
TEST(RemoteAccess, CallsCheckTheirRecords) {
    RASCONNA entry{};
    DWORD bytes = sizeof entry, count = 0;
    entry.dwSize = 412;
    EXPECT_EQ(RasEnumConnectionsA(&entry, &bytes, &count), (DWORD)ERROR_INVALID_SIZE);
    entry.dwSize = sizeof entry;
    EXPECT_EQ(RasEnumConnectionsA(&entry, NULL, &count), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RasEnumConnectionsA(&entry, &bytes, NULL), (DWORD)ERROR_INVALID_PARAMETER);
    RASCONNSTATUSA status{};
    status.dwSize = 156;
    EXPECT_EQ(RasGetConnectStatusA((HRASCONN)1, &status), (DWORD)ERROR_INVALID_SIZE);
    status.dwSize = sizeof status;
    EXPECT_EQ(RasGetConnectStatusA((HRASCONN)0x7FFFFFF0, &status), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(RasGetConnectStatusA((HRASCONN)1, NULL), (DWORD)ERROR_INVALID_PARAMETER);
}

class RemoteAccessIsolated : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vektest::hasEnvironment(kInsideVariable))
            GTEST_SKIP() << "runs inside its own network namespace only";
    }
};

// count starts at 99 so the check that it comes back 0 proves the call wrote it.
TEST_F(RemoteAccessIsolated, PointToPointLinksThatAreUpAreConnections) {
    DWORD result = 0, count = 99;
    EXPECT_TRUE(enumerate(1, &result, &count).empty()) << "loopback is no dial-up link";
    EXPECT_EQ(result, (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(std::system("ip link add vekveth0 type veth peer name vekveth1 && "
                          "ip link set vekveth0 up && ip link set vekveth1 up"),
              0);
    // The veth pair is up, yet it still counts as no connection.
    EXPECT_TRUE(enumerate(1, &result, &count).empty()) << "an Ethernet-like link is no dial-up";

    peer::Tunnel coming("vekppp0", false);
    peer::Tunnel link("vekppp1", true);
    ASSERT_TRUE(coming.ok());
    ASSERT_TRUE(link.ok());
    // Room for one entry: the size both need and their number come back, nothing is written.
    RASCONNA one{};
    one.dwSize = sizeof one;
    DWORD bytes = sizeof one;
    // With room for one of two entries the call reports the bytes both need and their number, and
    // fails with ERROR_BUFFER_TOO_SMALL.
    EXPECT_EQ(RasEnumConnectionsA(&one, &bytes, &count), (DWORD)ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(bytes, 2 * sizeof(RASCONNA));
    EXPECT_EQ(count, 2u);
    bytes = 0;
    // A null buffer with no bytes is a valid way to ask only for the size.
    EXPECT_EQ(RasEnumConnectionsA(NULL, &bytes, &count), (DWORD)ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(bytes, 2 * sizeof(RASCONNA));

    auto entries = enumerate(4, &result, &count);
    ASSERT_EQ(result, (DWORD)ERROR_SUCCESS);
    ASSERT_EQ(entries.size(), 2u);
    HRASCONN connected = NULL, connecting = NULL;
    for (const RASCONNA& e : entries) {
        EXPECT_EQ(e.dwSize, sizeof(RASCONNA));
        EXPECT_STREQ(e.szDeviceType, RASDT_Modem);
        // Each entry's name is its interface name, and which handle is which is decided by that
        // name.
        EXPECT_STREQ(e.szEntryName, e.szDeviceName);
        (std::string(e.szDeviceName) == "vekppp1" ? connected : connecting) = e.hrasconn;
    }
    ASSERT_NE(connected, nullptr);
    ASSERT_NE(connecting, nullptr);
    RASCONNSTATUSA status{};
    status.dwSize = sizeof status;
    ASSERT_EQ(RasGetConnectStatusA(connected, &status), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(status.rasconnstate, RASCS_Connected);
    EXPECT_STREQ(status.szDeviceName, "vekppp1");
    ASSERT_EQ(RasGetConnectStatusA(connecting, &status), (DWORD)ERROR_SUCCESS);
    EXPECT_NE(status.rasconnstate, RASCS_Connected) << "up, but no carrier yet";

    // Taking vekppp1 down makes its handle unknown to RasGetConnectStatusA.
    std::system("ip link set vekppp1 down");
    EXPECT_EQ(RasGetConnectStatusA(connected, &status), (DWORD)ERROR_INVALID_HANDLE)
        << "a link taken down is no connection any more";
}

TEST(RemoteAccessNamespace, RunInTheirOwnNetworkNamespace) {
    if (!vektest::networkNamespacesAllowed())
        GTEST_SKIP() << "no permission to create a network namespace";
    // The program runs again inside a new network namespace, with the variable set and only the
    // isolated tests selected; its exit status decides this test and its log explains a failure.
    vektest::NamespaceRun run =
        vektest::rerunInNetworkNamespace(kInsideVariable, "1", "RemoteAccessIsolated.*");
    EXPECT_EQ(run.status, 0) << run.log;
}

} // namespace
