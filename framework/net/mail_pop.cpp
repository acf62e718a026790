// The POP3 checker: one check of one account logs in, asks STAT, lists the messages when the
// mailbox changed and reads each one's header lines, on the socket notifications of a hidden
// callback window that lives on the owner's thread for the length of the check.
#include "mail_internal.h"

#include "vekutil.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

using namespace vek::mail;

namespace {

constexpr const char* kClassName = "PopCallback";
constexpr const char* kWindowTitle = "Pop Callback";
constexpr UINT kSocketMessage = 1034;
constexpr WORD kPopPort = 110;

enum State : DWORD {
    kAwaitGreeting = 0,
    kUserSent = 1,
    kPassSent = 2,
    kStatSent = 3,
    kListSent = 4,
    kHeadersAsked = 5,
    kFinished = 6,
};

// What a running check keeps beside the account record.
struct Session {
    LineReader reader;
    std::string reply;      // the reply text handed to the owner with a failure
    bool multiLine = false; // inside a listing or a message's lines, up to the lone dot
    bool useRetr = false;   // the server has no TOP: whole messages are read instead
    bool bodyReached = false;
    bool over = false;
};

Session* sessionOf(PVEK_POP_ACCOUNT a) {
    return (Session*)a->pSession;
}

void freeMessage(LPVOID pRecord) {
    auto* m = (PVEK_POP_MESSAGE)pRecord;
    vekFree(m->szFrom);
    vekFree(m->szTo);
    vekFree(m->szSubject);
    vekFree(m->szDate);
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

bool startsWith(std::string_view line, const char* prefix) {
    size_t n = strlen(prefix);
    return line.size() >= n && strncasecmp(line.data(), prefix, n) == 0;
}

void send(PVEK_POP_ACCOUNT a, const std::string& command) {
    std::string line = command + "\r\n";
    // The wait for the answer starts before the command can reach the server.
    SetTimer(a->hCallback, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL);
    vekSockSend(a->pSock, line.data(), (int)line.size());
}

void progress(PVEK_POP_ACCOUNT a, WPARAM step) {
    PostMessage(a->hOwner, WM_VEKPOP_PROGRESS, step, (LPARAM)a->dwTag);
}

// Ends the conversation: QUIT, the socket closed, the callback window gone once this message is
// handled.
void endCheck(PVEK_POP_ACCOUNT a) {
    Session* s = sessionOf(a);
    s->over = true;
    if (a->pSock) send(a, "QUIT");
    a->pSock = vekSockClose(a->pSock);
    a->dwState = kFinished;
    KillTimer(a->hCallback, kTimeoutTimer);
    PostMessage(a->hCallback, WM_CLOSE, 0, 0);
}

void fail(PVEK_POP_ACCOUNT a, WPARAM code, std::string_view text) {
    Session* s = sessionOf(a);
    if (s->over) return;
    s->reply.assign(text);
    if (code != VEK_POP_ERR_NETWORK) s->reply += "\r\n";
    endCheck(a);
    PostMessage(a->hOwner, WM_VEKPOP_ERROR, code, (LPARAM)s->reply.c_str());
}

void finish(PVEK_POP_ACCOUNT a) {
    endCheck(a);
    progress(a, VEK_POP_STEP_DONE);
}

PVEK_POP_MESSAGE currentMessage(PVEK_POP_ACCOUNT a) {
    return (PVEK_POP_MESSAGE)vekListGetIndex(a->pMessages, (int)a->dwCurrent);
}

// Asks for the headers of the current message, or finishes when none is left.
void askHeaders(PVEK_POP_ACCOUNT a) {
    PVEK_POP_MESSAGE m = currentMessage(a);
    while (m && m->bHeaders) {
        a->dwCurrent++;
        m = currentMessage(a);
    }
    if (!m) return finish(a);
    Session* s = sessionOf(a);
    s->bodyReached = false;
    a->dwState = kHeadersAsked;
    char command[64];
    snprintf(command, sizeof command, s->useRetr ? "RETR %lu" : "TOP %lu 0",
             (unsigned long)m->dwNumber);
    send(a, command);
}

void onStat(PVEK_POP_ACCOUNT a, std::string_view line) {
    if (!startsWith(line, "+OK")) return fail(a, VEK_POP_ERR_STAT, line);
    std::string rest(line.substr(3));
    char* end = NULL;
    unsigned long count = strtoul(rest.c_str(), &end, 10);
    if (end == rest.c_str() || (*end != ' ' && *end != '\0'))
        return fail(a, VEK_POP_ERR_STAT, line);
    unsigned long size = strtoul(end, NULL, 10);
    a->dwCount = (DWORD)count;
    if (count == 0 || size == a->dwMailboxSize) return finish(a);
    a->dwMailboxSize = (DWORD)size;
    a->dwCurrent = 0;
    // Numbers hold within one session only: the new listing replaces the old one.
    if (a->pMessages) vekListFreeAll(a->pMessages);
    a->dwState = kListSent;
    send(a, "LIST");
    progress(a, VEK_POP_STEP_STAT);
}

void onListLine(PVEK_POP_ACCOUNT a, std::string_view line, bool end) {
    if (end) {
        sessionOf(a)->multiLine = false;
        return askHeaders(a);
    }
    std::string text(line);
    unsigned long number = strtoul(text.c_str(), NULL, 10);
    if (number == 0 || !a->pMessages || a->pMessages->count >= a->dwCount) return;
    auto* m = (PVEK_POP_MESSAGE)vekListAlloc(a->pMessages, sizeof(VEK_POP_MESSAGE));
    if (m) m->dwNumber = (DWORD)number;
}

void keepHeader(LPSTR* field, std::string_view value) {
    size_t skip = 0;
    while (skip < value.size() && (value[skip] == ' ' || value[skip] == '\t'))
        skip++;
    vekFree(*field);
    *field = heapCopy(value.substr(skip));
}

void onHeaderLine(PVEK_POP_ACCOUNT a, std::string_view line, bool end) {
    Session* s = sessionOf(a);
    PVEK_POP_MESSAGE m = currentMessage(a);
    if (end) {
        s->multiLine = false;
        if (m) m->bHeaders = TRUE;
        a->dwCurrent++;
        return askHeaders(a);
    }
    if (s->bodyReached || !m) return;
    if (line.empty()) {
        s->bodyReached = true; // what follows is the body of a whole message
        return;
    }
    struct Field {
        const char* name;
        LPSTR* target;
    };
    const Field fields[] = {{"Subject:", &m->szSubject},
                           {"Date:", &m->szDate},
                           {"From:", &m->szFrom},
                           {"To:", &m->szTo}};
    for (const Field& f : fields) {
        if (startsWith(line, f.name)) return keepHeader(f.target, line.substr(strlen(f.name)));
    }
}

// One line of the server's talk.
void onLine(PVEK_POP_ACCOUNT a, std::string_view line) {
    Session* s = sessionOf(a);
    if (s->multiLine) {
        // The lone dot ends the lines; a line of the text that begins with a dot comes with a
        // second one in front.
        bool end = line == ".";
        if (!end && !line.empty() && line[0] == '.') line.remove_prefix(1);
        if (a->dwState == kListSent) return onListLine(a, line, end);
        return onHeaderLine(a, line, end);
    }
    bool ok = startsWith(line, "+OK");
    switch (a->dwState) {
    case kAwaitGreeting:
        if (!ok) return fail(a, VEK_POP_ERR_LOGIN, line);
        a->dwState = kUserSent;
        send(a, std::string("USER ") + a->szUser);
        return progress(a, VEK_POP_STEP_USER);
    case kUserSent:
        if (!ok) return fail(a, VEK_POP_ERR_LOGIN, line);
        a->dwState = kPassSent;
        send(a, std::string("PASS ") + a->szPassword);
        return progress(a, VEK_POP_STEP_PASS);
    case kPassSent:
        if (!ok) return fail(a, VEK_POP_ERR_LOGIN, line);
        a->dwState = kStatSent;
        send(a, "STAT");
        return progress(a, VEK_POP_STEP_STAT);
    case kStatSent:
        return onStat(a, line);
    case kListSent:
        if (!ok) return fail(a, VEK_POP_ERR_LIST, line);
        if (!a->pMessages) {
            a->pMessages = vekListCreate();
            if (a->pMessages) vekListSetCleanup(a->pMessages, freeMessage);
        }
        s->multiLine = true;
        return;
    case kHeadersAsked:
        if (ok) {
            s->multiLine = true;
            return;
        }
        // TOP is optional in POP3: a server without it gives the whole message instead.
        if (!s->useRetr) {
            s->useRetr = true;
            return askHeaders(a);
        }
        return fail(a, VEK_POP_ERR_TOP, line);
    }
}

void onRead(PVEK_POP_ACCOUNT a) {
    char buffer[kReadChunk];
    int n = vekSockRecv(a->pSock, buffer, sizeof buffer);
    if (n <= 0) return;
    SetTimer(a->hCallback, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL);
    sessionOf(a)->reader.feed(buffer, (size_t)n, [&](std::string_view line) {
        if (sessionOf(a)->over) return false;
        onLine(a, line);
        return true;
    });
}

LRESULT CALLBACK callbackProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* a = (PVEK_POP_ACCOUNT)GetWindowLongPtr(hWnd, GWLP_USERDATA);
    Session* s = a ? sessionOf(a) : NULL;
    switch (uMsg) {
    case kSocketMessage: {
        const VEK_HANDLE* h = (const VEK_HANDLE*)lParam;
        if (!s || s->over || !h || h->pSock != a->pSock) return 0;
        if (wParam == NM_SOCK_ERROR && h->dwID != WSAEWOULDBLOCK)
            fail(a, VEK_POP_ERR_NETWORK, h->szMsg ? h->szMsg : "");
        if (wParam == NM_SOCK_EVENT && h->dwID == VEK_SOCK_READ) onRead(a);
        if (wParam == NM_SOCK_EVENT && h->dwID == VEK_SOCK_CLOSE)
            fail(a, VEK_POP_ERR_NETWORK, gSockErrorString(WSAEDISCON));
        return 0;
    }
    case WM_TIMER:
        if (s && !s->over && wParam == kTimeoutTimer)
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
    a->pSession = new Session;
    a->hCallback = hWnd;
    a->pSock = pSock;
    a->dwState = kAwaitGreeting;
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
    progress(a, VEK_POP_STEP_CONNECTING);
    return TRUE;
}

BOOL vekPOPTerminate(PVEK_POP pPop) {
    if (!pPop) return FALSE;
    pPop->pAccounts = vekListClose(pPop->pAccounts);
    return TRUE;
}
