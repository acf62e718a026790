// Both halves of a request about another process's window: what the asking process sends, and
// how the owning process answers it.
#include "remote_window.h"

#include "atom_table.h"
#include "message_queue.h"
#include "window_class.h"
#include "window_directory.h"
#include "window_record.h"
#include "text_out.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <system_error>
#include <thread>

namespace platform {
namespace {

using wire::RequestKind;

// How a message's parameters cross to another process.
enum class Carry { Plain, CopyData, SetText, GetText, Refused };

// Lists the messages whose wParam or lParam addresses the sender's memory. The receiving process
// could not read through such an address, so carryOf refuses them instead of passing the number
// along.
bool carriesPointer(UINT message, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: case WM_NCCREATE: case WM_GETMINMAXINFO: case WM_DRAWITEM:
    case WM_MEASUREITEM: case WM_DELETEITEM: case WM_COMPAREITEM: case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: case WM_NOTIFY: case WM_STYLECHANGING: case WM_STYLECHANGED:
    case WM_NCCALCSIZE: case WM_GETDLGCODE: case WM_SETTINGCHANGE:
    case EM_GETRECT: case EM_REPLACESEL: case EM_GETLINE: case EM_GETSEL:
    case LB_ADDSTRING: case LB_INSERTSTRING: case LB_GETTEXT: case LB_SELECTSTRING:
    case LB_FINDSTRING: case LB_GETSELITEMS: case LB_GETITEMRECT: case LB_FINDSTRINGEXACT:
    case CB_ADDSTRING: case CB_INSERTSTRING: case CB_GETLBTEXT: case CB_FINDSTRING:
    case CB_SELECTSTRING: case CB_GETDROPPEDCONTROLRECT: case CB_FINDSTRINGEXACT:
    case CB_GETEDITSEL:
        return true;
    case WM_TIMER: return lParam != 0; // a TIMERPROC
    default: return false;
    }
}

// Chooses the treatment by message and by whether the sender waits. WM_SETTEXT is copied when sent
// but refused when posted, because a posted message gives no moment to copy an answer back.
// WM_PAINT is Plain either way. WM_TIMER with a zero lParam is Plain, but with a nonzero one it is
// Refused.
Carry carryOf(UINT message, LPARAM lParam, bool synchronous) {
    if (synchronous) {
        if (message == WM_COPYDATA) return Carry::CopyData;
        if (message == WM_SETTEXT) return Carry::SetText;
        if (message == WM_GETTEXT) return Carry::GetText;
    } else if (message == WM_COPYDATA || message == WM_SETTEXT || message == WM_GETTEXT) {
        return Carry::Refused;
    }
    return carriesPointer(message, lParam) ? Carry::Refused : Carry::Plain;
}

// Fills the message part of a request; false when the message cannot cross.
bool packMessage(RemoteRequest* request, UINT message, WPARAM wParam, LPARAM lParam,
                 bool synchronous) {
    // The three numbers are stored first, so Plain needs nothing more. The cases below only
    // replace what must not cross as a raw address.
    wire::RequestHead& head = request->head;
    head.message = message;
    head.wParam = wParam;
    head.lParam = static_cast<uint64_t>(lParam);
    switch (carryOf(message, lParam, synchronous)) {
    case Carry::Refused: return false;
    case Carry::Plain: return true;
    // A null COPYDATASTRUCT crosses with lParam 0. Otherwise lParam becomes 1, which tells
    // unpackMessage to rebuild the structure around the copied bytes. A positive byte count with
    // no data, or more than kMaxDataLength bytes, refuses the message.
    case Carry::CopyData: {
        auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!copy) return true;
        if (copy->cbData && !copy->lpData) return false;
        if (copy->cbData > wire::kMaxDataLength) return false;
        head.lParam = 1; // the receiver builds its own COPYDATASTRUCT
        head.dataTag = copy->dwData;
        request->data.assign(static_cast<const char*>(copy->lpData), copy->cbData);
        return true;
    }
    case Carry::SetText:
        // A null text keeps lParam 0, so the receiver also sees a null text. Otherwise the text up
        // to its first zero travels in data.
        if (lParam) {
            head.lParam = 1;
            request->data = reinterpret_cast<const char*>(lParam);
        }
        return true;
    case Carry::GetText:
        // wParam is the buffer length and is capped for the receiver. A nonzero length with a null
        // buffer is refused, while length 0 with a null buffer passes.
        if (wParam > wire::kMaxDataLength) head.wParam = wire::kMaxDataLength;
        return lParam != 0 || wParam == 0;
    }
    // Reached only for a value outside the Carry enumerators.
    return false;
}

