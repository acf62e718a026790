// The window directory's sockets: one listener per process and one short connection per request.
#include "window_directory.h"

#include "window_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kQuickTimeoutSeconds = 5;
constexpr int kExitWaitSeconds = 2;
constexpr pid_t kMaxPid = 1 << 22; // PID_MAX_LIMIT on 64-bit Linux

std::string socketPath(pid_t pid) { return sessionFolder() + "/" + std::to_string(pid); }

bool fillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, bytes, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readString(int fd, uint32_t length, uint32_t limit, std::string* out) {
    if (length > limit) return false;
    out->resize(length);
    return length == 0 || readAll(fd, out->data(), length);
}

bool writeStrings(int fd, std::initializer_list<const std::string*> strings) {
    for (const std::string* text : strings)
        if (!text->empty() && !writeAll(fd, text->data(), text->size())) return false;
    return true;
}

bool readRequest(int fd, RemoteRequest* request) {
    wire::RequestHead& head = request->head;
    if (!readAll(fd, &head, sizeof head) || head.magic != wire::kRequestMagic) return false;
    return readString(fd, head.classLength, wire::kMaxNameLength, &request->className) &&
           readString(fd, head.titleLength, wire::kMaxTitleLength, &request->title) &&
           readString(fd, head.dataLength, wire::kMaxDataLength, &request->data);
}

bool writeReply(int fd, RemoteReply& reply) {
    wire::ReplyHead& head = reply.head;
    head.magic = wire::kReplyMagic;
    head.handleCount = static_cast<uint32_t>(reply.handles.size());
    head.textLength = static_cast<uint32_t>(reply.text.size());
    head.classLength = static_cast<uint32_t>(reply.className.size());
    head.dataLength = static_cast<uint32_t>(reply.data.size());
    return writeAll(fd, &head, sizeof head) &&
           (reply.handles.empty() ||
            writeAll(fd, reply.handles.data(), reply.handles.size() * sizeof(uint64_t))) &&
           writeStrings(fd, {&reply.text, &reply.className, &reply.data});
}

bool readReply(int fd, RemoteReply* reply) {
    wire::ReplyHead& head = reply->head;
    if (!readAll(fd, &head, sizeof head) || head.magic != wire::kReplyMagic) return false;
    if (head.handleCount > wire::kMaxHandles) return false;
    reply->handles.resize(head.handleCount);
    if (head.handleCount &&
        !readAll(fd, reply->handles.data(), head.handleCount * sizeof(uint64_t)))
        return false;
    return readString(fd, head.textLength, wire::kMaxTitleLength, &reply->text) &&
           readString(fd, head.classLength, wire::kMaxNameLength, &reply->className) &&
           readString(fd, head.dataLength, wire::kMaxDataLength, &reply->data);
}

// Only processes of the same user may ask anything of this one.
bool sameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

// Requests accepted and not yet answered. A request takes effect before its reply goes out (a
// posted message is queued first, so that the next one from the same asker comes after it), and
// the message may end this process: a window closed, its thread's loop done, the program returns.
// Were the reply cut off then, the asker would be told that a message it delivered never arrived.
// So the end of the process waits for the replies in flight.
struct InFlight {
    std::mutex mutex;
    std::condition_variable answered;
    int count = 0;
    bool closed = false; // the process is ending: no request is taken any more
};

// Never destroyed: detached threads may still use it while the process ends.
InFlight& inFlight() {
    static InFlight* requests = new InFlight;
    return *requests;
}

// False once the process is ending: a connection accepted just before would otherwise be served
// while the program's state is being torn down.
bool requestStarted() {
    InFlight& requests = inFlight();
    std::lock_guard<std::mutex> lock(requests.mutex);
    if (requests.closed) return false;
    requests.count++;
    return true;
}

void requestDone() {
    InFlight& requests = inFlight();
    std::lock_guard<std::mutex> lock(requests.mutex);
    if (--requests.count == 0) requests.answered.notify_all();
}

