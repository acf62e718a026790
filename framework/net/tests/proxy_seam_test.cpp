// The seams the proxy client plugs into: which sockets are proxied, what they hand to the proxy's
// hooks, and how their control socket is set up. The hooks here only record their calls.
#include "support/recorder.h"

#include <string.h>

#include <string>

namespace {

struct ProxyCall {
    std::string dest;
    WORD wDestPort;
    int nConnType;
    LPVOID pProxy;
    PVEK_SOCKET pControl;
    PVEK_SOCKET pOwner;
};
std::vector<ProxyCall> gCalls;
int gSent = 0;
int gCleaned = 0;

int fakeConnect(LPCSTR szProxyHost, WORD wProxyPort, LPCSTR szDest, WORD wDestPort, int nConnType,
                LPVOID pProxy, PVEK_SOCKET pControl, PVEK_SOCKET pOwner) {
    EXPECT_STREQ(szProxyHost, "proxy.example");
    EXPECT_EQ(wProxyPort, 1080);
    gCalls.push_back({szDest ? szDest : "", wDestPort, nConnType, pProxy, pControl, pOwner});
    return 0;
}

int fakeSendUDP(LPVOID, const SOCKADDR_IN*, LPCVOID, int nLen) {
    gSent += nLen;
    return nLen;
}

void fakeClean(LPVOID) {
    gCleaned++;
}

class ProxySeam : public SockTest {
protected:
    void SetUp() override {
        SockTest::SetUp();
        gCalls.clear();
        gSent = gCleaned = 0;
        VEK_SOCK_PROXY_HOOKS hooks = {60, recordEvent, fakeConnect, fakeSendUDP, NULL, fakeClean};
        vekSockHookProxy(&hooks);
        vekSockSetProxy(TRUE, "proxy.example", 1080);
    }
    void TearDown() override {
        vekSockSetProxy(FALSE, NULL, 0);
        vekSockHookProxy(NULL);
        SockTest::TearDown();
    }
};

TEST_F(ProxySeam, WhichSocketsGoThroughTheProxy) {
    const struct {
        int type;
        DWORD flags;
        bool proxied;
    } kCases[] = {
        {VEK_SOCK_TCP, 0, true},
        {VEK_SOCK_UDP, 0, true},
        {VEK_SOCK_TCP, VEK_SOCK_DIRECT, false},
        {VEK_SOCK_UDP, VEK_SOCK_DIRECT, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.flags));
        PVEK_SOCKET sock = vekSockCreate(c.type, VEK_SOCK_NORMAL, c.flags);
        ASSERT_NE(sock, nullptr);
        EXPECT_EQ((sock->dwFlags & VEK_SOCK_PROXIED) != 0, c.proxied);
        // Only a proxied stream waits for the proxy to supply its OS socket.
        EXPECT_EQ(sock->hSocket == 0, c.proxied && c.type == VEK_SOCK_TCP);
        if (c.proxied) {
            ASSERT_NE(sock->pProxyControl, nullptr);
            EXPECT_NE(sock->pProxy, nullptr);
            EXPECT_EQ(sock->pProxyControl->dwUser, (DWORD_PTR)sock);
            EXPECT_EQ(sock->pProxyControl->pfnEvent, recordEvent);
            EXPECT_EQ(sock->pProxyControl->dwFlags & VEK_SOCK_PROXIED, 0u);
            EXPECT_NE(sock->pProxyControl->hSocket, 0u);
        } else {
            EXPECT_EQ(sock->pProxyControl, nullptr);
        }
        vekSockClose(sock);
    }
    vekSockSetProxy(FALSE, NULL, 0);
    PVEK_SOCKET plain = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    EXPECT_EQ(plain->dwFlags & VEK_SOCK_PROXIED, 0u);
}

TEST_F(ProxySeam, ConnectListenAndSendAreHandedToTheProxy) {
    PVEK_SOCKET stream = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    PVEK_SOCKET datagram = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_NORMAL, 0);
    SOCKADDR_IN addr = loopbackAddr(2601);
    EXPECT_TRUE(vekSockNotify(stream, VEK_SOCK_READ)); // nothing to select before the proxy
    EXPECT_TRUE(vekSockConnect(stream, &addr));
    EXPECT_TRUE(vekSockConnect(datagram, &addr));
    EXPECT_TRUE(vekSockListen(stream, 0));
    // The exchanges start on the socket thread, in the order they were asked for.
    runOnSocketThread([] {});
    EXPECT_EQ(stream->dwLocalPort, 0u);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].dest, "127.0.0.1");
    EXPECT_EQ(gCalls[0].wDestPort, 2601);
    EXPECT_EQ(gCalls[0].nConnType, 1);
    EXPECT_EQ(gCalls[0].pOwner, stream);
    EXPECT_EQ(gCalls[0].pControl, stream->pProxyControl);
    EXPECT_EQ(gCalls[0].pProxy, stream->pProxy);
    EXPECT_EQ(gCalls[1].nConnType, 3);
    EXPECT_EQ(gCalls[1].pOwner, datagram);
    EXPECT_EQ(gCalls[2].nConnType, 2);
    EXPECT_EQ(gCalls[2].dest, "");
    // A datagram goes out through the proxy's encapsulation; its frame is sent whole.
    EXPECT_TRUE(vekSockSendPacket(datagram, 5, "abc", 3, FALSE));
    EXPECT_EQ(gSent, 7);
    vekSockClose(stream);
    EXPECT_EQ(gCleaned, 1);
}

} // namespace
