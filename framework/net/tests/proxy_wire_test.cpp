// The SOCKS messages as bytes: what the builders write and how far the parsers read.
#include "proxy_wire.h"
#include "vekproxy.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

using namespace vek::proxy;
using Bytes = std::vector<BYTE>;

namespace {

// Builds an IPv4 address from four address bytes in wire order and a host-order port. For example,
// addrOf(10, 1, 2, 3, 0x1234) puts the bytes 10, 1, 2, 3 in s_addr and 0x12, 0x34 in sin_port,
// which is what the expected byte vectors below repeat.
SOCKADDR_IN addrOf(BYTE a, BYTE b, BYTE c, BYTE d, WORD wPort) {
    SOCKADDR_IN addr = {};
    addr.sin_family = AF_INET;
    BYTE ip[4] = {a, b, c, d};
    // The bytes are copied in the order given, so the address is in network order on any host.
    memcpy(&addr.sin_addr.s_addr, ip, 4);
    addr.sin_port = htons(wPort);
    return addr;
}

// Turns the length a builder returns and its output buffer into a vector, so a whole message is
// compared at once. A returned 0 gives an empty vector.
Bytes built(size_t nLen, const BYTE* pData) {
    return Bytes(pData, pData + nLen);
}

} // namespace

TEST(ProxyWire, RequestsCarryAddressAndPortInNetworkOrder) {
    BYTE out[64];
    // The method request is SOCKS version 5, a count of one method, and method 0, which means no
    // authentication.
    EXPECT_EQ(built(buildMethodRequest(out), out), (Bytes{5, 1, 0}));
    SOCKADDR_IN dest = addrOf(10, 1, 2, 3, 0x1234);
    struct Case {
        BYTE bCommand;
        Bytes expected;
    };
    // The three requests differ only in the command byte (1, 2, 3). It is followed by a reserved
    // 0, address type 1 (IPv4), the four address bytes as stored, and the port high byte first.
    const Case kCases[] = {
        {kCmdConnect, {5, 1, 0, 1, 10, 1, 2, 3, 0x12, 0x34}},
        {kCmdBind, {5, 2, 0, 1, 10, 1, 2, 3, 0x12, 0x34}},
        {kCmdUdpAssociate, {5, 3, 0, 1, 10, 1, 2, 3, 0x12, 0x34}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE((int)c.bCommand);
        EXPECT_EQ(built(buildCommand(out, c.bCommand, dest), out), c.expected);
    }
    // The UDP header has no version byte. It is two reserved zeros and a fragment byte 0, then the
    // same address type, address and port as a command.
    EXPECT_EQ(built(buildUdpHeader(out, dest), out), (Bytes{0, 0, 0, 1, 10, 1, 2, 3, 0x12, 0x34}));
}

TEST(ProxyWire, Socks4ConnectEndsWithTheUserNameAndAZero) {
    BYTE out[16];
    SOCKADDR_IN dest = addrOf(127, 0, 0, 1, 80);
    // SOCKS4 connect is version 4, command 1, port 0, 80 high byte first, the address, then the
    // user name and its terminating zero. A NULL name writes an empty one, so the message is 9
    // bytes.
    EXPECT_EQ(built(buildConnect4(out, sizeof out, dest, NULL), out),
              (Bytes{4, 1, 0, 80, 127, 0, 0, 1, 0}));
    EXPECT_EQ(built(buildConnect4(out, sizeof out, dest, "bob"), out),
              (Bytes{4, 1, 0, 80, 127, 0, 0, 1, 'b', 'o', 'b', 0}));
    // A user name that does not fit is refused, not cut.
    EXPECT_EQ(buildConnect4(out, sizeof out, dest, "a-much-too-long-name"), 0u);
    // Nine bytes is the fixed eight plus the zero of an empty name, so a 9-byte buffer fits
    // exactly and returns 9. Eight leaves no room for the terminator and returns 0.
    EXPECT_EQ(buildConnect4(out, 9, dest, ""), 9u);
    EXPECT_EQ(buildConnect4(out, 8, dest, ""), 0u);
}

TEST(ProxyWire, MethodReplyIsReadWithinItsLength) {
    struct Case {
        Bytes in;
        Parse expected;
        BYTE bMethod;
    };
    // A method reply is two bytes. Bytes behind them, as in {5, 2, 9, 9}, are ignored, and fewer
    // than two give Short. A first byte other than 5 is Garbled even when both bytes are there.
    // 0xFF still parses Ok, so judging the method is left to the caller.
    const Case kCases[] = {
        {{5, 0}, Parse::Ok, 0},      {{5, 0xFF}, Parse::Ok, 0xFF}, {{5, 2, 9, 9}, Parse::Ok, 2},
        {{5}, Parse::Short, 0},      {{}, Parse::Short, 0},        {{4, 0}, Parse::Garbled, 0},
        {{0, 0}, Parse::Garbled, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        MethodReply reply = {};
        EXPECT_EQ(parseMethodReply(c.in.data(), c.in.size(), &reply), c.expected);
        // bMethod is checked only on Ok; the test does not rely on reply after Short or Garbled.
        if (c.expected == Parse::Ok) {
            EXPECT_EQ(reply.bMethod, c.bMethod);
        }
    }
}

TEST(ProxyWire, Socks5ReplyLengthFollowsItsAddressType) {
    struct Case {
        const char* what;
        Bytes in;
        Parse expected;
        size_t nLength;
    };
    // Domain reply: four header bytes, a length byte of 4, four name bytes and two port bytes, 11
    // in all. Dropping the last byte must give Short.
    Bytes domain = {5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 80};
    // IPv6 reply: 4 header bytes + 16 address bytes + 2 port bytes = 22. Only the version and the
    // address-type byte 4 are set; the rest stay zero.
    Bytes ipv6(22, 0);
    ipv6[0] = 5;
    ipv6[3] = 4;
    // nLength is the reply's own length as derived from its address type, not the input size, so
    // bytes behind it are left to the caller. For a domain the length byte must be present before
    // the total is known, which is why {5, 0, 0, 3} is Short rather than Garbled.
    const Case kCases[] = {
        {"IPv4", {5, 0, 0, 1, 1, 2, 3, 4, 0, 80}, Parse::Ok, 10},
        {"IPv4 with bytes behind", {5, 0, 0, 1, 1, 2, 3, 4, 0, 80, 7, 7}, Parse::Ok, 10},
        {"domain", domain, Parse::Ok, 11},
        {"domain cut", Bytes(domain.begin(), domain.end() - 1), Parse::Short, 0},
        {"domain without length", {5, 0, 0, 3}, Parse::Short, 0},
        {"IPv6", ipv6, Parse::Ok, 22},
        {"IPv6 cut", Bytes(ipv6.begin(), ipv6.begin() + 10), Parse::Short, 0},
        {"IPv4 cut", {5, 0, 0, 1, 1, 2}, Parse::Short, 0},
        {"three bytes", {5, 0, 0}, Parse::Short, 0},
        {"nothing", {}, Parse::Short, 0},
        {"wrong version", {4, 0, 0, 1, 1, 2, 3, 4, 0, 80}, Parse::Garbled, 0},
        {"reserved byte set", {5, 0, 1, 1, 1, 2, 3, 4, 0, 80}, Parse::Garbled, 0},
        {"unknown address type", {5, 0, 0, 7, 1, 2, 3, 4, 0, 80}, Parse::Garbled, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Reply5 reply = {};
        EXPECT_EQ(parseReply5(c.in.data(), c.in.size(), &reply), c.expected);
        if (c.expected == Parse::Ok) {
            EXPECT_EQ(reply.nLength, c.nLength);
        }
    }
}

TEST(ProxyWire, Socks5ReplyGivesCodeAndBoundAddress) {
    Bytes in = {5, 12, 0, 1, 192, 168, 1, 9, 0x1F, 0x90};
    Reply5 reply = {};
    ASSERT_EQ(parseReply5(in.data(), in.size(), &reply), Parse::Ok);
    EXPECT_EQ(reply.bCode, 12);
    EXPECT_EQ(reply.bAddrType, kAddrIPv4);
    SOCKADDR_IN expected = addrOf(192, 168, 1, 9, 8080);
    EXPECT_EQ(reply.bound.sin_addr.s_addr, expected.sin_addr.s_addr);
    EXPECT_EQ(reply.bound.sin_port, expected.sin_port);
    EXPECT_EQ(reply.bound.sin_family, AF_INET);
}

TEST(ProxyWire, Socks4ReplyAcceptsVersionZeroOrFour) {
    struct Case {
        Bytes in;
        Parse expected;
    };
    // A SOCKS4 reply is 8 bytes: version 0 or 4, code, port high byte first, then the address. The
    // code is passed through whether it is 90 or 91. Version 5 is Garbled, and seven bytes are
    // Short.
    const Case kCases[] = {
        {{0, 90, 0, 80, 1, 2, 3, 4}, Parse::Ok},
        {{4, 91, 0, 80, 1, 2, 3, 4}, Parse::Ok},
        {{5, 90, 0, 80, 1, 2, 3, 4}, Parse::Garbled},
        {{0, 90, 0, 80, 1, 2, 3}, Parse::Short},
        {{}, Parse::Short},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        Reply4 reply = {};
        EXPECT_EQ(parseReply4(c.in.data(), c.in.size(), &reply), c.expected);
        if (c.expected == Parse::Ok) {
            EXPECT_EQ(reply.bCode, c.in[1]);
            EXPECT_EQ(reply.bound.sin_port, addrOf(1, 2, 3, 4, 80).sin_port);
            EXPECT_EQ(reply.bound.sin_addr.s_addr, addrOf(1, 2, 3, 4, 80).sin_addr.s_addr);
        }
    }
}

TEST(ProxyWire, DatagramHeaderIsCheckedBeforeItsDataIsTrusted) {
    struct Case {
        const char* what;
        Bytes in;
        Parse expected;
    };
    // The header checked here is the 10-byte layout buildUdpHeader writes. A nonzero fragment
    // byte, an address type other than IPv4, or a nonzero reserved byte makes it Garbled. A
    // datagram with no payload after the header is still Ok.
    const Case kCases[] = {
        {"whole", {0, 0, 0, 1, 9, 8, 7, 6, 0, 53, 'x'}, Parse::Ok},
        {"header only", {0, 0, 0, 1, 9, 8, 7, 6, 0, 53}, Parse::Ok},
        {"short", {0, 0, 0, 1, 9, 8, 7, 6, 0}, Parse::Short},
        {"fragment", {0, 0, 1, 1, 9, 8, 7, 6, 0, 53, 'x'}, Parse::Garbled},
        {"domain address", {0, 0, 0, 3, 9, 8, 7, 6, 0, 53, 'x'}, Parse::Garbled},
        {"reserved set", {1, 0, 0, 1, 9, 8, 7, 6, 0, 53, 'x'}, Parse::Garbled},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        UdpHeader header = {};
        EXPECT_EQ(parseUdpHeader(c.in.data(), c.in.size(), &header), c.expected);
        if (c.expected == Parse::Ok) {
            // In every accepted case the payload starts right after the 10-byte header.
            EXPECT_EQ(header.nDataOffset, 10u);
            EXPECT_EQ(header.from.sin_port, htons(53));
            EXPECT_EQ(header.from.sin_addr.s_addr, addrOf(9, 8, 7, 6, 0).sin_addr.s_addr);
        }
    }
}

TEST(ProxyWire, TheLoginIsOfferedBesideNoAuthenticationAndSentWithItsLengths) {
    // kLoginRequestMax sizes the buffer for the longest login, which the 255-byte case below fills
    // exactly.
    BYTE out[kLoginRequestMax];
    // With true the request offers two methods, 0 and 2, so the proxy can choose the user name and
    // password login or none.
    EXPECT_EQ(built(buildMethodRequest(out, true), out), (Bytes{5, 2, 0, 2}));
    // The login is version byte 1, name length, name, password length, password. NULL for either
    // half writes a zero length and no bytes.
    EXPECT_EQ(built(buildLogin(out, "bob", "pw"), out), (Bytes{1, 3, 'b', 'o', 'b', 2, 'p', 'w'}));
    EXPECT_EQ(built(buildLogin(out, NULL, NULL), out), (Bytes{1, 0, 0}));
    // Either half past its one-byte length is refused, not cut.
    std::string longest(255, 'x'), tooLong(256, 'x');
    // 255 is the most a length byte holds: 1 + 1 + 255 + 1 + 255 = 513 bytes, and that must equal
    // kLoginRequestMax.
    EXPECT_EQ(buildLogin(out, longest.c_str(), longest.c_str()), kLoginRequestMax);
    EXPECT_EQ(buildLogin(out, tooLong.c_str(), "pw"), 0u);
    EXPECT_EQ(buildLogin(out, "bob", tooLong.c_str()), 0u);
}

TEST(ProxyWire, LoginRepliesAreReadAsVersionAndStatus) {
    struct Case {
        const char* what;
        Bytes reply;
        Parse expected;
        BYTE bStatus;
    };
    // A login reply is version 1 and a status byte. A nonzero status, as in "refused", still
    // parses Ok, leaving its meaning to the caller.
    const Case kCases[] = {
        {"accepted", {1, 0}, Parse::Ok, 0},
        {"refused", {1, 1}, Parse::Ok, 1},
        {"one byte", {1}, Parse::Short, 0},
        {"nothing", {}, Parse::Short, 0},
        {"wrong version", {5, 0}, Parse::Garbled, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        BYTE bStatus = 0;
        EXPECT_EQ(parseLoginReply(c.reply.data(), c.reply.size(), &bStatus), c.expected);
        // bStatus starts at 0 and is compared in every case, so a Short or Garbled parse must not
        // leave a nonzero status behind.
        EXPECT_EQ(bStatus, c.bStatus);
    }
}
