// The SMTP sender: each send runs on a thread of its own with a hidden callback window that owns
// the socket; the conversation (greeting, EHLO or HELO, AUTH when offered and wanted, MAIL FROM,
// RCPT TO, DATA, the text, QUIT) runs on that window's socket notifications.
#include "mail_message.h"

#include "vekutil.h"

#include <memory>
#include <string.h>

using namespace vek::mail;

namespace {

constexpr const char* kClassName = "SmtpCallback";
constexpr UINT kSocketMessage = 1034;
constexpr DWORD kResolveTag = 100;
constexpr WORD kSmtpPort = 25;
constexpr size_t kMaxReply = 16384;
constexpr int kMaxSend = 65536;

// Where the context stands, as callers may read it.
enum ContextState : DWORD {
    kAwaitGreeting = 0,
    kMailSent = 1,
    kRcptSent = 2,
    kDataSent = 3,
    kSendingText = 4,
    kFinished = 5,
};

// The engine's own finer steps.
enum class Step {
    Greeting,
    Ehlo,
    Helo,
    AuthPlain,
    AuthLoginUser,
    AuthLoginPassword,
    AuthDone,
    Mail,
    Rcpt,
    Data,
    Text,
    EndOfData,
    Over,
};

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

// The envelope address of a header text such as "Name <user@host>".
std::string envelopeAddress(LPCSTR text) {
    std::string s = text ? text : "";
    size_t open = s.rfind('<');
    size_t close = s.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return s.substr(open + 1, close - open - 1);
    size_t first = s.find_first_not_of(" \t");
    size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The name this machine introduces itself with.
std::string helloName() {
    char name[256] = "";
    DWORD size = sizeof name;
    if (!GetComputerName(name, &size) || !*name) return "localhost";
    return name;
}

// The AUTH mechanisms an EHLO reply offers ("250-AUTH LOGIN PLAIN", or the older "AUTH=LOGIN").
std::string authMechanisms(const std::string& reply) {
    std::string found;
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos) end = reply.size();
        std::string line = reply.substr(start, end - start);
        start = end + 1;
        if (line.size() < 9) continue;
        std::string keyword = line.substr(4, 5);
        for (char& c : keyword)
            c = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
        if (keyword == "AUTH " || keyword == "AUTH=") found += " " + line.substr(9) + " ";
    }
    for (char& c : found) {
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        if (c == '\r' || c == '\t') c = ' ';
    }
    return found;
}

bool offers(const std::string& mechanisms, const char* name) {
    return mechanisms.find(std::string(" ") + name + " ") != std::string::npos;
}

class Session {
public:
    Session(PVEK_SMTP pSmtp, HWND hWnd) : smtp_(pSmtp), hwnd_(hWnd), text_(pSmtp) {
        owner_ = pSmtp->hOwner;
    }

    LRESULT onSocket(WPARAM kind, const VEK_HANDLE* h);
    void onTimeout() { networkError(gSockErrorString(WSAETIMEDOUT)); }
    // Cancelled, or the context cleaned from another thread: no word to the owner.
    void abandon() {
        if (step_ == Step::Over) return;
        step_ = Step::Over;
        releaseContext(smtp_);
        DestroyWindow(hwnd_);
    }

private:
    void onRead();
    void onReply();
    void sendLine(const std::string& line);
    void flush();
    void pumpText();
    void progress(WPARAM step) { PostMessage(owner_, WM_VEKSMTP_PROGRESS, step, 0); }
    void fail(WPARAM code, const std::string& text);
    void networkError(LPCSTR name) { fail(VEK_SMTP_ERR_NETWORK, name ? name : ""); }
    void finish();
    void afterHello();
    void sendMail();
    void watch() { SetTimer(hwnd_, kTimeoutTimer, VEK_MAIL_TIMEOUT, NULL); }

