// A program that links the layer's core alone, as the suite's command-line tools do. It runs one
// scenario and says whether the Qt half was in the process before and after, so a test can watch
// exactly which calls load it. Usage: vekuiprobe SCENARIO; prints "before: absent|loaded",
// "result: ..." and "after: absent|loaded".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* qtState() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt6") != std::string::npos ||
            line.find("libplatform-qt") != std::string::npos)
            return "loaded";
    }
    return "absent";
}

LRESULT CALLBACK probeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool registerProbeClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = probeProc;
    wc.lpszClassName = "vekProbe";
    return RegisterClass(&wc) != 0;
}

// What headless programs do: message-only windows, messages, timers, a box answered at once.
std::string messageOnly() {
    HWND hwnd = CreateWindowEx(0, "vekProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (!hwnd) return "no window";
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("probe"));
    char text[16] = {};
    GetWindowText(hwnd, text, sizeof text);
    SetTimer(hwnd, 1, 0, NULL);
    MSG msg;
    bool timer = GetMessage(&msg, NULL, 0, 0) && msg.message == WM_TIMER;
    KillTimer(hwnd, 1);
    int answer = MessageBox(hwnd, "Text", "Title", MB_OKCANCEL);
    DestroyWindow(hwnd);
    if (strcmp(text, "probe") != 0) return "text lost";
    if (!timer) return "no timer";
    return answer == IDOK ? "ok" : "wrong answer";
}

std::string visibleWindow() {
    HWND hwnd = CreateWindowEx(0, "vekProbe", "probe", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, NULL,
                               NULL, NULL, NULL);
    if (!hwnd) return "no window";
    ShowWindow(hwnd, SW_SHOW);
    bool visible = IsWindowVisible(hwnd);
    DestroyWindow(hwnd);
    return visible ? "ok" : "not shown";
}

// The first window that can be seen is made on a second thread while the first thread only waits.
struct ThreadWindow {
    HANDLE ready = nullptr;
    HWND hwnd = nullptr;
};

DWORD WINAPI windowThread(LPVOID param) {
    auto* shared = static_cast<ThreadWindow*>(param);
    shared->hwnd = CreateWindowEx(0, "vekProbe", "before", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                  200, 100, NULL, NULL, NULL, NULL);
    SetEvent(shared->ready);
    MSG msg;
    while (GetMessage(&msg, NULL, 0, 0) > 0) DispatchMessage(&msg);
    return 0;
}

std::string windowOnSecondThread() {
    ThreadWindow shared;
    shared.ready = CreateEvent(NULL, TRUE, FALSE, NULL);
    HANDLE thread = CreateThread(NULL, 0, windowThread, &shared, 0, NULL);
    WaitForSingleObject(shared.ready, INFINITE);
    if (!shared.hwnd) return "no window";
    // Sent across threads: the window's thread runs it inside its GetMessage.
    SendMessage(shared.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("after"));
    char text[16] = {};
    GetWindowText(shared.hwnd, text, sizeof text);
    bool visible = IsWindowVisible(shared.hwnd);
    PostMessage(shared.hwnd, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(shared.ready);
    if (strcmp(text, "after") != 0) return "text lost";
    return visible ? "ok" : "not shown";
}

// The first call into the half takes fourteen arguments, eight of them on the stack: they all
// must arrive through the forwarder that loads it.
std::string drawing() {
    HFONT font = CreateFont(-17, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, "Probe Face");
    LOGFONT described{};
    if (!font || GetObject(font, sizeof described, &described) != sizeof described) return "no font";
    DeleteObject(font);
    if (described.lfHeight != -17 || described.lfWeight != FW_BOLD || !described.lfItalic ||
        described.lfPitchAndFamily != (DEFAULT_PITCH | FF_SWISS) ||
        strcmp(described.lfFaceName, "Probe Face") != 0)
        return "arguments lost";
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4); // a memory DC's own would be monochrome
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 1, 2, RGB(10, 20, 30));
    COLORREF color = GetPixel(dc, 1, 2);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return color == RGB(10, 20, 30) ? "ok" : "pixel lost";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vekuiprobe message-only|visible-window|thread-window|drawing\n");
        return 2;
    }
    std::printf("before: %s\n", qtState());
    std::string scenario = argv[1], result;
    if (!registerProbeClass()) {
        result = "no class";
    } else if (scenario == "message-only") {
        result = messageOnly();
    } else if (scenario == "visible-window") {
        result = visibleWindow();
    } else if (scenario == "thread-window") {
        result = windowOnSecondThread();
    } else if (scenario == "drawing") {
        result = drawing();
    } else {
        std::fprintf(stderr, "vekuiprobe: unknown scenario %s\n", argv[1]);
        return 2;
    }
    std::printf("result: %s\nafter: %s\n", result.c_str(), qtState());
    return 0;
}
