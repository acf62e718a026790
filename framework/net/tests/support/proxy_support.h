// Shared by the proxy client's API tests: a fixture that switches the proxy off again after each
// test, the bytes of SOCKS replies, and waits on what the socket thread does.
#pragma once

#include "vekproxy.h"

#include "peer.h"
#include "recorder.h"

#include <functional>
#include <string>

// Starts the socket layer for each test (SockTest) and leaves no proxy configured behind it.
class ProxyApiTest : public SockTest {
protected:
    void TearDown() override;
};

// The socket's proxy record, to hand to the proxy calls; its fields are read with proxyRecord.
inline PVEK_PROXY proxyOf(PVEK_SOCKET sock) {
    return sock ? (PVEK_PROXY)sock->pProxy : NULL;
}
// A copy of the socket's proxy record (zero-filled where it has none) and the socket's local port,
// taken on the socket thread, which writes both as the exchange goes on.
VEK_PROXY proxyRecord(PVEK_SOCKET sock);
DWORD localPort(PVEK_SOCKET sock);

// Polls pred, letting the socket thread finish what it is doing between polls (real time, as a
// safety net only).
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Waits until the socket's proxy record is in `state`.
bool waitProxyState(PVEK_SOCKET sock, DWORD state, int timeoutMs = 5000);

// A version 5 reply: 05, code, 00, 01, the IPv4 address and the port (both given in host order).
Bytes socks5Reply(uint8_t code, uint32_t address = 0x7f000001, uint16_t port = 0);
// A version 4 reply: 00, code, port and address zero.
Bytes socks4Reply(uint8_t code);
Bytes textBytes(const std::string& text);
// The address and port of a socket address as they travel in a request (network order).
Bytes addressBytes(const SOCKADDR_IN& addr);
uint16_t hostPort(const SOCKADDR_IN& addr);

// What the recorder heard about one socket.
std::vector<Heard> heardOn(PVEK_SOCKET sock);
size_t eventsOn(PVEK_SOCKET sock, DWORD event);
bool waitEvent(PVEK_SOCKET sock, DWORD event, size_t count = 1, int timeoutMs = 5000);
bool waitError(PVEK_SOCKET sock, int timeoutMs = 5000);
std::vector<Heard> packetsOn(PVEK_SOCKET sock);
bool waitPacket(PVEK_SOCKET sock, DWORD id, int timeoutMs = 5000);
