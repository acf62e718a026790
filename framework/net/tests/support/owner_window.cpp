// The test thread's socket-owning window and what it records.
#include "owner_window.h"

#include <chrono>

LRESULT OwnerWindow::packetAnswer = 1;
std::vector<WPARAM> OwnerWindow::kinds;

namespace {

LRESULT CALLBACK ownerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != kOwnerMsg) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    const VEK_HANDLE* h = (const VEK_HANDLE*)lParam;
    OwnerWindow::kinds.push_back(wParam);
    Heard heard{
        Heard::Event, h->pSock,   h->dwID, {}, h->szMsg ? h->szMsg : "", h->szInfo ? h->szInfo : "",
        NULL,         (int)wParam};
    switch (wParam) {
    case NM_SOCK_ERROR:
        heard.kind = Heard::Error;
        break;
    case NM_SOCK_PACKET:
        heard.kind = Heard::Packet;
        heard.data.assign((LPBYTE)h->szData, (LPBYTE)h->szData + h->dwSize);
        break;
    case NM_SOCK_ASYNC:
        heard.kind = Heard::Accept; // the resolved address travels as data
        heard.data.assign((LPBYTE)h->szData, (LPBYTE)h->szData + sizeof(SOCKADDR_IN));
        break;
    }
    Recorder::the().add(heard);
    return wParam == NM_SOCK_PACKET ? OwnerWindow::packetAnswer : 0;
}

} // namespace

OwnerWindow::OwnerWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "vekSockTestOwner";
        registered = RegisterClass(&wc) != 0;
    }
    packetAnswer = 1;
    kinds.clear();
    hwnd_ =
        CreateWindow("vekSockTestOwner", "owner", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
}

OwnerWindow::~OwnerWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
}

bool OwnerWindow::pumpUntil(const std::function<bool(const std::vector<Heard>&)>& pred,
                            int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (pred(Recorder::the().all())) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
}
