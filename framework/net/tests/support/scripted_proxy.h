// A scripted SOCKS proxy on 127.0.0.1 for the proxy client's API tests: the test plays the
// proxy's side of each exchange byte by byte, so every reply is under its control.
#pragma once

#include "proxy_support.h"

#include <memory>

inline const Bytes kMethodRequest{5, 1, 0};
inline const Bytes kMethodAccepted{5, 0};

// A reply code, the code the owner is told and the code's text.
struct ReplyCase {
    uint8_t code;
    DWORD reported;
    const char* text;
};

class SocksScripted : public ProxyApiTest {
protected:
    void SetUp() override {
        ProxyApiTest::SetUp();
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
        dest_ = loopbackAddr(destPort_);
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

    // Reads the method request and accepts method 0.
    void greet(PeerStream& control) {
        ASSERT_EQ(control.receive(3), kMethodRequest);
        ASSERT_TRUE(control.send(kMethodAccepted));
    }

    // Runs a version 5 CONNECT up to the command: the request has been read and checked.
    void upToCommand(PeerStream& control) {
        greet(control);
        Bytes expected{5, 1, 0, 1};
        Bytes dest = addressBytes(dest_);
        expected.insert(expected.end(), dest.begin(), dest.end());
        ASSERT_EQ(control.receive(10), expected);
    }

    // The owner was never connected: no event, and no connection of its own.
    void expectNoConnect(PVEK_SOCKET owner) {
        EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 0u);
        EXPECT_EQ(owner->hSocket, (SOCKET)0);
    }

    PeerListener proxy_;
    int destPort_ = peerUnusedPort();
    SOCKADDR_IN dest_;
};

class SocksScriptedBind : public SocksScripted {
protected:
    // A proxied stream server, listening through the scripted proxy on boundPort.
    PVEK_SOCKET listenThrough(uint16_t boundPort) {
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAccept);
        if (!server) return NULL;
        recordAll(server);
        EXPECT_EQ(localPort(server), 0u) << "no port until the proxy has bound one";
        control_ = acceptControl();
        greet(*control_);
        EXPECT_EQ(control_->receive(10), (Bytes{5, 2, 0, 1, 127, 0, 0, 1, 0x13, 0x88}));
        control_->send(socks5Reply(0, 0x7f000001, boundPort));
        EXPECT_TRUE(waitProxyState(server, VEK_PROXY_ESTABLISHED));
        return server;
    }

    std::unique_ptr<PeerStream> control_;
};
