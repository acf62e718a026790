// The socket layer as the patcher and the launcher build it: initialising always starts the socket
// thread, and clean-up gives a stuck thread five seconds of the layer clock before ending it.
#include "veksock.h"

#include "vektest.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

HANDLE gEntered = NULL;
HANDLE gRelease = NULL;
DWORD gHandlerThread = 0;

void blockingAccept(PVEK_SOCKET pServer, PVEK_SOCKET, int) {
    char buffer[16];
    vekSockRecvUDP(pServer, NULL, buffer, sizeof buffer);
    gHandlerThread = GetCurrentThreadId();
    SetEvent(gEntered);
    WaitForSingleObject(gRelease, INFINITE);
}

// One datagram to the server's port through the layer's own Winsock.
bool poke(WORD port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return false;
    SOCKADDR_IN to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    char byte = 1;
    bool sent = sendto(s, &byte, 1, 0, (const SOCKADDR*)&to, sizeof to) == 1;
    closesocket(s);
    return sent;
}

class StandaloneSockets : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VEK2_DEBUG", "1", 1);
        gEntered = CreateEvent(NULL, TRUE, FALSE, NULL);
        gRelease = CreateEvent(NULL, TRUE, FALSE, NULL);
        ASSERT_TRUE(vekSockInit());
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_UDP, 0, blockingAccept);
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(poke((WORD)server->dwLocalPort));
        ASSERT_EQ(WaitForSingleObject(gEntered, 5000), WAIT_OBJECT_0);
    }
    void TearDown() override {
        VekTestClockManual(FALSE);
        unsetenv("VEK2_DEBUG");
        CloseHandle(gEntered);
        CloseHandle(gRelease);
    }
};

TEST_F(StandaloneSockets, InitialisingStartsTheSocketThread) {
    EXPECT_NE(gHandlerThread, GetCurrentThreadId());
    SetEvent(gRelease);
    EXPECT_EQ(vekSockCleanup(), 0);
}

TEST_F(StandaloneSockets, CleanupEndsAStuckThreadAfterFiveSeconds) {
    VekTestClockManual(TRUE);
    HANDLE cleaned = CreateEvent(NULL, TRUE, FALSE, NULL);
    testing::internal::CaptureStderr();
    std::atomic<DWORD> cleanupThread{0};
    std::thread cleanup([&] {
        cleanupThread = GetCurrentThreadId();
        vekSockCleanup();
        SetEvent(cleaned);
    });
    while (cleanupThread == 0) std::this_thread::yield();
    // The clean-up must be waiting on the clock before time moves, or its deadline starts late.
    ASSERT_TRUE(VekTestWaitThreadIdle(cleanupThread, 60'000));
    VekTestClockAdvance(4999);
    ASSERT_TRUE(VekTestWaitThreadIdle(cleanupThread, 60'000));
    EXPECT_EQ(WaitForSingleObject(cleaned, 0), (DWORD)WAIT_TIMEOUT);
    VekTestClockAdvance(1);
    cleanup.join();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(WaitForSingleObject(cleaned, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_NE(log.find("SOCKAPI: Timeout waiting for thread to exit\n"), std::string::npos) << log;
    CloseHandle(cleaned);
    // The layer starts again cleanly after the forced end.
    VekTestClockManual(FALSE);
    ASSERT_TRUE(vekSockInit());
    EXPECT_NE(vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_NORMAL, 0), nullptr);
    vekSockCleanup();
}

} // namespace
