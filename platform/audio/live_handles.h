// The set of objects a kind of handle may name while they are open, so that a call given a handle
// that was never handed out, or one already closed, answers MMSYSERR_INVALHANDLE instead of
// reading freed memory.
#pragma once

#include <mutex>
#include <set>

namespace platform::audio {

template <typename Object> class LiveHandles {
public:
    // Hands out the object's handle; the caller frees the object after take() gives it back.
    template <typename Handle> Handle add(Object* object) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.insert(object);
        return reinterpret_cast<Handle>(object);
    }

    // The open object a handle names, or null.
    template <typename Handle> Object* find(Handle handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* object = reinterpret_cast<Object*>(handle);
        return live_.count(object) ? object : nullptr;
    }

    // Closes the handle: the object it named, now the caller's to free, or null. Finding and
    // forgetting are one step, so two threads closing the same handle cannot both free it.
    template <typename Handle> Object* take(Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* object = reinterpret_cast<Object*>(handle);
        return live_.erase(object) ? object : nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::set<Object*> live_;
};

} // namespace platform::audio
