// Shared fixture of the Winsock tests: a message-only window that writes down every socket event
// WSAAsyncSelect posts to it, and waits that pump the test thread's queue until an event arrives.
#pragma once

#include <winsock.h>

#include "support/posix_peer.h"

#include <gtest/gtest.h>

#include <vector>

namespace wstest {

constexpr UINT kSocketMessage = WM_USER + 77;
constexpr DWORD kEventWait = 5000; // real time: these events come from real sockets
constexpr DWORD kQuietWait = 100;  // how long "nothing more arrives" is watched for

struct Event {
    SOCKET socket;
    UINT message;
    WORD event;
    WORD error;
};

inline std::vector<Event>& events() {
    static std::vector<Event> seen;
    return seen;
}

inline LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER)
        events().push_back({static_cast<SOCKET>(wParam), msg, WSAGETSELECTEVENT(lParam),
                            WSAGETSELECTERROR(lParam)});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = "WinsockTestWindow";
        RegisterClass(&wc);
        window = CreateWindowEx(0, "WinsockTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        events().clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        WSACleanup();
    }

    // Pumps the queue until `count` events of kind `event` on `s` have been seen or time runs out.
    bool waitFor(SOCKET s, WORD event, size_t count = 1, DWORD timeout = kEventWait) {
        DWORD start = GetTickCount();
        for (;;) {
            pump();
            if (countOf(s, event) >= count) return true;
            DWORD waited = GetTickCount() - start;
            if (waited >= timeout) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout - waited, QS_ALLINPUT);
        }
    }
    // Pumps for a short while so that anything still on its way arrives.
    void settle() { waitFor(INVALID_SOCKET, 0xFFFF, 1, kQuietWait); }

    void pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    size_t countOf(SOCKET s, WORD event) const {
        size_t n = 0;
        for (const Event& e : events()) n += e.socket == s && e.event == event;
        return n;
    }
    const Event* first(SOCKET s, WORD event) const {
        for (const Event& e : events())
            if (e.socket == s && e.event == event) return &e;
        return nullptr;
    }

    static sockaddr_in loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static const sockaddr* asAddress(const sockaddr_in& a) {
        return reinterpret_cast<const sockaddr*>(&a);
    }
    static uint16_t localPort(SOCKET s) {
        sockaddr_in a{};
        int len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

    // A stream socket of ours, selected for every event, connected to a peer we accept.
    SOCKET connectedPair(int& peerFd, long events = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) {
        uint16_t port = 0;
        int listener = peer::listenTcp(&port);
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(WSAAsyncSelect(s, window, kSocketMessage, events), 0);
        sockaddr_in to = loopback(port);
        EXPECT_EQ(connect(s, asAddress(to), sizeof to), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        peerFd = peer::acceptTcp(listener);
        peer::closeGracefully(listener);
        EXPECT_TRUE(waitFor(s, FD_CONNECT));
        return s;
    }

    HWND window = nullptr;
};

} // namespace wstest
