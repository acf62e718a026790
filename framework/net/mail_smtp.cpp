// The SMTP sender: each send runs on a thread of its own with a hidden callback window that owns
// the socket; the conversation (greeting, EHLO or HELO, AUTH when offered and wanted, MAIL FROM,
// RCPT TO, DATA, the text, QUIT) runs on that window's socket notifications.
#include "mail_message.h"
#include "mail_smtp_talk.h"

#include "vekutil.h"

#include <memory>
#include <string.h>

using namespace vek::mail;

namespace {

constexpr const char* kClassName = "SmtpCallback";
constexpr UINT kSocketMessage = 1034;
constexpr DWORD kResolveTag = 100;
constexpr WORD kSmtpPort = 25;
constexpr int kMaxSend = 65536;

void freeFile(LPVOID pRecord) {
    vekFree(((PVEK_SMTP_FILE)pRecord)->szPath);
}

void wipeAndFree(LPSTR& text) {
    if (text)
        for (volatile char* p = text; *p; p++)
            *p = 0;
    vekFree(text);
    text = NULL;
}

void freeText(LPSTR& text) {
    vekFree(text);
    text = NULL;
}

// Frees what one send uses; the owner and the last failure's reply stay.
void releaseContext(PVEK_SMTP pSmtp) {
    freeText(pSmtp->szRecipient);
    freeText(pSmtp->szSender);
    freeText(pSmtp->szSubject);
    freeText(pSmtp->szText);
    freeText(pSmtp->szHost);
    freeText(pSmtp->szUser);
    wipeAndFree(pSmtp->szPassword);
    pSmtp->pAttachments = vekListClose(pSmtp->pAttachments);
    pSmtp->pSock = vekSockClose(pSmtp->pSock);
    pSmtp->hCallback = NULL;
}

// The send's link: commands and the message text go to the socket as it takes them, news to the
// owner; the callback window (and with it the thread) goes once the conversation is over.
class Session : public SmtpLink {
public:
    Session(PVEK_SMTP pSmtp, HWND hWnd)
        : smtp_(pSmtp), hwnd_(hWnd), owner_(pSmtp->hOwner), text_(pSmtp), talk_(pSmtp, *this) {}

    LRESULT onSocket(WPARAM kind, const VEK_HANDLE* h);
    void onTimeout() { networkError(gSockErrorString(WSAETIMEDOUT)); }
    // Cancelled, or the context cleaned from another thread: no word to the owner.
    void abandon() {
        if (!talk_.abandon()) return;
        releaseContext(smtp_);
        DestroyWindow(hwnd_);
    }

    void sendLine(const std::string& line) override;
    // Sent, as the last step is: a posted step would reach a busy owner after the sent one.
    void progress(WPARAM step) override { SendMessage(owner_, WM_VEKSMTP_PROGRESS, step, 0); }
    void startText() override { pumpText(); }
    void failed(WPARAM code, const std::string& text) override;
    void finished() override;

private:
    void onRead();
    void flush();
    void pumpText();
    void networkError(LPCSTR name) { talk_.fail(VEK_SMTP_ERR_NETWORK, name ? name : ""); }
    void watch() { SetTimer(hwnd_, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL); }

