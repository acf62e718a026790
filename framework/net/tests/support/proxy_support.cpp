// Waits and reply builders shared by the proxy client's tests.
#include "proxy_support.h"

#include <chrono>
#include <thread>

void ProxyApiTest::TearDown() {
    vekSockSetProxy(FALSE, "", 0);
    SockTest::TearDown();
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        syncSocketThread();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

VEK_PROXY proxyRecord(PVEK_SOCKET sock) {
    return readOnSocketThread<VEK_PROXY>([&] {
        VEK_PROXY copy = {};
        if (proxyOf(sock)) copy = *proxyOf(sock);
        return copy;
    });
}

DWORD localPort(PVEK_SOCKET sock) {
    return readOnSocketThread<DWORD>([&] { return sock->dwLocalPort; });
}

bool waitProxyState(PVEK_SOCKET sock, DWORD state, int timeoutMs) {
    return waitUntil([&] { return proxyOf(sock) && proxyRecord(sock).dwState == state; },
                     timeoutMs);
}

Bytes socks5Reply(uint8_t code, uint32_t address, uint16_t port) {
    return Bytes{5,
                 code,
                 0,
                 1,
                 (uint8_t)(address >> 24),
                 (uint8_t)(address >> 16),
                 (uint8_t)(address >> 8),
                 (uint8_t)address,
                 (uint8_t)(port >> 8),
                 (uint8_t)port};
}

Bytes socks4Reply(uint8_t code) {
    return Bytes{0, code, 0, 0, 0, 0, 0, 0};
}

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes addressBytes(const SOCKADDR_IN& addr) {
    const uint8_t* ip = (const uint8_t*)&addr.sin_addr;
    const uint8_t* port = (const uint8_t*)&addr.sin_port;
    return Bytes{ip[0], ip[1], ip[2], ip[3], port[0], port[1]};
}

uint16_t hostPort(const SOCKADDR_IN& addr) {
    return ntohs(addr.sin_port);
}

std::vector<Heard> heardOn(PVEK_SOCKET sock) {
    std::vector<Heard> out;
    for (const Heard& h : Recorder::the().all()) {
        if (h.sock == sock) out.push_back(h);
    }
    return out;
}

size_t eventsOn(PVEK_SOCKET sock, DWORD event) {
    size_t n = 0;
    for (const Heard& h : heardOn(sock))
        n += h.kind == Heard::Event && h.id == event;
    return n;
}

bool waitEvent(PVEK_SOCKET sock, DWORD event, size_t count, int timeoutMs) {
    return Recorder::the().waitFor(
        [&](const std::vector<Heard>& all) {
            size_t n = 0;
            for (const Heard& h : all)
                n += h.sock == sock && h.kind == Heard::Event && h.id == event;
            return n >= count;
        },
        timeoutMs);
}

bool waitError(PVEK_SOCKET sock, int timeoutMs) {
    return Recorder::the().waitFor(
        [&](const std::vector<Heard>& all) {
            for (const Heard& h : all) {
                if (h.sock == sock && h.kind == Heard::Error) return true;
            }
            return false;
        },
        timeoutMs);
}

std::vector<Heard> packetsOn(PVEK_SOCKET sock) {
    std::vector<Heard> out;
    for (const Heard& h : heardOn(sock)) {
        if (h.kind == Heard::Packet) out.push_back(h);
    }
    return out;
}

bool waitPacket(PVEK_SOCKET sock, DWORD id, int timeoutMs) {
    return Recorder::the().waitFor(
        [&](const std::vector<Heard>& all) {
            for (const Heard& h : all) {
                if (h.sock == sock && h.kind == Heard::Packet && h.id == id) return true;
            }
            return false;
        },
        timeoutMs);
}
