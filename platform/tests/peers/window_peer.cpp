// A second process for the cross-process window tests. Usage:
//   platform_window_peer serve PARENT CLASS TITLE   a top-level window that answers the tests
//   platform_window_peer wake CLASS                  what a second copy of a program does: find
//                                                    the first one's window, show it, bring it
//                                                    forward; exit code 0 when found
// PARENT is the test's window handle in hex; the peer posts "VekPeerReady" to it with its own
// window in wParam once it listens.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND gParent;
UINT gReady, gPing, gPong, gBroadcast, gHeard, gActivated, gSendBack;

void registerMessages() {
    gReady = RegisterWindowMessage("VekPeerReady");
    gPing = RegisterWindowMessage("VekPeerPing");
    gPong = RegisterWindowMessage("VekPeerPong");
    gBroadcast = RegisterWindowMessage("VekPeerBroadcast");
    gHeard = RegisterWindowMessage("VekPeerHeard");
    gActivated = RegisterWindowMessage("VekPeerActivated");
    gSendBack = RegisterWindowMessage("VekPeerSendBack");
}

LRESULT CALLBACK peerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        // Answers with the bytes reversed, sent back to the sender while the sender still waits
        // for this message's result.
        auto* in = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        std::string bytes(static_cast<const char*>(in->lpData), in->cbData);
        std::string reversed(bytes.rbegin(), bytes.rend());
        COPYDATASTRUCT out{in->dwData + 1, static_cast<DWORD>(reversed.size()), reversed.data()};
        SendMessage(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                    reinterpret_cast<LPARAM>(&out));
        return static_cast<LRESULT>(in->cbData);
    }
    if (msg == gPing) {
        if (!InSendMessage()) PostMessage(gParent, gPong, wParam + lParam, 0);
        return static_cast<LRESULT>(wParam + lParam);
    }
    if (msg == gSendBack) return SendMessage(gParent, gPing, wParam, 1) + 100;
    if (msg == gBroadcast) {
        PostMessage(gParent, gHeard, wParam, reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) PostMessage(gParent, gActivated, 0, 0);
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int serve(const char* parent, const char* className, const char* title) {
    gParent = reinterpret_cast<HWND>(std::strtoull(parent, nullptr, 16));
    WNDCLASS wc{};
    wc.lpfnWndProc = peerProc;
    wc.lpszClassName = className;
    if (!RegisterClass(&wc)) return 2;
    HWND hwnd = CreateWindowEx(0, className, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 120, nullptr,
                               nullptr, nullptr, nullptr);
    if (!hwnd) return 3;
    PostMessage(gParent, gReady, reinterpret_cast<WPARAM>(hwnd), 0);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

int wake(const char* className) {
    HWND first = FindWindow(className, nullptr);
    if (!first) return 1;
    ShowWindow(first, SW_SHOWNORMAL);
    SetForegroundWindow(first);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    registerMessages();
    if (argc == 5 && std::strcmp(argv[1], "serve") == 0) return serve(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "wake") == 0) return wake(argv[2]);
    std::fprintf(stderr, "usage: platform_window_peer serve PARENT CLASS TITLE | wake CLASS\n");
    return 64;
}