    PVEK_SMTP smtp_;
    HWND hwnd_;
    HWND owner_;
    MessageText text_;
    SmtpTalk talk_;
    std::string out_;      // wire bytes not yet taken by the socket
    size_t outSent_ = 0;
};

void Session::sendLine(const std::string& line) {
    out_ += line;
    out_ += "\r\n";
    // The wait for the answer starts before the command can reach the server.
    watch();
    flush();
}

void Session::flush() {
    while (outSent_ < out_.size() && !talk_.over()) {
        size_t left = out_.size() - outSent_;
        int n = vekSockSend(smtp_->pSock, out_.data() + outSent_, left < (size_t)kMaxSend ? (int)left : kMaxSend);
        // Nothing taken: the network would block; VEK_SOCK_WRITE brings us back.
        if (n <= 0) return;
        outSent_ += (size_t)n;
        watch();
    }
    if (outSent_ == out_.size()) {
        out_.clear();
        outSent_ = 0;
    }
}

void Session::pumpText() {
    while (talk_.sendingText() && out_.empty()) {
        if (text_.finished()) {
            talk_.textSent();
            watch();
            return;
        }
        if (!text_.nextPiece(out_)) {
            // The server must not deliver half a message: hang up before the closing dot.
            talk_.fail(VEK_SMTP_ERR_DATA, "Attachment not readable: " + text_.failedPath());
            return;
        }
        flush();
    }
}

void Session::failed(WPARAM code, const std::string& text) {
    KillTimer(hwnd_, kTimeoutTimer);
    vekFree(smtp_->szReply);
    smtp_->szReply = heapCopy(text);
    LPCSTR reply = smtp_->szReply;
    releaseContext(smtp_);
    PostMessage(owner_, WM_VEKSMTP_ERROR, code, (LPARAM)reply);
    DestroyWindow(hwnd_);
}

void Session::finished() {
    KillTimer(hwnd_, kTimeoutTimer);
    vekDebug("Finished, posting message\n");
    releaseContext(smtp_);
    SendMessage(owner_, WM_VEKSMTP_PROGRESS, VEK_SMTP_STEP_DONE, 0);
    DestroyWindow(hwnd_);
}

void Session::onRead() {
    char buffer[kReadChunk];
    int n = vekSockRecv(smtp_->pSock, buffer, sizeof buffer);
    if (n <= 0) return;
    watch();
    talk_.feed(buffer, (size_t)n);
}

LRESULT Session::onSocket(WPARAM kind, const VEK_HANDLE* h) {
    if (talk_.over() || !h || h->pSock != smtp_->pSock) return 0;
    switch (kind) {
    case NM_SOCK_ASYNC:
        if (!vekSockConnect(smtp_->pSock, (const SOCKADDR_IN*)h->szData) && !talk_.over())
            networkError(gSockErrorString(0));
        return 0;
    case NM_SOCK_ERROR:
        if (h->dwID == WSAEWOULDBLOCK) return 0;
        networkError(h->szMsg);
        return 0;
    case NM_SOCK_EVENT:
        if (h->dwID == VEK_SOCK_READ) onRead();
        if (h->dwID == VEK_SOCK_WRITE) {
            flush();
            pumpText();
        }
        if (h->dwID == VEK_SOCK_CLOSE && !talk_.over())
            networkError(gSockErrorString(WSAEDISCON));
        return 0;
    }
    return 0;
}

LRESULT CALLBACK callbackProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* session = (Session*)GetWindowLongPtr(hWnd, GWLP_USERDATA);
    switch (uMsg) {
    case kSocketMessage:
        return session ? session->onSocket(wParam, (const VEK_HANDLE*)lParam) : 0;
    case WM_TIMER:
        if (session && wParam == kTimeoutTimer) session->onTimeout();
        return 0;
    case WM_CLOSE:
        if (session) session->abandon();
        return 0;
    case WM_DESTROY:
        PostThreadMessage(GetCurrentThreadId(), WM_VEKSMTP_THREADEND, 0, 0);
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

struct StartRequest {
    PVEK_SMTP pSmtp;
    HANDLE ready; // set once the callback window exists (or could not be made)
};

DWORD WINAPI sendThread(LPVOID pParam) {
    auto* request = (StartRequest*)pParam;
    PVEK_SMTP pSmtp = request->pSmtp;
    HWND owner = pSmtp->hOwner;
    WNDCLASS wc = {};
    wc.lpfnWndProc = callbackProc;
    wc.hInstance = pSmtp->hInstance;
    wc.lpszClassName = kClassName;
    RegisterClass(&wc); // fails harmlessly once the class exists
    HWND hWnd = CreateWindow(kClassName, kClassName, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                             pSmtp->hInstance, NULL);
    if (!hWnd) {
        releaseContext(pSmtp);
        SetEvent(request->ready);
        PostMessage(owner, WM_VEKSMTP_ERROR, VEK_SMTP_ERR_NETWORK,
                    (LPARAM)gSockErrorString(WSAENOBUFS));
        return 0;
    }
    auto session = std::make_unique<Session>(pSmtp, hWnd);
    SetWindowLongPtr(hWnd, GWLP_USERDATA, (LONG_PTR)session.get());
    pSmtp->hCallback = hWnd;
    SetEvent(request->ready);

    ServerAddress server = splitServer(pSmtp->szHost, kSmtpPort);
    pSmtp->pSock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    vekSockSetWindowHandler(pSmtp->pSock, hWnd, kSocketMessage);
    if (!pSmtp->pSock ||
        !vekSockNotify(pSmtp->pSock,
                       VEK_SOCK_READ | VEK_SOCK_WRITE | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE) ||
        !vekSockResolveAsync(pSmtp->pSock, kResolveTag, server.host.c_str(), server.port)) {
        VEK_HANDLE h = {pSmtp->pSock, 0, WSAENOTSOCK, 0, NULL, gSockErrorString(WSAENOTSOCK), ""};
        session->onSocket(NM_SOCK_ERROR, &h);
    } else {
        SetTimer(hWnd, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL);
    }
    MSG msg;
    while (GetMessage(&msg, NULL, 0, 0) > 0) {
        if (msg.hwnd == NULL && msg.message == WM_VEKSMTP_THREADEND) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

bool sendRunning(PVEK_SMTP pSmtp) {
    return pSmtp->hCallback && IsWindow(pSmtp->hCallback);
}

// Runs the send's own clean-up on its thread and waits for it.
void stopRunningSend(PVEK_SMTP pSmtp) {
    HWND hWnd = pSmtp->hCallback;
    if (hWnd && IsWindow(hWnd)) SendMessage(hWnd, WM_CLOSE, 0, 0);
}

} // namespace

BOOL vekSMTPSetMessage(LPCSTR szSender, LPCSTR szRecipient, LPCSTR szSubject, LPCSTR szBody,
                       LPCSTR szHost, PVEK_SMTP pSmtp, HWND hOwner) {
    if (!pSmtp || !hOwner) return FALSE;
    // A line break would smuggle a command or a header of its own.
    if (hasLineBreak(szSender) || hasLineBreak(szRecipient) || hasLineBreak(szHost)) return FALSE;
    if (sendRunning(pSmtp)) return FALSE;
    pSmtp->hOwner = hOwner;
    freeText(pSmtp->szReply);
    LPSTR* texts[] = {&pSmtp->szSender, &pSmtp->szRecipient, &pSmtp->szSubject, &pSmtp->szText,
                      &pSmtp->szHost};
    LPCSTR values[] = {szSender, szRecipient, szSubject, szBody, szHost};
    for (int i = 0; i < 5; i++) {
        vekFree(*texts[i]);
        *texts[i] = vekStrDup(values[i] ? values[i] : "");
    }
    for (char* p = pSmtp->szSubject; p && *p; p++)
        if (*p == '\r' || *p == '\n') *p = ' ';
    pSmtp->hInstance = (HINSTANCE)GetWindowLongPtr(hOwner, GWLP_HINSTANCE);
    return TRUE;
}

BOOL vekSMTPSetLogin(LPCSTR szUser, LPCSTR szPassword, PVEK_SMTP pSmtp) {
    if (!pSmtp || hasLineBreak(szUser)) return FALSE;
    freeText(pSmtp->szUser);
    wipeAndFree(pSmtp->szPassword);
    pSmtp->szUser = szUser && *szUser ? vekStrDup(szUser) : NULL;
    pSmtp->szPassword = szPassword && *szPassword ? vekStrDup(szPassword) : NULL;
    return TRUE;
}

BOOL vekSMTPAttachFile(LPCSTR szPath, int nKind, PVEK_SMTP pSmtp) {
    if (!szPath || !pSmtp || nKind < VEK_SMTP_UUENCODE || nKind > VEK_SMTP_UUENCODE_END)
        return FALSE;
    if (!pSmtp->pAttachments) {
        pSmtp->pAttachments = vekListCreate();
        if (!pSmtp->pAttachments) return FALSE;
        vekListSetCleanup(pSmtp->pAttachments, freeFile);
    }
    auto* file = (PVEK_SMTP_FILE)vekListAlloc(pSmtp->pAttachments, sizeof(VEK_SMTP_FILE));
    if (!file) return FALSE;
    file->dwKind = (DWORD)nKind;
    file->szPath = vekStrDup(szPath);
    vekDebug("Total Files: %d\n", (int)pSmtp->pAttachments->count);
    return TRUE;
}

BOOL vekSMTPRemoveFile(int nIndex, PVEK_SMTP pSmtp) {
    if (!pSmtp || !pSmtp->pAttachments || sendRunning(pSmtp)) return FALSE;
    return vekListFreeIndex(pSmtp->pAttachments, nIndex);
}

BOOL vekSMTPSend(PVEK_SMTP pSmtp) {
    if (!pSmtp || !pSmtp->hOwner || !pSmtp->szHost || sendRunning(pSmtp)) return FALSE;
    PostMessage(pSmtp->hOwner, WM_VEKSMTP_PROGRESS, VEK_SMTP_STEP_MAIL, 0);
    pSmtp->dwState = kSmtpAwaitGreeting;
    pSmtp->dwSent = 0;
    pSmtp->dwPart = 0;
    StartRequest request = {pSmtp, CreateEvent(NULL, TRUE, FALSE, NULL)};
    if (!request.ready) return FALSE;
    HANDLE hThread = CreateThread(NULL, 0, sendThread, &request, 0, &pSmtp->dwThreadID);
    if (!hThread) {
        CloseHandle(request.ready);
        return FALSE;
    }
    // Once the callback window exists the send can be cancelled.
    WaitForSingleObject(request.ready, INFINITE);
    CloseHandle(request.ready);
    CloseHandle(hThread);
    return TRUE;
}

BOOL vekSMTPSendCancel(PVEK_SMTP pSmtp) {
    if (!pSmtp || !sendRunning(pSmtp)) return FALSE;
    stopRunningSend(pSmtp);
    return TRUE;
}

void vekSMTPClean(PVEK_SMTP pSmtp) {
    if (!pSmtp) return;
    if (sendRunning(pSmtp)) {
        if (GetWindowThreadProcessId(pSmtp->hCallback, NULL) != GetCurrentThreadId()) {
            stopRunningSend(pSmtp);
        } else {
            DestroyWindow(pSmtp->hCallback);
        }
    }
    releaseContext(pSmtp);
    freeText(pSmtp->szReply);
}
