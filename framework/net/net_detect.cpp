// Network detection: a dial-up connection through the remote-access service, a name look-up to
// see whether any network answers, and the Windows family.
#include "vekdetect.h"

#include <ras.h>

#include <mutex>
#include <vector>

namespace {

typedef DWORD(APIENTRY* EnumConnectionsProc)(LPRASCONNA, LPDWORD, LPDWORD);
typedef DWORD(APIENTRY* GetConnectStatusProc)(HRASCONN, LPRASCONNSTATUSA);

constexpr const char* kForwarderClass = "vekDetectForward";
constexpr UINT kForwardMessage = WM_USER + 1;

std::mutex gDetectLock;
HMODULE gRemoteAccess;     // kept loaded after a call that found a connection
PVEK_SOCKET gDetectSocket; // the last look-up's socket
HWND gDetectOwner;         // where its outcome goes
UINT gDetectMessage;
HWND gForwarder;           // hears the look-ups on the caller's thread

// A look-up that was under way when the next call began may still answer; only the latest
// look-up's answer reaches the owner.
LRESULT CALLBACK forwardProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != kForwardMessage) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    const VEK_HANDLE* h = (const VEK_HANDLE*)lParam;
    HWND owner = NULL;
    UINT message = 0;
    {
        std::lock_guard<std::mutex> lock(gDetectLock);
        if (h && h->pSock == gDetectSocket) {
            owner = gDetectOwner;
            message = gDetectMessage;
        }
    }
    return owner ? SendMessage(owner, message, wParam, lParam) : 0;
}

HWND forwarder() {
    if (gForwarder && IsWindow(gForwarder) &&
        GetWindowThreadProcessId(gForwarder, NULL) == GetCurrentThreadId())
        return gForwarder;
    WNDCLASS wc = {};
    wc.lpfnWndProc = forwardProc;
    wc.lpszClassName = kForwarderClass;
    RegisterClass(&wc); // fails harmlessly once the class exists
    gForwarder = CreateWindow(kForwarderClass, kForwarderClass, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                              NULL, NULL);
    return gForwarder;
}

bool anyConnected(EnumConnectionsProc enumConnections, GetConnectStatusProc getStatus) {
    std::vector<RASCONNA> entries(1);
    entries[0].dwSize = sizeof(RASCONNA);
    DWORD bytes = sizeof(RASCONNA);
    DWORD count = 0;
    DWORD result = enumConnections(entries.data(), &bytes, &count);
    // With more connections than one entry holds, ask again with room for all of them: the one
    // that is up may be any of them.
    if (result == ERROR_BUFFER_TOO_SMALL && bytes > sizeof(RASCONNA)) {
        entries.assign(bytes / sizeof(RASCONNA) + 1, RASCONNA{});
        entries[0].dwSize = sizeof(RASCONNA);
        bytes = (DWORD)(entries.size() * sizeof(RASCONNA));
        result = enumConnections(entries.data(), &bytes, &count);
    }
    if (result != ERROR_SUCCESS) return false;
    for (DWORD i = 0; i < count && i < entries.size(); i++) {
        RASCONNSTATUSA status = {};
        status.dwSize = sizeof status;
        if (getStatus(entries[i].hrasconn, &status) == ERROR_SUCCESS &&
            status.rasconnstate == RASCS_Connected)
            return true;
    }
    return false;
}

} // namespace

int vekDetectDialup(void) {
    std::lock_guard<std::mutex> lock(gDetectLock);
    if (gRemoteAccess) {
        FreeLibrary(gRemoteAccess);
        gRemoteAccess = NULL;
    }
    HMODULE hLib = LoadLibrary("rasapi32.dll");
    if (!hLib) return 0;
    auto enumConnections = (EnumConnectionsProc)GetProcAddress(hLib, "RasEnumConnectionsA");
    auto getStatus = (GetConnectStatusProc)GetProcAddress(hLib, "RasGetConnectStatusA");
    if (enumConnections && getStatus && anyConnected(enumConnections, getStatus)) {
        gRemoteAccess = hLib;
        return 1;
    }
    FreeLibrary(hLib);
    return 0;
}

BOOL vekDetectLAN(HWND hOwner, UINT uMsg, DWORD dwTag, LPCSTR szHost) {
    HWND hForward = forwarder();
    // The new socket is made before the old one goes, so that it cannot take the old record's
    // place and receive the old look-up's answer.
    PVEK_SOCKET pSock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    PVEK_SOCKET pOld = NULL;
    {
        std::lock_guard<std::mutex> lock(gDetectLock);
        pOld = gDetectSocket;
        gDetectSocket = pSock;
        gDetectOwner = hOwner;
        gDetectMessage = uMsg;
    }
    // Closed without the lock: closing waits for the socket thread, and meanwhile this thread
    // forwards what is sent to it, which takes the lock. An answer for the old socket that
    // arrives meanwhile is no longer the detection's; the new look-up starts after.
    // A record left from before the layer last stopped may share the new one's address.
    if (pOld != pSock) vekSockClose(pOld);
    if (!pSock) return FALSE;
    vekSockSetWindowHandler(pSock, hForward ? hForward : hOwner, hForward ? kForwardMessage : uMsg);
    return vekSockResolveAsync(pSock, dwTag, szHost ? szHost : VEK_DETECT_DEFAULT_HOST, 80);
}

int vekOSInfo(LPOSVERSIONINFOEX pInfo) {
    if (!pInfo) return VEK_OS_UNKNOWN;
    pInfo->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEX);
    if (!GetVersionEx((LPOSVERSIONINFO)pInfo)) {
        pInfo->dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
        if (!GetVersionEx((LPOSVERSIONINFO)pInfo)) return VEK_OS_UNKNOWN;
    }
    if (pInfo->dwPlatformId == VER_PLATFORM_WIN32_NT) return VEK_OS_NT;
    if (pInfo->dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) return VEK_OS_UNKNOWN;
    if (pInfo->dwMajorVersion != 4) return pInfo->dwMajorVersion > 4 ? VEK_OS_98 : VEK_OS_95;
    return pInfo->dwMinorVersion == 0 ? VEK_OS_95 : VEK_OS_98;
}
