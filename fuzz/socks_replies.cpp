// The SOCKS reply parsers in the order an exchange meets them: method reply, login reply, a
// version 5 command reply read as the client reads it (the IPv4 size first, then what a longer
// address needs), a version 4 reply and a relayed datagram's header. The first byte picks where
// the exchange starts; each parser gets the bytes left, so that short and long replies both occur.
#include "proxy_wire.h"
#include "fuzz_fail.h"

#include <stdint.h>
#include <string.h>

using namespace vek::proxy;

namespace {

// Takes what a read of up to nWant bytes would give.
size_t take(const uint8_t*& data, size_t& size, size_t nWant) {
    size_t n = size < nWant ? size : nWant;
    data += n;
    size -= n;
    return n;
}

void command5(const uint8_t*& data, size_t& size) {
    BYTE buffer[2048] = {};
    const uint8_t* start = data;
    size_t nRead = take(data, size, kReply5Min);
    memcpy(buffer, start, nRead);
    size_t nNeed = reply5Length(buffer, nRead);
    if (nRead == kReply5Min && nNeed > nRead) {
        const uint8_t* more = data;
        size_t nMore = take(data, size, nNeed - nRead);
        memcpy(buffer + nRead, more, nMore);
        nRead += nMore;
    }
    Reply5 reply = {};
    if (parseReply5(buffer, nRead, &reply) == Parse::Ok && reply.nLength > nRead) VEK_FUZZ_FAIL();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int start = data[0] % 4;
    data++;
    size--;
    if (start == 0) {
        MethodReply method = {};
        const uint8_t* at = data;
        parseMethodReply(at, take(data, size, kMethodReplySize), &method);
        BYTE bStatus = 0;
        at = data;
        parseLoginReply(at, take(data, size, kLoginReplySize), &bStatus);
    }
    if (start <= 1) command5(data, size);
    if (start == 2) {
        Reply4 reply4 = {};
        const uint8_t* at = data;
        parseReply4(at, take(data, size, kReply4Size), &reply4);
    }
    UdpHeader header = {};
    if (parseUdpHeader(data, size, &header) == Parse::Ok && header.nDataOffset > size)
        VEK_FUZZ_FAIL();
    return 0;
}
