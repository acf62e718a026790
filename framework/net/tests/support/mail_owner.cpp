// The recording owner window of the mail tests: its class, its window procedure and its waits.
#include "mail_owner.h"

#include <chrono>
#include <thread>

namespace {

LRESULT CALLBACK ownerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* owner = (MailOwner*)GetWindowLongPtr(hWnd, GWLP_USERDATA);
    if (owner && uMsg >= WM_VEKPOP_PROGRESS && uMsg <= WM_VEKSMTP_ERROR) {
        bool failure = uMsg == WM_VEKPOP_ERROR || uMsg == WM_VEKSMTP_ERROR;
        owner->heard.push_back(
            {uMsg, wParam, lParam, failure && lParam ? std::string((LPCSTR)lParam) : std::string()});
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

bool ends(const std::vector<MailHeard>& heard, UINT progress, UINT failure) {
    for (const MailHeard& h : heard)
        if ((h.msg == progress && h.step == 6) || h.msg == failure) return true;
    return false;
}

} // namespace

MailOwner::MailOwner() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "vekMailTestOwner";
        registered = RegisterClass(&wc) != 0;
    }
    hwnd_ = CreateWindow("vekMailTestOwner", "mail owner", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL,
                         NULL);
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, (LONG_PTR)this);
}

MailOwner::~MailOwner() {
    if (hwnd_) DestroyWindow(hwnd_);
}

void MailOwner::pump() {
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

bool MailOwner::pumpUntil(const std::function<bool(const std::vector<MailHeard>&)>& pred,
                          int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pump();
        if (pred(heard)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Polls: a timed wait of the layer would stand still while a test holds its clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool MailOwner::pumpUntilPopEnds(int timeoutMs) {
    return pumpUntil([](const auto& h) { return ends(h, WM_VEKPOP_PROGRESS, WM_VEKPOP_ERROR); },
                     timeoutMs);
}

bool MailOwner::pumpUntilSmtpEnds(int timeoutMs) {
    bool ended = pumpUntil(
        [](const auto& h) { return ends(h, WM_VEKSMTP_PROGRESS, WM_VEKSMTP_ERROR); }, timeoutMs);
    // The first step is posted by the caller, the rest are sent by the sending thread: whatever
    // is still queued when the last one arrives is taken in too.
    pump();
    return ended;
}

std::vector<WPARAM> MailOwner::steps(UINT msg) const {
    std::vector<WPARAM> out;
    for (const MailHeard& h : heard)
        if (h.msg == msg) out.push_back(h.step);
    return out;
}

std::vector<MailHeard> MailOwner::of(UINT msg) const {
    std::vector<MailHeard> out;
    for (const MailHeard& h : heard)
        if (h.msg == msg) out.push_back(h);
    return out;
}