// The receiving side: the message with parameters that point into this process.
struct Unpacked {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    COPYDATASTRUCT copy{};
    std::vector<char> buffer; // WM_GETTEXT's answer
};

// Always treats the request as sent, because deliver calls this only on the Send path. Every
// pointer it builds points into `out` or into `request`, so both must outlive the call that uses
// them.
void unpackMessage(const RemoteRequest& request, Unpacked* out) {
    const wire::RequestHead& head = request.head;
    out->wParam = static_cast<WPARAM>(head.wParam);
    out->lParam = static_cast<LPARAM>(head.lParam);
    switch (carryOf(head.message, out->lParam, true)) {
    case Carry::CopyData:
        // lParam 0 here means the sender passed a null COPYDATASTRUCT, and it stays 0.
        if (!head.lParam) break;
        out->copy.dwData = static_cast<ULONG_PTR>(head.dataTag);
        out->copy.cbData = static_cast<DWORD>(request.data.size());
        out->copy.lpData = request.data.empty() ? nullptr : const_cast<char*>(request.data.data());
        out->lParam = reinterpret_cast<LPARAM>(&out->copy);
        break;
    case Carry::SetText:
        out->lParam = head.lParam ? reinterpret_cast<LPARAM>(request.data.c_str()) : 0;
        break;
    case Carry::GetText:
        // The buffer is zero-filled and one byte longer than the sender's length. For example,
        // wParam 10 gives 11 bytes, so strnlen in deliver always finds an end.
        out->buffer.assign(std::min<uint64_t>(head.wParam, wire::kMaxDataLength) + 1, '\0');
        out->lParam = reinterpret_cast<LPARAM>(out->buffer.data());
        break;
    default: break;
    }
}

// Holds the kernel lock only for the lookup, so the window may go away before the request is
// carried out.
bool isLocalWindow(HWND hwnd) {
    auto lock = lockKernel();
    return findWindow(hwnd) != nullptr;
}

// The atom check comes first and reads the atom from head.message, where remoteFindWindows put it.
// With neither flag set, every class matches.
bool classMatches(const WindowRecord& w, const RemoteRequest& request) {
    if (request.head.flags & wire::kFindClassAtom) return w.windowClass->atom == request.head.message;
    if (request.head.flags & wire::kFindClass)
        return strcasecmp(w.windowClass->name.c_str(), request.className.c_str()) == 0;
    return true;
}

// Walks the top-level list, or the message-only list with kFindMessageOnly. The lock is held for
// the whole walk so the list stays the same throughout. Windows being destroyed are skipped, and
// titles compare without regard to case.
void answerFind(const RemoteRequest& request, RemoteReply* reply) {
    auto lock = lockKernel();
    HWND root = (request.head.flags & wire::kFindMessageOnly) ? HWND_MESSAGE : nullptr;
    std::vector<HWND>* list = childList(root);
    for (HWND hwnd : *list) {
        auto w = findWindow(hwnd);
        if (!w || w->destroying || !classMatches(*w, request)) continue;
        if ((request.head.flags & wire::kFindTitle) &&
            strcasecmp(w->text.c_str(), request.title.c_str()) != 0)
            continue;
        reply->handles.push_back(reinterpret_cast<uintptr_t>(hwnd));
    }
}

// Text and class name are cut to the wire limits. The asking side therefore may see shortened
// names.
void answerQuery(HWND hwnd, RemoteReply* reply) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w) {
        reply->head.status = wire::kStatusNoWindow;
        return;
    }
    reply->head.threadId = w->threadId;
    reply->head.style = w->style;
    reply->text = w->text.substr(0, wire::kMaxTitleLength);
    reply->className = w->windowClass->name.substr(0, wire::kMaxNameLength);
}

