// A program that links the layer's core and its test hooks, as the suite's command-line tools do.
// It runs one scenario and says which of the libraries the layer loads on first need (the Qt half, SQLite,
// ALSA) were in the process before and after, so a test can watch exactly which calls load them.
// Usage: vekloadprobe SCENARIO; prints "before: LIBRARIES", "result: ..." and "after: LIBRARIES",
// LIBRARIES being "none" or some of "qt sqlite alsa".
#include <windows.h>
#include <mmsystem.h>

#include <vektest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Watched {
    const char* name;
    const char* marks[2]; // parts of a mapped file's name that say it is this library, or null
};

constexpr Watched kWatched[] = {
    {"qt", {"libQt6", "libplatform-qt"}},
    {"sqlite", {"libsqlite3", nullptr}},
    {"alsa", {"libasound", nullptr}},
};

std::string loadedLibraries() {
    std::string maps, line;
    std::ifstream file("/proc/self/maps");
    while (std::getline(file, line)) maps += line + "\n";
    std::string found;
    for (const Watched& library : kWatched) {
        for (const char* mark : library.marks) {
            if (!mark || maps.find(mark) == std::string::npos) continue;
            found += (found.empty() ? "" : " ") + std::string(library.name);
            break;
        }
    }
    return found.empty() ? "none" : found;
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

// One setting written and read back, in the registry that $VEK2_HOME names.
std::string registry() {
    HKEY key = NULL;
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VEK2 probe", 0, NULL, 0, KEY_ALL_ACCESS,
                             NULL, &key, NULL);
    if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
    DWORD written = 42, read = 0, size = sizeof read;
    rc = RegSetValueEx(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written),
                       sizeof written);
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueEx(key, "Value", NULL, NULL, reinterpret_cast<BYTE*>(&read), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
    return read == written ? "ok" : "value lost";
}

// Whether the playback device ($VEK2_AUDIO_OUT) takes CD-quality sound.
std::string sound() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    MMRESULT rc = waveOutOpen(NULL, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY);
    return rc == MMSYSERR_NOERROR ? "ok" : "error " + std::to_string(rc);
}

// What a headless test does through the hooks, which reach the core through its entry table:
// manual time moved once another thread waits on it, and a message box recorded.
DWORD WINAPI sleeper(LPVOID) {
    Sleep(5000);
    return 0;
}

std::string testHooks() {
    VekTestClockManual(TRUE);
    HANDLE thread = CreateThread(NULL, 0, sleeper, NULL, 0, NULL);
    if (!thread) return "no thread";
    bool waiting = VekTestAwaitBlockedThreads(1, 30000);
    VekTestClockAdvance(5000);
    bool ended = waiting && WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(thread);
    VekTestClockManual(FALSE);
    VekTestMessageBoxRecord(IDCANCEL);
    int answer = MessageBox(NULL, "Text", "Title", MB_OKCANCEL);
    char caption[16] = {}, text[16] = {};
    bool recorded = VekTestMessageBoxCount() == 1 &&
                    VekTestMessageBoxGet(0, caption, sizeof caption, text, sizeof text, NULL);
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    if (!waiting) return "the sleeper never waited";
    if (!ended) return "the sleeper did not wake";
    if (answer != IDCANCEL || !recorded || strcmp(caption, "Title") != 0 || strcmp(text, "Text") != 0)
        return "box not recorded";
    return "ok";
}

struct Scenario {
    const char* name;
    std::string (*run)();
};

constexpr Scenario kScenarios[] = {
    {"message-only", messageOnly}, {"visible-window", visibleWindow},
    {"thread-window", windowOnSecondThread}, {"drawing", drawing},
    {"registry", registry}, {"sound", sound}, {"test-hooks", testHooks},
};

const Scenario* findScenario(const char* name) {
    for (const Scenario& scenario : kScenarios) {
        if (std::strcmp(scenario.name, name) == 0) return &scenario;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const Scenario* scenario = argc == 2 ? findScenario(argv[1]) : nullptr;
    if (!scenario) {
        std::fprintf(stderr, "usage: vekloadprobe SCENARIO, one of:");
        for (const Scenario& known : kScenarios) std::fprintf(stderr, " %s", known.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::printf("before: %s\n", loadedLibraries().c_str());
    std::string result = registerProbeClass() ? scenario->run() : "no class";
    std::printf("result: %s\nafter: %s\n", result.c_str(), loadedLibraries().c_str());
    return 0;
}
