// Cases that take over ports every test could use, or look up names that do not exist. Each runs
// this program again inside a network namespace of its own (loopback only), so they disturb no
// other program and no query leaves the machine.
#include "support/peer.h"
#include "support/proxy_support.h"
#include "support/recorder.h"

#include "vekproxy.h"
#include "vektest.h"

#include <vektest_support.h>

#include <string>

namespace {

// Set in the environment of the rerun started by SockIsolated.RunInTheirOwnNetworkNamespace; its
// presence marks a process running inside the namespace.
const char* kInsideVariable = "VEK2_SOCK_ISOLATED";

class Isolated : public SockTest {
protected:
    void SetUp() override {
        // Without the variable every Isolated test skips, so a normal run never holds the port
        // range or looks up the missing names.
        if (!vektest::hasEnvironment(kInsideVariable)) GTEST_SKIP() << "runs inside its own network namespace only";
        SockTest::SetUp();
    }
};

TEST_F(Isolated, RunningOutOfPortsTellsTheUserAndClosesTheSocket) {
    // Message boxes are captured from here on, so the one raised by the failed listen can be
    // counted and read back below.
    VekTestMessageBoxRecord(0);
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_NORMAL, 0);
    recordAll(sock);
    {
        // The ports 5000 to 5999 are held only inside this block; leaving it frees them before the
        // checks that follow.
        PeerPortHog hog(5000, 5999);
        EXPECT_FALSE(vekSockListen(sock, 0));
    }
    char text[256];
    ASSERT_EQ(VekTestMessageBoxCount(), 1);
    ASSERT_TRUE(VekTestMessageBoxGet(0, NULL, 0, text, sizeof text, NULL));
    EXPECT_STREQ(text, "Socket Error!!\n\nRan Out of Open Ports (Range: 5000-6000)");
    auto errors = Recorder::the().of(Heard::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The error names the bind to port 0 with WSAEADDRINUSE, while the message box reports the
    // 5000-6000 range.
    EXPECT_EQ(errors[0].info, "vekSockListen() - bind(Port:0)");
    EXPECT_EQ(errors[0].id, (DWORD)WSAEADDRINUSE);
    EXPECT_EQ(vekSockSend(sock, "x", 1), 0); // the record is gone
    // Resets the message box policy so that later tests in the same process are not captured.
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

TEST_F(Isolated, FailedAsynchronousLookUpIsReportedOnItsSocket) {
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    recordAll(sock);
    // Inside the namespace only loopback exists, so this lookup fails; the longer wait gives the
    // failure time to come back to the socket.
    ASSERT_TRUE(vekSockResolveAsync(sock, 7, "nosuchhost.vek2.test", 80));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1, 30000));
    Heard error = Recorder::the().of(Heard::Error)[0];
    EXPECT_EQ(error.sock, sock);
    EXPECT_EQ(error.info, "gSockAsyncResolveProc()");
    EXPECT_NE(error.id, 0u);
}

// The proxy's side of a version 5 exchange that grants the connection, on the accepted control
// connection.
void grantConnect(PeerStream& control) {
    // A version 5 greeting offering one method, no authentication; the reply picks that method.
    EXPECT_EQ(control.receive(3), (Bytes{5, 1, 0}));
    ASSERT_TRUE(control.send({5, 0}));
    // A ten-byte request: version, command, reserved byte, address type, four IPv4 bytes and a
    // two-byte port.
    EXPECT_EQ(control.receive(10).size(), 10u);
    // A success reply that carries an IPv4 bound address of 127.0.0.1.
    ASSERT_TRUE(control.send({5, 0, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0}));
}

TEST_F(Isolated, NamesThatDoNotResolveReachTheOwnerAndTheSocketCanTryAgain) {
    struct Case {
        const char* what;
        const char* proxyHost;
        const char* destination; // null: the owner connects to an address
        int result;
        const char* info;
    };
    const Case kCases[] = {
        {"proxy host", "no-such-proxy.invalid", NULL, VEK_PROXY_NO_PROXY_HOST,
         "Proxy server no-such-proxy.invalid not found"},
        {"destination", "127.0.0.1", "no-such-destination.invalid", VEK_PROXY_NO_DESTINATION,
         "Destination no-such-destination.invalid not found"},
    };
    PeerListener proxy;
    // Loopback port 9 is never reached directly; only the proxy listener is connected to.
    SOCKADDR_IN dest = loopbackAddr(9);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Recorder::the().clear();
        vekSockSetProxy(TRUE, c.proxyHost, (WORD)proxy.port());
        PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
        ASSERT_NE(owner, nullptr);
        recordAll(owner);
        PVEK_PROXY record = (PVEK_PROXY)owner->pProxy;
        // The destination case calls vekProxyConnect and checks its return value; the proxy-host
        // case goes through vekSockConnect, and its failure is reported later from the socket
        // thread.
        if (c.destination) {
            EXPECT_EQ(vekProxyConnect(c.proxyHost, (WORD)proxy.port(), c.destination, 9,
                                      VEK_PROXY_CONNECT, record, owner->pProxyControl, owner),
                      c.result);
        } else {
            ASSERT_TRUE(vekSockConnect(owner, &dest));
            ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1)); // the socket thread starts it
        }
        auto errors = Recorder::the().of(Heard::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].sock, owner);
        EXPECT_EQ(errors[0].id, (DWORD)WSAHOST_NOT_FOUND);
        EXPECT_STREQ(errors[0].name.c_str(), gSockErrorString(WSAHOST_NOT_FOUND));
        EXPECT_EQ(errors[0].info, c.info);
        // After the failure the proxy record stays on the socket in the failed state, and the
        // retry below uses the same socket.
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        // Once the names are right the same socket gets through.
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy.port());
        ASSERT_TRUE(vekSockConnect(owner, &dest));
        PeerStream control(proxy.accept());
        ASSERT_TRUE(control.ok());
        grantConnect(control);
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
        EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);
        // The retry adds no error to the one left by the failed attempt.
        EXPECT_EQ(Recorder::the().count(Heard::Error), 1u);
        vekSockClose(owner);
    }
    // The proxy is turned off again so that later tests connect directly.
    vekSockSetProxy(FALSE, NULL, 0);
}

TEST(SockIsolated, RunInTheirOwnNetworkNamespace) {
    if (!vektest::networkNamespacesAllowed())
        GTEST_SKIP() << "no permission to create a network namespace";
    // Reruns this program with the variable set to 1 and only the Isolated tests selected; a
    // status of 0 means they all passed, and the log is printed otherwise.
    vektest::NamespaceRun run = vektest::rerunInNetworkNamespace(kInsideVariable, "1", "Isolated.*");
    EXPECT_EQ(run.status, 0) << run.log;
}

} // namespace
