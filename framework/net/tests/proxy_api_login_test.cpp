// The proxy client's login (user name and password, RFC 1929) against real servers that require
// one, each started by the test on a free 127.0.0.1 port: microsocks with -u/-P, and Dante with
// its username method. A stored login lets the user in, a wrong one ends the exchange with an
// error for the owner, and a server that wants a login from a user who stored none refuses the
// method quietly. Dante checks logins against the system's accounts, so its cases run again inside
// network and mount namespaces of their own, where the account files hold a user for the test.
#include "support/proxy_daemon.h"
#include "support/proxy_support.h"

#include "vektest.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr char kUser[] = "player";
constexpr char kPassword[] = "secret";
// Set in the inner run, inside the namespaces.
constexpr char kInsideVariable[] = "VEK2_DANTE_LOGIN_INSIDE";
// The account Dante checks inside the namespaces: kUser with the SHA-512 crypt of kPassword.
constexpr char kShadowLine[] =
    "player:$6$vek2test$1MTuMwnz6P.kBKxeZjaE1fnOsLbcTiPlnGPK3Nsq685VisvhmphQbi0X3bt9Re2F0oMy5pDHi4."
    "xipeecNoTB0:19000:0:99999:7:::\n";
constexpr char kPasswdLine[] = "player:x:64999:64999::/nonexistent:/usr/sbin/nologin\n";

struct LoginServer {
    const char* what;
    std::unique_ptr<ProxyDaemon> (*start)(std::string* why);
    bool insideNamespace; // runs only in the inner run
};

void PrintTo(const LoginServer& server, std::ostream* out) {
    *out << server.what;
}

const LoginServer kServers[] = {
    {"Microsocks",
     [](std::string* why) { return ProxyDaemon::microsocks(why, kUser, kPassword); }, false},
    {"Dante", [](std::string* why) { return ProxyDaemon::dante(why, true); }, true},
};

class SocksLogin : public ProxyApiTest, public ::testing::WithParamInterface<LoginServer> {
protected:
    void SetUp() override {
        ProxyApiTest::SetUp();
        if (GetParam().insideNamespace && !vektest::hasEnvironment(kInsideVariable))
            GTEST_SKIP() << "runs inside its own namespaces only (DanteLogin starts that run)";
        guarded_ = GetParam().start(&why_);
    }
    void TearDown() override {
        guarded_.reset();
        ProxyApiTest::TearDown();
    }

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

    std::unique_ptr<ProxyDaemon> guarded_;
    std::string why_;
};

#define NEED_SERVER()                                                                              \
    do {                                                                                           \
        if (!guarded_) {                                                                           \
            if (why_.find("not installed") != std::string::npos) GTEST_SKIP() << why_;            \
            FAIL() << why_;                                                                        \
        }                                                                                          \
    } while (0)

TEST_P(SocksLogin, TheStoredLoginLetsTheUserThrough) {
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

TEST_P(SocksLogin, AWrongOrMissingLoginEndsTheExchange) {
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

INSTANTIATE_TEST_SUITE_P(Servers, SocksLogin, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<LoginServer>& info) {
                             return std::string(info.param.what);
                         });

std::string fileText(const char* path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the inner run of Dante's cases with the test's account added to the account files.
TEST(DanteLogin, RunsItsCasesInNamespacesOfTheirOwn) {
    if (vektest::hasEnvironment(kInsideVariable)) GTEST_SKIP() << "this is the inner run";
    if (!vektest::isExecutable("/usr/sbin/danted")) GTEST_SKIP() << "/usr/sbin/danted is not installed";
    if (!vektest::networkNamespacesAllowed(true))
        GTEST_SKIP() << "no permission to create network and mount namespaces";
    vektest::NamespaceRun run = vektest::rerunInNetworkNamespace(
        kInsideVariable, "1", "Servers/SocksLogin.*/Dante",
        {{"/etc/passwd", fileText("/etc/passwd") + kPasswdLine},
         {"/etc/shadow", fileText("/etc/shadow") + kShadowLine}});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("[  PASSED  ] 2 tests"), std::string::npos) << run.log;
}

class SocksNoLogin : public ProxyApiTest {};

// A server that needs no login picks method 0 even when one is offered.
TEST_F(SocksNoLogin, AServerWithoutLoginIgnoresTheStoredOne) {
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
