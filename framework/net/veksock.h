// The framework's asynchronous sockets: records of our own around Windows Sockets, every event
// routed to the socket's owner window (as a sent message), its own handler or the process-wide
// default, and packet framing with reliable datagrams on top.
//
// Built with VEK_SOCK_STANDALONE (the patcher's and the launcher's own copies), vekSockInit takes
// no argument and always starts the socket thread, and vekSockCleanup waits for it at most 5
// seconds before it ends the thread.
#pragma once

#include <winsock.h>

#include "veklist.h"

// Socket types.
#define VEK_SOCK_TCP 1
#define VEK_SOCK_UDP 2

// Creation modes: any mode from VEK_SOCK_PACKET up puts the socket in packet mode; an accepted
// record gets no OS socket of its own (accept supplies it).
#define VEK_SOCK_NORMAL 10
#define VEK_SOCK_PACKET 15
#define VEK_SOCK_ACCEPTED 20

// Creation flags: ask for a direct connection even while a proxy is configured.
#define VEK_SOCK_DIRECT 0x1
// Record flags: this socket goes through the proxy.
#define VEK_SOCK_PROXIED 0x1

// Events (the Windows Sockets event bits).
#define VEK_SOCK_READ FD_READ
#define VEK_SOCK_WRITE FD_WRITE
#define VEK_SOCK_ACCEPT FD_ACCEPT
#define VEK_SOCK_CONNECT FD_CONNECT
#define VEK_SOCK_CLOSE FD_CLOSE

// Notification kinds: the wParam of the owner window's message.
#define NM_SOCK_ERROR 100
#define NM_SOCK_EVENT 110
#define NM_SOCK_PACKET 120
#define NM_SOCK_ASYNC 140

// Reserved packet identifiers.
#define VEK_PACKET_CLOSE 1605
#define VEK_PACKET_ACK 1620
#define VEK_PACKET_MAX 2048

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VEK_SOCKET VEK_SOCKET, *PVEK_SOCKET;

typedef void (*VEK_SOCK_ERROR_PROC)(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szName, LPCSTR szInfo);
typedef void (*VEK_SOCK_EVENT_PROC)(PVEK_SOCKET pSock, DWORD dwEvent);
// Returns non-zero to go on with the next buffered packet, 0 to wait for the next read.
typedef BOOL (*VEK_SOCK_PACKET_PROC)(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData);
// pNew is null for a datagram server: the handler reads the datagram itself.
typedef void (*VEK_SOCK_ACCEPT_PROC)(PVEK_SOCKET pServer, PVEK_SOCKET pNew, int nType);

// One socket. Plug-ins read the flags directly, so the field order is part of the interface.
struct VEK_SOCKET {
    SOCKET hSocket; // 0 while a proxied stream socket waits for its proxy
    int nType;      // VEK_SOCK_TCP or VEK_SOCK_UDP
    VEK_SOCK_ERROR_PROC pfnError;
    VEK_SOCK_EVENT_PROC pfnEvent;
    VEK_SOCK_PACKET_PROC pfnPacket;
    VEK_SOCK_ACCEPT_PROC pfnAccept;
    HWND hOwner; // if set, notifications go here instead of the handlers
    UINT uOwnerMsg;
    DWORD_PTR dwUser; // free; a proxy control socket keeps its owning socket here
    LPBYTE pBuffer;   // reassembly buffer while in packet mode, else null
    int nFill;        // bytes held in pBuffer
    DWORD bServer;
    SOCKADDR_IN addrPeer;      // filled by accept
    DWORD dwLocalPort;         // host order, set by vekSockListen
    DWORD bClosed;             // set by a close event, cleared by vekSockConnect
    PVEK_LIST pRecent;         // sequence numbers of the last datagrams accepted
    DWORD dwFlags;             // VEK_SOCK_PROXIED
    PVEK_SOCKET pProxyControl; // stream socket to the proxy, or null
    LPVOID pProxy;             // the proxy's record for this socket, or null
};

// The notification record an owner window receives as lParam; valid only during the message.
typedef struct VEK_HANDLE {
    PVEK_SOCKET pSock;
    DWORD_PTR dwReserved;
    DWORD dwID;    // error code, event, packet identifier or resolve tag
    DWORD dwSize;  // payload size of a packet
    LPVOID szData; // packet payload, or the resolved SOCKADDR_IN
    LPCSTR szMsg;  // error name
    LPCSTR szInfo; // error description
} VEK_HANDLE, *PVEK_HANDLE;

