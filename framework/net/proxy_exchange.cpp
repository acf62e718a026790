// The exchange with the proxy on the control socket: method, command, reply, and the hand-over of
// the connected OS socket to the owner. All of it runs on the socket thread, inside the control
// socket's event routing; a start or a step asked for on another thread is handed over to it, so
// that the record is only ever written on one thread.
//
// Every reply is read only as far as it is long, so that bytes the destination sends right behind
// a CONNECT reply stay in the OS socket for the owner.
#include "proxy_internal.h"
#include "proxy_wire.h"
#include "sock_internal.h"

#include "vekutil.h"

#include <stdio.h>
#include <string.h>

using namespace vek::proxy;

namespace {

constexpr int kReadBuffer = 2048;
constexpr long kControlEvents = VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE;
constexpr int kCatchAllCode = 9;
constexpr int kMaxKnownCode = 8;
// A refused login is reported with the reply code for a user the server does not allow.
constexpr int kLoginRefusedCode = 2;
// Where a BIND asks the proxy to listen: the proxy picks the address it really binds.
constexpr DWORD kBindAddress = 0x7F000001; // 127.0.0.1
constexpr WORD kBindPort = 5000;

// The state is written under the registry lock: a datagram sent on the owner's thread reads it
// there to learn whether the relay is up (proxy_udp.cpp).
void setState(PVEK_PROXY p, DWORD dwState) {
    vek::sock::RegistryLock lock;
    p->dwState = dwState;
}

bool inExchange(const VEK_PROXY* p) {
    return p->dwState == VEK_PROXY_START || p->dwState == VEK_PROXY_METHOD_SENT ||
           p->dwState == VEK_PROXY_LOGIN_SENT || p->dwState == VEK_PROXY_COMMAND_SENT;
}

// A login is offered only with both halves stored; a name alone is for SOCKS 4.
bool hasLogin(const VEK_PROXY* p) {
    return p->szUser && p->szPassword;
}

// A listen the proxy has bound, still waiting for the peer's connection (which the proxy reports
// on the control connection, which then becomes the peer's).
bool waitingForPeer(const VEK_PROXY* p) {
    return p->nConnType == VEK_PROXY_LISTEN && p->dwState == VEK_PROXY_ESTABLISHED && p->pControl &&
           p->pControl->hSocket;
}

bool relaying(const VEK_PROXY* p) {
    return p->nConnType == VEK_PROXY_DATAGRAM && p->dwState == VEK_PROXY_ESTABLISHED;
}

// Ends the exchange and tells the owner why, with a Windows Sockets error code and name.
int fail(PVEK_PROXY p, DWORD dwError, LPCSTR szFormat, ...) {
    char szInfo[256];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(szInfo, sizeof szInfo, szFormat, args);
    va_end(args);
    setState(p, VEK_PROXY_FAILED);
    vekDebug("PROXY: %s\n", szInfo);
    vek::sock::routeError(p->pOwner, dwError, szInfo);
    return VEK_PROXY_STEP_ERROR;
}

bool sendAll(PVEK_PROXY p, const BYTE* pData, size_t nLen) {
    int nSent = vekSockSend(p->pControl, pData, (int)nLen);
    if (nSent == (int)nLen) return true;
    // A failed send has been reported on the control socket, which passes it on to the owner.
    if (inExchange(p)) fail(p, WSAECONNABORTED, "Could not send to the proxy server");
    return false;
}

// Reads exactly nWant more bytes behind the nHave already in pBuffer; the count read in total.
size_t readMore(PVEK_PROXY p, BYTE* pBuffer, size_t nHave, size_t nWant) {
    int nRead = vekSockRecv(p->pControl, pBuffer + nHave, (int)nWant);
    return nHave + (nRead > 0 ? (size_t)nRead : 0);
}

// A reply that arrived only in part.
int failCut(PVEK_PROXY p, size_t nRead) {
    return fail(p, WSAECONNABORTED, "Proxy server reply too short (%ld %s)", (long)nRead,
                nRead == 1 ? "byte" : "bytes");
}

// A reply that ended early, or no reply at all because the proxy closed.
int failShort(PVEK_PROXY p, size_t nRead) {
    if (!inExchange(p))
        return VEK_PROXY_STEP_ERROR; // already reported through the control socket's error route
    if (nRead == 0)
        return fail(p, WSAECONNRESET, "Proxy server closed the connection during the exchange");
    return failCut(p, nRead);
}

int failGarbled(PVEK_PROXY p) {
    vekDebug("Unknown reply, ignoring\n");
    return fail(p, WSAECONNABORTED, "Proxy server reply not understood");
}

// The bound address of a reply; a proxy that answers "any address" means its own.
SOCKADDR_IN boundOf(const PVEK_PROXY p, const SOCKADDR_IN& bound) {
    SOCKADDR_IN out = bound;
    out.sin_family = AF_INET;
    if (out.sin_addr.s_addr == 0) out.sin_addr = p->addrProxy.sin_addr;
    return out;
}

// Takes the OS socket away from the control socket, which has no further use for it.
SOCKET releaseControlSocket(PVEK_PROXY p) {
    vek::sock::RegistryLock lock;
    SOCKET hSocket = p->pControl->hSocket;
    p->pControl->hSocket = 0;
    return hSocket;
}

// The connection to the destination becomes the owner's: from now on its events and data go to the
// owner's own socket, with the events the owner asked for.
void handOver(PVEK_PROXY p) {
    vek::sock::adoptSocket(p->pOwner, releaseControlSocket(p), p->pOwner);
    vekDebug("TCP Connection complete, safe to send packets now\n");
    setState(p, VEK_PROXY_ESTABLISHED);
    vek::sock::routeEvent(p->pOwner, VEK_SOCK_CONNECT);
}

// A rejection the user is shown in a box; the owner is told as well, so that it does not wait for
// ever and may close the socket or try again.
int rejected(PVEK_PROXY p, int nCode, LPCSTR szText) {
    setState(p, VEK_PROXY_FAILED);
    vekInfo("Proxy Error: %s", szText);
    vek::sock::routeNamedError(p->pOwner, (DWORD)nCode, szText, VEK_PROXY_REPLY_ERROR);
    return VEK_PROXY_STEP_ERROR;
}

int stepStart(PVEK_PROXY p) {
    BYTE request[kReadBuffer];
    if (p->dwVersion == kVersion5) {
        if (sendAll(p, request, buildMethodRequest(request, hasLogin(p))))
            setState(p, VEK_PROXY_METHOD_SENT);
        return VEK_PROXY_STEP_OK;
    }
    if (p->nConnType != VEK_PROXY_CONNECT)
        return fail(p, WSAEOPNOTSUPP, "SOCKS version 4 proxies cannot %s",
                    p->nConnType == VEK_PROXY_LISTEN ? "listen" : "relay datagrams");
    size_t nLen = buildConnect4(request, sizeof request, p->addrDest, p->szUser);
    if (!nLen) return fail(p, WSAENAMETOOLONG, "Proxy user name too long");
    if (sendAll(p, request, nLen)) setState(p, VEK_PROXY_COMMAND_SENT);
    return VEK_PROXY_STEP_OK;
}

struct Command {
    BYTE bCommand;
    LPCSTR szDebug;
};

constexpr Command kCommands[] = {
    {kCmdConnect, "Requesting TCP connection from Proxy\n"},
    {kCmdBind, "Requesting TCP Listen from Proxy\n"},
    {kCmdUdpAssociate, "Requesting UDP association from Proxy\n"},
};

SOCKADDR_IN commandAddress(const PVEK_PROXY p) {
    SOCKADDR_IN addr = {};
    addr.sin_family = AF_INET;
    if (p->nConnType == VEK_PROXY_CONNECT) {
        addr = p->addrDest;
    } else if (p->nConnType == VEK_PROXY_LISTEN) {
        addr.sin_addr.s_addr = htonl(kBindAddress);
        addr.sin_port = htons(kBindPort);
    } else {
        SOCKADDR_IN local = {};
        if (vekSockGetIP(p->pOwner, &local)) addr.sin_port = local.sin_port;
    }
    return addr;
}

int sendCommand(PVEK_PROXY p) {
    const Command& command = kCommands[p->nConnType - 1];
    BYTE request[kCommandSize];
    buildCommand(request, command.bCommand, commandAddress(p));
    if (!sendAll(p, request, sizeof request)) return VEK_PROXY_STEP_ERROR;
    setState(p, VEK_PROXY_COMMAND_SENT);
    vekDebug("%s", command.szDebug);
    return VEK_PROXY_STEP_OK;
}

int stepMethod(PVEK_SOCKET pControl, PVEK_PROXY p) {
    BYTE reply[kReadBuffer] = {};
    size_t nRead = readMore(p, reply, 0, kMethodReplySize);
    MethodReply method = {};
    Parse parsed = parseMethodReply(reply, nRead, &method);
    if (parsed == Parse::Short) return failShort(p, nRead);
    if (parsed == Parse::Garbled) return failGarbled(p);
    if (method.bMethod == kMethodLogin && hasLogin(p)) {
        BYTE request[kLoginRequestMax];
        size_t nLen = buildLogin(request, p->szUser, p->szPassword);
        if (!nLen) return fail(p, WSAENAMETOOLONG, "Proxy user name or password too long");
        if (sendAll(p, request, nLen)) setState(p, VEK_PROXY_LOGIN_SENT);
        return VEK_PROXY_STEP_OK;
    }
    if (method.bMethod != kMethodNone) {
        setState(p, VEK_PROXY_REFUSED);
        closeControl(pControl, p);
        return VEK_PROXY_STEP_REFUSED;
    }
    return sendCommand(p);
}

// A refused login ends the exchange as a refused method does, but the owner is told: the user
// has a password to correct, and the owner must not wait for a connection that cannot come.
int stepLogin(PVEK_SOCKET pControl, PVEK_PROXY p) {
    BYTE reply[kReadBuffer] = {};
    size_t nRead = readMore(p, reply, 0, kLoginReplySize);
    BYTE bStatus = 0;
    Parse parsed = parseLoginReply(reply, nRead, &bStatus);
    if (parsed == Parse::Short) return failShort(p, nRead);
    if (parsed == Parse::Garbled) return failGarbled(p);
    if (bStatus == 0) return sendCommand(p);
    setState(p, VEK_PROXY_REFUSED);
    vekDebug("PROXY: login refused (status %d)\n", (int)bStatus);
    closeControl(pControl, p);
    vek::sock::routeNamedError(p->pOwner, (DWORD)kLoginRefusedCode,
                               vekProxyReplyText(kLoginRefusedCode), VEK_PROXY_LOGIN_ERROR);
    return VEK_PROXY_STEP_REFUSED;
}

// Reads a whole version 5 reply: the IPv4 size first, then whatever a longer address needs.
Parse readReply5(PVEK_PROXY p, BYTE* pBuffer, size_t* pRead, Reply5* pReply) {
    size_t nRead = readMore(p, pBuffer, 0, kReply5Min);
    size_t nNeed = reply5Length(pBuffer, nRead);
    if (nRead == kReply5Min && nNeed > nRead) nRead = readMore(p, pBuffer, nRead, nNeed - nRead);
    *pRead = nRead;
    return parseReply5(pBuffer, nRead, pReply);
}

// Logs a version 5 error code as the proxy sent it; the code the owner is told, with every code
// past the table folded into the catch-all.
int commandErrorCode(PVEK_SOCKET pControl, int nCode) {
    vekDebug("PROXY: 0x%x - Proxy Command: %d\n", (unsigned)(UINT_PTR)pControl, nCode);
    return nCode > kMaxKnownCode ? kCatchAllCode : nCode;
}

int errorReply(PVEK_SOCKET pControl, PVEK_PROXY p, int nCode) {
    nCode = commandErrorCode(pControl, nCode);
    setState(p, VEK_PROXY_FAILED);
    LPCSTR szText = vekProxyReplyText(nCode);
    // The owner last: once told, it may start again on this record at once.
    vek::sock::routeNamedError(pControl, (DWORD)nCode, szText, VEK_PROXY_REPLY_ERROR);
    vek::sock::routeNamedError(p->pOwner, (DWORD)nCode, szText, VEK_PROXY_REPLY_ERROR);
    return VEK_PROXY_STEP_ERROR;
}

int commandDone(PVEK_PROXY p, const Reply5& reply) {
    if (p->nConnType == VEK_PROXY_CONNECT) {
        handOver(p);
        return VEK_PROXY_STEP_OK;
    }
    // Listening and relaying need an address the owner can use.
    if (reply.bAddrType != kAddrIPv4)
        return fail(p, WSAEAFNOSUPPORT, "Proxy server bound an address that is not IPv4");
    {
        vek::sock::RegistryLock lock;
        p->addrProxy = boundOf(p, reply.bound);
    }
    char szHost[32];
    snprintf(szHost, sizeof szHost, "%s", inet_ntoa(p->addrProxy.sin_addr));
    int nPort = ntohs(p->addrProxy.sin_port);
    if (p->nConnType == VEK_PROXY_LISTEN) {
        {
            vek::sock::RegistryLock lock;
            p->pOwner->dwLocalPort = (DWORD)nPort;
        }
        setState(p, VEK_PROXY_ESTABLISHED);
        vekDebug("PROXY: TCP Connection complete, Listening On %s:%d\n", szHost, nPort);
        return VEK_PROXY_STEP_OK;
    }
    setState(p, VEK_PROXY_ESTABLISHED);
    vekDebug("UDP Association completed, routing UDP packets through %s:%d\n", szHost, nPort);
    vek::sock::routeEvent(p->pOwner, VEK_SOCK_CONNECT);
    return VEK_PROXY_STEP_OK;
}

int stepCommand5(PVEK_SOCKET pControl, PVEK_PROXY p) {
    BYTE reply[kReadBuffer] = {};
    size_t nRead = 0;
    Reply5 parsed = {};
    switch (readReply5(p, reply, &nRead, &parsed)) {
    case Parse::Short:
        return failShort(p, nRead);
    case Parse::Garbled:
        return failGarbled(p);
    case Parse::Ok:
        break;
    }
    if (parsed.bCode != 0) return errorReply(pControl, p, parsed.bCode);
    return commandDone(p, parsed);
}

int stepCommand4(PVEK_PROXY p) {
    BYTE reply[kReadBuffer] = {};
    size_t nRead = readMore(p, reply, 0, kReply4Size);
    Reply4 parsed = {};
    Parse result = parseReply4(reply, nRead, &parsed);
    if (result == Parse::Short) return failShort(p, nRead);
    if (result == Parse::Garbled) return failGarbled(p);
    if (parsed.bCode == kGranted4 && p->nConnType == VEK_PROXY_CONNECT) {
        handOver(p);
        return VEK_PROXY_STEP_OK;
    }
    // Codes below the version 4 range would otherwise read as version 5 texts.
    int nTextCode = parsed.bCode >= kGranted4 ? parsed.bCode : kCatchAllCode;
    return rejected(p, parsed.bCode, vekProxyReplyText(nTextCode));
}

// A peer has connected to the address the proxy bound: the control connection now carries that
// peer's stream and is handed to the listening owner as an accepted connection, like one a direct
// listening socket accepts.
int acceptBound(PVEK_PROXY p, const SOCKADDR_IN& peer) {
    char szHost[32];
    snprintf(szHost, sizeof szHost, "%s", inet_ntoa(peer.sin_addr));
    vekDebug("PROXY: New TCP Connection %s:%d\n", szHost, (int)ntohs(peer.sin_port));
    PVEK_SOCKET pNew = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_ACCEPTED, 0);
    if (!pNew) {
        vekSockReportError(p->pOwner, WSAENOBUFS, "gAccept() - accept()");
        return VEK_PROXY_STEP_ERROR;
    }
    pNew->addrPeer = peer;
    pNew->addrPeer.sin_family = AF_INET;
    vek::sock::adoptSocket(pNew, releaseControlSocket(p), p->pOwner);
    vek::sock::deliverAccepted(p->pOwner, pNew);
    return VEK_PROXY_STEP_OK;
}

