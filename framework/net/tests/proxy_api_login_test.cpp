// The proxy client's login (user name and password, RFC 1929) against microsocks started by the
// test with a required login on a free 127.0.0.1 port: a stored login lets the user in, a wrong
// one ends the exchange with an error for the owner, and a server that wants a login from a user
// who stored none refuses the method quietly.
#include "support/proxy_daemon.h"
#include "support/proxy_support.h"

#include "vektest.h"

#include <memory>
#include <string>

namespace {

constexpr char kUser[] = "player";
constexpr char kPassword[] = "secret";

class SocksLogin : public ProxyApiTest {
protected:
    static void SetUpTestSuite() { guarded_ = ProxyDaemon::microsocks(&why_, kUser, kPassword); }
    static void TearDownTestSuite() { guarded_.reset(); }

    // A proxied stream socket through the guarded server with the given login stored.
    PVEK_SOCKET proxied(LPCSTR szUser, LPCSTR szPassword) {
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)guarded_->port());
        PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
        if (!sock) return NULL;
        recordAll(sock);
        vekProxySetExt(szUser, szPassword, 5, proxyOf(sock));
        vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
        return sock;
    }

    static std::unique_ptr<ProxyDaemon> guarded_;
    static std::string why_;
};

std::unique_ptr<ProxyDaemon> SocksLogin::guarded_;
std::string SocksLogin::why_;

#define NEED_SERVER()                                                                              \
    do {                                                                                           \
        if (!guarded_) {                                                                           \
            if (why_.find("not installed") != std::string::npos) GTEST_SKIP() << why_;            \
            FAIL() << why_;                                                                        \
        }                                                                                          \
    } while (0)

TEST_F(SocksLogin, TheStoredLoginLetsTheUserThrough) {
    NEED_SERVER();
    PeerListener destination;
    PVEK_SOCKET sock = proxied(kUser, kPassword);
    ASSERT_NE(sock, nullptr);
    SOCKADDR_IN to = loopbackAddr(destination.port());
    ASSERT_TRUE(vekSockConnect(sock, &to));
    ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
    EXPECT_EQ(proxyOf(sock)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(destination.accept(5000), -1) << "the proxy did not reach the destination";
    vekSockClose(sock);
}

struct RefusedLoginCase {
    const char* what;
    LPCSTR szUser;
    LPCSTR szPassword;
    bool ownerTold; // a refused login is reported; a refused method (nothing offered) is not
};

TEST_F(SocksLogin, AWrongOrMissingLoginEndsTheExchange) {
    NEED_SERVER();
    const RefusedLoginCase cases[] = {
        {"wrong password", kUser, "guess", true},
        {"unknown user", "someone", kPassword, true},
        {"no login stored", NULL, NULL, false},
        {"a user name without a password", kUser, NULL, false},
    };
    for (const RefusedLoginCase& rc : cases) {
        SCOPED_TRACE(rc.what);
        Recorder::the().clear();
        PeerListener destination;
        PVEK_SOCKET sock = proxied(rc.szUser, rc.szPassword);
        ASSERT_NE(sock, nullptr);
        SOCKADDR_IN to = loopbackAddr(destination.port());
        ASSERT_TRUE(vekSockConnect(sock, &to));
        ASSERT_TRUE(waitProxyState(sock, VEK_PROXY_REFUSED));
        EXPECT_EQ(sock->pProxyControl, nullptr) << "the control socket was kept";
        if (rc.ownerTold) {
            ASSERT_TRUE(waitError(sock)) << "the owner was left waiting";
            Heard error = heardOn(sock)[0];
            EXPECT_EQ(error.kind, Heard::Error);
            EXPECT_EQ(error.id, 2u);
            EXPECT_EQ(error.name, vekProxyReplyText(2));
            EXPECT_EQ(error.info, VEK_PROXY_LOGIN_ERROR);
        } else {
            syncSocketThread();
            EXPECT_TRUE(heardOn(sock).empty());
        }
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 0u);
        EXPECT_EQ(destination.accept(0), -1) << "the proxy went on to the destination";
        vekSockClose(sock);
    }
}

// A server that needs no login picks method 0 even when one is offered.
TEST_F(SocksLogin, AServerWithoutLoginIgnoresTheStoredOne) {
    std::string why;
    std::unique_ptr<ProxyDaemon> open = ProxyDaemon::microsocks(&why);
    if (!open) {
        if (why.find("not installed") != std::string::npos) GTEST_SKIP() << why;
        FAIL() << why;
    }
    PeerListener destination;
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)open->port());
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(sock, nullptr);
    recordAll(sock);
    vekProxySetExt(kUser, kPassword, 5, proxyOf(sock));
    vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    SOCKADDR_IN to = loopbackAddr(destination.port());
    ASSERT_TRUE(vekSockConnect(sock, &to));
    ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
    vekSockClose(sock);
}

} // namespace
