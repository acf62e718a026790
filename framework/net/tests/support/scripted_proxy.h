// A scripted SOCKS proxy on 127.0.0.1 for the proxy client's API tests: the test plays the
// proxy's side of each exchange byte by byte, so every reply is under its control.
#pragma once

#include "proxy_support.h"
#include "vektest.h"

#include <ctype.h>

#include <memory>
#include <string>

inline const Bytes kMethodRequest{5, 1, 0};
inline const Bytes kMethodAccepted{5, 0};
// A BIND names 127.0.0.1:5000 as the peer to expect; the proxy picks the address it binds.
inline const Bytes kBindRequest{5, 2, 0, 1, 127, 0, 0, 1, 0x13, 0x88};

// A parameterized case's name, made of the words of its `what` field ("short method reply"
// becomes ShortMethodReply).
template <typename Case>
std::string whatName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p; p++) {
        if (!isalnum((unsigned char)*p)) {
            upper = true;
            continue;
        }
        name += upper ? (char)toupper((unsigned char)*p) : *p;
        upper = false;
    }
    return name;
}

// The proxy is configured to the scripted one for each test, and message boxes are recorded.
class SocksScripted : public ProxyApiTest {
protected:
    void SetUp() override {
        ProxyApiTest::SetUp();
        VekTestMessageBoxRecord(0);
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
        dest_ = loopbackAddr(destPort_);
    }
    void TearDown() override {
        control_.reset();
        ProxyApiTest::TearDown();
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    }

    // A proxied socket recording everything, connecting to the destination; a datagram socket is
    // bound first, as an association needs its local port.
    PVEK_SOCKET connectOwner(int type = VEK_SOCK_TCP, int mode = VEK_SOCK_NORMAL, DWORD version = 5,
                             const char* user = NULL) {
        PVEK_SOCKET sock = vekSockCreate(type, mode, 0);
        if (!sock) return NULL;
        recordAll(sock);
        if (version != 5 || user) vekProxySetExt(user, NULL, version, proxyOf(sock));
        if (type == VEK_SOCK_UDP) vekSockListen(sock, 0);
        vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
        vekSockConnect(sock, &dest_);
        return sock;
    }

    // The control connection, as the proxy accepts it.
    std::unique_ptr<PeerStream> acceptControl() {
        return std::make_unique<PeerStream>(proxy_.accept());
    }

    // Reads the method request and answers with `method` (0: no authentication).
    void greet(PeerStream& control, uint8_t method = 0) {
        ASSERT_EQ(control.receive(3), kMethodRequest);
        ASSERT_TRUE(control.send(Bytes{5, method}));
    }

    // The request a version 5 CONNECT to the destination sends.
    Bytes connectRequest() const { return concat({{5, 1, 0, 1}, addressBytes(dest_)}); }

    // Runs a version 5 CONNECT up to the command: the request has been read and checked.
    void upToCommand(PeerStream& control) {
        greet(control);
        ASSERT_EQ(control.receive(10), connectRequest());
    }

    // The request a version 4 CONNECT to the destination sends, closed by the user's zero.
    Bytes version4Request(const Bytes& user = {}) const {
        Bytes dest = addressBytes(dest_);
        return concat({{4, 1, dest[4], dest[5], dest[0], dest[1], dest[2], dest[3]}, user, {0}});
    }

    // The owner was never connected: no event, and no connection of its own.
    void expectNoConnect(PVEK_SOCKET owner) {
        EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 0u);
        EXPECT_EQ(owner->hSocket, (SOCKET)0);
    }

    // The text of recorded message box `index`.
    std::string box(int index) {
        char text[512] = "";
        VekTestMessageBoxGet(index, NULL, 0, text, sizeof text, NULL);
        return text;
    }

    // Accepts the control connection of a socket that has just asked to listen, as control_, and
    // reads its BIND request.
    void acceptBindRequest() {
        control_ = acceptControl();
        ASSERT_TRUE(control_->ok());
        greet(*control_);
        ASSERT_EQ(control_->receive(10), kBindRequest);
    }

    // Plays the proxy's side of a BIND up to the first reply: the proxy binds
    // boundAddress:boundPort (host order).
    void bindThrough(PVEK_SOCKET sock, uint16_t boundPort, uint32_t boundAddress = 0x7f000001) {
        acceptBindRequest();
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(control_->send(socks5Reply(0, boundAddress, boundPort)));
        ASSERT_TRUE(waitProxyState(sock, VEK_PROXY_ESTABLISHED));
    }

    // A proxied stream server that serves what it accepts (recordAcceptAndServe), listening through
    // the scripted proxy on boundPort.
    PVEK_SOCKET listenThrough(uint16_t boundPort, uint32_t boundAddress = 0x7f000001) {
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
        if (!server) return NULL;
        recordAll(server);
        EXPECT_EQ(localPort(server), 0u) << "no port until the proxy has bound one";
        bindThrough(server, boundPort, boundAddress);
        return server;
    }

    // Associates a datagram socket through the scripted proxy with relay_ as the relay; the reply
    // names the relay at relayAddress (host order; 0 means the proxy's own address).
    PVEK_SOCKET associate(uint32_t relayAddress = 0x7f000001) {
        PVEK_SOCKET owner = connectOwner(VEK_SOCK_UDP);
        if (!owner) return NULL;
        control_ = acceptControl();
        greet(*control_);
        Bytes port{(uint8_t)(owner->dwLocalPort >> 8), (uint8_t)owner->dwLocalPort};
        EXPECT_EQ(control_->receive(10), concat({{5, 3, 0, 1, 0, 0, 0, 0}, port}))
            << "the association names the socket's own port";
        EXPECT_EQ(vekSockSend(owner, "early", 5), 0) << "sent before the relay was known";
        control_->send(socks5Reply(0, relayAddress, (uint16_t)relay_.port()));
        EXPECT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
        return owner;
    }

    // A datagram as the relay hands it on: the header names the sender, then the data.
    static Bytes fromRelay(const SOCKADDR_IN& sender, const Bytes& data) {
        return concat({{0, 0, 0, 1}, addressBytes(sender), data});
    }

    PeerListener proxy_;
    int destPort_ = peerUnusedPort();
    SOCKADDR_IN dest_;
    PeerDatagram relay_;
    std::unique_ptr<PeerStream> control_;
};
