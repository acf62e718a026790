// Readiness watching for the socket service thread, on epoll.
#include "event_poller.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::net {
namespace {

// Key reserved for the wake descriptor; a caller's key must never equal it, or that socket's
// events would be drained as wakeups.
constexpr uint64_t kWakeKey = UINT64_MAX;

uint32_t toEpoll(uint32_t interest) {
    uint32_t events = 0;
    if (interest & EventPoller::WantRead) events |= EPOLLIN;
    if (interest & EventPoller::WantWrite) events |= EPOLLOUT;
    if (interest & EventPoller::WantPeerClose) events |= EPOLLRDHUP;
    return events;
}

} // namespace

// The wake descriptor is watched from the start, so wait() can always be interrupted.
EventPoller::EventPoller() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeKey;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &ev);
}

EventPoller::~EventPoller() {
    ::close(wakeFd_);
    ::close(epoll_);
}

// `watched` chooses between ADD and MOD and is set only when epoll_ctl succeeds, so a failed first
// add is tried again as an add next time.
void EventPoller::watch(int fd, uint64_t key, uint32_t interest, bool& watched) {
    if (interest == 0) {
        if (watched) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        watched = false;
        return;
    }
    epoll_event ev{};
    ev.events = toEpoll(interest);
    ev.data.u64 = key;
    if (::epoll_ctl(epoll_, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) == 0) watched = true;
}

std::vector<EventPoller::Event> EventPoller::wait() {
    epoll_event raw[64];
    int n;
    // A signal that interrupts the wait just restarts it.
    do {
        n = ::epoll_wait(epoll_, raw, 64, -1);
    } while (n < 0 && errno == EINTR);
    std::vector<Event> events;
    for (int i = 0; i < n; ++i) {
        // The eventfd is non-blocking, so reading until read fails empties its counter and it
        // stops reporting readable.
        if (raw[i].data.u64 == kWakeKey) {
            uint64_t drained;
            while (::read(wakeFd_, &drained, sizeof drained) > 0) {
            }
            continue;
        }
        Readiness r;
        r.readable = raw[i].events & EPOLLIN;
        r.writable = raw[i].events & EPOLLOUT;
        r.peerClosed = raw[i].events & (EPOLLRDHUP | EPOLLHUP);
        r.hangUp = raw[i].events & EPOLLHUP;
        r.failed = raw[i].events & EPOLLERR;
        events.push_back({raw[i].data.u64, r});
    }
    return events;
}

// Each write adds to the counter, so several wakes before one wait cost a single wakeup.
void EventPoller::wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

} // namespace platform::net
