// A window on the test's thread that owns sockets: it records every notification it receives and
// answers NM_SOCK_PACKET with `packetAnswer`.
#pragma once

#include "recorder.h"

constexpr UINT kOwnerMsg = WM_USER + 77;

class OwnerWindow {
public:
    OwnerWindow();
    ~OwnerWindow();
    HWND hwnd() const { return hwnd_; }
    // Dispatches this thread's messages until pred holds (real time, as a safety net only).
    bool pumpUntil(const std::function<bool(const std::vector<Heard>&)>& pred,
                   int timeoutMs = 5000);

    static LRESULT packetAnswer;
    // The kinds (wParam) received, in order.
    static std::vector<WPARAM> kinds;

private:
    HWND hwnd_;
};