// The proxy's second reply to a BIND: a peer has connected to the address it bound, or the proxy
// gave up waiting for one.
int stepBound(PVEK_SOCKET pControl, PVEK_PROXY p) {
    BYTE reply[kReadBuffer] = {};
    size_t nRead = 0;
    Reply5 parsed = {};
    Parse result = readReply5(p, reply, &nRead, &parsed);
    if (nRead == 0) return VEK_PROXY_STEP_OK; // a close, which its own event reports
    if (nRead >= 4) {
        vekDebug("Got: %ld\n", (long)nRead);
        if (nRead != kReply5Min) {
            WORD wFirst = (WORD)(reply[0] | reply[1] << 8);
            WORD wSecond = (WORD)(reply[2] | reply[3] << 8);
            vekDebug("pID: %ld Size: %ld\n", (long)wFirst, (long)wSecond);
        }
    }
    // The peer's stream follows the reply on this connection: after a reply that cannot be read,
    // nothing that follows can be trusted, so the listen ends.
    if (result == Parse::Short) return failCut(p, nRead);
    if (result == Parse::Garbled) return failGarbled(p);
    if (parsed.bCode != 0) {
        int nCode = commandErrorCode(pControl, parsed.bCode);
        return rejected(p, nCode, vekProxyReplyText(nCode));
    }
    // A peer address other than IPv4 is left zero: the connection is the peer's all the same.
    return acceptBound(p, parsed.bound);
}

