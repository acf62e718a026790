// The server's sense of time: milliseconds since start for time-outs and retransmission, and
// seconds since 1970 for the times it stores. A manual clock moves only when told to, so tests can
// run a 90-second time-out without waiting for it.
#pragma once

#include <chrono>
#include <cstdint>

class ServerClock {
public:
    explicit ServerClock(bool manual = false)
        : manual_(manual), start_(std::chrono::steady_clock::now()),
          wallStart_(std::chrono::system_clock::now()) {}
    bool manual() const { return manual_; }
    // Milliseconds since start; wraps after 49 days, so compare differences only.
    uint32_t nowMs() const {
        if (manual_) return (uint32_t)offsetMs_;
        auto d = std::chrono::steady_clock::now() - start_;
        return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }
    // Seconds since 1970, UTC.
    uint32_t unixNow() const {
        auto wall = wallStart_ + (manual_ ? std::chrono::milliseconds(offsetMs_)
                                          : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start_));
        return (uint32_t)std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch())
            .count();
    }
    void advance(uint64_t ms) { offsetMs_ += ms; }

private:
    bool manual_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::system_clock::time_point wallStart_;
    uint64_t offsetMs_ = 0;
};
