// Start and end of the socket layer: the hidden socket window that receives every socket event,
// the thread it lives on, and event routing with the accept paths of server sockets.
#include "sock_internal.h"

#include "vekhooks.h"
#include "vekutil.h"

#include <stdlib.h>

#include <memory>

namespace vek::sock {

namespace {

constexpr LPCSTR kClassName = "vekSocketWnd";
constexpr LPCSTR kWindowName = "vekSocketWindow";
constexpr DWORD kThreadExitCode = 15;
constexpr DWORD kForcedExitCode = 10;
constexpr DWORD kPollMs = 100;
#ifdef VEK_SOCK_STANDALONE
constexpr DWORD kStandaloneWaitMs = 5000;
#endif

// Work handed over by onSocketThread; done tells the caller that the socket thread ran it.
struct Call {
    void (*pfnCall)(LPVOID);
    LPVOID pArg;
    bool done;
};

HANDLE gThread = NULL;
// Set once the socket thread has either published its window or given up, so that callers that
// need the window never wait on a thread that will not make one.
HANDLE gWindowReady = NULL;
BOOL gClassRegistered = FALSE;
BOOL gSeeded = FALSE;

LRESULT CALLBACK socketWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case kSelectMsg:
        onSelect(wParam, lParam);
        return 0;
    case kCallMsg: {
        Call* pCall = (Call*)lParam;
        pCall->pfnCall(pCall->pArg);
        pCall->done = true;
        return 0;
    }
    case kPostedCallMsg: {
        std::unique_ptr<std::function<void()>> pCall((std::function<void()>*)lParam);
        (*pCall)();
        return 0;
    }
    case WM_TIMER:
        if (wParam == kTimerID) retransmit();
        break;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        // Only the socket thread's loop ends with its window; a window borrowed from the caller's
        // thread must not end the caller's own message loop.
        if (gThread) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

BOOL registerClass(void) {
    if (gClassRegistered) return TRUE;
    WNDCLASS wc = {};
    wc.lpfnWndProc = socketWndProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = kClassName;
    gClassRegistered = RegisterClass(&wc) != 0;
    return gClassRegistered;
}

DWORD WINAPI socketThread(LPVOID) {
    vekDebug("SOCKAPI: Thread Started\n");
    HWND hWnd = createWindow();
    SetEvent(gWindowReady);
    if (!hWnd) {
        vekError("Error Creating Socket Window");
        return 0;
    }
    MSG msg;
    while (GetMessage(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    window() = NULL;
    vekDebug("SOCKAPI: Thread Closing\n");
    return kThreadExitCode;
}

BOOL createLists(void) {
    registry() = vekListCreate();
    pending() = vekListCreate();
    if (!registry() || !pending()) {
        registry() = vekListClose(registry());
        pending() = vekListClose(pending());
        return FALSE;
    }
    vekListSetCleanup(registry(), closeRecord);
    vekListSetCleanup(pending(), freePendingEntry);
    return TRUE;
}

BOOL startThread(void) {
    gWindowReady = CreateEvent(NULL, TRUE, FALSE, NULL);
    gThread = CreateThread(NULL, 0, socketThread, NULL, 0, NULL);
    return gThread != NULL;
}

BOOL startup(BOOL bThreaded) {
    if (registry()) return TRUE;
    if (!gSeeded) {
        srand(GetTickCount());
        gSeeded = TRUE;
    }
    if (!createLists()) return FALSE;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return FALSE;
    vekHookSockets(vekSockCleanup);
    if (bThreaded) return startThread();
    return createWindow() != NULL;
}

void closeWindow(void) {
    // A thread that has not published its window yet would never hear the close.
    waitForWindow();
    HWND hWnd = window();
    if (!hWnd) return;
    window() = NULL;
    if (gThread)
        PostMessage(hWnd, WM_CLOSE, 0, 0);
    else
        DestroyWindow(hWnd); // it lives on this thread, whose loop may never run again
}

#ifdef VEK_SOCK_STANDALONE
// A copy of its own has no loop watchdog to ask: the thread gets a fixed time and is then ended,
// so that the lists freed after this never go while it still uses them.
void waitThread(void) {
    if (WaitForSingleObject(gThread, kStandaloneWaitMs) == WAIT_OBJECT_0) return;
    vekDebug("SOCKAPI: Timeout waiting for thread to exit\n");
    TerminateThread(gThread, kForcedExitCode);
    WaitForSingleObject(gThread, INFINITE);
}
#else
void waitThread(void) {
    DWORD start = GetTickCount();
    BOOL ended = FALSE;
    while (vekInfi(&start, 0, "vekSockCleanup")) {
        if (WaitForSingleObject(gThread, kPollMs) == WAIT_OBJECT_0) {
            ended = TRUE;
            break;
        }
        vekIdle();
    }
    if (!ended) {
        TerminateThread(gThread, kForcedExitCode);
        WaitForSingleObject(gThread, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeThread(gThread, &code);
    vekDebug("SOCKAPI: Thread Terminated With: %ld\n", (long)code);
}
#endif

} // namespace

HWND createWindow(void) {
    if (!registerClass()) return NULL;
    // Made without WS_VISIBLE, the window stays hidden and never needs the user-interface half.
    HWND hWnd = CreateWindow(kClassName, kWindowName, WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                             GetModuleHandle(NULL), NULL);
    if (!hWnd) return NULL;
    window() = hWnd;
    SetTimer(hWnd, kTimerID, kTimerMs, NULL);
    return hWnd;
}

BOOL waitForWindow(void) {
    if (window()) return TRUE;
    if (gWindowReady) WaitForSingleObject(gWindowReady, INFINITE);
    return window() != NULL;
}

void onSocketThread(void (*pfnCall)(LPVOID), LPVOID pArg) {
    Call call = {pfnCall, pArg, false};
    HWND hWnd = waitForWindow() ? window().load() : NULL;
    if (hWnd && GetWindowThreadProcessId(hWnd, NULL) != GetCurrentThreadId())
        SendMessage(hWnd, kCallMsg, 0, (LPARAM)&call);
    // A window that went away before it ran the call leaves no socket thread to race.
    if (!call.done) pfnCall(pArg);
}

void postToSocketThread(std::function<void()> call) {
    HWND hWnd = waitForWindow() ? window().load() : NULL;
    if (hWnd && GetWindowThreadProcessId(hWnd, NULL) != GetCurrentThreadId()) {
        auto* pCall = new std::function<void()>(std::move(call));
        if (PostMessage(hWnd, kPostedCallMsg, 0, (LPARAM)pCall)) return;
        call = std::move(*pCall);
        delete pCall;
    }
    call();
}

} // namespace vek::sock

using namespace vek::sock;

#ifdef VEK_SOCK_STANDALONE
BOOL vekSockInit(void) {
    return startup(TRUE);
}
#else
BOOL vekSockInit(BOOL bThreaded) {
    return startup(bThreaded);
}
#endif

int vekSockCleanup(void) {
    closeWindow();
    if (gThread) {
        waitThread();
        CloseHandle(gThread);
        gThread = NULL;
    }
    if (gWindowReady) {
        CloseHandle(gWindowReady);
        gWindowReady = NULL;
    }
    vekHookSockets(NULL);
    // Sockets go first: closing one drops its pending datagrams.
    registry() = vekListClose(registry());
    pending() = vekListClose(pending());
    return WSACleanup();
}
