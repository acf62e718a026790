// The SOCKS 4 and 5 proxy client under the socket layer: sockets created while a proxy is
// configured reach the network through it without their owners noticing (CONNECT for outgoing
// streams, BIND for listening streams, UDP ASSOCIATE with a header on every datagram for datagram
// sockets).
//
// A peer that connects to a bound listen is handed to the listening socket's accept handler as an
// accepted socket, as a direct server's would be. An exchange that cannot go on (a name that does
// not resolve, an error reply, a rejection, a proxy that hangs up) reaches the owner as an error;
// the socket may then connect or listen again.
#pragma once

#include "veksock.h"

// Connection types.
#define VEK_PROXY_CONNECT 1
#define VEK_PROXY_LISTEN 2
#define VEK_PROXY_DATAGRAM 3

// Exchange states (4 is not used).
#define VEK_PROXY_START 0
#define VEK_PROXY_METHOD_SENT 1
#define VEK_PROXY_LOGIN_SENT 2
#define VEK_PROXY_COMMAND_SENT 3
#define VEK_PROXY_ESTABLISHED 5
#define VEK_PROXY_FAILED 6
#define VEK_PROXY_REFUSED 7

// vekProxyConnect results.
#define VEK_PROXY_STARTED 0
#define VEK_PROXY_BAD_TYPE 1
#define VEK_PROXY_NO_PROXY_HOST 2
#define VEK_PROXY_NO_DESTINATION 3
#define VEK_PROXY_BAD_VERSION 4

// vekProxyHandle results.
#define VEK_PROXY_STEP_OK 0
#define VEK_PROXY_STEP_REFUSED 1
#define VEK_PROXY_STEP_ERROR 2

// The description an error reply to a command reaches the owner with.
#define VEK_PROXY_REPLY_ERROR "Proxy Command Error Reply"
// The description a refused login reaches the owner with.
#define VEK_PROXY_LOGIN_ERROR "Proxy Login Refused"

#ifdef __cplusplus
extern "C" {
#endif

// One per proxied socket, allocated zero-filled by the socket layer. 60 bytes on a 32-bit build;
// pointers are pointer-sized here, in the same order.
typedef struct VEK_PROXY {
    int nConnType;         // VEK_PROXY_CONNECT, _LISTEN or _DATAGRAM
    DWORD dwState;         // VEK_PROXY_START ... VEK_PROXY_REFUSED
    PVEK_SOCKET pControl;  // the direct stream socket to the proxy
    PVEK_SOCKET pOwner;    // the socket the proxy serves
    SOCKADDR_IN addrDest;  // network order
    SOCKADDR_IN addrProxy; // the proxy; after BIND or UDP ASSOCIATE the address it bound
    DWORD dwVersion;       // 4 or 5; 0 becomes 5 at the first connection
    LPSTR szUser;          // owned copy, or null
    LPSTR szPassword;      // owned copy, or null; offered with the user name as a login
} VEK_PROXY, *PVEK_PROXY;

int vekProxyConnect(LPCSTR szProxyHost, WORD wProxyPort, LPCSTR szDest, WORD wDestPort,
                    int nConnType, PVEK_PROXY pProxy, PVEK_SOCKET pControl, PVEK_SOCKET pOwner);
// One step of the exchange, on the control socket's events.
int vekProxyHandle(PVEK_SOCKET pControl, PVEK_PROXY pProxy);
// Datagrams through the relay: the data's byte count, or 0.
int vekProxySendUDP(PVEK_PROXY pProxy, const SOCKADDR_IN* pTo, LPCVOID pData, int nLen);
int vekProxyRecvUDP(PVEK_PROXY pProxy, SOCKADDR_IN* pFrom, LPVOID pBuffer, int nSize);
// Sets the version and replaces the user name and password (an empty string leaves a field null).
void vekProxySetExt(LPCSTR szUser, LPCSTR szPassword, DWORD dwVersion, PVEK_PROXY pProxy);
// Closes the control and owner sockets, frees the copies and zero-fills the record.
void vekProxyClean(PVEK_PROXY pProxy);
// The text of a reply code: SOCKS 5 codes 0-8 (9 and above: "Unknown Error"), SOCKS 4 codes 90-93.
LPCSTR vekProxyReplyText(int nCode);

#ifdef __cplusplus
}
#endif
