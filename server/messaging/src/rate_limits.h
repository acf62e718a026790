// Allowances per address and slowing of repeated failed log-ins. All times are the server clock's
// milliseconds; entries that have gone quiet are swept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

// A token bucket per key: `burst` tokens, one more every `periodMs`.
class RateLimiter {
public:
    RateLimiter(uint32_t burst, uint32_t periodMs) : burst_(burst), periodMs_(periodMs) {}
    // Takes a token for `key`; false when none is left.
    bool allow(uint64_t key, uint32_t now);
    void sweep(uint32_t now);
    size_t size() const { return buckets_.size(); }

private:
    struct Bucket {
        uint32_t tokens;
        uint32_t refilled;
    };
    uint32_t burst_, periodMs_;
    std::unordered_map<uint64_t, Bucket> buckets_;
};

// Failed log-ins per key (an account or an address). From `freeFailures` failures on, each further
// attempt must wait twice as long as the last, from one second up to five minutes; a success clears
// the key.
class LoginThrottle {
public:
    explicit LoginThrottle(uint32_t freeFailures) : free_(freeFailures) {}
    bool blocked(uint64_t key, uint32_t now) const;
    void failed(uint64_t key, uint32_t now);
    void succeeded(uint64_t key) { entries_.erase(key); }
    void sweep(uint32_t now);

private:
    struct Entry {
        uint32_t failures;
        uint32_t last;
        uint32_t waitMs;
    };
    uint32_t free_;
    std::unordered_map<uint64_t, Entry> entries_;
};
