// The SOCKS 4 and 5 messages: requests built into caller buffers, replies read within their length.
#include "proxy_wire.h"

#include <string.h>

namespace vek::proxy {

namespace {

// Four bytes come before the address: the version or reserved byte, the command or reply code, a
// reserved byte and the address type.
constexpr size_t kAddrOffset = 4; // address field in requests, replies and datagram headers
constexpr size_t kIPv6Size = 16;

// Writes six bytes, the IPv4 address and then the port, copied as SOCKADDR_IN stores them, so both
// stay in network order with no swapping.
void putAddress(BYTE* pOut, const SOCKADDR_IN& addr) {
    memcpy(pOut, &addr.sin_addr.s_addr, 4);
    memcpy(pOut + 4, &addr.sin_port, 2);
}

SOCKADDR_IN getAddress(const BYTE* pIn) {
    SOCKADDR_IN addr = {};
    addr.sin_family = AF_INET;
    memcpy(&addr.sin_addr.s_addr, pIn, 4);
    memcpy(&addr.sin_port, pIn + 4, 2);
    return addr;
}

} // namespace

// The second byte counts the methods offered, so pOut must hold four bytes when bOfferLogin is
// set.
size_t buildMethodRequest(BYTE* pOut, bool bOfferLogin) {
    pOut[0] = kVersion5;
    pOut[1] = bOfferLogin ? 2 : 1;
    pOut[2] = kMethodNone;
    if (!bOfferLogin) return kMethodRequestSize;
    pOut[3] = kMethodLogin;
    return kMethodRequestSize + 1;
}

// A null user or password is sent as an empty field, and pOut must hold kLoginRequestMax bytes.
// For example, user "ab" and password "xyz" give 01 02 a b 03 x y z, which is 3 + 2 + 3 = 8 bytes.
size_t buildLogin(BYTE* pOut, LPCSTR szUser, LPCSTR szPassword) {
    size_t nUser = szUser ? strlen(szUser) : 0;
    size_t nPassword = szPassword ? strlen(szPassword) : 0;
    if (nUser > kLoginFieldMax || nPassword > kLoginFieldMax) return 0;
    pOut[0] = kLoginVersion;
    pOut[1] = (BYTE)nUser;
    if (nUser) memcpy(pOut + 2, szUser, nUser);
    pOut[2 + nUser] = (BYTE)nPassword;
    if (nPassword) memcpy(pOut + 3 + nUser, szPassword, nPassword);
    return 3 + nUser + nPassword;
}

// Always sends an IPv4 address, so the request is always 4 + 4 + 2 = 10 bytes.
size_t buildCommand(BYTE* pOut, BYTE bCommand, const SOCKADDR_IN& addr) {
    pOut[0] = kVersion5;
    pOut[1] = bCommand;
    pOut[2] = 0;
    pOut[3] = kAddrIPv4;
    putAddress(pOut + kAddrOffset, addr);
    return kCommandSize;
}

// kConnect4Fixed counts the eight fixed bytes plus the user name's closing zero, so user "bob"
// needs a capacity of 12.
size_t buildConnect4(BYTE* pOut, size_t nCap, const SOCKADDR_IN& dest, LPCSTR szUser) {
    size_t nUser = szUser ? strlen(szUser) : 0;
    if (nCap < kConnect4Fixed + nUser) return 0;
    pOut[0] = kVersion4;
    pOut[1] = kCmdConnect;
    memcpy(pOut + 2, &dest.sin_port, 2);
    memcpy(pOut + 4, &dest.sin_addr.s_addr, 4);
    if (nUser) memcpy(pOut + 8, szUser, nUser);
    pOut[8 + nUser] = 0;
    return kConnect4Fixed + nUser;
}

size_t buildUdpHeader(BYTE* pOut, const SOCKADDR_IN& dest) {
    pOut[0] = 0; // reserved
    pOut[1] = 0;
    pOut[2] = 0; // fragment: always whole datagrams
    pOut[3] = kAddrIPv4;
    putAddress(pOut + kAddrOffset, dest);
    return kUdpHeaderSize;
}

// Only the version is checked here; the caller decides whether the chosen method is one it
// offered.
Parse parseMethodReply(const BYTE* pIn, size_t nLen, MethodReply* pOut) {
    if (nLen < kMethodReplySize) return Parse::Short;
    if (pIn[0] != kVersion5) return Parse::Garbled;
    pOut->bMethod = pIn[1];
    return Parse::Ok;
}

Parse parseLoginReply(const BYTE* pIn, size_t nLen, BYTE* pStatus) {
    if (nLen < kLoginReplySize) return Parse::Short;
    if (pIn[0] != kLoginVersion) return Parse::Garbled;
    *pStatus = pIn[1];
    return Parse::Ok;
}

// Gives the length the reply needs, which may be more than nLen. A domain name of 11 bytes needs 4
// + 1 + 11 + 2 = 18, and an IPv6 reply needs 22.
size_t reply5Length(const BYTE* pIn, size_t nLen) {
    if (nLen < 4) return 0;
    switch (pIn[3]) {
    case kAddrIPv4:
        return kReply5Min;
    case kAddrIPv6:
        return kAddrOffset + kIPv6Size + 2;
    case kAddrDomain:
        return nLen < 5 ? 0 : kAddrOffset + 1 + pIn[4] + 2;
    default:
        return 0;
    }
}

Parse parseReply5(const BYTE* pIn, size_t nLen, Reply5* pOut) {
    if (nLen < 4) return Parse::Short;
    if (pIn[0] != kVersion5 || pIn[2] != 0) return Parse::Garbled;
    size_t nNeed = reply5Length(pIn, nLen);
    // A domain reply whose length byte has not arrived yet is Short, so the caller waits for more;
    // an unknown address type is Garbled.
    if (nNeed == 0) return nLen < 5 && pIn[3] == kAddrDomain ? Parse::Short : Parse::Garbled;
    if (nLen < nNeed) return Parse::Short;
    *pOut = Reply5{};
    pOut->bCode = pIn[1];
    pOut->bAddrType = pIn[3];
    pOut->nLength = nNeed;
    if (pIn[3] == kAddrIPv4) pOut->bound = getAddress(pIn + kAddrOffset);
    return Parse::Ok;
}

Parse parseReply4(const BYTE* pIn, size_t nLen, Reply4* pOut) {
    if (nLen < kReply4Size) return Parse::Short;
    if (pIn[0] != 0 && pIn[0] != kVersion4) return Parse::Garbled;
    pOut->bCode = pIn[1];
    // Port before address in this version.
    BYTE reordered[6];
    memcpy(reordered, pIn + 4, 4);
    memcpy(reordered + 4, pIn + 2, 2);
    pOut->bound = getAddress(reordered);
    return Parse::Ok;
}

Parse parseUdpHeader(const BYTE* pIn, size_t nLen, UdpHeader* pOut) {
    if (nLen < kUdpHeaderSize) return Parse::Short;
    // Fragments cannot be put together here and other address types have other header sizes.
    if (pIn[0] != 0 || pIn[1] != 0 || pIn[2] != 0 || pIn[3] != kAddrIPv4) return Parse::Garbled;
    // Only this ten-byte IPv4 form passes the check above, so the data always starts at
    // kUdpHeaderSize.
    pOut->from = getAddress(pIn + kAddrOffset);
    pOut->nDataOffset = kUdpHeaderSize;
    return Parse::Ok;
}

} // namespace vek::proxy
