// Routing of errors, events, packets and resolved addresses to a socket's owner: its window (a sent
// message, so the owner's procedure runs on its own thread while we wait), else its own handler,
// else the process-wide default. The route is copied under the registry lock and the lock released
// before anyone is called, because owners call back into the layer from their handling.
#include "sock_internal.h"

#include "vekutil.h"

#include <stdarg.h>
#include <stdio.h>

namespace vek::sock {

constexpr int kInfoMax = 2000;

namespace {

struct Route {
    bool live;
    HWND hOwner;
    UINT uMsg;
    VEK_SOCK_ERROR_PROC pfnError;
    VEK_SOCK_EVENT_PROC pfnEvent;
    VEK_SOCK_PACKET_PROC pfnPacket;
};

Route routeOf(PVEK_SOCKET pSock) {
    Route route = {};
    // The check and the copy under one hold of the lock: a record closed on another thread
    // between the two would be read after it was freed.
    RegistryLock lock;
    if (!lock || !isValid(pSock)) return route;
    route.live = true;
    route.hOwner = pSock->hOwner;
    route.uMsg = pSock->uOwnerMsg;
    route.pfnError = pSock->pfnError ? pSock->pfnError : defaults().pfnError;
    route.pfnEvent = pSock->pfnEvent ? pSock->pfnEvent : defaults().pfnEvent;
    route.pfnPacket = pSock->pfnPacket ? pSock->pfnPacket : defaults().pfnPacket;
    return route;
}

LRESULT sendOwner(const Route& route, WPARAM kind, VEK_HANDLE& handle) {
    return SendMessage(route.hOwner, route.uMsg, kind, (LPARAM)&handle);
}

} // namespace

void routeError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szInfo) {
    routeNamedError(pSock, dwError, gSockErrorString((int)dwError), szInfo);
}

void routeNamedError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szName, LPCSTR szInfo) {
    Route route = routeOf(pSock);
    if (!route.live) return;
    if (route.hOwner) {
        VEK_HANDLE handle = {pSock, 0, dwError, 0, NULL, szName, szInfo};
        sendOwner(route, NM_SOCK_ERROR, handle);
    } else if (route.pfnError) {
        route.pfnError(pSock, dwError, szName, szInfo);
    }
}

void routeEvent(PVEK_SOCKET pSock, DWORD dwEvent) {
    Route route = routeOf(pSock);
    if (!route.live) return;
    if (route.hOwner) {
        vekDebug("Route Event: 0x%x - Event: %ld\n", (unsigned)(UINT_PTR)pSock, (long)dwEvent);
        VEK_HANDLE handle = {pSock, 0, dwEvent, 0, NULL, NULL, NULL};
        sendOwner(route, NM_SOCK_EVENT, handle);
    } else if (route.pfnEvent) {
        route.pfnEvent(pSock, dwEvent);
    }
}

BOOL routePacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData) {
    Route route = routeOf(pSock);
    if (!route.live) return FALSE;
    if (route.hOwner) {
        VEK_HANDLE handle = {pSock, 0, wID, dwSize, pData, NULL, NULL};
        return sendOwner(route, NM_SOCK_PACKET, handle) != 0;
    }
    if (route.pfnPacket) return route.pfnPacket(pSock, wID, dwSize, pData) ? TRUE : FALSE;
    return TRUE;
}

void routeAsync(PVEK_SOCKET pSock, DWORD dwTag, SOCKADDR_IN* pAddr) {
    Route route = routeOf(pSock);
    if (!route.live || !route.hOwner) return;
    VEK_HANDLE handle = {pSock, 0, dwTag, 0, pAddr, NULL, NULL};
    sendOwner(route, NM_SOCK_ASYNC, handle);
}

} // namespace vek::sock

int vekSockReportError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szFormat, ...) {
    if (dwError == 0) dwError = (DWORD)WSAGetLastError();
    char szInfo[vek::sock::kInfoMax + 1];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(szInfo, sizeof szInfo, szFormat, args);
    va_end(args);
    vek::sock::routeError(pSock, dwError, szInfo);
    return 0;
}

void vekSockRouteEvent(PVEK_SOCKET pSock, DWORD dwEvent) {
    vek::sock::routeEvent(pSock, dwEvent);
}
