// The socket calls: creating, binding, listening, connecting, sending, receiving and closing.
// Every call first checks its socket against the registry and does nothing for one it does not
// know.
#include "sock_internal.h"

#include "vekutil.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

using namespace vek::sock;

namespace {

constexpr int kBacklog = 5;
constexpr int kPortTries = 2000;
constexpr int kRandomPortBase = 5000;
constexpr int kRandomPortSpan = 1000;
constexpr DWORD kDefaultProxyRecord = 60;
constexpr long kControlEvents = VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE;

// Proxy connection types.
constexpr int kProxyConnect = 1;
constexpr int kProxyListen = 2;
constexpr int kProxyDatagram = 3;

bool isProxied(PVEK_SOCKET pSock) {
    return (pSock->dwFlags & VEK_SOCK_PROXIED) != 0;
}

// The result of a call on a record's OS socket, and its Windows Sockets error when it failed.
struct OSResult {
    int nResult;
    int nError;
};

OSResult resultOf(int nResult) {
    return {nResult, nResult == SOCKET_ERROR ? WSAGetLastError() : 0};
}

// Runs call(hSocket) on pSock's OS socket (0 once the record is gone). The socket thread hands a
// proxied stream its OS socket, and closes it again on a reconnect, under the registry lock: such
// a socket is used under the same lock, so that a call on another thread never uses one that is
// changing hands or closing (it is quick: those sockets are always selected, so non-blocking).
// Any other record keeps its OS socket until it is closed, and its call runs without the lock, as
// it may block (a reset socket is not selected yet). Failures are reported once the lock is let
// go, as the owner hears of them at once and may call back.
template <typename Call> OSResult onOSSocket(PVEK_SOCKET pSock, Call call) {
    SOCKET hSocket = 0;
    {
        RegistryLock lock;
        if (isValid(pSock)) {
            if (isProxied(pSock) && pSock->nType == VEK_SOCK_TCP)
                return resultOf(call(pSock->hSocket));
            hSocket = pSock->hSocket;
        }
    }
    return resultOf(call(hSocket));
}

// Closes the OS socket pSock holds, if any, taken from the record first so that no call on
// another thread picks it up on its way out.
void closeOSSocket(PVEK_SOCKET pSock) {
    SOCKET hOld = exchangeOSSocket(pSock, 0);
    if (hOld) closesocket(hOld);
}

// Selects lEvents and the close for pSock on the socket window; the caller holds the registry
// lock, and reports a failure (*pnError, the Windows Sockets error) once it has let go of it.
BOOL selectEvents(PVEK_SOCKET pSock, long lEvents, int* pnError) {
    if (isProxied(pSock) && pSock->nType == VEK_SOCK_TCP) {
        rememberEvents(pSock, lEvents);
        if (!pSock->hSocket) return TRUE; // selected once the proxy supplies the OS socket
    }
    if (WSAAsyncSelect(pSock->hSocket, window(), kSelectMsg, lEvents | VEK_SOCK_CLOSE) == 0)
        return TRUE;
    *pnError = WSAGetLastError();
    return FALSE;
}

// Reports a failed select on pSock's error route.
BOOL failSelect(PVEK_SOCKET pSock, int nError) {
    return vekSockReportError(pSock, (DWORD)nError, "vekSockNotify() - WSAAsyncSelect()");
}

// The direct stream socket on which the proxy client talks to the proxy for pSock.
BOOL attachControl(PVEK_SOCKET pSock) {
    PVEK_SOCKET pControl = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
    if (!pControl) return FALSE;
    vekSockNotify(pControl, kControlEvents);
    pControl->pfnEvent = proxyHooks().pfnControlEvent;
    pControl->dwUser = (DWORD_PTR)pSock;
    pSock->pProxyControl = pControl;
    return TRUE;
}

BOOL attachProxy(PVEK_SOCKET pSock) {
    DWORD dwSize = proxyHooks().dwRecordSize ? proxyHooks().dwRecordSize : kDefaultProxyRecord;
    pSock->pProxy = vekAlloc(dwSize);
    return pSock->pProxy && attachControl(pSock);
}

// Starts an exchange with the proxy. It runs on the socket thread, as the rest of the exchange
// does: the socket's OS socket, its control socket and the proxy record all change there. The
// caller does not wait for it (it may hold locks that the socket thread's handlers take); the
// owner hears how the exchange went as it always does, through its events and errors.
void startProxy(PVEK_SOCKET pSock, LPCSTR szDestination, WORD wDestPort, int nConnType) {
    std::string dest = szDestination ? szDestination : "";
    bool bHasDest = szDestination != NULL;
    const ProxySettings proxy = proxySettings(); // the proxy set when the call was made
    postToSocketThread([=] {
        if (!isValid(pSock)) return;
        LPCSTR szDest = bHasDest ? dest.c_str() : NULL;
        // A listen learns its port from the proxy's reply.
        if (nConnType == kProxyListen) pSock->dwLocalPort = 0;
        // A stream that went through the proxy before starts again without its old connection.
        if (pSock->nType == VEK_SOCK_TCP) closeOSSocket(pSock);
        // An exchange that ended with the control socket closed (a refused method) needs a new
        // one.
        if (!pSock->pProxyControl) attachControl(pSock);
        if (proxyHooks().pfnConnect)
            proxyHooks().pfnConnect(proxy.szHost, proxy.wPort, szDest, wDestPort, nConnType,
                                    pSock->pProxy, pSock->pProxyControl, pSock);
    });
}

BOOL bindPort(PVEK_SOCKET pSock, WORD wPort) {
    SOCKADDR_IN addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    return bind(pSock->hSocket, (struct sockaddr*)&addr, sizeof addr) == 0;
}

BOOL failListen(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szFormat, long lPort) {
    vekSockReportError(pSock, dwError, szFormat, lPort);
    vekSockClose(pSock);
    return FALSE;
}

BOOL bindRandomPort(PVEK_SOCKET pSock) {
    for (int i = 0; i < kPortTries; i++) {
        if (bindPort(pSock, (WORD)(kRandomPortBase + rand() % kRandomPortSpan))) return TRUE;
    }
    return FALSE;
}

BOOL bindListen(PVEK_SOCKET pSock, WORD wPort) {
    if (wPort) {
        int on = 1;
        setsockopt(pSock->hSocket, SOL_SOCKET, SO_REUSEADDR, (const char*)&on, sizeof on);
        if (!bindPort(pSock, wPort))
            return failListen(pSock, 0, "vekSockListen() - bind(Port:%ld)", wPort);
    } else if (!bindRandomPort(pSock)) {
        DWORD dwError = (DWORD)WSAGetLastError();
        vekInfo("Socket Error!!\n\nRan Out of Open Ports (Range: 5000-6000)");
        return failListen(pSock, dwError, "vekSockListen() - bind(Port:%ld)", 0);
    }
    SOCKADDR_IN bound = {};
    int nLen = sizeof bound;
    if (getsockname(pSock->hSocket, (struct sockaddr*)&bound, &nLen) != 0)
        return failListen(pSock, 0, "vekSockListen() - getsockname()", 0);
    pSock->dwLocalPort = ntohs(bound.sin_port);
    if (pSock->nType == VEK_SOCK_TCP && listen(pSock->hSocket, kBacklog) != 0)
        return failListen(pSock, 0, "vekSockListen() - listen()", 0);
    return TRUE;
}

} // namespace

