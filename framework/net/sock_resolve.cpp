// Name look-up: at once on the caller's thread, or on a short-lived thread of its own whose answer
// reaches the socket's owner window as NM_SOCK_ASYNC.
#include "sock_internal.h"

#include "vekutil.h"

#include <ctype.h>
#include <string.h>

using namespace vek::sock;

namespace {

// Every resolver thread returns this status, whether or not the look-up succeeded.
constexpr DWORD kResolverExitCode = 125;

// The resolver thread owns each request: it frees both the host copy and the request once it has
// reported, so the caller's string may go away as soon as vekSockResolveAsync returns.
struct ResolveRequest {
    LPSTR szHost;
    WORD wPort;
    DWORD dwTag;
    PVEK_SOCKET pSock;
};

DWORD WINAPI resolverThread(LPVOID pParam) {
    ResolveRequest* pRequest = (ResolveRequest*)pParam;
    SOCKADDR_IN addr;
    // The last error is cleared first, so a failed look-up that sets no error is reported as
    // WSAHOST_NOT_FOUND rather than as a stale code.
    WSASetLastError(0);
    BOOL bFound = vekSockResolve(pRequest->szHost, pRequest->wPort, &addr);
    if (bFound) {
        // routeAsync delivers only to an owner window; a socket closed while the look-up ran fails
        // the registry check there and hears nothing.
        routeAsync(pRequest->pSock, pRequest->dwTag, &addr);
    } else {
        int nError = WSAGetLastError();
        vekSockReportError(pRequest->pSock, nError ? nError : WSAHOST_NOT_FOUND,
                           "gSockAsyncResolveProc()");
    }
    vekFree(pRequest->szHost);
    vekFree(pRequest);
    return kResolverExitCode;
}

} // namespace

BOOL vekSockResolve(LPCSTR szHost, WORD wPort, SOCKADDR_IN* pAddr) {
    if (!szHost || !pAddr) return FALSE;
    memset(pAddr, 0, sizeof *pAddr);
    pAddr->sin_family = AF_INET;
    pAddr->sin_port = htons(wPort);
    if (!isalpha((unsigned char)szHost[0])) {
        pAddr->sin_addr.s_addr = inet_addr(szHost);
        return TRUE;
    }
    struct hostent* pEntry = gethostbyname(szHost);
    if (!pEntry || !pEntry->h_addr_list || !pEntry->h_addr_list[0]) return FALSE;
    // Only the first address of the answer is kept.
    memcpy(&pAddr->sin_addr, pEntry->h_addr_list[0], sizeof pAddr->sin_addr);
    return TRUE;
}

// TRUE means only that the thread started; the answer comes later. If either allocation or the
// thread creation fails, both allocations are freed and FALSE is returned. The handle is closed at
// once because nothing waits on the thread.
BOOL vekSockResolveAsync(PVEK_SOCKET pSock, DWORD dwTag, LPCSTR szHost, WORD wPort) {
    if (!szHost || !isValid(pSock)) return FALSE;
    ResolveRequest* pRequest = (ResolveRequest*)vekAlloc(sizeof(ResolveRequest));
    LPSTR szCopy = vekStrDup(szHost);
    if (!pRequest || !szCopy) {
        vekFree(pRequest);
        vekFree(szCopy);
        return FALSE;
    }
    *pRequest = {szCopy, wPort, dwTag, pSock};
    HANDLE hThread = CreateThread(NULL, 0, resolverThread, pRequest, 0, NULL);
    if (!hThread) {
        vekFree(szCopy);
        vekFree(pRequest);
        return FALSE;
    }
    CloseHandle(hThread);
    return TRUE;
}
