// The proxy record's settings and clean-up, and the proxy client's place in the socket layer.
#include "proxy_internal.h"
#include "sock_internal.h"

#include "vekutil.h"

#include <string.h>

namespace {

LPSTR copyOrNull(LPCSTR szText) {
    return szText && *szText ? vekStrDup(szText) : NULL;
}

// Overwrites a secret before its memory goes back to the heap, where it would otherwise linger.
void wipe(LPSTR szSecret) {
    if (!szSecret) return;
    for (volatile char* pc = szSecret; *pc; pc++)
        *pc = 0;
}

void freeCopies(PVEK_PROXY p) {
    wipe(p->szPassword);
    vekFree(p->szUser);
    vekFree(p->szPassword);
    p->szUser = NULL;
    p->szPassword = NULL;
}

// The layer closes the control socket and frees the record itself.
void cleanHook(LPVOID pProxy) {
    freeCopies((PVEK_PROXY)pProxy);
}

int connectHook(LPCSTR szProxyHost, WORD wProxyPort, LPCSTR szDest, WORD wDestPort, int nConnType,
                LPVOID pProxy, PVEK_SOCKET pControl, PVEK_SOCKET pOwner) {
    return vekProxyConnect(szProxyHost, wProxyPort, szDest, wDestPort, nConnType,
                           (PVEK_PROXY)pProxy, pControl, pOwner);
}

int sendHook(LPVOID pProxy, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen) {
    return vekProxySendUDP((PVEK_PROXY)pProxy, pTo, pData, nLen);
}

int recvHook(LPVOID pProxy, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize) {
    return vekProxyRecvUDP((PVEK_PROXY)pProxy, pFrom, pBuffer, nSize);
}

bool hookIntoSockets() {
    const VEK_SOCK_PROXY_HOOKS hooks = {
        sizeof(VEK_PROXY), vek::proxy::controlEvent, connectHook, sendHook, recvHook, cleanHook};
    vekSockHookProxy(&hooks);
    return true;
}

// Every socket created while a proxy is enabled goes through this client, from the library's start.
const bool gHooked = hookIntoSockets();

} // namespace

namespace vek::proxy {

PVEK_PROXY recordOf(PVEK_SOCKET pControl) {
    if (!vek::sock::isValid(pControl)) return NULL;
    PVEK_SOCKET pOwner = (PVEK_SOCKET)pControl->dwUser;
    if (!vek::sock::isValid(pOwner)) return NULL;
    return (PVEK_PROXY)pOwner->pProxy;
}

} // namespace vek::proxy

// Both change the record on the socket thread, where an exchange may be reading it.
void vekProxySetExt(LPCSTR szUser, LPCSTR szPassword, DWORD dwVersion, PVEK_PROXY p) {
    if (!p) return;
    vek::sock::onSocketThread([&] {
        p->dwVersion = dwVersion;
        freeCopies(p);
        p->szUser = copyOrNull(szUser);
        p->szPassword = copyOrNull(szPassword);
    });
}

void vekProxyClean(PVEK_PROXY p) {
    if (!p) return;
    vek::sock::onSocketThread([&] {
        PVEK_SOCKET pControl = p->pControl;
        PVEK_SOCKET pOwner = p->pOwner;
        freeCopies(p);
        memset(p, 0, sizeof *p);
        vekSockClose(pControl);
        vekSockClose(pOwner);
    });
}
