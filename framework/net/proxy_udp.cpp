// Datagrams through the proxy's relay: each one carries a 10-byte header naming the far end.
// They are sent on the owner's thread as well as on the socket thread, while the socket thread may
// be changing the relay: so the relay is read under the registry lock it is written under.
#include "proxy_internal.h"
#include "proxy_wire.h"
#include "sock_internal.h"

#include <string.h>

#include <vector>

using namespace vek::proxy;

namespace {

// What a datagram needs of the relay, copied at one moment.
struct Relay {
    bool ready;
    PVEK_SOCKET pOwner;
    SOCKADDR_IN addrDest;
    SOCKADDR_IN addrProxy;
};

Relay relayOf(const VEK_PROXY* p) {
    vek::sock::RegistryLock lock;
    Relay relay = {};
    relay.ready = p->nConnType == VEK_PROXY_DATAGRAM && p->dwState == VEK_PROXY_ESTABLISHED;
    relay.pOwner = p->pOwner;
    relay.addrDest = p->addrDest;
    relay.addrProxy = p->addrProxy;
    return relay;
}

} // namespace

int vekProxySendUDP(PVEK_PROXY p, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen) {
    if (!p || nLen < 0 || (nLen > 0 && !pData)) return 0;
    Relay relay = relayOf(p);
    if (!relay.ready) return 0;
    // A proxied datagram socket talks to the one destination it connected to.
    const SOCKADDR_IN& dest = pTo ? *pTo : relay.addrDest;
    std::vector<BYTE> datagram(kUdpHeaderSize + (size_t)nLen);
    buildUdpHeader(datagram.data(), dest);
    if (nLen) memcpy(datagram.data() + kUdpHeaderSize, pData, (size_t)nLen);
    int nSent =
        vekSockSendUDP(relay.pOwner, &relay.addrProxy, datagram.data(), (int)datagram.size());
    return nSent < (int)kUdpHeaderSize ? 0 : nSent - (int)kUdpHeaderSize;
}

int vekProxyRecvUDP(PVEK_PROXY p, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize) {
    if (!p || nSize < 0 || !pBuffer) return 0;
    Relay relay = relayOf(p);
    // Read even before the relay is known, so that a stray datagram does not block the socket.
    std::vector<BYTE> datagram(kUdpHeaderSize + (size_t)nSize);
    int nRead = vekSockRecvUDP(relay.pOwner, NULL, datagram.data(), (int)datagram.size());
    UdpHeader header = {};
    if (!relay.ready || nRead <= 0 ||
        parseUdpHeader(datagram.data(), (size_t)nRead, &header) != Parse::Ok)
        return 0;
    size_t nData = (size_t)nRead - header.nDataOffset;
    memcpy(pBuffer, datagram.data() + header.nDataOffset, nData);
    if (pFrom) *pFrom = header.from;
    return (int)nData;
}
