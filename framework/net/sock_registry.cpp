// The socket layer's process-wide state: the registry of live sockets and its lock, the default
// handlers, the proxy settings and the close routine that ends a record.
#include "sock_internal.h"

#include "vekutil.h"

#include <string.h>

#include <atomic>
#include <map>
#include <mutex>

namespace vek::sock {

namespace {
PVEK_LIST gRegistry = NULL;
PVEK_LIST gPending = NULL;
std::atomic<HWND> gWindow{NULL};
Defaults gDefaults = {};
ProxySettings gProxy = {};
std::mutex gProxyMutex; // guards gProxy
VEK_SOCK_PROXY_HOOKS gProxyHooks = {};
std::map<PVEK_SOCKET, long> gRemembered; // guarded by the registry lock
} // namespace

PVEK_LIST& registry() {
    return gRegistry;
}
PVEK_LIST& pending() {
    return gPending;
}
std::atomic<HWND>& window() {
    return gWindow;
}
Defaults& defaults() {
    return gDefaults;
}
ProxySettings proxySettings() {
    std::lock_guard<std::mutex> lock(gProxyMutex);
    return gProxy;
}
const VEK_SOCK_PROXY_HOOKS& proxyHooks() {
    return gProxyHooks;
}

RegistryLock::RegistryLock() : locked_(gRegistry && vekListLock(gRegistry)) {}

RegistryLock::~RegistryLock() {
    if (locked_) vekListUnlock(gRegistry);
}

BOOL isValid(PVEK_SOCKET pSock) {
    if (!pSock) return FALSE;
    RegistryLock lock;
    if (!lock) return FALSE;
    for (DWORD i = 0; i < gRegistry->count; i++) {
        if (gRegistry->items[i] == pSock) return TRUE;
    }
    return FALSE;
}

SOCKET exchangeOSSocket(PVEK_SOCKET pSock, SOCKET hSocket) {
    RegistryLock lock;
    SOCKET hOld = pSock->hSocket;
    // Owners read the field directly: a store that changes nothing is left out.
    if (hOld != hSocket) pSock->hSocket = hSocket;
    return hOld;
}

PVEK_SOCKET findByOS(SOCKET hSocket) {
    RegistryLock lock;
    if (!lock || hSocket == 0) return NULL;
    for (DWORD i = 0; i < gRegistry->count; i++) {
        PVEK_SOCKET pSock = (PVEK_SOCKET)gRegistry->items[i];
        if (pSock && pSock->hSocket == hSocket) return pSock;
    }
    return NULL;
}

void rememberEvents(PVEK_SOCKET pSock, long lEvents) {
    RegistryLock lock;
    if (lock) gRemembered[pSock] = lEvents;
}

BOOL rememberedEvents(PVEK_SOCKET pSock, long* plEvents) {
    RegistryLock lock;
    if (!lock) return FALSE;
    auto found = gRemembered.find(pSock);
    if (found == gRemembered.end()) return FALSE;
    if (plEvents) *plEvents = found->second;
    return TRUE;
}

void closeRecord(LPVOID pRecord) {
    PVEK_SOCKET pSock = (PVEK_SOCKET)pRecord;
    gRemembered.erase(pSock);
    if (pSock->hSocket) closesocket(pSock->hSocket);
    pSock->pRecent = vekListClose(pSock->pRecent);
    pSock->pProxyControl = vekSockClose(pSock->pProxyControl);
    if (pSock->pProxy) {
        if (gProxyHooks.pfnClean) gProxyHooks.pfnClean(pSock->pProxy);
        vekFree(pSock->pProxy);
        pSock->pProxy = NULL;
    }
    vekDebug("VEKSOCKAPI: Socket Closed: 0x%x - Socket:0x%x\n", (unsigned)(UINT_PTR)pSock,
             (unsigned)pSock->hSocket);
    vekFree(pSock->pBuffer);
    pSock->pBuffer = NULL;
}

} // namespace vek::sock

using namespace vek::sock;

void vekSockSetProxy(BOOL bEnabled, LPCSTR szHost, WORD wPort) {
    std::lock_guard<std::mutex> lock(gProxyMutex);
    gProxy.bEnabled = bEnabled;
    // A longer name could never be resolved as given; it is cut to what the setting holds.
    gProxy.szHost[0] = '\0';
    if (szHost) {
        strncpy(gProxy.szHost, szHost, sizeof gProxy.szHost - 1);
        gProxy.szHost[sizeof gProxy.szHost - 1] = '\0';
    }
    gProxy.wPort = wPort;
}

void vekSockHookProxy(const VEK_SOCK_PROXY_HOOKS* pHooks) {
    if (pHooks)
        gProxyHooks = *pHooks;
    else
        gProxyHooks = VEK_SOCK_PROXY_HOOKS{};
}

// A route is written under the registry lock, as it is read under it (sock_route.cpp): owners
// set their handlers while the socket thread may already be routing to the socket.
void vekSockSetWindowHandler(PVEK_SOCKET pSock, HWND hOwner, UINT uMsg) {
    RegistryLock lock;
    if (!isValid(pSock)) return;
    pSock->hOwner = hOwner;
    pSock->uOwnerMsg = uMsg;
}

void vekSockSetErrorHandler(PVEK_SOCKET pSock, VEK_SOCK_ERROR_PROC pfn) {
    RegistryLock lock;
    if (!pSock)
        gDefaults.pfnError = pfn;
    else if (isValid(pSock))
        pSock->pfnError = pfn;
}

void vekSockSetEventHandler(PVEK_SOCKET pSock, VEK_SOCK_EVENT_PROC pfn) {
    RegistryLock lock;
    if (!pSock)
        gDefaults.pfnEvent = pfn;
    else if (isValid(pSock))
        pSock->pfnEvent = pfn;
}

void vekSockSetPacketHandler(PVEK_SOCKET pSock, VEK_SOCK_PACKET_PROC pfn) {
    RegistryLock lock;
    if (!pSock)
        gDefaults.pfnPacket = pfn;
    else if (isValid(pSock))
        pSock->pfnPacket = pfn;
}
