// The stand-in servers on Linux sockets.
#include "standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Binds to port 0 so the system picks a free port, then reads that port back with getsockname;
// returns -1 when the socket or the bind fails.
int bindLoopback(int type, int* port) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in addr = loopback(0);
    if (fd < 0 || bind(fd, (sockaddr*)&addr, sizeof addr) != 0) return -1;
    socklen_t len = sizeof addr;
    getsockname(fd, (sockaddr*)&addr, &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// The script is copied into the closure; the first exchange whose request matches exactly wins,
// and an unknown request gets an empty list, so nothing is sent.
std::function<std::vector<Bytes>(const Bytes&)> scripted(std::vector<Exchange> script) {
    return [script](const Bytes& request) {
        for (const Exchange& exchange : script)
            if (exchange.request == request) return exchange.replies;
        return std::vector<Bytes>();
    };
}

} // namespace

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length counts the 5-byte head: an empty body gives 80 00 00 05 followed by the command.
Bytes control(uint8_t command, const Bytes& body) {
    size_t length = body.size() + 5;
    return Bytes{0x80, 0x00, (uint8_t)(length >> 8), (uint8_t)length, command} + body;
}

// Two's complement, lowest byte first: -1 gives FF FF FF FF, and 300 gives 2C 01 00 00.
Bytes le32(int32_t value) {
    uint32_t v = (uint32_t)value;
    return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

// The float's bit pattern written as le32, the form in which the Half-Life player times are sent.
Bytes lef(float value) {
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return le32(bits);
}

Bytes pstr(const std::string& text) {
    Bytes out = {(uint8_t)text.size()};
    return out + Bytes(text.begin(), text.end());
}

StandIn::StandIn(std::vector<Exchange> script, bool stream) : StandIn(scripted(std::move(script)), stream) {}

// If binding, the pipe or listen fails, no thread starts; the destructor then skips the
// descriptors still at -1 and the thread that cannot be joined.
StandIn::StandIn(std::function<std::vector<Bytes>(const Bytes&)> answer, bool stream)
    : answer_(std::move(answer)), stream_(stream) {
    fd_ = bindLoopback(stream ? SOCK_STREAM : SOCK_DGRAM, &port_);
    if (fd_ < 0 || pipe(wake_) != 0) return;
    if (stream && listen(fd_, 8) != 0) return;
    // The thread starts last, once fd_ and wake_ are ready, because it polls both.
    thread_ = std::thread([this] { stream_ ? serveStream() : serveDatagrams(); });
}

StandIn::~StandIn() {
    // One byte on the wake pipe makes the serving thread's poll return and its loop end.
    if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
    }
    // Joined before the descriptors close, so the thread never polls one that is closed.
    if (thread_.joinable()) thread_.join();
    for (int fd : {fd_, wake_[0], wake_[1]})
        if (fd >= 0) close(fd);
}

std::vector<Bytes> StandIn::answerTo(const Bytes& request) {
    {
        // The lock covers only the log; answer_ runs without it, so a slow answer does not hold up
        // requests() on the test thread.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    return answer_(request);
}

void StandIn::serveDatagrams() {
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Blocks until a datagram or the wake byte arrives; the wake byte or a poll error ends the
        // loop.
        if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN)) return;
        // 65536 bytes holds any UDP datagram, so none is cut short.
        uint8_t buffer[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, (sockaddr*)&from, &len);
        if (n < 0) continue;
        {
            std::lock_guard lock(mutex_);
            // Kept for sendToLast(), which later sends to this same sender.
            lastFrom_.assign((uint8_t*)&from, (uint8_t*)&from + len);
        }
        // Each reply goes out as its own datagram in script order, as the two-datagram Unreal case
        // needs.
        for (const Bytes& reply : answerTo(Bytes(buffer, buffer + n)))
            sendto(fd_, reply.data(), reply.size(), 0, (sockaddr*)&from, len);
    }
}

void StandIn::serveStream() {
    std::vector<int> peers;
    for (;;) {
        std::vector<pollfd> p = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (int fd : peers) p.push_back({fd, POLLIN, 0});
        // p[0] is the listener, p[1] the wake pipe, and peers follow from p[2] in the order
        // `peers` had at poll time; a newly accepted connection is polled from the next round on.
        if (poll(p.data(), p.size(), -1) < 0 || (p[1].revents & POLLIN)) break;
        if (p[0].revents & POLLIN) {
            int fd = accept(fd_, nullptr, nullptr);
            if (fd >= 0) peers.push_back(fd);
        }
        for (size_t i = 2; i < p.size(); i++) {
            // POLLHUP is checked too, so a peer that hung up is seen through recv returning 0.
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            uint8_t buffer[65536];
            ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
            // The peer closed or the read failed: the peer is closed and dropped from `peers`; p
            // is a separate copy, so the loop's indexes stay valid.
            if (n <= 0) {
                close(p[i].fd);
                peers.erase(std::find(peers.begin(), peers.end(), p[i].fd));
                continue;
            }
            // Each read is taken as one whole request, so a request split over several reads would
            // match nothing; MSG_NOSIGNAL keeps a peer that hung up from raising SIGPIPE.
            for (const Bytes& reply : answerTo(Bytes(buffer, buffer + n)))
                send(p[i].fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }
    for (int fd : peers) close(fd);
}

void StandIn::sendToLast(const Bytes& datagram) {
    std::lock_guard lock(mutex_);
    if (lastFrom_.empty()) return;
    sendto(fd_, datagram.data(), datagram.size(), 0, (const sockaddr*)lastFrom_.data(),
           (socklen_t)lastFrom_.size());
}

std::vector<Bytes> StandIn::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool StandIn::waitRequests(size_t count, int timeoutMs) {
    return waitFor([&] { return requests().size() >= count; }, timeoutMs);
}

// The port is bound and released at once, so nothing listens on it while it is likely still free.
int silentPort() {
    int port = 0;
    int fd = bindLoopback(SOCK_DGRAM, &port);
    if (fd >= 0) close(fd);
    return port;
}

// Polls every millisecond on the steady clock, which the layer's manual clock does not touch;
// returns true as soon as the condition holds, and false once timeoutMs of real time have passed.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string show(const Bytes& bytes) {
    std::string out;
    for (uint8_t c : bytes) {
        // A backslash is written as \x5C as well, so every escape in the output is unambiguous.
        if (c >= 32 && c < 127 && c != '\\') {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
