// Datagrams through the proxy's relay: each one carries a 10-byte header naming the far end.
#include "proxy_wire.h"
#include "vekproxy.h"

#include <string.h>

#include <vector>

using namespace vek::proxy;

namespace {

bool relayReady(const VEK_PROXY* p) {
    return p && p->nConnType == VEK_PROXY_DATAGRAM && p->dwState == VEK_PROXY_ESTABLISHED;
}

} // namespace

int vekProxySendUDP(PVEK_PROXY p, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen) {
    if (!relayReady(p) || nLen < 0 || (nLen > 0 && !pData)) return 0;
    // A proxied datagram socket talks to the one destination it connected to.
    const SOCKADDR_IN& dest = pTo ? *pTo : p->addrDest;
    std::vector<BYTE> datagram(kUdpHeaderSize + (size_t)nLen);
    buildUdpHeader(datagram.data(), dest);
    if (nLen) memcpy(datagram.data() + kUdpHeaderSize, pData, (size_t)nLen);
    int nSent = vekSockSendUDP(p->pOwner, &p->addrProxy, datagram.data(), (int)datagram.size());
    return nSent < (int)kUdpHeaderSize ? 0 : nSent - (int)kUdpHeaderSize;
}

int vekProxyRecvUDP(PVEK_PROXY p, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize) {
    if (!p || nSize < 0 || !pBuffer) return 0;
    // Read even before the relay is known, so that a stray datagram does not block the socket.
    std::vector<BYTE> datagram(kUdpHeaderSize + (size_t)nSize);
    int nRead = vekSockRecvUDP(p->pOwner, NULL, datagram.data(), (int)datagram.size());
    UdpHeader header = {};
    if (!relayReady(p) || nRead <= 0 ||
        parseUdpHeader(datagram.data(), (size_t)nRead, &header) != Parse::Ok)
        return 0;
    size_t nData = (size_t)nRead - header.nDataOffset;
    memcpy(pBuffer, datagram.data() + header.nDataOffset, nData);
    if (pFrom) *pFrom = header.from;
    return (int)nData;
}
