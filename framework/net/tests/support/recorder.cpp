// Recording what the socket layer tells a test, in arrival order.
#include "recorder.h"

#include "vektest.h"

#include <chrono>
#include <thread>

Recorder& Recorder::the() {
    static Recorder recorder;
    return recorder;
}

void Recorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    heard_.clear();
    pauseIDs.clear();
    phase = 0;
}

void Recorder::add(Heard heard) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back(std::move(heard));
    }
    changed_.notify_all();
}

std::vector<Heard> Recorder::all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
}

bool Recorder::waitFor(const std::function<bool(const std::vector<Heard>&)>& pred, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pred(heard_); });
}

size_t Recorder::count(Heard::Kind kind) {
    return of(kind).size();
}

bool Recorder::waitCount(Heard::Kind kind, size_t n, int timeoutMs) {
    return waitFor(
        [&](const std::vector<Heard>& all) {
            size_t c = 0;
            for (const Heard& h : all)
                c += h.kind == kind;
            return c >= n;
        },
        timeoutMs);
}

std::vector<Heard> Recorder::of(Heard::Kind kind) {
    std::vector<Heard> out;
    for (const Heard& h : all()) {
        if (h.kind == kind) out.push_back(h);
    }
    return out;
}

void recordError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szName, LPCSTR szInfo) {
    Heard h{Heard::Error, pSock, dwError, {}, szName ? szName : "", szInfo ? szInfo : "", NULL, 0};
    Recorder::the().add(h);
}

void recordEvent(PVEK_SOCKET pSock, DWORD dwEvent) {
    Recorder::the().add(Heard{Heard::Event, pSock, dwEvent, {}, "", "", NULL, 0});
}

BOOL recordPacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData) {
    Recorder& r = Recorder::the();
    Heard h{Heard::Packet, pSock,         wID, std::vector<BYTE>(pData, pData + dwSize), "", "",
            NULL,          r.phase.load()};
    bool pause = false;
    for (DWORD id : r.pauseIDs)
        pause = pause || id == wID;
    r.add(h);
    return pause ? FALSE : TRUE;
}

void recordAccept(PVEK_SOCKET pServer, PVEK_SOCKET pNew, int nType) {
    Recorder::the().add(Heard{Heard::Accept, pServer, 0, {}, "", "", pNew, nType});
}

void recordAll(PVEK_SOCKET pSock) {
    vekSockSetErrorHandler(pSock, recordError);
    vekSockSetEventHandler(pSock, recordEvent);
    vekSockSetPacketHandler(pSock, recordPacket);
}

void recordAcceptAndServe(PVEK_SOCKET pServer, PVEK_SOCKET pNew, int nType) {
    recordAccept(pServer, pNew, nType);
    if (!pNew) return;
    recordAll(pNew);
    vekSockPacketMode(pNew, TRUE);
    vekSockNotify(pNew, VEK_SOCK_READ | VEK_SOCK_CLOSE);
}

void SockTest::SetUp() {
    Recorder::the().clear();
    ASSERT_TRUE(vekSockInit(TRUE));
}

void SockTest::TearDown() {
    VekTestClockManual(FALSE);
    vekSockSetErrorHandler(NULL, NULL);
    vekSockSetEventHandler(NULL, NULL);
    vekSockSetPacketHandler(NULL, NULL);
    vekSockCleanup();
}

SOCKADDR_IN loopbackAddr(int port) {
    SOCKADDR_IN addr;
    vekSockResolve("127.0.0.1", (WORD)port, &addr);
    return addr;
}

namespace {

HWND socketWindow(void) {
    // Found as any program would find it: the library keeps its own handle to itself.
    return FindWindow("vekSocketWnd", "vekSocketWindow");
}

// The socket window's own procedure, while runOnSocketThread has it subclassed.
constexpr UINT kRunMsg = WM_APP + 0x5A;
std::atomic<WNDPROC> gSocketWindowProc{nullptr};

struct Run {
    const std::function<void()>* call;
    HANDLE done;
};

LRESULT CALLBACK runningProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == kRunMsg) {
        Run* run = (Run*)lParam;
        (*run->call)();
        SetEvent(run->done);
        return 0;
    }
    return CallWindowProc(gSocketWindowProc.load(), hWnd, uMsg, wParam, lParam);
}

} // namespace