// Runs a step whose reply may end with the control socket's OS socket changing hands. Nothing may
// be queued for that socket by then, as its new holder selects events of its own: so the socket
// is deselected while the reply is read, and selected again if the control socket keeps it.
int withoutNotifications(PVEK_SOCKET pControl, PVEK_PROXY p,
                         int (*pfnStep)(PVEK_SOCKET, PVEK_PROXY)) {
    vek::sock::deselect(pControl->hSocket);
    int nResult = pfnStep(pControl, p);
    if (vek::sock::isValid(pControl) && pControl->hSocket) vekSockNotify(pControl, kControlEvents);
    return nResult;
}

int stepCommand(PVEK_SOCKET pControl, PVEK_PROXY p) {
    return p->dwVersion == kVersion5 ? stepCommand5(pControl, p) : stepCommand4(p);
}

} // namespace

namespace vek::proxy {

void closeControl(PVEK_SOCKET pControl, PVEK_PROXY p) {
    // Forget the control socket first: a new record may take its place in the registry.
    {
        vek::sock::RegistryLock lock;
        if (vek::sock::isValid(p->pOwner) && p->pOwner->pProxyControl == pControl)
            p->pOwner->pProxyControl = NULL;
        p->pControl = NULL;
    }
    vekSockClose(pControl);
}

void controlError(PVEK_SOCKET pControl, DWORD dwError, LPCSTR szName, LPCSTR szInfo) {
    (void)szName;
    PVEK_PROXY p = recordOf(pControl);
    if (!p || !inExchange(p)) return;
    fail(p, dwError, "Proxy connection failed: %s", szInfo ? szInfo : "");
}

void controlEvent(PVEK_SOCKET pControl, DWORD dwEvent) {
    PVEK_PROXY p = recordOf(pControl);
    if (!p) return;
    if (dwEvent == VEK_SOCK_CONNECT && p->dwState == VEK_PROXY_START) {
        vekProxyHandle(pControl, p);
    } else if (dwEvent == VEK_SOCK_READ &&
               (p->dwState < VEK_PROXY_ESTABLISHED || p->nConnType == VEK_PROXY_LISTEN)) {
        vekDebug("PROXY: Handle: Read - 0x%x - (Type: %d - %d - %d)\n",
                 (unsigned)(UINT_PTR)pControl, pControl->nType, p->nConnType, (int)p->dwState);
        vekProxyHandle(pControl, p);
    } else if (dwEvent == VEK_SOCK_CLOSE && inExchange(p)) {
        fail(p, WSAECONNRESET, "Proxy server closed the connection during the exchange");
    } else if (dwEvent == VEK_SOCK_CLOSE && waitingForPeer(p)) {
        // No peer can come through a bind whose control connection is gone.
        fail(p, WSAECONNRESET, "Proxy server closed the connection before a peer connected");
    } else if (dwEvent == VEK_SOCK_CLOSE && relaying(p)) {
        // A relay lives only as long as the connection that asked for it.
        fail(p, WSAECONNRESET,
             "Proxy server closed the connection; datagrams are no longer relayed");
    }
}

} // namespace vek::proxy