PVEK_SOCKET vekSockCreate(int nType, int nMode, DWORD dwFlags) {
    if (!registry()) return NULL;
    PVEK_SOCKET pSock = (PVEK_SOCKET)vekListAlloc(registry(), sizeof(VEK_SOCKET));
    if (!pSock) return NULL;
    pSock->nType = nType;
    pSock->pRecent = vekListCreate();
    // The caller's bit asks for a direct connection; the stored bit says the proxy is used. An
    // accepted stream is already connected: it never goes through the proxy.
    bool proxied =
        proxySettings().bEnabled && !(dwFlags & VEK_SOCK_DIRECT) && nMode != VEK_SOCK_ACCEPTED;
    pSock->dwFlags = (dwFlags & ~(DWORD)VEK_SOCK_DIRECT) | (proxied ? VEK_SOCK_PROXIED : 0);
    if (nMode != VEK_SOCK_ACCEPTED) {
        if (proxied && nType == VEK_SOCK_TCP) {
            pSock->hSocket = 0;
        } else {
            SOCKET hSocket = socket(AF_INET, nType, 0);
            if (hSocket == INVALID_SOCKET) {
                vekSockReportError(pSock, 0, "vekSockCreate() - socket()");
                return vekSockClose(pSock);
            }
            exchangeOSSocket(pSock, hSocket);
        }
        vekSockNotify(pSock, 0);
    }
    if (nMode >= VEK_SOCK_PACKET && !vekSockPacketMode(pSock, TRUE)) return vekSockClose(pSock);
    if (proxied && !attachProxy(pSock)) return vekSockClose(pSock);
    return pSock;
}

