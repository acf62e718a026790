// A plug-in for tests: its entry points note each call, and tests read the notes through
// TestPlug_Take. F5 is left out on purpose: a plug-in need not have it.
#include <vekapi.h>

#include <mutex>
#include <stdio.h>
#include <string>

namespace {

std::mutex gLogLock;
std::string gLog;

void note(const char* entry, UINT event, WPARAM wParam) {
    PTHEME_DEFINE define = (PTHEME_DEFINE)wParam;
    char line[256];
    snprintf(line, sizeof line, "%s %u %s\n", entry, event,
             define && define->szName ? define->szName : "-");
    std::lock_guard<std::mutex> hold(gLogLock);
    gLog += line;
}

} // namespace

extern "C" {

DECLSPEC_EXPORT void TestPlug_Menu(void) {}
DECLSPEC_EXPORT void TestPlug_Show(void) {}
DECLSPEC_EXPORT void TestPlug_Tray(void) {}

DECLSPEC_EXPORT LRESULT TestPlug_Notify(HWND hWnd, UINT uEvent, WPARAM wParam, LPARAM lParam) {
    note("notify", uEvent, wParam);
    return 0;
}

DECLSPEC_EXPORT int TestPlug_Take(char* buffer, int size) {
    std::lock_guard<std::mutex> hold(gLogLock);
    int length = snprintf(buffer, (size_t)size, "%s", gLog.c_str());
    gLog.clear();
    return length;
}

} // extern "C"
