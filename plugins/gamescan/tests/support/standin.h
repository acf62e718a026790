// Stand-in game and master servers on 127.0.0.1 that answer the engine's requests with scripted
// datagrams, and helpers that run a query against them and write its record as text. No Windows
// or POSIX types cross the stand-in's part of this header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Bytes of a text, zero bytes and all (a literal's terminator is not included).
template <size_t N>
Bytes B(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}
Bytes operator+(Bytes a, const Bytes& b);
Bytes le32(int32_t value);
Bytes lef(float value);
// A short string: its length byte, then its bytes.
Bytes pstr(const std::string& text);

// A control-protocol message: 80 00, its length (big-endian, head included), the command, the body.
Bytes control(uint8_t command, const Bytes& body);

// One request the stand-in knows and what it answers to it.
struct Exchange {
    Bytes request;
    std::vector<Bytes> replies;
};

class StandIn {
public:
    // Answers by exact request; a request it does not know gets nothing. `stream` makes it a
    // stream listener that answers each read on every connection it accepts.
    explicit StandIn(std::vector<Exchange> script, bool stream = false);
    // Answers every request with whatever the function returns.
    explicit StandIn(std::function<std::vector<Bytes>(const Bytes&)> answer, bool stream = false);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    int port() const { return port_; }
    // Every request received so far, in order.
    std::vector<Bytes> requests();
    // Sends a datagram to whoever sent the last request (a reply that comes later).
    void sendToLast(const Bytes& datagram);
    // Waits (real time, at most timeoutMs) until `count` requests have come.
    bool waitRequests(size_t count, int timeoutMs = 5000);

private:
    void serveDatagrams();
    void serveStream();
    std::vector<Bytes> answerTo(const Bytes& request);

    std::function<std::vector<Bytes>(const Bytes&)> answer_;
    bool stream_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::vector<uint8_t> lastFrom_; // the last sender's address
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing answers.
int silentPort();
// Waits (real time, at most timeoutMs) until the condition holds.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// A readable form of bytes for failure messages.
std::string show(const Bytes& bytes);
