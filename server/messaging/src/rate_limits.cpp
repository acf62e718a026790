// Allowances per address and the slowing of failed log-ins.
#include "rate_limits.h"

namespace {
constexpr uint32_t kFirstWaitMs = 1000;
constexpr uint32_t kLongestWaitMs = 300000;
constexpr uint32_t kForgetAfterMs = 3600000;
} // namespace

bool RateLimiter::allow(uint64_t key, uint32_t now) {
    auto it = buckets_.find(key);
    // A key seen for the first time starts with a full bucket.
    if (it == buckets_.end()) it = buckets_.emplace(key, Bucket{burst_, now}).first;
    Bucket& b = it->second;
    // With a zero period, tokens never come back between sweeps.
    if (periodMs_) {
        // The subtraction is unsigned, so it stays right when the millisecond counter wraps. For
        // example, with a 1000 ms period, refilled at 10000 and now at 12500, earned is 2.
        uint32_t earned = (now - b.refilled) / periodMs_;
        if (earned) {
            b.tokens = b.tokens + earned > burst_ ? burst_ : b.tokens + earned;
            // refilled moves forward by whole periods only, to 12000 in the example above, so the
            // 500 ms already accrued still counts toward the next token.
            b.refilled += earned * periodMs_;
        }
    }
    if (b.tokens == 0) return false;
    b.tokens--;
    return true;
}

void RateLimiter::sweep(uint32_t now) {
    // A bucket that would be full again says nothing the default does not.
    uint64_t full = (uint64_t)periodMs_ * burst_;
    for (auto it = buckets_.begin(); it != buckets_.end();)
        it = (uint64_t)(now - it->second.refilled) >= full ? buckets_.erase(it) : std::next(it);
}

bool LoginThrottle::blocked(uint64_t key, uint32_t now) const {
    auto it = entries_.find(key);
    // A key below the free count of failures is never blocked.
    if (it == entries_.end() || it->second.failures < free_) return false;
    // The key stays blocked until waitMs has passed since its last failure.
    return now - it->second.last < it->second.waitMs;
}

void LoginThrottle::failed(uint64_t key, uint32_t now) {
    // This records the failure whether or not the key was blocked.
    Entry& e = entries_.try_emplace(key, Entry{0, now, 0}).first->second;
    e.failures++;
    e.last = now;
    // With three free failures, the third failure sets a 1000 ms wait and each later failure
    // doubles it. The wait goes 2000, 4000, and so on up to 256000 ms, and reaches the 300000 ms
    // cap at the twelfth failure.
    if (e.failures >= free_)
        e.waitMs = e.waitMs == 0 ? kFirstWaitMs
                                 : (e.waitMs * 2 > kLongestWaitMs ? kLongestWaitMs : e.waitMs * 2);
}

void LoginThrottle::sweep(uint32_t now) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = now - it->second.last > kForgetAfterMs ? entries_.erase(it) : std::next(it);
}
