// Readiness watching for the socket service thread (epoll underneath), in plain types.
#pragma once

#include "sys_socket.h"

#include <cstdint>
#include <vector>

namespace platform::net {

class EventPoller {
public:
    enum Interest : uint32_t { WantRead = 1, WantWrite = 2, WantPeerClose = 4 };
    struct Event {
        uint64_t key;
        Readiness readiness;
    };

    EventPoller();
    ~EventPoller();
    EventPoller(const EventPoller&) = delete;
    EventPoller& operator=(const EventPoller&) = delete;

    // Starts, changes or (with interest 0) stops watching `fd`; events carry `key`.
    void watch(int fd, uint64_t key, uint32_t interest, bool& watched);
    // Blocks until some watched descriptor is ready or wake() is called.
    std::vector<Event> wait();
    void wake();

private:
    int epoll_ = -1;
    int wakeFd_ = -1;
};

} // namespace platform::net
