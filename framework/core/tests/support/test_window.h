// Message-only windows for tests that need a real window handle.
#pragma once

#include <windows.h>

// A message-only window whose procedure is DefWindowProc unless one is given.
HWND createTestWindow(const char* title = "", WNDPROC proc = NULL);
