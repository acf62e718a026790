// Message-only windows for tests that need a real window handle.
#include "test_window.h"

#include <string>

HWND createTestWindow(const char* title, WNDPROC proc) {
    static int serial = 0;
    std::string name = "VekCoreTestWindow" + std::to_string(serial++);
    WNDCLASS wc = {};
    wc.lpfnWndProc = proc ? proc : DefWindowProc;
    wc.lpszClassName = name.c_str();
    if (!RegisterClass(&wc))
        return NULL;
    return CreateWindowEx(0, name.c_str(), title, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
}