PVEK_SOCKET vekSockCreateServer(int nType, WORD wPort, VEK_SOCK_ACCEPT_PROC pfnAccept) {
    PVEK_SOCKET pSock = vekSockCreate(nType, VEK_SOCK_NORMAL, 0);
    if (!pSock) return NULL;
    pSock->bServer = TRUE;
    pSock->pfnAccept = pfnAccept;
    if (!vekSockListen(pSock, wPort)) return NULL; // the failed listen has closed the record
    long lEvents = nType == VEK_SOCK_UDP ? VEK_SOCK_READ : VEK_SOCK_ACCEPT;
    if (!vekSockNotify(pSock, lEvents)) return vekSockClose(pSock);
    return pSock;
}

BOOL vekSockListen(PVEK_SOCKET pSock, WORD wPort) {
    if (!isValid(pSock)) return FALSE;
    if (isProxied(pSock) && pSock->nType == VEK_SOCK_TCP) {
        startProxy(pSock, NULL, 0, kProxyListen);
        return TRUE;
    }
    return bindListen(pSock, wPort);
}

BOOL vekSockNotify(PVEK_SOCKET pSock, long lEvents) {
    if (!isValid(pSock) || !waitForWindow()) return FALSE;
    int nError = 0;
    {
        RegistryLock lock;
        if (!isValid(pSock)) return FALSE;
        if (selectEvents(pSock, lEvents, &nError)) return TRUE;
    }
    // Reported once the lock is let go: the owner hears of it at once and may call back.
    return failSelect(pSock, nError);
}

BOOL vekSockConnect(PVEK_SOCKET pSock, const SOCKADDR_IN* pAddr) {
    if (!isValid(pSock) || !pAddr) return FALSE;
    char szHost[32];
    snprintf(szHost, sizeof szHost, "%s", inet_ntoa(pAddr->sin_addr));
    char szTarget[64];
    snprintf(szTarget, sizeof szTarget, "IP:%s Port:%d", szHost, (int)ntohs(pAddr->sin_port));
    setClosed(pSock, FALSE);
    if (isProxied(pSock)) {
        int nConnType = pSock->nType == VEK_SOCK_UDP ? kProxyDatagram : kProxyConnect;
        startProxy(pSock, szHost, ntohs(pAddr->sin_port), nConnType);
        return TRUE;
    }
    // Read before connecting: once a stream connects, the socket thread may act on it (a proxy
    // exchange can end and close it) while this call is still here.
    bool bDatagram = pSock->nType == VEK_SOCK_UDP;
    OSResult connected = onOSSocket(pSock, [&](SOCKET hSocket) {
        return connect(hSocket, (const struct sockaddr*)pAddr, sizeof *pAddr);
    });
    if (connected.nResult != 0 && connected.nError != WSAEWOULDBLOCK)
        return vekSockReportError(pSock, (DWORD)connected.nError, "vekSockConnect() - connect(%s)",
                                  szTarget);
    if (bDatagram) routeEvent(pSock, VEK_SOCK_CONNECT);
    return TRUE;
}

BOOL vekSockGetIP(PVEK_SOCKET pSock, SOCKADDR_IN* pAddr) {
    if (!pAddr) return FALSE;
    bool bConnected = false;
    OSResult named = onOSSocket(pSock, [&](SOCKET hSocket) {
        bConnected = hSocket != 0;
        int nLen = sizeof *pAddr;
        return bConnected ? getsockname(hSocket, (struct sockaddr*)pAddr, &nLen) : 0;
    });
    if (!bConnected) return FALSE;
    if (named.nResult != 0) return vekSockReportError(pSock, (DWORD)named.nError, "vekSockGetIP()");
    return TRUE;
}