void serveConnection(int fd) {
    RemoteRequest request;
    if (sameUser(fd) && readRequest(fd, &request)) {
        RemoteReply reply;
        answerRemoteRequest(request, &reply);
        writeReply(fd, reply);
    }
    ::close(fd);
    requestDone();
}

int gListener = -1;

void listenLoop(int listener) {
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!requestStarted()) {
            ::close(fd); // the asking process sees the connection close and gives up
            return;
        }
        // A request may block for as long as a window procedure runs, so each has a thread.
        try {
            std::thread(serveConnection, fd).detach();
        } catch (const std::system_error&) {
            ::close(fd); // the asking process sees the connection close and gives up
            requestDone();
        }
    }
}

// At the end of the process: no new requests, and the ones in flight answered. A request that
// waits on a window whose thread has already gone would never be answered, so the wait is short.
void leaveDirectory() {
    unlink(socketPath(getpid()).c_str());
    ::shutdown(gListener, SHUT_RDWR); // wakes the listener out of accept
    InFlight& requests = inFlight();
    std::unique_lock<std::mutex> lock(requests.mutex);
    requests.closed = true;
    requests.answered.wait_for(lock, std::chrono::seconds(kExitWaitSeconds),
                               [&] { return requests.count == 0; });
}

void startListener() {
    if (sessionFolder().empty()) return;
    std::string path = socketPath(getpid());
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        std::fprintf(stderr,
                     "vek2: the session folder %s is too deep for its socket names (%zu bytes at most); "
                     "other programs cannot reach this one's windows\n",
                     sessionFolder().c_str(), sizeof address.sun_path - 1);
        return;
    }
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    unlink(path.c_str()); // left by an earlier process with the same id
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        ::close(listener);
        return;
    }
    try {
        std::thread(listenLoop, listener).detach();
    } catch (const std::system_error&) {
        ::close(listener);
        unlink(path.c_str());
        return;
    }
    gListener = listener;
    std::atexit(leaveDirectory);
}

bool processAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

} // namespace

void joinWindowDirectory() {
    static std::once_flag once;
    std::call_once(once, startListener);
}

std::vector<pid_t> directoryPeers() {
    std::vector<pid_t> peers;
    const std::string& folder = sessionFolder();
    if (folder.empty()) return peers;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return peers;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end || pid <= 0 || pid >= kMaxPid || pid == getpid()) continue;
        if (!processAlive(static_cast<pid_t>(pid))) {
            unlink((folder + "/" + entry->d_name).c_str()); // its process died without cleaning up
            continue;
        }
        peers.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    std::sort(peers.begin(), peers.end());
    return peers;
}

bool exchangeWithProcess(pid_t pid, const RemoteRequest& request, RemoteReply* reply, bool quick) {
    if (sessionFolder().empty() || pid <= 0) return false;
    sockaddr_un address;
    if (!fillAddress(socketPath(pid), &address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (quick) {
        timeval limit{kQuickTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    RemoteRequest out = request;
    out.head.magic = wire::kRequestMagic;
    out.head.classLength = static_cast<uint32_t>(out.className.size());
    out.head.titleLength = static_cast<uint32_t>(out.title.size());
    out.head.dataLength = static_cast<uint32_t>(out.data.size());
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              writeAll(fd, &out.head, sizeof out.head) &&
              writeStrings(fd, {&out.className, &out.title, &out.data}) && readReply(fd, reply);
    ::close(fd);
    return ok;
}

pid_t processOfHandle(HWND hwnd) {
    auto value = reinterpret_cast<uintptr_t>(hwnd);
    uintptr_t pid = value >> 32;
    return pid > 0 && pid < static_cast<uintptr_t>(kMaxPid) ? static_cast<pid_t>(pid) : 0;
}

bool isRemoteHandle(HWND hwnd) {
    pid_t pid = processOfHandle(hwnd);
    return pid != 0 && pid != getpid() &&
           (reinterpret_cast<uintptr_t>(hwnd) & 0xFFFFFFFFu) >= 0x20000;
}

uintptr_t firstLocalHandle() {
    return (static_cast<uintptr_t>(getpid()) << 32) | 0x20000;
}

} // namespace platform
