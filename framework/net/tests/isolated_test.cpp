// Cases that take over ports every test could use, or look up names that do not exist. Each runs
// this program again inside a network namespace of its own (loopback only), so they disturb no
// other program and no query leaves the machine.
#include "support/peer.h"
#include "support/recorder.h"

#include "vektest.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

const char* kInsideVariable = "VEK2_SOCK_ISOLATED";

class Isolated : public SockTest {
protected:
    void SetUp() override {
        if (!getenv(kInsideVariable)) GTEST_SKIP() << "runs inside its own network namespace only";
        SockTest::SetUp();
    }
};

TEST_F(Isolated, RunningOutOfPortsTellsTheUserAndClosesTheSocket) {
    VekTestMessageBoxRecord(0);
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_NORMAL, 0);
    recordAll(sock);
    {
        PeerPortHog hog(5000, 5999);
        EXPECT_FALSE(vekSockListen(sock, 0));
    }
    char text[256];
    ASSERT_EQ(VekTestMessageBoxCount(), 1);
    ASSERT_TRUE(VekTestMessageBoxGet(0, NULL, 0, text, sizeof text, NULL));
    EXPECT_STREQ(text, "Socket Error!!\n\nRan Out of Open Ports (Range: 5000-6000)");
    auto errors = Recorder::the().of(Heard::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].info, "vekSockListen() - bind(Port:0)");
    EXPECT_EQ(errors[0].id, (DWORD)WSAEADDRINUSE);
    EXPECT_EQ(vekSockSend(sock, "x", 1), 0); // the record is gone
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

TEST_F(Isolated, FailedAsynchronousLookUpIsReportedOnItsSocket) {
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    recordAll(sock);
    ASSERT_TRUE(vekSockResolveAsync(sock, 7, "nosuchhost.vek2.test", 80));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1, 30000));
    Heard error = Recorder::the().of(Heard::Error)[0];
    EXPECT_EQ(error.sock, sock);
    EXPECT_EQ(error.info, "gSockAsyncResolveProc()");
    EXPECT_NE(error.id, 0u);
}

bool namespacesAllowed() {
    return system("unshare -n true >/dev/null 2>&1") == 0;
}

TEST(SockIsolated, RunInTheirOwnNetworkNamespace) {
    if (!namespacesAllowed()) GTEST_SKIP() << "no permission to create a network namespace";
    std::filesystem::path log = std::filesystem::temp_directory_path() / "vek2-sock-isolated.log";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = std::string("unshare -n sh -c 'ip link set lo up && ") + kInsideVariable +
                          "=1 exec " + self + " --gtest_filter=Isolated.* >" + log.string() +
                          " 2>&1'";
    EXPECT_EQ(system(command.c_str()), 0) << "see " << log.string();
}

} // namespace