void syncSocketThread(void) {
    HWND hWnd = socketWindow();
    SendMessage(hWnd, WM_NULL, 0, 0);
    SendMessage(hWnd, WM_NULL, 0, 0);
}

void runOnSocketThread(const std::function<void()>& call) {
    HWND hWnd = socketWindow();
    if (!hWnd || GetWindowThreadProcessId(hWnd, NULL) == GetCurrentThreadId()) {
        call();
        return;
    }
    // The window is subclassed for the one message that carries the call, then given back its
    // own procedure; messages that arrive meanwhile pass through to it unchanged. The call is
    // posted, so that it runs after the work the layer posted to the socket thread before it.
    WNDPROC own = (WNDPROC)GetWindowLongPtr(hWnd, GWLP_WNDPROC);
    gSocketWindowProc = own;
    SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)runningProc);
    Run run = {&call, CreateEvent(NULL, TRUE, FALSE, NULL)};
    if (PostMessage(hWnd, kRunMsg, 0, (LPARAM)&run)) {
        // What the socket thread sends to this thread's windows meanwhile is run here.
        while (MsgWaitForMultipleObjects(1, &run.done, FALSE, INFINITE, QS_SENDMESSAGE) !=
               WAIT_OBJECT_0) {
            MSG msg;
            PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
        }
    }
    CloseHandle(run.done);
    SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)own);
}

bool waitRelaxed(const std::atomic<bool>& flag, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!flag.load(std::memory_order_relaxed)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

OtherThreadCall::OtherThreadCall(std::function<void()> call)
    : call_(std::move(call)), thread_(CreateThread(NULL, 0, run, this, 0, NULL)) {
    EXPECT_NE(thread_, nullptr);
}

OtherThreadCall::~OtherThreadCall() {
    if (!thread_) return;
    setRelaxed(finish_);
    EXPECT_EQ(WaitForSingleObject(thread_, 5000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(thread_);
}

DWORD WINAPI OtherThreadCall::run(LPVOID pSelf) {
    OtherThreadCall* self = (OtherThreadCall*)pSelf;
    self->call_();
    setRelaxed(self->done_);
    waitRelaxed(self->finish_, 60000);
    return 0;
}

RepeatingCaller::RepeatingCaller(std::function<void()> call)
    : call_(std::move(call)), firstCall_(CreateEvent(NULL, TRUE, FALSE, NULL)),
      thread_(CreateThread(NULL, 0, run, this, 0, NULL)) {
    EXPECT_NE(thread_, nullptr);
    if (thread_) {
        EXPECT_EQ(WaitForSingleObject(firstCall_, 5000), (DWORD)WAIT_OBJECT_0);
    }
}

RepeatingCaller::~RepeatingCaller() {
    stop();
    CloseHandle(firstCall_);
}

bool RepeatingCaller::stop() {
    if (!thread_) return true;
    stop_ = true;
    bool ended = WaitForSingleObject(thread_, 5000) == WAIT_OBJECT_0;
    CloseHandle(thread_);
    thread_ = NULL;
    return ended;
}

DWORD WINAPI RepeatingCaller::run(LPVOID pSelf) {
    RepeatingCaller* self = (RepeatingCaller*)pSelf;
    self->call_();
    SetEvent(self->firstCall_);
    while (!self->stop_)
        self->call_();
    return 0;
}

PVEK_SOCKET connectedDatagram(int peerPort) {
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_PACKET, 0);
    if (!sock) return NULL;
    recordAll(sock);
    SOCKADDR_IN addr = loopbackAddr(peerPort);
    if (!vekSockListen(sock, 0) || !vekSockNotify(sock, VEK_SOCK_READ) ||
        !vekSockConnect(sock, &addr))
        return vekSockClose(sock);
    return sock;
}
