// The SOCKS messages as bytes: builders that write a request into a caller's buffer and parsers
// that read a reply only as far as it is long. No sockets here.
#pragma once

#include <winsock.h>

#include <stddef.h>

namespace vek::proxy {

constexpr BYTE kVersion4 = 4;
constexpr BYTE kVersion5 = 5;
constexpr BYTE kCmdConnect = 1;
constexpr BYTE kCmdBind = 2;
constexpr BYTE kCmdUdpAssociate = 3;
constexpr BYTE kMethodNone = 0;
constexpr BYTE kMethodLogin = 2; // user name and password (RFC 1929)
constexpr BYTE kLoginVersion = 1;
constexpr BYTE kAddrIPv4 = 1;
constexpr BYTE kAddrDomain = 3;
constexpr BYTE kAddrIPv6 = 4;
constexpr BYTE kGranted4 = 90;

constexpr size_t kMethodRequestSize = 3;
constexpr size_t kMethodReplySize = 2;
constexpr size_t kCommandSize = 10; // SOCKS 5 request with an IPv4 address
constexpr size_t kReply5Min = 10;   // SOCKS 5 reply with an IPv4 address
constexpr size_t kReply4Size = 8;
constexpr size_t kUdpHeaderSize = 10; // SOCKS 5 datagram header with an IPv4 address
constexpr size_t kConnect4Fixed = 9;  // SOCKS 4 request without the user name's bytes
constexpr size_t kLoginReplySize = 2;
constexpr size_t kLoginFieldMax = 255; // each of user name and password
constexpr size_t kLoginRequestMax = 3 + 2 * kLoginFieldMax;

enum class Parse { Ok, Short, Garbled };

// 05 01 00: one method offered, no authentication; with bOfferLogin 05 02 00 02, the login as well.
size_t buildMethodRequest(BYTE* pOut, bool bOfferLogin = false);
// 01 ulen user plen password; 0 when either is longer than its one-byte length allows.
size_t buildLogin(BYTE* pOut, LPCSTR szUser, LPCSTR szPassword);
// 05 cmd 00 01, address, port (both as stored: network order).
size_t buildCommand(BYTE* pOut, BYTE bCommand, const SOCKADDR_IN& addr);
// 04 01 port address user 00; 0 when it does not fit in nCap.
size_t buildConnect4(BYTE* pOut, size_t nCap, const SOCKADDR_IN& dest, LPCSTR szUser);
// 00 00 00 01 address port: the header in front of every relayed datagram.
size_t buildUdpHeader(BYTE* pOut, const SOCKADDR_IN& dest);

struct MethodReply {
    BYTE bMethod;
};
Parse parseMethodReply(const BYTE* pIn, size_t nLen, MethodReply* pOut);
// The login's answer: version 1 and a status, 0 for accepted.
Parse parseLoginReply(const BYTE* pIn, size_t nLen, BYTE* pStatus);

// A SOCKS 5 reply; the bound address is filled only for an IPv4 reply (bAddrType kAddrIPv4).
struct Reply5 {
    BYTE bCode;
    BYTE bAddrType;
    SOCKADDR_IN bound;
    size_t nLength; // bytes the whole reply takes
};
// How long the reply that starts with these bytes is: 0 until the first five bytes are known,
// or when the address type is not one of the three defined.
size_t reply5Length(const BYTE* pIn, size_t nLen);
Parse parseReply5(const BYTE* pIn, size_t nLen, Reply5* pOut);

// A SOCKS 4 reply (its version byte is 0; some servers send 4).
struct Reply4 {
    BYTE bCode;
    SOCKADDR_IN bound;
};
Parse parseReply4(const BYTE* pIn, size_t nLen, Reply4* pOut);

// A relayed datagram's header: the sender and where the data starts.
struct UdpHeader {
    SOCKADDR_IN from;
    size_t nDataOffset;
};
Parse parseUdpHeader(const BYTE* pIn, size_t nLen, UdpHeader* pOut);

} // namespace vek::proxy