// Delivers one message here, as `how` says, to a window of this process.
bool deliver(BroadcastHow how, HWND hwnd, const RemoteRequest& request, RemoteReply* reply) {
    UINT message = request.head.message;
    Unpacked unpacked;
    if (how == BroadcastHow::Send) {
        unpackMessage(request, &unpacked);
        DWORD_PTR result = 0;
        if (!SendMessageTimeout(hwnd, message, unpacked.wParam, unpacked.lParam, SMTO_NORMAL,
                                INFINITE, &result))
            return false;
        if (reply) {
            reply->head.result = static_cast<int64_t>(result);
            // The WM_GETTEXT answer is the text up to its first zero. The sender's result value
            // crosses separately in head.result.
            if (message == WM_GETTEXT && !unpacked.buffer.empty())
                reply->data.assign(unpacked.buffer.data(), strnlen(unpacked.buffer.data(),
                                                                   unpacked.buffer.size()));
        }
        return true;
    }
    // The numbers are checked again as received, so this process never posts or notifies a message
    // whose parameters are addresses.
    if (carryOf(message, static_cast<LPARAM>(request.head.lParam), false) == Carry::Refused)
        return false;
    auto wParam = static_cast<WPARAM>(request.head.wParam);
    auto lParam = static_cast<LPARAM>(request.head.lParam);
    return how == BroadcastHow::Post ? PostMessage(hwnd, message, wParam, lParam)
                                     : SendNotifyMessage(hwnd, message, wParam, lParam);
}

// The targets are copied under the lock, and the lock is released before any window procedure
// runs.
void answerBroadcast(const RemoteRequest& request) {
    std::vector<HWND> targets;
    {
        auto lock = lockKernel();
        targets = broadcastTargets();
    }
    // The delivery mode travels in flags; any other value makes the broadcast do nothing.
    // Per-window results are dropped, and no reply is filled.
    auto how = static_cast<BroadcastHow>(request.head.flags);
    if (how != BroadcastHow::Post && how != BroadcastHow::Send && how != BroadcastHow::Notify)
        return;
    for (HWND hwnd : targets) deliver(how, hwnd, request, nullptr);
}

// Runs `call` on the window's own thread. Its return value becomes the reply result; a window that
// cannot be reached becomes kStatusNoWindow.
template <class Call> void answerOnWindowThread(HWND hwnd, Call call, RemoteReply* reply) {
    LRESULT result = 0;
    if (callOnWindowThread(hwnd, [hwnd, call] { return static_cast<LRESULT>(call(hwnd)); }, &result))
        reply->head.result = result;
    else
        reply->head.status = wire::kStatusNoWindow;
}

// The asking side.
RemoteRequest requestFor(RequestKind kind, HWND hwnd) {
    // The window handle travels as a plain integer; the receiver turns it back into an HWND.
    RemoteRequest request;
    request.head.kind = static_cast<uint32_t>(kind);
    request.head.hwnd = reinterpret_cast<uintptr_t>(hwnd);
    return request;
}

// A quick request to the window's process; false (with the last error set) when the window or its
// process is gone.
bool askOwner(HWND hwnd, const RemoteRequest& request, RemoteReply* reply) {
    // A failed exchange and a vanished window both become an invalid handle. Any other non-Done
    // status, such as kStatusRefused, becomes ERROR_INVALID_PARAMETER.
    if (!exchangeWithProcess(processOfHandle(hwnd), request, reply, true) ||
        reply->head.status == wire::kStatusNoWindow) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (reply->head.status != wire::kStatusDone) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// A request that may take as long as a window procedure: it goes out on a thread of its own while
// the calling thread waits as a sender does, running what is sent to it meanwhile.
struct Pending {
    bool ok = false;
    RemoteReply reply;
};

bool exchangeWhileWaiting(pid_t pid, const RemoteRequest& request, UINT flags, Deadline deadline,
                          RemoteReply* reply, bool* timedOut) {
    auto sent = std::make_shared<SentMessage>();
    auto pending = std::make_shared<Pending>();
    try {
        // The worker stores the reply and marks the send done under the kernel lock, then wakes
        // the waiters. waitForSent therefore never sees a half-written reply.
        std::thread([sent, pending, pid, request] {
            RemoteReply answer;
            bool ok = exchangeWithProcess(pid, request, &answer, false);
            auto lock = lockKernel();
            pending->ok = ok;
            pending->reply = std::move(answer);
            sent->done = true;
            wakeWaiters();
        }).detach();
    } catch (const std::system_error&) {
        *timedOut = false;
        return false;
    }
    auto lock = lockKernel();
    *timedOut = !waitForSent(lock, sent, !(flags & SMTO_BLOCK), deadline);
    if (*timedOut) return false;
    *reply = std::move(pending->reply);
    return pending->ok;
}

} // namespace

