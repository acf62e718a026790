// The POP3 checker: one check of one account logs in, asks STAT, lists the messages when the
// mailbox changed and reads each one's header lines, on the socket notifications of a hidden
// callback window that lives on the owner's thread for the length of the check.
#include "mail_pop_talk.h"

#include "vekutil.h"

#include <string.h>

using namespace vek::mail;

namespace {

constexpr const char* kClassName = "PopCallback";
constexpr const char* kWindowTitle = "Pop Callback";
constexpr UINT kSocketMessage = 1034;
constexpr WORD kPopPort = 110;

// The link of a running check: commands go to the account's socket, news to the owner, and the
// callback window goes once the conversation is over.
class SocketLink : public PopLink {
public:
    explicit SocketLink(PVEK_POP_ACCOUNT account) : a_(account) {}
    void command(const std::string& line) override {
        if (!a_->pSock) return;
        std::string wire = line + "\r\n";
        // The wait for the answer starts before the command can reach the server.
        SetTimer(a_->hCallback, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL);
        vekSockSend(a_->pSock, wire.data(), (int)wire.size());
    }
    void progress(WPARAM step) override {
        PostMessage(a_->hOwner, WM_VEKPOP_PROGRESS, step, (LPARAM)a_->dwTag);
    }
    void close() override {
        a_->pSock = vekSockClose(a_->pSock);
        KillTimer(a_->hCallback, kTimeoutTimer);
        PostMessage(a_->hCallback, WM_CLOSE, 0, 0);
    }
    void failed(WPARAM code, LPCSTR text) override {
        PostMessage(a_->hOwner, WM_VEKPOP_ERROR, code, (LPARAM)text);
    }

private:
    PVEK_POP_ACCOUNT a_;
};

// What a running check keeps beside the account record.
struct Session {
    explicit Session(PVEK_POP_ACCOUNT account) : link(account), talk(account, link) {}
    SocketLink link;
    PopTalk talk;
};

Session* sessionOf(PVEK_POP_ACCOUNT a) {
    return (Session*)a->pSession;
}

void freeAccount(LPVOID pRecord) {
    auto* a = (PVEK_POP_ACCOUNT)pRecord;
    if (a->hCallback && IsWindow(a->hCallback)) DestroyWindow(a->hCallback);
    a->pSock = vekSockClose(a->pSock);
    delete sessionOf(a);
    vekFree(a->szUser);
    if (a->szPassword) memset(a->szPassword, 0, strlen(a->szPassword));
    vekFree(a->szPassword);
    vekFree(a->szHost);
    vekListClose(a->pMessages);
}

void fail(PVEK_POP_ACCOUNT a, WPARAM code, std::string_view text) {
    sessionOf(a)->talk.fail(code, text);
}

void onRead(PVEK_POP_ACCOUNT a) {
    char buffer[kReadChunk];
    int n = vekSockRecv(a->pSock, buffer, sizeof buffer);
    if (n <= 0) return;
    SetTimer(a->hCallback, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL);
    sessionOf(a)->talk.feed(buffer, (size_t)n);
}

LRESULT CALLBACK callbackProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* a = (PVEK_POP_ACCOUNT)GetWindowLongPtr(hWnd, GWLP_USERDATA);
    Session* s = a ? sessionOf(a) : NULL;
    switch (uMsg) {
    case kSocketMessage: {
        const VEK_HANDLE* h = (const VEK_HANDLE*)lParam;
        if (!s || s->talk.over() || !h || h->pSock != a->pSock) return 0;
        if (wParam == NM_SOCK_ERROR && h->dwID != WSAEWOULDBLOCK)
            fail(a, VEK_POP_ERR_NETWORK, h->szMsg ? h->szMsg : "");
        if (wParam == NM_SOCK_EVENT && h->dwID == VEK_SOCK_READ) onRead(a);
        if (wParam == NM_SOCK_EVENT && h->dwID == VEK_SOCK_CLOSE)
            fail(a, VEK_POP_ERR_NETWORK, gSockErrorString(WSAEDISCON));
        return 0;
    }
    case WM_TIMER:
        if (s && !s->talk.over() && wParam == kTimeoutTimer)
            fail(a, VEK_POP_ERR_NETWORK, gSockErrorString(WSAETIMEDOUT));
        return 0;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        if (a && a->hCallback == hWnd) a->hCallback = NULL;
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

} // namespace

BOOL vekPOPInit(PVEK_POP pPop, HWND hOwner) {
    if (!pPop || !hOwner) return FALSE;
    pPop->hOwner = hOwner;
    pPop->pAccounts = NULL;
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = callbackProc;
    wc.hInstance = (HINSTANCE)GetWindowLongPtr(hOwner, GWLP_HINSTANCE);
    wc.lpszClassName = kClassName;
    RegisterClass(&wc); // fails harmlessly once the class exists
    return TRUE;
}

BOOL vekPOPAddAccount(LPCSTR szHost, LPCSTR szUser, LPCSTR szPassword, PVEK_POP pPop) {
    if (!pPop) return FALSE;
    // A line break would end the command early and smuggle another one in.
    if (hasLineBreak(szHost) || hasLineBreak(szUser) || hasLineBreak(szPassword)) return FALSE;
    if (!pPop->pAccounts) {
        pPop->pAccounts = vekListCreate();
        if (!pPop->pAccounts) return FALSE;
        vekListSetCleanup(pPop->pAccounts, freeAccount);
    }
    auto* a = (PVEK_POP_ACCOUNT)vekListAlloc(pPop->pAccounts, sizeof(VEK_POP_ACCOUNT));
    if (!a) return FALSE;
    a->dwTag = VEK_POP_TAG;
    a->hOwner = pPop->hOwner;
    a->szHost = vekStrDup(szHost ? szHost : "");
    a->szUser = vekStrDup(szUser ? szUser : "");
    a->szPassword = vekStrDup(szPassword ? szPassword : "");
    return TRUE;
}

BOOL vekPOPCheckAccount(int nIndex, PVEK_POP pPop) {
    if (!pPop || !pPop->pAccounts) return FALSE;
    auto* a = (PVEK_POP_ACCOUNT)vekListGetIndex(pPop->pAccounts, nIndex);
    // One check of an account at a time.
    if (!a || (a->hCallback && IsWindow(a->hCallback))) return FALSE;
    HINSTANCE hInstance = (HINSTANCE)GetWindowLongPtr(a->hOwner, GWLP_HINSTANCE);
    HWND hWnd = CreateWindow(kClassName, kWindowTitle, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                             hInstance, NULL);
    if (!hWnd) return FALSE;
    PVEK_SOCKET pSock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    if (!pSock) {
        DestroyWindow(hWnd);
        return FALSE;
    }
    delete sessionOf(a);
    a->hCallback = hWnd;
    a->pSock = pSock;
    a->pSession = new Session(a);
    SetWindowLongPtr(hWnd, GWLP_USERDATA, (LONG_PTR)a);
    vekSockSetWindowHandler(pSock, hWnd, kSocketMessage);
    vekSockNotify(pSock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    SetTimer(hWnd, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL);
    ServerAddress server = splitServer(a->szHost, kPopPort);
    SOCKADDR_IN addr;
    if (!vekSockResolve(server.host.c_str(), server.port, &addr)) {
        fail(a, VEK_POP_ERR_NETWORK, gSockErrorString(WSAHOST_NOT_FOUND));
        return TRUE;
    }
    if (!vekSockConnect(pSock, &addr)) {
        // The socket layer has told the callback window already when it could.
        fail(a, VEK_POP_ERR_NETWORK, gSockErrorString(0));
        return TRUE;
    }
    sessionOf(a)->link.progress(VEK_POP_STEP_CONNECTING);
    return TRUE;
}

BOOL vekPOPTerminate(PVEK_POP pPop) {
    if (!pPop) return FALSE;
    pPop->pAccounts = vekListClose(pPop->pAccounts);
    return TRUE;
}