#ifdef VEK_SOCK_STANDALONE
BOOL vekSockInit(void);
#else
BOOL vekSockInit(BOOL bThreaded);
#endif
int vekSockCleanup(void);
void vekSockSetProxy(BOOL bEnabled, LPCSTR szHost, WORD wPort);

PVEK_SOCKET vekSockCreate(int nType, int nMode, DWORD dwFlags);
PVEK_SOCKET vekSockCreateServer(int nType, WORD wPort, VEK_SOCK_ACCEPT_PROC pfnAccept);
BOOL vekSockListen(PVEK_SOCKET pSock, WORD wPort);
BOOL vekSockNotify(PVEK_SOCKET pSock, long lEvents);
BOOL vekSockConnect(PVEK_SOCKET pSock, const SOCKADDR_IN* pAddr);
BOOL vekSockResolve(LPCSTR szHost, WORD wPort, SOCKADDR_IN* pAddr);
BOOL vekSockResolveAsync(PVEK_SOCKET pSock, DWORD dwTag, LPCSTR szHost, WORD wPort);
BOOL vekSockGetIP(PVEK_SOCKET pSock, SOCKADDR_IN* pAddr);
void vekSockSetWindowHandler(PVEK_SOCKET pSock, HWND hOwner, UINT uMsg);
// A null socket sets the process-wide default of that kind.
void vekSockSetErrorHandler(PVEK_SOCKET pSock, VEK_SOCK_ERROR_PROC pfn);
void vekSockSetEventHandler(PVEK_SOCKET pSock, VEK_SOCK_EVENT_PROC pfn);
void vekSockSetPacketHandler(PVEK_SOCKET pSock, VEK_SOCK_PACKET_PROC pfn);
int vekSockSend(PVEK_SOCKET pSock, LPCVOID pData, int nLen);
int vekSockRecv(PVEK_SOCKET pSock, LPVOID pBuffer, int nSize);
int vekSockSendUDP(PVEK_SOCKET pSock, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen);
int vekSockRecvUDP(PVEK_SOCKET pSock, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize);
BOOL vekSockReset(PVEK_SOCKET pSock, int nType);
// Always null, for callers to store back into their socket variable.
PVEK_SOCKET vekSockClose(PVEK_SOCKET pSock);

BOOL vekSockPacketMode(PVEK_SOCKET pSock, BOOL bOn);
BOOL vekSockSendPacket(PVEK_SOCKET pSock, WORD wID, LPCVOID pData, DWORD dwSize, BOOL bReliable);

// The name of a Windows Sockets error code; 0 means the last error.
LPCSTR gSockErrorString(int nError);

// Reports a failure on a socket through its error route: dwError 0 takes the last Windows Sockets
// error. Always 0, the result of the failing call.
int vekSockReportError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szFormat, ...);
// Routes an event to the socket's owner as if the network had raised it.
void vekSockRouteEvent(PVEK_SOCKET pSock, DWORD dwEvent);

// Where the proxy client plugs in. Every member may be null; a proxied socket then has no way out
// and its proxied calls fail.
typedef struct VEK_SOCK_PROXY_HOOKS {
    DWORD dwRecordSize; // size of the per-socket proxy record the layer allocates
    // Handles the control socket's events; installed on each control socket.
    VEK_SOCK_EVENT_PROC pfnControlEvent;
    // Starts an exchange: connection type 1 stream connect, 2 listen, 3 datagram association.
    int (*pfnConnect)(LPCSTR szProxyHost, WORD wProxyPort, LPCSTR szDest, WORD wDestPort,
                      int nConnType, LPVOID pProxy, PVEK_SOCKET pControl, PVEK_SOCKET pOwner);
    // Datagram encapsulation for a proxied datagram socket.
    int (*pfnSendUDP)(LPVOID pProxy, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen);
    int (*pfnRecvUDP)(LPVOID pProxy, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize);
    // Releases what the record holds; the layer frees the record itself afterwards.
    void (*pfnClean)(LPVOID pProxy);
} VEK_SOCK_PROXY_HOOKS;
// Registers (or with null, removes) the proxy client; the table is copied.
void vekSockHookProxy(const VEK_SOCK_PROXY_HOOKS* pHooks);

#ifdef __cplusplus
}
#endif