// Starts from kStatusDone. Find and Broadcast need no window, but every other kind first checks
// that the window belongs to this process.
void answerRemoteRequest(const RemoteRequest& request, RemoteReply* reply) {
    auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.head.hwnd));
    auto kind = static_cast<RequestKind>(request.head.kind);
    reply->head.status = wire::kStatusDone;
    if (kind == RequestKind::Find) return answerFind(request, reply);
    if (kind == RequestKind::Broadcast) return answerBroadcast(request);
    if (!isLocalWindow(hwnd)) {
        reply->head.status = wire::kStatusNoWindow;
        return;
    }
    bool ok = true;
    switch (kind) {
    case RequestKind::Query: return answerQuery(hwnd, reply);
    case RequestKind::Post: ok = deliver(BroadcastHow::Post, hwnd, request, reply); break;
    case RequestKind::Notify: ok = deliver(BroadcastHow::Notify, hwnd, request, reply); break;
    case RequestKind::Send:
        // A failed send is reported as a missing window rather than a refusal.
        if (!deliver(BroadcastHow::Send, hwnd, request, reply))
            reply->head.status = wire::kStatusNoWindow;
        return;
    case RequestKind::Show: {
        // The ShowWindow command travels in flags, as remoteShowWindow packs it.
        int command = static_cast<int>(request.head.flags);
        return answerOnWindowThread(hwnd, [command](HWND w) { return ShowWindow(w, command); },
                                    reply);
    }
    case RequestKind::Foreground:
        return answerOnWindowThread(hwnd, [](HWND w) { return SetForegroundWindow(w); }, reply);
    default: ok = false; break;
    }
    // Post or Notify with a pointer message, and any unknown kind, end up here as kStatusRefused.
    if (!ok) reply->head.status = wire::kStatusRefused;
}

std::vector<HWND> remoteFindWindows(HWND root, LPCSTR className, LPCSTR title) {
    std::vector<HWND> found;
    RemoteRequest request = requestFor(RequestKind::Find, nullptr);
    wire::RequestHead& head = request.head;
    // A class given as an atom crosses in head.message, holding the low word of the pointer value.
    if (root == HWND_MESSAGE) head.flags |= wire::kFindMessageOnly;
    if (className && IS_INTRESOURCE(className)) {
        head.flags |= wire::kFindClassAtom;
        head.message = LOWORD(reinterpret_cast<ULONG_PTR>(className));
    } else if (className) {
        // A class name or title longer than the wire allows returns an empty list without asking
        // any process.
        if (strlen(className) > wire::kMaxNameLength) return found;
        head.flags |= wire::kFindClass;
        request.className = className;
    }
    if (title) {
        if (strlen(title) > wire::kMaxTitleLength) return found;
        head.flags |= wire::kFindTitle;
        request.title = title;
    }
    // Each peer is asked in turn, and a peer whose exchange fails is skipped.
    for (pid_t pid : directoryPeers()) {
        RemoteReply reply;
        if (!exchangeWithProcess(pid, request, &reply, true)) continue;
        for (uint64_t handle : reply.handles) {
            auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
            // A handle is kept only if processOfHandle gives the pid that answered.
            if (processOfHandle(hwnd) == pid) found.push_back(hwnd); // only its own windows
        }
    }
    return found;
}

bool remoteWindowState(HWND hwnd, RemoteWindowState* state) {
    RemoteReply reply;
    if (!askOwner(hwnd, requestFor(RequestKind::Query, hwnd), &reply)) return false;
    state->threadId = reply.head.threadId;
    state->style = reply.head.style;
    state->text = std::move(reply.text);
    state->className = std::move(reply.className);
    return true;
}

