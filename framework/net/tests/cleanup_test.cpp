// Shutting the layer down while its thread is busy in an owner's handler: a handler that finishes
// lets the thread end normally; one that never returns is ended after the loop watchdog's time.
#include "support/peer.h"
#include "support/recorder.h"

#include "vektest.h"

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

HANDLE gEntered = NULL;
HANDLE gRelease = NULL;

void blockingAccept(PVEK_SOCKET pServer, PVEK_SOCKET, int) {
    char buffer[16];
    vekSockRecvUDP(pServer, NULL, buffer, sizeof buffer);
    SetEvent(gEntered);
    WaitForSingleObject(gRelease, INFINITE);
}

class Cleanup : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VEK2_DEBUG", "1", 1);
        gEntered = CreateEvent(NULL, TRUE, FALSE, NULL);
        gRelease = CreateEvent(NULL, TRUE, FALSE, NULL);
        ASSERT_TRUE(vekSockInit(TRUE));
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_UDP, 0, blockingAccept);
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(peer.sendTo((int)server->dwLocalPort, {1}));
        ASSERT_EQ(WaitForSingleObject(gEntered, 5000), WAIT_OBJECT_0);
    }
    void TearDown() override {
        VekTestClockManual(FALSE);
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
        unsetenv("VEK2_DEBUG");
        CloseHandle(gEntered);
        CloseHandle(gRelease);
    }

    PeerDatagram peer;
};

TEST_F(Cleanup, WaitsForAHandlerThatFinishes) {
    std::thread releaser([] { SetEvent(gRelease); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(vekSockCleanup(), 0);
    std::string log = testing::internal::GetCapturedStderr();
    releaser.join();
    EXPECT_NE(log.find("SOCKAPI: Thread Closing\n"), std::string::npos) << log;
    EXPECT_NE(log.find("SOCKAPI: Thread Terminated With: 15\n"), std::string::npos) << log;
    EXPECT_NE(log.find("VEKSOCKAPI: Socket Closed: 0x"), std::string::npos) << log;
}

TEST_F(Cleanup, EndsAThreadThatNeverReturnsAfterTheWatchdog) {
    VekTestMessageBoxRecord(0);
    VekTestClockManual(TRUE);
    std::atomic<bool> done{false};
    // Time moves on only while the clean-up waits; each step wakes its timed wait.
    DWORD cleaning = GetCurrentThreadId();
    std::thread clock([&] {
        while (!done)
            if (VekTestWaitThreadIdle(cleaning, 50)) VekTestClockAdvance(1000);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(vekSockCleanup(), 0);
    std::string log = testing::internal::GetCapturedStderr();
    done = true;
    clock.join();
    EXPECT_NE(log.find("SOCKAPI: Thread Terminated With: 10\n"), std::string::npos) << log;
    char text[512];
    ASSERT_GE(VekTestMessageBoxCount(), 1);
    ASSERT_TRUE(VekTestMessageBoxGet(0, NULL, 0, text, sizeof text, NULL));
    EXPECT_NE(std::string(text).find("vekSockCleanup"), std::string::npos) << text;
    // The layer starts again cleanly after a forced end.
    ASSERT_TRUE(vekSockInit(TRUE));
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_NORMAL, 0);
    EXPECT_NE(sock, nullptr);
    vekSockCleanup();
}

} // namespace