int vekSockSend(PVEK_SOCKET pSock, LPCVOID pData, int nLen) {
    if (!isValid(pSock)) return 0;
    if (isProxied(pSock) && pSock->nType == VEK_SOCK_UDP) {
        if (!proxyHooks().pfnSendUDP) return 0;
        return proxyHooks().pfnSendUDP(pSock->pProxy, NULL, pData, nLen);
    }
    OSResult sent = onOSSocket(
        pSock, [&](SOCKET hSocket) { return send(hSocket, (const char*)pData, nLen, 0); });
    if (sent.nResult == SOCKET_ERROR)
        return vekSockReportError(pSock, (DWORD)sent.nError, "vekSockSend() - send(%ld Bytes)",
                                  (long)nLen);
    return sent.nResult;
}

int vekSockRecv(PVEK_SOCKET pSock, LPVOID pBuffer, int nSize) {
    if (!isValid(pSock)) return 0;
    if (isProxied(pSock) && pSock->nType == VEK_SOCK_UDP) {
        if (!proxyHooks().pfnRecvUDP) return 0;
        SOCKADDR_IN from;
        return proxyHooks().pfnRecvUDP(pSock->pProxy, &from, pBuffer, nSize);
    }
    OSResult read =
        onOSSocket(pSock, [&](SOCKET hSocket) { return recv(hSocket, (char*)pBuffer, nSize, 0); });
    if (read.nResult == SOCKET_ERROR)
        return vekSockReportError(pSock, (DWORD)read.nError, "vekSockRecv() - recv(%ld Bytes)",
                                  (long)nSize);
    return read.nResult;
}

int vekSockSendUDP(PVEK_SOCKET pSock, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen) {
    if (!isValid(pSock) || !pTo) return 0;
    OSResult sent = onOSSocket(pSock, [&](SOCKET hSocket) {
        return sendto(hSocket, (const char*)pData, nLen, 0, (const struct sockaddr*)pTo,
                      sizeof *pTo);
    });
    if (sent.nResult == SOCKET_ERROR)
        return vekSockReportError(pSock, (DWORD)sent.nError, "vekSockSendUDP() - sendto(%ld Bytes)",
                                  (long)nLen);
    return sent.nResult;
}

int vekSockRecvUDP(PVEK_SOCKET pSock, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize) {
    if (!isValid(pSock)) return 0;
    SOCKADDR_IN from = {};
    int nLen = sizeof from;
    OSResult read = onOSSocket(pSock, [&](SOCKET hSocket) {
        return recvfrom(hSocket, (char*)pBuffer, nSize, 0, (struct sockaddr*)&from, &nLen);
    });
    if (read.nResult == SOCKET_ERROR)
        return vekSockReportError(pSock, (DWORD)read.nError,
                                  "vekSockRecvUDP() - recvfrom(%ld Bytes)", (long)nSize);
    if (pFrom) *pFrom = from;
    return read.nResult;
}

BOOL vekSockReset(PVEK_SOCKET pSock, int nType) {
    if (!isValid(pSock)) return FALSE;
    closeOSSocket(pSock);
    SOCKET hSocket = socket(AF_INET, nType, 0);
    if (hSocket == INVALID_SOCKET) {
        vekSockReportError(pSock, 0, "vekSockReset() - socket()");
        vekSockClose(pSock);
        return FALSE;
    }
    exchangeOSSocket(pSock, hSocket);
    return TRUE;
}

namespace vek::sock {

void deselect(SOCKET hSocket) {
    if (hSocket && window()) WSAAsyncSelect(hSocket, window(), kSelectMsg, 0);
}

BOOL adoptSocket(PVEK_SOCKET pSock, SOCKET hSocket, PVEK_SOCKET pEventsOf) {
    int nError = 0;
    {
        RegistryLock lock;
        if (!isValid(pSock)) {
            if (hSocket) closesocket(hSocket); // nobody else would ever close it
            return FALSE;
        }
        pSock->hSocket = hSocket;
        long lEvents = 0;
        rememberedEvents(pEventsOf, &lEvents);
        if (selectEvents(pSock, lEvents, &nError)) return TRUE;
    }
    return failSelect(pSock, nError);
}

} // namespace vek::sock

// The record is freed on the socket thread, between two of its events: freed on another thread,
// it could go while the socket thread is still reading frames into it. A caller on another thread
// waits for that, so it must not hold a lock that the socket thread's handlers take.
PVEK_SOCKET vekSockClose(PVEK_SOCKET pSock) {
    if (!isValid(pSock)) return NULL;
    onSocketThread([&] {
        if (!isValid(pSock)) return;
        dropPending(pSock);
        vekListFree(registry(), pSock);
    });
    return NULL;
}