namespace {

// Posted and notified messages cannot carry copied data, so a refused message sets
// ERROR_MESSAGE_SYNC_ONLY. A refusal from the owner comes back through askOwner as
// ERROR_INVALID_PARAMETER.
BOOL asyncRequest(RequestKind kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RemoteRequest request = requestFor(kind, hwnd);
    if (!packMessage(&request, message, wParam, lParam, false)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    RemoteReply reply;
    return askOwner(hwnd, request, &reply);
}

} // namespace

BOOL remotePostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return asyncRequest(RequestKind::Post, hwnd, message, wParam, lParam);
}

BOOL remoteSendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return asyncRequest(RequestKind::Notify, hwnd, message, wParam, lParam);
}

RemoteSend remoteSendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                             Deadline deadline, LRESULT* result) {
    RemoteRequest request = requestFor(RequestKind::Send, hwnd);
    if (!packMessage(&request, message, wParam, lParam, true)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RemoteSend::Failed;
    }
    RemoteReply reply;
    bool timedOut = false;
    // A timeout sets ERROR_TIMEOUT. Any other failure, including a thread that could not start, is
    // treated as an invalid handle.
    if (!exchangeWhileWaiting(processOfHandle(hwnd), request, flags, deadline, &reply, &timedOut)) {
        SetLastError(timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
        return timedOut ? RemoteSend::TimedOut : RemoteSend::Failed;
    }
    if (reply.head.status != wire::kStatusDone) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return RemoteSend::Failed;
    }
    *result = static_cast<LRESULT>(reply.head.result);
    // The receiver's result is replaced by the count copied into the caller's buffer. For example,
    // with the answer "Hello world" and wParam 6, five characters and a zero are written, and the
    // result is 5.
    if (message == WM_GETTEXT && wParam > 0 && lParam) {
        *result = static_cast<LRESULT>(
            copyTextOut(reply.data, reinterpret_cast<char*>(lParam), wParam));
    }
    return RemoteSend::Done;
}

void remoteBroadcast(BroadcastHow how, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                     Deadline deadline) {
    RemoteRequest request = requestFor(RequestKind::Broadcast, nullptr);
    request.head.flags = static_cast<uint32_t>(how);
    // Only Send copies data. Nothing is sent to anyone if the message is refused.
    if (!packMessage(&request, message, wParam, lParam, how == BroadcastHow::Send)) return;
    // Post and Notify make a quick exchange per peer and ignore its outcome. Send waits for one
    // peer at a time, passing the same deadline each time, and keeps going after a timeout.
    for (pid_t pid : directoryPeers()) {
        RemoteReply reply;
        if (how != BroadcastHow::Send) {
            exchangeWithProcess(pid, request, &reply, true);
            continue;
        }
        bool timedOut = false;
        exchangeWhileWaiting(pid, request, flags, deadline, &reply, &timedOut);
    }
}

namespace {

// A request the window's process carries out and answers TRUE or FALSE; a window it cannot reach
// is an invalid handle.
BOOL remoteBooleanCall(HWND hwnd, const RemoteRequest& request) {
    // No deadline is set, so the caller waits until the owner answers, running messages sent to it
    // meanwhile.
    RemoteReply reply;
    bool timedOut = false;
    if (!exchangeWhileWaiting(processOfHandle(hwnd), request, SMTO_NORMAL, kNoDeadline, &reply,
                              &timedOut) ||
        reply.head.status != wire::kStatusDone) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return reply.head.result != 0;
}

} // namespace

BOOL remoteShowWindow(HWND hwnd, int command) {
    RemoteRequest request = requestFor(RequestKind::Show, hwnd);
    // The command travels in flags, where answerRemoteRequest reads it back.
    request.head.flags = static_cast<uint32_t>(command);
    return remoteBooleanCall(hwnd, request);
}

BOOL remoteSetForegroundWindow(HWND hwnd) {
    return remoteBooleanCall(hwnd, requestFor(RequestKind::Foreground, hwnd));
}

} // namespace platform
