// The Winsock calls outside WSAAsyncSelect: start-up, handles, errors, addresses and name look-up.
#include "support/winsock_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace wstest;

namespace {

using WinsockCalls = WinsockTest;

// This is a plain TEST, not the fixture, so WSAStartup has not been called when it begins.
TEST(WinsockStartup, VersionsAndUseBeforeStart) {
    WSADATA data;
    // Versions 1.0 and 0.9 are both below 1.1, and both are rejected.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    // Until a start-up succeeds, the socket calls and WSACleanup fail with WSANOTINITIALISED.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1)) << "a newer request is answered with 1.1";
    // Start-ups are counted: after two successful calls, one WSACleanup leaves the library usable.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_NE(s, INVALID_SOCKET) << "one start-up still outstanding";
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR) << "the last clean-up closed every socket";
}

TEST_F(WinsockCalls, ClosedHandlesStayInvalid) {
    SOCKET first = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(first, INVALID_SOCKET);
    ASSERT_EQ(closesocket(first), 0);
    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(second, first) << "a handle is never handed out twice";
    char byte;
    // The closed handle stays unknown even after a new socket has been created.
    EXPECT_EQ(recv(first, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(first), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(second), 0);
}

TEST_F(WinsockCalls, ErrorsAreWindowsCodes) {
    SOCKET a = socket(AF_INET, SOCK_STREAM, 0);
    SOCKET b = socket(AF_INET, SOCK_STREAM, 0);
    SOCKET udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = loopback(0);
    ASSERT_EQ(bind(a, asAddress(any), sizeof any), 0);
    // taken names the port that a is bound to, so binding b there must fail.
    sockaddr_in taken = loopback(localPort(a));
    ASSERT_EQ(listen(a, 1), 0);
    u_long on = 1;
    // b is non-blocking, so the connect cases report WSAEWOULDBLOCK and WSAEALREADY instead of
    // waiting for the refusal.
    ASSERT_EQ(ioctlsocket(b, FIONBIO, &on), 0);
    char byte;
    sockaddr_in refused = loopback(peer::closedPort());

    // failure is a long long so that int results and SOCKET results can be compared in one table.
    struct Case {
        const char* what;
        std::function<long long()> call;
        long long failure;
        int error;
    } cases[] = {
        {"address in use", [&] { return bind(b, asAddress(taken), sizeof taken); }, SOCKET_ERROR,
         WSAEADDRINUSE},
        {"address too short", [&] { return bind(b, asAddress(any), 8); }, SOCKET_ERROR, WSAEFAULT},
        {"no address", [&] { return connect(b, nullptr, 16); }, SOCKET_ERROR, WSAEFAULT},
        {"listen on a datagram socket", [&] { return listen(udp, 1); }, SOCKET_ERROR,
         WSAEOPNOTSUPP},
        {"read before connecting", [&] { return recv(b, &byte, 1, 0); }, SOCKET_ERROR,
         WSAENOTCONN},
        {"accept on a socket not listening", [&] { return (long long)accept(b, nullptr, nullptr); },
         (long long)INVALID_SOCKET, WSAEINVAL},
        {"unknown option", [&] { return setsockopt(b, SOL_SOCKET, 0x7777, "\1\0\0\0", 4); },
         SOCKET_ERROR, WSAENOPROTOOPT},
        {"unknown ioctl", [&] { return ioctlsocket(b, 0x1234, &on); }, SOCKET_ERROR, WSAEINVAL},
        {"bad shutdown", [&] { return shutdown(b, 7); }, SOCKET_ERROR, WSAEINVAL},
        {"unknown socket type", [&] { return (long long)socket(AF_INET, 99, 0); },
         (long long)INVALID_SOCKET, WSAESOCKTNOSUPPORT},
        {"unknown family", [&] { return (long long)socket(23, SOCK_STREAM, 0); },
         (long long)INVALID_SOCKET, WSAEAFNOSUPPORT},
        {"non-blocking connect", [&] { return connect(b, asAddress(refused), sizeof refused); },
         SOCKET_ERROR, WSAEWOULDBLOCK},
        {"second connect while the first runs",
         [&] { return connect(b, asAddress(refused), sizeof refused); }, SOCKET_ERROR,
         WSAEALREADY},
    };
    // The cases run in array order, and the last two depend on it: the first connect starts the
    // attempt, the second finds it still running; "read before connecting" must also come before
    // either connect.
    for (const Case& c : cases) {
        // Clearing the error first means a code left over from an earlier case cannot make the
        // next one pass.
        WSASetLastError(0);
        EXPECT_EQ(c.call(), c.failure) << c.what;
        EXPECT_EQ(WSAGetLastError(), c.error) << c.what;
    }

    for (SOCKET s : {a, b, udp}) closesocket(s);
}

TEST_F(WinsockCalls, BlockingStreamRoundTrip) {
    uint16_t port;
    int listener = peer::listenTcp(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(port);
    // This socket is blocking and not under WSAAsyncSelect, so connect returns 0 only when the
    // connection is made.
    ASSERT_EQ(connect(s, asAddress(to), sizeof to), 0);
    int peerFd = peer::acceptTcp(listener);
    EXPECT_EQ(send(s, "ping", 4, 0), 4);
    EXPECT_EQ(peer::receiveExactly(peerFd, 4), "ping");
    ASSERT_TRUE(peer::sendAll(peerFd, "pong!"));
    char buffer[8] = {};
    u_long waiting = 0;
    // Blocking recv: the data arrive; FIONREAD tells what is left.
    EXPECT_EQ(recv(s, buffer, 2, 0), 2);
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
    // "pong!" is 5 bytes and 2 have been read, so FIONREAD reports 3.
    EXPECT_EQ(waiting, 3u);
    sockaddr_in peerAddress{};
    int len = sizeof peerAddress;
    EXPECT_EQ(getpeername(s, reinterpret_cast<sockaddr*>(&peerAddress), &len), 0);
    EXPECT_EQ(ntohs(peerAddress.sin_port), port);
    int type = 0, typeLen = sizeof type;
    EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &typeLen), 0);
    EXPECT_EQ(type, SOCK_STREAM);
    closesocket(s);
    peer::closeGracefully(peerFd);
    peer::closeGracefully(listener);
}

TEST_F(WinsockCalls, AddressTextAndByteOrder) {
    struct Case {
        const char* text;
        u_long expected; // network order
    } cases[] = {
        {"127.0.0.1", htonl(0x7f000001)},
        {"10.1.2.3", htonl(0x0a010203)},
        {"255.255.255.255", INADDR_NONE},
        {"1.2.3", htonl(0x01020003)},
        {"0x7f.1", htonl(0x7f000001)},
        {"not an address", INADDR_NONE},
        {"1.2.3.256", INADDR_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(inet_addr(c.text), c.expected) << c.text;
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);

    in_addr a;
    a.s_addr = inet_addr("192.168.7.42");
    EXPECT_STREQ(inet_ntoa(a), "192.168.7.42");
    // Expecting 0x3412 assumes a little-endian host.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohl(htonl(0xA1B2C3D4u)), 0xA1B2C3D4u);
    EXPECT_EQ(sizeof(sockaddr_in), 16u);
}

TEST_F(WinsockCalls, LooksUpLocalhost) {
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    in_addr first;
    // h_addr is the first address in the list, h_length (4) bytes long.
    std::memcpy(&first, host->h_addr, 4);
    EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
    ASSERT_NE(gethostbyname("127.0.0.9"), nullptr) << "numeric names resolve without a server";
    // A null name fails with WSAEFAULT instead of being resolved.
    EXPECT_EQ(gethostbyname(nullptr), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

} // namespace