namespace {

// Starts the exchange; on the socket thread.
int connectHere(LPCSTR szProxyHost, WORD wProxyPort, LPCSTR szDest, WORD wDestPort, int nConnType,
                PVEK_PROXY p, PVEK_SOCKET pControl, PVEK_SOCKET pOwner) {
    if (!p) return VEK_PROXY_BAD_TYPE;
    if (p->dwVersion == 0) p->dwVersion = kVersion5;
    if (p->dwVersion != kVersion4 && p->dwVersion != kVersion5) {
        vekDebug("Bad Socks Version (%d)\n", (int)p->dwVersion);
        return VEK_PROXY_BAD_VERSION;
    }
    if (nConnType < VEK_PROXY_CONNECT || nConnType > VEK_PROXY_DATAGRAM) {
        vekDebug("Bad connection type: %d\n", nConnType);
        return VEK_PROXY_BAD_TYPE;
    }
    if (!pControl) {
        {
            vek::sock::RegistryLock lock;
            p->pOwner = pOwner;
        }
        fail(p, WSAENOTSOCK, "No connection to the proxy server");
        return VEK_PROXY_STARTED;
    }
    pControl->pfnError = controlError;
    // A second attempt on the same control socket needs a fresh connection to the proxy. The old
    // exchange ends first, so that events of the old connection still queued find nothing to do.
    if (p->pControl == pControl) {
        setState(p, VEK_PROXY_FAILED);
        if (!vekSockReset(pControl, VEK_SOCK_TCP) || !vekSockNotify(pControl, kControlEvents)) {
            fail(p, WSAENOTSOCK, "No connection to the proxy server");
            return VEK_PROXY_STARTED;
        }
    }
    SOCKADDR_IN addrProxy = {};
    SOCKADDR_IN addrDest = p->addrDest;
    bool bProxyFound = vekSockResolve(szProxyHost, wProxyPort, &addrProxy);
    bool bDestFound = !szDest || !bProxyFound || vekSockResolve(szDest, wDestPort, &addrDest);
    {
        vek::sock::RegistryLock lock;
        p->nConnType = nConnType;
        p->pControl = pControl;
        p->pOwner = pOwner;
        p->dwState = VEK_PROXY_START;
        p->addrProxy = addrProxy;
        p->addrDest = addrDest;
    }
    if (!bProxyFound) {
        fail(p, WSAHOST_NOT_FOUND, "Proxy server %s not found", szProxyHost ? szProxyHost : "");
        return VEK_PROXY_NO_PROXY_HOST;
    }
    if (!bDestFound) {
        fail(p, WSAHOST_NOT_FOUND, "Destination %s not found", szDest);
        return VEK_PROXY_NO_DESTINATION;
    }
    vekDebug("PROXY: Connecting to proxy server: %s:%d (Type:%ld)\n",
             inet_ntoa(p->addrProxy.sin_addr), (int)wProxyPort, (long)nConnType);
    vekSockConnect(pControl, &p->addrProxy);
    return VEK_PROXY_STARTED;
}

// One step; on the socket thread.
int handleHere(PVEK_SOCKET pControl, PVEK_PROXY p) {
    if (!p || !pControl) return VEK_PROXY_STEP_OK;
    switch (p->dwState) {
    case VEK_PROXY_START:
        return stepStart(p);
    case VEK_PROXY_METHOD_SENT:
        return stepMethod(pControl, p);
    case VEK_PROXY_LOGIN_SENT:
        return stepLogin(pControl, p);
    case VEK_PROXY_COMMAND_SENT:
        return withoutNotifications(pControl, p, stepCommand);
    case VEK_PROXY_ESTABLISHED:
        if (p->nConnType != VEK_PROXY_LISTEN || !pControl->hSocket) return VEK_PROXY_STEP_OK;
        return withoutNotifications(pControl, p, stepBound);
    default:
        return VEK_PROXY_STEP_OK;
    }
}

} // namespace

int vekProxyConnect(LPCSTR szProxyHost, WORD wProxyPort, LPCSTR szDest, WORD wDestPort,
                    int nConnType, PVEK_PROXY p, PVEK_SOCKET pControl, PVEK_SOCKET pOwner) {
    int nResult = VEK_PROXY_BAD_TYPE;
    vek::sock::onSocketThread([&] {
        nResult = connectHere(szProxyHost, wProxyPort, szDest, wDestPort, nConnType, p, pControl,
                              pOwner);
    });
    return nResult;
}

int vekProxyHandle(PVEK_SOCKET pControl, PVEK_PROXY p) {
    int nResult = VEK_PROXY_STEP_OK;
    vek::sock::onSocketThread([&] { nResult = handleHere(pControl, p); });
    return nResult;
}