    PVEK_SMTP smtp_;
    HWND hwnd_;
    HWND owner_;
    MessageText text_;
    LineReader reader_;
    Step step_ = Step::Greeting;
    std::string reply_;    // the reply being collected, every line with its CR LF
    std::string features_; // what EHLO offered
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
    while (outSent_ < out_.size() && step_ != Step::Over) {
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
    while (step_ == Step::Text && out_.empty()) {
        if (text_.finished()) {
            step_ = Step::EndOfData;
            watch();
            return;
        }
        if (!text_.nextPiece(out_)) {
            // The server must not deliver half a message: hang up before the closing dot.
            fail(VEK_SMTP_ERR_DATA, "Attachment not readable: " + text_.failedPath());
            return;
        }
        flush();
    }
}

void Session::fail(WPARAM code, const std::string& text) {
    if (step_ == Step::Over) return;
    step_ = Step::Over;
    KillTimer(hwnd_, kTimeoutTimer);
    vekFree(smtp_->szReply);
    smtp_->szReply = heapCopy(text);
    LPCSTR reply = smtp_->szReply;
    releaseContext(smtp_);
    PostMessage(owner_, WM_VEKSMTP_ERROR, code, (LPARAM)reply);
    DestroyWindow(hwnd_);
}

void Session::finish() {
    sendLine("QUIT");
    KillTimer(hwnd_, kTimeoutTimer);
    step_ = Step::Over;
    smtp_->dwState = kFinished;
    vekDebug("Finished, posting message\n");
    releaseContext(smtp_);
    SendMessage(owner_, WM_VEKSMTP_PROGRESS, VEK_SMTP_STEP_DONE, 0);
    DestroyWindow(hwnd_);
}

void Session::sendMail() {
    step_ = Step::Mail;
    smtp_->dwState = kMailSent;
    sendLine("MAIL FROM:<" + envelopeAddress(smtp_->szSender) + ">");
    progress(VEK_SMTP_STEP_MAIL);
}

void Session::afterHello() {
    std::string mechanisms = authMechanisms(features_);
    if (!smtp_->szPassword || mechanisms.empty()) return sendMail();
    std::string user = smtp_->szUser ? smtp_->szUser : envelopeAddress(smtp_->szSender);
    std::string password = smtp_->szPassword;
    if (offers(mechanisms, "PLAIN")) {
        step_ = Step::AuthPlain;
        sendLine("AUTH PLAIN " + base64(std::string(1, '\0') + user + '\0' + password, 0));
    } else if (offers(mechanisms, "LOGIN")) {
        step_ = Step::AuthLoginUser;
        sendLine("AUTH LOGIN");
    } else {
        sendMail();
    }
}

void Session::onReply() {
    std::string code = reply_.substr(0, 3);
    std::string reply;
    reply.swap(reply_);
    auto is = [&](const char* expected) { return code == expected; };
    switch (step_) {
    case Step::Greeting:
        if (!is("220")) return fail(VEK_SMTP_ERR_GREETING, reply);
        step_ = Step::Ehlo;
        return sendLine("EHLO " + helloName());
    case Step::Ehlo:
        if (is("250")) {
            features_ = reply;
            return afterHello();
        }
        // A server of the older protocol knows only HELO.
        if (code[0] != '5') return fail(VEK_SMTP_ERR_GREETING, reply);
        step_ = Step::Helo;
        return sendLine("HELO " + helloName());
    case Step::Helo:
        if (!is("250")) return fail(VEK_SMTP_ERR_GREETING, reply);
        return sendMail();
    case Step::AuthPlain:
    case Step::AuthDone:
        if (!is("235")) return fail(VEK_SMTP_ERR_LOGIN, reply);
        return sendMail();
    case Step::AuthLoginUser:
        if (!is("334")) return fail(VEK_SMTP_ERR_LOGIN, reply);
        step_ = Step::AuthLoginPassword;
        return sendLine(base64(smtp_->szUser ? smtp_->szUser : envelopeAddress(smtp_->szSender), 0));
    case Step::AuthLoginPassword:
        if (!is("334")) return fail(VEK_SMTP_ERR_LOGIN, reply);
        step_ = Step::AuthDone;
        return sendLine(base64(smtp_->szPassword ? smtp_->szPassword : "", 0));
    case Step::Mail:
        if (!is("250")) return fail(VEK_SMTP_ERR_SENDER, reply);
        step_ = Step::Rcpt;
        smtp_->dwState = kRcptSent;
        sendLine("RCPT TO:<" + envelopeAddress(smtp_->szRecipient) + ">");
        return progress(VEK_SMTP_STEP_RCPT);
    case Step::Rcpt:
        if (!is("250") && !is("251")) return fail(VEK_SMTP_ERR_RECIPIENT, reply);
        step_ = Step::Data;
        smtp_->dwState = kDataSent;
        sendLine("DATA");
        return progress(VEK_SMTP_STEP_DATA);
    case Step::Data:
        if (!is("354")) return fail(VEK_SMTP_ERR_DATA, reply);
        step_ = Step::Text;
        smtp_->dwState = kSendingText;
        smtp_->dwPart = 0;
        smtp_->dwSent = 0;
        progress(VEK_SMTP_STEP_TEXT);
        return pumpText();
    case Step::EndOfData:
        // Only the server's word that it took the message makes the send a success.
        if (!is("250")) return fail(VEK_SMTP_ERR_DATA, reply);
        return finish();
    case Step::Text:
    case Step::Over:
        return;
    }
}

void Session::onRead() {
    char buffer[kReadChunk];
    int n = vekSockRecv(smtp_->pSock, buffer, sizeof buffer);
    if (n <= 0) return;
    watch();
    reader_.feed(buffer, (size_t)n, [&](std::string_view line) {
        if (step_ == Step::Over) return false;
        if (reply_.size() < kMaxReply) {
            reply_.append(line);
            reply_ += "\r\n";
        }
        // "250-" goes on with another line; "250 " or a bare code ends the reply.
        if (line.size() >= 4 && line[3] == '-') return true;
        onReply();
        return true;
    });
}

LRESULT Session::onSocket(WPARAM kind, const VEK_HANDLE* h) {
    if (step_ == Step::Over || !h || h->pSock != smtp_->pSock) return 0;
    switch (kind) {
    case NM_SOCK_ASYNC:
        if (!vekSockConnect(smtp_->pSock, (const SOCKADDR_IN*)h->szData) && step_ != Step::Over)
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
        if (h->dwID == VEK_SOCK_CLOSE && step_ != Step::Over)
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
    pSmtp->dwState = kAwaitGreeting;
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
